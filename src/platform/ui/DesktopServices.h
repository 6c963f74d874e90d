#pragma once
// The stores' one door to the desktop: folder chooser, modal alert, reveal in the file manager,
// move to the Trash. Called on the main thread only. Stores receive it in their constructor, so
// tests drive them with a scripted fake.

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
    QString error; // the platform's readable text when the move failed
};

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Modal chooser for one folder; its bytes, or nothing on cancel.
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
    // Never deletes, also when the Trash cannot take it.
    virtual TrashOutcome moveToTrash(const std::string &path) = 0;
};

} // namespace moravik
