#pragma once

// The legacy sync settings over the application's settings store.

#include "features/sync_engine/domain/legacy_store_facades.h"

#include <memory>

namespace tovix {

class LocalStorage;

class LocalStorageLegacySyncState : public LegacySyncState {
public:
    explicit LocalStorageLegacySyncState(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}

    LegacyCursorSnapshot readCursors() const override;
    bool isMarked(const QString& key) const override;
    QCoro::Task<void> mark(QString key) override;
    qint64 orderSyncAttemptsOf(const QString& orderId) const override;

    // The count of one "<order id>:<count>" entry list; 0 when absent or unreadable.
    static qint64 attemptsIn(const QStringList& entries, const QString& orderId);

private:
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix
