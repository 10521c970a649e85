#include "app/route/application_pages.h"

#include "app/di/injection.h"
#include "app/di/network_adapters.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/route/customer_pages.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/di/container.h"
#include "core/localization/translator.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/connectivity_service.h"
#include "core/services/remote_config/remote_config_service.h"
#include "features/applications/presentation/applications_pages.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tovix::app {

namespace {

// The right the company's settings pages sit behind; the server checks it again.
const QString kCompanySettingsPermission = QStringLiteral("company-settings");

class StoreApplicationShops final : public applications::ApplicationShopsSource {
public:
    explicit StoreApplicationShops(std::shared_ptr<ShopDao> shops) : shops_(std::move(shops)) {}
    QCoro::Task<QList<ShopEntity>> getShops() override { return storedShops(shops_); }

private:
    std::shared_ptr<ShopDao> shops_;
};

std::function<bool()> companySettingsRight(AppRouter& router) {
    QPointer<AppRouter> navigator(&router);
    return [navigator] {
        auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr;
        return main && main->bloc() && main->bloc()->state().permissions.isActive(kCompanySettingsPermission);
    };
}

QWidget* noPermissionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("applicationsNoPermission"));
    auto* column = new QVBoxLayout(page);
    auto* text = new QLabel(tovix::tr(QStringLiteral("APPLICATIONS_NO_PERMISSION")), page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return page;
}

QWidget* applicationsPage(AppRouter& router, const std::any&) {
    auto& c = getIt();
    if (!c.isRegistered<applications::ApplicationsRepository>()) return nullptr;
    if (!companySettingsRight(router)()) return noPermissionPage();
    QPointer<AppRouter> navigator(&router);
    auto connectivity = c.isRegistered<ConnectivityService>() ? c.get<ConnectivityService>() : nullptr;
    auto health = c.isRegistered<net::ServiceHealth>() ? c.get<net::ServiceHealth>() : nullptr;
    auto* page = new applications::ApplicationsPage(
        c.get<applications::ApplicationsRepository>(),
        [navigator](const ApplicationEntity& app) {
            if (navigator) navigator->push(routes::applicationDetails, app);
        },
        app::serviceReachabilityWatch(connectivity, health));
    // Coming back from an application's page shows what was installed or removed there.
    QPointer<applications::ApplicationsPage> shown(page);
    auto away = std::make_shared<bool>(false);
    QObject::connect(&router, &AppRouter::locationChanged, page, [shown, away](const QString& location) {
        if (location != routes::applications) {
            *away = true;
        } else if (*away && shown) {
            *away = false;
            shown->reload();
        }
    });
    return page;
}

QWidget* applicationDetailsPage(AppRouter& router, const std::any& extra) {
    auto& c = getIt();
    const auto* application = std::any_cast<ApplicationEntity>(&extra);
    if (!application || !c.isRegistered<applications::ApplicationsRepository>() || !c.isRegistered<ShopDao>()) return nullptr;
    applications::ApplicationDetailsServices services;
    services.applications = c.get<applications::ApplicationsRepository>();
    services.onboarding = c.get<payment::TovixPayOnboardingRepository>();
    services.shops = std::make_shared<StoreApplicationShops>(c.get<ShopDao>());
    services.config = optionalOf<ConfigValuesService>(c);
    QPointer<AppRouter> navigator(&router);
    services.back = [navigator] {
        if (navigator) navigator->pop();
    };
    services.mayChangeSettings = companySettingsRight(router);
    return new applications::ApplicationDetailsPage(*application, std::move(services));
}

}  // namespace

void installApplicationPages() {
    AppRouter::setPageBuilder(routes::applications, &applicationsPage);
    AppRouter::setPageBuilder(routes::applicationDetails, &applicationDetailsPage);
}

}  // namespace tovix::app
