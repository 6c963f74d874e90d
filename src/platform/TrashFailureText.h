#pragma once
// The Spanish reason a move to the Trash failed, from GIO's error code. GIO's own texts follow
// the session's language (English under C) and its Spanish catalogue gets some wrong, so the
// program words them itself.

#include <QString>

namespace moravik {

// `gioErrorCode` is a GIOErrorEnum value of g_file_trash's error (domain G_IO_ERROR).
QString trashFailureText(int gioErrorCode);

} // namespace moravik
