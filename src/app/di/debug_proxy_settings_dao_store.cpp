/*
 * Forwards the service's reads and writes to the DAO and waits for each to finish; a missing row
 * reads as nullopt, a found one is copied field by field into DebugProxyConfig.
 */
#include "app/di/debug_proxy_settings_dao_store.h"

#include "core/database_sqlite/daos/debug_proxy_settings_dao.h"

namespace tovix::app {

QCoro::Task<std::optional<DebugProxyConfig>> DebugProxySettingsDaoStore::read() {
    auto reading = dao_->read();
    const auto row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    co_return DebugProxyConfig{row->enabled, row->host, row->port};
}

QCoro::Task<void> DebugProxySettingsDaoStore::write(bool enabled, QString host, QString port) {
    auto writing = dao_->write(enabled, std::move(host), std::move(port));
    co_await std::move(writing);
}

}  // namespace tovix::app
