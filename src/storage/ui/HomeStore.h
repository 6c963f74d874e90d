#pragma once
// The state behind the home screen: the volumes, the size of each storage category, and
// whether a measurement runs. Lives on the main thread; every property changes only there.
//
// It measures with the scanner it is given: the program's ScreenStores hands each home screen a
// store made with the scanner main() chose (systemScanner(), this computer's volumes); tests
// give scripted ones.

#include "platform/ui/BackgroundWork.h"
#include "storage/StorageCategory.h"
#include "storage/TrashMeasurement.h"
#include "storage/VolumeInfo.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravik {

class HomeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen gets its store from ScreenStores.")
    // One map per volume: name, icon, usedText ("X usados de Y"), availableText
    // ("X disponibles · N% ocupado"), fill (0..1, the usage bar's filled part), percent,
    // isStartupVolume.
    Q_PROPERTY(QVariantList volumes READ volumes NOTIFY volumesChanged)
    // Seven maps in kind order: kind, label, icon, sizeText, colorIndex, colorName.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    // Why the last measurement gave no sizes (no thread, no memory); "" otherwise. The screen
    // shows it instead of the categories it could not measure.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // The width the view gives the category bar; the segments follow it.
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY barWidthChanged)
    // One map per category, in order: x and width (points), colorIndex, colorName.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    // The palette's colour names by colour index.
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    // The screen's fixed texts: title, subtitle, refresh, refreshIcon, progress, heading, note.
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // The Trash card: title, icon, sizeText, note, leftOut (what the size does not count, or
    // empty), description (for screen readers), isMeasuring, isKnown, isShown.
    Q_PROPERTY(QVariantMap trash READ trash NOTIFY trashChanged)

public:
    // The halves of a measurement; tests give their own. The measurement is asked to stop
    // when the store goes: what it returns then is dropped. Nothing from it (a walk that could
    // not be completed) ends the measurement with the sizes shown before. The Trash is
    // measured beside the categories, on the listed volumes; without `trash` there is no card.
    struct Scanner {
        std::function<std::vector<VolumeInfo>()> volumes;
        std::function<std::optional<std::vector<StorageCategory>>(const std::optional<VolumeInfo> &,
                                                                  std::stop_token)>
            categories;
        std::function<std::optional<TrashMeasurement::TrashSize>(const std::vector<VolumeInfo> &,
                                                                 std::stop_token)>
            trash = {};
    };

    // The measurement of this computer: its mounted volumes, then the categories of the main
    // one (StorageOverviewScanner).
    static Scanner systemScanner();

    explicit HomeStore(Scanner scanner, QObject *parent = nullptr);
    ~HomeStore() override;

    QVariantList volumes() const;
    QVariantList categories() const;
    bool isScanning() const { return isScanning_; }
    const QString &message() const { return message_; }
    bool hasMessage() const { return !message_.isEmpty(); }
    double barWidth() const { return barWidth_; }
    void setBarWidth(double width);
    QVariantList segments() const;
    QStringList palette() const;
    QVariantMap texts() const;
    QVariantMap trash() const;
    bool isMeasuringTrash() const { return isMeasuringTrash_; }
    const std::optional<TrashMeasurement::TrashSize> &trashSize() const { return trashSize_; }

    const std::vector<VolumeInfo> &volumeList() const { return volumes_; }
    const std::vector<StorageCategory> &categoryList() const { return categories_; }

    // Starts a measurement unless one runs: the volumes, read on a worker, are published first,
    // then the Trash is measured on them and the category sizes are published, and isScanning
    // turns false. Returns at once. Main thread only.
    Q_INVOKABLE void refresh();
    // What the screen calls when it is shown: a refresh when no volumes are known yet.
    Q_INVOKABLE void refreshIfEmpty();
    // Legend columns that fit in `width` points.
    Q_INVOKABLE int legendColumns(double width) const;

Q_SIGNALS:
    void volumesChanged();
    void categoriesChanged();
    void isScanningChanged();
    void messageChanged();
    void barWidthChanged();
    void segmentsChanged();
    void trashChanged();

private:
    void publishVolumes(std::vector<VolumeInfo> volumes);
    void publishCategories(std::optional<std::vector<StorageCategory>> categories);
    void measureTrash();
    void publishTrash(std::optional<TrashMeasurement::TrashSize> trash);
    void setMessage(const QString &text);

    Scanner scanner_;
    std::vector<VolumeInfo> volumes_;
    std::vector<StorageCategory> categories_;
    bool isScanning_ = false;
    double barWidth_ = 0;
    QString message_;
    std::optional<TrashMeasurement::TrashSize> trashSize_;
    bool isMeasuringTrash_ = false;
    bool trashFailed_ = false; // the last Trash measurement ended without a size

    // Last: they go first, so nothing they post reaches a half-destroyed store.
    BackgroundWork work_{this};
    BackgroundWork trashWork_{this};
};

} // namespace moravik
