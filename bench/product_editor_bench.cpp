// The product editor's offline save and offline PLU over 200 000 stored products: validation,
// the duplicate check, the product write and the queue append in one transaction, against the
// same writes as raw prepared statements. Medians and worst cases are printed as counters.

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;

constexpr int kProducts = 200000;
constexpr int kSaves = 200;

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

QCoreApplication& benchApp() {
    static int argc = 1;
    static char name[] = "product_editor_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

template <class T>
T benchWait(QCoro::Task<T> task) {
    benchApp();
    std::optional<T> out;
    std::exception_ptr error;
    QEventLoop loop;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = drive();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}

void benchWaitVoid(QCoro::Task<void> task) {
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    benchWait(wrapped(std::move(task)));
}

ProductSnapshot storedAt(int i) {
    ProductSnapshot p;
    p.product.id = QStringLiteral("p-%1").arg(i);
    p.product.companyId = QStringLiteral("company");
    p.product.name = QStringLiteral("Product %1").arg(i);
    p.product.sku = QStringLiteral("SKU-%1").arg(i);
    p.product.barcode = QStringLiteral("460%1").arg(i, 10, 10, QLatin1Char('0'));
    p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
    if (i % 10 == 0) p.product.scalePlu = i / 10;
    ProductShopStockTableData st;
    st.productId = p.product.id;
    st.shopId = QStringLiteral("shop-1");
    st.totalMeasurementValue = 5;
    st.totalActiveMeasurementValue = 5;
    p.shopStocks = {st};
    return p;
}

create_product::CreateProductEntity formAt(int i) {
    create_product::CreateProductEntity v;
    v.name = QStringLiteral("New %1").arg(i);
    v.sku = QStringLiteral("NEW-%1").arg(i);
    v.barcode = QStringLiteral("478%1").arg(i, 10, 10, QLatin1Char('0'));
    v.supplyPrice = 10;
    v.retailPrice = 15;
    v.quantity = 3;
    v.measurementUnitId = QStringLiteral("u1");
    return v;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<OrderDao> orders;
    std::shared_ptr<OutboundIntentService> service;
    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<create_product::ProductRepositoryImpl> repo;

    Fixture() {
        benchApp();
        db = benchWait(TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("bench.db")), true));
        for (int from = 0; from < kProducts; from += 20000) {
            QList<ProductSnapshot> chunk;
            for (int i = from; i < from + 20000; ++i) chunk.push_back(storedAt(i));
            auto body = [chunk](sql::Session& s) { ProductDao::putAll(s, chunk); };
            benchWaitVoid(db->transaction(std::move(body)));
        }
        orders = std::make_unique<OrderDao>(*db);
        auto factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime::currentDateTimeUtc(); },
                                                               [n = std::make_shared<int>(0)] { return QStringLiteral("op-%1").arg(++*n); });
        OutboundSessionValues session;
        session.companyId = [] { return QStringLiteral("company"); };
        session.deviceId = [] { return QStringLiteral("dev"); };
        session.userId = [] { return QStringLiteral("user"); };
        session.lastDateTimeOnline = [] { return QString(); };
        service = std::make_shared<OutboundIntentService>(*db, *orders, factory, session);
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("company")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = benchWait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        create_product::ProductRepositoryDeps deps;
        deps.db = db;
        deps.intents = std::make_shared<create_product::OutboundProductIntentGateway>(service);
        deps.storage = storage;
        repo = std::make_unique<create_product::ProductRepositoryImpl>(deps);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, std::vector<double> times, const char* prefix) {
    std::sort(times.begin(), times.end());
    state.counters[std::string(prefix) + "_median_ms"] = times[times.size() / 2];
    state.counters[std::string(prefix) + "_worst_ms"] = times.back();
}

void BM_OfflineSave(benchmark::State& state) {
    auto& f = fixture();
    static int next = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kSaves; ++i) {
            const auto start = Clock::now();
            benchWait(f.repo->createProduct(formAt(next++), QStringLiteral("shop-1"), true, {}, false));
            times.push_back(millisSince(start));
        }
        report(state, times, "save");
    }
}
BENCHMARK(BM_OfflineSave)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same work by hand: the pair check, the products row, one price and one stock row and the
// queue row, in one transaction of prepared statements.
void BM_OfflineSaveRaw(benchmark::State& state) {
    auto& f = fixture();
    sqlite3* raw = nullptr;
    sqlite3_open(f.dir.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    auto prepare = [raw](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt* pair = prepare("SELECT id FROM products WHERE company_id = ? AND sku = ? AND barcode = ? ORDER BY id");
    sqlite3_stmt* product = prepare(
        "INSERT INTO products (id, company_id, name, name_lower, sku, sku_lower, barcode, barcode_lower, retail_price, supply_price, "
        "measurement_unit_id, product_type_id, created_offline, outbound_shop_id, is_visible) VALUES (?, 'company', ?, ?, ?, ?, ?, ?, 15, 10, "
        "'u1', ?, 1, 'shop-1', 1)");
    sqlite3_stmt* price = prepare("INSERT INTO product_shop_prices (product_id, shop_id, retail_price, supply_price) VALUES (?, 'shop-1', 15, 10)");
    sqlite3_stmt* stock = prepare(
        "INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) VALUES (?, 'shop-1', 3, 3)");
    sqlite3_stmt* queue = prepare(
        "INSERT INTO outbound_operations (deduplication_key, operation_id, company_id, kind, entity_id, status) VALUES (?, ?, 'company', "
        "'productCreate', ?, 'pending')");
    auto text = [](sqlite3_stmt* st, int i, const QString& v) { sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT); };
    auto step = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    };
    static int next = 1000000;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kSaves; ++i) {
            const auto v = formAt(next++);
            const QString id = QStringLiteral("raw-%1").arg(next);
            const auto start = Clock::now();
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            text(pair, 1, QStringLiteral("company"));
            text(pair, 2, v.sku);
            text(pair, 3, v.barcode);
            step(pair);
            text(product, 1, id);
            text(product, 2, v.name);
            text(product, 3, v.name.toLower());
            text(product, 4, v.sku);
            text(product, 5, v.sku.toLower());
            text(product, 6, v.barcode);
            text(product, 7, v.barcode.toLower());
            text(product, 8, QString::fromLatin1(kProductTypeProduct));
            step(product);
            text(price, 1, id);
            step(price);
            text(stock, 1, id);
            step(stock);
            text(queue, 1, QStringLiteral("product:create:") + id);
            text(queue, 2, QStringLiteral("raw-op-") + id);
            text(queue, 3, id);
            step(queue);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            times.push_back(millisSince(start));
        }
        report(state, times, "raw_save");
    }
    for (auto* st : {pair, product, price, stock, queue}) sqlite3_finalize(st);
    sqlite3_close(raw);
}
BENCHMARK(BM_OfflineSaveRaw)->Iterations(1)->Unit(benchmark::kMillisecond);

// Highest stored PLU + 1 over every products row.
void BM_OfflinePlu(benchmark::State& state) {
    auto& f = fixture();
    benchWaitVoid(f.storage->setInternetConnection(false));
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto plu = benchWait(f.repo->generatePlu());
        times.push_back(millisSince(start));
        benchmark::DoNotOptimize(plu);
    }
    report(state, times, "plu");
}
BENCHMARK(BM_OfflinePlu)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
