#include "storage/ui/HomeStore.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "platform/ui/WorkQueues.h"
#include "storage/HomeFigures.h"
#include "storage/StorageOverviewScanner.h"
#include "storage/TrashFigures.h"

#include <QCoreApplication>
#include <QPointer>
#include <new>

namespace moravik {

HomeStore::Scanner HomeStore::systemScanner() {
    return {[] { return StorageOverviewScanner::volumes(); },
            [](const std::optional<VolumeInfo> &main, std::stop_token stop) {
                return StorageOverviewScanner::completeCategories(main, stop);
            },
            [](const std::vector<VolumeInfo> &volumes, std::stop_token stop) {
                return TrashMeasurement::measure(volumes, stop);
            }};
}

HomeStore::HomeStore(Scanner scanner, QObject *parent)
    : QObject(parent), scanner_(std::move(scanner)), categories_(zeroCategories()) {}

HomeStore::~HomeStore() {
    // A measurement nobody will see stops entering folders.
    stop_.request_stop();
    trashStop_.request_stop();
}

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
    if (trashSize_) {
        out["sizeText"] = TrashFigures::size(*trashSize_);
        out["leftOut"] = TrashFigures::leftOut(*trashSize_);
        out["description"] = TrashFigures::accessibleDescription(*trashSize_);
    } else {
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
    if (volumes_.empty())
        refresh();
}

void HomeStore::refresh() {
    if (isScanning_)
        return;
    isScanning_ = true;
    Q_EMIT isScanningChanged();
    volumes_ = scanner_.volumes();
    Q_EMIT volumesChanged();
    measureTrash();

    // The task never touches the store: it carries a guard that only the main thread reads,
    // and posts its result to the application object, which outlives every store. A store
    // dropped meanwhile is simply not written to.
    std::optional<VolumeInfo> main;
    if (!volumes_.empty())
        main = volumes_.front();
    QPointer<HomeStore> guard(this);
    auto measure = scanner_.categories;
    stop_ = std::stop_source();
    const bool started = WorkQueues::background(
        [guard, main = std::move(main), measure = std::move(measure), stop = stop_.get_token()] {
            std::optional<std::vector<StorageCategory>> result;
            try {
                result = measure(main, stop);
            } catch (const std::bad_alloc &) {
                // Ends like a walk that could not be completed.
            }
            WorkQueues::onThreadOf(QCoreApplication::instance(),
                                   [guard, result = std::move(result)]() mutable {
                                       if (guard)
                                           guard->publishCategories(std::move(result));
                                   });
        });
    if (!started) {
        // No thread to be had: the measurement ends, the sizes shown stay as they were.
        isScanning_ = false;
        Q_EMIT isScanningChanged();
    }
}

void HomeStore::measureTrash() {
    // A Trash measurement still running (a volume slow to answer) is not started twice.
    if (!scanner_.trash || isMeasuringTrash_)
        return;
    isMeasuringTrash_ = true;
    Q_EMIT trashChanged();
    QPointer<HomeStore> guard(this);
    trashStop_ = std::stop_source();
    const bool started = WorkQueues::background(
        [guard, volumes = volumes_, measure = scanner_.trash, stop = trashStop_.get_token()] {
            std::optional<TrashMeasurement::TrashSize> result;
            try {
                result = measure(volumes, stop);
            } catch (const std::bad_alloc &) {
                // Ends like a measurement that could not be completed.
            }
            WorkQueues::onThreadOf(QCoreApplication::instance(),
                                   [guard, result = std::move(result)]() mutable {
                                       if (guard)
                                           guard->publishTrash(std::move(result));
                                   });
        });
    if (!started) {
        isMeasuringTrash_ = false;
        trashFailed_ = true;
        Q_EMIT trashChanged();
    }
}

void HomeStore::publishTrash(std::optional<TrashMeasurement::TrashSize> trash) {
    trashFailed_ = !trash;
    if (trash)
        trashSize_ = std::move(trash);
    isMeasuringTrash_ = false;
    Q_EMIT trashChanged();
}

void HomeStore::publishCategories(std::optional<std::vector<StorageCategory>> categories) {
    if (categories) {
        categories_ = std::move(*categories);
        Q_EMIT categoriesChanged();
        Q_EMIT segmentsChanged();
    }
    isScanning_ = false;
    Q_EMIT isScanningChanged();
}

} // namespace moravik
