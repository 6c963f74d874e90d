#pragma once
// The desktop services on a Linux desktop: the portal's folder chooser where the desktop has one
// (else Qt's), Qt Widgets dialogs for the alert (the application object must be a QApplication),
// org.freedesktop.FileManager1 over the session bus for reveal, GIO's freedesktop Trash for the
// move.

#include "platform/ui/DesktopServices.h"

#include <functional>
#include <string>
#include <vector>

class QMessageBox;
class QPushButton;

namespace moravik {

class LinuxDesktopServices : public DesktopServices {
public:
    // Opens a folder's file:// URI in the default file manager: the fallback of reveal when no
    // FileManager1 service answers, called on a background thread (it reads the folder).
    // Returns false when nothing could open it.
    using FolderOpener = std::function<bool(const std::string &folderUri)>;

    LinuxDesktopServices();
    explicit LinuxDesktopServices(FolderOpener opener);

    std::optional<std::string> chooseFolder(const QString &confirmTitle) override;
    std::optional<std::string> chooseFile(const QString &title) override;
    bool confirm(const AlertRequest &request) override;
    // Asynchronous: returns at once; the file manager (or the fallback) follows.
    void reveal(const std::string &path) override;
    // Checked before and after (FileSystem::moveToTrash): safe on any thread.
    TrashOutcome moveToTrash(const std::string &path) override;
    TrashOutcome moveToTrash(const std::string &path,
                             const FileSystem::PathIdentity &expected) override;

    // The alert that confirm() runs, built on `box`: its buttons in the request's order.
    static std::vector<QPushButton *> prepareAlert(QMessageBox &box, const AlertRequest &request);

    // GIO's default handler for the URI, started without a shell.
    static bool openWithDefaultApp(const std::string &uri);

private:
    FolderOpener opener_;
};

} // namespace moravik
