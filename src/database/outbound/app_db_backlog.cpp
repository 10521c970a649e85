/*
 * Works out what the legacy store still owes the server and keeps that store in step while SQLite
 * takes over. The backlog joins two sources, the unsent operations whose keys SQLite does not have
 * and the objects whose own status is unsent, and can leave out marked rows SQLite already holds.
 * Other methods list unsent or unqueued ids, set marks once something is queued, and delete,
 * re-key or mirror legacy objects. A closed legacy store is an ordinary case throughout: lists
 * come back empty and writes to it are skipped. Failures to delete, re-key or mirror are logged
 * here rather than thrown.
 */
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "database/app_db.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/customer/isar_customer.h"
#include "database/mappers/deep_copy.h"
#include "database/order/isar_order.h"
#include "database/outbound/legacy_outbound_operation_record_mapper.h"
#include "database/outbound/legacy_unsent_marks.h"
#include "database/product/isar_product.h"

namespace tovix::legacy {

namespace {

// The unsent texts come from legacyUnsentStatuses(), so the three order statuses are judged by one
// list. The property name has to be spelled as it is stored.
LegacyFilter unsentStatusOf(const char* property) {
    return LegacyFilter::anyOf(property, legacyUnsentStatuses());
}

// Any of the three statuses unsent; with `widened`, also an order whose error type is set.
LegacyFilter unsentOrders(const std::optional<QString>& companyId, bool widened) {
    std::vector<LegacyFilter> any{unsentStatusOf("syncStatus"), unsentStatusOf("editStatus"), unsentStatusOf("deleteStatus")};
    if (widened)
        any.push_back(!IsarOrderQueryFilter::errorTypeIsNull() && !IsarOrderQueryFilter::errorTypeEqualTo(QString()));
    LegacyFilter unsent = LegacyFilter::anyOf(std::move(any));
    // Only nullopt lifts the company limit. A present but empty id still limits the search, to
    // orders whose company text is empty.
    return companyId ? IsarOrderQueryFilter::companyIdEqualTo(*companyId) && unsent : unsent;
}

// Keeps the first of repeated ids and the order of the objects, and drops absent and empty ones:
// "a", "", "b", "a" give "a", "b".
template <class Legacy>
QStringList presentIds(const QList<Legacy>& objects) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& o : objects) {
        if (!o.id || o.id->isEmpty() || seen.contains(*o.id)) continue;
        seen.insert(*o.id);
        out.push_back(*o.id);
    }
    return out;
}

QString idSetText(const QSet<QString>& ids) {
    // The order of a QSet can change from run to run, so the ids are sorted to give the same set
    // the same log text: {a, b}, or {} for none.
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    return QLatin1Char('{') + sorted.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// The text the legacy mirror stores. There is no default case, so a compiler can point out an
// enumerator added later; until it is handled, it falls to the last return and reads SUCCESS.
QString bookmarkSyncText(BookmarkSync sync) {
    switch (sync) {
    case BookmarkSync::process: return QStringLiteral("PROCESS");
    case BookmarkSync::fail: return QStringLiteral("FAIL");
    case BookmarkSync::success: break;
    }
    return QStringLiteral("SUCCESS");
}

QString bookmarkOpText(BookmarkOp op) {
    switch (op) {
    case BookmarkOp::create: return QStringLiteral("create");
    // The underscore just avoids the C++ keyword; the stored text is plain "delete".
    case BookmarkOp::delete_: return QStringLiteral("delete");
    case BookmarkOp::reorder: return QStringLiteral("reorder");
    case BookmarkOp::none: break;
    }
    return QStringLiteral("none");
}

}  // namespace

// With excludeHeldRows, a marked row is reported only when SQLite has no row of its id. Rows named
// by a waiting operation are reported either way, since that operation itself is not in SQLite
// yet.
QCoro::Task<LegacyBacklog> AppDB::legacyBacklog(bool excludeHeldRows) {
    LegacyBacklog out;
    if (!store_) co_return out;
    const QList<IsarOutboundOperation> unsent = isarOutboundOperations(*store_).find(IsarOutboundOperationQueryFilter::unsent());
    QSet<QString> queued;
    if (!unsent.isEmpty()) {
        QStringList keys;
        for (const auto& op : unsent) keys.push_back(op.deduplicationKey);
        // The keys are captured by value, so the body does not depend on this coroutine's locals
        // when the database runs it.
        auto body = [keys](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKeys(s, keys); };
        auto reading = database_->run(std::move(body));
        for (const auto& r : co_await std::move(reading)) queued.insert(r.deduplicationKey);
    }
    QList<OutboundOperationRecord> kept;
    for (const auto& op : unsent) {
        if (op.deduplicationKey.isEmpty() || queued.contains(op.deduplicationKey)) continue;
        // An operation that cannot be turned into a SQLite record names no rows here; its order or
        // customer can still enter the backlog by its own status below.
        if (auto r = LegacyOutboundOperationRecordMapper::toSqliteRecord(op)) kept.push_back(*r);
    }
    const NamedRows named = rowsNamedBy(kept);
    out.operationKeys = named.operationKeys;
    out.productIds = named.productIds;
    out.orderIds = named.orderIds;
    out.customerIds = named.customerIds;

    // Widened and across companies: an order with an error type counts even if none of its three
    // statuses is unsent.
    const QStringList orders = presentIds(isarOrders(*store_).find(unsentOrders(std::nullopt, true)));
    const QStringList customers = presentIds(isarCustomers(*store_).find(IsarCustomerQueryFilter::unsent()));
    const QStringList products = presentIds(isarProducts(*store_).find(IsarProductQueryFilter::unsent()));
    // Nothing is marked, so what the operations named is the whole answer and the second database
    // read is spared.
    if (orders.isEmpty() && customers.isEmpty() && products.isEmpty()) co_return out;
    if (!excludeHeldRows) {
        for (const auto& id : products) out.productIds.insert(id);
        for (const auto& id : orders) out.orderIds.insert(id);
        for (const auto& id : customers) out.customerIds.insert(id);
        co_return out;
    }
    struct Held {
        QSet<QString> products, orders, customers;
    };
    // The tables are read in one body, and a table's ids are fetched just when there is a marked
    // row to compare with them.
    auto body = [hasProducts = !products.isEmpty(), hasOrders = !orders.isEmpty(), hasCustomers = !customers.isEmpty()](sql::Session& s) {
        Held held;
        if (hasProducts) held.products = ProductDao::getIds(s);
        if (hasOrders) held.orders = OrderDao::getIds(s);
        if (hasCustomers) held.customers = CustomerDao::getIds(s);
        return held;
    };
    auto reading = database_->run(std::move(body));
    const Held held = co_await std::move(reading);
    for (const auto& id : products)
        if (!held.products.contains(id)) out.productIds.insert(id);
    for (const auto& id : orders)
        if (!held.orders.contains(id)) out.orderIds.insert(id);
    for (const auto& id : customers)
        if (!held.customers.contains(id)) out.customerIds.insert(id);
    co_return out;
}

QCoro::Task<QSet<QString>> AppDB::ordersOwedToTheServer() {
    if (!migrationInProgress_) co_return QSet<QString>{};
    // False, so orders SQLite already holds are counted too: having the row does not mean the
    // server has the sale. Outside a migration the answer is empty without a read.
    const LegacyBacklog backlog = co_await legacyBacklog(false);
    co_return backlog.orderIds;
}

QCoro::Task<QList<LegacyUnsentOrderRow>> AppDB::getLegacyUnsentOrders(QString companyId) {
    QList<LegacyUnsentOrderRow> out;
    if (!store_) co_return out;
    // Not widened: an error type alone does not bring an order into this list, though it does into
    // the backlog.
    for (const IsarOrder& o : isarOrders(*store_).find(unsentOrders(companyId, false))) {
        if (!o.id || o.id->isEmpty()) continue;
        out.push_back({*o.id, o.syncStatus, o.editStatus, o.deleteStatus});
    }
    co_return out;
}

QCoro::Task<QStringList> AppDB::getLegacyUnsentCustomerIds(QString companyId) {
    QStringList out;
    if (!store_) co_return out;
    for (const IsarCustomer& c : isarCustomers(*store_).find(IsarCustomerQueryFilter::unsent(companyId)))
        if (c.id && !c.id->isEmpty()) out.push_back(*c.id);
    co_return out;
}

QCoro::Task<void> AppDB::markLegacyOrdersQueued(QSet<QString> orderIds) {
    if (orderIds.isEmpty() || !store_) co_return;
    // One write covers the whole set. An empty set has returned above, so no write is opened for
    // nothing.
    store_->writeTxn([&] { markLegacyOrdersQueuedInTxn(*store_, orderIds); });
}

QCoro::Task<void> AppDB::markLegacyCustomersQueued(QSet<QString> customerIds) {
    if (customerIds.isEmpty() || !store_) co_return;
    store_->writeTxn([&] { markLegacyCustomersQueuedInTxn(*store_, customerIds); });
}

namespace {

// Deletes the objects of the ids whose own id is one of them, in one write; false (logged) when
// the write fails.
template <class Legacy>
bool forgetLegacy(LegacyObjectStore* store, const QStringList& ids, const QString& label) {
    QSet<QString> wanted;
    for (const auto& id : ids)
        if (!id.isEmpty()) wanted.insert(id);
    // Nothing to delete counts as success, so callers may pass an empty list or run without a
    // legacy store.
    if (wanted.isEmpty() || !store) return true;
    try {
        store->writeTxn([&] {
            LegacyCollection<Legacy> collection(*store);
            QList<std::int64_t> keys;
            for (const auto& id : wanted) keys.push_back(fastHash(id));
            QList<std::int64_t> gone;
            // The key is a hash, so the object found under it may belong to another id. Comparing
            // the text id keeps such an object from being deleted.
            for (const auto& found : collection.getAll(keys))
                if (found && found->id && wanted.contains(*found->id)) gone.push_back(fastHash(*found->id));
            collection.deleteAll(gone);
        });
        return true;
    } catch (...) {
        Log::e(label + idSetText(wanted) + QStringLiteral(" stayed in the legacy store"), std::current_exception());
        return false;
    }
}

}  // namespace

QCoro::Task<bool> AppDB::forgetLegacyCustomers(QStringList ids) {
    co_return forgetLegacy<IsarCustomer>(store_.get(), ids, QStringLiteral("AppDB: the legacy customers "));
}

QCoro::Task<bool> AppDB::forgetLegacyClientDebts(QStringList ids) {
    co_return forgetLegacy<IsarClientDebt>(store_.get(), ids, QStringLiteral("AppDB: the legacy client debts "));
}

QCoro::Task<bool> AppDB::changeLegacyClientDebtId(QString oldId, QString newId, ClientDebtCustomerRecord customer) {
    // True here means there was nothing to move, not that a debt was changed.
    if (oldId.isEmpty() || newId.isEmpty() || !store_) co_return true;
    try {
        store_->writeTxn([&] {
            auto debts = isarClientDebts(*store_);
            auto found = debts.get(fastHash(oldId));
            // Leaves just the lambda, so a debt that is not there, or a different one under the
            // same hash, also ends in true.
            if (!found || found->id != oldId) return;
            // The object key comes from the text id, so a new id means a new key. Without this
            // removal the debt would stand under both ids; with both steps in one write, the old
            // one does not go without the new one being stored.
            debts.remove(fastHash(oldId));
            IsarClientDebt moved = *found;
            moved.id = newId;
            // Built from scratch, so nothing of the debt's former customer is carried over.
            CustomerIsar owner;
            copyDeep(owner, customer);
            moved.customer = owner;
            debts.put(moved);
        });
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("AppDB: the legacy client debt ") + oldId + QStringLiteral(" stayed under its id"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<QSet<QString>> AppDB::unqueuedLegacyOrderIds() {
    if (!store_) co_return QSet<QString>{};
    // Goes by the three statuses alone; an error type does not make an order count here.
    const QStringList ids = presentIds(isarOrders(*store_).find(unsentOrders(std::nullopt, false)));
    if (ids.isEmpty()) co_return QSet<QString>{};
    auto body = [ids](sql::Session& s) {
        const QSet<QString> held = OrderDao::getIds(s);
        QSet<QString> out;
        for (const auto& id : ids)
            if (held.contains(id) && OutboundOperationDao::referencing(s, id).isEmpty()) out.insert(id);
        return out;
    };
    auto reading = database_->run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QSet<QString>> AppDB::unqueuedLegacyCustomerIds() {
    if (!store_) co_return QSet<QString>{};
    const QStringList ids = presentIds(isarCustomers(*store_).find(IsarCustomerQueryFilter::unsent()));
    if (ids.isEmpty()) co_return QSet<QString>{};
    auto body = [ids](sql::Session& s) {
        QSet<QString> held;
        // Asks for just the marked ids, where the order version reads the ids of the whole table.
        for (const auto& c : CustomerDao::getAll(s, ids))
            if (c.id) held.insert(*c.id);
        QSet<QString> out;
        for (const auto& id : ids)
            if (held.contains(id) && OutboundOperationDao::referencing(s, id).isEmpty()) out.insert(id);
        return out;
    };
    auto reading = database_->run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<void> AppDB::replaceCompanyBookmarks(QString companyId, QList<CompanyBookmarkSnapshot> bookmarks) {
    auto writing = database_->companyBookmarkDao().replaceForCompany(companyId, bookmarks);
    // SQLite is written first and its failure reaches the caller before the mirror is touched. A
    // failure of the mirror below is merely logged, as the bookmarks are already saved.
    co_await std::move(writing);
    if (!store_) co_return;
    try {
        QList<IsarCompanyBookmark> mirrored;
        for (const auto& b : bookmarks) {
            // This reference is good until the next emplaceBack, which may move the list's
            // elements, so it stays within one turn of the loop.
            IsarCompanyBookmark& m = mirrored.emplaceBack();
            copyDeep(m, b);
            // Set after copyDeep because the mirror keeps these as texts and as milliseconds since
            // the epoch, not as enums and date-times.
            m.syncStatus = bookmarkSyncText(b.syncStatus);
            m.pendingOp = bookmarkOpText(b.pendingOp);
            m.updatedAtMs = b.updatedAt.toMSecsSinceEpoch();
            m.serverUpdatedAtMs = b.serverUpdatedAt.toMSecsSinceEpoch();
        }
        mirrorCompanyBookmarks(*store_, companyId, mirrored);
    } catch (...) {
        Log::e(QStringLiteral("AppDB: the bookmarks of ") + companyId + QStringLiteral(" did not reach the legacy store"),
               std::current_exception());
    }
}

}  // namespace tovix::legacy
