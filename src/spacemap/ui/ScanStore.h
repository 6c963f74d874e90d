#pragma once
// The main window's one long-lived store: all of the space map's
// state (chosen folder, last result, filter, search, selection, progress, error text).
//
// How QML reaches it: the app's ScreenStores makes it with the desktop's DesktopServices and
// keeps it for the program's life; the window reads it as `screens.scanStore` and hands it on.
// Every view declares `required property ScanStore store` and receives it from its parent. The
// type is registered with QML_ELEMENT as uncreatable, so QML can name it (`ScanStore.Images`) but
// never make one.
//
// QML-facing shape:
// - `category` (Category) and `search` are written by the views; the rest is
//   read-only.
// - Paths never reach QML as bytes: `rootURL` is the display text of the chosen folder's path
//   ("" while none is chosen); rows carry display texts.
// - Selection: QML selects with `select(index)` (an index into the filtered files, which is
//   also the row of the largest-files list and the index of a bubble) and `clearSelection()`;
//   the store keeps the selected FileItem with its bytes. `selected` is a read-only map for
//   the detail bar ({name, parent, path, sizeText, icon}, empty when nothing is selected),
//   `hasSelection` says whether there is one, `selectedRow` is its row in `largestFiles` or -1.
// - `largestFiles` (the first 1000 filtered files) and `bubbles` (the first 14) are list
//   models with the roles of FileListModel::Role. The store pushes the filtered files and the
//   selected row into them; they never call back.
// - `folderList` is the folder view (FolderListModel): the store pushes each result into it;
//   revealFolderEntry(row) and moveFolderEntryToTrash(row) act on its rows. The category filter
//   and the search apply to the files' list only.
// - `errorMessage` is "" when there is no error; the error alert calls `clearErrorMessage()`
//   when it is dismissed.
// - `scanFailed`: the last scan ended without a result (no thread, no memory); its status line
//   then says so instead of "completed".
// - `isMoving` while a confirmed move to the Trash runs in the background; `moveStatus` says
//   what it waits for ("" otherwise). A move on a device that stopped answering only waits.
// - A finished scan or import reaches the views in two turns of the event loop, so that no one
//   turn makes everything: the table, its totals, the folder view and the list (with its
//   count); then the bubbles, the final counts and the end of `isScanning`. Until then the
//   bubble map stays empty, as during the scan.

#include "platform/ui/BackgroundWork.h"
#include "platform/ui/DesktopServices.h"
#include "spacemap/FileCategory.h"
#include "spacemap/FileFilter.h"
#include "spacemap/FileItem.h"
#include "spacemap/FolderIndex.h"
#include "spacemap/ui/FileListModel.h"
#include "spacemap/FileScanner.h"
#include "spacemap/ui/FolderListModel.h"
#include "spacemap/FileTable.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace moravik {

class ScanStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one ScanStore.")

    Q_PROPERTY(QString rootURL READ rootURLText NOTIFY rootURLChanged)
    Q_PROPERTY(bool hasRootURL READ hasRootURL NOTIFY rootURLChanged)
    // The result was read from an exported analysis (maybe another machine's), not scanned here.
    Q_PROPERTY(bool isImported READ isImported NOTIFY rootURLChanged)
    // Why "Mostrar" and "A la papelera" cannot act on the selected file ("" when they can): an
    // imported file must exist here, and be the same file, first.
    Q_PROPERTY(QString selectedActionsBlocked READ selectedActionsBlocked NOTIFY selectedChanged)
    Q_PROPERTY(Category category READ categoryValue WRITE setCategoryValue NOTIFY categoryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QVariantMap selected READ selectedData NOTIFY selectedChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(qint64 scannedCount READ scannedCount NOTIFY scannedCountChanged)
    Q_PROPERTY(qint64 skippedCount READ skippedCount NOTIFY skippedCountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool scanFailed READ scanFailed NOTIFY isScanningChanged)
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY movingChanged)
    Q_PROPERTY(QString moveStatus READ moveStatus NOTIFY movingChanged)

    // Derived from `files`: every scanned file, whatever the filter.
    Q_PROPERTY(qint64 fileCount READ fileCount NOTIFY filesChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY filesChanged)

    // Derived from the filtered files.
    Q_PROPERTY(qint64 filteredCount READ filteredCount NOTIFY filteredFilesChanged)
    Q_PROPERTY(QString filteredCountText READ filteredCountText NOTIFY filteredFilesChanged)
    Q_PROPERTY(moravik::FileListModel *largestFiles READ largestFiles CONSTANT)
    Q_PROPERTY(moravik::FileListModel *bubbles READ bubbles CONSTANT)
    // The folder view of the last result: every file once, whatever the filter.
    Q_PROPERTY(moravik::FolderListModel *folderList READ folderList CONSTANT)

    // The filter choices for the sidebar: [{category, text, icon}] in display order.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

public:
    // The same cases, in the same order, as FileCategory.
    enum class Category { All, Videos, Images, Documents, Archives, Other };
    Q_ENUM(Category)

    static constexpr int kListRows = 1000;
    static constexpr int kBubbles = 14;

    // The walk of one folder; tests give their own. It is asked to stop when the store goes or
    // starts over, and what it returns then is dropped. Called on a background thread.
    using Scanner = std::function<ScanResult(const std::string &root, const FileScanner::Progress &,
                                             std::stop_token)>;
    // This computer's: FileScanner below the normal priority.
    static Scanner systemScanner();

    // A confirmed move still waiting after this long is shown as waiting on its device.
    static constexpr int kSlowMoveMs = 2000;

    // Runs `step` in a later turn of the event loop (the result's hand-over between its steps;
    // by default the next turn). The window paces it by its frames; tests hold it there.
    using NextTurn = std::function<void(std::function<void()> step)>;
    void setNextTurn(NextTurn nextTurn) { nextTurn_ = std::move(nextTurn); }

    // Non-owning: `services` outlives the store.
    ScanStore(DesktopServices &services, Scanner scanner, QObject *parent = nullptr);
    ~ScanStore() override;

    const std::optional<std::string> &rootPath() const { return rootPath_; }
    QString rootURLText() const;
    bool hasRootURL() const { return rootPath_.has_value(); }
    bool isImported() const { return imported_; }
    const QString &selectedActionsBlocked() const { return selectedBlocked_; }

    FileCategory category() const { return category_; }
    void setCategory(FileCategory category);
    Category categoryValue() const { return static_cast<Category>(category_); }
    void setCategoryValue(Category category) { setCategory(static_cast<FileCategory>(category)); }

    const QString &search() const { return search_; }
    void setSearch(const QString &search);
    // The search field took the focus: the search's index is made now, so that the first
    // letters typed already use it (at 10M files it takes most of a second on two cores).
    Q_INVOKABLE void prepareSearch() { foldInBackground(); }

    const std::optional<FileItem> &selected() const { return selected_; }
    void setSelected(std::optional<FileItem> item);
    QVariantMap selectedData() const;
    bool hasSelection() const { return selected_.has_value(); }
    int selectedRow() const { return selectedRow_; }

    bool isScanning() const { return isScanning_; }
    qint64 scannedCount() const { return scannedCount_; }
    qint64 skippedCount() const { return skippedCount_; }
    const QString &errorMessage() const { return errorMessage_; }
    bool scanFailed() const { return scanFailed_; }
    bool isMoving() const { return moving_.has_value(); }
    QString moveStatus() const;

    // The last finished scan's files, largest first.
    const FileTable &files() const { return *files_; }
    qint64 fileCount() const { return static_cast<qint64>(files_->size()); }
    qint64 totalSize() const { return totalSize_; }

    // The files that pass the category filter and the search, in the order of `files`.
    const FilteredFiles &filteredFiles() const { return filtered_; }
    std::vector<FileItem> filteredItems() const;                 // all of them as values: for tests
    bool namesFolded() const { return foldedNames_ != nullptr; } // the search's index is ready
    qint64 filteredCount() const { return static_cast<qint64>(filtered_.size()); }
    QString filteredCountText() const; // the badge: grouped digits

    FileListModel *largestFiles() const { return largestFiles_; }
    FileListModel *bubbles() const { return bubbles_; }
    FolderListModel *folderList() const { return folderList_; }
    QVariantList categories() const;

    // Folder chooser ("Elegir"), then start().
    Q_INVOKABLE void chooseFolder();
    // File chooser ("Abrir análisis"), then openAnalysis(); false when nothing was chosen.
    Q_INVOKABLE bool chooseAnalysis();
    // A background scan of the chosen folder; nothing without a folder. A scan still running is
    // stopped and its result never shown: the list always belongs to `rootURL`.
    Q_INVOKABLE void start();
    // Scans `path` (the command line's folder, or one handed over by a second start); a scan
    // already running is stopped first.
    void scanFolder(std::string path);
    // Reads an analysis exported in ncdu's format from `path` ("-": standard input) in the
    // background; its result replaces the shown one only when it is whole.
    void openAnalysis(std::string path);
    // Shows a file of the filtered list, or the selected one, in the file manager.
    Q_INVOKABLE void reveal(int filteredIndex);
    Q_INVOKABLE void revealSelected();
    void reveal(const FileItem &item);
    // Confirmation, then the selected file goes to the Trash in the background (one move at a
    // time); its row leaves the list when it has moved or was no longer there.
    Q_INVOKABLE void moveSelectedToTrash();
    // The same for a row of the folder view: a folder goes as one item.
    Q_INVOKABLE void revealFolderEntry(int row);
    Q_INVOKABLE void moveFolderEntryToTrash(int row);

    // Selects the file at `filteredIndex` of the filtered files (a list row or a bubble).
    Q_INVOKABLE void select(int filteredIndex);
    Q_INVOKABLE void clearSelection() { setSelected(std::nullopt); }
    Q_INVOKABLE void clearErrorMessage() { setErrorMessage({}); }

Q_SIGNALS:
    void rootURLChanged();
    void categoryChanged();
    void searchChanged();
    void selectedChanged();
    void selectedRowChanged();
    void isScanningChanged();
    void scannedCountChanged();
    void skippedCountChanged();
    void errorMessageChanged();
    void movingChanged();
    void filesChanged();
    void filteredFilesChanged();

private:
    void setRootPath(std::optional<std::string> path, bool imported = false);
    void abandonRunningScan();
    void checkSelectedHere();
    void setIsScanning(bool value);
    void setScannedCount(qint64 value);
    void setSkippedCount(qint64 value);
    void setErrorMessage(const QString &text);
    // `index` is built here when it is empty and `files` is not. With `holdBubbles` the bubble
    // map is left empty until showBubbles(); otherwise a hand-over under way is ended.
    // `total`, when given, is the files' countedSize().
    void setFiles(FileTable files, FolderIndex index = {}, bool holdBubbles = false,
                  std::optional<std::int64_t> total = std::nullopt);
    void showBubbles();
    // A finished result, handed over in steps (see the header's notes); its index and total
    // made off this thread.
    void handOver(FileTable files, FolderIndex index, std::int64_t total, qint64 count,
                  qint64 skipped);
    void endScan(bool failed);
    // A confirmed move of the file `item` (or of the folder at `path`), in the background.
    void startMove(const FileItem &item, const std::string &path, bool isFolder);
    void finishMove(const FileItem &item, const std::string &path, bool isFolder,
                    const TrashOutcome &outcome);
    void removeFile(const std::string &path);
    void removeFolder(const std::string &path);
    // `records`: the indices the removed files had, in increasing order.
    void filesRemoved(const std::vector<std::size_t> &records);
    void refilter();
    // Folds the names for the search on a background thread, once per table; until then the
    // search goes name by name.
    void foldInBackground();
    void forgetFold(); // the fold is of a table that is no more
    // Before files_ changes in place: its fold is dropped, and a fold still reading it is left
    // the old table (returned, to outlive the lists that point into it until they are reset).
    std::shared_ptr<FileTable> takeFilesForChange();
    void updateSelectedRow();

    DesktopServices &services_;
    Scanner scanner_;

    std::optional<std::string> rootPath_;
    bool imported_ = false;
    QString selectedBlocked_;
    std::uint64_t selectedCheck_ = 0; // the latest check of an imported selection
    FileCategory category_ = FileCategory::all;
    QString search_;
    std::optional<FileItem> selected_;
    std::optional<std::size_t> selectedIndex_; // the selected file's index in files_
    int selectedRow_ = -1;
    bool isScanning_ = false;
    qint64 scannedCount_ = 0;
    qint64 skippedCount_ = 0;
    QString errorMessage_;
    bool scanFailed_ = false;
    std::optional<FileItem> moving_; // the file whose move runs
    bool moveIsSlow_ = false;
    QTimer slowMove_;

    std::shared_ptr<FileTable> files_; // shared only with a fold that reads it
    qint64 totalSize_ = 0;
    FilteredFiles filtered_;
    FilterQuery filteredQuery_;  // what filtered_ was computed for
    bool filteredValid_ = false; // filtered_ belongs to files_ as they are now
    FileFilter filter_;
    std::shared_ptr<const FoldedNames> foldedNames_; // of files_ as it is now, once folded
    bool folding_ = false;

    FileListModel *largestFiles_;
    FileListModel *bubbles_;
    bool bubblesHeld_ = false;    // the bubble map waits for the hand-over's second step
    std::uint64_t handOvers_ = 0; // a step of an older hand-over does nothing
    NextTurn nextTurn_;
    std::unique_ptr<FolderIndex> folderIndex_;
    FolderListModel *folderList_;

    // Last: they go first, so nothing they post reaches a half-destroyed store.
    BackgroundWork scans_{this};
    BackgroundWork moves_{this};
    BackgroundWork checks_{this}; // whether an imported file is this machine's
    BackgroundWork folds_{this};
};

// Category mirrors FileCategory case for case; Other is the last of both.
static_assert(static_cast<int>(ScanStore::Category::All) == static_cast<int>(FileCategory::all));
static_assert(static_cast<int>(ScanStore::Category::Videos) ==
              static_cast<int>(FileCategory::videos));
static_assert(static_cast<int>(ScanStore::Category::Images) ==
              static_cast<int>(FileCategory::images));
static_assert(static_cast<int>(ScanStore::Category::Documents) ==
              static_cast<int>(FileCategory::documents));
static_assert(static_cast<int>(ScanStore::Category::Archives) ==
              static_cast<int>(FileCategory::archives));
static_assert(static_cast<int>(ScanStore::Category::Other) ==
              static_cast<int>(FileCategory::other));
static_assert(static_cast<std::size_t>(ScanStore::Category::Other) + 1 ==
              allCases<FileCategory>.size());
static_assert(allCases<FileCategory>.back() == FileCategory::other);

} // namespace moravik
