#pragma once
// The desktop services on a Linux desktop: Qt Widgets dialogs for the chooser and the alert
// (the application object must be a QApplication), org.freedesktop.FileManager1 over the
// session bus for reveal, GIO's freedesktop Trash for the move.

#include "platform/ui/DesktopServices.h"

#include <functional>
#include <string>

namespace moravik {

class LinuxDesktopServices : public DesktopServices {
public:
    // Opens a folder's file:// URI in the default file manager: the fallback of reveal when no
    // FileManager1 service answers. Returns false when nothing could open it.
    using FolderOpener = std::function<bool(const std::string &folderUri)>;

    LinuxDesktopServices();
    explicit LinuxDesktopServices(FolderOpener opener);

    std::optional<std::string> chooseFolder(const QString &confirmTitle) override;
    std::optional<std::string> chooseFile(const QString &title) override;
    bool confirm(const AlertRequest &request) override;
    // Asynchronous: returns at once; the file manager (or the fallback) follows.
    void reveal(const std::string &path) override;
    TrashOutcome moveToTrash(const std::string &path) override;

    // GIO's default handler for the URI, started without a shell.
    static bool openWithDefaultApp(const std::string &uri);

private:
    FolderOpener opener_;
};

} // namespace moravik
