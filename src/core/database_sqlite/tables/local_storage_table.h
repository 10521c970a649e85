/*
 * Maps the local_storage table, a plain store with at most one value per key.
 */
#pragma once

// The key-value settings: every key and value is text.

#include "core/database_sqlite/table.h"

namespace tovix {

struct LocalStorageTableData {
    QString key;
    // The type is not recorded: the number 5 and the text "5" look alike here, so reader and
    // writer must agree on the form.
    QString value;
    bool operator==(const LocalStorageTableData&) const = default;
};
TOVIX_VALUE(LocalStorageTableData, key, value)

struct LocalStorageTable : sql::Table<LocalStorageTable, LocalStorageTableData> {
    static constexpr const char* kName = "local_storage";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::key>("key").primaryKey(),
        sql::col<&Row::value>("value"));
};
TOVIX_TABLE_EXTERN(LocalStorageTable);

}  // namespace tovix
