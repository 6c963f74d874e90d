// GIO first: its headers use names that Qt's keyword macros would take.
#include <gio/gio.h>

#include "platform/ui/LinuxDesktopServices.h"

#include "common/DisplayText.h"
#include "platform/PathBytes.h"
#include "platform/TrashOrphans.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <sys/stat.h>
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
} // namespace

LinuxDesktopServices::LinuxDesktopServices() : opener_(&LinuxDesktopServices::openWithDefaultApp) {}

LinuxDesktopServices::LinuxDesktopServices(FolderOpener opener) : opener_(std::move(opener)) {}

std::optional<std::string> LinuxDesktopServices::chooseFolder(const QString &confirmTitle) {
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
    // with the file-name encoding and accept it only if that names an existing folder (a name
    // that was not valid in that encoding would not survive the round trip).
    const QByteArray bytes = QFile::encodeName(urls.front().toLocalFile());
    std::string folder(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return folder;
}

std::optional<std::string> LinuxDesktopServices::chooseFile(const QString &title) {
    QFileDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("An\u00e1lisis exportados (*.json *.json.zst *.zst)"),
                           QStringLiteral("Todos los archivos (*)")});
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QByteArray bytes = QFile::encodeName(urls.front().toLocalFile());
    std::string file(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return file;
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
    const auto fallback = [opener, folderUri] { opener(folderUri); };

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
    TrashOutcome outcome{false, error ? QString::fromUtf8(error->message) : QString()};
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
