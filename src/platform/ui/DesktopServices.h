#pragma once
// The stores' one door to the desktop: folder chooser, modal alert, reveal in the file manager,
// move to the Trash. The dialogs and reveal are called on the main thread only; the move on a
// background thread, since it waits on the file's device. Stores receive it in their
// constructor, so tests drive them with a scripted fake.

#include "platform/PathIdentity.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace moravik {

struct AlertRequest {
    QString message;     // the bold first line
    QString informative; // the line below it
    QStringList buttons; // in order; the first is the default
};

struct TrashOutcome {
    bool moved = false;
    QString error;         // why the move failed, in Spanish
    bool vanished = false; // not moved because nothing was at the path any more
};

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Modal chooser for one folder; its bytes, or nothing on cancel. The folder is not looked at
    // (its device may not answer): the scan finds out whether it can be read.
    virtual std::optional<std::string> chooseFolder(const QString &confirmTitle) = 0;

    // Modal chooser for one existing file, titled `title`; its bytes, or nothing on cancel.
    virtual std::optional<std::string> chooseFile(const QString &title) {
        (void)title;
        return std::nullopt;
    }

    // Modal warning alert; true only when the first button was pressed (Escape or closing the
    // alert count as not).
    virtual bool confirm(const AlertRequest &request) = 0;

    // Shows the file at `path` selected in the file manager; no result.
    virtual void reveal(const std::string &path) = 0;

    // Moves the file or folder at `path` (a link itself, never its target) to the user's Trash.
    // Never deletes, also when the Trash cannot take it. Called off the main thread (it waits as
    // long as the file's device does), possibly beside the dialogs on the main thread; it shows
    // nothing and must be safe on any thread.
    virtual TrashOutcome moveToTrash(const std::string &path) = 0;

    // The same, refused when `path` no longer leads to the entry that `expected` recorded (a
    // folder of the path swapped for a link since it was listed). Services that cannot check
    // it (scripted ones) move as above.
    virtual TrashOutcome moveToTrash(const std::string &path,
                                     const FileSystem::PathIdentity &expected) {
        (void)expected;
        return moveToTrash(path);
    }
};

} // namespace moravik
