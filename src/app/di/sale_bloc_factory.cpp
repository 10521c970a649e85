#include "app/di/sale_bloc_factory.h"

#include "features/tovix_pay/data/tovix_pay_repositories.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/local_source/local_storage.h"
#include "core/services/analytics_service.h"
#include "core/services/feature_flags.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "features/main_page/main_repository.h"
#include "features/new_sale/data/cashbox_shift_repository.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/sale/data/repositories/sale_reference_repository_impl.h"
#include "features/shared/confirmation_waiter.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/tovix_pay/data/tovix_pay_repositories.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "features/new_sale/presentation/blocs/search_bloc/product_search_bloc.h"
#include "features/sale/data/repositories/discount_limit_repository.h"

namespace tovix::app {

using di::Container;

namespace {

QCoro::Task<void> prefetchShops(std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding) {
    auto fetching = onboarding->getTovixPayShops();
    co_await std::move(fetching);
}

QCoro::Task<std::optional<QString>> syncCompany(std::shared_ptr<sync::InboundSyncEngine> engine) {
    auto running = engine->runResource(sync::SyncResource::company);
    const auto result = co_await std::move(running);
    if (result.isSuccess()) co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<std::optional<bool>> storedFinancesEnabled(std::shared_ptr<CompanyDao> companies, QString companyId) {
    auto reading = companies->get(std::move(companyId));
    const auto company = co_await std::move(reading);
    if (!company) co_return std::nullopt;
    co_return std::optional<bool>(company->financesEnabled);
}

QCoro::Task<bool> syncProductSettings(std::shared_ptr<sync::InboundSyncEngine> engine) {
    auto running = engine->runResource(sync::SyncResource::productSettings);
    const auto result = co_await std::move(running);
    co_return result.isSuccess();
}

}  // namespace

std::shared_ptr<new_sale::CashboxShiftRepositoryImpl> makeCashboxShiftRepository(Container& c) {
    if (!c.isRegistered<api::cashbox::CashboxApiClient>() || !c.isRegistered<LocalStorage>() || !c.isRegistered<ShopDao>() ||
        !c.isRegistered<UserDao>())
        return nullptr;
    auto cashboxApi = c.get<api::cashbox::CashboxApiClient>();
    auto cashboxes = optionalOf<CashboxDao>(c);
    main_page::MainDbClient::Daos daos{c.get<ShopDao>(), optionalOf<CompanyDao>(c), c.get<UserDao>(), optionalOf<UserPermissionsDao>(c),
                                       optionalOf<CompanyCurrencyDao>(c)};
    new_sale::CashboxShiftRepositoryImpl::Deps deps;
    deps.openCashbox = std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(cashboxApi, optionalOf<net::EposCashboxApiClient>(c), cashboxes,
                                                                                 net::eposAccessToken());
    deps.cashbox = cashboxApi;
    deps.mainDb = std::make_shared<main_page::MainDbClient>(daos, c.get<LocalStorage>());
    deps.cashboxes = cashboxes;
    return std::make_shared<new_sale::CashboxShiftRepositoryImpl>(std::move(deps));
}

std::shared_ptr<sale::SaleBloc> makeSaleBloc(Container& c) { return createSaleBloc(c, false, false); }

std::unique_ptr<sale::SaleBloc> createSaleBloc(Container& c, bool financesEnabled, bool isGrocerySale) {
    sale::SaleBlocDeps deps;
    deps.financesEnabled = financesEnabled;
    deps.isGrocerySale = isGrocerySale;
    deps.sales = c.get<sale::SaleRepository>();
    deps.lookup = c.get<sale::SaleLookupRepository>();
    deps.reference = c.get<sale::SaleReferenceRepository>();
    deps.discountLimits = c.get<sale::DiscountLimitRepositoryImpl>();
    deps.storage = c.get<LocalStorage>();
    if (c.isRegistered<AnalyticsService>()) {
        auto analytics = c.get<AnalyticsService>();
        deps.sendAnalytics = [analytics](const QString& name) { analytics->sendEvent(name); };
    }
    if (c.isRegistered<CompanyFeatureFlags>()) {
        auto flags = c.get<CompanyFeatureFlags>();
        deps.quickCreateProductEnabled = [flags] { return flags->isSalesQuickCreateProductEnabled(); };
    }
    if (c.isRegistered<payment::TovixPayOnboardingRepository>()) {
        auto onboarding = c.get<payment::TovixPayOnboardingRepository>();
        deps.prefetchTovixPayShops = [onboarding] { return prefetchShops(onboarding); };
    }
    if (c.isRegistered<payment::TovixPayRepository>()) {
        auto tovixPay = c.get<payment::TovixPayRepository>();
        std::shared_ptr<void> db = c.get<TovixSqliteDatabase>();
        deps.withdrawQrInvoices = [tovixPay, db](QString orderId) { return tovix_pay::withdrawInvoicesQuietly(tovixPay, std::move(orderId), db); };
    }
    if (c.isRegistered<sync::InboundSyncEngine>()) {
        auto engine = c.get<sync::InboundSyncEngine>();
        deps.runProductSettingsSync = [engine] { return syncProductSettings(engine); };
        deps.runCompanySync = [engine] { return syncCompany(engine); };
    }
    if (auto companies = optionalOf<CompanyDao>(c)) {
        deps.readFinancesEnabled = [companies](QString companyId) { return storedFinancesEnabled(companies, std::move(companyId)); };
    }
    auto paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    deps.getCompanyPaymentTypes = [paymentTypes](std::optional<QString> cashboxId) { return paymentTypes->getCompanyPaymentTypes(cashboxId); };

    // The cash-box shift: the same server calls as the shell's shift gate, the websocket for the
    // join confirmation, and the company's unsent sales that leaving the shift waits for.
    deps.shift = makeCashboxShiftRepository(c);
    std::shared_ptr<net::WebSocketService> socket = c.isRegistered<net::WebSocketService>() ? c.get<net::WebSocketService>() : nullptr;
    auto* confirmations = new WebSocketConfirmationSource(socket);
    deps.socket = confirmations;
    if (auto reference = std::dynamic_pointer_cast<sale::SaleReferenceRepositoryImpl>(deps.reference)) {
        deps.orderSyncCounts = [reference]() -> QCoro::Task<sale::OrderSyncCounts> {
            auto counting = reference->getOrderSyncCounts();
            const OutboundStatusCounts counts = co_await std::move(counting);
            co_return sale::OrderSyncCounts{counts.beingSent, counts.needsAttention, counts.onItsWay, counts.synced};
        };
    }
    auto bloc = std::make_unique<sale::SaleBloc>(std::move(deps));
    confirmations->setParent(bloc.get());  // lives exactly as long as the controller that waits on it
    return bloc;
}

std::shared_ptr<sale::ProductSearchBloc> makeProductSearchBloc(Container& c) {
    return std::make_shared<sale::ProductSearchBloc>(c.get<sale::SaleSearchRepository>());
}

payment::MakePaymentServices makePaymentServices(Container& c) {
    payment::MakePaymentServices s;
    s.repository = c.get<payment::MakePaymentRepository>();
    s.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    s.onboarding = c.get<payment::TovixPayOnboardingRepository>();
    if (c.isRegistered<payment::TovixPayRepository>()) s.tovixPay = c.get<payment::TovixPayRepository>();
    s.cashboxes = c.get<open_cashbox::OpenCashboxRepository>();
    s.connectivity = c.get<payment::PaymentConnectivity>();
    s.settings = c.get<LocalStorage>();
    if (c.isRegistered<ReceiptLogoLoader>()) s.logos = c.get<ReceiptLogoLoader>();
    return s;
}

}  // namespace tovix::app
