#include "spacemap/ui/ScanStore.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "platform/FolderWalker.h"
#include "platform/TrashAccess.h"
#include "common/Saturating.h"
#include "platform/ui/WorkQueues.h"
#include "spacemap/ui/FileListModel.h"
#include "spacemap/FileScanner.h"
#include "spacemap/SpaceMapTexts.h"
#include "spacemap/NcduImport.h"

#include <QPointer>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace moravik {

namespace {
// Each file once, whatever its number of names.
std::int64_t sumOfSizes(const FileTable &files) {
    return files.countedSize();
}

// Frees a replaced result on the background pool: dropping ten million records is not
// something the window should wait for.
void dropInBackground(std::shared_ptr<FileTable> table) {
    if (!table || table->empty())
        return;
    // With no thread to be had, the task is dropped here and the table with it.
    (void)WorkQueues::background([owner = std::move(table)]() mutable { owner.reset(); });
}
} // namespace

ScanStore::Scanner ScanStore::systemScanner() {
    return
        [](const std::string &root, const FileScanner::Progress &progress, std::stop_token stop) {
            return FileScanner::scanBelowNormalPriority(root, progress, std::move(stop));
        };
}

ScanStore::ScanStore(DesktopServices &services, Scanner scanner, QObject *parent)
    : QObject(parent), services_(services), scanner_(std::move(scanner)),
      files_(std::make_shared<FileTable>()), filtered_(FilteredFiles::everything(0)),
      largestFiles_(new FileListModel(kListRows, this)),
      bubbles_(new FileListModel(kBubbles, this)), folderIndex_(std::make_unique<FolderIndex>()),
      folderList_(new FolderListModel(this)) {
    nextTurn_ = [this](std::function<void()> step) {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    };
    largestFiles_->show(*files_, filtered_);
    bubbles_->show(*files_, filtered_);
    folderList_->show(*files_, *folderIndex_);
    slowMove_.setSingleShot(true);
    slowMove_.setInterval(kSlowMoveMs);
    connect(&slowMove_, &QTimer::timeout, this, [this] {
        moveIsSlow_ = true;
        Q_EMIT movingChanged();
    });
}

ScanStore::~ScanStore() = default;

QString ScanStore::rootURLText() const {
    return rootPath_ ? displayText(*rootPath_) : QString();
}

void ScanStore::setRootPath(std::optional<std::string> path, bool imported) {
    if (rootPath_ == path && imported_ == imported)
        return;
    rootPath_ = std::move(path);
    imported_ = imported;
    Q_EMIT rootURLChanged();
}

void ScanStore::setCategory(FileCategory category) {
    if (category_ == category)
        return;
    category_ = category;
    refilter();
    Q_EMIT categoryChanged();
}

void ScanStore::setSearch(const QString &search) {
    if (search_ == search)
        return;
    search_ = search;
    refilter();
    Q_EMIT searchChanged();
}

void ScanStore::setSelected(std::optional<FileItem> item) {
    if (selected_ == item)
        return;
    selected_ = std::move(item);
    selectedIndex_ = selected_ ? files_->indexOf(selected_->path) : std::nullopt;
    checkSelectedHere();
    Q_EMIT selectedChanged();
    updateSelectedRow();
}

void ScanStore::select(int filteredIndex) {
    if (filteredIndex < 0 || static_cast<std::size_t>(filteredIndex) >= filtered_.size())
        return;
    const std::size_t i = filtered_[static_cast<std::size_t>(filteredIndex)];
    FileItem item = files_->itemAt(i);
    if (selected_ == item)
        return;
    selected_ = std::move(item);
    selectedIndex_ = i;
    checkSelectedHere();
    Q_EMIT selectedChanged();
    updateSelectedRow();
}

// An imported file is acted on only where this machine has a regular file at its path that
// takes the space the analysis says; the check reads the disk, so it runs off the main thread
// (a mount may not answer).
void ScanStore::checkSelectedHere() {
    if (!imported_ || !selected_) {
        ++selectedCheck_;
        selectedBlocked_.clear();
        return;
    }
    selectedBlocked_ = QStringLiteral("Comprobando si el archivo est\u00e1 en este equipo\u2026");
    const FileItem item = *selected_;
    const std::uint64_t check = ++selectedCheck_; // an older check's answer comes too late
    const bool started = checks_.start([store = this, item, check](const BackgroundWork::Job &job) {
        struct stat st {};
        QString blocked;
        // A relative root names no place on this machine.
        if (item.path.empty() || item.path[0] != '/' || ::lstat(item.path.c_str(), &st) != 0)
            blocked = QStringLiteral("El archivo no est\u00e1 en este equipo: el an\u00e1lisis "
                                     "importado se hizo en otro o el archivo ya no existe.");
        else if (!S_ISREG(st.st_mode) || std::int64_t(st.st_blocks) * 512 != item.size)
            blocked = QStringLiteral("En este equipo hay otro archivo en esa ruta: no es el "
                                     "del an\u00e1lisis importado.");
        job.post([store, check, blocked] {
            if (store->selectedCheck_ != check || !store->imported_)
                return;
            store->selectedBlocked_ = blocked;
            Q_EMIT store->selectedChanged();
        });
    });
    if (!started)
        selectedBlocked_ = QStringLiteral("No se pudo comprobar si el archivo est\u00e1 en este "
                                          "equipo: el sistema no tiene recursos libres.");
}

QVariantMap ScanStore::selectedData() const {
    if (!selected_)
        return {};
    return {
        {QStringLiteral("name"), displayText(selected_->name())},
        {QStringLiteral("parent"), displayText(selected_->parent())},
        {QStringLiteral("path"), displayText(selected_->path)},
        {QStringLiteral("sizeText"), Formatters::size(selected_->size)},
        {QStringLiteral("icon"), textOf(icon(selected_->category))},
    };
}

void ScanStore::updateSelectedRow() {
    int row = -1;
    if (selectedIndex_) {
        const std::size_t rows = std::min<std::size_t>(filtered_.size(), kListRows);
        for (std::size_t r = 0; r < rows; ++r) {
            if (filtered_[r] == *selectedIndex_) {
                row = static_cast<int>(r);
                break;
            }
        }
    }
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    largestFiles_->setSelectedRow(row);
    bubbles_->setSelectedRow(row);
    Q_EMIT selectedRowChanged();
}

void ScanStore::setIsScanning(bool value) {
    if (isScanning_ == value)
        return;
    isScanning_ = value;
    Q_EMIT isScanningChanged();
}

// No equality guard: the final count repeats the last progress value when the number of files is
// a multiple of 250, and the views are told both times.
void ScanStore::setScannedCount(qint64 value) {
    scannedCount_ = value;
    Q_EMIT scannedCountChanged();
}

void ScanStore::setSkippedCount(qint64 value) {
    if (skippedCount_ == value)
        return;
    skippedCount_ = value;
    Q_EMIT skippedCountChanged();
}

void ScanStore::setErrorMessage(const QString &text) {
    if (errorMessage_ == text)
        return;
    errorMessage_ = text;
    Q_EMIT errorMessageChanged();
}

void ScanStore::setFiles(FileTable files, FolderIndex index, bool holdBubbles,
                         std::optional<std::int64_t> total) {
    if (!holdBubbles)
        ++handOvers_;
    bubblesHeld_ = holdBubbles;
    if (holdBubbles)
        bubbles_->clear(); // it must not read the table about to go
    forgetFold();
    auto old = std::move(files_);
    files_ = std::make_shared<FileTable>(std::move(files));
    if (index.empty() && !files_->empty())
        index = FolderIndex(*files_);
    folderIndex_ = std::make_unique<FolderIndex>(std::move(index));
    folderList_->show(*files_, *folderIndex_);
    totalSize_ = total ? *total : sumOfSizes(*files_);
    selectedIndex_ = selected_ ? files_->indexOf(selected_->path) : std::nullopt;
    filteredValid_ = false;
    refilter();
    // Only now: until refilter the lists still pointed into the old table.
    dropInBackground(std::move(old));
    Q_EMIT filesChanged();
}

void ScanStore::refilter() {
    if (!search_.isEmpty())
        foldInBackground();
    const FilterQuery query{category_, search_};
    const FoldedNames *folded = foldedNames_.get();
    filtered_ = filteredValid_ ? filter_.run(*files_, query, filtered_, filteredQuery_, folded)
                               : filter_.run(*files_, query, folded);
    filteredQuery_ = query;
    filteredValid_ = true;
    largestFiles_->show(*files_, filtered_);
    if (!bubblesHeld_)
        bubbles_->show(*files_, filtered_);
    updateSelectedRow();
    Q_EMIT filteredFilesChanged();
}

void ScanStore::showBubbles() {
    if (!bubblesHeld_)
        return;
    bubblesHeld_ = false;
    bubbles_->show(*files_, filtered_);
}

// Each step in its own turn, so that the window can draw the list before the bubbles are made;
// a newer start or result (setFiles without a hold) makes the step still to come do nothing.
void ScanStore::handOver(FileTable files, FolderIndex index, std::int64_t total, qint64 count,
                         qint64 skipped) {
    setFiles(std::move(files), std::move(index), true, total);
    const std::uint64_t current = ++handOvers_;
    nextTurn_([store = QPointer<ScanStore>(this), current, count, skipped] {
        if (!store || current != store->handOvers_)
            return;
        store->showBubbles();
        store->setScannedCount(count);
        store->setSkippedCount(skipped);
        store->endScan(false);
    });
}

void ScanStore::foldInBackground() {
    if (foldedNames_ || folding_ || files_->empty())
        return;
    folding_ = true;
    const bool started =
        folds_.start([store = this, table = std::shared_ptr<const FileTable>(files_),
                      filter = filter_](const BackgroundWork::Job &job) {
            std::shared_ptr<const FoldedNames> folded;
            try {
                if (auto names = filter.fold(*table, job.stopToken()))
                    folded = std::make_shared<const FoldedNames>(std::move(*names));
            } catch (const std::bad_alloc &) {
                // Without the memory for it the search goes on name by name.
            }
            // Only the job still current posts: files_ is then the table that was folded.
            job.post([store, folded] {
                store->folding_ = false;
                store->foldedNames_ = folded;
            });
        });
    if (!started)
        folding_ = false;
}

void ScanStore::forgetFold() {
    folds_.stop();
    folding_ = false;
    foldedNames_.reset();
}

std::shared_ptr<FileTable> ScanStore::takeFilesForChange() {
    forgetFold();
    std::shared_ptr<FileTable> old = files_;
    if (files_.use_count() > 2) // a fold still holds it
        files_ = std::make_shared<FileTable>(*old);
    return old;
}

std::vector<FileItem> ScanStore::filteredItems() const {
    std::vector<FileItem> out;
    out.reserve(filtered_.size());
    for (std::size_t k = 0; k < filtered_.size(); ++k)
        out.push_back(files_->itemAt(filtered_[k]));
    return out;
}

QString ScanStore::filteredCountText() const {
    return Formatters::count(filteredCount());
}

QVariantList ScanStore::categories() const {
    QVariantList out;
    for (const FileCategory c : allCases<FileCategory>) {
        out.push_back(QVariantMap{
            {QStringLiteral("category"), QVariant::fromValue(static_cast<Category>(c))},
            {QStringLiteral("text"), textOf(rawValue(c))},
            {QStringLiteral("icon"), textOf(icon(c))},
        });
    }
    return out;
}

void ScanStore::chooseFolder() {
    std::optional<std::string> folder = services_.chooseFolder(QStringLiteral("Elegir"));
    if (!folder || folder->empty())
        return;
    setRootPath(std::move(*folder));
    start();
}

void ScanStore::abandonRunningScan() {
    if (!isScanning_)
        return;
    // The running work's result must not land as the next one's.
    scans_.stop();
    setIsScanning(false);
}

void ScanStore::scanFolder(std::string path) {
    if (isScanning_ && rootPath_ == path && !imported_)
        return;
    setRootPath(std::move(path));
    start();
}

bool ScanStore::chooseAnalysis() {
    std::optional<std::string> file = services_.chooseFile(QStringLiteral("Abrir an\u00e1lisis"));
    if (!file || file->empty())
        return false;
    openAnalysis(std::move(*file));
    return true;
}

void ScanStore::openAnalysis(std::string path) {
    abandonRunningScan();
    // While it is read, the subtitle names the file.
    setRootPath(path == "-" ? std::string("(entrada est\u00e1ndar)") : path, true);
    setIsScanning(true);
    setFiles(FileTable());
    setSelected(std::nullopt);
    setScannedCount(0);
    setSkippedCount(0);
    setErrorMessage({});

    const bool started = scans_.start([store = this, path](const BackgroundWork::Job &job) {
        const NcduImport::Progress progress = [&job, store](std::int64_t entries, std::int64_t) {
            job.post([store, entries] { store->setScannedCount(entries); });
        };
        auto result = std::make_shared<NcduImport::Result>();
        std::shared_ptr<FolderIndex> index;
        std::int64_t total = 0;
        try {
            *result = NcduImport::readPath(path, progress, job.stopToken());
            if (!result->error) {
                result->scan.files = std::move(result->scan.files)
                                         .withNamesInRecordOrder(FileSystem::defaultWorkerCount());
                index = std::make_shared<FolderIndex>(result->scan.files,
                                                      FileSystem::defaultWorkerCount());
                total = result->scan.files.countedSize();
            }
        } catch (const std::bad_alloc &) {
            result = std::make_shared<NcduImport::Result>();
            result->error = "No hay memoria suficiente para abrir este an\u00e1lisis.";
        }
        job.post([store, result, index, total] {
            if (result->error) {
                // Nothing of it is shown: back to the choice of a folder, with the reason.
                store->setRootPath(std::nullopt);
                store->setErrorMessage(QString::fromStdString(*result->error));
                store->endScan(true);
                return;
            }
            const auto count = static_cast<qint64>(result->scan.files.size());
            store->setRootPath(result->root, true);
            store->handOver(std::move(result->scan.files), std::move(*index), total, count,
                            result->scan.skipped);
        });
    });
    if (!started) {
        setRootPath(std::nullopt);
        setErrorMessage(QStringLiteral(
            "No se pudo abrir el an\u00e1lisis: el sistema no tiene recursos libres."));
        setIsScanning(false);
    }
}

void ScanStore::start() {
    if (!rootPath_)
        return;
    scanFailed_ = false;
    setRootPath(rootPath_, false); // a scan of this machine, also after an import
    setIsScanning(true);           // stays true when a running scan is replaced
    setFiles(FileTable());
    setSelected(std::nullopt);
    setScannedCount(0);
    setSkippedCount(0);
    setErrorMessage({});

    // A scan still running is stopped here: what it posts from now on is stale. The task
    // dereferences no store: only what it posts does, on the store's thread while it lives.
    const bool started = scans_.start([store = this, root = *rootPath_,
                                       scanner = scanner_](const BackgroundWork::Job &job) {
        bool outOfMemory = false;
        try {
            const FileScanner::Progress progress = [store, &job](std::int64_t found) {
                job.post([store, found] { store->setScannedCount(found); });
            };
            auto result = std::make_shared<ScanResult>(scanner(root, progress, job.stopToken()));
            outOfMemory = result->outOfMemory;
            if (!outOfMemory) {
                // Every keystroke in the search reads all names: lay them out in the order it
                // reads.
                result->files = std::move(result->files)
                                    .withNamesInRecordOrder(FileSystem::defaultWorkerCount());
                auto index =
                    std::make_shared<FolderIndex>(result->files, FileSystem::defaultWorkerCount());
                const std::int64_t total = result->files.countedSize();
                job.post([store, result, index, total] {
                    const auto count = static_cast<qint64>(result->files.size());
                    store->handOver(std::move(result->files), std::move(*index), total, count,
                                    result->skipped);
                });
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        // What the scan held is freed by now; the store keeps what it showed before the end.
        if (outOfMemory)
            job.post([store] {
                store->setErrorMessage(QStringLiteral(
                    "No hay memoria suficiente para terminar el an\u00e1lisis de esta carpeta."));
                store->endScan(true);
            });
    });
    if (!started) {
        setErrorMessage(
            QStringLiteral("No se pudo analizar la carpeta: el sistema no tiene recursos libres."));
        endScan(true);
    }
}

void ScanStore::endScan(bool failed) {
    scanFailed_ = failed; // told with the end of scanning
    setIsScanning(false);
}

void ScanStore::reveal(int filteredIndex) {
    if (filteredIndex < 0 || static_cast<std::size_t>(filteredIndex) >= filtered_.size())
        return;
    reveal(files_->itemAt(filtered_[static_cast<std::size_t>(filteredIndex)]));
}

void ScanStore::revealSelected() {
    if (selected_)
        reveal(*selected_);
}

void ScanStore::reveal(const FileItem &item) {
    if (imported_ && (selected_ != item || !selectedBlocked_.isEmpty()))
        return; // not known to be this machine's file
    services_.reveal(item.path);
}

void ScanStore::moveSelectedToTrash() {
    if (!selected_ || moving_ || !selectedBlocked_.isEmpty())
        return;
    const FileItem item = *selected_;
    // Said before asking: the confirmation would promise a move that cannot happen.
    if (!FileSystem::nameFitsTheTrash(item.path)) {
        setErrorMessage(QStringLiteral("\u201c") + displayText(item.name()) +
                        QStringLiteral("\u201d no puede ir a la papelera: su nombre es demasiado "
                                       "largo para que la papelera guarde de d\u00f3nde viene. "
                                       "No se ha movido ni borrado nada; con un nombre m\u00e1s "
                                       "corto se podr\u00e1 mover."));
        return;
    }
    const std::uint32_t names = selectedIndex_ ? files_->linkCountAt(*selectedIndex_) : 1;
    const AlertRequest request{
        QStringLiteral("\u00bfMover \u201c") + displayText(item.name()) +
            QStringLiteral("\u201d a la papelera?"),
        SpaceMapTexts::trashConfirmation(names),
        {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")},
    };
    if (!services_.confirm(request))
        return;
    // The alert ran an event loop: act only on the file the user confirmed.
    if (selected_ != item)
        return;
    startMove(item, item.path, false);
}

// The move touches the entry's device, which may have stopped answering: never here.
void ScanStore::startMove(const FileItem &item, const std::string &path, bool isFolder) {
    if (moving_)
        return;
    const bool started = moves_.start([store = this, item, path, isFolder,
                                       &services = services_](const BackgroundWork::Job &job) {
        const TrashOutcome outcome = services.moveToTrash(path);
        job.post([store, item, path, isFolder, outcome] {
            store->finishMove(item, path, isFolder, outcome);
        });
    });
    if (!started) {
        setErrorMessage(QStringLiteral("No se pudo mover a la papelera: el sistema no tiene "
                                       "recursos libres."));
        return;
    }
    moving_ = item;
    moveIsSlow_ = false;
    slowMove_.start();
    Q_EMIT movingChanged();
}

QString ScanStore::moveStatus() const {
    if (!moving_)
        return {};
    const QString name = displayText(moving_->name());
    if (moveIsSlow_)
        return QStringLiteral("El disco de \u201c") + name +
               QStringLiteral("\u201d no responde: se mover\u00e1 a la papelera cuando "
                              "responda.");
    return QStringLiteral("Moviendo \u201c") + name + QStringLiteral("\u201d a la papelera\u2026");
}

void ScanStore::finishMove(const FileItem &item, const std::string &path, bool isFolder,
                           const TrashOutcome &outcome) {
    moving_.reset();
    moveIsSlow_ = false;
    slowMove_.stop();
    Q_EMIT movingChanged();
    if (outcome.moved || outcome.vanished) {
        if (isFolder)
            removeFolder(path);
        else
            removeFile(path);
        if (selected_ == item || isFolder)
            setSelected(std::nullopt);
    }
    if (!outcome.moved)
        setErrorMessage(outcome.error.isEmpty()
                            ? (isFolder
                                   ? QStringLiteral("No se pudo mover la carpeta a la papelera.")
                                   : QStringLiteral("No se pudo mover el archivo a la papelera."))
                            : outcome.error);
}

void ScanStore::removeFile(const std::string &path) {
    const auto before = takeFilesForChange();
    std::vector<std::size_t> removedRecords;
    bool removed = false;
    // A saturated total says nothing of what is left: it is summed again. So is one where the
    // size passes to another of the file's names.
    bool resum = totalSize_ == kMaxBytes;
    while (const auto i = files_->indexOf(path)) {
        const std::int64_t size = files_->countsAt(*i) ? files_->sizeAt(*i) : 0;
        resum = resum || files_->linkCountAt(*i) > 1;
        // Later indices as they were before the first removal.
        std::size_t before = *i;
        for (const std::size_t r : removedRecords)
            before += r <= before ? 1 : 0;
        removedRecords.push_back(before);
        std::sort(removedRecords.begin(), removedRecords.end());
        files_->removeAt(*i);
        totalSize_ -= size;
        removed = true;
    }
    if (!removed)
        return;
    if (resum)
        totalSize_ = sumOfSizes(*files_);
    filesRemoved(removedRecords);
}

void ScanStore::removeFolder(const std::string &path) {
    const auto folder = files_->folderOf(path);
    if (!folder)
        return;
    const auto before = takeFilesForChange();
    const std::vector<std::size_t> removed = files_->removeFolder(*folder);
    totalSize_ = sumOfSizes(*files_);
    filesRemoved(removed);
}

void ScanStore::filesRemoved(const std::vector<std::size_t> &records) {
    selectedIndex_ = selected_ ? files_->indexOf(selected_->path) : std::nullopt;
    filteredValid_ = false;
    folderIndex_->removeRecords(records);
    folderList_->show(*files_, *folderIndex_);
    refilter();
    Q_EMIT filesChanged();
}

void ScanStore::revealFolderEntry(int row) {
    const auto child = folderList_->childAt(row);
    if (!child)
        return;
    services_.reveal(child->isFolder ? files_->folderPathOf(child->index)
                                     : files_->pathAt(child->index));
}

void ScanStore::moveFolderEntryToTrash(int row) {
    const auto child = folderList_->childAt(row);
    if (!child)
        return;
    if (!child->isFolder) {
        setSelected(files_->itemAt(child->index));
        moveSelectedToTrash();
        return;
    }
    const std::string path = files_->folderPathOf(child->index);
    const FileTable::FolderTotal total = files_->folderTotal(child->index);
    const AlertRequest request{
        QStringLiteral("\u00bfMover la carpeta \u201c") +
            displayText(files_->folderNameOf(child->index)) +
            QStringLiteral("\u201d a la papelera?"),
        SpaceMapTexts::folderTrashConfirmation(total.size, total.files),
        {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")},
    };
    if (!services_.confirm(request))
        return;
    // The alert ran an event loop: act only on the folder the user confirmed.
    if (!files_->folderOf(path))
        return;
    startMove(FileItem{{path, total.size}, FileCategory::other}, path, true);
}

} // namespace moravik
