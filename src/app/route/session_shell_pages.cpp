#include "app/route/session_shell_pages.h"

#include "app/di/injection.h"
#include "app/route/app_router.h"
#include "app/route/shell_controllers.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/http/http_client.h"
#include "core/services/analytics_service.h"
#include "core/services/device_info_service.h"
#include "core/services/session_scope_controller.h"
#include "features/auth/auth_pages.h"
#include "features/auth/auth_repositories.h"

#include <QMap>
#include <QPointer>

namespace tovix::app {

namespace {

bool ready() {
    auto& c = getIt();
    return c.isRegistered<LocalStorage>() && c.isRegistered<net::ApiUrls>() &&
           c.isRegistered<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
}

std::shared_ptr<net::HttpClient> publicHttp() {
    return getIt().get<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
}

QWidget* authDomainPage(AppRouter& router, const std::any&) {
    if (!ready()) return nullptr;
    auto repository = std::make_shared<auth::AuthDomainRepositoryImpl>(publicHttp(), getIt().get<net::ApiUrls>());
    QPointer<AppRouter> navigator(&router);
    return new auth::AuthDomainPage(repository, getIt().get<LocalStorage>(), [navigator](const QMap<QString, QString>& arguments) {
        if (navigator) navigator->push(routes::authPassword, arguments);
    });
}

QWidget* authPasswordPage(AppRouter&, const std::any& extra) {
    if (!ready()) return nullptr;
    const auto* texts = std::any_cast<QMap<QString, QString>>(&extra);
    if (!texts) return nullptr;
    for (const char* key : {"companyId", "companyName", "subdomen"}) {
        if (!texts->contains(QLatin1String(key))) return nullptr;
    }
    auto& c = getIt();
    auto storage = c.get<LocalStorage>();
    auth_password::AuthPasswordPage::Services services;
    services.repository = std::make_shared<auth::AuthPasswordRepositoryImpl>(publicHttp(), c.get<net::ApiUrls>());
    services.storage = storage;
    if (c.isRegistered<SecureStorageService>()) services.deviceGuid = c.get<SecureStorageService>()->deviceGuid();
    services.deviceName = storage->computerName();
    if (c.isRegistered<SessionScopeController>()) {
        std::shared_ptr<SessionScopeController> session = c.get<SessionScopeController>();
        services.beginSession = [session] { return session->begin(); };
    }
    if (c.isRegistered<AnalyticsService>()) {
        std::shared_ptr<AnalyticsService> analytics = c.get<AnalyticsService>();
        services.sendEvent = [analytics](const QString& event) { analytics->sendEvent(event); };
        services.setAnalyticsProfile = [analytics, storage] { analytics->setProfile(storage->userId(), storage->companyName()); };
    }
    return new auth_password::AuthPasswordPage({texts->value(QStringLiteral("companyId")), texts->value(QStringLiteral("companyName")),
                                                texts->value(QStringLiteral("subdomen"))},
                                               std::move(services));
}

}  // namespace

void installSessionShellPages() {
    AppRouter::setPageBuilder(routes::authDomain, &authDomainPage);
    AppRouter::setPageBuilder(routes::authPassword, &authPasswordPage);
    installShellContentPages();
}

}  // namespace tovix::app
