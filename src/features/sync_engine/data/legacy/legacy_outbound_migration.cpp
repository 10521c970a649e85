/*
 * Builds outbound operations from the unsent legacy orders and customers. A single read of the
 * main database sorts the legacy rows into work the queue already covers and work that still needs
 * an operation. The second group becomes records that are stored in the queue, and only after that
 * are the legacy rows of both groups marked as queued. run() checks the marker and absorbs
 * failures, while migrate() carries out the steps. The marker is written last, so an exception on
 * the way leaves the migration open for the next run.
 */
#include "features/sync_engine/data/legacy/legacy_outbound_migration.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/value/legacy_sync_status.h"
#include "features/sync_engine/data/datasources/outbound_intent_local_data_source.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"

#include <QHash>
#include <QSet>

namespace tovix {

namespace Store = OutboundIntentStore;
using K = OutboundOperationKind;

namespace {

// An unset paid flag counts as unpaid and an unset deleted flag as not deleted. An unpaid order
// therefore owes no create, though its edit or delete status can still lead to an operation.
bool owesCreate(const LegacyUnsentOrder& row, const OrderSnapshot& order) {
    return legacy::isLegacyUnsent(row.syncStatus) && order.isPaid.value_or(false) && !order.deleted.value_or(false);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (text && !text->isEmpty()) return text;
    return std::nullopt;
}

// A legacy order that still needs operations, with the customer and products the server has not
// confirmed. Those ids later become what its create or edit has to wait for.
struct UnsentOrder {
    LegacyUnsentOrder row;
    OrderSnapshot order;
    std::optional<QString> offlineCustomer;
    QStringList offlineProducts;
};

// What one read of the main database tells about the legacy backlog.
struct Survey {
    // The taken-over sets hold ids that need no new operation. They are kept because their legacy
    // rows must still be marked as queued at the end.
    QSet<QString> takenOverCustomers;
    QList<CustomerSnapshot> unsentCustomers;
    QSet<QString> takenOverOrders;
    QList<UnsentOrder> unsentOrders;
};

// Customers are sorted before orders because the order loop needs the finished set of customers
// that this run is going to queue.
Survey survey(sql::Session& s, const QStringList& customerIds, const QList<LegacyUnsentOrder>& legacyOrders) {
    Survey out;
    QSet<QString> migrating;
    for (const auto& c : CustomerDao::getAll(s, customerIds)) {
        const QString id = c.id.value_or(QString());
        if (id.isEmpty()) continue;
        if (Store::isKnownToQueue(s, id)) {
            out.takenOverCustomers.insert(id);
        } else {
            out.unsentCustomers.push_back(c);
            // These customers are not in the queue yet, so the queue alone cannot tell that an
            // order depends on them. The order loop checks this set as well.
            migrating.insert(id);
        }
    }

    QHash<QString, LegacyUnsentOrder> rows;
    QStringList ids;
    for (const auto& r : legacyOrders) {
        // The first row for an order id wins and later duplicates are dropped, so one order cannot
        // produce two sets of operations.
        if (r.orderId.isEmpty() || rows.contains(r.orderId)) continue;
        rows.insert(r.orderId, r);
        ids.push_back(r.orderId);
    }
    for (const auto& order : OrderDao::hydrateIds(s, ids)) {
        const QString id = order.id.value_or(QString());
        // Only orders that come back from the database reach either result. A legacy id without a
        // returned order gets no operation and is not marked as queued.
        if (!rows.contains(id)) continue;
        const auto row = rows.value(id);
        // An order that owes its create is covered only by a queued create: a queued edit alone
        // would leave the server without the order.
        const bool covered = owesCreate(row, order) ? Store::hasOrderCreate(s, id) : Store::isKnownToQueue(s, id);
        if (covered) {
            out.takenOverOrders.insert(id);
            continue;
        }
        UnsentOrder u{row, order, std::nullopt, {}};
        if (order.orderDetail) {
            if (auto customer = nonEmpty(order.orderDetail->customerId)) {
                if (migrating.contains(*customer) || Store::isUnconfirmedCustomer(s, *customer)) u.offlineCustomer = customer;
            }
        }
        u.offlineProducts = Store::unconfirmedProductIdsOf(s, order);
        out.unsentOrders.push_back(std::move(u));
    }
    return out;
}

}  // namespace

LegacyOutboundMigration::LegacyOutboundMigration(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<OrderDao> orders,
                                                 std::shared_ptr<OutboundIntentFactory> factory, std::shared_ptr<SyncClock> clock,
                                                 OutboundSessionValues session, std::shared_ptr<LegacySyncState> state,
                                                 std::shared_ptr<LegacyIsarStore> legacy)
    : db_(std::move(db)),
      orders_(std::move(orders)),
      factory_(std::move(factory)),
      clock_(std::move(clock)),
      session_(std::move(session)),
      state_(std::move(state)),
      legacy_(std::move(legacy)) {}

// An empty company id or a set marker ends the run before any store is read. An exception from
// migrate() is logged and turned into 0, so the caller cannot tell it from a run with nothing to
// move.
QCoro::Task<int> LegacyOutboundMigration::run(QString companyId) {
    if (companyId.isEmpty() || state_->isMarked(QString::fromLatin1(kMarker))) co_return 0;
    int moved = 0;
    std::exception_ptr failure;
    try {
        auto migrating = migrate(companyId);
        moved = co_await std::move(migrating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(QStringLiteral("LegacyOutboundMigration: failed"), LogError(failure));
        co_return 0;
    }
    co_return moved;
}

QCoro::Task<int> LegacyOutboundMigration::migrate(QString companyId) {
    auto db = db_;
    auto orders = orders_;
    auto factory = factory_;
    auto state = state_;
    auto legacy = legacy_;
    // Device and user are read once, before the first suspension, so all operations of the batch
    // carry the same values.
    const QString deviceId = session_.device();
    const QString userId = session_.user();

    auto backlog = legacy->hasLegacyBacklog();
    // Leaving here skips the marker too, so a postponed migration is tried again on the next run.
    if (co_await std::move(backlog)) {
        Log::w(QStringLiteral("LegacyOutboundMigration: the legacy side still holds unsent work tovix.sqlite lacks — postponed"));
        co_return 0;
    }

    auto readingCustomers = legacy->getLegacyUnsentCustomerIds(companyId);
    const QStringList customerIds = co_await std::move(readingCustomers);
    auto readingOrders = legacy->getLegacyUnsentOrders(companyId);
    const QList<LegacyUnsentOrder> legacyOrders = co_await std::move(readingOrders);
    // The lambda owns copies of both lists and does not refer back to this coroutine's locals.
    auto surveying = [customerIds, legacyOrders](sql::Session& s) { return survey(s, customerIds, legacyOrders); };
    const Survey found = co_await db->run(std::move(surveying));

    // Order intents, with the edges inside the batch added once every create is known.
    QList<OutboundOperation> orderIntents;
    QHash<QString, QString> createOf;  // order id -> its create's operation id in this batch
    QStringList createdOrderIds;
    QSet<QString> orderIdsWithIntents;
    const QDateTime now = clock_->nowUtc();
    for (const auto& u : found.unsentOrders) {
        const OrderSnapshot& o = u.order;
        const QString orderId = o.id.value_or(QString());
        const auto parent = nonEmpty(o.parentId);
        // The parent, when there is one, is the root of the history. An order B with parent A gets
        // root A and sequence 1, while A itself gets root A and sequence 0. An empty parent id
        // counts as no parent.
        const QString root = parent.value_or(orderId);
        const qint64 sequence = parent ? 1 : 0;
        const std::optional<QString> shopId = o.orderDetail ? o.orderDetail->shopId : std::nullopt;
        const std::optional<QString> user = o.orderDetail ? o.orderDetail->userId : std::nullopt;
        // A non-empty QR code URL is what counts as fiscalised here. For a create, skipOfd is set
        // to the opposite value.
        const bool fiscalised = o.eposInfo && o.eposInfo->qrCodeUrl && !o.eposInfo->qrCodeUrl->isEmpty();

        if (owesCreate(u.row, o)) {
            OrderCreateInput in;
            in.companyId = companyId;
            in.deviceId = deviceId;
            in.fiscalised = fiscalised;
            in.historyRootId = root;
            in.sequence = sequence;
            in.unconfirmedCustomerId = u.offlineCustomer;
            in.unconfirmedProductIds = u.offlineProducts;
            in.orderId = orderId;
            in.shopId = shopId;
            in.userId = user;
            in.skipOfd = !fiscalised;
            in.sourceRevision = o.localRevision;
            OutboundOrderIntents intents = factory->orderCreate(in);
            // Attempts made under the old scheme carry over: an order with 4 recorded attempts
            // enters the queue with attemptCount 4. A count of 0 leaves the factory's values as
            // they are. This has to happen before the intents are appended to the batch below.
            const qint64 attempts = state->orderSyncAttemptsOf(orderId);
            if (attempts > 0) {
                intents.create.attemptCount = attempts;
                intents.create.updatedAtUtc = now;
            }
            createOf.insert(orderId, intents.create.operationId);
            createdOrderIds.push_back(orderId);
            orderIntents.append(intents.all());
            orderIdsWithIntents.insert(orderId);
        }
        // Edit and delete are checked independently of the create, so one order can contribute all
        // three. The edit is added before the delete.
        for (const auto kind : {K::orderEdit, K::orderDelete}) {
            if (!legacy::isLegacyUnsent(kind == K::orderEdit ? u.row.editStatus : u.row.deleteStatus)) continue;
            OrderMutationInput in;
            in.companyId = companyId;
            in.deviceId = deviceId;
            in.kind = kind;
            in.orderId = orderId;
            in.shopId = shopId;
            in.userId = user;
            in.sourceRevision = o.localRevision;
            in.historyRootId = root;
            in.sequence = sequence;
            // Only an edit is given entity dependencies here; a delete does not wait for the
            // order's products or customer.
            if (kind == K::orderEdit) {
                for (const auto& id : u.offlineProducts) in.entityDependencies.push_back(OutboundDependency::entity(OutboundEntityType::product, id));
                if (u.offlineCustomer) in.entityDependencies.push_back(OutboundDependency::entity(OutboundEntityType::customer, *u.offlineCustomer));
            }
            orderIntents.push_back(factory->orderMutation(in));
            orderIdsWithIntents.insert(orderId);
        }
    }
    QHash<QString, QString> parentOf;
    for (const auto& u : found.unsentOrders) {
        if (auto parent = nonEmpty(u.order.parentId)) parentOf.insert(u.order.id.value_or(QString()), *parent);
    }
    // This needs a pass of its own because a child can come before its parent in the list. With
    // child B first and parent A second, createOf learns A's operation only after B's create has
    // been built.
    for (auto& op : orderIntents) {
        std::optional<QString> edge;
        // An edit or delete waits for the create of the same order, and a child's create for that
        // of its parent. When the needed create is not in this batch, no edge is added here.
        if (op.kind == K::orderEdit || op.kind == K::orderDelete) {
            if (createOf.contains(op.entityId)) edge = createOf.value(op.entityId);
        } else if (op.kind == K::orderCreate && parentOf.contains(op.entityId) && createOf.contains(parentOf.value(op.entityId))) {
            edge = createOf.value(parentOf.value(op.entityId));
        }
        if (edge) op.dependencies.push_back(OutboundDependency::operation(*edge));
    }

    QList<OutboundOperation> customerIntents;
    QSet<QString> migratedCustomers;
    for (const auto& c : found.unsentCustomers) {
        const std::optional<QString> shop = c.registeredShop ? c.registeredShop->id : std::nullopt;
        const QString id = c.id.value_or(QString());
        customerIntents.push_back(factory->customerCreate(companyId, id, deviceId, shop, userId));
        migratedCustomers.insert(id);
    }

    QList<OutboundOperationRecord> records;
    for (const auto& op : orderIntents) records.push_back(outbound_mapping::toRecord(op));
    for (const auto& op : customerIntents) records.push_back(outbound_mapping::toRecord(op));
    // Counts operations, not orders or customers: one order with an unsent edit and an unsent
    // delete adds two.
    const int moved = int(records.size());
    if (!records.isEmpty()) {
        // All records go in within one transaction, so a failure cannot leave an edit queued
        // without the create it depends on.
        auto enqueueing = [records](sql::Session& s) { Store::enqueueAll(s, records); };
        co_await db->transaction(std::move(enqueueing));
    }
    if (!createdOrderIds.isEmpty()) {
        // An order can have had an edit in the queue before its create was built here, and such an
        // edit got no edge in the loop above. This runs after the enqueue, when the creates are
        // already stored.
        auto holding = [createdOrderIds](sql::Session& s) { Store::holdOrderMutationsBehindCreates(s, createdOrderIds); };
        co_await db->transaction(std::move(holding));
    }

    // Marking follows the committed enqueue. If it fails, the next survey finds the ids in the
    // queue and puts them among the taken-over ones; marking first could lose work that was never
    // queued.
    const QSet<QString> handedCustomers = migratedCustomers | found.takenOverCustomers;
    if (!handedCustomers.isEmpty()) {
        auto marking = legacy->markLegacyCustomersQueued(handedCustomers);
        co_await std::move(marking);
    }
    const QSet<QString> handedOrders = orderIdsWithIntents | found.takenOverOrders;
    if (!handedOrders.isEmpty()) {
        auto marking = legacy->markLegacyOrdersQueued(handedOrders);
        co_await std::move(marking);
    }

    // Runs even when nothing was moved: the error type is cleared on the company's orders that
    // carry one.
    auto readingParked = orders->getOrdersWithErrorType(companyId);
    QList<OrderSnapshot> parked = co_await std::move(readingParked);
    if (!parked.isEmpty()) {
        for (auto& o : parked) o.errorType.reset();
        // The size is taken before the list is moved into the write, as it is needed for the log
        // line afterwards.
        const int n = int(parked.size());
        auto writing = orders->addUpdateBulk(std::move(parked));
        co_await std::move(writing);
        Log::i(QStringLiteral("LegacyOutboundMigration: unparked %1 order(s) held by the old retry limit").arg(n));
    }

    auto marking = state->mark(QString::fromLatin1(kMarker));
    co_await std::move(marking);
    Log::i(QStringLiteral("LegacyOutboundMigration: moved %1 intent(s) into the outbound queue").arg(moved));
    co_return moved;
}

}  // namespace tovix
