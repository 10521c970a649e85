#pragma once

// Per-resource inbound sync cursors and the global sync flags. Each flag write is one
// insert-or-update of the row "default" that sets only its own column.

#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class SyncMetadataDao {
public:
    explicit SyncMetadataDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<void> writeLegacyRowAdoptionPending(bool value);
    QCoro::Task<void> writeCustomersRepullPending(bool value);
    QCoro::Task<void> writeLegacyReferencesCopied(bool value);

    // The same writes on the database thread, for the schema steps of the opening.
    static void writeLegacyRowAdoptionPending(sql::Session& s, bool value);
    static void writeCustomersRepullPending(sql::Session& s, bool value);
    static void writeLegacyReferencesCopied(sql::Session& s, bool value);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
