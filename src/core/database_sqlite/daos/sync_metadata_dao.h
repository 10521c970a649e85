#pragma once

// Per-resource inbound sync cursors and the global sync flags. Each flag write is one
// insert-or-update of the row "default" that sets only its own column. The cursors of the
// resources that fill the main database live under "sqlite.<resource>".

#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class SyncMetadataDao {
public:
    explicit SyncMetadataDao(TovixSqliteDatabase& db) : db_(db) {}

    // productsBootstrap, productsDelta, ordersBootstrap, ordersDelta, customersBootstrap,
    // customersDelta, deletedProductsReconcile, clientDebts.
    static const QStringList& ownCursorResources();
    static QString keyOf(const QString& resource);
    static std::optional<QString> resourceOfKey(const QString& key);

    QCoro::Task<std::optional<SyncMetadataTableData>> read(QString key);
    QCoro::Task<QList<SyncMetadataTableData>> readAll();
    QCoro::Task<void> upsert(SyncMetadataTableCompanion row);
    // Clears in-progress markers of runs started before the cut-off (a process that ended
    // mid-run), noting why in an empty last error.
    QCoro::Task<void> resetStaleLocks(QDateTime cutoff);
    QCoro::Task<void> clear();
    // clear, then initial sync not completed and the legacy cursors never to be moved again.
    QCoro::Task<void> clearForLogout();
    QCoro::Task<void> seedOwnCursors(QSet<QString> resources);
    QCoro::Task<void> forgetOwnCursors(QSet<QString> resources);

    QCoro::Task<std::optional<SyncGlobalStateTableData>> readGlobalState();
    QCoro::Task<bool> readLegacyRowAdoptionPending();
    QCoro::Task<bool> readCustomersRepullPending();
    QCoro::Task<bool> readLegacyReferencesCopied();
    QCoro::Task<void> writeInitialSyncCompleted();
    QCoro::Task<void> writeLegacyCursorsMigrated();
    QCoro::Task<void> writeServerUtcOffsetSeconds(qint64 seconds);
    QCoro::Task<void> writeLegacyRowAdoptionPending(bool value);
    QCoro::Task<void> writeCustomersRepullPending(bool value);
    QCoro::Task<void> writeLegacyReferencesCopied(bool value);

    // The same on the database thread, for the schema steps of the opening and for callers
    // that hold a transaction.
    static void writeLegacyRowAdoptionPending(sql::Session& s, bool value);
    static void writeCustomersRepullPending(sql::Session& s, bool value);
    static void writeLegacyReferencesCopied(sql::Session& s, bool value);
    static void resetStaleLocks(sql::Session& s, const QDateTime& cutoff);
    static void clearForLogout(sql::Session& s);
    static void seedOwnCursors(sql::Session& s, const QSet<QString>& resources);
    static void forgetOwnCursors(sql::Session& s, const QSet<QString>& resources);
    static std::optional<SyncGlobalStateTableData> readGlobalState(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
