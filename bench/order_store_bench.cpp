// Writing one paid sale of 20 lines (all 24 order tables) and reading it back through the order
// store, against hand-written prepared statements inserting the same rows and reading the same
// tables; then an import of 10 000 orders, in rows per second, both ways.

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_rows.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/session.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using namespace tovix;

OrderItemRecord line(const QString& order, int i) {
    OrderProductRecord p;
    p.id = QStringLiteral("product-%1").arg(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.barcode = QStringLiteral("47800000%1").arg(i);
    p.retailPrice = 1000 + i;
    p.measurementUnit = OrderMeasurementUnitRecord{QStringLiteral("u"), QStringLiteral("piece"), {}, QStringLiteral("pc"), QStringLiteral("0"), true};
    OrderShopMeasurementValueRecord stock;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalActiveMeasurementValue = 50;
    p.shopMeasurementValues = QList<OrderShopMeasurementValueRecord>{stock};
    OrderShopPriceRecord price;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 1000 + i;
    price.currencyPrices = QList<OrderCurrencyPriceRecord>{OrderCurrencyPriceRecord{QStringLiteral("USD"), 0.1}};
    price.promos = QList<OrderProductPromoRecord>{OrderProductPromoRecord{QStringLiteral("promo"), {}, QStringLiteral("Promo"), 5, {}, QList<QString>{QStringLiteral("shop-1")}}};
    p.shopPrices = QList<OrderShopPriceRecord>{price};
    p.setProducts = QList<OrderSetProductRecord>{{QStringLiteral("part"), 1, {}}};
    p.customFields = QList<OrderCustomFieldRecord>{{QStringLiteral("Colour"), {}, QStringLiteral("cf"), QStringLiteral("red"), false}};
    OrderItemRecord l;
    l.id = order + QStringLiteral("-l%1").arg(i);
    l.sellers = QList<OrderSellersRecord>{{QStringLiteral("c"), QStringLiteral("seller"), OrderSellerRecord{QStringLiteral("Ann"), {}, {}, {}, QList<QString>{QStringLiteral("cashier")}}}};
    l.product = p;
    l.productId = p.id;
    l.name = p.name;
    l.price = 1000 + i;
    l.measurementValue = 1;
    l.markingCodes = QList<QString>{QStringLiteral("mark-%1").arg(i)};
    l.markingCodeInfos = QList<OrderMarkingCodeInfoRecord>{{QStringLiteral("mark-%1").arg(i), {}}};
    return l;
}

OrderSnapshot sale(const QString& id, int lines) {
    OrderDetailRecord d;
    d.orderId = id;
    d.shopId = QStringLiteral("shop-1");
    d.customer = OrderCustomerRecord{QStringLiteral("Bob"), {}, QStringLiteral("Bob"), {}, QList<QString>{QStringLiteral("+998901112233")}, 0};
    d.user = OrderUserRecord{QStringLiteral("u"), QStringLiteral("Cara")};
    QList<OrderItemRecord> items;
    for (int i = 0; i < lines; ++i) items.push_back(line(id, i));
    d.orderItems = items;
    d.orderPayments = QList<OrderPaymentRecord>{
        {QStringLiteral("p1"), QStringLiteral("cash"), OrderCompanyPaymentTypeRecord{QStringLiteral("cash"), {}, OrderPaymentTypeRecord{QStringLiteral("pt"), QStringLiteral("Cash")}}, 100},
        {QStringLiteral("p2"), QStringLiteral("card"), std::nullopt, 50}};
    d.promoCodes = QList<QString>{QStringLiteral("WELCOME")};
    OrderSnapshot o;
    o.id = id;
    o.orderNumber = QStringLiteral("N-") + id;
    o.orderType = QStringLiteral("SALE");
    o.isPaid = true;
    o.orderDetail = d;
    o.debt = OrderDebtRecord{QStringLiteral("debt"), id};
    o.debtPayments = QList<OrderDebtPaymentRecord>{{QStringLiteral("dp"), 10}};
    o.skipFields = OrderSkipFieldsRecord{QList<QString>{QStringLiteral("x")}};
    o.eposInfo = OrderEposInfoRecord{QStringLiteral("qr")};
    return o;
}

struct Db {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    Db() {
        sqlite3_open(dir.filePath("bench.sqlite").toUtf8().constData(), &db);
        sqlite3_exec(db, "pragma journal_mode = WAL; pragma synchronous = NORMAL; pragma foreign_keys = ON;", nullptr, nullptr, nullptr);
        OrderRows().forEachList([&](auto tag, const auto&) {
            using T = typename decltype(tag)::Table;
            sqlite3_exec(db, T::info().createSql().c_str(), nullptr, nullptr, nullptr);
        });
    }
    ~Db() { sqlite3_close(db); }
};

// One table's rows as ready values with their insert statement, for the raw side.
struct RawTable {
    std::string insert;
    std::string select;
    int columns = 0;
    std::vector<std::vector<sql::SqlValue>> rows;
};

std::vector<RawTable> rawTablesOf(const OrderRows& rows) {
    std::vector<RawTable> out;
    rows.forEachList([&](auto tag, const auto& list) {
        using T = typename decltype(tag)::Table;
        RawTable t;
        const auto& info = T::info();
        std::string names, marks;
        for (const auto& c : info.columns) {
            names += (names.empty() ? "" : ", ") + c.name;
            marks += marks.empty() ? "?" : ", ?";
        }
        t.insert = "INSERT OR REPLACE INTO " + info.name + " (" + names + ") VALUES (" + marks + ")";
        t.select = "SELECT " + names + " FROM " + info.name + (info.name == "orders" ? " WHERE id = ?" : " WHERE order_id = ? ORDER BY rowid");
        t.columns = int(info.columns.size());
        for (const auto& row : list) {
            const auto c = T::toCompanion(row);
            std::vector<sql::SqlValue> values;
            for (int i = 0; i < t.columns; ++i) values.push_back(*c.valueAt(std::size_t(i)));
            t.rows.push_back(std::move(values));
        }
        out.push_back(std::move(t));
    });
    return out;
}

void bindValue(sqlite3_stmt* st, int i, const sql::SqlValue& v) {
    if (std::holds_alternative<qint64>(v)) sqlite3_bind_int64(st, i, std::get<qint64>(v));
    else if (std::holds_alternative<double>(v)) sqlite3_bind_double(st, i, std::get<double>(v));
    else if (std::holds_alternative<QString>(v)) {
        const auto& s = std::get<QString>(v);
        sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    } else sqlite3_bind_null(st, i);
}

struct RawStatements {
    std::vector<sqlite3_stmt*> inserts, selects;
    RawStatements(sqlite3* db, const std::vector<RawTable>& tables) {
        for (const auto& t : tables) {
            sqlite3_stmt* a = nullptr;
            sqlite3_stmt* b = nullptr;
            sqlite3_prepare_v2(db, t.insert.c_str(), -1, &a, nullptr);
            sqlite3_prepare_v2(db, t.select.c_str(), -1, &b, nullptr);
            inserts.push_back(a);
            selects.push_back(b);
        }
    }
    ~RawStatements() {
        for (auto* s : inserts) sqlite3_finalize(s);
        for (auto* s : selects) sqlite3_finalize(s);
    }
};

qint64 rawWrite(sqlite3* db, const RawStatements& st, const std::vector<RawTable>& tables) {
    qint64 n = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (const auto& row : tables[t].rows) {
            for (int i = 0; i < tables[t].columns; ++i) bindValue(st.inserts[t], i + 1, row[std::size_t(i)]);
            sqlite3_step(st.inserts[t]);
            sqlite3_reset(st.inserts[t]);
            ++n;
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return n;
}

qint64 rawRead(const RawStatements& st, const std::vector<RawTable>& tables, const QString& id) {
    qint64 values = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        sqlite3_bind_text16(st.selects[t], 1, id.utf16(), int(id.size() * 2), SQLITE_TRANSIENT);
        while (sqlite3_step(st.selects[t]) == SQLITE_ROW) {
            for (int i = 0; i < tables[t].columns; ++i) {
                if (sqlite3_column_type(st.selects[t], i) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text16(st.selects[t], i));
                ++values;
            }
        }
        sqlite3_reset(st.selects[t]);
    }
    return values;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaleOf20LinesWriteAndRead(benchmark::State& state) {
    const OrderSnapshot order = sale(QStringLiteral("order-1"), 20);
    OrderRows rows;
    rows.addOrder(*order.id, order);
    const auto tables = rawTablesOf(rows);
    Db storeDb, rawDb;
    sql::Session session(storeDb.db, sql::SchemaCatalogue::main());
    RawStatements raw(rawDb.db, tables);
    double storeWrite = 0, storeRead = 0, rawWriteMs = 0, rawReadMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        OrderDao::putAll(session, {order});
        storeWrite += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        auto back = session.transaction([&](sql::Session& s) { return OrderDao::get(s, *order.id); });
        storeRead += msSince(t0);
        if (!back || !(*back == order)) state.SkipWithError("the order read back differs");
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rawWrite(rawDb.db, raw, tables));
        rawWriteMs += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rawRead(raw, tables, *order.id));
        rawReadMs += msSince(t0);
        session.takeCommittedWrites();
    }
    const double n = double(state.iterations());
    state.counters["store_write_ms"] = storeWrite / n;
    state.counters["store_read_ms"] = storeRead / n;
    state.counters["raw_write_ms"] = rawWriteMs / n;
    state.counters["raw_read_ms"] = rawReadMs / n;
    state.counters["write_ratio"] = storeWrite / rawWriteMs;
    state.counters["read_ratio"] = storeRead / rawReadMs;
    std::printf("sale of 20 lines, %lld rows: store write %.3f ms, read %.3f ms; raw write %.3f ms, read %.3f ms; ratios %.2f / %.2f\n",
                static_cast<long long>(rows.rowCount()), storeWrite / n, storeRead / n, rawWriteMs / n, rawReadMs / n,
                storeWrite / rawWriteMs, storeRead / rawReadMs);
}
BENCHMARK(BM_SaleOf20LinesWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ImportOf10000Orders(benchmark::State& state) {
    QList<OrderSnapshot> orders;
    OrderRows all;
    for (int i = 0; i < 10000; ++i) {
        orders.push_back(sale(QStringLiteral("o%1").arg(i), 3));
        all.addOrder(*orders.last().id, orders.last());
    }
    const auto tables = rawTablesOf(all);
    const double rowCount = double(all.rowCount());
    double store = 0, raw = 0;
    for (auto _ : state) {
        Db storeDb, rawDb;
        sql::Session session(storeDb.db, sql::SchemaCatalogue::main());
        auto t0 = std::chrono::steady_clock::now();
        session.transaction([&](sql::Session& s) { OrderDao::putAll(s, orders); });
        store += msSince(t0);
        RawStatements st(rawDb.db, tables);
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rawWrite(rawDb.db, st, tables));
        raw += msSince(t0);
    }
    const double n = double(state.iterations());
    state.counters["store_rows_per_s"] = rowCount / (store / n / 1000);
    state.counters["raw_rows_per_s"] = rowCount / (raw / n / 1000);
    state.counters["ratio"] = store / raw;
    std::printf("import of 10000 orders, %.0f rows: store %.0f ms (%.0f rows/s), raw %.0f ms (%.0f rows/s), ratio %.2f\n", rowCount, store / n,
                rowCount / (store / n / 1000), raw / n, rowCount / (raw / n / 1000), store / raw);
}
BENCHMARK(BM_ImportOf10000Orders)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
