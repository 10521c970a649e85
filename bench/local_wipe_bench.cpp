// The sign-out's wipe of a large shop's local data: 200 000 products with their stock, prices,
// barcodes and category links, 50 000 customers and 100 000 sales of five lines (TOVIX_BENCH_PRODUCTS,
// TOVIX_BENCH_CUSTOMERS and TOVIX_BENCH_ORDERS set smaller sizes), cleared as the sign-out clears
// them (the unsent work kept) after the survey the sign-out asks first, beside deleting the
// database's files. The store is built once and copied for each run; the aim is a few seconds.
// TOVIX_BENCH_STORE names a tovix.sqlite to wipe instead (a copy of a real download, which holds
// far more of each row than the built one).

#include "app/di/customer_queue_stores.h"
#include "app/session/local_data_wiper.h"
#include "bench_orders.h"
#include "bench_support.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "database/app_db.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tovix;
using bench::Clock;

int sizeOf(const char* name, int fallback) {
    const int asked = qEnvironmentVariableIntValue(name);
    return asked > 0 ? asked : fallback;
}

const int kProducts = sizeOf("TOVIX_BENCH_PRODUCTS", 200000);
const int kCustomers = sizeOf("TOVIX_BENCH_CUSTOMERS", 50000);
const int kOrders = sizeOf("TOVIX_BENCH_ORDERS", 100000);

ProductSnapshot wipeProductAt(int i) {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = QStringLiteral("p-%1").arg(i);
    r.companyId = QStringLiteral("co");
    r.name = QStringLiteral("Товар %1").arg(i);
    r.sku = QStringLiteral("SKU-%1").arg(i);
    r.barcode = QStringLiteral("460%1").arg(i, 10, 10, QLatin1Char('0'));
    r.productTypeId = QString::fromLatin1(kProductTypeProduct);
    r.categoryId = QStringLiteral("cat-%1").arg(i % 40);
    r.retailPrice = 1000 + i % 500;
    if (i % 5 == 0) p.barcodes = {{r.id, QStringLiteral("470%1").arg(i, 10, 10, QLatin1Char('0')), {}}};
    ProductShopStockTableData stock;
    stock.productId = r.id;
    stock.shopId = QStringLiteral("shop-1");
    stock.totalMeasurementValue = stock.totalActiveMeasurementValue = i % 7;
    p.shopStocks = {stock};
    ProductShopPriceTableData price;
    price.productId = r.id;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = r.retailPrice;
    p.shopPrices = {price};
    ProductCategoryLinkTableData link;
    link.productId = r.id;
    link.categoryId = r.categoryId;
    link.name = QStringLiteral("Категория %1").arg(i % 40);
    p.categories = {link};
    return p;
}

CustomerSnapshot wipeCustomerAt(int i) {
    CustomerSnapshot c;
    c.id = QStringLiteral("c-%1").arg(i);
    c.companyId = QStringLiteral("co");
    c.firstName = QStringLiteral("Имя %1").arg(i);
    c.lastName = QStringLiteral("Фамилия");
    c.phoneNumbers = QList<QString>{QStringLiteral("99890%1").arg(i, 7, 10, QLatin1Char('0'))};
    return c;
}

// The shop's store, built once; each run wipes a copy of it.
struct WipeFixture {
    QTemporaryDir dir;
    QString source;

    WipeFixture() : source(dir.filePath(QStringLiteral("source.sqlite"))) {
        if (qEnvironmentVariableIsSet("TOVIX_BENCH_KEEP")) dir.setAutoRemove(false);
        const auto start = Clock::now();
        if (const QString given = qEnvironmentVariable("TOVIX_BENCH_STORE"); !given.isEmpty()) {
            if (!QFile::copy(given, source)) std::fprintf(stderr, "cannot copy %s\n", qPrintable(given));
            std::printf("store %s: %lld MiB\n", qPrintable(given), QFileInfo(source).size() / (1024 * 1024));
            return;
        }
        auto db = bench::wait(TovixSqliteDatabase::openFile(source, false));
        ProductDao products(*db);
        for (int from = 0; from < kProducts; from += 20000) {
            QList<ProductSnapshot> chunk;
            for (int i = from; i < std::min(kProducts, from + 20000); ++i) chunk.push_back(wipeProductAt(i));
            if (!bench::wait(products.importAll(chunk))) std::fprintf(stderr, "products import failed\n");
        }
        CustomerDao customers(*db);
        for (int from = 0; from < kCustomers; from += 5000) {
            QList<CustomerSnapshot> chunk;
            for (int i = from; i < std::min(kCustomers, from + 5000); ++i) chunk.push_back(wipeCustomerAt(i));
            bench::wait(customers.addBulk(chunk));
        }
        OrderDao orders(*db);
        for (int from = 0; from < kOrders; from += 5000) {
            QList<OrderSnapshot> chunk;
            for (int i = from; i < std::min(kOrders, from + 5000); ++i) chunk.push_back(bench::sampleSaleAt(i, 200));
            if (!bench::wait(orders.importAll(chunk))) std::fprintf(stderr, "orders import failed\n");
        }
        bench::wait(db->run([](sql::Session& s) { s.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }));
        bench::wait(db->close());
        std::printf("store of %d products, %d customers, %d orders: %lld MiB, built in %.1f s\n", kProducts, kCustomers, kOrders,
                    QFileInfo(source).size() / (1024 * 1024), bench::millisSince(start) / 1000);
    }

    // A fresh copy of the store in its own folder.
    QString copy(const QString& name) const {
        const QString folder = dir.filePath(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/tovix.sqlite");
        QFile::copy(source, path);
        return path;
    }
};

WipeFixture& wipeFixture() {
    static WipeFixture f;
    return f;
}

// The sign-out as the program composes it with the facade of both stores: the survey of the
// drafts it deletes, then the wipe: the settings, the two stores (the unsent work kept), then the
// customers and the queue, the persisted states and the sync cursors. The file's size after.
void BM_SignOutWipe(benchmark::State& state) {
    auto& f = wipeFixture();
    std::vector<double> ms;
    std::vector<double> surveyMs, clearMs, restMs;
    std::vector<QString> steps;
    qint64 bytesAfter = 0;
    for (auto _ : state) {
        const QString path = f.copy(QStringLiteral("wipe"));
        auto db = bench::wait(TovixSqliteDatabase::openFile(path, false));
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("co")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        auto storage = bench::wait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        auto app = std::make_shared<legacy::AppDB>(nullptr, db, storage);
        app::LocalDataWiper::Steps wipeSteps;
        wipeSteps.clearKeyValueStorage = [storage] { return storage->clear(); };
        wipeSteps.clearLocalDatabase = [app, db, &clearMs, &restMs](OutboundRetentionPolicy policy) -> QCoro::Task<void> {
            const auto from = Clock::now();
            auto clearing = app->clear(policy);
            co_await std::move(clearing);
            clearMs.push_back(bench::millisSince(from));
            const auto then = Clock::now();
            auto rest = db->run([policy](sql::Session& s) { app::wipeCustomersAndQueue(s, policy); });
            co_await std::move(rest);
            restMs.push_back(bench::millisSince(then));
        };
        wipeSteps.clearHydratedStorage = []() -> QCoro::Task<void> { co_return; };
        app::LocalDataWiper wiper(std::move(wipeSteps));
        auto watching = wiper.watchStep([&](const QString& key) { steps.push_back(key); });
        const auto start = Clock::now();
        bench::wait(app->draftsAClearDeletes());
        surveyMs.push_back(bench::millisSince(start));
        bench::wait(wiper.wipe(OutboundRetentionPolicy::keepUnresolved));
        ms.push_back(bench::millisSince(start));
        const auto left = bench::wait(db->run([](sql::Session& s) {
            return std::get<qint64>(*s.scalar("select (select count(*) from products) + (select count(*) from orders) + (select count(*) from customers)"));
        }));
        if (left != 0) state.SkipWithError("rows left after the wipe");
        bytesAfter = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        bench::wait(db->close());
    }
    state.counters["steps_said"] = double(steps.size());
    state.counters["survey_ms"] = surveyMs.empty() ? 0.0 : surveyMs.back();
    state.counters["app_db_clear_ms"] = clearMs.empty() ? 0.0 : clearMs.back();
    state.counters["customers_queue_ms"] = restMs.empty() ? 0.0 : restMs.back();
    state.counters["file_mib_after"] = double(bytesAfter) / (1024 * 1024);
    bench::report(state, ms);
}

// The yardstick: the same store's files deleted.
void BM_DeleteTheFiles(benchmark::State& state) {
    auto& f = wipeFixture();
    std::vector<double> ms;
    for (auto _ : state) {
        const QString path = f.copy(QStringLiteral("delete"));
        const auto start = Clock::now();
        for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) QFile::remove(file);
        ms.push_back(bench::millisSince(start));
    }
    bench::report(state, ms);
}

BENCHMARK(BM_SignOutWipe)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteTheFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
