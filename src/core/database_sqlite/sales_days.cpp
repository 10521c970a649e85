#include "core/database_sqlite/sales_days.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/index_objects.h"
#include "core/database_sqlite/json_list.h"
#include "core/database_sqlite/models/payment_takings.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/debugging/log.h"

#include <sqlite3.h>

#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovix::sql::sales_days {

namespace {

constexpr const char* kDays = "search_index_sales_days";
constexpr const char* kPayments = "search_index_sales_day_payments";
constexpr const char* kUnits = "search_index_sales_day_units";
constexpr const char* kNoted = "search_index_sales_noted";
// The orders written since the kept figures took them in: their figures as they were are taken out
// of the kept ones before the write (by the triggers, in the writer's transaction), and a read sums
// their rows beside the kept ones until the database thread takes them in again.
constexpr const char* kNotedOrders = "search_index_sales_noted_orders";
// The same figures per filter beside the day, company and shop: over the orders that have a
// payment of a type (by the type's id), and over those with a line first credited to a seller.
constexpr const char* kFilterDays = "search_index_sales_filter_days";
constexpr const char* kFilterPayments = "search_index_sales_filter_payments";
constexpr const char* kFilterUnits = "search_index_sales_filter_units";
// Each order's own figures that its lines and payments give, kept beside it as the days are:
// whether it has no lines, its takings by name, its goods by unit. A selection the days cannot
// answer (a total, a search, a cashier) then reads a row or two an order instead of its lines
// and payments. An order with a sale time that is not noted, on a day that is not noted, has
// them (written by its day's sum or by its take-in, which lets the earlier ones go; a noted day
// has every order's let go); any other is summed from its rows.
constexpr const char* kOrderUnlined = "search_index_sales_order_unlined";
constexpr const char* kOrderTakings = "search_index_sales_order_takings";
constexpr const char* kOrderGoods = "search_index_sales_order_goods";
constexpr const char* kOrderTables[] = {kOrderUnlined, kOrderTakings, kOrderGoods};
constexpr const char* kTypeFilter = "type";
constexpr const char* kSellerFilter = "seller";

// The orders the history lists with an empty search: not deleted, with a number, customer or
// cashier name (an empty search matches any of them that is there), of a company.
std::string listed() {
    return std::string(OrderDao::listedConditions()) +
           " AND (o.deleted IS NULL OR o.deleted = 0) AND o.company_id IS NOT NULL AND (o.order_number_lower IS NOT NULL OR "
           "o.customer_name_lower IS NOT NULL OR o.user_name_lower IS NOT NULL)";
}

// The status an order's own columns record: synced once the server confirmed an order made here.
constexpr const char* kSynced = "(coalesce(o.created_offline, 0) <> 0 AND o.server_confirmed_at_ms IS NOT NULL)";
constexpr const char* kKey = "substr(o.display_sold_at, 1, 10) AS day, o.company_id AS company_id, coalesce(o.shop_id, '') AS shop_id";

// The orders the figures sum: their key columns (`keys` of them), the table (as "o") and the
// condition.
struct Rows {
    std::string key, source, where;
    int keys = 3;
    // Whether the source's orders tell by their column `kept` that their own figures are kept.
    bool kept = false;
};

std::string groupedBy(int columns) {
    std::string out = " GROUP BY 1";
    for (int i = 2; i <= columns; ++i) out += ", " + std::to_string(i);
    return out;
}

// The listed orders `where` picks, per day, company and shop.
Rows listedRows(const std::string& where) { return {kKey, "orders o", where + " AND " + listed()}; }

// A seller is credited with a line by the first of its credits.
constexpr const char* kFirstCredit = "s.rowid = (SELECT min(x.rowid) FROM order_item_sellers x WHERE x.order_id = s.order_id AND x.item_id = s.item_id)";

// Each filter the kept figures answer: its name in the rows, the pairs of an order and the
// filter's id that the orders `where` picks have (as "order_id" and "filter_id"), and the
// condition that an order "o" has the id ?7. The history's selection has these very rules. The
// indexes of the type and seller columns would walk every row: the order's own rows are read.
struct Filter {
    const char* name;
    std::string (*pairs)(const std::string& where);
    std::string has;
};

const Filter kFilters[] = {
    {kTypeFilter,
     [](const std::string& where) {
         return "SELECT DISTINCT p.order_id AS order_id, p.company_payment_type_id AS filter_id FROM order_payments p WHERE +p.company_payment_type_id IS NOT "
                "NULL AND p.order_id IN (SELECT o.id FROM orders o WHERE " +
                where + ")";
     },
     "EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.id AND +p.company_payment_type_id = ?7)"},
    {kSellerFilter,
     [](const std::string& where) {
         return "SELECT DISTINCT s.order_id AS order_id, s.seller_id AS filter_id FROM order_item_sellers s WHERE +s.seller_id IS NOT NULL AND s.order_id IN "
                "(SELECT o.id FROM orders o WHERE " +
                where + ") AND " + kFirstCredit;
     },
     std::string("EXISTS (SELECT 1 FROM order_item_sellers s WHERE s.order_id = o.id AND +s.seller_id = ?7 AND ") + kFirstCredit + ")"},
};

// The listed orders `where` picks, per filter, its id, company, day and shop.
Rows filterRows(const Filter& filter, const std::string& where) {
    return {std::string("'") + filter.name + "' AS filter, f.filter_id AS filter_id, o.company_id AS company_id, substr(o.display_sold_at, 1, 10) AS day, "
                                             "coalesce(o.shop_id, '') AS shop_id",
            "(" + filter.pairs(where) + ") f JOIN orders o ON o.id = f.order_id", where + " AND " + listed(), 5};
}

// The orders of a selection read once ahead (as "selected", the columns the figures read), summed
// over the whole selection.
constexpr const char* kSelectedColumns =
    "o.id, o.order_type, o.total_price, o.total_products_measurement_value, o.total_services_measurement_value, o.created_offline, "
    "o.server_confirmed_at_ms";
Rows selectedRows(const std::string& where = "1", bool kept = false) { return {"NULL AS day, NULL AS company_id, NULL AS shop_id", "selected o", where, 3, kept}; }

// The figures of the listed orders `where` picks, per day, company and shop. The definitions are
// the statistics': the returned pieces are the lines of the returns and exchanges, the goods the
// lines of every order but a return (services apart), an order without lines its stored total.
std::string totalsOf(const Rows& rows) {
    // A return's pieces are read from its lines (returns are few); whether an order has lines
    // is what costs, a lookup an order.
    const std::string keptUnlined = rows.kept ? std::string("WHEN o.kept THEN (CASE WHEN o.order_type IS NOT 'RETURN' AND o.id IN (SELECT order_id FROM ") +
                                                    kOrderUnlined + ") THEN o.total_products_measurement_value END) "
                                              : std::string();
    return "SELECT " + rows.key + ", " + kSynced +
           " AS synced, coalesce(o.order_type, '') AS order_type, count(*) AS orders, total(o.total_price) AS total_price, "
           "total(o.total_products_measurement_value) AS products, total(o.total_services_measurement_value) AS services, total(CASE "
           "WHEN o.order_type IN ('RETURN', 'EXCHANGE') THEN (SELECT total(abs(coalesce(i.returned_measurement_value, 0))) FROM order_items i "
           "WHERE i.order_id = o.id) END) AS returned, total(CASE " +
           keptUnlined +
           "WHEN o.order_type IS NOT 'RETURN' AND NOT EXISTS (SELECT 1 FROM order_items i WHERE i.order_id = o.id) THEN "
           "o.total_products_measurement_value END) AS unlined FROM " +
           rows.source + " WHERE " + rows.where + groupedBy(rows.keys + 2);
}

// What came into the cash box by payment type name (the takings' rule); the type's place in the
// company's order beside it.
std::string paymentsOf(const Rows& rows) {
    static const std::string takings = tovix::takings::sql("o.order_type", "p.paid_amount", "p.returned_amount");
    return "SELECT " + rows.key + ", coalesce(t.name, '') AS name, min(coalesce(t.sequence, 9223372036854775807)) AS type_sequence, total(" + takings +
           ") AS amount, count(*) AS entries FROM " + rows.source +
           " JOIN order_payments p ON p.order_id = o.id LEFT JOIN order_payment_company_payment_types t ON t.order_id = p.order_id AND t.payment_id "
           "= p.payment_id WHERE " +
           rows.where + groupedBy(rows.keys + 1);
}

std::string unitsOf(const Rows& rows) {
    return "SELECT " + rows.key +
           ", coalesce(trim(u.measurement_unit_short_name), '') AS unit, max(u.measurement_unit_precision) AS unit_precision, "
           "total(coalesce(i.measurement_value, 0)) AS quantity, count(*) AS lines FROM " +
           rows.source +
           " JOIN order_items i ON i.order_id = o.id LEFT JOIN order_item_products u ON u.order_id = i.order_id AND u.item_id = i.item_id WHERE " +
           rows.where + " AND o.order_type IS NOT 'RETURN' AND coalesce(i.product_type_id, '') <> '" + kProductTypeService +
           "'" + groupedBy(rows.keys + 1);
}

// Whether `day` is a calendar day as the sale times are read ("yyyy-MM-dd", a day the month
// has): date() alone keeps a 30 February as it is.
std::string validDay(const std::string& day) {
    return "(" + day + " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND " + day + " >= '0001-01-01' AND date(" + day + ", '+0 days') = " +
           day + ")";
}

// A kept table's columns after its keys: those it is grouped by, one kept over its rows (the
// first type's place, the largest precision) and the sums; the rows it is summed from.
struct Shape {
    const char* groups;
    const char* kept;     // or nullptr
    const char* takenIn;  // how `kept` takes a new row's
    const char* over;     // the aggregate that keeps `kept` over rows
    std::vector<const char*> sums;
    std::string (*of)(const Rows&);
};

const Shape kTotalsShape{"synced, order_type", nullptr, nullptr, nullptr, {"orders", "total_price", "products", "services", "returned", "unlined"}, totalsOf};
const Shape kPaymentsShape{"name", "type_sequence", "min(type_sequence, excluded.type_sequence)", "min", {"amount", "entries"}, paymentsOf};
const Shape kUnitsShape{"unit", "unit_precision", "coalesce(max(unit_precision, excluded.unit_precision), unit_precision, excluded.unit_precision)", "max", {"quantity", "lines"}, unitsOf};

// The figures of `rows` added to (`sign` 1) or taken out of (-1) the kept table `table` keyed
// by `keys`.
std::string changeOf(const char* table, const char* keys, const Shape& shape, const Rows& rows, int sign) {
    std::string columns = std::string(keys) + ", " + shape.groups, values = columns, update;
    if (shape.kept) {
        columns += std::string(", ") + shape.kept;
        values += std::string(", ") + shape.kept;
        if (sign > 0) update = std::string(shape.kept) + " = " + shape.takenIn;
    }
    for (const char* sum : shape.sums) {
        columns += std::string(", ") + sum;
        values += std::string(", ") + (sign > 0 ? "" : "-") + sum;
        update += (update.empty() ? "" : ", ") + std::string(sum) + " = " + sum + " + excluded." + sum;
    }
    return std::string("INSERT INTO ") + table + " (" + columns + ") SELECT " + values + " FROM (" + shape.of(rows) + ") WHERE true ON CONFLICT (" + keys +
           ", " + shape.groups + ") DO UPDATE SET " + update;
}

constexpr const char* kDayOf = "substr(o.display_sold_at, 1, 10)";

// Whether the order "o" lies where its own figures are kept once it is taken in: it has a sale
// time and its day is not noted. The take-in keeps them there and the reads trust them there;
// a read that sees no day noted leaves the lookup out.
const std::string& onKeptDay(bool anyDayNoted = true) {
    static const std::string dated = "coalesce(o.display_sold_at, '') <> ''";
    static const std::string sql = dated + " AND NOT EXISTS (SELECT 1 FROM " + kNoted + " d WHERE d.day = " + kDayOf + ")";
    return anyDayNoted ? sql : dated;
}

constexpr const char* kPlainKeys = "day, company_id, shop_id";
constexpr const char* kFilterKeyColumns = "filter, filter_id, company_id, day, shop_id";

// The figures of the orders `which` picks added to or taken out of every kept table, on the days
// that are kept (a noted day is summed again whole): a calendar day for the plain tables, any sale
// time for the filters'.
std::vector<std::string> changesOf(const std::string& which, int sign) {
    const std::string kept = std::string(" AND ") + kDayOf + " NOT IN (SELECT day FROM " + kNoted + ")";
    const Rows plain = listedRows(which + " AND " + validDay(kDayOf) + kept);
    std::vector<std::string> out = {changeOf(kDays, kPlainKeys, kTotalsShape, plain, sign), changeOf(kPayments, kPlainKeys, kPaymentsShape, plain, sign),
                                    changeOf(kUnits, kPlainKeys, kUnitsShape, plain, sign)};
    for (const auto& filter : kFilters) {
        const Rows rows = filterRows(filter, which + " AND coalesce(o.display_sold_at, '') <> ''" + kept);
        out.push_back(changeOf(kFilterDays, kFilterKeyColumns, kTotalsShape, rows, sign));
        out.push_back(changeOf(kFilterPayments, kFilterKeyColumns, kPaymentsShape, rows, sign));
        out.push_back(changeOf(kFilterUnits, kFilterKeyColumns, kUnitsShape, rows, sign));
    }
    return out;
}

// What is kept of the orders `ids` picks ("= x", "IN (...)") let go.
std::vector<std::string> orderFiguresLetGo(const std::string& ids) {
    std::vector<std::string> out;
    for (const char* table : kOrderTables) out.push_back(std::string("DELETE FROM ") + table + " WHERE order_id " + ids);
    return out;
}

// The orders' own figures kept from the reads `totals` (by `id`), `takings` and `goods` (by
// `order_id`) of the figures' definitions, grouped by the order.
std::vector<std::string> orderFiguresKept(const std::string& totals, const std::string& takings, const std::string& goods) {
    return {std::string("INSERT INTO ") + kOrderUnlined + " (order_id) SELECT id FROM " + totals + " WHERE unlined <> 0",
            std::string("INSERT INTO ") + kOrderTakings + " (order_id, name, type_sequence, amount, entries) SELECT order_id, name, type_sequence, amount, "
                                                          "entries FROM " +
                takings,
            std::string("INSERT INTO ") + kOrderGoods + " (order_id, unit, unit_precision, quantity, lines) SELECT order_id, unit, unit_precision, quantity, "
                                                        "lines FROM " +
                goods};
}

// The triggers' bodies for the order `orderId` (an expression of the written row): the first
// write of it since it was taken in notes it, and where its row is there takes its figures out, as
// they stand before the write. A new sale's order has nothing to take out.
std::string noteOrder(const std::string& orderId) { return std::string("INSERT OR IGNORE INTO ") + kNotedOrders + " (order_id) VALUES (" + orderId + ");"; }

std::string takeOutAndNote(const std::string& orderId) {
    std::string body;
    for (const auto& sql : changesOf("o.id = " + orderId, -1)) body += sql + "; ";
    return body + noteOrder(orderId);
}

std::string whenNotNoted(const std::string& orderId) {
    return orderId + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + kNotedOrders + " WHERE order_id = " + orderId + ")";
}

// Whether the order's row is there.
std::string orderThere(const std::string& orderId, bool there) {
    return std::string(there ? "" : "NOT ") + "EXISTS (SELECT 1 FROM orders WHERE id = " + orderId + ") AND ";
}

std::string trigger(const std::string& name, const std::string& when, const std::string& table, const std::string& condition, const std::string& body) {
    return "CREATE TRIGGER " + name + " " + when + " ON " + table + " WHEN " + condition + " BEGIN " + body + " END";
}

// The figures of a kept row after its key columns: the totals, the takings, the goods.
constexpr const char* kTotalFigures =
    "synced INTEGER NOT NULL, order_type TEXT NOT NULL, orders INTEGER NOT NULL, total_price REAL NOT NULL, products REAL NOT NULL, services REAL NOT NULL, "
    "returned REAL NOT NULL, unlined REAL NOT NULL";
// The takings and goods count their rows: a name or unit whose every row was taken out is none.
constexpr const char* kPaymentFigures = "name TEXT NOT NULL, type_sequence NOT NULL, amount REAL NOT NULL, entries INTEGER NOT NULL";
constexpr const char* kUnitFigures = "unit TEXT NOT NULL, unit_precision, quantity REAL NOT NULL, lines INTEGER NOT NULL";
constexpr const char* kDayKeys = "day TEXT NOT NULL, company_id TEXT NOT NULL, shop_id TEXT NOT NULL";
// A filter's rows are read by the filter, then its days; a day's rows written again by their day.
constexpr const char* kFilterKeys = "filter TEXT NOT NULL, filter_id TEXT NOT NULL, company_id TEXT NOT NULL, day TEXT NOT NULL, shop_id TEXT NOT NULL";

SchemaObject keptTable(const char* name, const char* keys, const char* figures, const std::string& primaryKey) {
    return {name, "table", std::string("CREATE TABLE ") + name + " (" + keys + ", " + figures + ", PRIMARY KEY (" + primaryKey + ")) WITHOUT ROWID"};
}

const std::vector<SchemaObject>& tables() {
    static const std::vector<SchemaObject> all = {
        keptTable(kDays, kDayKeys, kTotalFigures, "day, company_id, shop_id, synced, order_type"),
        keptTable(kPayments, kDayKeys, kPaymentFigures, "day, company_id, shop_id, name"),
        keptTable(kUnits, kDayKeys, kUnitFigures, "day, company_id, shop_id, unit"),
        {kNoted, "table", std::string("CREATE TABLE ") + kNoted + " (day TEXT PRIMARY KEY) WITHOUT ROWID"},
        {kNotedOrders, "table", std::string("CREATE TABLE ") + kNotedOrders + " (order_id TEXT PRIMARY KEY) WITHOUT ROWID"},
        {kOrderUnlined, "table", std::string("CREATE TABLE ") + kOrderUnlined + " (order_id TEXT PRIMARY KEY) WITHOUT ROWID"},
        keptTable(kOrderTakings, "order_id TEXT NOT NULL", kPaymentFigures, "order_id, name"),
        keptTable(kOrderGoods, "order_id TEXT NOT NULL", kUnitFigures, "order_id, unit"),
        keptTable(kFilterDays, kFilterKeys, kTotalFigures, "filter, filter_id, company_id, day, shop_id, synced, order_type"),
        keptTable(kFilterPayments, kFilterKeys, kPaymentFigures, "filter, filter_id, company_id, day, shop_id, name"),
        keptTable(kFilterUnits, kFilterKeys, kUnitFigures, "filter, filter_id, company_id, day, shop_id, unit"),
        {"search_index_sales_filter_days_by_day", "index", std::string("CREATE INDEX search_index_sales_filter_days_by_day ON ") + kFilterDays + " (day)"},
        {"search_index_sales_filter_payments_by_day", "index", std::string("CREATE INDEX search_index_sales_filter_payments_by_day ON ") + kFilterPayments + " (day)"},
        {"search_index_sales_filter_units_by_day", "index", std::string("CREATE INDEX search_index_sales_filter_units_by_day ON ") + kFilterUnits + " (day)"},
    };
    return all;
}

// Every write of an order's row or of a child row the figures read notes the order before it is
// written, its figures as they stood taken out. Before the write: a replacing insert removes the
// old row without delete triggers.
const std::vector<SchemaObject>& triggers() {
    static const std::vector<SchemaObject> all = [] {
        std::vector<SchemaObject> out;
        // `arrives`: the write may bring an order's row that was not there (an insert, an id
        // changed), so an order with nothing to take out is noted by a trigger of its own; the
        // two exclude each other by whether the row is there, whichever runs first. A child row
        // of an order whose row is not there counts for nothing until that row arrives.
        const auto add = [&](const std::string& name, const std::string& when, const std::string& table, const std::string& orderId, bool arrives,
                             const std::string& condition = {}) {
            out.push_back({name, "trigger", trigger(name, when, table, condition + orderThere(orderId, true) + whenNotNoted(orderId), takeOutAndNote(orderId))});
            if (arrives) {
                out.push_back(
                    {name + "_new", "trigger", trigger(name + "_new", when, table, condition + orderThere(orderId, false) + whenNotNoted(orderId), noteOrder(orderId))});
            }
        };
        const std::pair<const char*, const char*> tables[] = {{"orders", "id"},
                                                              {"order_items", "order_id"},
                                                              {"order_item_products", "order_id"},
                                                              {"order_item_sellers", "order_id"},
                                                              {"order_payments", "order_id"},
                                                              {"order_payment_company_payment_types", "order_id"}};
        for (const auto& [table, column] : tables) {
            const std::string prefix = std::string("search_index_sales_") + table, oldId = std::string("old.") + column,
                              newId = std::string("new.") + column;
            const bool ordersRow = std::string_view(table) == "orders";
            add(prefix + "_before_insert", "BEFORE INSERT", table, newId, ordersRow);
            add(prefix + "_before_update", "BEFORE UPDATE", table, oldId, false);
            add(prefix + "_before_update_of_id", "BEFORE UPDATE", table, newId, ordersRow, newId + " IS NOT " + oldId + " AND ");
            add(prefix + "_before_delete", "BEFORE DELETE", table, oldId, false);
        }
        return out;
    }();
    return all;
}

std::vector<SchemaObject> objects() {
    std::vector<SchemaObject> out = tables();
    out.insert(out.end(), triggers().begin(), triggers().end());
    return out;
}

bool hasOrderTables(Session& s) {
    const auto n = s.scalar(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('orders', 'order_items', 'order_item_products', 'order_item_sellers', "
        "'order_payments', 'order_payment_company_payment_types')");
    return n && std::holds_alternative<qint64>(*n) && std::get<qint64>(*n) == 6;
}

// The objects of the kept days in the file, by their prefix: an earlier build's too (its triggers
// would go on noting days beside this build's).
constexpr const char* kOwnObjects = "SELECT name FROM sqlite_master WHERE substr(name, 1, 19) = 'search_index_sales_'";

std::vector<std::string> namesOf(Session& s, const std::string& sql) {
    std::vector<std::string> out;
    auto stmt = s.prepare(sql);
    while (stmt->step()) out.emplace_back(stmt->utf8(0));
    return out;
}

void dropTriggers(Session& s) {
    for (const auto& name : namesOf(s, std::string(kOwnObjects) + " AND type = 'trigger'")) s.exec("DROP TRIGGER IF EXISTS \"" + name + "\";");
}

void dropAll(Session& s) {
    dropTriggers(s);
    for (const auto& name : namesOf(s, std::string(kOwnObjects) + " AND type = 'table'")) s.exec("DROP TABLE IF EXISTS \"" + name + "\";");
}

constexpr const char* kKeptTables[] = {kDays, kPayments, kUnits, kFilterDays, kFilterPayments, kFilterUnits};

// The connections whose every day was noted (a first load, a wipe, a build) and not all summed
// again yet: the database thread sums their days down to the last one.
struct EveryDayNoted {
    std::mutex mutex;
    std::set<sqlite3*> connections;
};
EveryDayNoted& everyDayNoted() {
    static EveryDayNoted noted;
    return noted;
}

void forgetDayReading(Session& tx);

// Every kept figure let go and every day with orders noted, to be summed again.
void noteEveryDay(Session& tx) {
    {
        auto& all = everyDayNoted();
        const std::lock_guard lock(all.mutex);
        all.connections.insert(tx.handle());
    }
    for (const char* table : kKeptTables) tx.exec(std::string("DELETE FROM ") + table + ";");
    for (const char* table : kOrderTables) tx.exec(std::string("DELETE FROM ") + table + ";");
    tx.exec(std::string("DELETE FROM ") + kNotedOrders + ";");
    tx.exec(std::string("DELETE FROM ") + kNoted + ";");
    forgetDayReading(tx);
    tx.exec(std::string("INSERT OR IGNORE INTO ") + kNoted +
            " (day) SELECT DISTINCT substr(display_sold_at, 1, 10) FROM orders WHERE display_sold_at IS NOT NULL;");
    // The database thread starts on them now, not at the next write: none may come before the
    // first read, which would then sum its days itself.
    tx.requestFollowUp();
}

// A day's listed orders with their own figures, their takings and goods and the filters they
// have, each read once from the order tables into tables of the connection's own (`temp`): the
// plain figures and each filter's are summed from them, so that a line is read once, not once
// for the plain figures and again for every payment type and seller of its order.
constexpr const char* kDayOrders = "temp.search_index_sales_day_orders";
constexpr const char* kDayTakings = "temp.search_index_sales_day_takings";
constexpr const char* kDayGoods = "temp.search_index_sales_day_goods";
constexpr const char* kDayPairs = "temp.search_index_sales_day_pairs";
// The day the database thread reads a few orders a slice (a day of a large shop holds thousands,
// a second or more of reading), the last order read (its sale time and rowid: the order of the
// sale-time index) and, once all are read, the kept rows' steps written (a step a slice, a
// filter's a filter id a slice) with the last filter id written.
constexpr const char* kDayReading = "temp.search_index_sales_day_reading";

// The condition of a calendar day's orders (?1): the sale-time index picks them; any text that
// starts with the day lies between it and the next one.
constexpr const char* kOfCalendarDay = "o.display_sold_at >= ?1 AND o.display_sold_at < date(?1, '+1 day') AND substr(o.display_sold_at, 1, 10) = ?1";
// Orders among the ids of the list ?2.
constexpr const char* kAmongIds = "IN (SELECT value FROM json_each(?2))";

void prepareDayTables(Session& tx) {
    static const std::string create[] = {
        std::string("CREATE TABLE IF NOT EXISTS ") + kDayOrders +
            " (id TEXT PRIMARY KEY, company_id TEXT, shop_id TEXT, synced INTEGER, order_type TEXT, orders, total_price, products, services, returned, unlined)",
        std::string("CREATE TABLE IF NOT EXISTS ") + kDayTakings + " (order_id TEXT, company_id TEXT, shop_id TEXT, name TEXT, type_sequence, amount, entries)",
        std::string("CREATE TABLE IF NOT EXISTS ") + kDayGoods + " (order_id TEXT, company_id TEXT, shop_id TEXT, unit TEXT, unit_precision, quantity, lines)",
        std::string("CREATE TABLE IF NOT EXISTS ") + kDayPairs + " (order_id TEXT, filter TEXT, filter_id TEXT)",
        std::string("CREATE TABLE IF NOT EXISTS ") + kDayReading +
            " (day TEXT NOT NULL, last_at TEXT NOT NULL DEFAULT '', last_rowid INTEGER NOT NULL DEFAULT 0, kept INTEGER NOT NULL DEFAULT 0, filter_after TEXT)",
        // A slice lets go and keeps a few orders' rows of a day's thousands.
        "CREATE INDEX IF NOT EXISTS temp.search_index_sales_day_takings_by_order ON search_index_sales_day_takings (order_id)",
        "CREATE INDEX IF NOT EXISTS temp.search_index_sales_day_goods_by_order ON search_index_sales_day_goods (order_id)",
        "CREATE INDEX IF NOT EXISTS temp.search_index_sales_day_pairs_by_order ON search_index_sales_day_pairs (order_id)",
        "CREATE INDEX IF NOT EXISTS temp.search_index_sales_day_pairs_by_filter ON search_index_sales_day_pairs (filter, filter_id)"};
    for (const auto& sql : create) tx.exec(sql + ";");
}

// The day tables emptied, for a day read from its start; a day being read is let go.
void clearDayTables(Session& tx) {
    prepareDayTables(tx);
    for (const char* table : {kDayOrders, kDayTakings, kDayGoods, kDayPairs, kDayReading}) tx.exec(std::string("DELETE FROM ") + table + ";");
}

// A day being read let go: the writes since it started may not have been followed.
void forgetDayReading(Session& tx) {
    prepareDayTables(tx);
    tx.exec(std::string("DELETE FROM ") + kDayReading + ";");
}

// The orders `ofOrders` picks (?1 the day, ?2 a list of ids where it reads one) read into the day
// tables, the figures' own definitions grouped by the order as well.
template <class... Args>
void readOrders(Session& tx, const std::string& ofOrders, const Args&... args) {
    const Rows perOrder{"o.id AS id, o.company_id AS company_id, coalesce(o.shop_id, '') AS shop_id", "orders o", ofOrders + " AND " + listed(), 3};
    std::vector<std::string> reads = {std::string("INSERT INTO ") + kDayOrders + " " + totalsOf(perOrder),
                                      std::string("INSERT INTO ") + kDayTakings + " " + paymentsOf(perOrder),
                                      std::string("INSERT INTO ") + kDayGoods + " " + unitsOf(perOrder)};
    for (const auto& filter : kFilters) {
        reads.push_back(std::string("INSERT INTO ") + kDayPairs + " SELECT order_id, '" + filter.name + "', filter_id FROM (" + filter.pairs(ofOrders) + ")");
    }
    for (const auto& sql : reads) tx.execute(sql, args...);
}

// What the day tables hold of the orders `ids` picks ("IN (...)") let go; how many rows went.
int forgetOrdersRead(Session& tx, const std::string& ids, const QString& list) {
    int gone = tx.execute(std::string("DELETE FROM ") + kDayOrders + " WHERE id " + ids, QString(), list);
    for (const char* table : {kDayTakings, kDayGoods, kDayPairs}) gone += tx.execute(std::string("DELETE FROM ") + table + " WHERE order_id " + ids, QString(), list);
    return gone;
}

// The own figures of the orders `ids` picks kept from what the day tables hold of them (a read
// trusts them once their day is no longer noted); `args` bind the list `ids` reads.
template <class... Args>
void keepOrdersRead(Session& tx, const std::string& ids, const Args&... args) {
    std::vector<std::string> sqls = orderFiguresLetGo(ids);
    for (auto& sql : orderFiguresKept(std::string("(SELECT * FROM ") + kDayOrders + " WHERE id " + ids + ")",
                                      std::string("(SELECT * FROM ") + kDayTakings + " WHERE order_id " + ids + ")",
                                      std::string("(SELECT * FROM ") + kDayGoods + " WHERE order_id " + ids + ")")) {
        sqls.push_back(std::move(sql));
    }
    for (const auto& sql : sqls) tx.execute(sql, args...);
}

// The kept rows of a day from the day tables, a kept table's at a time (?1 the day): the plain
// tables', then each filter's rows of the filter tables (?2 the filter).
struct KeepStep {
    const char* table;
    std::string sql;
    const char* filter;  // or nullptr: a plain table
    // A filter's: its rows of one filter id (?3).
    std::string sqlOfId;
};

const std::vector<KeepStep>& keepSteps() {
    static const std::vector<KeepStep> steps = [] {
        const std::string totals = "d.synced, d.order_type, sum(d.orders), total(d.total_price), total(d.products), total(d.services), total(d.returned), "
                                   "total(d.unlined)";
        const std::string takings = "x.name, min(x.type_sequence), total(x.amount), sum(x.entries)";
        const std::string goods = "x.unit, max(x.unit_precision), total(x.quantity), sum(x.lines)";
        std::vector<KeepStep> out = {
            {kDays, std::string("INSERT INTO ") + kDays + " SELECT ?1, d.company_id, d.shop_id, " + totals + " FROM " + kDayOrders + " d GROUP BY 2, 3, 4, 5", nullptr},
            {kPayments, std::string("INSERT INTO ") + kPayments + " SELECT ?1, x.company_id, x.shop_id, " + takings + " FROM " + kDayTakings + " x GROUP BY 2, 3, 4",
             nullptr},
            {kUnits, std::string("INSERT INTO ") + kUnits + " SELECT ?1, x.company_id, x.shop_id, " + goods + " FROM " + kDayGoods + " x GROUP BY 2, 3, 4", nullptr}};
        // A filter's pairs are of the day's orders, listed or not: the listed ones are those read.
        const std::pair<const char*, std::string> filterRows[] = {
            {kFilterDays, std::string("INSERT INTO ") + kFilterDays + " SELECT f.filter, f.filter_id, d.company_id, ?1, d.shop_id, " + totals + " FROM " + kDayPairs +
                              " f JOIN " + kDayOrders + " d ON d.id = f.order_id WHERE f.filter = ?2%1 GROUP BY 1, 2, 3, 5, 6, 7"},
            {kFilterPayments, std::string("INSERT INTO ") + kFilterPayments + " SELECT f.filter, f.filter_id, x.company_id, ?1, x.shop_id, " + takings + " FROM " +
                                  kDayPairs + " f JOIN " + kDayTakings + " x ON x.order_id = f.order_id WHERE f.filter = ?2%1 GROUP BY 1, 2, 3, 5, 6"},
            {kFilterUnits, std::string("INSERT INTO ") + kFilterUnits + " SELECT f.filter, f.filter_id, x.company_id, ?1, x.shop_id, " + goods + " FROM " + kDayPairs +
                               " f JOIN " + kDayGoods + " x ON x.order_id = f.order_id WHERE f.filter = ?2%1 GROUP BY 1, 2, 3, 5, 6"}};
        const auto withId = [](const std::string& sql, const char* condition) {
            const auto at = sql.find("%1");
            return sql.substr(0, at) + condition + sql.substr(at + 2);
        };
        for (const auto& filter : kFilters) {
            for (const auto& [table, sql] : filterRows) out.push_back({table, withId(sql, ""), filter.name, withId(sql, " AND f.filter_id = ?3")});
        }
        return out;
    }();
    return steps;
}

// One step's rows of `day` written again.
void keepStep(Session& tx, const KeepStep& step, const QString& day) {
    if (step.filter) {
        const QString filter = QString::fromLatin1(step.filter);
        tx.execute(std::string("DELETE FROM ") + step.table + " WHERE day = ?1 AND filter = ?2", day, filter);
        tx.execute(step.sql, day, filter);
    } else {
        tx.execute(std::string("DELETE FROM ") + step.table + " WHERE day = ?1", day);
        tx.execute(step.sql, day);
    }
}

// The kept rows of `day` from the day tables: the plain ones when `plain`, the filters' always.
void keepDay(Session& tx, const QString& day, bool plain) {
    for (const char* table : kKeptTables) tx.execute(std::string("DELETE FROM ") + table + " WHERE day = ?1", day);
    for (const auto& step : keepSteps()) {
        if (plain || step.filter) keepStep(tx, step, day);
    }
}

// The noted orders of a day no longer noted: they were read as they stand.
void dayOrdersTakenIn(Session& tx, const QString& day) {
    // The few noted orders lead the join: the planner would walk every order for the day's.
    static const std::string takenIn = std::string("DELETE FROM ") + kNotedOrders + " WHERE order_id IN (SELECT n.order_id FROM " + kNotedOrders +
                                       " n CROSS JOIN orders o ON o.id = n.order_id WHERE " + kDayOf + " = ?1)";
    tx.execute(takenIn, day);
}

// The day no longer noted, with the orders of it noted since.
void dayTakenIn(Session& tx, const QString& day) {
    dayOrdersTakenIn(tx, day);
    tx.execute(std::string("DELETE FROM ") + kNoted + " WHERE day = ?1", day);
}

bool isCalendarDay(Session& tx, const QString& day) {
    static const std::string isValid = "SELECT " + validDay("?1");
    const auto valid = tx.scalar(isValid, day);
    return valid && std::holds_alternative<qint64>(*valid) && std::get<qint64>(*valid) == 1;
}

// The figures of one noted day written again from its rows, at once.
void sumDayAgain(Session& tx, const QString& day) {
    clearDayTables(tx);
    const std::string all = std::string("IN (SELECT id FROM ") + kDayOrders + ")";
    if (isCalendarDay(tx, day)) {
        readOrders(tx, kOfCalendarDay, day);
        keepDay(tx, day, true);
        keepOrdersRead(tx, all);
    } else if (!day.isEmpty()) {
        // A filter's selection holds every order with a sale time, whatever the text: a day that
        // is no calendar day (rare) is summed for the filters alone, by a walk of the orders.
        readOrders(tx, "substr(o.display_sold_at, 1, 10) = ?1", day);
        keepDay(tx, day, false);
        keepOrdersRead(tx, all);
    } else {
        for (const char* table : kKeptTables) tx.execute(std::string("DELETE FROM ") + table + " WHERE day = ?1", day);
    }
    dayTakenIn(tx, day);
}

struct DayReading {
    QString day;
    // The last order read: its sale time and rowid.
    QString lastAt;
    qint64 lastRowid = 0;
    // The kept rows' steps written; none while the orders are read.
    int kept = 0;
    // Within a filter's step: the last filter id written, none before the step's first.
    std::optional<QString> filterAfter;
};

std::optional<DayReading> dayReading(Session& tx) {
    prepareDayTables(tx);
    auto stmt = tx.prepare(std::string("SELECT day, last_at, last_rowid, kept, filter_after FROM ") + kDayReading + " LIMIT 1");
    if (!stmt->step()) return std::nullopt;
    DayReading out{stmt->text(0), stmt->text(1), stmt->int64(2), int(stmt->int64(3)), std::nullopt};
    if (!stmt->isNull(4)) out.filterAfter = stmt->text(4);
    return out;
}

// The kept rows written again from the first step on.
void keepAgain(Session& tx) { tx.execute(std::string("UPDATE ") + kDayReading + " SET kept = 1, filter_after = NULL"); }

// What the day tables hold of the orders of the list `list` read again as they stand: while the
// day's orders are walked those up to the last read (the others are read when the walk reaches
// them), after it all. Whether it changed anything.
bool readAgain(Session& tx, const DayReading& reading, const QString& list) {
    const std::string among = kAmongIds;
    const int changed = forgetOrdersRead(tx, among, list);
    // Past the walk every sale time of the day lies before "9".
    const bool walked = reading.kept > 0;
    const QString at = walked ? QStringLiteral("9") : reading.lastAt;
    const qint64 rowid = walked ? std::numeric_limits<qint64>::max() : reading.lastRowid;
    static const std::string where =
        std::string(kOfCalendarDay) + " AND o.id " + kAmongIds + " AND (o.display_sold_at < ?3 OR (o.display_sold_at = ?3 AND o.rowid <= ?4))";
    const auto there = tx.scalar("SELECT EXISTS (SELECT 1 FROM orders o WHERE " + where + ")", reading.day, list, at, rowid);
    if (!there || !std::holds_alternative<qint64>(*there) || std::get<qint64>(*there) == 0) return changed > 0;
    readOrders(tx, where, reading.day, list, at, rowid);
    // The own figures of those read again; an order now elsewhere keeps what its take-in kept.
    keepOrdersRead(tx, std::string("IN (SELECT id FROM ") + kDayOrders + " WHERE id " + among + ")", QString(), list);
    return true;
}

// One slice of the kept rows' step `step`: a plain table's rows; a filter's rows of its next
// filter id (its rows of the day let go first). Whether the step is done.
bool keepStepSlice(Session& tx, const KeepStep& step, const DayReading& reading) {
    if (!step.filter) {
        keepStep(tx, step, reading.day);
        return true;
    }
    const QString filter = QString::fromLatin1(step.filter);
    if (!reading.filterAfter) tx.execute(std::string("DELETE FROM ") + step.table + " WHERE day = ?1 AND filter = ?2", reading.day, filter);
    const auto next = tx.scalar(std::string("SELECT min(filter_id) FROM ") + kDayPairs + " WHERE filter = ?1 AND filter_id > ?2", filter, reading.filterAfter.value_or(QString()));
    if (!next || std::holds_alternative<std::nullptr_t>(*next)) return true;
    const QString id = sqlValueText(*next);
    tx.execute(step.sqlOfId, reading.day, filter, id);
    tx.execute(std::string("UPDATE ") + kDayReading + " SET filter_after = ?1", id);
    return false;
}

// A slice of a noted day's reading: the day being read, while it is noted, or else the newest noted
// day (of those `daysSql` picks, bound to `values`) from its start; a few of its orders read, or
// once all are, a part of its kept rows written, and after the last the day taken in. Whether a
// day was there to read.
bool readDaySlice(Session& s, const std::string& daysSql, const std::vector<SqlValue>& values) {
    // About a sixth of a millisecond an order: a write waits for one slice at most.
    constexpr int kOrders = 16;
    bool read = false;
    s.transaction([&](Session& tx) {
        auto reading = dayReading(tx);
        if (reading) {
            const auto still = tx.scalar(std::string("SELECT EXISTS (SELECT 1 FROM ") + kNoted + " WHERE day = ?1)", reading->day);
            if (!(still && std::holds_alternative<qint64>(*still) && std::get<qint64>(*still) != 0)) reading.reset();
        }
        if (!reading) {
            QString day;
            {
                auto stmt = tx.prepare(daysSql);
                for (std::size_t i = 0; i < values.size(); ++i) stmt->bind(int(i + 1), values[i]);
                if (!stmt->step()) return;
                day = stmt->text(0);
            }
            // A day that is no calendar day has no index to read it by: summed at once (rare).
            if (!isCalendarDay(tx, day)) {
                sumDayAgain(tx, day);
                read = true;
                return;
            }
            clearDayTables(tx);
            tx.execute(std::string("INSERT INTO ") + kDayReading + " (day) VALUES (?1)", day);
            reading = DayReading{day, QString(), 0, 0, std::nullopt};
        }
        read = true;
        const auto& steps = keepSteps();
        if (reading->kept > 0 && reading->kept <= int(steps.size())) {
            if (keepStepSlice(tx, steps[std::size_t(reading->kept - 1)], *reading)) {
                tx.execute(std::string("UPDATE ") + kDayReading + " SET kept = kept + 1, filter_after = NULL");
            }
            return;
        }
        if (reading->kept > int(steps.size())) {
            // Orders written since they were read and not taken in yet: read again, and the
            // kept rows written again from them.
            QStringList noted;
            {
                auto stmt = tx.prepare(std::string("SELECT order_id FROM ") + kNotedOrders);
                while (stmt->step()) noted.push_back(stmt->text(0));
            }
            if (!noted.isEmpty() && readAgain(tx, *reading, jsonListText(noted))) {
                // Those of the day are as read now: the kept rows are written again from them.
                dayOrdersTakenIn(tx, reading->day);
                keepAgain(tx);
                return;
            }
            dayTakenIn(tx, reading->day);
            clearDayTables(tx);
            return;
        }
        // The walk follows the sale-time index from the last order read (no sort, no row read
        // for those passed); an order written again at a later place is read again there, and
        // the noted ones are read again at the end.
        static const std::string next = std::string("SELECT o.rowid, o.id, o.display_sold_at FROM orders o WHERE o.display_sold_at >= max(?1, ?2) AND ") +
                                        kOfCalendarDay + " AND NOT (o.display_sold_at = ?2 AND o.rowid <= ?3) ORDER BY o.display_sold_at, o.rowid LIMIT " +
                                        std::to_string(kOrders);
        QStringList ids;
        QString lastAt = reading->lastAt;
        qint64 last = reading->lastRowid;
        {
            auto stmt = tx.prepare(next);
            stmt->bind(1, reading->day);
            stmt->bind(2, reading->lastAt);
            stmt->bind(3, reading->lastRowid);
            while (stmt->step()) {
                last = stmt->int64(0);
                ids.push_back(stmt->text(1));
                lastAt = stmt->text(2);
            }
        }
        if (!ids.isEmpty()) {
            const std::string among = kAmongIds;
            const QString list = jsonListText(ids);
            forgetOrdersRead(tx, among, list);
            readOrders(tx, std::string(kOfCalendarDay) + " AND o.id " + among, reading->day, list);
            keepOrdersRead(tx, among, QString(), list);
        }
        // Every order read: the kept rows next, from the next slice on.
        tx.execute(std::string("UPDATE ") + kDayReading + " SET last_at = ?1, last_rowid = ?2, kept = ?3", lastAt, last, ids.size() == kOrders ? 0 : 1);
    });
    return read;
}

// The orders `ids` (the list ?2) taken in again: what a day being read holds of them is read
// again as they stand (those it has not reached yet are read when it does); kept rows written
// from them before are written again.
void rereadForTheDayBeingRead(Session& tx, const QString& list) {
    const auto reading = dayReading(tx);
    if (!reading) return;
    if (readAgain(tx, *reading, list) && (reading->kept > 1 || reading->filterAfter)) keepAgain(tx);
}

// A few noted orders taken into the kept figures again, as their rows stand; whether more are
// noted. Those of a noted day are summed with it.
bool takeInSlice(Session& s) {
    // About half a millisecond an order: a scan waits for one slice at most.
    constexpr int kSlice = 16;
    static const std::string pick = std::string("SELECT order_id FROM ") + kNotedOrders + " LIMIT " + std::to_string(kSlice);
    QStringList ids;
    {
        auto stmt = s.prepare(pick);
        while (stmt->step()) ids.push_back(stmt->text(0));
    }
    if (ids.isEmpty()) return false;
    const QString list = jsonListText(ids);
    s.transaction([&list](Session& tx) {
        static const std::vector<std::string> changes = [] {
            const std::string ids = "IN (SELECT value FROM json_each(?1))";
            auto out = changesOf("o.id " + ids, 1);
            for (auto& sql : orderFiguresLetGo(ids)) out.push_back(std::move(sql));
            // Those on a noted day are kept by its sum.
            const Rows rows{"o.id AS id", "orders o", "o.id " + ids + " AND " + onKeptDay() + " AND " + listed(), 1};
            const Rows byOrder{"o.id AS order_id", rows.source, rows.where, 1};
            for (auto& sql : orderFiguresKept("(" + totalsOf(rows) + ")", "(" + paymentsOf(byOrder) + ")", "(" + unitsOf(byOrder) + ")")) out.push_back(std::move(sql));
            return out;
        }();
        for (const auto& sql : changes) tx.execute(sql, list);
        rereadForTheDayBeingRead(tx, list);
        tx.execute(std::string("DELETE FROM ") + kNotedOrders + " WHERE order_id IN (SELECT value FROM json_each(?1))", list);
    });
    return ids.size() == kSlice;
}

void sumAgain(Session& s, const std::string& daysSql, const std::vector<SqlValue>& values) {
    QStringList days;
    {
        auto stmt = s.prepare(daysSql);
        for (std::size_t i = 0; i < values.size(); ++i) stmt->bind(int(i + 1), values[i]);
        while (stmt->step()) days.push_back(stmt->text(0));
    }
    if (days.isEmpty()) return;
    s.transaction([&days](Session& tx) {
        for (const auto& day : days) sumDayAgain(tx, day);
    });
}

// The parameters of a selection's reads: ?1 company, ?2 and ?3 the days, ?4 the shops (NULL for
// every shop), ?5 the other orders; beside a filter ?6 its name and ?7 its id.
void bindDays(Statement& stmt, const Selection& sel) {
    stmt.bind(1, sel.companyId);
    stmt.bind(2, sel.firstDay);
    stmt.bind(3, sel.lastDay);
    if (sel.shopIds) stmt.bind(4, jsonListText(*sel.shopIds));
    else stmt.bindNull(4);
    if (sel.filter) {
        stmt.bind(6, QString::fromLatin1(sel.filter->kind == Selection::paymentType ? kTypeFilter : kSellerFilter));
        stmt.bind(7, sel.filter->id);
    }
}

void bindSelection(Statement& stmt, const Selection& sel, const QStringList& ids) {
    bindDays(stmt, sel);
    stmt.bind(5, jsonListText(ids));
}

constexpr const char* kKeptDays = " WHERE company_id = ?1 AND day BETWEEN ?2 AND ?3 AND (?4 IS NULL OR shop_id IN (SELECT value FROM json_each(?4)))";
constexpr const char* kExtra = "o.id IN (SELECT value FROM json_each(?5))";
// A filter's rows hold the days that are no calendar days as well: a period leaves them out, as
// the selection's rule of the day does.
const std::string& keptFilterDays() {
    static const std::string sql = " WHERE filter = ?6 AND filter_id = ?7 AND company_id = ?1 AND day BETWEEN ?2 AND ?3 AND " + validDay("day") +
                                   " AND (?4 IS NULL OR shop_id IN (SELECT value FROM json_each(?4)))";
    return sql;
}

// The noted days a selection reads: those of its period.
constexpr const char* kNotedOfSelection = " WHERE day BETWEEN ?1 AND ?2";

std::vector<SqlValue> notedValuesOf(const Selection& sel) { return {SqlValue(sel.firstDay), SqlValue(sel.lastDay)}; }

}  // namespace

bool ready(Session& s) {
    const auto own = s.scalar(std::string("SELECT count(*) FROM (") + kOwnObjects + ")");
    return own && std::holds_alternative<qint64>(*own) && std::get<qint64>(*own) == qint64(objects().size()) && standAsWritten(s, objects());
}

void ensure(Session& s) {
    try {
        if (!hasOrderTables(s) || ready(s)) return;
        s.transaction([](Session& tx) {
            dropAll(tx);
            for (const auto& o : objects()) tx.exec(o.sql + ";");
            noteEveryDay(tx);
        });
    } catch (...) {
        auto error = std::current_exception();
        if (describesUnusableDatabaseFile(error)) throw;
        Log::e(QStringLiteral("TovixSqliteDatabase: the sales days could not be built, the sales statistics read the orders"), error);
        try {
            s.transaction([](Session& tx) { dropAll(tx); });
        } catch (...) {
            Log::e(QStringLiteral("TovixSqliteDatabase: the sales days could not be dropped"), std::current_exception());
        }
    }
}

void suspend(Session& s) {
    if (!hasOrderTables(s)) return;
    s.transaction([](Session& tx) {
        dropTriggers(tx);
        forgetDayReading(tx);
    });
}

void resume(Session& s) {
    if (!hasOrderTables(s)) return;
    bool tablesThere = true;
    {
        std::vector<SchemaObject> kept = tables();
        tablesThere = standAsWritten(s, kept);
    }
    if (!tablesThere) {
        ensure(s);
        return;
    }
    s.transaction([](Session& tx) {
        dropTriggers(tx);
        for (const auto& o : triggers()) tx.exec(o.sql + ";");
        noteEveryDay(tx);
    });
}

void catchUp(Session& s, const std::optional<std::pair<QString, QString>>& days) {
    if (days) {
        sumAgain(s, std::string("SELECT day FROM ") + kNoted + " WHERE day BETWEEN ?1 AND ?2", {days->first, days->second});
    } else {
        sumAgain(s, std::string("SELECT day FROM ") + kNoted, {});
    }
}

bool notedIn(Session& s, const Selection& sel) {
    static const std::string sql = std::string("SELECT EXISTS (SELECT 1 FROM ") + kNoted + kNotedOfSelection + ")";
    const auto v = s.scalar(sql, sel.firstDay, sel.lastDay);
    return v && std::holds_alternative<qint64>(*v) && std::get<qint64>(*v) != 0;
}

bool catchUpSliceIn(Session& s, const Selection& sel) {
    // A day being read is read on first: a reading let go for the selection's days would be
    // started again by the next background slice, and neither would end.
    readDaySlice(s, std::string("SELECT day FROM ") + kNoted + kNotedOfSelection + " ORDER BY day DESC LIMIT 1", notedValuesOf(sel));
    return notedIn(s, sel);
}

bool catchUpSlice(Session& s) {
    // A sale's order is taken in by its own rows, a fraction of a millisecond. Whole days are
    // summed for the many of a bulk write, the last of them too: left noted, the oldest day would
    // wait for the first read of a period that holds it (a year's), a second or more where a day
    // holds thousands of orders.
    const std::string several = std::string("SELECT count(*) FROM (SELECT 1 FROM ") + kNoted + " LIMIT 2)";
    const auto noted = [&] {
        const auto v = s.scalar(several);
        const qint64 days = v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
        auto& all = everyDayNoted();
        const std::lock_guard lock(all.mutex);
        if (days == 0) all.connections.erase(s.handle());
        return days >= (all.connections.count(s.handle()) ? 1 : 2);
    };
    try {
        const bool moreOrders = takeInSlice(s);
        if (!noted() || !ready(s)) return moreOrders;
        // The newest day first: the newest are the ones looked at.
        readDaySlice(s, std::string("SELECT day FROM ") + kNoted + " ORDER BY day DESC LIMIT 1", {});
        return noted() || moreOrders;
    } catch (...) {
        auto error = std::current_exception();
        // Interrupted for a body that came: rolled back whole, done again after it.
        if (describesUnusableDatabaseFile(error) || isInterruption(error)) throw;
        // The reads sum what they need themselves.
        Log::w(QStringLiteral("TovixSqliteDatabase: the sales days could not be summed"), error);
        return false;
    }
}

namespace {

// A row of the totals into `out` (an extra row, recorded synced, order type, orders, price,
// products, services, returned, unlined); the rows of the three reads of a selection's figures:
// the totals, the takings (name, sequence, amount) and the goods (unit, precision, quantity).
void addTotal(Statement& stmt, Figures& out) {
    const qint64 orders = stmt.int64(3);
    const QString type = stmt.text(2);
    const double price = stmt.real(4);
    if (stmt.int64(0) == 0) {
        out.dayOrders += orders;
        if (stmt.int64(1) != 0) out.daySynced += orders;
    }
    out.products += stmt.real(5);
    out.services += stmt.real(6);
    if (type == QLatin1String("RETURN")) {
        out.returns += orders;
        out.returnSum += price;
        out.returnedPieces += stmt.real(7);
    } else if (type == QLatin1String("EXCHANGE")) {
        out.exchanges += orders;
        out.exchangeSum += price;
        out.exchanged += stmt.real(5);
        out.returnedPieces += stmt.real(7);
    } else {
        out.saleSum += price;
    }
    out.unlined += stmt.real(8);
}

void addTotals(Statement& stmt, Figures& out) {
    while (stmt.step()) addTotal(stmt, out);
}

void addPayments(Statement& stmt, Figures& out) {
    while (stmt.step()) out.payments.push_back({stmt.text(0), stmt.real(2)});
}

// The goods of one unit in the row's columns `unit`, `precision` and `quantity`.
UnitTotal unitAt(Statement& stmt, int unit, int precision, int quantity) {
    const QString given = stmt.text(precision);
    return {stmt.text(unit), given.isEmpty() ? std::nullopt : std::optional<QString>(given), stmt.real(quantity)};
}

void addUnits(Statement& stmt, Figures& out) {
    while (stmt.step()) out.units.push_back(unitAt(stmt, 0, 1, 2));
}

// The outer reads over the rows of `rows` (the kept days' and those summed from the orders).
std::string totalsOver(const std::string& rows) {
    return "SELECT extra, synced, order_type, sum(orders), total(total_price), total(products), total(services), total(returned), total(unlined) FROM (" +
           rows + ") GROUP BY 1, 2, 3";
}
std::string paymentsOver(const std::string& rows) {
    return "SELECT name, min(type_sequence), total(amount) FROM (" + rows + ") GROUP BY name HAVING sum(entries) > 0 ORDER BY 2, 1";
}
std::string unitsOver(const std::string& rows) {
    return "SELECT unit, max(unit_precision), total(quantity) FROM (" + rows + ") GROUP BY unit HAVING sum(lines) > 0 ORDER BY unit";
}

}  // namespace

namespace {

// The three reads of a selection's figures: its kept rows of `days`, `payments` and `units` that
// `where` picks, its noted orders' own (?9) and the other orders' own.
struct KeptReads {
    std::string totals, payments, units;
};

constexpr const char* kNotedIds = "o.id IN (SELECT value FROM json_each(?9))";

KeptReads keptReads(const char* days, const char* payments, const char* units, const std::string& where) {
    const std::string totals = "synced, order_type, orders, total_price, products, services, returned, unlined";
    const std::string takings = "name, type_sequence, amount, entries", goods = "unit, unit_precision, quantity, lines";
    return {totalsOver("SELECT 0 AS extra, " + totals + " FROM " + days + where + " UNION ALL SELECT 0, " + totals + " FROM (" + totalsOf(listedRows(kNotedIds)) +
                       ") UNION ALL SELECT 1, " + totals + " FROM (" + totalsOf(listedRows(kExtra)) + ")"),
            paymentsOver("SELECT " + takings + " FROM " + payments + where + " UNION ALL SELECT " + takings + " FROM (" + paymentsOf(listedRows(kNotedIds)) +
                         ") UNION ALL SELECT " + takings + " FROM (" + paymentsOf(listedRows(kExtra)) + ")"),
            unitsOver("SELECT " + goods + " FROM " + units + where + " UNION ALL SELECT " + goods + " FROM (" + unitsOf(listedRows(kNotedIds)) +
                      ") UNION ALL SELECT " + goods + " FROM (" + unitsOf(listedRows(kExtra)) + ")")};
}

qint64 countOf(const std::optional<SqlValue>& v) { return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0; }

// The noted orders the selection reads in its days: summed from their rows beside the kept days.
// They are walked from the smaller side: the noted orders themselves (a sale's few until their
// take-in), or the orders of the period down the sale-time index where more are noted than the
// period holds (a write of thousands of orders notes each: a day's read would look every one up).
QStringList notedOrdersIn(Session& s, const Selection& sel) {
    static const std::string countNoted = std::string("SELECT count(*) FROM ") + kNotedOrders;
    const qint64 noted = countOf(s.scalar(countNoted));
    if (noted == 0) return {};
    static const std::string periodOrders = "FROM orders o WHERE o.display_sold_at >= ?1 AND o.display_sold_at < date(?2, '+1 day')";
    static const std::string countPeriod = "SELECT count(*) FROM (SELECT 1 " + periodOrders + " LIMIT ?3)";
    // A few are looked up faster than the period is counted.
    constexpr qint64 kFew = 64;
    const bool byPeriod = noted > kFew && countOf(s.scalar(countPeriod, sel.firstDay, sel.lastDay, noted)) < noted;
    static const std::string all = std::string("SELECT order_id FROM ") + kNotedOrders;
    static const std::string ofPeriod =
        "SELECT o.id " + periodOrders + " AND EXISTS (SELECT 1 FROM " + kNotedOrders + " n WHERE n.order_id = o.id)";
    QStringList candidates;
    {
        auto stmt = s.prepare(byPeriod ? ofPeriod : all);
        if (byPeriod) {
            stmt->bind(1, sel.firstDay);
            stmt->bind(2, sel.lastDay);
        }
        while (stmt->step()) candidates.push_back(stmt->text(0));
    }
    QStringList out;
    for (const auto& row : listedAmong(s, sel, candidates)) {
        if (row.inDays) out.push_back(row.id);
    }
    return out;
}

}  // namespace

Figures figuresOf(Session& s, const Selection& sel) {
    static const KeptReads plain = keptReads(kDays, kPayments, kUnits, kKeptDays);
    // Beside a filter, its kept rows.
    static const KeptReads filtered = keptReads(kFilterDays, kFilterPayments, kFilterUnits, keptFilterDays());
    const KeptReads& reads = sel.filter ? filtered : plain;
    Figures out;
    const QString noted = jsonListText(notedOrdersIn(s, sel));
    const std::pair<const std::string*, void (*)(Statement&, Figures&)> steps[] = {{&reads.totals, addTotals}, {&reads.payments, addPayments}, {&reads.units, addUnits}};
    for (const auto& [sql, add] : steps) {
        auto stmt = s.prepare(*sql);
        bindSelection(*stmt, sel, sel.extraIds);
        stmt->bind(9, noted);
        add(*stmt, out);
    }
    return out;
}

namespace {

// The takings or goods (`shape`) of the selected orders: those of the orders kept read from their
// own kept rows in `table`, the others' from their rows.
std::string selectedOf(const Shape& shape, const char* table, bool kept) {
    if (!kept) return shape.of(selectedRows());
    const std::string columns = std::string(shape.groups) + ", " + shape.kept + ", " + shape.sums.front();
    return std::string("SELECT ") + shape.groups + ", " + shape.over + "(" + shape.kept + ") AS " + shape.kept + ", total(" + shape.sums.front() + ") AS " +
           shape.sums.front() + " FROM (SELECT " + columns + " FROM (" + shape.of(selectedRows("NOT o.kept")) + ") UNION ALL SELECT " + columns +
           " FROM selected o CROSS JOIN " + table + " x ON x.order_id = o.id WHERE o.kept) GROUP BY " + shape.groups;
}

}  // namespace

Figures figuresOf(Session& s, const OrderSql& where, int parts) {
    // The selection's rows are found once, for the sums asked: their conditions are what costs.
    // Each row of the one read is told by its first column: 0 the totals (as the kept days'
    // read), 1 the takings (sequence, name, amount), 2 the goods (unit, quantity, precision);
    // the takings in the company's order of the types, the goods by unit.
    // The orders' own kept figures stand for their lines and payments (not while the triggers
    // are away for a bulk write): a noted order, one of a noted day and one without a sale time
    // are summed from their rows.
    OrderSql read = where;
    const bool kept = ready(s);
    const Rows rows = selectedRows("1", kept);
    std::string sums;
    const auto add = [&sums](const std::string& part) { sums += (sums.empty() ? "" : " UNION ALL ") + part; };
    if (parts & totalsPart) add("SELECT 0, synced, order_type, orders, total_price, products, services, returned, unlined FROM (" + totalsOf(rows) + ")");
    if (parts & paymentsPart) add("SELECT 1, type_sequence, name, amount, NULL, NULL, NULL, NULL, NULL FROM (" + selectedOf(kPaymentsShape, kOrderTakings, kept) + ")");
    if (parts & unitsPart) add("SELECT 2, NULL, unit, quantity, unit_precision, NULL, NULL, NULL, NULL FROM (" + selectedOf(kUnitsShape, kOrderGoods, kept) + ")");
    if (sums.empty()) return {};
    // Days and orders are noted for moments (a bulk write, a sale until its take-in): where the
    // read's snapshot has none, an order's lookups of them are left out.
    std::string keptColumns = ", 0 AS kept";
    if (kept) {
        static const std::string anyNoted = std::string("SELECT EXISTS (SELECT 1 FROM ") + kNoted + "), EXISTS (SELECT 1 FROM " + kNotedOrders + ")";
        auto noted = s.prepare(anyNoted);
        const bool stepped = noted->step();
        const bool days = !stepped || noted->int64(0) != 0, orders = !stepped || noted->int64(1) != 0;
        keptColumns = ", (" + onKeptDay(days) +
                      (orders ? " AND NOT EXISTS (SELECT 1 FROM " + std::string(kNotedOrders) + " n WHERE n.order_id = o.id)" : std::string()) + ") AS kept";
    }
    keptColumns += " FROM orders o";
    // The takings and the goods read an order's id and type alone: the fewer columns kept ahead.
    const char* columns = (parts & totalsPart) ? kSelectedColumns : "o.id, o.order_type";
    read.text = std::string("WITH selected AS MATERIALIZED (SELECT ") + columns + keptColumns + " WHERE " + where.text + " AND " + listed() + ") " + sums +
                " ORDER BY 1, 2, 3";
    Figures out;
    auto stmt = OrderDao::prepared(s, read);
    while (stmt->step()) {
        switch (stmt->int64(0)) {
        case 0: addTotal(*stmt, out); break;
        case 1: out.payments.push_back({stmt->text(2), stmt->real(3)}); break;
        default: out.units.push_back(unitAt(*stmt, 2, 4, 3)); break;
        }
    }
    return out;
}

QList<UnitTotal> returnedUnitsOf(Session& s, const OrderSql& where) {
    OrderSql read = where;
    read.text = std::string("WITH selected AS MATERIALIZED (SELECT o.id FROM orders o WHERE ") + where.text + " AND " + listed() +
                " AND o.order_type IN ('RETURN', 'EXCHANGE')) SELECT coalesce(trim(u.measurement_unit_short_name), '') AS unit, "
                "max(u.measurement_unit_precision), total(abs(coalesce(i.returned_measurement_value, 0))) FROM selected o JOIN order_items i ON "
                "i.order_id = o.id LEFT JOIN order_item_products u ON u.order_id = i.order_id AND u.item_id = i.item_id WHERE "
                "coalesce(i.returned_measurement_value, 0) <> 0 AND coalesce(i.product_type_id, '') <> '" +
                std::string(kProductTypeService) + "' GROUP BY 1 ORDER BY 1";
    QList<UnitTotal> out;
    auto stmt = OrderDao::prepared(s, read);
    while (stmt->step()) out.push_back(unitAt(*stmt, 0, 1, 2));
    return out;
}

void takePart(Figures& into, Figures part, int parts) {
    if (parts & paymentsPart) into.payments = std::move(part.payments);
    if (parts & unitsPart) into.units = std::move(part.units);
    if (parts & totalsPart) {
        part.payments = std::move(into.payments);
        part.units = std::move(into.units);
        into = std::move(part);
    }
}

qint64 dayOrdersOf(Session& s, const Selection& sel) {
    static const std::string plain = std::string("SELECT coalesce(sum(orders), 0) FROM ") + kDays + kKeptDays;
    static const std::string filtered = std::string("SELECT coalesce(sum(orders), 0) FROM ") + kFilterDays + keptFilterDays();
    auto stmt = s.prepare(sel.filter ? filtered : plain);
    bindDays(*stmt, sel);
    return (stmt->step() ? stmt->int64(0) : 0) + notedOrdersIn(s, sel).size();
}

QList<Listed> listedAmong(Session& s, const Selection& sel, const QStringList& orderIds) {
    QList<Listed> out;
    if (orderIds.isEmpty()) return out;
    static const std::string inPeriod = "(" + validDay("substr(o.display_sold_at, 1, 10)") + " AND substr(o.display_sold_at, 1, 10) BETWEEN ?2 AND ?3)";
    static const std::string plain = std::string("SELECT o.id, ") + kSynced + ", " + inPeriod + " FROM orders o WHERE " + kExtra +
                                     " AND +o.company_id = ?1 AND (?4 IS NULL OR coalesce(o.shop_id, '') IN (SELECT value FROM json_each(?4))) AND " + listed();
    // Beside a filter, the orders that have it.
    const auto filtered = [](const Filter& filter) {
        return std::string("SELECT o.id, ") + kSynced + ", " + inPeriod + " FROM orders o WHERE " + kExtra + " AND +o.company_id = ?1 AND (?4 IS NULL OR coalesce(o.shop_id, '') IN (SELECT value FROM json_each(?4))) AND " +
               listed() + " AND " + filter.has;
    };
    static const std::string byType = filtered(kFilters[0]), bySeller = filtered(kFilters[1]);
    const std::string* sql = &plain;
    if (sel.filter) sql = sel.filter->kind == Selection::paymentType ? &byType : &bySeller;
    auto stmt = s.prepare(*sql);
    bindSelection(*stmt, sel, orderIds);
    while (stmt->step()) out.push_back({stmt->text(0), stmt->int64(1) != 0, !stmt->isNull(2) && stmt->int64(2) != 0});
    return out;
}

}  // namespace tovix::sql::sales_days
