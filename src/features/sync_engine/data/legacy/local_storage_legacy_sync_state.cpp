/*
 * Serves the older sync settings from LocalStorage: cursors are copied into one snapshot, markers
 * are boolean keys, and attempt counts are searched in a list of text entries.
 */
#include "features/sync_engine/data/legacy/local_storage_legacy_sync_state.h"

#include "core/local_source/local_storage.h"

namespace tovix {

LegacyCursorSnapshot LocalStorageLegacySyncState::readCursors() const {
    LegacyCursorSnapshot s;
    s.lastUpdateDateProduct = storage_->lastUpdateDateProduct();
    s.lastUpdateDateOrder = storage_->lastUpdateDateOrder();
    s.lastUpdateDateCustomer = storage_->lastUpdateDateCustomer();
    s.lastUpdateClientDebts = storage_->lastUpdateClientDebts();
    s.initialDownload = storage_->initialDownload();
    s.serverUtcTimeDifference = storage_->serverUtcTimeDifference();
    return s;
}

// A key that was not stored reads as not marked.
bool LocalStorageLegacySyncState::isMarked(const QString& key) const { return storage_->store().getBool(key).value_or(false); }

QCoro::Task<void> LocalStorageLegacySyncState::mark(QString key) {
    auto storage = storage_;
    auto writing = storage->store().setBool(key, true);
    co_await std::move(writing);
}

qint64 LocalStorageLegacySyncState::orderSyncAttemptsOf(const QString& orderId) const {
    return attemptsIn(storage_->orderSyncAttempts(), orderId);
}

qint64 LocalStorageLegacySyncState::attemptsIn(const QStringList& entries, const QString& orderId) {
    if (orderId.isEmpty()) return 0;
    for (const auto& entry : entries) {
        // Splitting at the last colon lets an id contain colons: "a:b:3" gives id "a:b" and count
        // 3.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || entry.left(colon) != orderId) continue;
        bool ok = false;
        const qint64 count = entry.mid(colon + 1).trimmed().toLongLong(&ok);
        // The first entry with this id decides, so "x:-2" gives 0 even if "x:4" follows.
        return ok && count > 0 ? count : 0;
    }
    return 0;
}

}  // namespace tovix
