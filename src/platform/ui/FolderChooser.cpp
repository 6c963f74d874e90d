#include "platform/ui/FolderChooser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>

#include <algorithm>

namespace moravik {

namespace {

// The column QFileSystemModel shows the modification date in.
constexpr int kDateColumn = 3;

// QFileSystemModel writes dates with the system's locale (English under C); the rest of the
// dialog is Spanish.
class SpanishDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return QLocale(QLocale::Spanish, QLocale::Spain)
                    .toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// QFileDialog saves its history, last folder and layout to ~/.config/QtProject.conf when it
// closes, and the program keeps nothing between runs. Under a user-scope path where no folder
// can be made, QSettings neither reads nor writes a file; what the dialog saves lives on in
// QSettings' in-memory cache for the rest of the run. Nothing else here uses QSettings.
void keepSettingsInMemory() {
    static const bool done = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)done;
}

} // namespace

FolderChooser::FolderChooser(const QString &confirmTitle, QWidget *parent) : QFileDialog(parent) {
    keepSettingsInMemory();
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    setLabelText(QFileDialog::Accept, confirmTitle);
    setProxyModel(new SpanishDates(this));

    // Renaming and deleting in the chooser would bypass the Trash: their menu entries, the
    // Delete key and editing a name in place are gone. A new folder is still named in place.
    for (const char *name : {"qt_rename_action", "qt_delete_action"})
        if (auto *action = findChild<QAction *>(QLatin1String(name))) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    for (QShortcut *shortcut : findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(QKeySequence::Delete))
            shortcut->setEnabled(false);
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Nothing restores a width the user gave the places before: they get room for their names.
    auto *places = findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    auto *split = findChild<QSplitter *>(QStringLiteral("splitter"));
    if (places && split && split->count() == 2) {
        const int side = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
        split->setSizes({side, std::max(side, width() - side)});
    }
}

} // namespace moravik
