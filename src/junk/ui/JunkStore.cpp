/*
 * Drives the cleaner from scan to Trash. A scan empties the list, runs the scanner in the
 * background and publishes its report, which also selects the low-risk items. A cleaning copies
 * the selected paths, asks for confirmation, moves them in the background and hands the outcome to
 * finishCleaning, which updates the list and the message. Items and selection are separate, joined
 * by id, and changes to the items go through the model's resetAround so that the rows follow.
 */
#include "junk/ui/JunkStore.h"

#include "common/Formatters.h"
#include "junk/ui/JunkItemsModel.h"
#include "junk/JunkScanner.h"
#include "junk/JunkTexts.h"
#include "platform/ui/DesktopServices.h"
#include "common/Saturating.h"

#include <algorithm>
#include <new>
#include <optional>

namespace moravik {

JunkStore::Scanner JunkStore::systemScanner() {
    return [](std::stop_token stop) { return JunkScanner::scanWithReport(std::move(stop)); };
}

// The model is built before items_ and selected_, which are declared after it, so its constructor
// may keep the reference to this store but must not read from it.
JunkStore::JunkStore(DesktopServices &desktop, Scanner scanner, QObject *parent)
    : QObject(parent), desktop_(desktop), scanner_(std::move(scanner)),
      model_(new JunkItemsModel(*this, this)) {
    slowCleaning_.setSingleShot(true);
    slowCleaning_.setInterval(kSlowCleaningMs);
    connect(&slowCleaning_, &QTimer::timeout, this, [this] {
        cleaningIsSlow_ = true;
        Q_EMIT cleaningChanged();
    });
}

JunkStore::~JunkStore() = default;

QString JunkStore::foundCountText() const {
    return Formatters::count(foundCount());
}

// Walks the items, not the ids, so a selected id that is no longer listed adds nothing; the sum
// saturates instead of overflowing.
std::int64_t JunkStore::selectedSize() const {
    std::int64_t total = 0;
    for (const JunkItem &item : items_)
        if (isSelected(item))
            total = saturatingAdd(total, item.size);
    return total;
}

QString JunkStore::selectedSizeText() const {
    return Formatters::size(selectedSize());
}

int JunkStore::safeCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const JunkItem &i) { return i.isSafeForBulk; }));
}

QString JunkStore::safeCountText() const {
    return Formatters::count(safeCount());
}

void JunkStore::scan() {
    model_->resetAround([this] { items_.clear(); });
    Q_EMIT itemsChanged();
    replaceSelection({});
    setLeftOut({});
    setScanning(true);

    // A scan this one replaces is stopped and never shown.
    const bool started =
        scans_.start([store = this, scanner = scanner_](const BackgroundWork::Job &job) {
            // Stays empty only when memory runs out, which keeps that failure apart from a
            // finished scan that found nothing.
            std::optional<JunkScanner::Report> found;
            try {
                found = scanner(job.stopToken());
            } catch (const std::bad_alloc &) {
                // What the scan held is freed by now: the screen says so instead of a short list.
            }
            job.post([store, found = std::move(found)]() mutable {
                if (found)
                    store->publish(std::move(*found));
                else
                    store->publishFailure(QStringLiteral(
                        "No hay memoria suficiente para terminar el an\u00e1lisis de la basura."));
            });
        });
    if (!started)
        publishFailure(QStringLiteral("No se pudo buscar basura: el sistema no tiene recursos "
                                      "libres. Cierra otros programas y vuelve a intentarlo."));
}

// Only the latest scan's result gets here (BackgroundWork drops the others).
void JunkStore::publish(JunkScanner::Report found) {
    // The items go in first because selectSafe reads them; the scanning flag drops last, so
    // whoever reacts to it finds the list, the warning and the selection already in place.
    model_->resetAround([&] { items_ = std::move(found.items); });
    Q_EMIT itemsChanged();
    setLeftOut(JunkTexts::leftOut(found.silentPlaces, found.leftoversUnchecked));
    selectSafe();
    setScanning(false);
}

void JunkStore::publishFailure(const QString &why) {
    setMessage(why);
    setScanning(false);
}

void JunkStore::toggle(const JunkItem &item) {
    // erase() returns 0 when the id was not selected, and only then is it inserted.
    if (!selected_.erase(item.id()))
        selected_.insert(item.id());
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const JunkItem &i) { return i.id() == item.id(); });
    if (it != items_.end())
        model_->selectionChangedAt(static_cast<int>(it - items_.begin()));
    Q_EMIT selectionChanged();
}

void JunkStore::toggleRow(int row) {
    if (const JunkItem *item = itemAt(row))
        toggle(*item);
}

void JunkStore::selectSafe() {
    std::unordered_set<std::string> safe;
    for (const JunkItem &item : items_)
        if (item.isSafeForBulk)
            safe.insert(item.id());
    replaceSelection(std::move(safe));
}

// Replaces whatever the user had selected, and that new selection remains even if the confirmation
// is then declined.
void JunkStore::cleanAllSafe() {
    selectSafe();
    cleanSelected();
}

void JunkStore::cleanSelected() {
    if (cleaning_)
        return; // one cleaning at a time
    // Paths are copied: the modal alert runs an event loop of its own.
    std::vector<std::string> chosen;
    // Filled in step with `chosen`: index k in both refers to the same item.
    std::vector<FileSystem::PathIdentity> identities; // as listed: checked again at the move
    std::int64_t freed = 0;
    std::int64_t shared = 0;
    for (const JunkItem &item : items_) {
        if (isSelected(item)) {
            chosen.push_back(item.path);
            identities.push_back(item.identity);
            // An item of 10 MB with 4 MB shared adds 6 to `freed` and 4 to `shared`. The floor of
            // 0 keeps an item whose shared size exceeds its size from lowering the total.
            freed = saturatingAdd(freed, std::max<std::int64_t>(0, item.size - item.sharedSize));
            shared = saturatingAdd(shared, item.sharedSize);
        }
    }
    if (chosen.empty())
        return;
    const AlertRequest request{JunkTexts::confirmationMessage(chosen.size()),
                               JunkTexts::confirmationInformative(freed, shared),
                               {JunkTexts::confirmButton(), JunkTexts::cancelButton()}};
    if (!desktop_.confirm(request))
        return;

    // Checked again because another cleaning may have started while the alert's event loop was
    // running.
    if (cleaning_)
        return;
    // Each move waits as long as its device does: never here.
    const bool started = cleanings_.start([store = this, chosen = std::move(chosen),
                                           identities = std::move(identities),
                                           &desktop = desktop_](const BackgroundWork::Job &job) {
        std::unordered_set<std::string> removed;
        std::size_t failures = 0;
        std::size_t vanished = 0;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const std::string &path = chosen[k];
            const TrashOutcome outcome = desktop.moveToTrash(path, identities[k]);
            // A vanished item leaves the list like a moved one; a failed one is only counted, and
            // the loop goes on to the next.
            if (outcome.moved || outcome.vanished)
                removed.insert(path);
            if (outcome.vanished)
                ++vanished;
            else if (!outcome.moved)
                ++failures;
        }
        job.post([store, removed = std::move(removed), failures, vanished] {
            store->finishCleaning(removed, failures, vanished);
        });
    });
    if (!started) {
        setMessage(QStringLiteral("No se pudo limpiar: el sistema no tiene recursos libres. "
                                  "No se ha movido nada a la papelera."));
        return;
    }
    // Raised only once the job has started, so a failed start leaves the store free to try again.
    cleaning_ = true;
    cleaningIsSlow_ = false;
    slowCleaning_.start();
    Q_EMIT cleaningChanged();
}

QString JunkStore::cleaningStatus() const {
    if (!cleaning_)
        return {};
    if (cleaningIsSlow_)
        return QStringLiteral("Un disco no responde: la limpieza sigue en cuanto responda.");
    return QStringLiteral("Moviendo a la papelera\u2026");
}

// Reached through the job's post. Stopping the timer here keeps a cleaning that ended in time from
// being shown as slow later.
void JunkStore::finishCleaning(const std::unordered_set<std::string> &removed, std::size_t failures,
                               std::size_t vanished) {
    cleaning_ = false;
    cleaningIsSlow_ = false;
    slowCleaning_.stop();
    Q_EMIT cleaningChanged();
    if (!removed.empty()) {
        model_->resetAround([&] {
            // Matched by id and not by row, as a scan may have replaced the items meanwhile.
            // `removed` was filled with paths, so this relies on an item's id being its path.
            std::erase_if(items_, [&](const JunkItem &i) { return removed.contains(i.id()); });
        });
        Q_EMIT itemsChanged();
        for (const std::string &id : removed)
            selected_.erase(id);
        Q_EMIT selectionChanged();
    }
    setMessage(JunkTexts::cleanResult(failures, vanished));
}

void JunkStore::reveal(const JunkItem &item) {
    desktop_.reveal(item.path);
}

void JunkStore::revealRow(int row) {
    if (const JunkItem *item = itemAt(row))
        reveal(*item);
}

void JunkStore::clearMessage() {
    setMessage(std::nullopt);
}

void JunkStore::setScanning(bool scanning) {
    if (isScanning_ == scanning)
        return;
    isScanning_ = scanning;
    Q_EMIT isScanningChanged();
}

void JunkStore::setLeftOut(const QString &text) {
    if (leftOut_ == text)
        return;
    leftOut_ = text;
    Q_EMIT leftOutChanged();
}

// An unchanged message emits nothing, so the same text is announced again only after clearMessage
// or another message came between. No message (nullopt) is distinct from an empty one.
void JunkStore::setMessage(std::optional<QString> message) {
    if (message_ == message)
        return;
    message_ = std::move(message);
    Q_EMIT messageChanged();
}

// With no row given, the model refreshes every row; selectionChanged follows even when the list is
// empty, so the selected size is read again.
void JunkStore::replaceSelection(std::unordered_set<std::string> selection) {
    selected_ = std::move(selection);
    model_->selectionChangedAt();
    Q_EMIT selectionChanged();
}

// Gives null for a row out of range, which makes toggleRow and revealRow do nothing. The pointer
// leads into items_ and is good only until the items change.
const JunkItem *JunkStore::itemAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size())
        return nullptr;
    return &items_[static_cast<std::size_t>(row)];
}

} // namespace moravik
