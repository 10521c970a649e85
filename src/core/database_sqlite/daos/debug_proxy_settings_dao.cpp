/*
 * Reads and upserts one settings row, keyed "default", in jobs handed to the database's `run`; a
 * read before the first write gives nullopt.
 */
#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

QCoro::Task<std::optional<DebugProxySettingsTableData>> DebugProxySettingsDao::read() {
    co_return co_await db_.run([](sql::Session& s) {
        return DebugProxySettingsTable::selectOne(s, "WHERE \"id\" = ?", QStringLiteral("default"));
    });
}

QCoro::Task<void> DebugProxySettingsDao::write(bool enabled, QString host, QString port) {
    auto body = [enabled, host, port](sql::Session& s) {
        // The fixed id makes a later write replace the earlier settings instead of adding a row.
        DebugProxySettingsTable::upsert(s, DebugProxySettingsTableData{QStringLiteral("default"), enabled, host, port});
    };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
