// GIO first: its headers use names that Qt's keyword macros would take.
#include <gio/gio.h>

#include "platform/ui/LinuxDesktopServices.h"

#include "common/DisplayText.h"
#include "platform/PathBytes.h"
#include "platform/TrashMove.h"
#include "platform/ui/FolderChooser.h"
#include "platform/ui/PortalFolderChooser.h"
#include "platform/ui/WorkQueues.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <vector>

namespace moravik {

namespace {
// A file manager that has to start first may take a while; the call is asynchronous, so the
// window never waits for it.
constexpr int kRevealTimeoutMs = 15000;
// A name or path in an alert is cut in the middle past this length, so the alert and its buttons
// stay on the screen.
constexpr qsizetype kLongestAlertText = 600;
// QMessageBox wraps only between words: a name of 255 letters would make it wider than a screen.
constexpr qsizetype kLongestAlertWord = 40;

QString alertText(const QString &text) {
    return breakableText(shortenedInTheMiddle(text, kLongestAlertText), kLongestAlertWord);
}

// A vanished entry's row leaves the list: the text says so.
TrashOutcome outcomeOf(FileSystem::TrashMoveResult result, const std::string &path) {
    if (result.vanished)
        return TrashOutcome{false,
                            QStringLiteral("\u201c") + displayText(PathBytes::lastComponent(path)) +
                                QStringLiteral("\u201d ya no existe: se ha quitado de la lista."),
                            true};
    return TrashOutcome{result.moved, std::move(result.error)};
}
// Runs the dialog; the one path chosen, or nothing. The dialog speaks QString, so this is the one
// place a path comes from text: encoded with the file-name encoding. It is not looked at here
// (its device may not answer): a name that did not survive the round trip is found missing by
// the scan or the reader, in the background.
std::optional<std::string> chosenPath(QFileDialog &dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QByteArray bytes = QFile::encodeName(urls.front().toLocalFile());
    if (bytes.isEmpty())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
} // namespace

LinuxDesktopServices::LinuxDesktopServices() : opener_(&LinuxDesktopServices::openWithDefaultApp) {}

LinuxDesktopServices::LinuxDesktopServices(FolderOpener opener) : opener_(std::move(opener)) {}

std::optional<std::string> LinuxDesktopServices::chooseFolder(const QString &confirmTitle) {
    // The portal's chooser first: it runs in another process, so typing the path of a mount
    // that stopped answering cannot freeze this window (Qt's own dialog reads it here).
    const PortalFolderChooser::Result portal =
        PortalFolderChooser::choose(QStringLiteral("Elegir carpeta"), confirmTitle);
    if (portal.kind == PortalFolderChooser::Result::Kind::chosen)
        return portal.folder;
    if (portal.kind == PortalFolderChooser::Result::Kind::cancelled)
        return std::nullopt;
    // Else Qt's own, in the window's language and look.
    FolderChooser dialog(confirmTitle);
    return chosenPath(dialog);
}

std::optional<std::string> LinuxDesktopServices::chooseFile(const QString &title) {
    // The folder chooser's dialog (Spanish, nothing kept, no renaming or deleting) for a file.
    FolderChooser dialog(QStringLiteral("Abrir"));
    dialog.setWindowTitle(title);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("An\u00e1lisis exportados (*.json *.json.zst *.zst)"),
                           QStringLiteral("Todos los archivos (*)")});
    return chosenPath(dialog);
}

std::vector<QPushButton *> LinuxDesktopServices::prepareAlert(QMessageBox &box,
                                                              const AlertRequest &request) {
    box.setIcon(QMessageBox::Warning);
    // The warning sign is a picture: screen readers get its meaning as a name.
    if (auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(QStringLiteral("Advertencia"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText); // a file name must never be read as markup
    box.setText(alertText(request.message));
    box.setInformativeText(alertText(request.informative));
    std::vector<QPushButton *> buttons;
    // ActionRole for all, so the style keeps the given order instead of its own.
    for (const QString &title : request.buttons)
        buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
    if (buttons.empty())
        return buttons;
    box.setDefaultButton(buttons.front());
    // Escape and closing the alert press the last button, never the first (with one button
    // there is nothing else they could mean).
    box.setEscapeButton(buttons.back());
    return buttons;
}

bool LinuxDesktopServices::confirm(const AlertRequest &request) {
    QMessageBox box;
    const std::vector<QPushButton *> buttons = prepareAlert(box, request);
    if (buttons.empty())
        return false;
    box.exec();
    return buttons.size() > 1 && box.clickedButton() == buttons.front();
}

void LinuxDesktopServices::reveal(const std::string &path) {
    const std::string uri = PathBytes::fileUri(path);
    const std::string folderUri = PathBytes::fileUri(std::string(PathBytes::parentPath(path)));
    const FolderOpener opener = opener_;
    // Finding the folder's default handler reads the folder, whose device may not answer.
    const auto fallback = [opener, folderUri] {
        if (!WorkQueues::background([opener, folderUri] { opener(folderUri); }))
            qWarning("Moravik: no thread to open the folder in the file manager");
    };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The URI is percent-encoded ASCII, so it crosses into QString unchanged.
    call << QStringList{QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()))}
         << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback](QDBusPendingCallWatcher *w) {
                         if (w->isError())
                             fallback();
                         w->deleteLater();
                     });
}

TrashOutcome LinuxDesktopServices::moveToTrash(const std::string &path) {
    return outcomeOf(FileSystem::moveToTrash(path), path);
}

TrashOutcome LinuxDesktopServices::moveToTrash(const std::string &path,
                                               const FileSystem::PathIdentity &expected) {
    return outcomeOf(FileSystem::moveToTrash(path, expected), path);
}

bool LinuxDesktopServices::openWithDefaultApp(const std::string &uri) {
    GError *error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return opened;
}

} // namespace moravik
