/*
 * Describes a table of flags found by a text key, each flag starting as 0 when an insert leaves
 * its column out. The primary key keeps a second row with the same id from being added.
 */
#pragma once

// The single row "default" of global sync flags.

#include "core/database_sqlite/table.h"

namespace tovix {

struct SyncGlobalStateTableData {
    QString id;
    // The flags have no initialiser: a struct declared without braces holds indeterminate values,
    // while {} makes them false. The column defaults do not fill them in.
    bool initialSyncCompleted;
    // Empty means no offset is stored, which differs from an offset of 0; five hours would be
    // 18000.
    std::optional<qint64> serverUtcOffsetSeconds;
    bool legacyCursorsMigrated;
    bool legacyRowAdoptionPending;
    bool legacyReferencesCopied;
    bool customersRepullPending;
    bool operator==(const SyncGlobalStateTableData&) const = default;
};
TOVIX_VALUE(SyncGlobalStateTableData, id, initialSyncCompleted, serverUtcOffsetSeconds, legacyCursorsMigrated, legacyRowAdoptionPending, legacyReferencesCopied, customersRepullPending)

struct SyncGlobalStateTable : sql::Table<SyncGlobalStateTable, SyncGlobalStateTableData> {
    static constexpr const char* kName = "sync_global_state";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::initialSyncCompleted>("initial_sync_completed").withDefault("0"),
        sql::col<&Row::serverUtcOffsetSeconds>("server_utc_offset_seconds"),
        sql::col<&Row::legacyCursorsMigrated>("legacy_cursors_migrated").withDefault("0"),
        sql::col<&Row::legacyRowAdoptionPending>("legacy_row_adoption_pending").withDefault("0"),
        sql::col<&Row::legacyReferencesCopied>("legacy_references_copied").withDefault("0"),
        sql::col<&Row::customersRepullPending>("customers_repull_pending").withDefault("0"));
};
TOVIX_TABLE_EXTERN(SyncGlobalStateTable);
using SyncGlobalStateTableCompanion = sql::Companion<SyncGlobalStateTable>;

}  // namespace tovix
