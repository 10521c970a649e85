/*
 * Turns a chosen server environment into the addresses the program talks to: REST, web socket,
 * referer and fiscal service. The defaults below are compiled in and gathered once into a
 * ServerHosts, which the functions take as a parameter, so a caller can pass other hosts.
 * Configured REST, web socket and fiscal addresses go through secured(), while the production REST
 * address is assembled from a checked label and the domain. Apart from that one shared table,
 * nothing here keeps state, so calls may come in any order.
 */
#include "core/config/server_environment.h"

#include <QUrl>

#ifndef TOVIX_PROD_DOMAIN
// Each default gives way to a definition of the same name from the build. A replacement must also
// be a quoted string literal, because build() wraps it in QStringLiteral.
#define TOVIX_PROD_DOMAIN "tovix.example"
#endif
#ifndef TOVIX_PROD_WS_URL
#define TOVIX_PROD_WS_URL "wss://ws.tovix.example/ws"
#endif
#ifndef TOVIX_STAGING_API_URL
#define TOVIX_STAGING_API_URL "https://staging.tovix.example/api"
#endif
#ifndef TOVIX_STAGING_WS_URL
#define TOVIX_STAGING_WS_URL "wss://ws-staging.tovix.example/ws"
#endif
#ifndef TOVIX_STAGING_REFERER_SUFFIX
// Starts with a dot because refererUrl() joins it straight to the sub-domain.
#define TOVIX_STAGING_REFERER_SUFFIX ".staging.tovix.example"
#endif
#ifndef TOVIX_DEV_API_URL
#define TOVIX_DEV_API_URL "http://127.0.0.1:8080/api"
#endif
#ifndef TOVIX_DEV_WS_URL
#define TOVIX_DEV_WS_URL "ws://127.0.0.1:8080/ws"
#endif
#ifndef TOVIX_DEV_REFERER_SUFFIX
#define TOVIX_DEV_REFERER_SUFFIX ".dev.tovix.example"
#endif
#ifndef TOVIX_QA_API_URL
#define TOVIX_QA_API_URL "https://qa.tovix.example/api"
#endif
#ifndef TOVIX_QA_WS_URL
#define TOVIX_QA_WS_URL "wss://ws-qa.tovix.example/ws"
#endif
#ifndef TOVIX_QA_REFERER_SUFFIX
#define TOVIX_QA_REFERER_SUFFIX ".qa.tovix.example"
#endif
// The fiscal service is a program of its own on the till: the demo server's fiscal port, which
// stays up while the retail service is out of reach.
#ifndef TOVIX_DEV_EPOS_URL
#define TOVIX_DEV_EPOS_URL "http://127.0.0.1:8092/v1/send-epos"
#endif

namespace tovix {

// The message is fixed; the rejected text travels separately in `value`.
InvalidCompanyDomainException::InvalidCompanyDomainException(const QString& v)
    : std::runtime_error("The company name may contain only letters, digits and hyphens"), value(v) {}

const ServerHosts& ServerHosts::build() {
    // Filled by position: the entries must keep the order in which ServerHosts declares its
    // fields. All are strings, so a swapped pair would still compile.
    static const ServerHosts hosts{
        QStringLiteral(TOVIX_PROD_DOMAIN),
        QStringLiteral(TOVIX_PROD_WS_URL),
        QStringLiteral(TOVIX_STAGING_API_URL),
        QStringLiteral(TOVIX_STAGING_WS_URL),
        QStringLiteral(TOVIX_STAGING_REFERER_SUFFIX),
        QStringLiteral(TOVIX_DEV_API_URL),
        QStringLiteral(TOVIX_DEV_WS_URL),
        QStringLiteral(TOVIX_DEV_REFERER_SUFFIX),
        QStringLiteral(TOVIX_QA_API_URL),
        QStringLiteral(TOVIX_QA_WS_URL),
        QStringLiteral(TOVIX_QA_REFERER_SUFFIX),
        QStringLiteral(TOVIX_DEV_EPOS_URL),
    };
    return hosts;
}

namespace server_environment {

namespace {

// Plain http and ws are for loopback hosts only; anything else configured so is upgraded.
QString secured(const QString& configured) {
    QUrl url(configured);
    const QString host = url.host();
    // QUrl gives an IPv6 host without its brackets, hence the bare ::1.
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
                          host == QLatin1String("::1");
    if (!loopback) {
        if (url.scheme() == QLatin1String("http")) url.setScheme(QStringLiteral("https"));
        if (url.scheme() == QLatin1String("ws")) url.setScheme(QStringLiteral("wss"));
    }
    return url.toString();
}

void requireLabel(const QString& text) {
    // Empty text passes here although isHostLabel() refuses it, since apiUrl() has a branch of its
    // own for an empty label.
    if (!text.isEmpty() && !isHostLabel(text)) throw InvalidCompanyDomainException(text);
}

}  // namespace

bool isHostLabel(const QString& text) {
    if (text.isEmpty() || text.size() > 63) return false;
    for (const QChar c : text) {
        // Compared by ASCII ranges rather than QChar::isLetter(), so an accented or non-Latin
        // letter is refused.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
        if (!ok) return false;
    }
    return !text.startsWith(QLatin1Char('-')) && !text.endsWith(QLatin1Char('-'));
}

QString apiUrl(ServerEnvironment env, const std::optional<QString>& companyName, const QString& subDomain,
               const ServerHosts& hosts) {
    switch (env) {
    case ServerEnvironment::production: {
        // A company name that is present but empty still wins over the sub-domain; only an absent
        // one falls back to it.
        const QString label = companyName ? *companyName : subDomain;
        requireLabel(label);
        if (label.isEmpty()) return QStringLiteral("https://.") + hosts.productionDomain + QStringLiteral("/api/");
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(label + QLatin1Char('.') + hosts.productionDomain);
        url.setPath(QStringLiteral("/api/"));
        return url.toString();
    }
    case ServerEnvironment::staging: return secured(hosts.stagingApiUrl);
    case ServerEnvironment::development: return secured(hosts.developmentApiUrl);
    case ServerEnvironment::qualityAssurance: return secured(hosts.qualityAssuranceApiUrl);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString refererUrl(ServerEnvironment env, const QString& subDomain, const ServerHosts& hosts) {
    QString suffix;
    switch (env) {
    // The production domain is stored without a leading dot, unlike the other suffixes, so the dot
    // is added here.
    case ServerEnvironment::production: suffix = QStringLiteral(".") + hosts.productionDomain; break;
    case ServerEnvironment::staging: suffix = hosts.stagingRefererSuffix; break;
    case ServerEnvironment::development: suffix = hosts.developmentRefererSuffix; break;
    case ServerEnvironment::qualityAssurance: suffix = hosts.qualityAssuranceRefererSuffix; break;
    }
    return QStringLiteral("https://") + subDomain + suffix;
}

QString webSocketUrl(ServerEnvironment env, const ServerHosts& hosts) {
    switch (env) {
    case ServerEnvironment::production: return secured(hosts.productionWebSocketUrl);
    case ServerEnvironment::staging: return secured(hosts.stagingWebSocketUrl);
    case ServerEnvironment::development: return secured(hosts.developmentWebSocketUrl);
    case ServerEnvironment::qualityAssurance: return secured(hosts.qualityAssuranceWebSocketUrl);
    }
    return {};
}

QString eposBaseUrl(ServerEnvironment env, const ServerHosts& hosts) {
    // Production ignores `hosts`; the other three environments share the development address.
    if (env == ServerEnvironment::production) return QStringLiteral("http://localhost:8092/v1/send-epos");
    return secured(hosts.developmentEposUrl);
}

QString name(ServerEnvironment env) {
    switch (env) {
    case ServerEnvironment::production: return QStringLiteral("production");
    case ServerEnvironment::staging: return QStringLiteral("staging");
    case ServerEnvironment::development: return QStringLiteral("development");
    case ServerEnvironment::qualityAssurance: return QStringLiteral("qualityAssurance");
    }
    return {};
}

}  // namespace server_environment
}  // namespace tovix
