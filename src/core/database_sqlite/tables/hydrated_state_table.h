/*
 * Maps the hydrated_state table, in which a key holds at most one text and saving again has to
 * overwrite the earlier row.
 */
#pragma once

// Persisted controller states: one JSON text per key.

#include "core/database_sqlite/table.h"

namespace tovix {

struct HydratedStateTableData {
    QString key;
    QString value;
    // Compares the texts, not the JSON they hold: {"a":1} and {"a": 1} count as different.
    bool operator==(const HydratedStateTableData&) const = default;
};
TOVIX_VALUE(HydratedStateTableData, key, value)

struct HydratedStateTable : sql::Table<HydratedStateTable, HydratedStateTableData> {
    static constexpr const char* kName = "hydrated_state";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::key>("key").primaryKey(),
        sql::col<&Row::value>("value"));
};
TOVIX_TABLE_EXTERN(HydratedStateTable);
using HydratedStateTableCompanion = sql::Companion<HydratedStateTable>;

}  // namespace tovix
