/*
 * Finds and rewrites the SQLite rows that name a local customer when a server customer takes its
 * place or the local one is dropped. The coroutines copy their arguments into a closure and hand
 * it to db_, while the static methods do the work on a session. Both rewrites take the orders from
 * unsentOrdersOf(), raise localRevision, store the order and then restamp its queued operations
 * with the same number, so order and queue stay in step.
 */
#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/sync_engine/domain/repositories/customer_outbound_repository.h"
#include "features/sync_engine/data/outbound_kinds.h"

namespace tovix {

using K = OutboundOperationKind;

namespace {

// A stored deletion time of 0 counts as not deleted.
bool isDeleted(const CustomerSnapshot& c) { return c.deletedAt && *c.deletedAt != 0; }

// Trimming removes the space left by a missing part: no first name and last name "Lee" give "Lee".
// With both missing the result is empty.
QString fullNameOf(const CustomerSnapshot& c) {
    return (c.firstName.value_or(QString()) + QLatin1Char(' ') + c.lastName.value_or(QString())).trimmed();
}


}  // namespace

CustomerOutboundLocalDataSource::CustomerOutboundLocalDataSource(TovixSqliteDatabase& db, CustomerDao& customers)
    : db_(db), customers_(customers) {}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerOutboundLocalDataSource::get(QString customerId) {
    auto reading = customers_.get(customerId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerOutboundLocalDataSource::serverCustomerByPhone(QString localCustomerId,
                                                                                                    std::optional<QList<QString>> phones) {
    // The patterns only narrow the search in the database; a candidate counts as a match when its
    // normalized numbers share at least one with the local ones.
    const QStringList patterns = CustomerPhoneIdentity::patternsOf(phones);
    if (patterns.isEmpty()) co_return std::nullopt;
    const QSet<QString> local = CustomerPhoneIdentity::normalizeAll(phones);
    auto body = [patterns, localCustomerId, local](sql::Session& s) -> std::optional<CustomerSnapshot> {
        const QList<CustomerSnapshot> candidates = CustomerDao::searchByPhonePatterns(s, patterns);
        QStringList ids;
        for (const auto& c : candidates) ids.push_back(c.id.value_or(QString()));
        // Customers whose own create is still unresolved, left out below because the server has
        // not settled them yet.
        QSet<QString> unsent;
        for (const auto& r : OutboundOperationDao::getByEntityIds(s, ids, OutboundOperationDao::unresolvedStatuses(), K::customerCreate)) {
            unsent.insert(r.entityId);
        }
        for (const auto& c : candidates) {
            const QString id = c.id.value_or(QString());
            // Passes over the local customer itself and rows without an id, without a server
            // confirmation or marked deleted. The first remaining candidate that shares a number
            // wins.
            if (id.isEmpty() || id == localCustomerId || unsent.contains(id) || !c.serverConfirmedAtMs || isDeleted(c)) continue;
            if (CustomerPhoneIdentity::normalizeAll(c.phoneNumbers).intersects(local)) return c;
        }
        return std::nullopt;
    };
    co_return co_await db_.run(std::move(body));
}

// Orders named by create or edit operations, together with parked baskets. The set drops an order
// found both ways, and sorting gives a stable order, which QSet does not.
QList<OrderSnapshot> CustomerOutboundLocalDataSource::rewritableOrders(sql::Session& s) {
    QSet<QString> ids = OutboundOperationDao::getEntityIds(s, {K::orderCreate, K::orderEdit});
    for (const auto& id : OrderDao::getParkedBasketIds(s)) ids.insert(id);
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return OrderDao::hydrateIds(s, list);
}

QList<OrderSnapshot> CustomerOutboundLocalDataSource::unsentOrdersOf(sql::Session& s, const QString& customerId) {
    // An empty id would otherwise match orders that store an empty customer id.
    if (customerId.isEmpty()) return {};
    QList<OrderSnapshot> out;
    for (auto& order : rewritableOrders(s)) {
        // Orders without a detail are left out, so callers may dereference orderDetail unchecked.
        if (order.orderDetail && order.orderDetail->customerId == customerId) out.push_back(std::move(order));
    }
    return out;
}

QCoro::Task<QList<OrderSnapshot>> CustomerOutboundLocalDataSource::unsentOrdersOf(QString customerId) {
    auto body = [customerId](sql::Session& s) { return unsentOrdersOf(s, customerId); };
    co_return co_await db_.run(std::move(body));
}

// Operations without a status, or with a terminal one, keep their old revision. If an order goes
// from revision 4 to 5, its open operations get sourceRevision 5.
void CustomerOutboundLocalDataSource::restampOrderOperations(sql::Session& s, const QString& orderId, qint64 revision) {
    OutboundRecords changed;
    for (auto r : OutboundOperationDao::getByEntityId(s, orderId)) {
        if (!isOrderKind(r.kind) || !r.status || isTerminal(*r.status)) continue;
        r.sourceRevision = revision;
        changed.push_back(std::move(r));
    }
    OutboundOperationDao::saveAll(s, changed);
}

void CustomerOutboundLocalDataSource::detachFromOrders(sql::Session& s, const QString& customerId) {
    if (customerId.isEmpty()) return;
    // Callers may pass a plain session, so the steps get their own transaction here; called
    // through the coroutine, it is nested in the one opened by db_.
    s.transaction([&](sql::Session& tx) {
        for (auto order : unsentOrdersOf(tx, customerId)) {
            order.orderDetail->customerId.reset();
            order.orderDetail->customer.reset();
            order.localRevision += 1;
            OrderDao::putAll(tx, {order});
            restampOrderOperations(tx, order.id.value_or(QString()), order.localRevision);
        }
        CustomerDao::deleteByIds(tx, {customerId});
        OutboundRecords changed;
        for (auto r : OutboundOperationDao::referencing(tx, customerId)) {
            // The size before and after tells whether a dependency was removed, so untouched
            // operations are not written again.
            const auto before = r.dependencies.size();
            // The customer's row is deleted above, so no operation may go on depending on it.
            r.dependencies.removeIf([&](const OutboundDependencyRecord& d) {
                const auto* e = d.asEntity();
                return e && e->entityType == OutboundEntityType::customer && e->entityId == customerId;
            });
            if (r.dependencies.size() != before) changed.push_back(std::move(r));
        }
        OutboundOperationDao::saveAll(tx, changed);
    });
}

QCoro::Task<void> CustomerOutboundLocalDataSource::detachFromOrders(QString customerId) {
    auto body = [customerId](sql::Session& s) { detachFromOrders(s, customerId); };
    co_await db_.transaction(std::move(body));
}

// The accepted operation is saved on each path, even when there is no customer to rewrite. Orders,
// debts and other operations are touched only when the two ids differ and at least one of the rows
// exists.
QCoro::Task<void> CustomerOutboundLocalDataSource::acceptServerCustomer(OutboundOperationRecord accepted, QString localId, QString serverId) {
    auto body = [accepted, localId, serverId](sql::Session& s) {
        if (localId.isEmpty() || serverId.isEmpty()) {
            OutboundOperationDao::saveAll(s, {accepted});
            return;
        }
        const auto local = CustomerDao::find(s, localId);
        // With equal ids the single row is already held in local, so server stays empty and the
        // equal-id branch below picks it up.
        const auto server = localId == serverId ? std::nullopt : CustomerDao::find(s, serverId);
        if (!local && !server) {
            OutboundOperationDao::saveAll(s, {accepted});
            return;
        }
        CustomerSnapshot keep;
        // An existing server row wins over the local data. Without one, local is certain to be
        // set, since the case of neither was handled above, and its data carries on under the
        // server's id.
        if (server) {
            keep = *server;
        } else if (localId == serverId) {
            keep = *local;
        } else {
            keep = *local;
            keep.id = serverId;
            keep.createdOffline = false;
        }
        // A server row that is already confirmed is not written. Otherwise a missing confirmation
        // time is filled from the operation's completion time or, failing that, its last update.
        if (!server || !keep.serverConfirmedAtMs) {
            if (!keep.serverConfirmedAtMs) keep.serverConfirmedAtMs = accepted.completedAtMs.value_or(accepted.updatedAtMs);
            CustomerDao::putAll(s, {keep});
        }
        // With one id for both, the existing references are already right, and going on would
        // delete the kept row as the local one.
        if (localId == serverId) {
            OutboundOperationDao::saveAll(s, {accepted});
            return;
        }
        // Orders and debts of the local customer now name the kept one.
        const QString name = fullNameOf(keep);
        for (auto order : unsentOrdersOf(s, localId)) {
            auto& detail = *order.orderDetail;
            // Starts from the order's own customer record, so fields not set below keep their
            // values.
            OrderCustomerRecord customer = detail.customer.value_or(OrderCustomerRecord{});
            customer.firstName = keep.firstName;
            customer.lastName = keep.lastName;
            customer.name = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
            customer.phoneNumbers = keep.phoneNumbers;
            detail.customerId = serverId;
            detail.customer = customer;
            order.localRevision += 1;
            OrderDao::putAll(s, {order});
            restampOrderOperations(s, order.id.value_or(QString()), order.localRevision);
        }
        ClientDebtCustomerRecord debtCustomer;
        debtCustomer.id = serverId;
        debtCustomer.name = name;
        debtCustomer.firstName = keep.firstName;
        debtCustomer.lastName = keep.lastName;
        ClientDebtDao::reassignCustomer(s, localId, debtCustomer);
        // The kept customer is stored under serverId, so the row under localId has to go or the
        // customer would be there twice.
        CustomerDao::deleteByIds(s, {localId});

        // The passed record goes in first and its stored copy is skipped in the loop, since saving
        // that copy as well could undo the acceptance.
        OutboundRecords save{accepted};
        for (auto r : OutboundOperationDao::referencing(s, localId)) {
            if (r.operationId == accepted.operationId) continue;
            bool changed = false;
            // Another create for the same local customer must follow it to the new id.
            if (r.kind == K::customerCreate && r.entityId == localId) {
                r.entityId = serverId;
                changed = true;
            }
            // With local id "a1" and server id "77", a dependency on customer "a1" becomes one on
            // "77"; dependencies on other entities stay as they are.
            for (auto& d : r.dependencies) {
                const auto* e = d.asEntity();
                if (e && e->entityType == OutboundEntityType::customer && e->entityId == localId) {
                    d = OutboundDependencyRecord::entity(OutboundEntityType::customer, serverId);
                    changed = true;
                }
            }
            if (changed) save.push_back(std::move(r));
        }
        OutboundOperationDao::saveAll(s, save);
    };
    co_await db_.transaction(std::move(body));
}

}  // namespace tovix
