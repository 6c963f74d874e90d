// GIO first: its headers use names that Qt's keyword macros would take.
#include <gio/gio.h>

#include "platform/TrashFailureText.h"

namespace moravik {

// Words a failed move for the user: one fixed Spanish opening, then a reason picked by the GIO
// error code, with the bare number shown for codes that have no wording of their own.
QString trashFailureText(int gioErrorCode) {
    const QString lead = QStringLiteral("No se ha movido a la Papelera: ");
    switch (gioErrorCode) {
    case G_IO_ERROR_PERMISSION_DENIED:
        return lead + QStringLiteral("no tiene permiso para cambiar la carpeta que lo contiene.");
    case G_IO_ERROR_NOT_SUPPORTED:
        return lead + QStringLiteral("este disco o sistema de archivos no tiene Papelera.");
    // moveToTrash answers this code itself, with a text that names the entry, before it would call
    // here.
    case G_IO_ERROR_NOT_FOUND:
        return lead + QStringLiteral("ya no est\u00e1 donde estaba.");
    case G_IO_ERROR_NO_SPACE:
        return lead + QStringLiteral("no queda espacio para guardar en la Papelera de d\u00f3nde "
                                     "viene.");
    case G_IO_ERROR_READ_ONLY:
        return lead + QStringLiteral("el disco solo se puede leer.");
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return lead + QStringLiteral("su nombre es demasiado largo para la Papelera.");
    case G_IO_ERROR_BUSY:
        return lead + QStringLiteral("est\u00e1 en uso.");
    case G_IO_ERROR_TOO_MANY_LINKS:
        return lead + QStringLiteral("la Papelera no admite m\u00e1s elementos en esa carpeta.");
    // moveToTrash passes G_IO_ERROR_FAILED for an error of another domain; its value is 0, so the
    // text then shows "error 0".
    default:
        return lead +
               QStringLiteral("el sistema no lo ha permitido (error %1 de GIO).").arg(gioErrorCode);
    }
}

} // namespace moravik
