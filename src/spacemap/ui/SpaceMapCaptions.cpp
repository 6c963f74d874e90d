/*
 * Turns the state of a ScanStore into display texts and signals when they should be read again.
 * setStore connects the store's signals: scan progress goes to progressed, which a single-shot
 * timer throttles, and the other connected changes go straight to tellAll. The getters cache
 * nothing; they compose their text from the store at each call, so a delayed signal still yields
 * the newest count. All of them accept a missing store.
 */
#include "spacemap/ui/SpaceMapCaptions.h"

#include "spacemap/SpaceMapTexts.h"
#include "spacemap/ui/ScanStore.h"

#include "common/DisplayText.h"

namespace moravik {

SpaceMapCaptions::SpaceMapCaptions(QObject *parent) : QObject(parent) {
    // Single shot, so the timer runs only while progress keeps arriving: progressed starts it and
    // paceEnded renews it just when a count was held back.
    pace_.setSingleShot(true);
    pace_.setInterval(kProgressPaceMs);
    connect(&pace_, &QTimer::timeout, this, &SpaceMapCaptions::paceEnded);
}

void SpaceMapCaptions::setStore(ScanStore *store) {
    if (store == store_)
        return;
    // Done before store_ is replaced, or the old store, if it lives on, would keep triggering
    // signals for texts now read from the new one.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        for (const auto signal : {&ScanStore::isScanningChanged, &ScanStore::skippedCountChanged,
                                  &ScanStore::rootURLChanged, &ScanStore::selectedChanged,
                                  &ScanStore::filesChanged, &ScanStore::errorMessageChanged})
            connect(store_, signal, this, &SpaceMapCaptions::tellAll);
        connect(store_, &ScanStore::scannedCountChanged, this, &SpaceMapCaptions::progressed);
    }
    Q_EMIT storeChanged();
    tellAll();
}

void SpaceMapCaptions::tellAll() {
    progressPending_ = false; // the status is read again now, with the latest count
    Q_EMIT textsChanged();
    Q_EMIT statusChanged();
}

void SpaceMapCaptions::progressed() {
    // With reports at 0, 100 and 200 ms, the first is told at once, the other two only set the
    // flag, and paceEnded tells the latest count at 250 ms.
    if (pace_.isActive()) {
        progressPending_ = true;
        return;
    }
    Q_EMIT statusChanged();
    pace_.start();
}

void SpaceMapCaptions::paceEnded() {
    if (!progressPending_)
        return; // nothing new: the next count is shown when it comes
    progressPending_ = false;
    Q_EMIT statusChanged();
    pace_.start();
}

QString SpaceMapCaptions::status() const {
    if (!store_)
        return {};
    // An import has its own text only while it runs; once finished it falls through to the failure
    // and ordinary texts.
    if (store_->isImported() && store_->isScanning())
        return SpaceMapTexts::importStatus(store_->scannedCount());
    // Failure is shown only after scanning has ended, so a running scan reads as progress.
    if (!store_->isScanning() && store_->scanFailed())
        return SpaceMapTexts::failedStatus();
    return SpaceMapTexts::status(store_->isScanning(), store_->scannedCount(),
                                 store_->skippedCount());
}

QString SpaceMapCaptions::subtitle() const {
    if (!store_ || !store_->hasRootURL())
        return SpaceMapTexts::subtitle(std::nullopt);
    if (store_->isImported())
        return SpaceMapTexts::importedSubtitle(store_->rootURLText(), store_->isScanning());
    return SpaceMapTexts::subtitle(store_->rootURLText());
}

QString SpaceMapCaptions::selectedName() const {
    if (!store_ || !store_->hasSelection())
        return {};
    return store_->selectedData().value(QStringLiteral("name")).toString();
}

QString SpaceMapCaptions::analysedSize() const {
    return SpaceMapTexts::analysedSize(store_ ? store_->totalSize() : 0);
}

QString SpaceMapCaptions::fileCount() const {
    return SpaceMapTexts::fileCount(store_ ? store_->fileCount() : 0);
}

QString SpaceMapCaptions::largestFile() const {
    // The size check also guards sizeAt(0), which needs at least one file.
    if (!store_ || store_->files().size() == 0)
        return SpaceMapTexts::largestFile(std::nullopt);
    return SpaceMapTexts::largestFile(store_->files().sizeAt(0)); // largest first
}

QString SpaceMapCaptions::errorText() const {
    // About twelve lines of the alert's width: a message thousands of characters long (a move
    // deeper than PATH_MAX) keeps its first words and the reason it ends with.
    constexpr qsizetype kLongestErrorText = 600;
    return store_ ? shortenedInTheMiddle(store_->errorMessage(), kLongestErrorText) : QString();
}

} // namespace moravik
