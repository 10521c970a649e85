// First load of the catalogue from the demo server through the inbound sync: numbered product
// pages over HTTP on 127.0.0.1, decoded, mapped to rows and stored page by page, as the
// products delta does it. Then the same download once more, timed by phase (transfer and
// decoding, mapping), and its rows through the store alone and through raw SQLite inserts of
// the same tables, for the share of time spent in the store.
// TOVIX_BENCH_PRODUCTS sets the catalogue size (default 200 000).

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/network/http/http_client.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/resource_runners.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/sync_planning.h"
#include "server/demo_server.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/products/products_responses.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/isolate_compute.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using namespace tovix;
using namespace tovix::sync;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QCoreApplication& app() { return bench::benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

class Bearer : public net::HttpInterceptor {
public:
    explicit Bearer(QString token) : token_(std::move(token)) {}
    QCoro::Task<net::RequestOptions> onRequest(net::RequestOptions options) override {
        net::setHeader(options.headers, "Authorization", ("Bearer " + token_).toUtf8());
        co_return options;
    }

private:
    QString token_;
};

int productCount() {
    const QByteArray env = qgetenv("TOVIX_BENCH_PRODUCTS");
    bool ok = false;
    const int n = env.toInt(&ok);
    return ok && n > 0 ? n : 200000;
}

void bindText(sqlite3_stmt* st, int i, const std::optional<QString>& v) {
    if (v) sqlite3_bind_text16(st, i, v->utf16(), int(v->size() * 2), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}
void bindReal(sqlite3_stmt* st, int i, const std::optional<double>& v) {
    if (v) sqlite3_bind_double(st, i, *v);
    else sqlite3_bind_null(st, i);
}
void step(sqlite3_stmt* st) {
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// The same rows in the same tables, one transaction per page, without the store's merge.
double rawInsert(const QString& path, const QList<QList<ProductSnapshot>>& pages) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "pragma journal_mode = WAL; pragma synchronous = NORMAL;", nullptr, nullptr, nullptr);
    auto prepare = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        return st;
    };
    const auto start = Clock::now();
    auto* products = prepare(
        "INSERT OR REPLACE INTO products (id, company_id, category_id, name, name_lower, sku, sku_lower, barcode, barcode_lower, retail_price, "
        "supply_price, measurement_unit_id, product_type_id, created_at, updated_at, is_visible) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    auto* barcodes = prepare("INSERT INTO product_barcodes (product_id, barcode, barcode_lower) VALUES (?, ?, ?)");
    auto* stocks = prepare("INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) VALUES (?, ?, ?, ?)");
    auto* prices = prepare("INSERT INTO product_shop_prices (product_id, shop_id, retail_price, supply_price) VALUES (?, ?, ?, ?)");
    auto* links = prepare("INSERT INTO product_category_link (product_id, category_id, name) VALUES (?, ?, ?)");
    for (const auto& page : pages) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& p : page) {
            const auto& r = p.product;
            bindText(products, 1, r.id);
            bindText(products, 2, r.companyId);
            bindText(products, 3, r.categoryId);
            bindText(products, 4, r.name);
            bindText(products, 5, r.name ? std::optional<QString>(r.name->toLower()) : std::nullopt);
            bindText(products, 6, r.sku);
            bindText(products, 7, r.sku ? std::optional<QString>(r.sku->toLower()) : std::nullopt);
            bindText(products, 8, r.barcode);
            bindText(products, 9, r.barcode ? std::optional<QString>(r.barcode->toLower()) : std::nullopt);
            bindReal(products, 10, r.retailPrice);
            bindReal(products, 11, r.supplyPrice);
            bindText(products, 12, r.measurementUnitId);
            bindText(products, 13, r.productTypeId);
            bindText(products, 14, r.createdAt);
            bindText(products, 15, r.updatedAt);
            step(products);
            for (const auto& b : p.barcodes) {
                bindText(barcodes, 1, r.id);
                bindText(barcodes, 2, b.barcode);
                bindText(barcodes, 3, b.barcode.toLower());
                step(barcodes);
            }
            for (const auto& s : p.shopStocks) {
                bindText(stocks, 1, r.id);
                bindText(stocks, 2, s.shopId);
                bindReal(stocks, 3, s.totalMeasurementValue);
                bindReal(stocks, 4, s.totalActiveMeasurementValue);
                step(stocks);
            }
            for (const auto& s : p.shopPrices) {
                bindText(prices, 1, r.id);
                bindText(prices, 2, s.shopId);
                bindReal(prices, 3, s.retailPrice);
                bindReal(prices, 4, s.supplyPrice);
                step(prices);
            }
            for (const auto& l : p.categories) {
                bindText(links, 1, r.id);
                bindText(links, 2, l.categoryId);
                bindText(links, 3, l.name);
                step(links);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double seconds = secondsSince(start);
    for (auto* st : {products, barcodes, stocks, prices, links}) sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

void BM_ProductsFirstLoad(benchmark::State& state) {
    app();
    api::setComputeHook(api::backgroundWorkerHook());
    const int count = productCount();
    demo::ServerOptions options;
    options.seed.products = count;
    demo::DemoServer server(options);
    if (!server.start()) {
        state.SkipWithError("the demo server did not start");
        return;
    }
    const QString token = server.tokens().issue(server.store().users.first().id).accessToken;
    auto http = net::HttpClient::create();
    http->addInterceptor(std::make_shared<Bearer>(token));
    auto products = std::make_shared<api::products::ProductsApiClientImpl>(http, server.baseUrl() + QStringLiteral("/api/"), api::apiParseErrorLogger());

    for (auto _ : state) {
        QTemporaryDir dir;
        auto db = wait(TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("tovix.sqlite")), true));
        auto dao = std::make_shared<ProductDao>(*db);
        auto clock = std::make_shared<SystemSyncClock>();
        auto cursors = std::make_shared<SyncMetadataRepository>(std::make_shared<SyncMetadataDao>(*db), clock);
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), server.store().companyId}});
        auto storage = wait(LocalStorage::create(std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>()),
                                                 std::make_shared<MemorySecureStorage>()));
        CoordinatorDeps deps;
        deps.context = std::make_shared<SyncSessionContext>(storage);
        deps.cursors = cursors;
        deps.clock = clock;
        deps.products = products;
        auto coordinator = std::make_shared<InboundSyncPersistenceCoordinator>(deps);
        auto local = std::make_shared<InboundSyncLocalDataSource>(dao, nullptr, nullptr);
        auto runner = std::make_shared<DeltaResourceRunner>(cursors, clock, coordinator, local);
        const SyncResourceGraph graph(InboundSyncResourceRegistry::build());
        SyncRunContext context;
        context.passId = QStringLiteral("pass-1");
        context.limits.products = 2000;  // a configuration's page size; 200 pages hold 400 000

        const auto start = Clock::now();
        const auto result = wait(runner->run(graph.descriptorOf(SyncResource::productsDelta), context));
        const double total = secondsSince(start);
        if (!result.isSuccess()) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }

        // The same download once more, kept in memory, phase by phase: transfer with decoding,
        // mapping, then the store alone (as the first load writes: without the search index,
        // built once at the end) and raw SQLite into the bare tables.
        QList<QList<ProductSnapshot>> pages;
        double fetchSeconds = 0, mapSeconds = 0;
        for (int page = 1;; ++page) {
            auto phase = Clock::now();
            const auto answer = wait(products->getProducts(page, 2000, std::nullopt, true));
            fetchSeconds += secondsSince(phase);
            phase = Clock::now();
            const auto list = answer.products.value_or(QList<api::products::ProductDto>{});
            QList<ProductSnapshot> rows;
            for (const auto& p : list) rows.push_back(SyncProductTableMapper::toSqliteSnapshot(SyncProductEntityMapper::toEntity(p)));
            pages.push_back(rows);
            mapSeconds += secondsSince(phase);
            if (list.size() < 2000) break;
        }
        QTemporaryDir storeDir;
        auto storeDb = wait(TovixSqliteDatabase::openFile(storeDir.filePath(QStringLiteral("store.sqlite")), true));
        ProductDao storeDao(*storeDb);
        const auto storeStart = Clock::now();
        wait(storeDao.suspendSearchIndex());
        for (const auto& page : pages) {
            for (qsizetype from = 0; from < page.size(); from += 500) wait(storeDao.addBulk(page.mid(from, 500)));
        }
        const auto indexStart = Clock::now();
        wait(storeDao.restoreSearchIndex());
        const double indexSeconds = secondsSince(indexStart);
        const double storeSeconds = secondsSince(storeStart);
        wait(storeDb->close());

        QTemporaryDir rawDir;
        {
            auto schema = wait(TovixSqliteDatabase::openFile(rawDir.filePath(QStringLiteral("raw.sqlite")), true));
            wait(ProductDao(*schema).suspendSearchIndex());
            wait(schema->close());
        }
        QList<QList<ProductSnapshot>> rawPages;
        for (const auto& page : pages) {
            for (qsizetype from = 0; from < page.size(); from += 500) rawPages.push_back(page.mid(from, 500));
        }
        const double rawSeconds = rawInsert(rawDir.filePath(QStringLiteral("raw.sqlite")), rawPages);

        state.counters["products"] = double(result.persisted);
        state.counters["first_load_s"] = total;
        state.counters["rows_per_s"] = double(result.persisted) / total;
        state.counters["fetch_decode_s"] = fetchSeconds;
        state.counters["map_s"] = mapSeconds;
        state.counters["index_build_s"] = indexSeconds;
        state.counters["store_s"] = storeSeconds;
        state.counters["raw_insert_s"] = rawSeconds;
        state.counters["store_speed_vs_raw"] = rawSeconds / storeSeconds;
        std::printf("first load of %lld products: %.1f s (%.0f rows/s); again by phase: transfer and decoding %.1f s, mapping %.1f s, "
                    "store alone %.1f s (of it the search index %.1f s), raw inserts %.1f s (store at %.0f%% of raw speed)\n",
                    static_cast<long long>(result.persisted), total, double(result.persisted) / total, fetchSeconds, mapSeconds, storeSeconds,
                    indexSeconds, rawSeconds, 100.0 * rawSeconds / storeSeconds);
        wait(db->close());
    }
}
BENCHMARK(BM_ProductsFirstLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
