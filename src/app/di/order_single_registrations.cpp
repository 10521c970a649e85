/*
 * Connects the order page, the return sheets and the parked-order sheets to the local database and
 * the outbound queue. Each screen's repository sits on a database client whose Deps struct is
 * filled here with DAOs, clocks and callbacks, so the clients never see the container.
 * Repositories, database clients and sync commands come from factories, while the order intent
 * gateway is a lazy registration they share. Nothing is looked up at registration; every get runs
 * inside a builder, so the services named there must be registered before the first request, not
 * before this call.
 */
#include "app/di/order_single_registrations.h"

#include "app/outbound_sync_gateway.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/local_source/local_storage.h"
#include "core/utils/functions/app_functions.h"
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"
#include "features/order_single/data/order_repository_impl.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/order_single/domain/order_sync_commands.h"
#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/tovix_pay/data/tovix_pay_repositories.h"
#include "tovix_client/debts/debts_api_client.h"

#include <QDateTime>
#include <QUuid>

namespace tovix::app {

using di::Container;

namespace {

// Holds no state but the gateway pointer. Each call is forwarded, and the shared pointer keeps the
// gateway alive as long as a page holds its commands.
class GatewayOrderSyncCommands final : public order_single::OrderSyncCommands {
public:
    explicit GatewayOrderSyncCommands(std::shared_ptr<OutboundSyncGateway> gateway) : gateway_(std::move(gateway)) {}
    OutboundEntityStatus orderStatus(const QString& orderId) const override {
        // Reads the current snapshot and returns at once, without subscribing. The kind is passed
        // along with the id because entities of different kinds are looked up in the same
        // snapshot.
        return gateway_->getStatusSnapshot().of(orderId, OutboundEntityKind::order);
    }
    Subscription customerStatus(QString customerId, std::function<void(OutboundEntityStatus)> fn) override {
        return gateway_->statusOf(customerId, std::move(fn));
    }
    Subscription watchStatuses(QList<order_single::WatchedEntity> entities, std::function<void(const QList<OutboundEntityStatus>&)> fn) override {
        // Rebuilds the page's id and kind pairs as the queue's own reference type, in the same
        // order and without dropping duplicates. An empty list is forwarded as an empty list.
        QList<OutboundEntityRef> refs;
        for (const auto& e : entities) refs.push_back({e.id, e.kind});
        return gateway_->watchStatuses(refs, std::move(fn));
    }
    QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOf(QString customerId) override {
        // The id is a by-value parameter, so it lives in this coroutine's frame until the
        // gateway's task has finished, even if the caller's string is gone by then. The task is
        // kept in a named local and awaited as an rvalue, a pattern the calls below share.
        auto reading = gateway_->customerConflictOf(customerId);
        co_return co_await std::move(reading);
    }
    QCoro::Task<void> resolveCustomerConflict(QString customerId, CustomerConflictResolution resolution) override {
        auto resolving = gateway_->resolveCustomerConflict(customerId, resolution);
        co_await std::move(resolving);
    }
    QCoro::Task<QList<ProductConflictOffer>> getProductConflicts(QString orderId) override {
        auto reading = gateway_->getProductConflicts(orderId);
        co_return co_await std::move(reading);
    }
    QCoro::Task<int> retryProductConflicts(QString orderId) override {
        auto retrying = gateway_->retryProductConflicts(orderId);
        co_return co_await std::move(retrying);
    }
    QCoro::Task<QSet<OutboundOperationKind>> retryOrder(QString orderId) override {
        auto retrying = gateway_->retryOrder(orderId);
        co_return co_await std::move(retrying);
    }

private:
    std::shared_ptr<OutboundSyncGateway> gateway_;
};

}  // namespace

void registerOrderSingle(Container& c) {
    c.lazy<order_single::OrderIntentGateway>([](Container& c) {
        // The session values are dereferenced and handed over as an object, so they must be
        // registered before the first order intent is requested.
        return std::make_shared<order_single::OutboundOrderIntentGateway>(c.get<OutboundIntentFactory>(), *c.get<OutboundSessionValues>());
    });
    c.factory<order_single::OrderDbClient>([](Container& c) {
        order_single::OrderDbClient::Deps deps;
        deps.db = c.get<TovixSqliteDatabase>();
        deps.orders = c.get<OrderDao>();
        deps.customers = c.get<CustomerDao>();
        deps.debts = c.get<ClientDebtDao>();
        // Taken from the OrderDao assigned three lines earlier, so deps.orders has to be filled
        // before this line.
        deps.stock = deps.orders->stockAdjuster();
        deps.intents = c.get<order_single::OrderIntentGateway>();
        auto legacy = c.get<LegacyIsarStore>();
        // The legacy store's result is dropped here, whereas changeId below returns its result to
        // the client. Both lambdas hold the store by shared pointer, so it lives as long as the
        // client's callbacks.
        deps.legacy.forget = [legacy](QStringList ids) { return ignoringLegacyResult(legacy->forgetLegacyClientDebts(std::move(ids))); };
        deps.legacy.changeId = [legacy](QString oldId, QString newId, ClientDebtCustomerRecord customer) {
            return legacy->changeLegacyClientDebtId(std::move(oldId), std::move(newId), std::move(customer));
        };
        // Milliseconds since the Unix epoch in UTC, so the value doesn't shift with the device's
        // time zone.
        deps.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
        // Without this format flag Qt wraps the id in braces: 38 characters instead of the 36 of
        // the plain 8-4-4-4-12 form.
        deps.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        return std::make_shared<order_single::OrderDbClient>(std::move(deps));
    });
    c.factory<order_single::OrderRepository>([](Container& c) {
        return std::make_shared<order_single::OrderRepositoryImpl>(c.get<order_single::OrderDbClient>(), c.get<OutboundOperationDao>(),
                                                                   c.get<api::debts::DebtsApiClient>());
    });
    c.factory<order_single::OrderSyncCommands>(
        [](Container& c) { return std::make_shared<GatewayOrderSyncCommands>(c.get<OutboundSyncGateway>()); });

    // The return sheets and the parked-orders sheets: a new store access for every page.
    c.factory<return_exchange::ReturnExchangeDbClient>([](Container& c) {
        return_exchange::ReturnExchangeDbClient::Deps deps;
        deps.db = c.get<TovixSqliteDatabase>();
        deps.orders = c.get<OrderDao>();
        deps.products = c.get<ProductDao>();
        // Asked for only when registered; otherwise deps.outbound keeps its default value and the
        // client is built without queue statuses.
        if (c.isRegistered<OutboundStatusSnapshots>()) deps.outbound = c.get<OutboundStatusSnapshots>();
        deps.storage = c.get<LocalStorage>();
        return std::make_shared<return_exchange::ReturnExchangeDbClient>(std::move(deps));
    });
    c.factory<return_exchange::ReturnExchangeRepository>([](Container& c) {
        return std::make_shared<return_exchange::ReturnExchangeRepositoryImpl>(c.get<return_exchange::ReturnExchangeDbClient>());
    });
    c.factory<draft_postpone::DraftPostponeDbClient>([](Container& c) {
        draft_postpone::DraftPostponeDbClient::Deps deps;
        deps.orders = c.get<OrderDao>();
        deps.products = c.get<ProductDao>();
        deps.customers = c.get<CustomerDao>();
        deps.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
        // The time zone is read from the settings on every call, not once at construction, so a
        // changed setting takes effect in clients that already exist. nowUtc above stays
        // independent of that setting.
        deps.shopNow = [storage = c.get<LocalStorage>()] {
            return AppFunctions::getCompanyWallClock(QDateTime::currentDateTimeUtc(), storage->timeZone());
        };
        return std::make_shared<draft_postpone::DraftPostponeDbClient>(std::move(deps));
    });
    c.factory<draft_postpone::DraftPostponeRepository>([](Container& c) {
        // Stays empty when the payment repository isn't registered. Calling an empty std::function
        // throws std::bad_function_call, so its user has to test it first. The check runs for each
        // new repository, so a later registration reaches only repositories created after it.
        std::function<QCoro::Task<void>(QString)> withdraw;
        if (c.isRegistered<payment::TovixPayRepository>()) {
            withdraw = [tovixPay = c.get<payment::TovixPayRepository>()](QString orderId) {
                return tovix_pay::withdrawInvoicesQuietly(tovixPay, std::move(orderId));
            };
        }
        return std::make_shared<draft_postpone::DraftPostponeRepositoryImpl>(c.get<draft_postpone::DraftPostponeDbClient>(), std::move(withdraw));
    });
}

}  // namespace tovix::app
