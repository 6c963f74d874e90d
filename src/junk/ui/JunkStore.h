#pragma once
// The junk cleaner's state: the last scan's items, the selection, the scanning flag and the
// message of the last cleaning. Lives on the main thread; the scan (with the scanner it is
// handed) and the cleaning run in the background and come back as one posted value each.
// Removal only ever goes through the desktop's Trash, one item at a time, after a confirmation.

#include "junk/JunkItem.h"
#include "junk/JunkScanner.h"
#include "platform/ui/BackgroundWork.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace moravik {

class DesktopServices;
class JunkItemsModel;

class JunkStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The junk screen gets its store from ScreenStores.")
    Q_PROPERTY(moravik::JunkItemsModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    // A confirmed cleaning runs in the background; `cleaningStatus` says so ("" otherwise).
    Q_PROPERTY(bool isCleaning READ isCleaning NOTIFY cleaningChanged)
    Q_PROPERTY(QString cleaningStatus READ cleaningStatus NOTIFY cleaningChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // What the last scan could not look at (places whose disk does not answer); "" otherwise.
    Q_PROPERTY(QString leftOut READ leftOut NOTIFY leftOutChanged)
    // The three tiles: "ENCONTRADOS", "SELECCIONADO", "BAJO RIESGO".
    Q_PROPERTY(int foundCount READ foundCount NOTIFY itemsChanged)
    Q_PROPERTY(QString foundCountText READ foundCountText NOTIFY itemsChanged)
    Q_PROPERTY(qint64 selectedSize READ selectedSize NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedSizeText READ selectedSizeText NOTIFY selectionChanged)
    Q_PROPERTY(int safeCount READ safeCount NOTIFY itemsChanged)
    Q_PROPERTY(QString safeCountText READ safeCountText NOTIFY itemsChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    // The junk of the account; tests give their own. Called on a background thread and asked to
    // stop when the store goes or scans again.
    using Scanner = std::function<JunkScanner::Report(std::stop_token)>;
    // This computer's: JunkScanner::scan.
    static Scanner systemScanner();

    // A cleaning still running after this long is shown as waiting on a device.
    static constexpr int kSlowCleaningMs = 2000;

    // `desktop` must outlive the store.
    JunkStore(DesktopServices &desktop, Scanner scanner, QObject *parent = nullptr);
    ~JunkStore() override;

    const std::vector<JunkItem> &items() const { return items_; }
    const std::unordered_set<std::string> &selected() const { return selected_; }
    bool isSelected(const JunkItem &item) const { return selected_.contains(item.id()); }
    JunkItemsModel *itemsModel() const { return model_; }
    bool isScanning() const { return isScanning_; }
    bool isCleaning() const { return cleaning_; }
    QString cleaningStatus() const;
    QString message() const { return message_.value_or(QString()); }
    bool hasMessage() const { return message_.has_value(); }
    const QString &leftOut() const { return leftOut_; }

    int foundCount() const { return static_cast<int>(items_.size()); }
    QString foundCountText() const;
    // Sum of the sizes of the current items whose id is selected.
    std::int64_t selectedSize() const;
    QString selectedSizeText() const;
    int safeCount() const;
    QString safeCountText() const;
    bool hasSelection() const { return !selected_.empty(); }

    // Clears items and selection at once, then publishes the scan's items, the low-risk
    // selection and the end of scanning. Only the latest scan publishes.
    Q_INVOKABLE void scan();
    void toggle(const JunkItem &item);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void selectSafe();
    Q_INVOKABLE void cleanAllSafe();
    // Asks, then moves the selected items to the Trash one by one in the background; what fails
    // stays listed and selected and is counted in the message, what was no longer there leaves
    // the list. Nothing while a cleaning runs.
    Q_INVOKABLE void cleanSelected();
    void reveal(const JunkItem &item);
    Q_INVOKABLE void revealRow(int row);
    // The screen dismissed the message's alert.
    Q_INVOKABLE void clearMessage();

Q_SIGNALS:
    void itemsChanged();
    void selectionChanged();
    void isScanningChanged();
    void messageChanged();
    void cleaningChanged();
    void leftOutChanged();

private:
    void publish(JunkScanner::Report found);
    void setLeftOut(const QString &text);
    // The scan ended without a result: the list stays empty and the message says why.
    void publishFailure(const QString &why);
    void finishCleaning(const std::unordered_set<std::string> &removed, std::size_t failures,
                        std::size_t vanished);
    void setScanning(bool scanning);
    void setMessage(std::optional<QString> message);
    void replaceSelection(std::unordered_set<std::string> selection);
    const JunkItem *itemAt(int row) const;

    DesktopServices &desktop_;
    Scanner scanner_;
    JunkItemsModel *model_; // child of this store
    std::vector<JunkItem> items_;
    std::unordered_set<std::string> selected_;
    bool isScanning_ = false;
    std::optional<QString> message_;
    QString leftOut_;
    bool cleaning_ = false;
    bool cleaningIsSlow_ = false;
    QTimer slowCleaning_;

    // Last: they go first, so nothing they post reaches a half-destroyed store.
    BackgroundWork scans_{this};
    BackgroundWork cleanings_{this};
};

} // namespace moravik
