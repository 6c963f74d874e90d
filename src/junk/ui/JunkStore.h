#pragma once
// The junk cleaner's state: the last scan's items, the selection, the scanning flag and the
// message of the last cleaning. Lives on the main thread; the scan runs on the background queue
// and its result comes back as one posted value. Removal only ever goes through the desktop's
// Trash, one item at a time, after a confirmation.

#include "junk/JunkItem.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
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
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    // The three tiles: "ENCONTRADOS", "SELECCIONADO", "BAJO RIESGO".
    Q_PROPERTY(int foundCount READ foundCount NOTIFY itemsChanged)
    Q_PROPERTY(QString foundCountText READ foundCountText NOTIFY itemsChanged)
    Q_PROPERTY(qint64 selectedSize READ selectedSize NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedSizeText READ selectedSizeText NOTIFY selectionChanged)
    Q_PROPERTY(int safeCount READ safeCount NOTIFY itemsChanged)
    Q_PROPERTY(QString safeCountText READ safeCountText NOTIFY itemsChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    // `desktop` must outlive the store.
    explicit JunkStore(DesktopServices &desktop, QObject *parent = nullptr);
    ~JunkStore() override;

    const std::vector<JunkItem> &items() const { return items_; }
    const std::unordered_set<std::string> &selected() const { return selected_; }
    bool isSelected(const JunkItem &item) const { return selected_.contains(item.id()); }
    JunkItemsModel *itemsModel() const { return model_; }
    bool isScanning() const { return isScanning_; }
    QString message() const { return message_.value_or(QString()); }
    bool hasMessage() const { return message_.has_value(); }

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
    // Asks, then moves the selected items to the Trash one by one; what fails stays listed and
    // selected and is counted in the message.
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

private:
    void publish(std::uint64_t generation, std::vector<JunkItem> found);
    // The scan ran out of memory: the list stays empty and the message says why.
    void publishFailure(std::uint64_t generation);
    void setScanning(bool scanning);
    void setMessage(std::optional<QString> message);
    void replaceSelection(std::unordered_set<std::string> selection);
    const JunkItem *itemAt(int row) const;

    DesktopServices &desktop_;
    JunkItemsModel *model_; // child of this store
    std::vector<JunkItem> items_;
    std::unordered_set<std::string> selected_;
    bool isScanning_ = false;
    std::optional<QString> message_;
    std::stop_source stop_; // the running scan's
    std::uint64_t scanGeneration_ = 0;
};

} // namespace moravik
