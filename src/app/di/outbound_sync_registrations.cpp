#include "app/di/outbound_sync_registrations.h"

#include "app/di/entity_status_bridge.h"
#include "app/di/outbound_legacy_registrations.h"
#include "app/di/outbound_sender_registrations.h"
#include "app/outbound_sync_gateway.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/connectivity_service.h"
#include "core/services/instance_identity.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "features/sync_engine/data/instance_lease_owners.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/data/outbound_queue_repository_impl.h"
#include "features/sync_engine/domain/legacy_store_facades.h"

#include <QFileInfo>

namespace tovix::app {

using di::Container;

namespace {

// The machine's connectivity; and the service's return after an outage (behind a proxy a service
// that is down still takes connections), which sends what waits out its backoff now: the notice
// that says the service answers again also says that the saved sales are being sent.
class ConnectivitySyncConnectivity : public SyncConnectivity {
public:
    ConnectivitySyncConnectivity(std::shared_ptr<ConnectivityService> service, std::shared_ptr<net::ServiceHealth> health)
        : service_(std::move(service)), health_(std::move(health)) {}
    bool isOnline() const override { return service_->isOnline(); }
    Subscription onChange(std::function<void(bool)> fn) override {
        auto online = std::make_shared<Subscription>(service_->onChange(fn));
        std::shared_ptr<Subscription> back;
        if (health_) {
            auto down = std::make_shared<bool>(!health_->isAnswering());
            // Only the end of an outage: an answer after a few failures leaves the backoffs alone.
            back = std::make_shared<Subscription>(health_->onChange([fn, down](bool answering) {
                if (!answering) {
                    *down = true;
                } else if (std::exchange(*down, false)) {
                    fn(true);
                }
            }));
        }
        return Subscription([online, back] {
            online->cancel();
            if (back) back->cancel();
        });
    }

private:
    std::shared_ptr<ConnectivityService> service_;
    std::shared_ptr<net::ServiceHealth> health_;
};

// One failing disposal never stops the others or the sign-out.
template <class T>
di::Disposal<T> disposeQuietly(QString label, std::function<QCoro::Task<void>(std::shared_ptr<T>)> action) {
    return di::Disposal<T>([label, action](std::shared_ptr<T> object) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto running = action(object);
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::e(QStringLiteral("Session scope: disposing ") + label + QStringLiteral(" failed"), LogError(failure));
    });
}

std::function<QString()> companyIdOf(Container& c) {
    auto storage = c.get<LocalStorage>();
    return [storage] { return storage->companyId(); };
}

bool sendersRegistered(Container& c) {
    return c.isRegistered<OrderOutboundRepository>() && c.isRegistered<CustomerOutboundRepository>() &&
           c.isRegistered<ProductOutboundRepository>() && c.isRegistered<ProductImportOutboundRepository>() && c.isRegistered<OutboundOrderDeletion>();
}

}  // namespace

void registerOutboundRoot(Container& c) {
    if (!c.isRegistered<LegacyIsarStore>()) c.lazy<LegacyIsarStore>([](Container&) { return std::make_shared<EmptyLegacyIsarStore>(); });
    c.lazy<SyncConnectivity>([](Container& c) {
        return std::make_shared<ConnectivitySyncConnectivity>(c.get<ConnectivityService>(),
                                                              c.isRegistered<net::ServiceHealth>() ? c.get<net::ServiceHealth>() : nullptr);
    });
    // Held for the whole process, in the folder of the database the instances share.
    c.lazy<InstanceIdentity>(
        [](Container& c) { return std::make_shared<InstanceIdentity>(QFileInfo(c.get<TovixSqliteDatabase>()->path()).absolutePath()); });
    registerOutboundLegacyRoot(c);
}

void registerOutboundSession(Container& c) {
    c.lazy<SyncClock>([](Container&) { return std::make_shared<SystemSyncClock>(); });
    registerLegacyOutboundMigration(c);
    c.lazy<OutboundSessionValues>([](Container& c) {
        auto storage = c.get<LocalStorage>();
        auto values = std::make_shared<OutboundSessionValues>();
        values->companyId = [storage] { return storage->companyId(); };
        values->deviceId = [storage] { return storage->deviceID(); };
        values->userId = [storage] { return storage->userId(); };
        values->lastDateTimeOnline = [storage] { return storage->lastDateTimeOnline(); };
        return values;
    });
    c.lazy<OutboundIntentFactory>([](Container& c) {
        auto clock = c.get<SyncClock>();
        return std::make_shared<OutboundIntentFactory>([clock] { return clock->nowUtc(); });
    });
    c.lazy<OutboundIntentService>([](Container& c) {
        auto db = c.get<TovixSqliteDatabase>();
        auto orders = c.get<OrderDao>();
        auto legacy = c.get<LegacyIsarStore>();
        LegacyStoreHooks hooks;
        hooks.forgetLegacyClientDebts = [legacy](QStringList ids) { return ignoringLegacyResult(legacy->forgetLegacyClientDebts(std::move(ids))); };
        hooks.forgetLegacyCustomers = [legacy](QStringList ids) { return ignoringLegacyResult(legacy->forgetLegacyCustomers(std::move(ids))); };
        // The service holds references: the deleter keeps the database and the DAO alive.
        return std::shared_ptr<OutboundIntentService>(
            new OutboundIntentService(*db, *orders, c.get<OutboundIntentFactory>(), *c.get<OutboundSessionValues>(), std::move(hooks)),
            [db, orders](OutboundIntentService* service) { delete service; });
    });
    registerOutboundSenders(c);
    c.lazy<OutboundLocalDataSource>([](Container& c) {
        return std::make_shared<OutboundLocalDataSource>(*c.get<TovixSqliteDatabase>(), c.get<OutboundOperationDao>(), c.get<ProductDao>(),
                                                         c.get<CustomerDao>());
    });
    c.lazy<OutboundQueueRepository>([](Container& c) { return std::make_shared<OutboundQueueRepositoryImpl>(c.get<OutboundLocalDataSource>()); });
    c.lazy<OutboundStatusReader>(
        [](Container& c) { return std::make_shared<OutboundStatusReader>(c.get<OutboundQueueRepository>(), c.get<SyncClock>(), companyIdOf(c)); },
        {.dispose = disposeQuietly<OutboundStatusReader>(QStringLiteral("the outbound status reader"), [](std::shared_ptr<OutboundStatusReader> r) -> QCoro::Task<void> {
             r->dispose();
             co_return;
         })});
    c.lazy<OutboundStatusSnapshots>([](Container& c) { return c.get<OutboundStatusReader>(); });
    registerEntityStatusSource(c);
    c.lazy<OutboundSyncEngine>(
        [](Container& c) {
            return std::make_shared<OutboundSyncEngine>(c.get<SyncClock>(), companyIdOf(c), c.get<SyncConnectivity>(), c.get<CustomerOutboundRepository>(),
                                                        c.get<OrderOutboundRepository>(), c.get<OutboundOrderDeletion>()->run,
                                                        c.get<ProductImportOutboundRepository>(), c.get<ProductOutboundRepository>(),
                                                        c.get<OutboundQueueRepository>(), OutboundRetryPolicy(), OutboundEngineSettings{},
                                                        std::make_shared<InstanceLeaseOwners>(c.get<InstanceIdentity>()));
        },
        {.dispose = disposeQuietly<OutboundSyncEngine>(QStringLiteral("the outbound sync engine"), [](std::shared_ptr<OutboundSyncEngine> e) -> QCoro::Task<void> {
             auto disposing = e->dispose();
             co_await std::move(disposing);
         })});
    c.lazy<OutboundSyncGateway>([](Container& c) {
        return std::make_shared<OutboundSyncGateway>(c.get<OutboundStatusReader>(), legacyOutboundMigrationOf(c), c.get<OutboundSyncEngine>(),
                                                     c.get<OutboundQueueRepository>(), c.get<OrderOutboundRepository>(),
                                                     c.get<CustomerOutboundRepository>(), c.get<ProductOutboundRepository>(), c.get<LegacyIsarStore>(),
                                                     OutboundGatewaySettings::over(c.get<LocalStorage>()));
    });
}

void lookUpOutboundSessionServices(Container& c, SessionServices& services) {
    if (!sendersRegistered(c)) return;
    auto gateway = c.get<OutboundSyncGateway>();
    services.startOutboundSync = [gateway]() { return gateway->start(); };
}

}  // namespace tovix::app
