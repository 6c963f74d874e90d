import QtQuick
import QtQuick.Controls

// A text field's own menu, which Qt Quick does not give one: undo and redo, cut, copy, paste and
// delete, select all, each available only when it can act. Opened by the right button, the Menu
// key or Shift+F10 on the field.
Menu {
    id: menu

    required property TextField field

    // The menu changed the text: the field's textEdited does not say so for these.
    signal edited

    delegate: ShortcutMenuItem {}

    // The field keeps the keyboard and its selection while the menu is open.
    function show() {
        menu.field.forceActiveFocus(Qt.PopupFocusReason)
        menu.popup(menu.field, menu.field.cursorRectangle.x, menu.field.height)
    }

    Action {
        objectName: "editUndo"
        text: "Deshacer"
        enabled: menu.field.canUndo
        onTriggered: {
            menu.field.undo()
            menu.edited()
        }
    }
    Action {
        objectName: "editRedo"
        text: "Rehacer"
        enabled: menu.field.canRedo
        onTriggered: {
            menu.field.redo()
            menu.edited()
        }
    }
    MenuSeparator {}
    Action {
        objectName: "editCut"
        text: "Cortar"
        enabled: menu.field.selectedText !== ""
        onTriggered: {
            menu.field.cut()
            menu.edited()
        }
    }
    Action {
        objectName: "editCopy"
        text: "Copiar"
        enabled: menu.field.selectedText !== ""
        onTriggered: menu.field.copy()
    }
    Action {
        objectName: "editPaste"
        text: "Pegar"
        enabled: menu.field.canPaste
        onTriggered: {
            menu.field.paste()
            menu.edited()
        }
    }
    Action {
        objectName: "editDelete"
        text: "Borrar"
        enabled: menu.field.selectedText !== ""
        onTriggered: {
            menu.field.remove(menu.field.selectionStart, menu.field.selectionEnd)
            menu.edited()
        }
    }
    MenuSeparator {}
    Action {
        objectName: "editSelectAll"
        text: "Seleccionar todo"
        enabled: menu.field.text !== ""
        onTriggered: menu.field.selectAll()
    }
}
