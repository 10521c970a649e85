// Goods receipts over a catalogue of 200 000 products and 500 documents, one a draft of 5 000
// lines, each beside the raw SQL on the same file: a scan to its line update (the write, the draft
// page and the document's figures read again after it), a page of the draft table (and the
// catalogue tab's first read after a catalogue write), a page of the document list; the re-reads an
// inbound sync of 10 000 products costs while the draft is open; acceptance of 1 000 lines against
// a bare insert of as many rows; the export of 5 000 lines against a bare libxlsxwriter loop of the
// same cells. The aim for the first three is one frame (16 ms).

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/utils/files/save_file_dialog.h"
#include "core/utils/files/xlsx_file_saver.h"
#include "features/product_import/data/repositories/product_import_repository_impl.h"
#include "features/product_import/presentation/utils/product_import_xlsx_exporter.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace tovix;
using namespace tovix::product_import;
using bench::Clock;
using bench::millisSince;
using bench::report;
using bench::spinUntil;
using bench::wait;

// The fixture fills the catalogue in whole chunks, so this has to stay a multiple of kChunk: 200
// 000 / 20 000 gives ten imports. The page counts are derived from it too, 200 000 / 50 = 4 000
// catalogue pages.
constexpr int kProducts = 200000;
constexpr int kChunk = 20000;
// Counts the open draft as well: the fixture makes 499 accepted documents and then the draft,
// which gives 50 list pages of ten.
constexpr int kDocuments = 500;
// Tied to the step of 40 in the fixture: 5 000 lines times 40 spans the 200 000 products exactly,
// so raising one without the other runs past the last product id.
constexpr int kDraftLines = 5000;
constexpr int kAcceptLines = 1000;
constexpr int kSyncProducts = 10000;
constexpr int kSamples = 200;
// The products' shop prices, the receipts, the stored current shop and the list filter all use
// this one id; a differing value in one of them would make the queries miss the rows.
const QString kShop = QStringLiteral("s1");
const QString kCompany = QStringLiteral("c1");

// Ten padded digits after the prefix give 13 characters whatever the index: 40 becomes
// 4780000000040. The scan benchmarks rebuild a product's code from its index this way instead of
// reading it back.
QString barcodeOf(int i) { return QStringLiteral("478%1").arg(i, 10, 10, QLatin1Char('0')); }
// Six padded digits keep text order equal to number order for the whole catalogue: 40 becomes
// p-000040, and the last product is p-199999.
QString productIdOf(int i) { return QStringLiteral("p-%1").arg(i, 6, 10, QLatin1Char('0')); }

// Everything follows from the index, so a later call with the same index rewrites the same
// product. A positive `retail` replaces the derived price and leaves the supply price alone, which
// is how the write benchmarks change a stored row. Product 620 gets supply 800 + 20 = 820 and
// retail 1000 + 120 = 1120, and its row for the shop carries the same two prices.
ProductSnapshot productAt(int i, double retail = 0) {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = productIdOf(i);
    r.companyId = kCompany;
    r.name = QStringLiteral("Product %1").arg(i);
    r.barcode = barcodeOf(i);
    r.productTypeId = QString::fromLatin1(kProductTypeProduct);
    r.supplyPrice = 800 + i % 300;
    r.retailPrice = retail > 0 ? retail : 1000 + i % 500;
    ProductShopPriceTableData pr;
    pr.productId = r.id;
    pr.shopId = kShop;
    pr.retailPrice = r.retailPrice;
    pr.supplyPrice = r.supplyPrice;
    p.shopPrices.push_back(pr);
    return p;
}

// Answers the save question at once with a fixed path and ignores the suggested values, so the
// export runs to its end with nobody at the screen.
class BenchSaveDialog : public SaveFileDialog {
public:
    explicit BenchSaveDialog(QString path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, QString, QStringList) override { co_return std::optional<QString>(path_); }

private:
    QString path_;
};

// A second, plain SQLite connection to the file the fixture's database has open, for the
// hand-written side of each comparison. Statements prepared on it must be finalized before it goes
// out of scope, because sqlite3_close refuses to close a connection that still has some.
struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // WAL lets this connection read while the other one writes, and the timeout makes a
        // statement wait up to five seconds for a lock instead of failing at once.
        sqlite3_exec(db, "pragma journal_mode = WAL; pragma busy_timeout = 5000;", nullptr, nullptr, nullptr);
    }
    ~Raw() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        // On an error `st` stays null and the run goes on: stepping a null statement returns an
        // error code, so drain() counts no rows. The line on stderr is the sign that the figures
        // of that run mean nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        return st;
    }
};

// The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its own
// copy, which is needed because callers pass temporaries such as barcodeOf(...) that are gone
// before the statement is stepped.
void bindText(sqlite3_stmt* st, int i, const QString& v) { sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT); }

// Runs a statement to its end and returns how many rows it gave: up to 50 for a page, 0 for an
// insert or update, which finish on the first step.
int drain(sqlite3_stmt* st) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    // A statement has to be reset before it can be bound again, and the reset also ends its read
    // of the file. The bindings are cleared as well, so each sample must bind every parameter
    // anew; one left out would be NULL.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rows;
}

// The store that the benchmarks share, built once. `dir` is declared first and therefore destroyed
// last, after the database whose file lies in it. `newId` keeps a pointer to this object, so a
// fixture must not be copied or moved.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ProductImportDao> imports;
    std::shared_ptr<ProductImportRepositoryImpl> repository;
    QString draftId;
    // Source of all ids the repository asks for, counted up before use, so the first is bench-1
    // and none repeats within a run.
    int nextId = 0;

    Fixture() {
        bench::app();
        db = wait(TovixSqliteDatabase::openFile(dir.filePath("tovix.sqlite"), false));
        for (int start = 0; start < kProducts; start += kChunk) {
            QList<ProductSnapshot> chunk;
            chunk.reserve(kChunk);
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(productAt(i));
            if (!wait(productDaoOf(*db).importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        // The session the repository works in: the company and shop are those the products were
        // written with.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{
            {QStringLiteral("companyId"), kCompany},
            {QStringLiteral("userId"), QStringLiteral("u1")},
            {QStringLiteral("currentShopId"), kShop},
            {QStringLiteral("retailPrecision"), QStringLiteral("2")},
        });
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = wait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        imports = std::make_shared<ProductImportDao>(*db);
        ProductImportStores stores;
        stores.db = db.get();
        stores.imports = imports;
        stores.hiddenColumns = std::make_shared<ProductImportHiddenColumnDao>(*db);
        stores.products = std::make_shared<ProductDao>(*db);
        // Shares ownership of the database while pointing at the DAO inside it: the DAO is not
        // deleted separately, and the database lives as long as the pointer does. The users' DAO
        // is handed over the same way.
        stores.shops = std::shared_ptr<ShopDao>(db, &db->shopDao());
        stores.suppliers = std::make_shared<SupplierDao>(*db);
        stores.users = std::shared_ptr<UserDao>(db, &db->userDao());
        stores.storage = storage;
        stores.queueAcceptance = [](sql::Session&, const QString&) {};  // the queue is not what is measured
        stores.newId = [this] { return QStringLiteral("bench-%1").arg(++nextId); };
        repository = std::make_shared<ProductImportRepositoryImpl>(stores);

        // 499 accepted documents of ten lines each, then the open draft of 5 000 lines.
        for (int d = 0; d < kDocuments - 1; ++d) {
            const QString id = wait(repository->createDraft(QStringLiteral("Receipt %1").arg(d), kShop)).id;
            for (int l = 0; l < 10; ++l) wait(repository->addCard(id, productIdOf((d * 10 + l) * 37 % kProducts)));
            wait(repository->acceptDraft(id));
        }
        draftId = wait(repository->createDraft(QStringLiteral("Open draft"), kShop)).id;
        // Every fortieth product, from 0 to 199 960, so the lines are all different and the
        // catalogue tab has some of them to merge throughout its range.
        for (int l = 0; l < kDraftLines; ++l) wait(repository->addCard(draftId, productIdOf(l * 40)));
        std::printf("documents %d, draft %s with %d lines\n", kDocuments, qPrintable(draftId), int(wait(repository->readLines(draftId)).size()));
    }
};

// Built on the first call, which the benchmarks make before their timed loops, so the setup is in
// none of the figures. Their writes stay in it: scans raise quantities, price writes change
// products and the acceptance adds a document, so a benchmark sees what those registered before it
// left behind.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Times `sample` kSamples times; `sample` gets the sample's number.
void timeSamples(benchmark::State& state, const std::function<void(int)>& sample) {
    // Cleared at the start of each iteration, so the report covers the last one; the benchmarks
    // here are registered with a single iteration of 200 samples.
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kSamples; ++i) {
            const auto t = Clock::now();
            sample(i);
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}

// The first value a stream delivers.
template <class T>
T firstOf(Stream<T> stream) {
    // Declared before the subscription, so it outlives it and the callback cannot write to a value
    // already gone. Later deliveries are ignored, and the result is copied out before the
    // subscription ends.
    std::optional<T> got;
    auto sub = stream.listen([&](const T& v) {
        if (!got) got = v;
    });
    spinUntil([&] { return got.has_value(); });
    return *got;
}

// Pages count from 1. The limit of 50 is repeated in the page counts of the callers and in the raw
// queries, and has to change together with them.
ProductImportDraftQuery draftQuery(const Fixture& f, ProductImportDraftTab tab, int page) {
    ProductImportDraftQuery q;
    q.importId = f.draftId;
    q.shopId = kShop;
    q.limit = 50;
    q.page = page;
    q.tab = tab;
    return q;
}

// From the scanned code to the open draft page showing the line's new quantity and the
// document's figures that include it.
void BM_ScanToLineUpdate(benchmark::State& state) {
    auto& f = fixture();
    int deliveries = 0;
    int totals = 0;
    auto sub = f.repository->watchDraftPage(draftQuery(f, ProductImportDraftTab::toImport, 1)).listen([&](const ProductImportDraftPageEntity&) {
        ++deliveries;
    });
    auto figures = f.repository->watchTotals(f.draftId).listen([&](const ProductImportTotalsEntity&) { ++totals; });
    // The first deliveries of both streams are waited for here, so that the initial reads are not
    // taken for the answer to the first scan.
    spinUntil([&] { return deliveries > 0 && totals > 0; });
    timeSamples(state, [&](int i) {
        // Both counters are noted before the write. A delivery can arrive while the write is still
        // being waited for, and noting them afterwards would miss it and leave the loop below
        // waiting for another.
        const int seen = deliveries;
        const int summed = totals;
        // Cycles through the first fifty products put into the draft, each scanned four times in
        // 200 samples: sample 53 scans product 3 * 40 = 120.
        wait(f.repository->addScannedCard(barcodeOf((i % 50) * 40), f.draftId));
        spinUntil([&] { return deliveries > seen && totals > summed; });
    });
}
BENCHMARK(BM_ScanToLineUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

// The four statements a scan needs at the least: find the product, raise the line, read the page,
// sum the document. Each runs in its own implicit transaction.
void BM_RawScanSql(benchmark::State& state) {
    auto& f = fixture();
    Raw raw(f.dir.filePath("tovix.sqlite"));
    auto* find = raw.prepare("SELECT id FROM products WHERE barcode = ? LIMIT 1");
    auto* grow = raw.prepare("UPDATE product_import_items SET measurement_value = measurement_value + 1 WHERE import_id = ? AND product_id = ?");
    auto* page = raw.prepare("SELECT * FROM product_import_items WHERE import_id = ? ORDER BY rowid LIMIT 50");
    auto* sums = raw.prepare("SELECT COUNT(*), SUM(measurement_value), SUM(measurement_value * supply_price), SUM(measurement_value * retail_price) "
                             "FROM product_import_items WHERE import_id = ?");
    timeSamples(state, [&](int i) {
        bindText(find, 1, barcodeOf((i % 50) * 40));
        QString id;
        // The text is copied before the reset below, since SQLite's pointer is valid only until
        // the statement is stepped or reset. With no match `id` stays empty and the update touches
        // no line.
        if (sqlite3_step(find) == SQLITE_ROW) id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find, 0)));
        sqlite3_reset(find);
        bindText(grow, 1, f.draftId);
        bindText(grow, 2, id);
        drain(grow);
        bindText(page, 1, f.draftId);
        benchmark::DoNotOptimize(drain(page));
        bindText(sums, 1, f.draftId);
        benchmark::DoNotOptimize(drain(sums));
    });
    for (auto* st : {find, grow, page, sums}) sqlite3_finalize(st);
}
BENCHMARK(BM_RawScanSql)->Iterations(1)->Unit(benchmark::kMillisecond);

// A page of the draft table: the catalogue tab (every product, the draft's lines merged) and
// the lines tab, pages spread over the whole range.
void draftPage(benchmark::State& state, ProductImportDraftTab tab, int pages) {
    auto& f = fixture();
    // 7919 shares no factor with 4 000 or 100, so the samples jump about without an early repeat:
    // 200 different catalogue pages, or each of the 100 line pages twice. For the catalogue,
    // sample 1 reads page 1 + 3919 = 3920 and sample 2 page 3839.
    timeSamples(state, [&](int i) { benchmark::DoNotOptimize(firstOf(f.repository->watchDraftPage(draftQuery(f, tab, 1 + (i * 7919) % pages)))); });
}
void BM_DraftPageCatalogue(benchmark::State& state) { draftPage(state, ProductImportDraftTab::all, kProducts / 50); }
void BM_DraftPageLines(benchmark::State& state) { draftPage(state, ProductImportDraftTab::toImport, kDraftLines / 50); }
BENCHMARK(BM_DraftPageCatalogue)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftPageLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// The catalogue tab's first read after a catalogue write (not timed), when nothing kept of the
// catalogue holds: the first page counts again, a deep page walks the name order for its keys
// (which counts too).
void draftPageAfterWrite(benchmark::State& state, int page) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < 20; ++i) {
            // Rewrites one of the first twenty products with a new retail price, 3000 for sample
            // 0, so the number of products stays the same. The clock starts only when this write
            // is done.
            wait(f.db->run([i](sql::Session& s) {
                ProductDao::putAll(s, {productAt(i, 3000 + i)});
                return true;
            }));
            const auto t = Clock::now();
            benchmark::DoNotOptimize(firstOf(f.repository->watchDraftPage(draftQuery(f, ProductImportDraftTab::all, page))));
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}
void BM_DraftPageCatalogueFirstAfterWrite(benchmark::State& state) { draftPageAfterWrite(state, 1); }
// Worked from left to right: 4 000 pages * 3 / 4 = page 3 000, three quarters into the catalogue.
void BM_DraftPageCatalogueDeepAfterWrite(benchmark::State& state) { draftPageAfterWrite(state, kProducts / 50 * 3 / 4); }
BENCHMARK(BM_DraftPageCatalogueFirstAfterWrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftPageCatalogueDeepAfterWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

// The raw page query: `binds` fills the statement for sample i.
void rawPage(benchmark::State& state, const char* sql, const std::function<void(sqlite3_stmt*, int)>& binds) {
    auto& f = fixture();
    Raw raw(f.dir.filePath("tovix.sqlite"));
    auto* page = raw.prepare(sql);
    timeSamples(state, [&](int i) {
        binds(page, i);
        benchmark::DoNotOptimize(drain(page));
    });
    sqlite3_finalize(page);
}

void BM_RawDraftPageSql(benchmark::State& state) {
    const QString draft = fixture().draftId;
    // The draft's id is part of the join condition and not of a WHERE, so products without a line
    // keep their row, with nulls for the line's columns.
    rawPage(state,
            "SELECT p.*, i.measurement_value, i.supply_price FROM products p LEFT JOIN product_import_items i "
            "ON i.product_id = p.id AND i.import_id = ? ORDER BY p.rowid LIMIT 50 OFFSET ?",
            [&](sqlite3_stmt* st, int i) {
                bindText(st, 1, draft);
                // The same pages as the repository's catalogue benchmark, as an offset from zero:
                // sample 1 skips 3919 * 50 = 195 950 rows, which is page 3920 there. SQLite steps
                // over the skipped rows one by one, so deep pages cost more.
                sqlite3_bind_int(st, 2, ((i * 7919) % (kProducts / 50)) * 50);
            });
}
BENCHMARK(BM_RawDraftPageSql)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListPage(benchmark::State& state) {
    auto& f = fixture();
    ProductImportListFilterEntity filter;
    filter.shopId = kShop;
    // Walks the 50 pages of ten in order, four times over in 200 samples.
    timeSamples(state, [&](int i) { benchmark::DoNotOptimize(firstOf(f.repository->watchImportPage(filter, 10, 1 + i % (kDocuments / 10), QString(), {}))); });
}
BENCHMARK(BM_ListPage)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RawListPageSql(benchmark::State& state) {
    rawPage(state,
            "SELECT d.*, (SELECT SUM(i.measurement_value * i.supply_price) FROM product_import_items i WHERE i.import_id = d.id) "
            "FROM product_imports d WHERE d.company_id = ? AND d.shop_id = ? ORDER BY d.created_at DESC LIMIT 10 OFFSET ?",
            [](sqlite3_stmt* st, int i) {
                bindText(st, 1, kCompany);
                bindText(st, 2, kShop);
                // Offsets 0 to 490, matching list pages 1 to 50.
                sqlite3_bind_int(st, 3, (i % (kDocuments / 10)) * 10);
            });
}
BENCHMARK(BM_RawListPageSql)->Iterations(1)->Unit(benchmark::kMillisecond);

// An inbound sync writes 10 000 products in 20 transactions while the draft page is watched:
// the counter is how often the page was read again, up to the read that shows the last write
// and a second after it; sync_ms runs to that read, writes_ms to the last commit.
void BM_InboundSyncWhileDraftOpen(benchmark::State& state) {
    auto& f = fixture();
    int deliveries = 0;
    auto sub = f.repository->watchDraftPage(draftQuery(f, ProductImportDraftTab::all, 1)).listen([&](const ProductImportDraftPageEntity&) { ++deliveries; });
    // The page's first read is let through before the count starts, so it is not among the
    // re-reads.
    spinUntil([&] { return deliveries > 0; });
    int rereads = 0;
    double total = 0;
    double writes = 0;
    for (auto _ : state) {
        const int before = deliveries;
        const auto t = Clock::now();
        for (int start = 0; start < kSyncProducts; start += 500) {
            QList<ProductSnapshot> chunk;
            // Retail prices from 2000 to 2006 lie outside the derived range of 1000 to 1499, so
            // the sync really changes the rows it rewrites.
            for (int i = start; i < start + 500; ++i) chunk.push_back(productAt(i, 2000 + i % 7));
            wait(f.db->run([chunk](sql::Session& s) {
                ProductDao::putAll(s, chunk);
                return true;
            }));
        }
        writes = millisSince(t);
        // The last commit's notice is in: the read that covers it is still to come.
        const int afterLast = deliveries;
        spinUntil([&] { return deliveries > afterLast; });
        total = millisSince(t);
        const auto shown = Clock::now();
        // Spins instead of sleeping, so that a late delivery can still arrive and be counted.
        // `total` is already taken, so this second is not in sync_ms.
        spinUntil([&] { return millisSince(shown) > 1000; });
        rereads = deliveries - before;
    }
    state.counters["rereads"] = rereads;
    state.counters["sync_ms"] = total;
    state.counters["writes_ms"] = writes;
}
BENCHMARK(BM_InboundSyncWhileDraftOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AcceptThousandLines(benchmark::State& state) {
    auto& f = fixture();
    double ms = 0;
    for (auto _ : state) {
        // Creating the document and its thousand lines is kept out of the benchmark's own time;
        // accept_ms has its own clock, started after it.
        state.PauseTiming();
        const QString id = wait(f.repository->createDraft(QStringLiteral("Accept"), kShop)).id;
        // Products 100 000 to 102 997 in steps of three, all different, so the document really has
        // a thousand lines.
        for (int l = 0; l < kAcceptLines; ++l) wait(f.repository->addCard(id, productIdOf(100000 + l * 3)));
        state.ResumeTiming();
        const auto t = Clock::now();
        if (!wait(f.repository->acceptDraft(id))) std::fprintf(stderr, "acceptance refused\n");
        ms = millisSince(t);
    }
    state.counters["accept_ms"] = ms;
}
BENCHMARK(BM_AcceptThousandLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareInsertThousandRows(benchmark::State& state) {
    auto& f = fixture();
    Raw raw(f.dir.filePath("tovix.sqlite"));
    // A temporary table belongs to this connection and vanishes with it, so the rows do not reach
    // the shared file. It must exist before the insert is prepared, since preparing checks the
    // table's name.
    sqlite3_exec(raw.db, "CREATE TEMP TABLE bench_rows (id TEXT, product_id TEXT, quantity REAL, price REAL)", nullptr, nullptr, nullptr);
    auto* insert = raw.prepare("INSERT INTO bench_rows VALUES (?, ?, ?, ?)");
    double ms = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        // One transaction around all the rows; without it each insert would commit by itself and
        // the commits would be measured too.
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int l = 0; l < kAcceptLines; ++l) {
            bindText(insert, 1, QString::number(l));
            bindText(insert, 2, productIdOf(l));
            sqlite3_bind_double(insert, 3, 1);
            sqlite3_bind_double(insert, 4, 1000);
            drain(insert);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        ms = millisSince(t);
    }
    sqlite3_finalize(insert);
    state.counters["insert_ms"] = ms;
}
BENCHMARK(BM_BareInsertThousandRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExportFiveThousandLines(benchmark::State& state) {
    auto& f = fixture();
    // Read once before the clock starts, so export_ms holds the export alone and not the query for
    // its lines.
    const QList<ProductImportLineEntity> lines = wait(f.repository->readLines(f.draftId));
    ProductImportEntity document;
    document.id = f.draftId;
    document.name = QStringLiteral("Open draft");
    document.shopId = kShop;
    auto saver = std::make_shared<XlsxFileSaver>(std::make_shared<BenchSaveDialog>(f.dir.filePath("export.xlsx")));
    const ProductImportXlsxExporter exporter(QStringLiteral("UZS"), saver);
    double ms = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        benchmark::DoNotOptimize(wait(exporter.exportDocument(document, {}, lines, {})));
        ms = millisSince(t);
    }
    state.counters["lines"] = double(lines.size());
    state.counters["export_ms"] = ms;
}
BENCHMARK(BM_ExportFiveThousandLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareXlsxLoop(benchmark::State& state) {
    auto& f = fixture();
    const QByteArray path = f.dir.filePath("bare.xlsx").toUtf8();
    double ms = 0;
    for (auto _ : state) {
        const auto t = Clock::now();
        lxw_workbook* book = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (int r = 0; r < kDraftLines; ++r) {
            const QByteArray name = QStringLiteral("Product %1").arg(r).toUtf8();
            worksheet_write_string(sheet, lxw_row_t(r), 0, name.constData(), nullptr);
            // One text and seven numbers a row, 5 000 rows: 40 000 cells.
            for (lxw_col_t c = 1; c < 8; ++c) worksheet_write_number(sheet, lxw_row_t(r), c, 1000.0 + r, nullptr);
        }
        // Closing is what assembles and writes the file and frees the workbook, so it belongs
        // inside the measured time.
        workbook_close(book);
        ms = millisSince(t);
    }
    state.counters["export_ms"] = ms;
}
BENCHMARK(BM_BareXlsxLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
