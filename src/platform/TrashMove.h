#pragma once
// One move to the freedesktop Trash through GIO, checked before and after. Before: nothing in
// the Trash would be overwritten, and (when the caller knows it) the path still leads to the
// entry that was listed. After: the entry is in the Trash with its restore information written
// in full; GLib 2.74 reports success when that write fails (a full disk), which would leave an
// entry that no file manager can put back. Such a move is undone where it can be.
//
// Plain calls on the caller's thread, no shared state: safe on any thread. They wait as long as
// the file system does, so not for the main thread.

#include "platform/PathIdentity.h"

#include <QString>
#include <optional>
#include <string>

namespace moravik::FileSystem {

struct TrashMoveResult {
    bool moved = false;
    QString error;         // Spanish, when the move failed
    bool vanished = false; // the entry was no longer there to move
};

// What a .trashinfo file must hold for a file manager to restore its entry to `original`.
enum class RestoreInfo {
    complete,
    missing,     // no info file, or it cannot be read
    unreadable,  // no [Trash Info] group, or not a key file
    wrongPath,   // Path= absent or decoding to another path
    missingDate, // DeletionDate= absent or empty
};

// Reads the info file `infoFile` of an entry in the Trash folder `trash`. A relative Path= is
// taken from the top of the file system that holds that Trash, as the specification allows.
RestoreInfo restoreInfo(const std::string &infoFile, const std::string &trash,
                        const std::string &original);

// Undoes a move whose restore information came out incomplete: the entry `name` of the Trash
// folder `trash` goes back to `original`, into its folder only if that is still `folder`, and
// never over anything. Its info file is then taken away only when it is empty: for an entry GIO
// has just moved under `name`, that is the file GIO created (exclusively, to reserve the name)
// for this move and failed to fill; anything else in it is left. True when the entry went back.
bool undoTrashMove(const std::string &trash, const std::string &name, const std::string &original,
                   const FileIdentity &folder);

// Moves the file or folder at `path` (a link itself, never its target) to the Trash. With
// `expected`, every component of the path is first compared with it, and a path that leads
// elsewhere now is refused. Never deletes an entry of the user's.
TrashMoveResult moveToTrash(const std::string &path,
                            const std::optional<PathIdentity> &expected = std::nullopt);

} // namespace moravik::FileSystem
