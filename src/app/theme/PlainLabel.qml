import QtQuick
import QtQuick.Controls

// A text that came from disk or from the system (a name, a path, a volume label, an error): never
// read as markup, and bounded. One line cut at the end unless the user of the label asks to
// wrap, and then at most `maximumLineCount` lines, broken anywhere a long path needs it.
Label {
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: maximumLineCount > 1 ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
}
