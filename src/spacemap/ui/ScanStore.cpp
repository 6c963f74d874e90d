#include "spacemap/ui/ScanStore.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "platform/FolderWalker.h"
#include "common/Saturating.h"
#include "platform/ui/WorkQueues.h"
#include "spacemap/ui/FileListModel.h"
#include "spacemap/FileScanner.h"
#include "spacemap/NcduImport.h"

#include <sys/stat.h>

#include <mutex>
#include <new>

namespace moravik {

namespace {
std::int64_t sumOfSizes(const FileTable &files) {
    std::int64_t sum = 0;
    for (const auto &r : files.records())
        sum = saturatingAdd(sum, r.size);
    return sum;
}

// Frees a replaced result on the background pool: dropping ten million records is not
// something the window should wait for.
void dropInBackground(std::unique_ptr<FileTable> table) {
    if (!table || table->empty())
        return;
    std::shared_ptr<FileTable> owner(std::move(table));
    if (!WorkQueues::background([owner]() mutable { owner.reset(); }))
        owner.reset(); // no thread to be had: here, then
}
} // namespace

// What a background scan holds instead of the store: it posts through the link, and the store
// cuts the link when it goes, so a scan still running at exit drops its results instead of
// writing through a dangling pointer. Posted blocks already queued die with the store (Qt drops
// events of a destroyed receiver).
struct ScanStore::Link {
    std::mutex mutex;
    ScanStore *store;

    explicit Link(ScanStore *s) : store(s) {}

    void post(std::function<void(ScanStore &)> task) {
        std::lock_guard lock(mutex);
        if (!store)
            return;
        ScanStore *target = store;
        WorkQueues::onThreadOf(target, [target, task = std::move(task)] { task(*target); });
    }
};

ScanStore::ScanStore(DesktopServices &services, QObject *parent)
    : QObject(parent), services_(services), link_(std::make_shared<Link>(this)),
      files_(std::make_unique<FileTable>()), filtered_(FilteredFiles::everything(0)),
      largestFiles_(new FileListModel(kListRows, this)),
      bubbles_(new FileListModel(kBubbles, this)) {
    largestFiles_->show(*files_, filtered_);
    bubbles_->show(*files_, filtered_);
}

ScanStore::~ScanStore() {
    stop_.request_stop(); // a scan nobody will see stops entering folders
    std::lock_guard lock(link_->mutex);
    link_->store = nullptr;
}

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
    const bool started = WorkQueues::background([item, check, link = link_] {
        struct stat st {};
        QString blocked;
        // A relative root names no place on this machine.
        if (item.path.empty() || item.path[0] != '/' || ::lstat(item.path.c_str(), &st) != 0)
            blocked = QStringLiteral("El archivo no est\u00e1 en este equipo: el an\u00e1lisis "
                                     "importado se hizo en otro o el archivo ya no existe.");
        else if (!S_ISREG(st.st_mode) || std::int64_t(st.st_blocks) * 512 != item.size)
            blocked = QStringLiteral("En este equipo hay otro archivo en esa ruta: no es el "
                                     "del an\u00e1lisis importado.");
        link->post([check, blocked](ScanStore &store) {
            if (store.selectedCheck_ != check || !store.imported_)
                return;
            store.selectedBlocked_ = blocked;
            Q_EMIT store.selectedChanged();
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

void ScanStore::setFiles(FileTable files) {
    auto old = std::move(files_);
    files_ = std::make_unique<FileTable>(std::move(files));
    totalSize_ = sumOfSizes(*files_);
    selectedIndex_ = selected_ ? files_->indexOf(selected_->path) : std::nullopt;
    filteredValid_ = false;
    refilter();
    // Only now: until refilter the lists still pointed into the old table.
    dropInBackground(std::move(old));
    Q_EMIT filesChanged();
}

void ScanStore::refilter() {
    const FilterQuery query{category_, search_};
    filtered_ = filteredValid_ ? filter_.run(*files_, query, filtered_, filteredQuery_)
                               : filter_.run(*files_, query);
    filteredQuery_ = query;
    filteredValid_ = true;
    largestFiles_->show(*files_, filtered_);
    bubbles_->show(*files_, filtered_);
    updateSelectedRow();
    Q_EMIT filteredFilesChanged();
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
    // The running work's result must not land as the next one's: its link is cut.
    stop_.request_stop();
    {
        std::lock_guard lock(link_->mutex);
        link_->store = nullptr;
    }
    link_ = std::make_shared<Link>(this);
    setIsScanning(false);
}

void ScanStore::scanFolder(std::string path) {
    if (isScanning_ && rootPath_ == path && !imported_)
        return;
    abandonRunningScan();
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

    stop_ = std::stop_source();
    const bool started = WorkQueues::background([path, link = link_, stop = stop_.get_token()] {
        const NcduImport::Progress progress = [&link](std::int64_t entries, std::int64_t) {
            link->post([entries](ScanStore &store) { store.setScannedCount(entries); });
        };
        auto result = std::make_shared<NcduImport::Result>();
        try {
            *result = NcduImport::readPath(path, progress, stop);
            if (!result->error)
                result->scan.files = std::move(result->scan.files)
                                         .withNamesInRecordOrder(FileSystem::defaultWorkerCount());
        } catch (const std::bad_alloc &) {
            result = std::make_shared<NcduImport::Result>();
            result->error = "No hay memoria suficiente para abrir este an\u00e1lisis.";
        }
        link->post([result](ScanStore &store) {
            if (result->error) {
                // Nothing of it is shown: back to the choice of a folder, with the reason.
                store.setRootPath(std::nullopt);
                store.setErrorMessage(QString::fromStdString(*result->error));
                store.setIsScanning(false);
                return;
            }
            const auto count = static_cast<qint64>(result->scan.files.size());
            store.setRootPath(result->root, true);
            store.setFiles(std::move(result->scan.files));
            store.setScannedCount(count);
            store.setSkippedCount(result->scan.skipped);
            store.setIsScanning(false);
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
    if (isScanning_)
        return;
    setRootPath(rootPath_, false);
    setIsScanning(true);
    setFiles(FileTable());
    setSelected(std::nullopt);
    setScannedCount(0);
    setSkippedCount(0);
    setErrorMessage({});

    stop_ = std::stop_source();
    const bool started = WorkQueues::background([root = *rootPath_, link = link_,
                                                 stop = stop_.get_token()] {
        bool outOfMemory = false;
        try {
            const FileScanner::Progress progress = [&link](std::int64_t found) {
                link->post([found](ScanStore &store) { store.setScannedCount(found); });
            };
            auto result = std::make_shared<ScanResult>(
                FileScanner::scanBelowNormalPriority(root, progress, stop));
            outOfMemory = result->outOfMemory;
            if (!outOfMemory) {
                // Every keystroke in the search reads all names: lay them out in the order it
                // reads.
                result->files = std::move(result->files)
                                    .withNamesInRecordOrder(FileSystem::defaultWorkerCount());
                link->post([result](ScanStore &store) {
                    const auto count = static_cast<qint64>(result->files.size());
                    store.setFiles(std::move(result->files));
                    store.setScannedCount(count);
                    store.setSkippedCount(result->skipped);
                    store.setIsScanning(false);
                });
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        // What the scan held is freed by now; the store keeps what it showed before the end.
        if (outOfMemory)
            link->post([](ScanStore &store) {
                store.setErrorMessage(QStringLiteral(
                    "No hay memoria suficiente para terminar el an\u00e1lisis de esta carpeta."));
                store.setIsScanning(false);
            });
    });
    if (!started) {
        setErrorMessage(
            QStringLiteral("No se pudo analizar la carpeta: el sistema no tiene recursos libres."));
        setIsScanning(false);
    }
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
    if (!selected_ || !selectedBlocked_.isEmpty())
        return;
    const FileItem item = *selected_;
    const AlertRequest request{
        QStringLiteral("\u00bfMover \u201c") + displayText(item.name()) +
            QStringLiteral("\u201d a la papelera?"),
        QStringLiteral("Moravik nunca borra archivos sin esta confirmaci\u00f3n."),
        {QStringLiteral("Mover a la papelera"), QStringLiteral("Cancelar")},
    };
    if (!services_.confirm(request))
        return;
    // The alert ran an event loop: act only on the file the user confirmed.
    if (selected_ != item)
        return;
    const TrashOutcome outcome = services_.moveToTrash(item.path);
    if (!outcome.moved) {
        setErrorMessage(outcome.error.isEmpty()
                            ? QStringLiteral("No se pudo mover el archivo a la papelera.")
                            : outcome.error);
        return;
    }
    bool removed = false;
    // A saturated total says nothing of what is left: it is summed again.
    const bool saturated = totalSize_ == kMaxBytes;
    while (const auto i = files_->indexOf(item.path)) {
        const std::int64_t size = files_->sizeAt(*i);
        files_->removeAt(*i);
        totalSize_ -= size;
        removed = true;
    }
    if (removed && saturated)
        totalSize_ = sumOfSizes(*files_);
    if (removed) {
        selectedIndex_.reset();
        filteredValid_ = false;
        refilter();
        Q_EMIT filesChanged();
    }
    setSelected(std::nullopt);
}

} // namespace moravik
