#include "junk/ui/JunkStore.h"

#include "common/Formatters.h"
#include "junk/ui/JunkItemsModel.h"
#include "junk/JunkScanner.h"
#include "junk/JunkTexts.h"
#include "platform/ui/DesktopServices.h"
#include "common/Saturating.h"
#include "platform/ui/WorkQueues.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <new>
#include <optional>

namespace moravik {

JunkStore::JunkStore(DesktopServices &desktop, QObject *parent)
    : QObject(parent), desktop_(desktop), model_(new JunkItemsModel(*this, this)) {}

JunkStore::~JunkStore() {
    stop_.request_stop(); // a scan nobody will see stops entering folders
}

QString JunkStore::foundCountText() const {
    return Formatters::count(foundCount());
}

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
    const std::uint64_t generation = ++scanGeneration_;
    model_->resetAround([this] { items_.clear(); });
    Q_EMIT itemsChanged();
    replaceSelection({});
    setScanning(true);

    // The task never touches the store: it posts its result to the application object (which
    // outlives every store) and the guard, read on the main thread, drops it if the screen
    // dropped the store meanwhile.
    QPointer<JunkStore> self(this);
    stop_.request_stop(); // a scan this one replaces is never shown
    stop_ = std::stop_source();
    const bool started = WorkQueues::background([self, generation, stop = stop_.get_token()] {
        std::optional<std::vector<JunkItem>> found;
        try {
            found = JunkScanner::scan(stop);
        } catch (const std::bad_alloc &) {
            // What the scan held is freed by now: the screen says so instead of a short list.
        }
        WorkQueues::onThreadOf(QCoreApplication::instance(),
                               [self, generation, found = std::move(found)]() mutable {
                                   if (!self)
                                       return;
                                   if (found)
                                       self->publish(generation, std::move(*found));
                                   else
                                       self->publishFailure(generation);
                               });
    });
    if (!started)
        setScanning(false); // no thread to be had: nothing found, nothing preselected
}

void JunkStore::publish(std::uint64_t generation, std::vector<JunkItem> found) {
    if (generation != scanGeneration_)
        return; // a later scan() cleared the list and will publish its own result
    model_->resetAround([&] { items_ = std::move(found); });
    Q_EMIT itemsChanged();
    selectSafe();
    setScanning(false);
}

void JunkStore::publishFailure(std::uint64_t generation) {
    if (generation != scanGeneration_)
        return;
    setMessage(QStringLiteral("No hay memoria suficiente para terminar el an\u00e1lisis de la "
                              "basura."));
    setScanning(false);
}

void JunkStore::toggle(const JunkItem &item) {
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

void JunkStore::cleanAllSafe() {
    selectSafe();
    cleanSelected();
}

void JunkStore::cleanSelected() {
    // Paths are copied: the modal alert runs an event loop of its own.
    std::vector<std::string> chosen;
    std::vector<FileSystem::PathIdentity> identities; // as listed: checked again at the move
    std::int64_t bytes = 0;
    for (const JunkItem &item : items_) {
        if (isSelected(item)) {
            chosen.push_back(item.path);
            identities.push_back(item.identity);
            bytes = saturatingAdd(bytes, item.size);
        }
    }
    if (chosen.empty())
        return;
    const AlertRequest request{JunkTexts::confirmationMessage(chosen.size()),
                               JunkTexts::confirmationInformative(bytes),
                               {JunkTexts::confirmButton(), JunkTexts::cancelButton()}};
    if (!desktop_.confirm(request))
        return;

    std::unordered_set<std::string> removed;
    std::size_t failures = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const std::string &path = chosen[k];
        if (desktop_.moveToTrash(path, identities[k]).moved)
            removed.insert(path);
        else
            ++failures;
    }
    if (!removed.empty()) {
        model_->resetAround([&] {
            std::erase_if(items_, [&](const JunkItem &i) { return removed.contains(i.id()); });
        });
        Q_EMIT itemsChanged();
        for (const std::string &id : removed)
            selected_.erase(id);
        Q_EMIT selectionChanged();
    }
    setMessage(JunkTexts::cleanResult(failures));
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

void JunkStore::setMessage(std::optional<QString> message) {
    if (message_ == message)
        return;
    message_ = std::move(message);
    Q_EMIT messageChanged();
}

void JunkStore::replaceSelection(std::unordered_set<std::string> selection) {
    selected_ = std::move(selection);
    model_->selectionChangedAt();
    Q_EMIT selectionChanged();
}

const JunkItem *JunkStore::itemAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size())
        return nullptr;
    return &items_[static_cast<std::size_t>(row)];
}

} // namespace moravik
