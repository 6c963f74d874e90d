/*
 * Composes display texts from a ScanStore through dashboardTexts and announces when they may have
 * changed. setStore forwards seven store signals straight to textsChanged, so one signal covers
 * every text and each progress report causes it too. The getters keep no copies: each reads the
 * store when called, and falls back to an empty or zero text when there is none.
 */
#include "spacemap/ui/SpaceMapTexts.h"

#include "spacemap/DashboardTexts.h"
#include "spacemap/ui/ScanStore.h"

#include "common/DisplayText.h"

namespace moravik {

void SpaceMapTexts::setStore(ScanStore *store) {
    if (store == store_)
        return;
    // Cuts the old store's connections while store_ still points to it; otherwise its changes
    // would go on raising textsChanged.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        for (const auto signal : {&ScanStore::isScanningChanged, &ScanStore::scannedCountChanged,
                                  &ScanStore::skippedCountChanged, &ScanStore::rootURLChanged,
                                  &ScanStore::selectedChanged, &ScanStore::filesChanged,
                                  &ScanStore::errorMessageChanged})
            connect(store_, signal, this, &SpaceMapTexts::textsChanged);
    }
    // The new store is already in place and connected, so a slot that reads the texts during
    // either signal sees the new store's values.
    Q_EMIT storeChanged();
    Q_EMIT textsChanged();
}

QString SpaceMapTexts::status() const {
    if (!store_)
        return {};
    return dashboardTexts::status(store_->isScanning(), store_->scannedCount(),
                                  store_->skippedCount());
}

QString SpaceMapTexts::subtitle() const {
    if (!store_ || !store_->hasRootURL())
        return dashboardTexts::subtitle(std::nullopt);
    return dashboardTexts::subtitle(store_->rootURLText());
}

QString SpaceMapTexts::selectedName() const {
    if (!store_ || !store_->hasSelection())
        return {};
    return store_->selectedData().value(QStringLiteral("name")).toString();
}

QString SpaceMapTexts::analysedSize() const {
    return dashboardTexts::analysedSize(store_ ? store_->totalSize() : 0);
}

QString SpaceMapTexts::fileCount() const {
    return dashboardTexts::fileCount(store_ ? store_->fileCount() : 0);
}

QString SpaceMapTexts::largestFile() const {
    // An empty list takes the no-value text, which also keeps sizeAt(0) within range.
    if (!store_ || store_->files().size() == 0)
        return dashboardTexts::largestFile(std::nullopt);
    return dashboardTexts::largestFile(store_->files().sizeAt(0)); // largest first
}

QString SpaceMapTexts::errorText() const {
    // About twelve lines of the alert's width: a message thousands of characters long (a move
    // deeper than PATH_MAX) keeps its first words and the reason it ends with.
    constexpr qsizetype kLongestErrorText = 600;
    return store_ ? shortenedInTheMiddle(store_->errorMessage(), kLongestErrorText) : QString();
}

} // namespace moravik
