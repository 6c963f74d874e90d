#pragma once
// The folder chooser: Qt's own dialog, never the platform's (whose language, look and saved
// state the program cannot set), that only chooses. It speaks Spanish with the catalogues the
// application installed, shows dates the Spanish way, offers no renaming or deleting (those
// would bypass the Trash), and keeps its history and last folder in memory only.

#include <QFileDialog>

namespace moravik {

class FolderChooser : public QFileDialog {
    Q_OBJECT

public:
    // `confirmTitle` is the accept button's text.
    explicit FolderChooser(const QString &confirmTitle, QWidget *parent = nullptr);
};

} // namespace moravik
