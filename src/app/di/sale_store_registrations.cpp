#include "app/di/sale_store_registrations.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sale/data/repositories/discount_limit_repository.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/data/repositories/sale_reference_repository_impl.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "features/new_sale/presentation/pages/sale_gate.h"
#include "features/payment/data/make_payment_db_client.h"
#include "tovix_client/users/users_api_client.h"

namespace tovix::app {

using di::Container;

void registerSaleStore(Container& c) {
    c.lazy<sale::SaleClock>([](Container&) { return std::make_shared<sale::SystemSaleClock>(); });
    c.lazy<sale::OrderSequence>([](Container& c) { return std::make_shared<sale::OrderSequence>(c.get<LocalStorage>()); });
    c.lazy<sale::SaleDbClient>([](Container& c) {
        return std::make_shared<sale::SaleDbClient>(c.get<TovixSqliteDatabase>(), c.get<LocalStorage>(), c.get<sale::OrderSequence>(),
                                                    c.get<sale::SaleClock>());
    });
    c.lazy<sale::DiscountLimitRepositoryImpl>([](Container& c) {
        return std::make_shared<sale::DiscountLimitRepositoryImpl>(c.get<TovixSqliteDatabase>(), c.get<LocalStorage>());
    });
    c.lazy<sale::SaleRepository>([](Container& c) { return std::make_shared<sale::SaleRepositoryImpl>(c.get<sale::SaleDbClient>()); });
    c.lazy<sale::SaleLookupRepository>([](Container& c) {
        return std::make_shared<sale::SaleLookupRepositoryImpl>(c.get<TovixSqliteDatabase>(), c.get<LocalStorage>(), c.get<sale::SaleDbClient>());
    });
    c.lazy<sale::SaleReferenceRepository>([](Container& c) {
        sale::SaleReferenceDeps d;
        d.db = c.get<TovixSqliteDatabase>();
        d.storage = c.get<LocalStorage>();
        d.loyalty = c.get<LoyaltyProgramDao>();
        d.orders = c.get<OrderDao>();
        d.users = c.get<api::users::UsersApiClient>();
        if (c.isRegistered<OutboundStatusSnapshots>()) d.outbound = c.get<OutboundStatusSnapshots>();
        d.clientDebt = [&c](QString customerId) { return c.get<payment::MakePaymentDbClient>()->getCustomerDebtDetails(customerId); };
        return std::make_shared<sale::SaleReferenceRepositoryImpl>(d);
    });
    // What the sale pages of the session know of the shift the gate let this device into.
    c.lazy<new_sale::SaleGateMemory>([](Container&) { return std::make_shared<new_sale::SaleGateMemory>(); });
    c.lazy<sale::SaleSearchRepository>([](Container& c) {
        return std::make_shared<sale::SaleSearchRepositoryImpl>(c.get<TovixSqliteDatabase>(), c.get<LocalStorage>());
    });
}

}  // namespace tovix::app
