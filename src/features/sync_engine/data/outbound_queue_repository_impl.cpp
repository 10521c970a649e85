/*
 * Claims, releases, loads and saves queued outbound operations, and reports how far the products
 * and customers that other operations depend on have got with the server. Repository methods turn
 * instants into milliseconds, call the data source or its DAO, and decode the rows they get back
 * into operations. Claim and release are a pair: a claim moves a waiting row to running under an
 * owner and an end time, and a release moves running rows back to pending. Each does its reading
 * and writing inside one database transaction, so the status it tested is the one it replaces.
 */
#include "features/sync_engine/data/outbound_queue_repository_impl.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"

namespace tovix {

// Spells each value with its type name in front, so pending reads
// "OutboundEntityConfirmation.pending" rather than the bare word.
QString outboundEntityConfirmationText(OutboundEntityConfirmation c) {
    switch (c) {
    case OutboundEntityConfirmation::confirmed: return QStringLiteral("OutboundEntityConfirmation.confirmed");
    case OutboundEntityConfirmation::pending: return QStringLiteral("OutboundEntityConfirmation.pending");
    case OutboundEntityConfirmation::conflict: return QStringLiteral("OutboundEntityConfirmation.conflict");
    case OutboundEntityConfirmation::missing: return QStringLiteral("OutboundEntityConfirmation.missing");
    }
    // Reached only by a value outside the listed enumerators; the result is then a null string.
    return {};
}

namespace {

QList<OutboundOperation> decode(const QList<OutboundOperationRecord>& records) { return outbound_mapping::toOperations(records); }

// An empty result has two causes the caller can't tell apart: there was no row, or there was a row
// that toOperation could not turn into an operation.
std::optional<OutboundOperation> decodeOne(const std::optional<OutboundOperationRecord>& r) {
    if (!r) return std::nullopt;
    return OutboundQueueRepositoryImpl::toOperation(*r);
}

// The same three statuses that claim accepts, so keep the two lists in step. Running is left out,
// which keeps an operation that is already claimed from being loaded as work to schedule.
const OutboundStatuses& schedulableStatuses() {
    static const OutboundStatuses s{OutboundOperationStatus::pending, OutboundOperationStatus::blocked, OutboundOperationStatus::retryWait};
    return s;
}
// A permanently failed operation is not in this set, so loadTerminal does not return it.
const OutboundStatuses& terminalStatuses() {
    static const OutboundStatuses s{OutboundOperationStatus::succeeded, OutboundOperationStatus::cancelled};
    return s;
}

}  // namespace

// ---- mapping ----

qint64 OutboundQueueRepositoryImpl::toMs(const QDateTime& instant) { return outbound_mapping::toMs(instant); }

OutboundOperationRecord OutboundQueueRepositoryImpl::toRecord(const OutboundOperation& op) { return outbound_mapping::toRecord(op); }

std::optional<OutboundOperation> OutboundQueueRepositoryImpl::toOperation(const OutboundOperationRecord& r) { return outbound_mapping::toOperation(r); }

// ---- data source ----

OutboundLocalDataSource::OutboundLocalDataSource(TovixSqliteDatabase& db, std::shared_ptr<OutboundOperationDao> operations,
                                                 std::shared_ptr<ProductDao> products, std::shared_ptr<CustomerDao> customers)
    : db_(db), operations_(std::move(operations)), products_(std::move(products)), customers_(std::move(customers)) {}

// Takes one waiting operation for `owner`. The result is the row as saved, already running and
// leased, or none if the row is absent, has no status, is in another status or is still under a
// lease.
QCoro::Task<std::optional<OutboundOperationRecord>> OutboundLocalDataSource::claim(QString operationId, QString owner, qint64 nowMs,
                                                                                   qint64 leaseUntilMs) {
    auto body = [operationId, owner, nowMs, leaseUntilMs](sql::Session& s) -> std::optional<OutboundOperationRecord> {
        auto stored = OutboundOperationDao::getByOperationId(s, operationId);
        if (!stored || !stored->status) return std::nullopt;
        const auto st = *stored->status;
        // A running row is refused even when its lease has run out. It has to go through one of
        // the release methods, which set it back to pending, before it can be claimed again.
        if (st != OutboundOperationStatus::pending && st != OutboundOperationStatus::blocked && st != OutboundOperationStatus::retryWait)
            return std::nullopt;
        // The end of the lease is exclusive: with leaseUntilMs 1500 a claim at 1499 is refused and
        // one at 1500 goes on. A row with no lease end passes.
        if (stored->leaseUntilMs && nowMs < *stored->leaseUntilMs) return std::nullopt;
        stored->status = OutboundOperationStatus::running;
        stored->leaseOwner = owner;
        stored->leaseUntilMs = leaseUntilMs;
        stored->updatedAtMs = nowMs;
        OutboundOperationDao::saveAll(s, {*stored});
        return stored;
    };
    auto claiming = db_.transaction(std::move(body));
    auto result = co_await std::move(claiming);
    co_return result;
}

QCoro::Task<int> OutboundLocalDataSource::releaseExpiredLeases(QString companyId, qint64 nowMs, bool releaseActive) {
    auto take = [nowMs, releaseActive](const OutboundOperationRecord& r) {
        // Uses the same boundary as claim, so a lease ending at 1500 counts as expired at 1500. A
        // running row without a lease end is taken too, since no passing of time would ever free
        // it. With releaseActive every running row of the company is taken.
        return releaseActive || !r.leaseUntilMs || nowMs >= *r.leaseUntilMs;
    };
    auto releasing = releaseLeases(companyId, nowMs, std::move(take));
    const int count = co_await std::move(releasing);
    co_return count;
}

QCoro::Task<int> OutboundLocalDataSource::releaseLeasesOf(QString companyId, qint64 nowMs, QSet<QString> owners) {
    // With no owners the predicate could match nothing, so the transaction is not opened at all.
    if (owners.isEmpty()) co_return 0;
    // A running row without an owner never matches here; releaseExpiredLeases is the way to free
    // it if it has no lease end either.
    auto take = [owners](const OutboundOperationRecord& r) { return r.leaseOwner && owners.contains(*r.leaseOwner); };
    auto releasing = releaseLeases(companyId, nowMs, std::move(take));
    const int count = co_await std::move(releasing);
    co_return count;
}

// Shared by both release methods, which differ only in `take`. The predicate runs inside the
// transaction on rows just read there, and the result is the number of rows set back to pending.
QCoro::Task<int> OutboundLocalDataSource::releaseLeases(QString companyId, qint64 nowMs,
                                                        std::function<bool(const OutboundOperationRecord&)> take) {
    auto body = [companyId, nowMs, take](sql::Session& s) -> int {
        auto running = OutboundOperationDao::getByStatuses(s, companyId, {OutboundOperationStatus::running});
        OutboundRecords taken;
        for (auto& r : running) {
            if (!take(r)) continue;
            r.status = OutboundOperationStatus::pending;
            // The interrupted run counts as an attempt: a row claimed with attemptCount 2 comes
            // back to pending with 3. The claim itself does not raise the count.
            r.attemptCount += 1;
            r.updatedAtMs = nowMs;
            // Owner, lease end, correlation id and failure class belong to the run that was cut
            // off. A lease end left in place would make claim refuse the pending row until that
            // time had passed.
            r.leaseOwner.reset();
            r.leaseUntilMs.reset();
            r.correlationId.reset();
            r.lastFailureClass.reset();
            taken.push_back(r);
        }
        if (!taken.isEmpty()) OutboundOperationDao::saveAll(s, taken);
        return int(taken.size());
    };
    auto releasing = db_.transaction(std::move(body));
    const int count = co_await std::move(releasing);
    co_return count;
}

// Gives one answer per distinct entity, products first and then customers. An entity is confirmed
// once its local row has a server confirmation time; without one, its unresolved create operations
// decide between pending, conflict and missing.
QCoro::Task<OutboundConfirmations> OutboundLocalDataSource::entityConfirmations(QList<EntityExistsDependency> dependencies) {
    QStringList productIds;
    QStringList customerIds;
    for (const auto& d : dependencies) {
        // Each id is kept once per list, so asking for product p1 twice and customer c1 once gives
        // the lists {p1} and {c1}.
        auto& ids = d.entityType == OutboundEntityType::product ? productIds : customerIds;
        if (!ids.contains(d.entityId)) ids.push_back(d.entityId);
    }
    OutboundConfirmations out;
    if (!productIds.isEmpty()) {
        auto rows = co_await products_->getAll(productIds);
        QHash<QString, std::optional<qint64>> confirmedAt;
        for (const auto& p : rows) confirmedAt.insert(p.product.id, p.product.serverConfirmedAtMs);
        auto creates = co_await operations_->getByEntityIds(productIds, OutboundOperationDao::unresolvedStatuses(), OutboundOperationKind::productCreate);
        const auto ops = decode(creates);
        for (const auto& id : productIds) {
            OutboundEntityConfirmation c = OutboundEntityConfirmation::missing;
            // Two levels of absence matter here. An id not in the hash has no local row and stays
            // missing; an id with an empty value has a row that the server has not confirmed.
            if (confirmedAt.contains(id)) {
                // This tests whether a time is present, not its value, so a stored time of 0 also
                // counts as confirmed.
                if (confirmedAt.value(id)) {
                    c = OutboundEntityConfirmation::confirmed;
                } else {
                    bool any = false;
                    bool conflict = false;
                    for (const auto& op : ops) {
                        if (op.entityId != id) continue;
                        any = true;
                        conflict = conflict || op.isProductConflict();
                    }
                    // A local row with no unresolved create is still missing, because nothing in
                    // the queue would bring it to the server. Among several creates one conflict
                    // is enough: one waiting and one in conflict gives conflict.
                    c = !any ? OutboundEntityConfirmation::missing : conflict ? OutboundEntityConfirmation::conflict
                                                                              : OutboundEntityConfirmation::pending;
                }
            }
            // The key is built from type and id together, so a product and a customer are looked
            // up through the same key function the caller can apply to its own dependency.
            out.insert(EntityExistsDependency{OutboundEntityType::product, id}.key(), c);
        }
    }
    if (!customerIds.isEmpty()) {
        auto rows = co_await customers_->getAll(customerIds);
        QHash<QString, std::optional<qint64>> confirmedAt;
        // Rows without an id can't answer for any requested customer, so they are passed over.
        for (const auto& c : rows)
            if (c.id) confirmedAt.insert(*c.id, c.serverConfirmedAtMs);
        auto creates = co_await operations_->getByEntityIds(customerIds, OutboundOperationDao::unresolvedStatuses(), OutboundOperationKind::customerCreate);
        for (const auto& id : customerIds) {
            OutboundEntityConfirmation c = OutboundEntityConfirmation::missing;
            if (confirmedAt.contains(id)) {
                if (confirmedAt.value(id)) {
                    c = OutboundEntityConfirmation::confirmed;
                } else {
                    bool any = false;
                    bool conflict = false;
                    for (const auto& r : creates) {
                        if (r.entityId != id) continue;
                        any = true;
                        // Customers are judged on the stored status alone: a create that failed
                        // permanently counts as a conflict. Products use isProductConflict on the
                        // decoded operation instead, which is why only their rows are decoded.
                        conflict = conflict || r.status == OutboundOperationStatus::failedPermanent;
                    }
                    c = !any ? OutboundEntityConfirmation::missing : conflict ? OutboundEntityConfirmation::conflict
                                                                              : OutboundEntityConfirmation::pending;
                }
            }
            out.insert(EntityExistsDependency{OutboundEntityType::customer, id}.key(), c);
        }
    }
    co_return out;
}

// ---- repository ----

OutboundQueueRepositoryImpl::OutboundQueueRepositoryImpl(std::shared_ptr<OutboundLocalDataSource> local) : local_(std::move(local)) {}

QCoro::Task<std::optional<OutboundOperation>> OutboundQueueRepositoryImpl::byId(QString operationId) {
    auto r = co_await local_->operations()->getByOperationId(operationId);
    co_return decodeOne(r);
}

QCoro::Task<std::optional<OutboundOperation>> OutboundQueueRepositoryImpl::byDeduplicationKey(QString key) {
    auto r = co_await local_->operations()->getByDeduplicationKey(key);
    co_return decodeOne(r);
}

QCoro::Task<QList<OutboundOperation>> OutboundQueueRepositoryImpl::loadByIds(QSet<QString> operationIds) {
    if (operationIds.isEmpty()) co_return QList<OutboundOperation>{};
    // The set has no defined order, so the ids go to the query in no particular order.
    auto rows = co_await local_->operations()->getByOperationIds(QStringList(operationIds.begin(), operationIds.end()));
    co_return decode(rows);
}

// The stored form decides the route. A record that is running or still names a lease owner goes
// through the plain save; one that is neither is handed to commitResult as the outcome of a run.
QCoro::Task<void> OutboundQueueRepositoryImpl::save(OutboundOperation operation) {
    auto record = toRecord(operation);
    if (record.status == OutboundOperationStatus::running || record.leaseOwner) {
        co_await local_->operations()->save(record);
    } else {
        co_await local_->operations()->commitResult(record);
    }
}

// Hands the whole list to the DAO in a single call and does not make the running-or-leased choice
// that save makes for one operation.
QCoro::Task<void> OutboundQueueRepositoryImpl::saveAll(QList<OutboundOperation> operations) {
    if (operations.isEmpty()) co_return;
    OutboundRecords records;
    records.reserve(operations.size());
    for (const auto& op : operations) records.push_back(toRecord(op));
    co_await local_->operations()->saveAll(records);
}

QCoro::Task<std::optional<OutboundOperation>> OutboundQueueRepositoryImpl::claim(std::chrono::milliseconds lease, QDateTime now, QString operationId,
                                                                                 QString owner) {
    const qint64 nowMs = toMs(now);
    // The lease end is absolute: at nowMs 1000 a lease of 500 ms is stored as 1500. Both values
    // come from the caller's `now`, so the lease does not depend on when the transaction gets to
    // run.
    auto r = co_await local_->claim(operationId, owner, nowMs, nowMs + lease.count());
    co_return decodeOne(r);
}

QCoro::Task<int> OutboundQueueRepositoryImpl::releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive) {
    const int n = co_await local_->releaseExpiredLeases(companyId, toMs(now), releaseActive);
    co_return n;
}

QCoro::Task<int> OutboundQueueRepositoryImpl::releaseLeasesOf(QString companyId, QDateTime now, QSet<QString> owners) {
    const int n = co_await local_->releaseLeasesOf(companyId, toMs(now), std::move(owners));
    co_return n;
}

QCoro::Task<QList<OutboundOperation>> OutboundQueueRepositoryImpl::loadSchedulable(QString companyId) {
    auto rows = co_await local_->operations()->getByStatuses(companyId, schedulableStatuses());
    co_return decode(rows);
}

QCoro::Task<QList<OutboundOperation>> OutboundQueueRepositoryImpl::loadUnresolved(QString companyId) {
    auto rows = co_await local_->operations()->getByStatuses(companyId, OutboundOperationDao::unresolvedStatuses());
    co_return decode(rows);
}

QCoro::Task<QList<OutboundOperation>> OutboundQueueRepositoryImpl::loadTerminal(QString companyId) {
    auto rows = co_await local_->operations()->getByStatuses(companyId, terminalStatuses());
    co_return decode(rows);
}

QCoro::Task<int> OutboundQueueRepositoryImpl::purgeTerminalBefore(QString companyId, QDateTime before) {
    const int n = co_await local_->operations()->purgeBefore(companyId, toMs(before));
    co_return n;
}

QCoro::Task<QHash<QString, QDateTime>> OutboundQueueRepositoryImpl::historyRootBirths(QString companyId) {
    auto births = co_await local_->operations()->historyRootBirths(companyId);
    QHash<QString, QDateTime> out;
    for (auto it = births.cbegin(); it != births.cend(); ++it) out.insert(it.key(), outboundInstantFromMs(it.value()));
    co_return out;
}

QCoro::Task<OutboundConfirmations> OutboundQueueRepositoryImpl::entityConfirmations(QList<EntityExistsDependency> dependencies) {
    auto out = co_await local_->entityConfirmations(std::move(dependencies));
    co_return out;
}

Subscription OutboundQueueRepositoryImpl::changes(std::function<void()> onChange, std::function<void(std::exception_ptr)> onError) {
    // The flag that comes with the event is ignored: a listener learns that something changed, not
    // what, and has to load again. An empty onChange is skipped, since calling an empty
    // std::function throws.
    return local_->operations()->watch().listen([onChange](const bool&) {
        if (onChange) onChange();
    },
                                                std::move(onError));
}

// Answers with the subset of the given ids that have unresolved work of the matching kinds. Empty
// ids are dropped first, and if none are left no query is made.
QCoro::Task<QSet<QString>> QueuePendingMutationReader::pendingAmong(PendingMutationKind kind, QStringList entityIds) {
    QStringList ids;
    for (const auto& id : entityIds)
        if (!id.isEmpty()) ids.push_back(id);
    QSet<QString> out;
    if (ids.isEmpty()) co_return out;
    QList<OutboundOperationKind> kinds;
    switch (kind) {
    // An order is pending through its creation, edit or deletion, while customers and products are
    // pending only through their creation.
    case PendingMutationKind::order: kinds = {OutboundOperationKind::orderCreate, OutboundOperationKind::orderEdit, OutboundOperationKind::orderDelete}; break;
    case PendingMutationKind::customer: kinds = {OutboundOperationKind::customerCreate}; break;
    case PendingMutationKind::product: kinds = {OutboundOperationKind::productCreate}; break;
    }
    // There is one query per operation kind. The set merges the answers, so an order with both an
    // unresolved creation and an unresolved edit appears once.
    for (auto k : kinds) {
        auto rows = co_await dao_->getByEntityIds(ids, OutboundOperationDao::unresolvedStatuses(), k);
        for (const auto& r : rows) out.insert(r.entityId);
    }
    co_return out;
}

}  // namespace tovix
