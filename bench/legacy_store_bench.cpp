// 100 000 legacy orders of five lines written through the legacy store in batches of 2 000 and
// read back in pages of 2 000, against a bare write and read of the same record bytes in one
// SQLite table. The aim is a ratio within 2.

#include "database/order/isar_order.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <chrono>
#include <limits>

namespace {

namespace lg = tovix::legacy;

// TOVIX_BENCH_ORDERS sets a smaller run.
const int kOrders = qEnvironmentVariableIsSet("TOVIX_BENCH_ORDERS") ? qEnvironmentVariableIntValue("TOVIX_BENCH_ORDERS") : 100000;
constexpr int kPage = 2000;

lg::OrderItem legacyBenchLine(const QString& order, int i) {
    lg::Product p;
    p.id = QStringLiteral("product-%1").arg(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.barcode = QStringLiteral("47800000%1").arg(i);
    p.retailPrice = 1000 + i;
    p.measurementUnit = lg::MeasurementUnit{QStringLiteral("u"), QStringLiteral("piece"), {}, QStringLiteral("pc"), QStringLiteral("0"), true};
    lg::ShopPrice price;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 1000 + i;
    p.shopPrices = QList<lg::ShopPrice>{price};
    lg::OrderItem l;
    l.id = order + QStringLiteral("-l%1").arg(i);
    l.sellers = QList<lg::Sellers>{{QStringLiteral("c"), QStringLiteral("seller"), lg::Seller{QStringLiteral("Ann"), {}, {}, {}, QList<QString>{QStringLiteral("cashier")}}}};
    l.product = p;
    l.productId = p.id;
    l.name = p.name;
    l.price = 1000 + i;
    l.measurementValue = 1;
    l.markingCodes = QList<QString>{QStringLiteral("mark-%1").arg(i)};
    return l;
}

lg::IsarOrder legacyBenchOrder(int n) {
    lg::IsarOrder o;
    o.id = QStringLiteral("order-%1").arg(n);
    o.companyId = QStringLiteral("company-1");
    o.orderNumber = QString::number(n);
    o.createdAt = QStringLiteral("2026-12-16T04:00:00.000");
    o.syncStatus = QStringLiteral("SUCCESS");
    o.isPaid = true;
    lg::OrderDetail d;
    d.orderId = o.id;
    d.shopId = QStringLiteral("shop-1");
    d.totalPrice = 5000;
    d.customer = lg::OrderCustomer{QStringLiteral("Bob"), {}, QStringLiteral("Bob"), {}, QList<QString>{QStringLiteral("+998901112233")}, 0};
    d.user = lg::User{QStringLiteral("u"), QStringLiteral("Cara")};
    QList<lg::OrderItem> items;
    for (int i = 0; i < 5; ++i) items << legacyBenchLine(*o.id, i);
    d.orderItems = items;
    lg::OrderPayment pay;
    pay.id = o.id;
    pay.paidAmount = 5000;
    pay.companyPaymentType = lg::CompanyPaymentType{QStringLiteral("cash"), {}, lg::PaymentType{QStringLiteral("1"), QStringLiteral("Cash")}};
    d.orderPayments = QList<lg::OrderPayment>{pay};
    o.orderDetail = d;
    return o;
}

double legacyBenchMs(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_LegacyStoreOrdersAgainstBareBlobs(benchmark::State& state) {
    QList<lg::IsarOrder> orders;
    for (int i = 0; i < kOrders; ++i) orders << legacyBenchOrder(i);
    double storeWrite = 0, storeRead = 0, bareWrite = 0, bareRead = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        std::vector<QByteArray> blobs;
        {
            auto store = lg::LegacyObjectStore::open({.directory = dir.path()}, {&lg::schemaOf<lg::IsarOrder>()});
            auto collection = lg::isarOrders(*store);
            auto t = std::chrono::steady_clock::now();
            for (int at = 0; at < kOrders; at += kPage)
                collection.putAll(std::span<const lg::IsarOrder>(orders.constData() + at, std::size_t(std::min(kPage, kOrders - at))));
            storeWrite += legacyBenchMs(t);
            t = std::chrono::steady_clock::now();
            std::int64_t read = 0;
            for (int at = 0; at < kOrders; at += kPage) read += collection.page(at, kPage).size();
            storeRead += legacyBenchMs(t);
            if (read != kOrders) state.SkipWithError("orders missing");
            store->forEach(lg::schemaOf<lg::IsarOrder>(), 0, -1, [&](std::int64_t, std::span<const std::uint8_t> b) {
                blobs.emplace_back(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
            });
        }
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() + "/bare.sqlite").toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB NOT NULL)",
                     nullptr, nullptr, nullptr);
        auto t = std::chrono::steady_clock::now();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t (id, data) VALUES (?, ?)", -1, &insert, nullptr);
        for (int at = 0; at < kOrders; at += kPage) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int i = at; i < std::min(at + kPage, kOrders); ++i) {
                sqlite3_bind_int64(insert, 1, orders[i].isarId());
                sqlite3_bind_blob(insert, 2, blobs[std::size_t(i)].constData(), int(blobs[std::size_t(i)].size()), SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(insert);
        bareWrite += legacyBenchMs(t);
        t = std::chrono::steady_clock::now();
        sqlite3_stmt* select = nullptr;
        // Pages by key, the fastest paging the bare table offers.
        sqlite3_prepare_v2(db, "SELECT id, data FROM t WHERE id > ? ORDER BY id LIMIT ?", -1, &select, nullptr);
        std::int64_t bytes = 0;
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        for (int at = 0; at < kOrders; at += kPage) {
            sqlite3_bind_int64(select, 1, last);
            sqlite3_bind_int(select, 2, kPage);
            while (sqlite3_step(select) == SQLITE_ROW) {
                last = sqlite3_column_int64(select, 0);
                QByteArray copy(static_cast<const char*>(sqlite3_column_blob(select, 1)), sqlite3_column_bytes(select, 1));
                bytes += copy.size();
            }
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        bareRead += legacyBenchMs(t);
        benchmark::DoNotOptimize(bytes);
        sqlite3_close(db);
    }
    const double n = double(state.iterations());
    state.counters["store_write_ms"] = storeWrite / n;
    state.counters["store_read_ms"] = storeRead / n;
    state.counters["bare_write_ms"] = bareWrite / n;
    state.counters["bare_read_ms"] = bareRead / n;
    state.counters["write_ratio"] = storeWrite / bareWrite;
    state.counters["read_ratio"] = storeRead / bareRead;
}
BENCHMARK(BM_LegacyStoreOrdersAgainstBareBlobs)->Unit(benchmark::kMillisecond)->Iterations(1);

// The codec alone: one order of five lines encoded and decoded.
void BM_LegacyOrderCodec(benchmark::State& state) {
    const lg::IsarOrder order = legacyBenchOrder(7);
    const lg::OffsetsMap map = lg::sequentialOffsets(lg::schemaOf<lg::IsarOrder>());
    const lg::OffsetsTable& table = map.of(lg::schemaOf<lg::IsarOrder>());
    const QByteArray bytes = lg::encodeRecord(order, table, map);
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(lg::encodeRecord(order, table, map));
        else benchmark::DoNotOptimize(lg::decodeRecord<lg::IsarOrder>(lg::byteView(bytes), table, map));
    }
    state.counters["record_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LegacyOrderCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
