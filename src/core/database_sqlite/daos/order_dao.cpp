#include "core/database_sqlite/daos/order_dao.h"

#include "core/async/pool_release.h"
#include "core/database_sqlite/daos/open_orders.h"
#include "core/database_sqlite/daos/order_rewrite.h"
#include "core/database_sqlite/daos/order_rows.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/json_list.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>

namespace tovix {

namespace {

// The child tables in the order their rows are removed before a rewrite.
constexpr const char* kOwnedTables[] = {
    "order_item_product_promo_shops", "order_item_product_promos", "order_item_product_currency_prices",
    "order_item_product_shop_prices", "order_item_product_shop_stocks", "order_item_product_set_products",
    "order_item_product_custom_fields", "order_item_products", "order_item_seller_roles", "order_item_sellers",
    "order_item_marking_codes", "order_item_marking_code_infos", "order_items", "order_payment_company_payment_types",
    "order_payments", "order_customer_phone_numbers", "order_customers", "order_users", "order_debts", "order_debt_payments",
    "order_skip_field_values", "order_skip_fields", "order_promo_codes"};

constexpr const char* kOrderKindsIn = "('orderCreate', 'orderEdit', 'orderDelete')";
constexpr const char* kEscape = " escape '\\'";

constexpr const char* kListedConditions =
    "(o.future_time is null or o.future_time = '' or o.is_paid = 1 or o.park_status = 'completed' or o.order_type = 'RETURN' "
    "or o.order_type = 'EXCHANGE' or (o.park_status = 'draft' and o.is_paid is null and o.future_time is not null and "
    "o.future_time <> '')) and (o.is_paid = 1 or o.is_paid is null)";

template <class F>
void eachList(OrderRows& r, F&& f) {
    r.forEachList([&](auto tag, const auto& list) { f(tag, const_cast<std::remove_cvref_t<decltype(list)>&>(list)); });
}

std::string inClause(const char* column, qsizetype count) {
    return std::string("\"") + column + "\" IN (" + sqlPlaceholders(count) + ")";
}

template <class T>
QList<typename T::Row> selectOrderRowsIn(sql::Session& s, const char* column, const QStringList& chunk, const char* tail) {
    auto stmt = s.prepare(T::selectSql() + " WHERE " + inClause(column, chunk.size()) + tail);
    bindEach(*stmt, chunk);
    QList<typename T::Row> rows;
    while (stmt->step()) rows.push_back(T::read(*stmt));
    return rows;
}

QStringList idsOf(const QList<OrderTableData>& rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

QStringList uniqueNonEmpty(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& id : ids) {
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        out.push_back(id);
    }
    return out;
}

void deleteChildRows(sql::Session& s, const QStringList& chunk) {
    for (const char* table : kOwnedTables) {
        auto stmt = s.prepare(std::string("DELETE FROM \"") + table + "\" WHERE " + inClause("order_id", chunk.size()));
        bindEach(*stmt, chunk);
        stmt->run();
        s.noteWrite(table);
    }
}

void insertRows(sql::Session& tx, const OrderRows& rows) {
    rows.forEachList([&](auto tag, const auto& list) {
        using T = typename decltype(tag)::Table;
        T::insertAll(tx, list, sql::InsertMode::InsertOrReplace);
    });
}

QStringList selectIds(sql::Session& s, const std::string& sql, const std::vector<sql::SqlValue>& values = {}) {
    auto stmt = s.prepare(sql);
    bindEach(*stmt, values);
    QStringList ids;
    while (stmt->step()) ids.push_back(stmt->text(0));
    return ids;
}

double orZero(const std::optional<double>& v) { return v.value_or(0.0); }

bool isParked(const OrderSnapshot& o) { return o.futureTime && !o.futureTime->isEmpty(); }

// The deleted return's quantities come off the parent's returned quantities of the same
// product, each once, in line order, never below zero; an undone deletion puts them back in the
// same order, each line up to what it sold.
OrderSnapshot withReturnMoved(const OrderSnapshot& parent, const QList<OrderItemRecord>& returned, int sign) {
    if (!parent.orderDetail || !parent.orderDetail->orderItems) return parent;
    QList<OrderItemRecord> lines = *parent.orderDetail->orderItems;
    for (const auto& r : returned) {
        double left = orZero(r.returnedMeasurementValue);
        for (auto& line : lines) {
            if (left <= 0) break;
            if (line.productId != r.productId || orZero(line.measurementValue) <= 0) continue;
            const double had = orZero(line.returnedMeasurementValue);
            const double room = sign > 0 ? had : orZero(line.measurementValue) - had;
            const double moved = std::min(left, room);
            if (moved <= 0) continue;
            line.returnedMeasurementValue = sign > 0 ? had - moved : had + moved;
            left -= moved;
        }
    }
    OrderSnapshot out = parent;
    out.orderDetail->orderItems = std::move(lines);
    return out;
}

void moveSetProducts(sql::Session& s, OrderStockAdjuster& stock, const QString& kitId, double net, const std::optional<QString>& shopId) {
    if (net == 0) return;
    QSet<QString> seen;
    for (const auto& c : stock.kitComponents(s, kitId)) {
        if (!c.productId || c.productId->isEmpty() || seen.contains(*c.productId)) continue;
        seen.insert(*c.productId);
        const auto component = stock.product(s, *c.productId);
        if (!component || component->productTypeId != QLatin1String(kProductTypeProduct)) continue;
        const double amount = orZero(c.measurementValue) * net;
        if (amount == 0) continue;
        stock.moveStock(s, *c.productId, shopId, amount, 0);
    }
}

// What deleting `order` gives back (sign 1) or what undoing the deletion takes back again
// (sign -1): the parent's returned quantities of a return and the stock the order took. Both
// directions read the same order and catalogue, so an undo takes exactly what the deletion gave.
void moveDeletionStock(sql::Session& tx, const OrderSnapshot& order, OrderStockAdjuster& stock, int sign) {
    const QList<OrderItemRecord> lines = order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems
                                                                                            : QList<OrderItemRecord>{};
    if (order.orderType != QLatin1String("SALE") && order.parentId) {
        const auto parents = OrderDao::hydrateIds(tx, {*order.parentId});
        if (!parents.isEmpty()) {
            const OrderSnapshot adjusted = withReturnMoved(parents.first(), lines, sign);
            if (!(adjusted == parents.first())) OrderDao::putAll(tx, {adjusted});
        }
    }

    // Only what the order took comes back: a paid order's net quantities go back to active
    // stock, a parked unpaid one's move back from inactive to active, a draft took nothing.
    const bool parked = isParked(order);
    const bool paid = order.isPaid == true;
    if (!paid && !parked) return;
    const std::optional<QString> shopId = order.orderDetail ? order.orderDetail->shopId : std::nullopt;
    for (const auto& line : lines) {
        const QString productId = line.productId.value_or(QString());
        const auto product = stock.product(tx, productId);
        if (!product) continue;
        const double net = sign * (orZero(line.measurementValue) - orZero(line.returnedMeasurementValue));
        stock.moveStock(tx, productId, shopId, net, paid ? 0.0 : -net);
        if (parked) continue;
        if (product->productTypeId == QLatin1String(kProductTypeKit)) moveSetProducts(tx, stock, productId, net, shopId);
    }
}

struct OrderWatchReading {
    std::vector<std::vector<sql::SqlValue>> operations;
    std::shared_ptr<const OrderRows> rows;
    bool operator==(const OrderWatchReading& o) const {
        if (operations != o.operations) return false;
        if (!rows || !o.rows) return !rows && !o.rows;
        return rows->sameRowsAs(*o.rows);
    }
};

QCoro::Task<OrderWatchReading> readWatched(TovixSqliteDatabase* db, QString orderId) {
    auto body = [orderId](sql::Session& s) {
        OrderWatchReading reading;
        auto ops = s.prepare(std::string("SELECT * FROM \"outbound_operations\" WHERE \"entity_id\" = ? AND \"kind\" IN ") + kOrderKindsIn +
                             " ORDER BY \"operation_id\"");
        ops->bind(1, orderId);
        while (ops->step()) {
            std::vector<sql::SqlValue> row;
            for (int i = 0; i < ops->columnCount(); ++i) row.push_back(ops->value(i));
            reading.operations.push_back(std::move(row));
        }
        auto order = OrderTable::selectOne(s, "WHERE \"id\" = ?", orderId);
        if (order) reading.rows = std::make_shared<const OrderRows>(OrderDao::ownedBy(s, {*order}));
        return reading;
    };
    co_return co_await db->transaction(std::move(body));
}

}  // namespace

std::string OrderSql::next(sql::SqlValue value) {
    values.push_back(std::move(value));
    return "?" + std::to_string(values.size());
}

OrderDao::OrderDao(TovixSqliteDatabase& db) : db_(db), stock_(std::make_shared<CatalogueTableStockAdjuster>()) {
    pendingMutationsAmong = &OrderDao::unresolvedMutationsAmong;
    nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

OrderDao::~OrderDao() = default;

void OrderDao::setStockAdjuster(std::shared_ptr<OrderStockAdjuster> stock) { stock_ = std::move(stock); }

// ---------------------------------------------------------------- writing

void OrderDao::putAll(sql::Session& s, const QList<OrderSnapshot>& snapshots) {
    // One transaction (a savepoint inside the caller's): the old rows never go without the new.
    s.transaction([&](sql::Session& tx) { writeAll(tx, snapshots); });
}

// Inside the caller's transaction. While a savepoint is open every page a statement changes is
// kept in the in-memory statement journal, which each statement's end walks from its start: a
// page of thousands of orders written under one more savepoint than it needs grew slower with
// every order already written.
void OrderDao::writeAll(sql::Session& tx, const QList<OrderSnapshot>& snapshots, const QSet<QString>& unstored) {
    if (snapshots.isEmpty()) return;
    const auto idless = std::count_if(snapshots.begin(), snapshots.end(), [](const OrderSnapshot& o) { return !o.id || o.id->isEmpty(); });
    if (idless > 0) Log::w(QStringLiteral("OrderDao: %1 order(s) without an id were not written").arg(idless));
    LatestOrders latest = OrderRows::latestById(snapshots);
    if (latest.isEmpty()) return;
    {
        QStringList unconfirmed;
        for (const auto& id : latest.ids) {
            if (!latest.byId[id].serverConfirmedAtMs) unconfirmed.push_back(id);
        }
        for (const auto& chunk : splitIntoSqlChunks(unconfirmed)) {
            auto stmt = tx.prepare("SELECT \"id\", \"server_confirmed_at_ms\" FROM \"orders\" WHERE " + inClause("id", chunk.size()) +
                                   " AND \"server_confirmed_at_ms\" IS NOT NULL");
            bindEach(*stmt, chunk);
            while (stmt->step()) latest.byId[stmt->text(0)].serverConfirmedAtMs = stmt->int64(1);
        }
        // One stored order (a scan, a payment) is written over its stored rows.
        if (latest.ids.size() == 1) {
            OrderRows rows;
            rows.addOrder(latest.ids.front(), latest.byId[latest.ids.front()]);
            if (rewriteStoredOrder(tx, rows)) return;
        }
        QStringList stored;
        for (const auto& id : latest.ids) {
            if (!unstored.contains(id)) stored.push_back(id);
        }
        for (const auto& chunk : splitIntoSqlChunks(stored)) deleteChildRows(tx, chunk);
        auto groups = OrderRows::groupsOf(latest);
        OrderRows group;
        while (groups.next(group)) insertRows(tx, group);
    }
}

int OrderDao::deleteIds(sql::Session& s, const QStringList& ids) {
    int deleted = 0;
    s.transaction([&](sql::Session& tx) {
        for (const auto& chunk : splitIntoSqlChunks(ids)) {
            deleteChildRows(tx, chunk);
            auto stmt = tx.prepare("DELETE FROM \"orders\" WHERE " + inClause("id", chunk.size()));
            bindEach(*stmt, chunk);
            deleted += stmt->run();
            tx.noteWrite("orders", true);
        }
    });
    return deleted;
}

int OrderDao::clear(sql::Session& s) {
    return s.transaction([](sql::Session& tx) {
        for (const char* table : kOwnedTables) {
            tx.execute(std::string("DELETE FROM \"") + table + "\"");
            tx.noteWrite(table);
        }
        return OrderTable::deleteAll(tx);
    });
}

void OrderDao::clearExcept(sql::Session& s, const QSet<QString>& keep) {
    if (keep.isEmpty()) {
        clear(s);
        return;
    }
    s.transaction([&](sql::Session& tx) {
        QStringList gone;
        for (const auto& id : getIds(tx)) {
            if (!keep.contains(id)) gone.push_back(id);
        }
        deleteIds(tx, gone);
    });
}

QSet<QString> OrderDao::getIds(sql::Session& s) {
    const QStringList ids = selectIds(s, "SELECT \"id\" FROM \"orders\"");
    return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<void> OrderDao::addUpdate(std::optional<OrderSnapshot> snapshot) {
    if (!snapshot) co_return;
    QList<OrderSnapshot> one(1, *snapshot);
    auto body = [one](sql::Session& s) { putAll(s, one); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OrderDao::addUpdateBulk(QList<OrderSnapshot> snapshots) {
    if (snapshots.isEmpty()) co_return;
    auto body = [snapshots](sql::Session& s) { putAll(s, snapshots); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OrderDao::put(OrderSnapshot snapshot) {
    QList<OrderSnapshot> one(1, snapshot);
    auto body = [one](sql::Session& s) { putAll(s, one); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> OrderDao::putAll(QList<OrderSnapshot> snapshots) {
    auto body = [snapshots](sql::Session& s) { putAll(s, snapshots); };
    co_await db_.run(std::move(body));
}

QCoro::Task<bool> OrderDao::importAll(QList<OrderSnapshot> snapshots) {
    if (snapshots.isEmpty()) co_return true;
    try {
        auto body = [snapshots](sql::Session& s) { putAll(s, snapshots); };
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("import order error"), std::current_exception());
        co_return false;
    }
}

QCoro::Task<int> OrderDao::clear() {
    auto body = [](sql::Session& s) { return clear(s); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> OrderDao::clearExcept(QSet<QString> keep) {
    auto body = [keep](sql::Session& s) { clearExcept(s, keep); };
    co_await db_.run(std::move(body));
}

QCoro::Task<std::optional<int>> OrderDao::deleteBulk(QStringList ids) {
    if (ids.isEmpty()) co_return 0;
    try {
        auto body = [ids](sql::Session& s) { return deleteIds(s, ids); };
        auto deleting = db_.transaction(std::move(body));
        const int deleted = co_await std::move(deleting);
        co_return deleted;
    } catch (...) {
        Log::e(QStringLiteral("delete order error"), std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<void> OrderDao::deleteById(QString id) {
    auto body = [id](sql::Session& s) { deleteIds(s, {id}); };
    co_await db_.run(std::move(body));
}

// ---------------------------------------------------------------- reading

QList<OrderTableData> OrderDao::byIds(sql::Session& s, const QStringList& ids) {
    QList<OrderTableData> rows;
    for (const auto& chunk : splitIntoSqlChunks(ids)) rows += selectOrderRowsIn<OrderTable>(s, "id", chunk, "");
    return rows;
}

OrderRows OrderDao::ownedBy(sql::Session& s, const QList<OrderTableData>& rows) {
    OrderRows out;
    out.orders = rows;
    const QStringList ids = idsOf(rows);
    eachList(out, [&](auto tag, auto& list) {
        using T = typename decltype(tag)::Table;
        if constexpr (!std::is_same_v<T, OrderTable>) {
            for (const auto& chunk : splitIntoSqlChunks(ids)) list += selectOrderRowsIn<T>(s, "order_id", chunk, " ORDER BY rowid");
        }
    });
    return out;
}

QList<OrderSnapshot> OrderDao::hydrate(sql::Session& s, const QList<OrderTableData>& rows) {
    if (rows.isEmpty()) return {};
    return ownedBy(s, rows).assemble();
}

QList<OrderSnapshot> OrderDao::hydrateIds(sql::Session& s, const QStringList& ids) {
    QList<OrderSnapshot> out;
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        QHash<QString, OrderTableData> found;
        for (auto& r : selectOrderRowsIn<OrderTable>(s, "id", uniqueNonEmpty(chunk), "")) found.insert(r.id, r);
        QList<OrderTableData> ordered;
        for (const auto& id : chunk) {
            auto it = found.constFind(id);
            if (it != found.constEnd()) ordered.push_back(*it);
        }
        out += hydrate(s, ordered);
    }
    return out;
}

std::optional<OrderSnapshot> OrderDao::get(sql::Session& s, const QString& id) {
    auto row = OrderTable::selectOne(s, "WHERE \"id\" = ?", id);
    if (!row) return std::nullopt;
    return hydrate(s, {*row}).value(0);
}

QCoro::Task<std::optional<OrderSnapshot>> OrderDao::get(std::optional<QString> id) {
    if (!id) co_return std::nullopt;
    try {
        auto body = [id = *id](sql::Session& s) { return get(s, id); };
        auto reading = db_.transaction(std::move(body));
        auto found = co_await std::move(reading);
        co_return found;
    } catch (...) {
        Log::e(QStringLiteral("get order error"), std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::hydrateIds(QStringList ids) {
    QList<OrderSnapshot> out;
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        auto body = [chunk](sql::Session& s) { return hydrateIds(s, chunk); };
        out += co_await db_.transaction(std::move(body));
    }
    co_return out;
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::whereRows(std::string where, std::vector<sql::SqlValue> values) {
    auto body = [where, values](sql::Session& s) {
        auto stmt = s.prepare(OrderTable::selectSql() + " WHERE " + where);
        bindEach(*stmt, values);
        QList<OrderTableData> rows;
        while (stmt->step()) rows.push_back(OrderTable::read(*stmt));
        return hydrate(s, rows);
    };
    co_return co_await db_.transaction(std::move(body));
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::getByNumber(QString orderNumber) {
    try {
        std::vector<sql::SqlValue> values(1, sql::SqlValue(orderNumber));
        auto reading = whereRows(std::string("\"order_number\" = ?"), std::move(values));
        auto found = co_await std::move(reading);
        co_return found;
    } catch (...) {
        Log::e(QStringLiteral("get order by number error"), std::current_exception());
        co_return QList<OrderSnapshot>{};
    }
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::getAllOrders() {
    auto body = [](sql::Session& s) { return selectIds(s, "SELECT \"id\" FROM \"orders\" ORDER BY rowid"); };
    const QStringList ids = co_await db_.run(std::move(body));
    co_return co_await hydrateIds(ids);
}

QCoro::Task<QSet<QString>> OrderDao::getIds() {
    auto body = [](sql::Session& s) { return getIds(s); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<qint64> OrderDao::count() {
    auto body = [](sql::Session& s) {
        const auto v = s.scalar("SELECT count(*) FROM \"orders\"");
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(0);
    };
    co_return co_await db_.run(std::move(body));
}

Stream<std::optional<OrderSnapshot>> OrderDao::watchOrder(QString orderId) {
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<OrderWatchReading>()> read = [db, orderId] { return readWatched(db, orderId); };
    return watchReads<OrderWatchReading>(db_, {QStringLiteral("orders"), QStringLiteral("outbound_operations")}, std::move(read))
        .distinct()
        .map([](const OrderWatchReading& r) -> std::optional<OrderSnapshot> {
            if (!r.rows) return std::nullopt;
            return r.rows->assemble().value(0);
        });
}

Stream<QSet<QString>> OrderDao::watchChanges() {
    TovixSqliteDatabase* db = &db_;
    return Stream<QSet<QString>>([db](StreamHandlers<QSet<QString>> h) {
        QSet<QString> tables{QStringLiteral("orders")};
        for (const char* t : kOwnedTables) tables.insert(QString::fromLatin1(t));
        auto onValue = std::move(h.onValue);
        return db->onTablesChanged([tables, onValue](const QSet<QString>& changed) {
            if (onValue && tables.intersects(changed)) onValue(changed);
        });
    });
}

// ---------------------------------------------------------------- merging

QSet<QString> OrderDao::unresolvedMutationsAmong(sql::Session& s, const QStringList& ids) {
    QSet<QString> out;
    for (const auto& chunk : splitIntoSqlChunks(uniqueNonEmpty(ids))) {
        const auto found = selectIds(
            s,
            "SELECT DISTINCT \"entity_id\" FROM \"outbound_operations\" WHERE " + inClause("entity_id", chunk.size()) + " AND \"kind\" IN " +
                kOrderKindsIn + " AND \"status\" IN " + OutboundOperationDao::unresolvedStatusesSqlList(),
            std::vector<sql::SqlValue>(chunk.begin(), chunk.end()));
        for (const auto& id : found) out.insert(id);
    }
    return out;
}

bool OrderDao::createRefusedForGood(sql::Session& s, const QString& orderId) {
    return s.scalar("SELECT 1 FROM \"outbound_operations\" WHERE \"entity_id\" = ? AND \"kind\" = 'orderCreate' AND \"status\" = 'failedPermanent' LIMIT 1",
                    orderId)
        .has_value();
}

namespace {

// The server's orders carry no paid mark: a completed park is a paid sale, whether or not this
// till has it stored (a sign-out wipes the sent ones).
bool soldPark(const OrderSnapshot& o) { return o.parkStatus == QLatin1String("completed"); }

}  // namespace

OrderSnapshot OrderDao::mergeFromServer(const std::optional<OrderSnapshot>& existing, const OrderSnapshot& incoming, qint64 nowMs) {
    OrderSnapshot out = incoming;
    if (existing && existing->serverConfirmedAtMs) out.serverConfirmedAtMs = existing->serverConfirmedAtMs;
    else if (!incoming.serverConfirmedAtMs) out.serverConfirmedAtMs = nowMs;
    if (soldPark(incoming)) out.isPaid = true;
    if (!existing) return out;
    const auto& e = *existing;
    out.createdOffline = e.createdOffline;
    out.localRevision = e.localRevision;
    if (e.errorType) out.errorType = e.errorType;
    if (e.forceEdit) out.forceEdit = e.forceEdit;
    if (e.skipFields) out.skipFields = e.skipFields;
    if (!soldPark(incoming) && e.isPaid) out.isPaid = e.isPaid;
    if (!incoming.eposInfo) out.eposInfo = e.eposInfo;
    if (!incoming.eposLogQty) out.eposLogQty = e.eposLogQty;
    // The server knows nothing of a park: its copy without one leaves the till's.
    if (!incoming.futureTime) out.futureTime = e.futureTime;
    if (!incoming.parkStatus) out.parkStatus = e.parkStatus;
    return out;
}

namespace {

bool unpaidHere(const OrderSnapshot& o) { return o.isPaid == false && !o.deleted.value_or(false); }

// What only the till holds of an unpaid order stays: one open on a sale screen is the screen's,
// and a parked one (its note, sellers, lines, customer and park) exists on the server at most as
// the copy a QR payment's check registered before the park, or none.
bool keptFromServer(const QHash<QString, OrderSnapshot>& stored, const QString& id) {
    const auto it = stored.constFind(id);
    if (it == stored.constEnd()) return false;
    if (!it->isPaid.value_or(false) && open_orders::isOpen(id)) return true;
    return unpaidHere(*it) && it->futureTime && !it->futureTime->isEmpty();
}

}  // namespace

void OrderDao::mergePage(sql::Session& s, const QList<OrderSnapshot>& incoming, const QSet<QString>& owed) const {
    s.transaction([&](sql::Session& tx) {
        QStringList ids;
        for (const auto& o : incoming) {
            if (o.id && !o.id->isEmpty()) ids.push_back(*o.id);
        }
        QHash<QString, OrderSnapshot> stored;
        for (const auto& o : hydrate(tx, byIds(tx, uniqueNonEmpty(ids)))) stored.insert(*o.id, o);
        QSet<QString> pending;
        if (!stored.isEmpty()) {
            pending = pendingMutationsAmong(tx, stored.keys());
            for (const auto& id : owed) {
                if (stored.contains(id)) pending.insert(id);
            }
        }
        const qint64 now = nowMs();
        QList<OrderSnapshot> writes;
        QSet<QString> unstored;
        for (const auto& o : incoming) {
            const QString id = o.id.value_or(QString());
            // A sale screen works on its order, a parked sale waits for the till: the server's copy
            // (a payment's check registered it unpaid, or a withdrawal of its invoices deleted it)
            // waits until the screen lets go or the park is paid or deleted.
            if (keptFromServer(stored, id)) continue;
            const auto it = stored.constFind(id);
            const std::optional<OrderSnapshot> existing = it == stored.constEnd() ? std::nullopt : std::optional<OrderSnapshot>(*it);
            if (id.isEmpty() || !pending.contains(id)) {
                if (!existing) unstored.insert(id);
                writes.push_back(mergeFromServer(existing, o, now));
            } else if (existing && !existing->serverConfirmedAtMs) {
                OrderSnapshot stamped = *existing;
                stamped.serverConfirmedAtMs = o.serverConfirmedAtMs.value_or(now);
                writes.push_back(stamped);
            }
        }
        writeAll(tx, writes, unstored);
    });
}

QCoro::Task<QSet<QString>> OrderDao::owedOrders() const {
    if (!owedElsewhere) co_return QSet<QString>{};
    auto reading = owedElsewhere();
    co_return co_await std::move(reading);
}

QCoro::Task<bool> OrderDao::addBulk(QList<OrderSnapshot> incoming) {
    if (incoming.isEmpty()) co_return true;
    try {
        const QSet<QString> owed = co_await owedOrders();
        // mergePage's own transaction is the whole one: no savepoint around the page's rows.
        auto body = [this, incoming, owed](sql::Session& s) { mergePage(s, incoming, owed); };
        auto writing = db_.run(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("add order error 1"), std::current_exception());
        co_return false;
    }
}

SplitOrders SplitOrders::split(QList<OrderSnapshot> snapshots) {
    for (auto& o : snapshots) {
        if (soldPark(o)) o.isPaid = true;
    }
    SplitOrders out;
    out.idless = std::count_if(snapshots.begin(), snapshots.end(), [](const OrderSnapshot& o) { return !o.id || o.id->isEmpty(); });
    const LatestOrders latest = OrderRows::latestById(snapshots);
    auto rows = std::make_shared<OrderRows>();
    for (const auto& id : latest.ids) rows->addOrder(id, *latest.byId.constFind(id));
    out.rows = std::move(rows);
    out.snapshots = std::move(snapshots);
    return out;
}

namespace {

bool anyOrderStored(sql::Session& s, const QStringList& ids) {
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        auto stmt = s.prepare("SELECT 1 FROM \"orders\" WHERE " + inClause("id", chunk.size()) + " LIMIT 1");
        bindEach(*stmt, chunk);
        if (stmt->step()) return true;
    }
    return false;
}

QStringList splitIdsOf(const OrderRows& rows) {
    QStringList ids;
    ids.reserve(rows.orders.size());
    for (const auto& o : rows.orders) ids.push_back(o.id);
    return ids;
}

// Whether every order of `pages` is new to the store and comes in one page only: then their
// rows are all the rows written and reference only each other.
bool allOrdersNew(sql::Session& s, const QList<SplitOrders>& pages) {
    QStringList ids;
    QSet<QString> seen;
    for (const auto& page : pages) {
        if (page.snapshots.isEmpty()) continue;
        for (const auto& o : page.rows->orders) {
            if (seen.contains(o.id)) return false;
            seen.insert(o.id);
            ids.push_back(o.id);
        }
    }
    return !anyOrderStored(s, ids);
}

}  // namespace

QCoro::Task<bool> OrderDao::addSplit(QList<SplitOrders> pages, std::function<void()> onLogCopy) {
    try {
        const QSet<QString> owed = co_await owedOrders();
        auto body = [this, owed, pages = std::move(pages), onLogCopy = sql::onApplicationThread(std::move(onLogCopy))](sql::Session& s) mutable {
            const bool fresh = !s.inTransaction() && allOrdersNew(s, pages);
            {
                // New orders' rows are made together from each order, so each child row's parent
                // is among them: checking every row against its parent (a look-up and a
                // statement journal each) only slows a first load. The setting changes outside
                // the transaction only, and comes back before any other body runs.
                std::optional<sql::LoweredPragma> unchecked;
                if (fresh) unchecked.emplace(s, "foreign_keys", 0);
                s.noticingLogCopies(onLogCopy, [&] {
                    s.transaction([&](sql::Session& tx) {
                        for (auto& page : pages) {
                            if (page.snapshots.isEmpty()) continue;
                            OrderRows& rows = *page.rows;
                            // A page with a stored order merges as any page does.
                            if (!fresh && anyOrderStored(tx, splitIdsOf(rows))) {
                                mergePage(tx, page.snapshots, owed);
                                continue;
                            }
                            if (page.idless > 0) Log::w(QStringLiteral("OrderDao: %1 order(s) without an id were not written").arg(page.idless));
                            const qint64 now = nowMs();
                            for (auto& o : rows.orders) {
                                if (!o.serverConfirmedAtMs) o.serverConfirmedAtMs = now;
                            }
                            insertRows(tx, rows);
                        }
                    });
                });
            }
            // A write's orders are hundreds of thousands of allocations, freed meanwhile.
            async::releaseInPool(std::move(pages));
        };
        auto writing = db_.run(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(QStringLiteral("add order error 1"), std::current_exception());
        co_return false;
    }
}

namespace {

std::vector<const sql::IndexInfo*> loadIndexes() {
    std::vector<std::string_view> tables{OrderTable::kName};
    for (const char* t : kOwnedTables) tables.push_back(t);
    return secondaryIndexesOf(tables);
}

}  // namespace

// The orders' search texts too: one statement over the loaded table writes them faster than a
// trigger per order.
QCoro::Task<void> OrderDao::suspendIndexesForLoad() {
    auto suspending = db_.transaction([](sql::Session& s) {
        dropIndexes(s, loadIndexes());
        sql::search_index::suspendOrders(s);
        sql::sales_days::suspend(s);
    });
    co_await std::move(suspending);
}

QCoro::Task<void> OrderDao::restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts) {
    // The tables' indexes, the search texts, the sales days and the commit.
    const int total = int(loadIndexes().size()) + 3;
    auto building = db_.transaction([total, report = sql::onApplicationThread(onParts)](sql::Session& s) {
        sql::BuildParts parts(total, report);
        createIndexes(s, loadIndexes(), &parts);
        sql::search_index::resumeOrders(s);
        parts.done();
        sql::sales_days::resume(s);
        parts.done();
    });
    co_await std::move(building);
    if (onParts) onParts(total, total);
}

OrderSkipFieldsRecord OrderDao::mergeSkipFields(const std::optional<OrderSkipFieldsRecord>& stored, const std::optional<SkipFieldsEntity>& update) {
    OrderSkipFieldsRecord out = stored.value_or(OrderSkipFieldsRecord{});
    if (!update) return out;
    const auto& u = *update;
    if (u.measurementValue) out.measurementValue = u.measurementValue;
    if (u.price) out.price = u.price;
    if (u.archive) out.archive = u.archive;
    if (u.sellerAccessToShop) out.sellerAccessToShop = u.sellerAccessToShop;
    if (u.deletedUser) out.deletedUser = u.deletedUser;
    if (u.deletedCustomer) out.deletedCustomer = u.deletedCustomer;
    if (u.deletedCompanyPaymentType) out.deletedCompanyPaymentType = u.deletedCompanyPaymentType;
    if (u.finishedDraft) out.finishedDraft = u.finishedDraft;
    return out;
}

void OrderDao::markChanged(sql::Session& s, const QString& orderId, const std::optional<SkipFieldsEntity>& update) {
    const auto stored = hydrateIds(s, {orderId});
    if (stored.isEmpty()) return;
    OrderSnapshot changed = stored.first();
    changed.skipFields = mergeSkipFields(changed.skipFields, update);
    changed.localRevision += 1;
    putAll(s, {changed});
}

QCoro::Task<void> OrderDao::markChanged(QString orderId, std::optional<SkipFieldsEntity> update) {
    auto body = [orderId, update](sql::Session& s) { markChanged(s, orderId, update); };
    co_await db_.run(std::move(body));
}

// ---------------------------------------------------------------- deleting

void OrderDao::deleteOrder(sql::Session& s, const QString& orderId, OrderStockAdjuster& stock) {
    s.transaction([&](sql::Session& tx) {
        const auto found = hydrateIds(tx, {orderId});
        // A second deletion would give the quantities back twice.
        if (found.isEmpty() || found.first().deleted == true) return;
        const OrderSnapshot order = found.first();
        OrderSnapshot deleted = order;
        deleted.deleted = true;
        deleted.localRevision += 1;
        putAll(tx, {deleted});
        // The server never took the goods of an order whose create it refused for good.
        if (createRefusedForGood(tx, orderId)) return;
        moveDeletionStock(tx, order, stock, 1);
    });
}

void OrderDao::giveBackDeletedGoods(sql::Session& s, const OrderSnapshot& order, OrderStockAdjuster& stock) {
    s.transaction([&](sql::Session& tx) { moveDeletionStock(tx, order, stock, 1); });
}

void OrderDao::takeBackDeletedGoods(sql::Session& s, const OrderSnapshot& order, OrderStockAdjuster& stock) {
    s.transaction([&](sql::Session& tx) { moveDeletionStock(tx, order, stock, -1); });
}

bool OrderDao::deletionGaveBackGoods(sql::Session& s, const OrderSnapshot& order) {
    return order.deleted == true && order.id && !createRefusedForGood(s, *order.id);
}

QCoro::Task<void> OrderDao::deleteOrder(QString orderId) {
    auto body = [orderId, stock = stock_](sql::Session& s) { deleteOrder(s, orderId, *stock); };
    co_await db_.transaction(std::move(body));
}

// ---------------------------------------------------------------- searches

QString OrderDao::likeContains(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

namespace {

std::string scannedNumberLike(OrderSql& q, const QString& scanned) {
    if (scanned.isEmpty()) return {};
    return " or o.order_number_lower like " + q.next(OrderDao::likeContains(scanned.toLower())) + kEscape;
}

bool servedBySearchIndex(const QStringList& texts) {
    return !texts.isEmpty() && std::all_of(texts.begin(), texts.end(), [](const QString& t) { return sql::search_index::canServe(t); });
}

// The orders whose indexed texts hold one of `texts` (lower-cased), or that `orAlso` keeps;
// nothing is narrowed when a text is too short for the index.
void narrowBySearchIndex(OrderSql& q, const QStringList& texts, const std::string& orAlso = {}) {
    if (!servedBySearchIndex(texts)) return;
    QStringList phrases;
    for (const auto& t : texts) phrases.push_back(sql::search_index::matchPhrase(t));
    q.narrowedValues.push_back(sql::SqlValue(phrases.join(QStringLiteral(" OR "))));
    const std::string match = "?" + std::to_string(q.values.size() + q.narrowedValues.size());
    q.narrowed = "(o.rowid in (select rowid from search_index_orders where search_index_orders match " + match + ")" + orAlso + ")";
}

// Where a select of parts takes the search index's narrowing: in each of them.
constexpr const char* kNarrowedHere = " /*narrowed*/";

void narrowBySearchTexts(OrderSql& q, const OrderHistoryQuery& f) {
    if (f.searchText.isEmpty()) return;
    QStringList texts{f.searchText.toLower()};
    if (!f.scannedNumber.isEmpty()) texts.push_back(f.scannedNumber.toLower());
    narrowBySearchIndex(q, texts);
}

std::string placeholdersOf(OrderSql& q, const QStringList& values) {
    std::string out;
    for (const auto& v : values) {
        if (!out.empty()) out += ", ";
        out += q.next(v);
    }
    return out;
}

bool given(const std::optional<QString>& v) { return v && !v->isEmpty(); }

// A parking time is a text that is not empty; written as a range, so that the index of the
// parked orders (their times only) answers it.
constexpr const char* kParkedTime = "o.future_time > ''";

constexpr const char* kParkedBasket =
    "(future_time is not null and future_time <> '' and is_paid = 0 and (deleted is null or deleted = 0))";

}  // namespace

const char* OrderDao::listedConditions() { return kListedConditions; }

namespace {

// The history's selection in its pieces: the conditions every part shares, the period's and the
// condition of the orders of any day (each empty when not asked).
struct HistoryParts {
    OrderSql q;
    std::string where, period, anyDay;
};

// `walked`: the rows are read in the list's order (a page of them): an order's payment types are
// looked up by its id as it comes. Else the orders of the payment types are found from them.
HistoryParts historyParts(const OrderHistoryQuery& f, bool walked) {
    HistoryParts out;
    OrderSql& q = out.q;
    const QString pattern = OrderDao::likeContains(f.searchText.toLower());
    // A till holds one company's orders: its index would pick them all, so the sale-time and
    // search indexes choose the rows.
    std::string w = "+o.company_id = " + q.next(f.companyId);
    const std::string number = q.next(pattern), customer = q.next(pattern), user = q.next(pattern);
    w += " and (o.order_number_lower like " + number + kEscape + scannedNumberLike(q, f.scannedNumber) + " or o.customer_name_lower like " +
         customer + kEscape + " or o.user_name_lower like " + user + kEscape + ")";
    w += std::string(" and ") + kListedConditions;
    w += f.deleted ? " and o.deleted = 1" : " and (o.deleted is null or o.deleted = 0)";
    if (f.minTotal) w += " and o.total_price >= " + q.next(*f.minTotal - 0.00001);
    if (f.maxTotal) w += " and (o.total_price <= " + q.next(*f.maxTotal + 0.00001) + " or (o.total_price is null and o.detail_order_id is not null))";
    if (given(f.userId)) w += " and o.user_id = " + q.next(*f.userId);
    if (f.fiscal == true) w += " and o.epos_qr_code_url is not null and o.epos_qr_code_url <> ''";
    if (f.fiscal == false) w += " and (o.has_epos_info = 0 or o.epos_qr_code_url is null or o.epos_qr_code_url = '')";
    if (given(f.shopIds)) w += " and coalesce(o.shop_id, '') in (" + placeholdersOf(q, f.shopIds->split(QLatin1Char(','))) + ")";
    const bool byPaymentType = given(f.paymentTypeIds);
    if (byPaymentType) {
        const std::string types = placeholdersOf(q, f.paymentTypeIds->split(QLatin1Char(',')));
        w += walked ? " and exists (select 1 from order_payments p where p.order_id = o.id and +p.company_payment_type_id in (" + types + "))"
                    : " and o.id in (select p.order_id from order_payments p where p.company_payment_type_id in (" + types + "))";
    }
    // Beside a payment type too: each filter narrows the list.
    if (given(f.sellerId)) {
        w += " and exists (select 1 from order_item_sellers s where s.order_id = o.id and s.seller_id = " + q.next(*f.sellerId) +
             " and s.rowid = (select min(f.rowid) from order_item_sellers f where f.order_id = s.order_id and f.item_id = s.item_id))";
    }
    if (f.amongIds) w += " and o.id in (select value from json_each(" + q.next(sql::jsonListText(*f.amongIds)) + "))";
    if (f.firstDay && f.lastDay) {
        // The plain range is implied by the day test (a text whose first ten characters lie in
        // the period lies between its first day and the day after its last) and is what the
        // index can answer; those ten characters must be a calendar day, as the rows' day rule has
        // it (date() alone keeps a 30 February, its modifier rolls it over).
        const QString first = f.firstDay->toString(Qt::ISODate), last = f.lastDay->toString(Qt::ISODate);
        const std::string from = q.next(first);
        q.saleTimeFrom = q.values.size() - 1;
        const std::string range = f.throughTable ? "+o.display_sold_at" : "o.display_sold_at";
        out.period = "(" + range + " >= " + from + " and " + range + " < " + q.next(f.lastDay->addDays(1).toString(Qt::ISODate)) +
                     " and substr(o.display_sold_at, 1, 10) between " + q.next(first) + " and " + q.next(last) +
                     " and date(substr(o.display_sold_at, 1, 10), '+0 days') = substr(o.display_sold_at, 1, 10))";
    }
    // Orders of any day are only asked beside a rule of the day: alone they are among the rows.
    if (!out.period.empty() && !f.anyDayIds.isEmpty()) {
        out.anyDay = "o.id in (select value from json_each(" + q.next(sql::jsonListText(f.anyDayIds)) + "))";
    }
    out.where = std::move(w);
    return out;
}

}  // namespace

OrderSql OrderDao::searchOrderRowsSql(const OrderHistoryQuery& f, std::string_view columns) {
    HistoryParts p = historyParts(f, true);
    OrderSql& q = p.q;
    if (!p.period.empty() && !p.anyDay.empty()) {
        // The period or the orders of any day: an OR the sale-time index cannot answer in its
        // order, so the period's part walks that index and the few orders of any day are read by
        // their ids, each part in the list's order, and merged. The parts do not overlap: the
        // period's leaves out those ids (never NULL, as the ids are not).
        const std::string part = "select " + std::string(columns) + ", o.display_sold_at as list_sold_at, o.id as list_id from orders o where " + p.where;
        q.text = part + " and " + p.period + " and not " + p.anyDay + kNarrowedHere + " union all " + part + " and " + p.anyDay + kNarrowedHere +
                 " order by list_sold_at desc, list_id";
    } else {
        std::string w = p.where;
        if (!p.period.empty()) w += " and " + p.period;
        q.text = "select " + std::string(columns) + " from orders o where " + w + " order by o.display_sold_at desc, o.id";
    }
    narrowBySearchTexts(q, f);
    return q;
}

OrderSql OrderDao::searchOrderRowsWhere(const OrderHistoryQuery& f) {
    HistoryParts p = historyParts(f, false);
    OrderSql& q = p.q;
    q.text = p.where;
    if (!p.period.empty()) q.text += " and (" + p.period + (p.anyDay.empty() ? std::string() : " or " + p.anyDay) + ")";
    q.text += kNarrowedHere;
    narrowBySearchTexts(q, f);
    return q;
}

OrderSql OrderDao::draftPostponeIdsSql(const QString& customerId, bool drafts, const QStringList& parkStatuses, const QString& scannedNumber,
                                       const std::optional<QString>& shopId) {
    OrderSql q;
    std::string w = "(o.deleted = 0 or o.deleted is null)";
    if (!parkStatuses.isEmpty()) w += " and o.park_status in (" + placeholdersOf(q, parkStatuses) + ")";
    const std::string number = q.next(likeContains(QString()));
    w += " and (o.order_number_lower like " + number + kEscape + scannedNumberLike(q, scannedNumber) + ")";
    if (drafts) {
        w += " and (o.display_sold_at = '' or o.display_sold_at is null) and (o.is_paid = 0 or o.is_paid is null) and (o.future_time is "
             "null or o.future_time = '') and o.order_type = 'SALE' and exists (select 1 from order_items i where i.order_id = o.id)";
        // A sale whose receipt went to the fiscal service is being finished: never a draft to
        // take over and fiscalise again.
        w += " and o.id not in (select f.order_id from fiscal_refunds f)";
    } else {
        w += std::string(" and ") + kParkedTime;
    }
    if (!customerId.isEmpty()) w += " and o.customer_id = " + q.next(customerId);
    // The parked orders are a few of the shop's: their index chooses the rows, not the shop's.
    if (given(shopId)) w += std::string(drafts ? " and o.shop_id = " : " and +o.shop_id = ") + q.next(*shopId);
    q.text = "select o.id from orders o where " + w + " order by o.created_at desc, o.id";
    return q;
}

OrderSql OrderDao::returnExchangeIdsSql(const std::optional<QString>& customerId, const QString& scannedNumber, const QString& searchText,
                                        const ReturnExchangeWindow& window) {
    OrderSql q;
    const QString lower = searchText.toLower();
    const QString pattern = likeContains(lower);
    QStringList texts;
    if (!searchText.isEmpty()) {
        texts.push_back(lower);
        if (!scannedNumber.isEmpty()) texts.push_back(scannedNumber.toLower());
    }
    const std::string number = q.next(pattern), customer = q.next(pattern);
    const std::string scanned = scannedNumberLike(q, scannedNumber);
    std::string barcode;
    if (!searchText.isEmpty()) {
        QStringList codes{lower};
        if (!scannedNumber.isEmpty()) codes.push_back(scannedNumber.toLower());
        const std::string ph = placeholdersOf(q, codes);
        barcode = " or o.id in (select i.order_id from order_items i where i.product_id in (select p.id from products p where p.barcode_lower "
                  "in (" +
                  ph + ") union select b.product_id from product_barcodes b where b.barcode_lower in (" + ph + ")))";
    }
    std::string w = "(o.order_number_lower like " + number + kEscape + scanned + " or o.customer_name_lower like " + customer + kEscape +
                    barcode + ")";
    w += " and (o.future_time is null or o.future_time = '' or o.park_status = 'completed' or o.park_status = '')";
    w += " and (o.is_paid = 1 or o.is_paid is null)";
    w += " and (o.deleted is null or o.deleted = 0)";
    w += " and o.display_sold_at is not null and o.display_sold_at <> ''";
    // A return gives nothing more back: only what was sold (a sale, an exchange's new lines) is offered.
    w += " and o.order_type in (" + placeholdersOf(q, QStringLiteral("SALE,EXCHANGE").split(QLatin1Char(','))) + ")";
    if (given(customerId)) w += " and o.customer_id = " + q.next(*customerId);
    if (window.startDay) w += " and (date(substr(o.created_at, 1, 10)) is null or substr(o.created_at, 1, 10) >= " + q.next(*window.startDay) + ")";
    if (window.endDay) w += " and (date(substr(o.created_at, 1, 10)) is null or substr(o.created_at, 1, 10) <= " + q.next(*window.endDay) + ")";
    // A text the search index serves picks a few of the shop's orders: the shop's index would
    // read all of them first.
    if (window.shopId) w += std::string(servedBySearchIndex(texts) ? " and +o.shop_id = " : " and o.shop_id = ") + q.next(*window.shopId);
    // A scanned or typed receipt number leads: its order comes before the newer ones whose
    // numbers merely contain it (DEMO-1 before DEMO-10 .. DEMO-19).
    std::string exactFirst;
    if (!searchText.isEmpty()) {
        QStringList exact{lower};
        if (!scannedNumber.isEmpty()) exact.push_back(scannedNumber.toLower());
        exactFirst = "coalesce(o.order_number_lower in (" + placeholdersOf(q, exact) + "), 0) desc, ";
    }
    // Newest first by the time each row shows, the sale's: a sale begun before another may be paid
    // after it, and a sale of this till keeps its beginning in created_at.
    q.text = "select o.id from orders o where " + w + " order by " + exactFirst + "o.display_sold_at desc, o.created_at desc, o.id";
    narrowBySearchIndex(q, texts, barcode);
    return q;
}

// The select with the search index's narrowing put in before the ordering while the index is
// there, its values bound.
sql::Session::Use OrderDao::prepared(sql::Session& s, const OrderSql& query) {
    const bool narrowed = !query.narrowed.empty() && sql::search_index::ready(s);
    std::string text = query.text;
    const std::string marker = kNarrowedHere;
    if (text.find(marker) != std::string::npos) {
        const std::string with = narrowed ? " and " + query.narrowed : std::string();
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size())) text.replace(at, marker.size(), with);
    } else if (narrowed) {
        const auto at = text.rfind(" order by ");
        text.insert(at == std::string::npos ? text.size() : at, " and " + query.narrowed);
    }
    auto stmt = s.prepare(text);
    std::vector<sql::SqlValue> values = query.values;
    if (narrowed) values.insert(values.end(), query.narrowedValues.begin(), query.narrowedValues.end());
    bindEach(*stmt, values);
    return stmt;
}

QList<OrderTableData> OrderDao::selectOrders(sql::Session& s, const OrderSql& query) {
    auto stmt = prepared(s, query);
    QList<OrderTableData> rows;
    while (stmt->step()) rows.push_back(OrderTable::map(*stmt));
    return rows;
}

QStringList OrderDao::selectOrderIds(sql::Session& s, const OrderSql& query) {
    auto stmt = prepared(s, query);
    QStringList ids;
    while (stmt->step()) ids.push_back(stmt->text(0));
    return ids;
}

void OrderDao::eachRow(sql::Session& s, const OrderSql& query, const std::function<void(const sql::Statement&)>& row) {
    auto stmt = prepared(s, query);
    while (stmt->step()) row(*stmt);
}

QCoro::Task<QList<OrderTableData>> OrderDao::searchOrderRows(OrderHistoryQuery query) {
    auto body = [q = searchOrderRowsSql(query)](sql::Session& s) { return selectOrders(s, q); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QStringList> OrderDao::draftPostponeIds(QString customerId, bool drafts, QStringList parkStatuses, QString scannedNumber,
                                                    std::optional<QString> shopId) {
    auto body = [q = draftPostponeIdsSql(customerId, drafts, parkStatuses, scannedNumber, shopId)](sql::Session& s) { return selectOrderIds(s, q); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QStringList> OrderDao::returnExchangeIds(std::optional<QString> customerId, QString scannedNumber, QString searchText,
                                                     ReturnExchangeWindow window) {
    auto body = [q = returnExchangeIdsSql(customerId, scannedNumber, searchText, window)](sql::Session& s) { return selectOrderIds(s, q); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<OrderSoldLine>> OrderDao::getSoldLines() {
    auto body = [](sql::Session& s) {
        auto stmt = s.prepare(
            "select o.sold_at_utc, i.product_id from orders o join order_items i on i.order_id = o.id where o.detail_order_id is not null "
            "and i.product_id is not null order by o.rowid, i.rowid");
        QList<OrderSoldLine> out;
        while (stmt->step()) {
            OrderSoldLine line{stmt->text(1), std::nullopt};
            if (!stmt->isNull(0)) line.soldAtUtc = stmt->text(0);
            out.push_back(line);
        }
        return out;
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QSet<QString>> OrderDao::getCustomerIdsOf(QSet<QString> orderIds) {
    const QStringList ids = uniqueNonEmpty(QStringList(orderIds.begin(), orderIds.end()));
    if (ids.isEmpty()) co_return QSet<QString>{};
    auto body = [ids](sql::Session& s) {
        QSet<QString> out;
        for (const auto& chunk : splitIntoSqlChunks(ids)) {
            for (const auto& id : selectIds(s,
                                            "SELECT DISTINCT \"customer_id\" FROM \"orders\" WHERE " + inClause("id", chunk.size()) +
                                                " AND \"customer_id\" IS NOT NULL AND \"customer_id\" <> ''",
                                            std::vector<sql::SqlValue>(chunk.begin(), chunk.end()))) {
                out.insert(id);
            }
        }
        return out;
    };
    co_return co_await db_.run(std::move(body));
}

namespace {
QList<OrderOrigin> readOrigins(sql::Session& s, const std::string& where, const std::vector<sql::SqlValue>& values) {
    auto stmt = s.prepare("SELECT \"id\", \"created_offline\", \"server_confirmed_at_ms\" FROM \"orders\" WHERE " + where);
    bindEach(*stmt, values);
    QList<OrderOrigin> out;
    while (stmt->step()) {
        OrderOrigin o{stmt->text(0), !stmt->isNull(1) && stmt->int64(1) != 0, std::nullopt};
        if (!stmt->isNull(2)) o.serverConfirmedAtMs = stmt->int64(2);
        out.push_back(o);
    }
    return out;
}
}  // namespace

QCoro::Task<QList<OrderOrigin>> OrderDao::getOriginsOf(QStringList orderIds) {
    try {
        auto body = [ids = uniqueNonEmpty(orderIds)](sql::Session& s) {
            QList<OrderOrigin> out;
            for (const auto& chunk : splitIntoSqlChunks(ids)) {
                out += readOrigins(s, inClause("id", chunk.size()), std::vector<sql::SqlValue>(chunk.begin(), chunk.end()));
            }
            return out;
        };
        auto reading = db_.run(std::move(body));
        auto out = co_await std::move(reading);
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get order origins of error"), std::current_exception());
        co_return QList<OrderOrigin>{};
    }
}

namespace {
// The paid orders of a company (and shop), as the sync figures count them.
constexpr const char* kPaidOrdersOf = "company_id = ?1 and (deleted is null or deleted = 0) and (is_paid = 1 or is_paid is null) and (?2 is null or shop_id = ?2)";

std::vector<sql::SqlValue> companyAndShop(const QString& companyId, const std::optional<QString>& shopId) {
    std::vector<sql::SqlValue> values(2);
    values[0] = companyId;
    if (shopId) values[1] = *shopId;
    return values;
}
}  // namespace

QCoro::Task<OrderOriginFigures> OrderDao::getOriginFigures(QString companyId, std::optional<QString> shopId, QStringList listed) {
    try {
        auto body = [companyId, shopId, ids = uniqueNonEmpty(listed)](sql::Session& s) {
            OrderOriginFigures out;
            const auto values = companyAndShop(companyId, shopId);
            auto stmt = s.prepare(std::string("SELECT count(*), max(server_confirmed_at_ms) FROM orders WHERE ") + kPaidOrdersOf +
                                  " and coalesce(created_offline, 0) <> 0 and server_confirmed_at_ms is not null");
            bindEach(*stmt, values);
            if (stmt->step()) {
                out.confirmedOffline = int(stmt->int64(0));
                if (!stmt->isNull(1)) out.lastConfirmedAtMs = stmt->int64(1);
            }
            for (const auto& chunk : splitIntoSqlChunks(ids)) {
                std::vector<sql::SqlValue> chunkValues = values;
                for (const auto& id : chunk) chunkValues.emplace_back(id);
                // The listed ids are bound after the company and the shop (?1, ?2).
                std::string in = "id in (";
                for (qsizetype k = 0; k < chunk.size(); ++k) in += (k ? ", ?" : "?") + std::to_string(k + 3);
                out.listed += readOrigins(s, std::string(kPaidOrdersOf) + " and " + in + ")", chunkValues);
            }
            return out;
        };
        // Read again on every change of the queue: on the read connection, and counted there,
        // so that neither a scan's lookup nor the window waits for a walk of the sales history.
        auto reading = db_.read(std::move(body));
        auto out = co_await std::move(reading);
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get order origin figures error"), std::current_exception());
        co_return OrderOriginFigures{};
    }
}

QCoro::Task<QList<OrderOrigin>> OrderDao::getOrigins(QString companyId, std::optional<QString> shopId) {
    try {
        auto body = [companyId, shopId](sql::Session& s) { return readOrigins(s, kPaidOrdersOf, companyAndShop(companyId, shopId)); };
        // Every sale of the history, read again on each change of the queue: on the read
        // connection, where a scan's lookup and line never wait behind it.
        auto reading = db_.read(std::move(body));
        auto out = co_await std::move(reading);
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get order origins error"), std::current_exception());
        co_return QList<OrderOrigin>{};
    }
}

QStringList OrderDao::childIds(sql::Session& s, const QString& parentId) {
    return selectIds(s, "SELECT id FROM orders WHERE parent_id = ?1 and (deleted is null or deleted = 0) and (is_paid = 1 or is_paid is null)",
                     {parentId});
}

QCoro::Task<QStringList> OrderDao::getChildIds(QString parentId) {
    auto body = [parentId](sql::Session& s) { return childIds(s, parentId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QStringList> OrderDao::getParkedIds() {
    auto body = [](sql::Session& s) { return getParkedIds(s); };
    co_return co_await db_.run(std::move(body));
}

QStringList OrderDao::getParkedIds(sql::Session& s) {
    return selectIds(s, std::string("SELECT id FROM orders WHERE ") + kParkedBasket + " or (error_type is not null and error_type <> '')");
}

QCoro::Task<QStringList> OrderDao::getParkedBasketIds() {
    auto body = [](sql::Session& s) { return getParkedBasketIds(s); };
    co_return co_await db_.run(std::move(body));
}

QStringList OrderDao::getParkedBasketIds(sql::Session& s) { return selectIds(s, std::string("SELECT id FROM orders WHERE ") + kParkedBasket); }

QCoro::Task<QList<OrderSnapshot>> OrderDao::getUnsentOfShift(std::optional<QString> cashboxHistoryId, QSet<QString> orderIds) {
    auto body = [cashboxHistoryId, orderIds](sql::Session& s) { return unsentOfShiftIds(s, cashboxHistoryId, orderIds); };
    const QStringList ids = co_await db_.run(std::move(body));
    co_return co_await hydrateIds(ids);
}

QStringList OrderDao::unsentOfShiftIds(sql::Session& s, const std::optional<QString>& cashboxHistoryId, const QSet<QString>& orderIds) {
    auto stmt = s.prepare(std::string("SELECT id, ") + kParkedBasket + " FROM orders WHERE cashbox_history_id IS ?1");
    stmt->bind(1, cashboxHistoryId);
    QStringList ids;
    while (stmt->step()) {
        const QString id = stmt->text(0);
        const bool basket = !stmt->isNull(1) && stmt->int64(1) != 0;
        if (basket || orderIds.contains(id)) ids.push_back(id);
    }
    return ids;
}

QCoro::Task<QList<OrderDao::ParkStatusRow>> OrderDao::getParkStatusCandidates() {
    auto body = [](sql::Session& s) {
        // In table order, read through the index of the parked orders' times.
        auto stmt = s.prepare(std::string("select id, is_paid, future_time, park_status from orders o where is_paid is not null and ") + kParkedTime +
                              " order by +o.rowid");
        QList<ParkStatusRow> out;
        while (stmt->step()) {
            ParkStatusRow row;
            row.id = stmt->text(0);
            if (!stmt->isNull(1)) row.isPaid = stmt->int64(1) != 0;
            if (!stmt->isNull(2)) row.futureTime = stmt->text(2);
            if (!stmt->isNull(3)) row.parkStatus = stmt->text(3);
            out.push_back(row);
        }
        return out;
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> OrderDao::setParkStatuses(QList<std::pair<QString, QString>> statuses) {
    if (statuses.isEmpty()) co_return;
    auto body = [statuses](sql::Session& s) {
        for (const auto& [id, status] : statuses) s.execute("update orders set park_status = ? where id = ?", status, id);
        s.noteWrite(OrderTable::kName);
    };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::getOrdersWithErrorType(QString companyId) {
    return whereRows(std::string("company_id = ?1 and error_type = 'retry limit reached'"), {sql::SqlValue(companyId)});
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::getReturnsByParentId(QString parentId) {
    return whereRows(std::string("parent_id = ?1 and is_paid = 1 and (deleted is null or deleted = 0)"), {sql::SqlValue(parentId)});
}

QCoro::Task<QList<OrderSnapshot>> OrderDao::getLiveReturnsByParentId(QString parentId) {
    // A return whose refund went to the fiscal service counts from then on, paid or not yet.
    return whereRows(std::string("parent_id = ?1 and (is_paid = 1 or is_paid is null or id in (select order_id from fiscal_refunds)) and "
                                 "(deleted is null or deleted = 0)"),
                     {sql::SqlValue(parentId)});
}

}  // namespace tovix
