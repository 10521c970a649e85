// The catalogue page's reads over 200 000 products in three shops, signed in at one of them, through CatalogRepository,
// beside the bare store calls it stands on, on a store loaded as the first load writes it: a
// page of 50 with a search, a category filter and a sort; the tab figures as the page opens and
// those of its search and categories; the page and figures of a common word with no category;
// each page and its figures again right after one product is written. Then the spreadsheet export of every product (ids, slices, rows, workbook, encoded
// bytes) beside the same cells put through XlsxWorkbook alone, in seconds and peak memory.
// Ratios are printed as counters, and each case's line as soon as it ends, so a slow run still
// shows what it measured. TOVIX_BENCH_PRODUCTS sets another size; TOVIX_BENCH_KEEP keeps the
// store's file for reading its query plans by hand.

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/catalog/data/repositories/catalog_repository_impl.h"
#include "features/catalog/presentation/utils/catalog_export.h"

#include "bench_task_wait.h"
#include "bench_thread_cpu.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <malloc.h>

#include <map>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

using namespace tovix;
using namespace tovix::catalog;
using PageClock = std::chrono::steady_clock;

const int kCatalogProducts = [] {
    const int asked = qEnvironmentVariableIntValue("TOVIX_BENCH_PRODUCTS");
    return asked > 0 ? asked : 200000;
}();
const int kCatalogChunk = std::min(kCatalogProducts, 25000);
const QStringList kCatalogShops{QStringLiteral("north"), QStringLiteral("south"), QStringLiteral("depot")};

double msFrom(PageClock::time_point start) { return std::chrono::duration<double, std::milli>(PageClock::now() - start).count(); }

QCoreApplication& pageBenchApp() { return bench::benchApplication(); }

// A failed task's error reaches the caller.
template <class T>
T settle(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

// The peak resident size since the last reset, in MiB; the reset makes the next figure count
// only what comes after it.
double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
// The resident size now, in MiB.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
void resetPeak() {
    // Freed heap is given back first, so that the next peak is not hidden in memory the
    // allocator kept from earlier cases.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Names mix Cyrillic and Latin words; every seventh product is on promotion in one shop,
// every ninth is out of stock in the depot.
ProductSnapshot catalogProduct(int n) {
    static const QStringList kNames{QStringLiteral("Сыр"), QStringLiteral("Tea"), QStringLiteral("Кофе"), QStringLiteral("Rice"),
                                    QStringLiteral("Мёд"), QStringLiteral("Soap"), QStringLiteral("Хлеб")};
    ProductSnapshot p;
    ProductTableData& row = p.product;
    row.id = QStringLiteral("cp-%1").arg(n);
    row.companyId = QStringLiteral("company");
    row.name = kNames.at(n % kNames.size()) + QStringLiteral(" %1 ").arg(n % 97) + kNames.at((n / 7) % kNames.size());
    row.sku = QStringLiteral("A%1").arg(n, 7, 10, QLatin1Char('0'));
    row.barcode = QStringLiteral("47800%1").arg(n, 8, 10, QLatin1Char('0'));
    row.productTypeId = QString::fromLatin1(kProductTypeProduct);
    row.categoryId = QStringLiteral("group-%1").arg(n % 60);
    row.createdAt = QStringLiteral("2025-03-%1T08:00:00").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
    row.retailPrice = 2500 + (n * 37) % 9000;
    row.supplyPrice = 1800 + (n * 11) % 5000;
    row.measurementUnitId = QStringLiteral("piece");
    ProductCategoryLinkTableData group;
    group.productId = row.id;
    group.categoryId = row.categoryId;
    group.name = QStringLiteral("Group %1").arg(n % 60);
    p.categories.push_back(group);
    for (int shop = 0; shop < kCatalogShops.size(); ++shop) {
        ProductShopStockTableData stock;
        stock.productId = row.id;
        stock.shopId = kCatalogShops.at(shop);
        stock.totalMeasurementValue = shop == 2 && n % 9 == 0 ? 0 : (n + shop * 5) % 40 - 2;
        stock.totalActiveMeasurementValue = stock.totalMeasurementValue;
        p.shopStocks.push_back(stock);
        ProductShopPriceTableData price;
        price.productId = row.id;
        price.shopId = kCatalogShops.at(shop);
        price.retailPrice = *row.retailPrice + 100 * shop;
        price.supplyPrice = row.supplyPrice;
        if (shop == 1 && n % 7 == 0) price.promoPrice = *row.retailPrice * 0.9;
        p.shopPrices.push_back(price);
    }
    return p;
}

CatalogSearchFilter pageFilter() {
    CatalogSearchFilter f;
    f.query = QStringLiteral("сыр");
    f.categories = {Option{QStringLiteral("group-4"), QStringLiteral("Group 4"), std::nullopt},
                    Option{QStringLiteral("group-11"), QStringLiteral("Group 11"), std::nullopt}};
    f.sort = CatalogTableSorting{CatalogTableSort::desc, CatalogTableColumnTypes::retailPrice};
    f.limit = 50;
    f.page = 1;
    return f;
}

// A word about a quarter of the products carry, typed with no category and the page's own
// order (newest first), as the page sends it while the cashier types.
CatalogSearchFilter commonWordFilter() {
    CatalogSearchFilter f;
    f.query = QStringLiteral("сыр");
    f.limit = 50;
    f.page = 1;
    return f;
}

struct CatalogPageStore {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<CatalogRepositoryImpl> repository;

    CatalogPageStore() {
        pageBenchApp();
        // TOVIX_BENCH_KEEP leaves the store's file behind for reading its query plans by hand.
        if (qEnvironmentVariableIsSet("TOVIX_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::printf("store kept in %s\n", qPrintable(dir.path()));
        }
        db = settle(TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("catalog.sqlite")), false));
        settle(db->companyDao().add(CompanyTableData{.id = QStringLiteral("company")}));  // the shops' company
        QList<ShopSnapshot> shops;
        for (const QString& id : kCatalogShops) {
            ShopSnapshot shop;
            shop.shop.id = id;
            shop.shop.companyId = QStringLiteral("company");
            shop.shop.name = id;
            shops.push_back(shop);
        }
        settle(db->shopDao().replaceAll(shops));
        // Loaded as the first load stores the catalogue: the indexes paused and built once at the
        // end, so that the page reads the store as the program holds it afterwards.
        const auto loading = PageClock::now();
        settle(productDaoOf(*db).suspendIndexesForLoad());
        for (int first = 0; first < kCatalogProducts; first += kCatalogChunk) {
            QList<ProductSnapshot> chunk;
            chunk.reserve(kCatalogChunk);
            for (int n = first; n < first + kCatalogChunk; ++n) chunk.push_back(catalogProduct(n));
            if (!settle(productDaoOf(*db).importAll(std::move(chunk)))) std::fprintf(stderr, "import failed at %d\n", first);
        }
        settle(productDaoOf(*db).restoreIndexesAfterLoad());
        std::printf("%d products in %d shops loaded in %.0f ms\n", kCatalogProducts, int(kCatalogShops.size()), msFrom(loading));
        std::fflush(stdout);
        // Signed in at the first shop, as the page is: its queries carry the current shop.
        auto backend = std::make_shared<MemoryKeyValueBackend>(
            std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("company")}, {QStringLiteral("currentShopId"), kCatalogShops.first()}});
        storage = settle(LocalStorage::create(std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>()), std::make_shared<MemorySecureStorage>()));
        if (storage->currentShopId() != kCatalogShops.first()) std::fprintf(stderr, "the current shop was not taken\n");
        repository = CatalogRepositoryImpl::create(CatalogStores{db, storage, nullptr});
    }
};

CatalogPageStore& pageStore() {
    static CatalogPageStore s;
    return s;
}

ProductCatalogQuery bareQuery(const CatalogSearchFilter& f) {
    return CatalogProductsDbClient::toQuery(f, kCatalogShops, kCatalogShops.first(), std::nullopt);
}

// The wall-clock times of both sides and the processor time their reads took on the database
// thread (the figure a busy machine disturbs least), summed over the runs.
struct PairTimes {
    double repositoryMs = 0, bareMs = 0, repositoryCpuMs = 0, bareCpuMs = 0;
};

void reportPair(benchmark::State& state, const char* name, const PairTimes& t, int n) {
    state.counters["repository_ms"] = t.repositoryMs / n;
    state.counters["bare_ms"] = t.bareMs / n;
    state.counters["repository_over_bare"] = t.repositoryMs / t.bareMs;
    state.counters["repository_cpu_ms"] = t.repositoryCpuMs / n;
    state.counters["bare_cpu_ms"] = t.bareCpuMs / n;
    std::printf("%s (%d products, %d runs): repository %.2f ms, bare %.2f ms, ratio %.2f; on the database thread %.2f ms, bare %.2f ms of "
                "processor time\n",
                name, kCatalogProducts, n, t.repositoryMs / n, t.bareMs / n, t.repositoryMs / t.bareMs, t.repositoryCpuMs / n, t.bareCpuMs / n);
    std::fflush(stdout);
}

// One read, its wall-clock time and its processor time on the database thread added to the sums.
template <class Read>
void timeRead(TovixSqliteDatabase& db, double& wallMs, double& cpuMs, Read read) {
    const double cpu = bench::databaseCpuSeconds(db);
    const auto t = PageClock::now();
    benchmark::DoNotOptimize(settle(read()));
    wallMs += msFrom(t);
    cpuMs += (bench::databaseCpuSeconds(db) - cpu) * 1000;
}

// The filtered page through the repository and the same page from the bare store call, by turns
// the one or the other first, so that neither always finds the pages the other just read.
void timePagePair(CatalogPageStore& s, PairTimes& times, int run, const CatalogSearchFilter& f = pageFilter()) {
    const auto throughRepository = [&] { timeRead(*s.db, times.repositoryMs, times.repositoryCpuMs, [&] { return s.repository->getProductsPage(f); }); };
    const auto bare = [&] {
        timeRead(*s.db, times.bareMs, times.bareCpuMs, [&] { return productSearchDaoOf(*s.db).readCatalogPage(bareQuery(f), f.limit, f.page); });
    };
    if (run % 2 == 0) {
        throughRepository();
        bare();
    } else {
        bare();
        throughRepository();
    }
}

void BM_CatalogRepositoryPage(benchmark::State& state) {
    auto& s = pageStore();
    const auto first = PageClock::now();
    benchmark::DoNotOptimize(settle(productSearchDaoOf(*s.db).readCatalogPage(bareQuery(pageFilter()), 50, 1)));
    std::printf("page, the first read after the load: %.0f ms\n", msFrom(first));
    PairTimes times;
    int n = 0;
    for (auto _ : state) {
        timePagePair(s, times, n);
        ++n;
    }
    reportPair(state, "page of 50, search, filter and sort", times, n);
}
BENCHMARK(BM_CatalogRepositoryPage)->Iterations(6)->Unit(benchmark::kMillisecond);

ProductCatalogStatisticsQuery bareStatisticsQuery(const CatalogSearchFilter& f) {
    return CatalogProductsDbClient::toStatisticsQuery(f, kCatalogShops, kCatalogShops.first(), std::nullopt);
}

// The tab figures through the repository beside the bare store call, both with the filter `f`.
void timeStatisticsPair(CatalogPageStore& s, PairTimes& times, const CatalogSearchFilter& f) {
    timeRead(*s.db, times.repositoryMs, times.repositoryCpuMs, [&] { return s.repository->getStatistics(f); });
    timeRead(*s.db, times.bareMs, times.bareCpuMs, [&] { return productSearchDaoOf(*s.db).readCatalogStatistics(bareStatisticsQuery(f)); });
}

// The figures of the page as it opens: no search, no filter.
void BM_CatalogRepositoryStatistics(benchmark::State& state) {
    auto& s = pageStore();
    const CatalogSearchFilter everything;
    const auto first = PageClock::now();
    benchmark::DoNotOptimize(settle(s.repository->getStatistics(everything)));
    std::printf("statistics, the first read after the load: %.0f ms\n", msFrom(first));
    PairTimes times;
    int n = 0;
    for (auto _ : state) {
        timeStatisticsPair(s, times, everything);
        ++n;
    }
    reportPair(state, "statistics", times, n);
}
BENCHMARK(BM_CatalogRepositoryStatistics)->Iterations(5)->Unit(benchmark::kMillisecond);

// Runs of `read` (a pair of reads, the repository's and the bare one, added to the sums) reported as `name`.
template <class Read>
void timeRuns(benchmark::State& state, const char* name, Read read) {
    auto& s = pageStore();
    PairTimes times;
    int n = 0;
    for (auto _ : state) {
        read(s, times, n);
        ++n;
    }
    reportPair(state, name, times, n);
}

// The page as the catalogue opens: no search, no filter, newest first.
void BM_CatalogOpeningPage(benchmark::State& state) {
    CatalogSearchFilter opening;
    opening.limit = 50;
    timeRuns(state, "opening page of 50, no search", [&](CatalogPageStore& s, PairTimes& times, int run) { timePagePair(s, times, run, opening); });
}
BENCHMARK(BM_CatalogOpeningPage)->Iterations(6)->Unit(benchmark::kMillisecond);

// The figures follow the page's filter: the same search and categories as its page.
void BM_CatalogFilteredStatistics(benchmark::State& state) {
    timeRuns(state, "statistics of the page's filter", [](CatalogPageStore& s, PairTimes& times, int) { timeStatisticsPair(s, times, pageFilter()); });
}
BENCHMARK(BM_CatalogFilteredStatistics)->Iterations(6)->Unit(benchmark::kMillisecond);

// A common word with no category: its page and its figures.
void BM_CatalogCommonWordPage(benchmark::State& state) {
    timeRuns(state, "page of 50, a common word",
             [](CatalogPageStore& s, PairTimes& times, int run) { timePagePair(s, times, run, commonWordFilter()); });
}
BENCHMARK(BM_CatalogCommonWordPage)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_CatalogCommonWordStatistics(benchmark::State& state) {
    timeRuns(state, "statistics of a common word", [](CatalogPageStore& s, PairTimes& times, int) { timeStatisticsPair(s, times, commonWordFilter()); });
}
BENCHMARK(BM_CatalogCommonWordStatistics)->Iterations(6)->Unit(benchmark::kMillisecond);

// One product rewritten (as a sync page or an edit does), then what the change stream asks for
// before the database thread has caught up with the write.
template <class Read>
void timeAfterOneWrite(benchmark::State& state, const char* name, Read read) {
    auto& s = pageStore();
    PairTimes times;
    double writeMs = 0;
    int n = 0;
    for (auto _ : state) {
        ProductSnapshot changed = catalogProduct(4 + 60 * n);
        changed.product.retailPrice = 99000 + n;
        auto t = PageClock::now();
        settle(productDaoOf(*s.db).addUpdate(changed));
        writeMs += msFrom(t);
        read(s, times, n);
        ++n;
    }
    reportPair(state, name, times, n);
    state.counters["write_ms"] = writeMs / n;
    std::printf("  the write itself: %.2f ms\n", writeMs / n);
    std::fflush(stdout);
}

void BM_CatalogReloadAfterOneWrite(benchmark::State& state) {
    timeAfterOneWrite(state, "page after one product write", [](CatalogPageStore& s, PairTimes& times, int run) { timePagePair(s, times, run); });
}
BENCHMARK(BM_CatalogReloadAfterOneWrite)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_CatalogStatisticsAfterOneWrite(benchmark::State& state) {
    timeAfterOneWrite(state, "statistics of the page's filter after one product write",
                      [](CatalogPageStore& s, PairTimes& times, int) { timeStatisticsPair(s, times, pageFilter()); });
}
BENCHMARK(BM_CatalogStatisticsAfterOneWrite)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_CatalogCommonWordAfterOneWrite(benchmark::State& state) {
    timeAfterOneWrite(state, "page of a common word after one product write",
                      [](CatalogPageStore& s, PairTimes& times, int run) { timePagePair(s, times, run, commonWordFilter()); });
}
BENCHMARK(BM_CatalogCommonWordAfterOneWrite)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_CatalogCommonWordStatisticsAfterOneWrite(benchmark::State& state) {
    timeAfterOneWrite(state, "statistics of a common word after one product write",
                      [](CatalogPageStore& s, PairTimes& times, int) { timeStatisticsPair(s, times, commonWordFilter()); });
}
BENCHMARK(BM_CatalogCommonWordStatisticsAfterOneWrite)->Iterations(6)->Unit(benchmark::kMillisecond);

QList<CatalogXlsxColumn> exportColumns() {
    QList<TableSettingOption> options;
    for (CatalogTableColumnTypes type : defaultExportColumnTypes()) {
        TableSettingOption o;
        o.type = type;
        o.isSelected = true;
        options.push_back(o);
    }
    return xlsxColumnsOf(options, 1, false);
}

// The export as the page runs it (slices read, their rows made and written into the file on a
// pool thread while the next slice is read, the file finished at the end), then the same cells
// put through the workbook alone. Both peaks count from before their input was made: the
// export's from before the read, the workbook's from before its cells were copied out.
void BM_CatalogExportAll(benchmark::State& state) {
    auto& s = pageStore();
    const auto first = PageClock::now();
    benchmark::DoNotOptimize(settle(productSearchDaoOf(*s.db).searchCatalogIds(bareQuery(CatalogSearchFilter{}))));
    std::printf("ids, the first read after the load: %.0f ms\n", msFrom(first));
    std::fflush(stdout);
    for (auto _ : state) {
        resetPeak();
        const double baseMiB = peakMiB();
        auto t = PageClock::now();
        CatalogExportContext context;
        for (CatalogTableColumnTypes type : defaultExportColumnTypes()) {
            if (!isPerShopColumn(type)) context.valueColumns.insert(int(type));
        }
        const QList<CatalogXlsxColumn> columns = exportColumns();
        const GenerateXlsxForCatalogTable generator(nullptr);
        std::shared_ptr<CatalogXlsxSheet> sheet = generator.openSheet(columns, false);
        settle(writeCatalogExport(s.repository, CatalogSearchFilter{}, CatalogRowShape{{}, {}, context}, sheet));
        const double readMs = msFrom(t);
        const QByteArray bytes = GenerateXlsxForCatalogTable::encodeSheet(std::exchange(sheet, {}));
        const double exportMs = msFrom(t);
        const double exportMiB = peakMiB() - baseMiB;
        const QStringList headers = GenerateXlsxForCatalogTable::headers(columns, false);

        // The yardstick: the finished sheet's cells copied out, then built and encoded afresh.
        resetPeak();
        const double beforeCellsMiB = residentMiB();
        qsizetype count = 0;
        double recordsMs = 0;
        QList<QList<XlsxCell>> cells;
        {
            const auto reading = PageClock::now();
            const QList<CatalogExportProductEntity> records = settle(s.repository->downloadTable(CatalogSearchFilter{}));
            recordsMs = msFrom(reading);
            count = records.size();
            const QList<XlsxProductEntity> again = productsAcrossShops(records, context);
            cells = GenerateXlsxForCatalogTable::buildWorkbook(again, columns, false, headers).sheets().first().rows;
        }
        resetPeak();
        const double cellsMiB = peakMiB() - beforeCellsMiB;
        // Where the workbook's own time goes: its rows handed to the writer, then the file made.
        double rowsMs = 0, finishMs = 0;
        {
            XlsxWriter split;
            split.addSheet(QStringLiteral("Catalog"));
            auto at = PageClock::now();
            for (const auto& row : cells) split.appendRow(row);
            rowsMs = msFrom(at);
            at = PageClock::now();
            benchmark::DoNotOptimize(split.finish());
            finishMs = msFrom(at);
        }
        resetPeak();
        t = PageClock::now();
        QByteArray bare;
        {
            XlsxWorkbook alone;
            XlsxSheet& sheet = alone.addSheet(QStringLiteral("Catalog"));
            for (auto& row : cells) sheet.appendRow(std::move(row));
            cells.clear();
            bare = alone.encode();
        }
        const double bareMs = msFrom(t);
        const double bareMiB = peakMiB() - beforeCellsMiB;
        std::printf("  the records alone read in %.2f s; the workbook alone, split: rows written %.2f s, file made %.2f s\n", recordsMs / 1000,
                    rowsMs / 1000, finishMs / 1000);
        state.counters["records_read_s"] = recordsMs / 1000;

        state.counters["rows"] = double(count);
        state.counters["read_s"] = readMs / 1000;
        state.counters["export_s"] = exportMs / 1000;
        state.counters["workbook_alone_s"] = bareMs / 1000;
        state.counters["export_over_workbook"] = exportMs / bareMs;
        state.counters["export_peak_mib"] = exportMiB;
        state.counters["workbook_peak_mib"] = bareMiB;
        state.counters["export_bytes_mib"] = double(bytes.size()) / (1024 * 1024);
        benchmark::DoNotOptimize(bare);
        std::printf("export of %lld rows: read and rows written %.2f s, export %.2f s (peak %.0f MiB), workbook alone %.2f s (peak %.0f MiB, its cells %.0f), "
                    "ratio %.2f, memory %.2f\n",
                    qint64(count), readMs / 1000, exportMs / 1000, exportMiB, bareMs / 1000, bareMiB, cellsMiB, exportMs / bareMs,
                    exportMiB / bareMiB);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_CatalogExportAll)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
