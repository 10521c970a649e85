#pragma once

// The debug proxy's stored setting as the proxy service reads and writes it: the main database's
// settings row behind the service's store contract.

#include "core/debugging/debug_proxy_service.h"

#include <memory>

namespace tovix {
class DebugProxySettingsDao;
}

namespace tovix::app {

class DebugProxySettingsDaoStore : public DebugProxySettingsStore {
public:
    explicit DebugProxySettingsDaoStore(std::shared_ptr<DebugProxySettingsDao> dao) : dao_(std::move(dao)) {}

    QCoro::Task<std::optional<DebugProxyConfig>> read() override;
    QCoro::Task<void> write(bool enabled, QString host, QString port) override;

private:
    std::shared_ptr<DebugProxySettingsDao> dao_;
};

}  // namespace tovix::app
