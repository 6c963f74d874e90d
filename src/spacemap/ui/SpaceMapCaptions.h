#pragma once
// The space-map screen's texts as QML properties, kept current from the store (SpaceMapTexts does
// the composing), so the views build no strings and read no 64-bit counts.
//
// The store reports a scan's progress every 250 files, thousands of times a second; each new text
// would draw the whole window again, and a software renderer then takes CPUs from the walk. So
// the status follows the count at a reading pace: the first report at once, then at most one new
// text every kProgressPaceMs with the latest count. Everything else (the scan's start and end,
// the result, errors) is told at once, with the status as it is then.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace moravik {

class ScanStore;

class SpaceMapCaptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moravik::ScanStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY textsChanged)
    // The three metric cards: every scanned file, whatever the filter.
    Q_PROPERTY(QString analysedSize READ analysedSize NOTIFY textsChanged)
    Q_PROPERTY(QString fileCount READ fileCount NOTIFY textsChanged)
    Q_PROPERTY(QString largestFile READ largestFile NOTIFY textsChanged)
    // The error alert's text: the store's error, bounded so that the alert fits the window.
    Q_PROPERTY(QString errorText READ errorText NOTIFY textsChanged)

public:
    static constexpr int kProgressPaceMs = 250;

    explicit SpaceMapCaptions(QObject *parent = nullptr);

    ScanStore *store() const { return store_; }
    void setStore(ScanStore *store);

    QString status() const;
    QString subtitle() const;
    // The selected file's name for the detail bar, "" when nothing is selected.
    QString selectedName() const;
    QString analysedSize() const;
    QString fileCount() const;
    QString largestFile() const; // "—" with no files
    QString errorText() const;

Q_SIGNALS:
    void storeChanged();
    void textsChanged();
    void statusChanged();

private:
    void tellAll();
    void progressed();
    void paceEnded();

    QPointer<ScanStore> store_;
    QTimer pace_;
    bool progressPending_ = false; // a count came while the pace timer ran
};

} // namespace moravik
