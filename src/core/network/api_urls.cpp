#include "core/network/api_urls.h"

namespace tovix::net {

QString ApiUrls::baseUrlFor(const std::optional<QString>& companyName) const {
    return server_environment::apiUrl(config_->environment(), companyName, config_->subDomain(), hosts_);
}

QString ApiUrls::webSocketUrl() const {
    return server_environment::webSocketUrl(config_->environment(), hosts_);
}

QString ApiUrls::refererUrl() const {
    return server_environment::refererUrl(config_->environment(), config_->subDomain(), hosts_);
}

QString ApiUrls::eposBaseUrl() const {
    return server_environment::eposBaseUrl(config_->environment(), hosts_);
}

QString ApiUrls::join(const QString& base, const QString& path) {
    QString b = base;
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    QString p = path;
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    return b + QLatin1Char('/') + p;
}

}  // namespace tovix::net
