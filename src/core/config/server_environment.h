#pragma once

// The four server environments. Their host names are settings of the build (see
// src/CMakeLists.txt); the user only chooses which environment to sign in to.

#include <QString>

#include <optional>
#include <stdexcept>

namespace tovix {

enum class ServerEnvironment { production,
                               staging,
                               development,
                               qualityAssurance };

// A company name or sub-domain that cannot be a single host-name label. Raised before any
// request is built, so a typed name can never steer a password or token to another host.
class InvalidCompanyDomainException : public std::runtime_error {
public:
    explicit InvalidCompanyDomainException(const QString& value);
    QString value;
};

// The host names of every environment. The program uses the ones of its build; tests point
// an environment at their own servers.
struct ServerHosts {
    QString productionDomain;
    QString productionWebSocketUrl;
    QString stagingApiUrl, stagingWebSocketUrl, stagingRefererSuffix;
    QString developmentApiUrl, developmentWebSocketUrl, developmentRefererSuffix;
    QString qualityAssuranceApiUrl, qualityAssuranceWebSocketUrl, qualityAssuranceRefererSuffix;
    QString developmentEposUrl;

    static const ServerHosts& build();
};

namespace server_environment {

// Letters, digits and hyphens, 1 to 63 characters, no hyphen at either end.
bool isHostLabel(const QString& text);

// The REST base address. In production the host is the company name when given, else the
// sub-domain, under the production domain; both are checked to be a single label (an empty
// one is allowed: the address is still built). Other environments have a fixed address.
QString apiUrl(ServerEnvironment env, const std::optional<QString>& companyName, const QString& subDomain,
               const ServerHosts& hosts = ServerHosts::build());
QString refererUrl(ServerEnvironment env, const QString& subDomain, const ServerHosts& hosts = ServerHosts::build());
QString webSocketUrl(ServerEnvironment env, const ServerHosts& hosts = ServerHosts::build());
QString eposBaseUrl(ServerEnvironment env, const ServerHosts& hosts = ServerHosts::build());
QString name(ServerEnvironment env);

}  // namespace server_environment

// Where the HTTP stack learns the stored environment and sub-domain.
class ServerConfig {
public:
    virtual ~ServerConfig() = default;
    virtual ServerEnvironment environment() const = 0;
    virtual QString subDomain() const = 0;
};

}  // namespace tovix
