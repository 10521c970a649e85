/*
 * Keeps the local queue of outbound operations in step with the orders, customers and products
 * stored beside it. Operations are found by deduplication key or entity id, and their status,
 * attempt count and failure class decide whether they may be replaced, removed, cancelled or
 * settled. Dependencies hold an order's operations behind an unfinished create or behind products
 * and customers the server has not confirmed. A running record belongs to a request in flight, so
 * it is left alone or changed only in part. Deleting a refused offline entity takes two steps:
 * compute the stranded set, then pass it to deleteStranded.
 */
#include "features/sync_engine/data/datasources/outbound_intent_local_data_source.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/session.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include <QSet>

#include <algorithm>

namespace tovix::OutboundIntentStore {

namespace Keys = OutboundDeduplicationKeys;
using K = OutboundOperationKind;
using S = OutboundOperationStatus;

namespace {

// Bounds the walk up the parent chain in rootOf, so a loop among parent ids cannot run forever.
constexpr int kMaxHistory = 64;

// A record without a status is neither unresolved nor terminal nor running, so a negated test such
// as !terminal(r) lets it through.
bool unresolved(const OutboundOperationRecord& r) { return r.status && isUnresolved(*r.status); }
bool terminal(const OutboundOperationRecord& r) { return r.status && isTerminal(*r.status); }
bool running(const OutboundOperationRecord& r) { return r.status == S::running; }

void save(sql::Session& s, const OutboundOperationRecord& r) { OutboundOperationDao::saveAll(s, {r}); }

QString keyOf(const OutboundDependencyRecord& d) { return d.key(); }

// An empty id and an id with no stored row both give none.
std::optional<OrderSnapshot> storedOrder(sql::Session& s, const QString& orderId) {
    if (orderId.isEmpty()) return std::nullopt;
    const auto found = OrderDao::hydrateIds(s, {orderId});
    if (found.isEmpty()) return std::nullopt;
    return found.front();
}

}  // namespace

// Tells whether the server may have acted on a request without its verdict being known here. One
// attempt with no recorded failure class is in doubt; two attempts that last failed as offline are
// not; a record never attempted is not, unless it is running.
bool isInDoubt(const OutboundOperationRecord& r) {
    if (running(r)) return true;
    return r.attemptCount > 0 && (!r.lastFailureClass || *r.lastFailureClass == OutboundFailureClass::unknownOutcome);
}

// Gives the operation only while it is unresolved and not in flight, which is when it can still be
// changed without touching a leased request.
std::optional<OutboundOperationRecord> waiting(sql::Session& s, const QString& key) {
    auto r = OutboundOperationDao::getByDeduplicationKey(s, key);
    if (!r || !unresolved(*r) || running(*r)) return std::nullopt;
    return r;
}

// Returns the oldest reachable ancestor and the number of steps to it. With C made from B and B
// from A, the walk for C starts at B with 1 step, moves to A with 2, finds no parent there and
// returns A and 2. An order without a parent is its own root at 0.
std::pair<QString, qint64> rootOf(sql::Session& s, const QString& orderId, const std::optional<QString>& parentId) {
    if (!parentId || parentId->isEmpty()) return {orderId, 0};
    QString current = *parentId;
    int steps = 1;
    while (steps < kMaxHistory) {
        const auto order = OrderDao::get(s, current);
        // An ancestor that is not stored ends the walk, and its id is then used as the root. An
        // order naming itself as parent also ends it.
        if (!order || !order->parentId || order->parentId->isEmpty() || *order->parentId == current) break;
        ++steps;
        current = *order->parentId;
    }
    // Reaching 64 steps means a loop or an overlong chain. The order is then its own root with
    // sequence 0, as if it had no parent.
    if (steps < kMaxHistory) return {current, steps};
    Log::e(QStringLiteral("OutboundIntentService: history chain of ") + orderId + QStringLiteral(" is longer than ") +
           QString::number(kMaxHistory) + QStringLiteral(" — treating it as a root"));
    return {orderId, 0};
}

History historyOf(sql::Session& s, const OrderSnapshot& order) {
    const QString orderId = order.id.value_or(QString());
    if (!order.parentId || order.parentId->isEmpty()) return {std::nullopt, orderId, 0};
    History h;
    const auto parentCreate = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(*order.parentId));
    // A finished parent create needs no waiting for, so only one that is not terminal is recorded
    // as the operation to follow.
    if (parentCreate && !terminal(*parentCreate)) h.parentOperationId = parentCreate->operationId;
    const auto [root, sequence] = rootOf(s, orderId, order.parentId);
    h.rootId = root;
    h.sequence = sequence;
    return h;
}

// A customer with no stored row is not reported as unconfirmed, so an unknown id adds no
// dependency.
bool isUnconfirmedCustomer(sql::Session& s, const QString& customerId) {
    if (customerId.isEmpty()) return false;
    const auto found = CustomerDao::getAll(s, {customerId});
    return !found.isEmpty() && !found.front().serverConfirmedAtMs;
}

// Returns the ids without repeats, in the order given. With b, a, b as input and both unconfirmed,
// the result is b, a. Ids without a stored product are left out.
QStringList getUnconfirmedProductIds(sql::Session& s, const QStringList& productIds) {
    QStringList distinct;
    for (const auto& id : productIds) {
        if (!id.isEmpty() && !distinct.contains(id)) distinct.push_back(id);
    }
    if (distinct.isEmpty()) return {};
    // The product rows alone, without their stocks, prices and the rest: a payment asks this of
    // every line it sold.
    QSet<QString> unconfirmed;
    for (const auto& row : ProductDao::byIds(s, distinct)) {
        if (!row.serverConfirmedAtMs) unconfirmed.insert(row.id);
    }
    QStringList out;
    // Walks the input list and not the set, because a QSet has no stable order.
    for (const auto& id : distinct) {
        if (unconfirmed.contains(id)) out.push_back(id);
    }
    return out;
}

QStringList unconfirmedProductIdsOf(sql::Session& s, const OrderSnapshot& order) {
    QStringList ids;
    if (order.orderDetail && order.orderDetail->orderItems) {
        for (const auto& item : *order.orderDetail->orderItems) {
            if (item.productId && !item.productId->isEmpty()) ids.push_back(*item.productId);
        }
    }
    return getUnconfirmedProductIds(s, ids);
}

std::optional<QString> unconfirmedCustomerIdOf(sql::Session& s, const OrderSnapshot& order) {
    if (!order.orderDetail || !order.orderDetail->customerId || order.orderDetail->customerId->isEmpty()) return std::nullopt;
    const QString id = *order.orderDetail->customerId;
    if (!isUnconfirmedCustomer(s, id)) return std::nullopt;
    return id;
}

// An edge is made only for an entity still unconfirmed at this moment. Calling this again after a
// confirmation therefore drops that edge, which refreshOrderDependencies relies on.
QList<OutboundDependencyRecord> entityEdgesOf(sql::Session& s, const OrderSnapshot& order) {
    QList<OutboundDependencyRecord> out;
    for (const auto& id : unconfirmedProductIdsOf(s, order)) out.push_back(OutboundDependencyRecord::entity(OutboundEntityType::product, id));
    if (const auto customer = unconfirmedCustomerIdOf(s, order)) {
        out.push_back(OutboundDependencyRecord::entity(OutboundEntityType::customer, *customer));
    }
    return out;
}

bool fiscalAnswerLost(sql::Session& s, const OrderSnapshot& order) {
    const QString id = order.id.value_or(QString());
    return !id.isEmpty() && FiscalRefundDao::withoutFiscalAnswer(s, {id}).contains(id);
}

// The order and its operations share one transaction, so an order is not stored without the
// operations that send it.
void saveOrderWithIntents(sql::Session& s, const QList<OutboundOperationRecord>& operations, const OrderSnapshot& order) {
    s.transaction([&](sql::Session& tx) {
        OrderDao::putAll(tx, {order});
        OutboundOperationDao::appendAll(tx, operations);
    });
}

// Keeps one record per deduplication key: a later change overwrites the earlier one instead of
// queuing behind it. The lookup and the save share a transaction so the status can't change
// between them.
bool replacePendingMutation(sql::Session& s, const OutboundOperationRecord& record) {
    s.transaction([&](sql::Session& tx) {
        const auto stored = OutboundOperationDao::getByDeduplicationKey(tx, record.deduplicationKey);
        if (stored && running(*stored)) {
            Log::w(QStringLiteral("OutboundIntentLocalDataSource: ") + record.deduplicationKey +
                   QStringLiteral(" is in flight — the change is recorded against the lease and the operation goes back in line when the answer lands"));
            // The request in flight still carries the older contents. Status, lease and attempts
            // must stay as they are for its answer to land, so just the revision, the dependencies
            // and the time are updated.
            OutboundOperationRecord kept = *stored;
            kept.sourceRevision = record.sourceRevision;
            kept.dependencies = record.dependencies;
            // The time must end up strictly above the stored one. With 100 stored, a new 150 is
            // taken as is, while a new 100 or 90 becomes 101.
            kept.updatedAtMs = record.updatedAtMs > stored->updatedAtMs ? record.updatedAtMs : stored->updatedAtMs + 1;
            save(tx, kept);
        } else if (stored) {
            // The new contents replace the old, even those of a finished record, but the operation
            // id stays so that dependencies naming it still hold. The attempt count is carried
            // over because isInDoubt reads it.
            OutboundOperationRecord next = record;
            next.operationId = stored->operationId;
            next.createdAtMs = stored->createdAtMs;
            next.attemptCount = stored->attemptCount;
            save(tx, next);
        } else {
            save(tx, record);
        }
    });
    return true;
}

// Drops a create that was never attempted, together with its log. Returns false and changes
// nothing when the create is missing, has been tried even once, or is in a status other than
// pending or blocked, since the server may then know the order.
bool collapseUnsentCreate(sql::Session& s, const QString& createKey, const QString& logKey) {
    return s.transaction([&](sql::Session& tx) {
        const auto create = OutboundOperationDao::getByDeduplicationKey(tx, createKey);
        if (!create || !(create->status == S::pending || create->status == S::blocked) || create->attemptCount != 0) return false;
        QStringList keys{createKey};
        const auto log = OutboundOperationDao::getByDeduplicationKey(tx, logKey);
        // A log that already succeeded or is in flight is left in place.
        if (log && log->status != S::succeeded && log->status != S::running) keys.push_back(logKey);
        OutboundOperationDao::deleteByKeys(tx, keys);
        return true;
    });
}

// Applies only to a create that failed for good. Unlike collapseUnsentCreate it keeps the rows and
// marks them cancelled, so the record of the refusal remains.
bool abandonRefusedCreate(sql::Session& s, const QString& createKey, const QString& logKey, qint64 nowMs) {
    return s.transaction([&](sql::Session& tx) {
        const auto create = OutboundOperationDao::getByDeduplicationKey(tx, createKey);
        if (!create || create->status != S::failedPermanent) return false;
        // Works on a copy and clears the lease and retry time. The last error fields are not reset
        // here, whereas settle clears them.
        auto cancel = [&](OutboundOperationRecord r) {
            r.status = S::cancelled;
            r.updatedAtMs = nowMs;
            r.completedAtMs = nowMs;
            r.nextAttemptAtMs.reset();
            r.leaseOwner.reset();
            r.leaseUntilMs.reset();
            save(tx, r);
        };
        cancel(*create);
        const auto log = OutboundOperationDao::getByDeduplicationKey(tx, logKey);
        if (log && log->status != S::succeeded && log->status != S::running) cancel(*log);
        return true;
    });
}

void refreshOrderDependencies(sql::Session& s, const QString& orderId) {
    if (orderId.isEmpty()) return;
    auto create = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(orderId));
    // A running create is in flight and a terminal one is finished, so neither has its edges
    // rewritten.
    if (!create || running(*create) || terminal(*create)) return;
    const auto order = storedOrder(s, orderId);
    if (!order) return;
    QList<OutboundDependencyRecord> next = entityEdgesOf(s, *order);
    // Edges to other operations can't be derived from the order's contents, so they are carried
    // over. If the old edges were operation P, product A and customer C, and A has since been
    // confirmed, the new ones are customer C and operation P.
    for (const auto& d : create->dependencies) {
        if (d.asOperation()) next.push_back(d);
    }
    QStringList oldKeys, newKeys;
    for (const auto& d : create->dependencies) oldKeys.push_back(keyOf(d));
    for (const auto& d : next) newKeys.push_back(keyOf(d));
    // Compared as sets because the rebuilt list puts entity edges first, so a mere change of
    // position would otherwise look like a change. The revision is checked too, as the order may
    // have been edited without its edges changing.
    const QSet<QString> oldSet(oldKeys.begin(), oldKeys.end());
    const QSet<QString> newSet(newKeys.begin(), newKeys.end());
    if (oldSet == newSet && create->sourceRevision == order->localRevision) return;
    Log::i(QStringLiteral("OutboundIntentService: re-derived the edges of ") + orderId + QStringLiteral(" — ") + oldKeys.join(QStringLiteral(", ")) +
           QStringLiteral(" -> ") + newKeys.join(QStringLiteral(", ")));
    create->dependencies = next;
    create->sourceRevision = order->localRevision;
    save(s, *create);
}

// Builds an edit or delete operation from the stored order and queues it. If the order is no
// longer stored, the operation is still queued, as its own root and without shop, user or
// revision.
void enqueueMutation(sql::Session& s, const OutboundIntentFactory& factory, const QString& deviceId, const QString& companyId,
                     OutboundOperationKind kind, const QString& orderId) {
    const auto order = storedOrder(s, orderId);
    const auto create = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(orderId));
    OrderMutationInput in;
    in.companyId = companyId;
    in.deviceId = deviceId;
    in.kind = kind;
    in.orderId = orderId;
    // While the create is unfinished the mutation is tied to it; once the create is terminal there
    // is nothing left to wait for.
    if (create && !terminal(*create)) in.createOperationId = create->operationId;
    const auto [root, sequence] = order ? rootOf(s, orderId, order->parentId) : std::pair<QString, qint64>{orderId, 0};
    in.historyRootId = root;
    in.sequence = sequence;
    if (order) {
        in.sourceRevision = order->localRevision;
        if (order->orderDetail) {
            in.shopId = order->orderDetail->shopId;
            in.userId = order->orderDetail->userId;
        }
        // Only an edit waits for unconfirmed products and customers; a mutation of another kind
        // gets no entity edges.
        if (kind == K::orderEdit) {
            for (const auto& d : entityEdgesOf(s, *order)) in.entityDependencies.push_back(outbound_mapping::toDependency(d));
        }
    }
    // Saved through replacePendingMutation, so a second change with the same key updates the
    // waiting record instead of adding one.
    replacePendingMutation(s, outbound_mapping::toRecord(factory.orderMutation(in)));
}

// Closes a record with the given status and removes what belonged to its attempts: error, lease,
// retry time and correlation id. The record is passed by value, so the caller's copy keeps its old
// state.
void settle(sql::Session& s, OutboundOperationRecord r, OutboundOperationStatus status, qint64 nowMs) {
    r.status = status;
    r.updatedAtMs = nowMs;
    r.completedAtMs = nowMs;
    r.lastErrorCode.reset();
    r.lastErrorMessage.reset();
    r.lastErrorData.reset();
    r.lastFailureClass.reset();
    r.leaseOwner.reset();
    r.leaseUntilMs.reset();
    r.nextAttemptAtMs.reset();
    r.correlationId.reset();
    OutboundOperationDao::commitResult(s, r);
}

// Closes the open create, edit and delete of an order without sending them. Log operations and
// those already resolved are passed over.
void resolveOrderMutations(sql::Session& s, const QString& orderId, bool deletesOnly, qint64 nowMs) {
    s.transaction([&](sql::Session& tx) {
        for (const auto& r : OutboundOperationDao::getByEntityId(tx, orderId)) {
            if (r.kind != K::orderCreate && r.kind != K::orderEdit && r.kind != K::orderDelete) continue;
            if (!unresolved(r)) continue;
            // This test comes before the doubt check, so with deletesOnly set a create or edit in
            // doubt does not cause a throw.
            if (deletesOnly && r.kind != K::orderDelete) continue;
            // Closing a request that the server may have carried out would hide its real outcome,
            // so this throws before the record is touched.
            if (isInDoubt(r)) throw OutboundIntentStateError(QStringLiteral("An order request is still awaiting a server verdict"));
            // A create is closed as succeeded, while an edit or delete is closed as cancelled.
            settle(tx, r, r.kind == K::orderCreate ? S::succeeded : S::cancelled, nowMs);
        }
    });
}

// Makes waiting edits and deletes depend on their order's unresolved create. Calling it again adds
// nothing, since an edge already present is detected.
void holdOrderMutationsBehindCreates(sql::Session& s, const QStringList& orderIds) {
    QStringList ids;
    for (const auto& id : orderIds) {
        if (!id.isEmpty() && !ids.contains(id)) ids.push_back(id);
    }
    if (ids.isEmpty()) return;
    s.transaction([&](sql::Session& tx) {
        QHash<QString, QString> creates;  // order id -> create operation id
        QStringList createKeys, mutationKeys;
        for (const auto& id : ids) {
            createKeys.push_back(Keys::orderCreate(id));
            mutationKeys << Keys::orderEdit(id) << Keys::orderDelete(id);
        }
        for (const auto& r : OutboundOperationDao::getByDeduplicationKeys(tx, createKeys)) {
            // A resolved create is left out, so the mutations of that order gain no edge.
            if (unresolved(r)) creates.insert(r.entityId, r.operationId);
        }
        OutboundRecords changed;
        for (auto r : OutboundOperationDao::getByDeduplicationKeys(tx, mutationKeys)) {
            if (!unresolved(r) || running(r) || !creates.contains(r.entityId)) continue;
            const QString createId = creates.value(r.entityId);
            // Looks for an edge to this very create, because a second copy would otherwise be
            // added on each call.
            const bool held = std::any_of(r.dependencies.begin(), r.dependencies.end(), [&](const OutboundDependencyRecord& d) {
                return d.asOperation() && d.asOperation()->operationId == createId;
            });
            if (held) continue;
            r.dependencies.push_back(OutboundDependencyRecord::operation(createId));
            changed.push_back(std::move(r));
        }
        OutboundOperationDao::saveAll(tx, changed);
    });
}

// Adds the records and first marks the customers being created as unconfirmed, so that
// isUnconfirmedCustomer reports them and orders for them are held back.
void enqueueAll(sql::Session& s, const QList<OutboundOperationRecord>& records) {
    s.transaction([&](sql::Session& tx) {
        for (const auto& r : records) {
            // The lookup has to run before appendAll, or the new record would find itself and no
            // customer would be marked. A create already queued leaves its customer as it is.
            if (r.kind != K::customerCreate || OutboundOperationDao::getByDeduplicationKey(tx, r.deduplicationKey)) continue;
            auto customer = CustomerDao::find(tx, r.entityId);
            // Skips a customer that is not stored, or one that already carries both marks and
            // needs no write.
            if (!customer || (customer->createdOffline && !customer->serverConfirmedAtMs)) continue;
            customer->createdOffline = true;
            customer->serverConfirmedAtMs.reset();
            CustomerDao::putAll(tx, {*customer});
        }
        OutboundOperationDao::appendAll(tx, records);
    });
}

bool isKnownToQueue(sql::Session& s, const QString& entityId) { return !OutboundOperationDao::referencing(s, entityId).isEmpty(); }

// True for a create in any status, including finished, refused and cancelled ones.
bool hasOrderCreate(sql::Session& s, const QString& orderId) {
    return OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(orderId)).has_value();
}

// ---------------------------------------------------------------- offline entities

std::optional<OutboundOperationRecord> productCreateOf(sql::Session& s, const QString& productId) {
    // Finished and refused statuses are listed as well, because offlineProductDeletionOf needs to
    // find a create that failed for good.
    static const OutboundStatuses all{S::pending, S::running, S::blocked, S::retryWait, S::succeeded, S::failedPermanent, S::cancelled};
    const auto found = OutboundOperationDao::getByEntityIds(s, {productId}, all, K::productCreate);
    // Only the first row is considered, and it must match both kind and entity; otherwise the
    // product is treated as having no create.
    if (found.isEmpty() || found.front().kind != K::productCreate || found.front().entityId != productId) return std::nullopt;
    return found.front();
}

namespace {

// Grows the stranded set pass by pass until nothing joins.
OfflineDeletion strand(const OutboundOperationRecord& create, const OutboundRecords& candidates, QList<OutboundOperationRecord> strandedOrders,
                       const std::function<bool(const OutboundOperationRecord&)>& entityEdge) {
    // Suppose order O depends on the refused create and log L only shares O's entity id, with L
    // listed before O. The first pass takes O, the second takes L because O is now a stranded
    // order, and the third adds nothing and ends the loop.
    QList<OutboundOperationRecord> stranded{create};
    QSet<QString> ids{create.operationId};
    for (const auto& o : strandedOrders) {
        stranded.push_back(o);
        ids.insert(o.operationId);
    }
    for (bool grew = true; grew;) {
        grew = false;
        // Rebuilt on each pass, so an order taken in one pass draws in its other operations in the
        // next.
        QSet<QString> orderIds;
        for (const auto& o : strandedOrders) orderIds.insert(o.entityId);
        for (const auto& c : candidates) {
            // An operation in flight never joins. Skipping ids already taken keeps each operation
            // in the set once and guarantees that the loop ends.
            if (running(c) || ids.contains(c.operationId)) continue;
            bool hit = entityEdge(c);
            for (const auto& d : c.dependencies) {
                if (d.asOperation() && ids.contains(d.asOperation()->operationId)) hit = true;
            }
            // Product and customer creates are excluded because their entity id names a product or
            // customer, not an order.
            if (!hit && c.kind != K::productCreate && c.kind != K::customerCreate) hit = orderIds.contains(c.entityId);
            if (!hit) continue;
            stranded.push_back(c);
            ids.insert(c.operationId);
            if (c.kind == K::orderCreate) strandedOrders.push_back(c);
            grew = true;
        }
    }
    // Returns before the sales they were made from.
    std::stable_sort(strandedOrders.begin(), strandedOrders.end(),
                     [](const OutboundOperationRecord& a, const OutboundOperationRecord& b) { return a.sequence > b.sequence; });
    OfflineDeletion out;
    out.operations = stranded;
    for (const auto& o : strandedOrders) out.orderIds.push_back(o.entityId);
    return out;
}

}  // namespace

std::optional<OfflineDeletion> offlineProductDeletionOf(sql::Session& s, const QString& productId) {
    const auto product = ProductDao::find(s, productId);
    // Only a product made offline and not yet deleted qualifies, and below its create must also
    // have failed for good. In other cases none is returned and nothing is stranded.
    if (!product || product->product.deleted == true || product->product.createdOffline != true) return std::nullopt;
    const auto create = productCreateOf(s, productId);
    if (!create || create->status != S::failedPermanent) return std::nullopt;
    const auto candidates = OutboundOperationDao::getByStatuses(s, create->companyId, OutboundOperationDao::unresolvedStatuses());
    // Starts with no orders. Operations with an edge to this product join first, and the orders
    // among them then pull in their own followers.
    return strand(*create, candidates, {}, [&](const OutboundOperationRecord& c) {
        return std::any_of(c.dependencies.begin(), c.dependencies.end(), [&](const OutboundDependencyRecord& d) {
            const auto* e = d.asEntity();
            return e && e->entityType == OutboundEntityType::product && e->entityId == productId;
        });
    });
}

// Explains through the verdict why a customer can't be removed locally. An empty id or a customer
// that is not stored returns the default result, with no deletion.
CustomerDeletion offlineCustomerDeletionOf(sql::Session& s, const QString& customerId) {
    CustomerDeletion out;
    if (customerId.isEmpty()) return out;
    const auto customer = CustomerDao::find(s, customerId);
    if (!customer) return out;
    if (!customer->createdOffline || customer->serverConfirmedAtMs) {
        // 1 means the customer was not created offline or has already been confirmed by the
        // server.
        out.verdict = 1;
        return out;
    }
    const auto create = OutboundOperationDao::getByDeduplicationKey(s, Keys::customerCreate(customerId));
    if (!create || create->status != S::failedPermanent) {
        // 2 means the create is missing or has not failed for good, so it may still go through.
        out.verdict = 2;
        return out;
    }
    QSet<QString> debtOrders;
    for (const auto& o : CustomerOutboundLocalDataSource::unsentOrdersOf(s, customerId)) {
        // Only unsent orders that carry a debt are taken as starting points; an order that merely
        // names the customer is not.
        if (o.debt) debtOrders.insert(o.id.value_or(QString()));
    }
    const auto candidates = OutboundOperationDao::getByStatuses(s, create->companyId, OutboundOperationDao::unresolvedStatuses());
    QList<OutboundOperationRecord> orders;
    for (const auto& c : candidates) {
        if (c.kind == K::orderCreate && !running(c) && debtOrders.contains(c.entityId)) orders.push_back(c);
    }
    // The edge test always says no, so a dependency on the customer entity does not strand an
    // operation by itself. The set grows only from the create and the debt orders.
    out.deletion = strand(*create, candidates, orders, [](const OutboundOperationRecord&) { return false; });
    out.hasOrders = true;
    return out;
}

// Removes the operations, the orders and their debts, and returns the ids of the debts it removed.
// An order id without a stored row is passed over.
QStringList deleteStranded(sql::Session& s, const OfflineDeletion& deletion) {
    QStringList keys;
    for (const auto& r : deletion.operations) keys.push_back(r.deduplicationKey);
    OutboundOperationDao::deleteByKeys(s, keys);
    QStringList debts;
    QStringList stored;
    // The orders are loaded before they are deleted, because the debt ids can only be read while
    // the rows still exist.
    for (const auto& order : OrderDao::hydrateIds(s, deletion.orderIds)) {
        if (order.debt && order.debt->id && !order.debt->id->isEmpty()) debts.push_back(*order.debt->id);
        stored.push_back(order.id.value_or(QString()));
    }
    OrderDao::deleteIds(s, stored);
    ClientDebtDao::deleteAll(s, debts);
    return debts;
}

// Goes through the orders in the sequence given and hands the same stock adjuster to each
// deletion. The queue is not touched here.
void softDeleteOrders(sql::Session& s, const QStringList& orderIds, OrderStockAdjuster& stock) {
    for (const auto& id : orderIds) OrderDao::deleteOrder(s, id, stock);
}

}  // namespace tovix::OutboundIntentStore
