#include "app/di/outbound_sender_registrations.h"

#include "app/di/outbound_sync_registrations.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/data/repositories/customer_outbound_repository_impl.h"
#include "features/sync_engine/data/repositories/order_outbound_repository_impl.h"
#include "features/sync_engine/data/repositories/product_import_outbound_repository_impl.h"
#include "features/sync_engine/data/repositories/product_outbound_repository_impl.h"
#include "features/sync_engine/domain/outbound_session_values.h"
#include "features/sync_engine/domain/sync_support.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"

namespace tovix::app {

using di::Container;

namespace {

// The returned function owns a share of the SyncClock and asks it anew on every call, so the time
// is never fixed at construction.
OutboundClock clockOf(Container& c) {
    auto clock = c.get<SyncClock>();
    return [clock] { return clock->nowUtc(); };
}

// An object built over references into the database and its DAOs: the handle keeps them alive.
template <class T, class... Keep>
std::shared_ptr<T> holding(T* object, Keep... keep) {
    // The deleter carries copies of the keep handles. It deletes the object first, and the copies
    // are released only afterwards with the control block, so the object's destructor can still
    // use its references. Where T is an interface, the delete goes through a T pointer, so T needs
    // a virtual destructor. Every object passed by reference to the constructor must also appear
    // in keep.
    return std::shared_ptr<T>(object, [keep...](T* o) { delete o; });
}

// Beginning a session builds the engine and its senders, but not the websocket answers' client:
// the order sender looks it up at its first send.
class LazyOrderOutboundRemoteDataSource final : public OrderOutboundRemoteDataSource {
public:
    using Make = std::function<std::shared_ptr<OrderOutboundRemoteDataSource>()>;
    // The base class gets null clients because its own sending code must never run on this object.
    // Any further virtual send method added to the base needs an override here that goes through
    // inner(), or it would work on those nulls.
    LazyOrderOutboundRemoteDataSource(Make make, OutboundSessionValues session)
        : OrderOutboundRemoteDataSource(nullptr, nullptr, nullptr, std::move(session)), make_(std::move(make)) {}

    QCoro::Task<OrderOfflineResult> createOffline(OrderSnapshot order, bool skipOfd) override {
        return inner().createOffline(std::move(order), skipOfd);
    }
    QCoro::Task<OrderOfflineResult> edit(OrderSnapshot order) override { return inner().edit(std::move(order)); }
    QCoro::Task<OrderOfflineResult> deleteOrder(QString orderId) override { return inner().deleteOrder(std::move(orderId)); }
    QCoro::Task<OrderOfflineResult> uploadEposLog(OrderSnapshot order) override { return inner().uploadEposLog(std::move(order)); }

private:
    OrderOutboundRemoteDataSource& inner() {
        // The first send builds the real data source and later sends reuse it: a createOffline
        // followed by an edit calls make_ once. If make_ throws, inner_ stays empty and the next
        // send tries again.
        if (!inner_) inner_ = make_();
        return *inner_;
    }
    Make make_;
    std::shared_ptr<OrderOutboundRemoteDataSource> inner_;
};

}  // namespace

void registerOutboundSenders(Container& c) {
    c.lazy<OrderOutboundRemoteDataSource>([](Container& c) {
        const OutboundSessionValues session = *c.get<OutboundSessionValues>();
        auto orders = c.get<api::orders::OrdersApiClient>();
        auto logs = c.get<api::logs::LogsApiClient>();
        // The session scope outlives every sender it built.
        auto make = [&c, orders, logs, session] {
            // Only the websocket client is looked up at this point; the orders and logs clients
            // were already fetched above and are captured by value. Moving this lookup out of the
            // lambda would create the websocket client together with the sender.
            return std::make_shared<OrderOutboundRemoteDataSource>(orders, logs, c.get<net::WsRpcClient>(), session);
        };
        return std::make_shared<LazyOrderOutboundRemoteDataSource>(std::move(make), session);
    });
    c.lazy<OrderOutboundRepository>([](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        auto orders = c.get<OrderDao>();
        auto operations = c.get<OutboundOperationDao>();
        // The database and both DAOs are passed as references and so are listed again as handles
        // to keep. The remote data source is passed as a shared pointer and needs no entry.
        return holding<OrderOutboundRepository>(
            new OrderOutboundRepositoryImpl(*db, *orders, *operations, c.get<OrderOutboundRemoteDataSource>()), db, orders, operations);
    });
    c.lazy<OutboundOrderDeletion>([](Container& c) {
        auto remote = c.get<OrderOutboundRemoteDataSource>();
        // Uses the same remote data source as the order repository, so a deletion can be the first
        // send and trigger the websocket client lookup.
        return std::make_shared<OutboundOrderDeletion>(OutboundOrderDeletion{[remote](QString orderId) { return remote->deleteOrder(orderId); }});
    });

    c.lazy<CustomerOutboundLocalDataSource>([](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        auto customers = c.get<CustomerDao>();
        return holding(new CustomerOutboundLocalDataSource(*db, *customers), db, customers);
    });
    c.lazy<CustomerOutboundRepository>([](Container& c) {
        auto customers = c.get<CustomerDao>();
        // Only the customer DAO goes in by reference, hence the single keep handle; the API client
        // and local data source are passed as shared pointers and the clock by value.
        return holding<CustomerOutboundRepository>(new CustomerOutboundRepositoryImpl(*customers, c.get<api::customers::CustomersApiClient>(),
                                                                                      c.get<CustomerOutboundLocalDataSource>(), clockOf(c)),
                                                   customers);
    });

    c.lazy<ProductImportRemoteDataSource>([](Container& c) {
        return std::make_shared<ProductImportRemoteDataSource>(c.get<api::product_import::ProductImportApiClient>(),
                                                               c.get<api::products::ProductsApiClient>());
    });
    c.lazy<ProductOutboundLocalDataSource>([](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        auto products = c.get<ProductDao>();
        return holding(new ProductOutboundLocalDataSource(*db, *products), db, products);
    });
    c.lazy<ProductOutboundRepository>([](Container& c) {
        // Takes shared pointers and a clock function, no bare references, so a plain make_shared
        // is enough.
        return std::make_shared<ProductOutboundRepositoryImpl>(c.get<ProductOutboundLocalDataSource>(), c.get<ProductImportRemoteDataSource>(),
                                                               clockOf(c));
    });
    c.lazy<ProductImportOutboundRepository>([](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        // Created here and not taken from the container, so the keep list below holds its only
        // lasting owner. Without imports in that list the DAO would be destroyed when this builder
        // returns, leaving the repository with a dangling reference.
        auto imports = std::make_shared<ProductImportDao>(*db);
        auto products = c.get<ProductDao>();
        return holding<ProductImportOutboundRepository>(
            new ProductImportOutboundRepositoryImpl(*imports, *products, c.get<ProductImportRemoteDataSource>()), db, imports, products);
    });
}

}  // namespace tovix::app
