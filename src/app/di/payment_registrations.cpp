#include "app/di/payment_registrations.h"

#include "app/di/outbound_payment_gateway.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity_service.h"
#include "core/network/epos/epos_clients.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/tovix_pay/data/tovix_pay_repositories.h"
#include "features/applications/data/applications_repository_impl.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/applications/applications_api_client.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"
#include "tovix_client/tovix_pay/tovix_pay_api_client.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "tovix_client/orders/orders_api_client.h"

namespace tovix::app {

using di::Container;

namespace {

class ConnectivityPaymentConnectivity final : public payment::PaymentConnectivity {
public:
    explicit ConnectivityPaymentConnectivity(std::shared_ptr<ConnectivityService> service) : service_(std::move(service)) {}
    bool isOnline() const override { return service_->isOnline(); }
    Subscription onChange(std::function<void(bool)> fn) override { return service_->onChange(std::move(fn)); }

private:
    std::shared_ptr<ConnectivityService> service_;
};

}  // namespace

void registerPayment(Container& c) {
    c.lazy<payment::PaymentIntentGateway>([](Container& c) {
        return std::make_shared<OutboundPaymentIntentGateway>(c.get<OutboundIntentFactory>(), *c.get<OutboundSessionValues>());
    });
    c.factory<payment::MakePaymentDbClient>([](Container& c) {
        return std::make_shared<payment::MakePaymentDbClient>(c.get<TovixSqliteDatabase>(), c.get<LocalStorage>(),
                                                              c.get<payment::PaymentIntentGateway>(), c.get<sale::SaleClock>());
    });
    c.factory<payment::MakePaymentRepository>([](Container& c) {
        return std::make_shared<payment::MakePaymentRepositoryImpl>(c.get<payment::MakePaymentDbClient>(),
                                                                    c.get<net::EposTransactionsApiClient>(),
                                                                    c.get<api::orders::OrdersApiClient>(), c.get<LocalStorage>(),
                                                                    c.get<sale::OrderSequence>());
    });
    c.factory<payment::CompanyPaymentTypesRepository>(
        [](Container& c) { return std::make_shared<payment::CompanyPaymentTypesRepositoryImpl>(c.get<TovixSqliteDatabase>()); });
    c.lazy<payment::PaymentConnectivity>(
        [](Container& c) { return std::make_shared<ConnectivityPaymentConnectivity>(c.get<ConnectivityService>()); });
    // One per session, so that every reader shares its cache of shop settings.
    if (!c.isRegistered<payment::TovixPayOnboardingRepository>()) {
        c.lazy<payment::TovixPayOnboardingRepository>([](Container& c) {
            return std::make_shared<tovix_pay::TovixPayOnboardingRepositoryImpl>(c.get<api::tovix_pay::TovixPayApiClient>());
        });
    }
    c.factory<applications::ApplicationsRepository>([](Container& c) {
        return std::make_shared<applications::ApplicationsRepositoryImpl>(c.get<api::applications::ApplicationsApiClient>(),
                                                                          c.get<CompanyCurrencyDao>(),
                                                                          c.get<payment::TovixPayOnboardingRepository>());
    });
    c.factory<payment::TovixPayRepository>([](Container& c) {
        return std::make_shared<tovix_pay::TovixPayRepositoryImpl>(c.get<OrderDao>(), c.get<api::tovix_pay::TovixPayApiClient>(),
                                                                   c.get<TovixPayPendingPaymentDao>(), c.get<LocalStorage>(),
                                                                   c.get<api::orders::OrdersApiClient>());
    });
    // The one reader of the stored cash box, also the payment's.
    c.factory<open_cashbox::OpenCashboxRepository>([](Container& c) {
        auto epos = c.isRegistered<net::EposCashboxApiClient>() ? c.get<net::EposCashboxApiClient>() : nullptr;
        auto cashboxes = c.isRegistered<CashboxDao>() ? c.get<CashboxDao>() : nullptr;
        auto api = c.isRegistered<api::cashbox::CashboxApiClient>() ? c.get<api::cashbox::CashboxApiClient>() : nullptr;
        return std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(api, epos, cashboxes, net::eposAccessToken());
    });
}

}  // namespace tovix::app
