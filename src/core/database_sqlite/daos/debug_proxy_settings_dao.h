#pragma once

// The debug proxy's on/off flag, host and port in the row "default".

#include "core/database_sqlite/tables/debug_proxy_settings_table.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class DebugProxySettingsDao {
public:
    explicit DebugProxySettingsDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<std::optional<DebugProxySettingsTableData>> read();
    QCoro::Task<void> write(bool enabled, QString host, QString port);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
