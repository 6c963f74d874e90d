/*
 * Runs the home screen's measurements and turns their results into the maps its view binds to. A
 * refresh reads the volumes on a worker and posts them back, which starts the Trash measurement on
 * a second worker while the first goes on to the categories. Workers only touch the store through
 * posted calls, so the members need no lock. Two flags keep each kind of measurement from running
 * twice, and each path that ends one must clear its flag. A measurement that gives nothing leaves
 * the earlier figures in place.
 */
#include "storage/ui/HomeStore.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "storage/HomeFigures.h"
#include "storage/StorageOverviewScanner.h"
#include "storage/TrashFigures.h"

#include <new>

namespace moravik {

HomeStore::Scanner HomeStore::systemScanner() {
    return {[] { return StorageOverviewScanner::volumes(); },
            [](const std::optional<VolumeInfo> &main, std::stop_token stop) {
                // The complete variant gives nothing for a walk that was cut short, so partial
                // sums never replace the sizes on show.
                return StorageOverviewScanner::completeCategories(main, stop);
            },
            [](const std::vector<VolumeInfo> &volumes, std::stop_token stop) {
                return TrashMeasurement::measure(volumes, stop);
            }};
}

HomeStore::HomeStore(Scanner scanner, QObject *parent)
    : QObject(parent), scanner_(std::move(scanner)), categories_(zeroCategories()) {}

HomeStore::~HomeStore() = default;

QVariantList HomeStore::volumes() const {
    QVariantList out;
    for (const auto &v : volumes_) {
        out.append(QVariantMap{
            {"name", HomeFigures::volumeName(v)},
            {"icon", textOf(HomeFigures::volumeIcon(v))},
            {"usedText", HomeFigures::usedOfTotal(v)},
            {"availableText", HomeFigures::availableAndOccupied(v)},
            {"fill", HomeFigures::usageFill(v)},
            {"percent", HomeFigures::occupiedPercent(v)},
            {"isStartupVolume", v.isStartupVolume()},
        });
    }
    return out;
}

QVariantList HomeStore::categories() const {
    QVariantList out;
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        // The position in the list also picks the colour, here and in segments(), so a category
        // and its bar segment match only while both go through categories_ in the same order.
        const auto &c = categories_[i];
        out.append(QVariantMap{
            {"kind", textOf(rawValue(c.kind))},
            {"label", textOf(rawValue(c.kind))},
            {"icon", textOf(icon(c.kind))},
            {"sizeText", Formatters::size(c.size)},
            {"colorIndex", static_cast<int>(HomeFigures::colorIndex(i))},
            {"colorName", textOf(HomeFigures::colorName(i))},
        });
    }
    return out;
}

void HomeStore::setBarWidth(double width) {
    // Writing the same width again emits nothing. A new width also moves the segments, which are
    // computed from it on each read, hence the second signal.
    if (width == barWidth_)
        return;
    barWidth_ = width;
    Q_EMIT barWidthChanged();
    Q_EMIT segmentsChanged();
}

QVariantList HomeStore::segments() const {
    const auto widths = HomeFigures::segmentWidths(categories_, barWidth_);
    const auto offsets = HomeFigures::segmentOffsets(widths);
    QVariantList out;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        out.append(QVariantMap{
            {"x", offsets[i]},
            {"width", widths[i]},
            {"colorIndex", static_cast<int>(HomeFigures::colorIndex(i))},
            {"colorName", textOf(HomeFigures::colorName(i))},
        });
    }
    return out;
}

QStringList HomeStore::palette() const {
    QStringList out;
    for (std::size_t i = 0; i < allCases<StorageKind>.size(); ++i)
        out.append(textOf(HomeFigures::colorName(i)));
    return out;
}

QVariantMap HomeStore::texts() const {
    return {
        {"title", textOf(HomeFigures::kTitle)},
        {"subtitle", textOf(HomeFigures::kSubtitle)},
        {"refresh", textOf(HomeFigures::kRefresh)},
        {"refreshIcon", textOf(HomeFigures::kRefreshIcon)},
        {"progress", textOf(HomeFigures::kProgress)},
        {"heading", textOf(HomeFigures::kHeading)},
        {"note", textOf(HomeFigures::kNote)},
    };
}

QVariantMap HomeStore::trash() const {
    QVariantMap out{
        {"title", textOf(TrashFigures::kTitle)},
        {"icon", textOf(TrashFigures::kIcon)},
        {"note", textOf(TrashFigures::kNote)},
        {"measuringText", textOf(TrashFigures::kMeasuring)},
        {"isMeasuring", isMeasuringTrash_},
        {"isKnown", trashSize_.has_value()},
        {"isShown", static_cast<bool>(scanner_.trash)},
    };
    // A known size wins over a later failure: the failure text appears only while no measurement
    // has ever given a size.
    if (trashSize_) {
        out["sizeText"] = TrashFigures::size(*trashSize_);
        out["leftOut"] = TrashFigures::leftOut(*trashSize_);
        out["description"] = TrashFigures::accessibleDescription(*trashSize_);
    } else {
        // trashFailed_ keeps its value while the next attempt runs, so the running flag is checked
        // too; otherwise a retry would still read as failed.
        const bool failed = trashFailed_ && !isMeasuringTrash_;
        out["sizeText"] = textOf(TrashFigures::kUnknownSize);
        out["leftOut"] = failed ? textOf(TrashFigures::kNotMeasured) : QString();
        out["description"] = textOf(TrashFigures::kTitle) + QStringLiteral(": ") +
                             textOf(failed ? TrashFigures::kNotMeasured : TrashFigures::kMeasuring);
    }
    return out;
}

int HomeStore::legendColumns(double width) const {
    return HomeFigures::legendColumns(width);
}

void HomeStore::refreshIfEmpty() {
    // The list is also empty after a read that found no volumes, so showing the screen again then
    // tries once more.
    if (volumes_.empty())
        refresh();
}

void HomeStore::refresh() {
    if (isScanning_)
        return;
    isScanning_ = true;
    Q_EMIT isScanningChanged();
    setMessage({});

    // The volumes are read on the worker too: a disk that stops answering must not hold the
    // window, even for the bound the volume list gives a slow mount.
    const bool started =
        work_.start([store = this, readVolumes = scanner_.volumes,
                     measure = scanner_.categories](const BackgroundWork::Job &job) {
            // Works on the copied functions alone; `store` is used only inside the posted calls.
            std::optional<std::vector<StorageCategory>> result;
            bool outOfMemory = false;
            try {
                auto volumes = readVolumes();
                std::optional<VolumeInfo> main;
                // The system scanner lists "/" first, so the front is the start-up volume whenever
                // that one could be read. It is copied before the list is moved away below.
                if (!volumes.empty())
                    main = volumes.front();
                // Posted before the slow walk, so the volumes appear while the categories are
                // still being measured and stay even if that walk fails.
                job.post([store, volumes = std::move(volumes)]() mutable {
                    store->publishVolumes(std::move(volumes));
                });
                result = measure(main, job.stopToken());
            } catch (const std::bad_alloc &) {
                // Only a flag is set here, since the message may change only on the main thread.
                // If memory ran out while reading the volumes, nothing was posted: the old list
                // stays and no Trash measurement starts.
                outOfMemory = true;
            }
            job.post([store, result = std::move(result), outOfMemory]() mutable {
                if (outOfMemory)
                    store->setMessage(QStringLiteral("No hay memoria suficiente para medir las "
                                                     "categor\u00edas. Cierra otros programas y "
                                                     "pulsa Actualizar."));
                // Called with or without a result, as this is what ends the scan. An empty result
                // does not clear the message set just above.
                store->publishCategories(std::move(result));
            });
        });
    if (!started) {
        // No thread to be had: the measurement ends, what is shown stays as it was.
        setMessage(QStringLiteral("No se pudieron leer los discos ni medir las categor\u00edas: "
                                  "el sistema no tiene recursos libres. Cierra otros programas y "
                                  "pulsa Actualizar."));
        // No job will post an end to this scan, so the flag is cleared here; left set, it would
        // make every later refresh() return at once.
        isScanning_ = false;
        Q_EMIT isScanningChanged();
    }
}

void HomeStore::publishVolumes(std::vector<VolumeInfo> volumes) {
    volumes_ = std::move(volumes);
    Q_EMIT volumesChanged();
    // Comes after the list is stored, because measureTrash() copies volumes_ for its worker.
    measureTrash();
}

void HomeStore::measureTrash() {
    // A Trash measurement still running (a volume slow to answer) is not started twice.
    if (!scanner_.trash || isMeasuringTrash_)
        return;
    isMeasuringTrash_ = true;
    Q_EMIT trashChanged();
    // The worker keeps its own copy of the list, so a refresh that replaces volumes_ meanwhile
    // does not disturb it.
    const bool started =
        trashWork_.start([store = this, volumes = volumes_,
                          measure = scanner_.trash](const BackgroundWork::Job &job) {
            std::optional<TrashMeasurement::TrashSize> result;
            try {
                result = measure(volumes, job.stopToken());
            } catch (const std::bad_alloc &) {
                // Ends like a measurement that could not be completed.
            }
            job.post([store, result] { store->publishTrash(result); });
        });
    if (!started) {
        isMeasuringTrash_ = false;
        trashFailed_ = true;
        Q_EMIT trashChanged();
    }
}

void HomeStore::publishTrash(std::optional<TrashMeasurement::TrashSize> trash) {
    // Nothing measured marks the failure but keeps the earlier size. All three members are set
    // before the one signal, as trash() reads them together.
    trashFailed_ = !trash;
    if (trash)
        trashSize_ = std::move(trash);
    isMeasuringTrash_ = false;
    Q_EMIT trashChanged();
}

void HomeStore::publishCategories(std::optional<std::vector<StorageCategory>> categories) {
    if (categories) {
        // Cleared only on success, so the reason for a failed measurement stays on screen.
        setMessage({});
        categories_ = std::move(*categories);
        Q_EMIT categoriesChanged();
        Q_EMIT segmentsChanged();
    }
    // Last, so whoever reacts to the end of the scan already finds the new sizes.
    isScanning_ = false;
    Q_EMIT isScanningChanged();
}

void HomeStore::setMessage(const QString &text) {
    // Clearing a message that is already empty, as most refreshes do, emits no signal.
    if (message_ == text)
        return;
    message_ = text;
    Q_EMIT messageChanged();
}

} // namespace moravik
