// GIO first: its headers use names that Qt's keyword macros would take.
#include <gio/gio.h>

#include "platform/ui/LinuxDesktopServices.h"

#include "common/DisplayText.h"
#include "platform/PathBytes.h"
#include "platform/TrashOrphans.h"
#include "platform/ui/PortalFolderChooser.h"
#include "platform/ui/WorkQueues.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileDialog>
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

// GIO's texts are English where its translations are not installed: the usual causes get a
// Spanish text of their own, the others keep GIO's after a Spanish sentence.
TrashOutcome trashFailure(const std::string &path, const GError *error) {
    const QString name = QStringLiteral("\u201c") + displayText(PathBytes::lastComponent(path)) +
                         QStringLiteral("\u201d");
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        return TrashOutcome{
            false, name + QStringLiteral(" ya no existe: se ha quitado de la lista."), true};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return TrashOutcome{false, QStringLiteral("No se pudo mover ") + name +
                                       QStringLiteral(" a la papelera: no tienes permiso.")};
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
        return TrashOutcome{false,
                            QStringLiteral("No se pudo mover ") + name +
                                QStringLiteral(" a la papelera: su disco no tiene Papelera.")};
    QString text = QStringLiteral("No se pudo mover ") + name + QStringLiteral(" a la papelera.");
    if (error && error->message && *error->message)
        text += QStringLiteral(" (") + QString::fromUtf8(error->message) + QStringLiteral(")");
    return TrashOutcome{false, text};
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
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, confirmTitle);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    // The dialog speaks QString, so this is the one place a path comes from text: encode it
    // with the file-name encoding. It is not looked at here (its device may not answer): a name
    // that did not survive the round trip is found missing by the scan, in the background.
    const QByteArray bytes = QFile::encodeName(urls.front().toLocalFile());
    if (bytes.isEmpty())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool LinuxDesktopServices::confirm(const AlertRequest &request) {
    QMessageBox box;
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
        return false;
    box.setDefaultButton(buttons.front());
    // Escape and closing the alert press the last button, never the first (with one button
    // there is nothing else they could mean).
    box.setEscapeButton(buttons.back());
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
    // Safe on any thread: it uses no Qt object and GIO's calls here are thread-safe.
    // GIO would rename over an entry that sits in files/ without its info file. Looked at just
    // before the call: an entry that appears in between is still replaced.
    if (const auto taken = FileSystem::trashEntryInTheWay(path)) {
        return TrashOutcome{false, QStringLiteral("No se ha movido a la Papelera: ya guarda otro "
                                                  "elemento llamado \u201c") +
                                       displayText(PathBytes::lastComponent(*taken)) +
                                       QStringLiteral("\u201d, que se perder\u00eda.")};
    }
    // g_file_trash moves a link itself, never its target, and fails (never deletes) when the
    // file system has no Trash it can use.
    GFile *file = g_file_new_for_path(path.c_str());
    GError *error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved)
        return TrashOutcome{true, {}};
    TrashOutcome outcome = trashFailure(path, error);
    if (error)
        g_error_free(error);
    return outcome;
}

bool LinuxDesktopServices::openWithDefaultApp(const std::string &uri) {
    GError *error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return opened;
}

} // namespace moravik
