/*
 * Maps the debug_proxy_settings table, a switch with a host and a port.
 */
#pragma once

// The debug proxy choice, in the one row "default".

#include "core/database_sqlite/table.h"

namespace tovix {

struct DebugProxySettingsTableData {
    // The struct does not fill in the id. The writer has to set "default" itself, since any other
    // id would make a second row.
    QString id;
    bool enabled = false;
    QString host;
    // Text, not a number, so whoever opens the connection must convert it and handle an empty or
    // invalid value.
    QString port;
    bool operator==(const DebugProxySettingsTableData&) const = default;
};
TOVIX_VALUE(DebugProxySettingsTableData, id, enabled, host, port)

struct DebugProxySettingsTable : sql::Table<DebugProxySettingsTable, DebugProxySettingsTableData> {
    static constexpr const char* kName = "debug_proxy_settings";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::enabled>("enabled").withDefault("0"),
        sql::col<&Row::host>("host").withDefault("''"),
        sql::col<&Row::port>("port").withDefault("''"));
};
TOVIX_TABLE_EXTERN(DebugProxySettingsTable);
using DebugProxySettingsTableCompanion = sql::Companion<DebugProxySettingsTable>;

}  // namespace tovix
