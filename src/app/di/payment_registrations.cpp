#include "app/di/payment_registrations.h"

#include "app/di/outbound_payment_gateway.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/epos/epos_clients.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "tovix_client/orders/orders_api_client.h"

namespace tovix::app {

using di::Container;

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
    c.factory<payment::OpenCashboxRepository>(
        [](Container& c) { return std::make_shared<payment::OpenCashboxRepositoryImpl>(c.get<TovixSqliteDatabase>()); });
}

}  // namespace tovix::app
