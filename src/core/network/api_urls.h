#pragma once

// Turns the stored server settings into addresses. Reads the settings afresh on every call so
// a change of environment or sub-domain reaches every client built afterwards.

#include "core/config/server_environment.h"

#include <memory>
#include <optional>

namespace tovix::net {

class ApiUrls {
public:
    explicit ApiUrls(std::shared_ptr<const ServerConfig> config, ServerHosts hosts = ServerHosts::build())
        : config_(std::move(config)), hosts_(std::move(hosts)) {}

    // Throws InvalidCompanyDomainException when the name (or stored sub-domain) would not be a
    // single host-name label in production.
    QString baseUrlFor(const std::optional<QString>& companyName = std::nullopt) const;
    QString webSocketUrl() const;
    QString refererUrl() const;
    QString eposBaseUrl() const;
    ServerEnvironment environment() const { return config_->environment(); }

    // Joins a base address and an API path with exactly one slash between them.
    static QString join(const QString& base, const QString& path);

private:
    std::shared_ptr<const ServerConfig> config_;
    ServerHosts hosts_;
};

}  // namespace tovix::net
