// The start-up migration of a large legacy store (200 000 products, 100 000 orders, 50 000
// customers, 20 000 debts by default; TOVIX_LEGACY_BENCH_SCALE divides them) into a fresh main
// database, against the bare importAll of the same snapshots. The aim: at least half the bare
// speed. The counters give both times; the migration logs its progress per collection.

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "database/app_db.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/customer/isar_customer.h"
#include "database/legacy_collections.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/order/isar_order.h"
#include "database/product/isar_product.h"
#include "legacy_bench_support.h"

#include <benchmark/benchmark.h>

#include "bench_task_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

using namespace tovix;
using namespace tovix::legacy;

QCoreApplication& migrationBenchApp() { return bench::benchApplication(); }

template <class T>
T migrationBenchWait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

int scaled(int n) {
    const int scale = qEnvironmentVariableIntValue("TOVIX_LEGACY_BENCH_SCALE");
    return scale > 1 ? n / scale : n;
}

struct Legacy {
    QList<IsarProduct> products;
    QList<IsarOrder> orders;
    QList<IsarCustomer> customers;
    QList<IsarClientDebt> debts;
};

Legacy makeLegacy() {
    Legacy l;
    for (int i = 0; i < scaled(200000); ++i) {
        IsarProduct p;
        p.id = QStringLiteral("p%1").arg(i);
        p.companyId = QStringLiteral("c");
        p.name = QStringLiteral("Product %1").arg(i);
        p.barcode = QString::number(4780000000000LL + i);
        p.retailPrice = 1000 + i % 500;
        ShopMeasurementValue stock;
        stock.shopId = QStringLiteral("s1");
        stock.totalMeasurementValue = i % 40;
        p.shopMeasurementValues = QList<ShopMeasurementValue>{stock};
        l.products.push_back(p);
    }
    for (int i = 0; i < scaled(100000); ++i) {
        IsarOrder o;
        o.id = QStringLiteral("o%1").arg(i);
        o.companyId = QStringLiteral("c");
        o.syncStatus = QStringLiteral("SUCCESS");
        OrderDetail d;
        d.id = o.id;
        OrderItem item;
        item.id = *o.id + QStringLiteral("-1");
        item.productId = QStringLiteral("p%1").arg(i % 1000);
        item.measurementValue = 1;
        d.orderItems = QList<OrderItem>{item};
        o.orderDetail = d;
        l.orders.push_back(o);
    }
    for (int i = 0; i < scaled(50000); ++i) {
        IsarCustomer c;
        c.id = QStringLiteral("u%1").arg(i);
        c.firstName = QStringLiteral("Name %1").arg(i);
        c.phoneNumbers = QList<QString>{QString::number(998900000000LL + i)};
        l.customers.push_back(c);
    }
    for (int i = 0; i < scaled(20000); ++i) {
        IsarClientDebt d;
        d.id = QStringLiteral("d%1").arg(i);
        d.amount = 100 + i;
        l.debts.push_back(d);
    }
    return l;
}

void BM_LegacyMigrationAgainstBareImport(benchmark::State& state) {
    migrationBenchApp();
    const Legacy legacy = makeLegacy();
    for (auto _ : state) {
        QTemporaryDir dir;
        qputenv("USERPROFILE", dir.path().toUtf8());
        {
            auto store = AppDB::openStore(AppDB::storeFolder());
            store->writeTxn([&] {
                isarProducts(*store).putAll(legacy.products);
                isarOrders(*store).putAll(legacy.orders);
                isarCustomers(*store).putAll(legacy.customers);
                isarClientDebts(*store).putAll(legacy.debts);
            });
        }
        auto store = AppDB::openStore(AppDB::storeFolder());
        auto db = migrationBenchWait(TovixSqliteDatabase::openFile(QDir(dir.path()).filePath(QStringLiteral("migrated.sqlite")), true));
        auto kv = std::make_shared<KeyValueStore>(std::make_shared<MemoryKeyValueBackend>(), std::make_shared<NoLegacyStorageMirror>());
        auto storage = migrationBenchWait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        migrationBenchWait(storage->setDbVersion(6));
        AppDB app(store, db, storage);
        auto t = std::chrono::steady_clock::now();
        migrationBenchWait(app.performMigrationDB());
        const double migrateMs = legacy_bench::msSince(t);

        // The same snapshots written bare, each collection in one importAll.
        auto bare = migrationBenchWait(TovixSqliteDatabase::openFile(QDir(dir.path()).filePath(QStringLiteral("bare.sqlite")), true));
        QList<ProductSnapshot> products;
        for (const auto& p : legacy.products) products.push_back(IsarProductTableMapper::toSqliteSnapshot(p, 0));
        QList<OrderSnapshot> orders;
        for (const auto& o : legacy.orders) orders.push_back(IsarOrderTableMapper::toSqliteSnapshot(o, 0));
        QList<CustomerSnapshot> customers;
        for (const auto& c : legacy.customers) customers.push_back(LegacyCustomerSnapshotMapper::toSqliteSnapshot(c, 0));
        QList<ClientDebtSnapshot> debts;
        for (const auto& d : legacy.debts) debts.push_back(LegacyClientDebtTableMapper::toSqliteSnapshot(d, QString()));
        t = std::chrono::steady_clock::now();
        ProductDao productDao(*bare);
        OrderDao orderDao(*bare);
        CustomerDao customerDao(*bare);
        ClientDebtDao debtDao(*bare);
        migrationBenchWait(productDao.importAll(products));
        migrationBenchWait(orderDao.importAll(orders));
        migrationBenchWait(customerDao.importAll(customers));
        migrationBenchWait(debtDao.importAll(debts));
        const double bareMs = legacy_bench::msSince(t);

        state.counters["migrate_ms"] = migrateMs;
        state.counters["bare_import_ms"] = bareMs;
        state.counters["speed_vs_bare"] = bareMs / migrateMs;
        migrationBenchWait(db->close());
        migrationBenchWait(bare->close());
    }
}
BENCHMARK(BM_LegacyMigrationAgainstBareImport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
