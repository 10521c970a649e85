// First load of the catalogue from the demo server through the inbound sync: numbered product
// pages over HTTP on 127.0.0.1, decoded, mapped to rows and stored page by page, as the
// products delta does it. Then the same download once more, timed by phase (the server's answer
// and transfer, decoding, mapping), and its rows through the store alone and through bare
// SQLite inserts of the same rows into the same tables (the search index's among them) with the
// same indexes, for the share of time spent in the store.
// TOVIX_BENCH_PRODUCTS sets the catalogue size (default 200 000), TOVIX_BENCH_KEEP keeps the
// store's file.

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/schema_catalogue.h"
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
#include "bench_thread_cpu.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <ctime>

#include <pthread.h>

namespace {

using namespace tovix;
using namespace tovix::sync;
using Clock = std::chrono::steady_clock;

// The store's and the bare inserts' transactions hold as many pages as a first load's.
const qsizetype kPagesPerTransaction = ProductDao::loadPagesPerTransaction();

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using bench::databaseCpuSeconds;
using bench::threadCpuSeconds;

QCoreApplication& app() { return bench::benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

// Adds the token given at construction to the headers of every request that passes through the
// client it is registered with. The options come in by value, so the coroutine changes and returns
// its own copy. The token never changes, so one instance serves the load and the later timed
// download alike.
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

// The client as the load uses it, each products page timed from its request to its decoded
// records, beside the database thread's processor time over the same span: how much of the
// download and decoding ran while the store wrote.
class TimedProducts : public api::products::ProductsApiClient {
public:
    TimedProducts(std::shared_ptr<api::products::ProductsApiClient> inner, clockid_t writer) : inner_(std::move(inner)), writer_(writer) {}
    // Both are running sums over pages, and their ratio is the reported overlap. If pages are
    // fetched at the same time their spans add up, so spanSeconds can exceed the load's wall time.
    // They are plain doubles without a lock: the pages have to finish on one thread, and the sums
    // are read after the run has ended.
    double spanSeconds = 0, writingSeconds = 0;
    // From `start` to the first page's decoded records: the load's writes wait that long.
    Clock::time_point start = Clock::now();
    // Zero doubles as the mark for "no page has arrived yet", so later pages leave the first value
    // alone.
    double firstPageSeconds = 0;

    // Times one page by reading the wall clock and the writer's processor clock on both sides of
    // the inner call. A page that took 0.5 s while the database thread used 0.2 s of processor
    // time adds 0.5 and 0.2, which is an overlap of 40 %. If the inner call throws, the lines
    // after the await are skipped and neither sum changes.
    QCoro::Task<api::products::ProductsResponse> getProducts(qint64 page, qint64 limit, std::optional<QString> lastUpdateDate,
                                                             bool withDeleted) override {
        // This local hides the member of the same name, which is why the first page's time below
        // has to be written with this->start: one is the page's start, the other the load's.
        const auto start = Clock::now();
        const double writing = writerSeconds();
        auto fetching = inner_->getProducts(page, limit, std::move(lastUpdateDate), withDeleted);
        auto answer = co_await std::move(fetching);
        spanSeconds += secondsSince(start);
        writingSeconds += writerSeconds() - writing;
        if (firstPageSeconds == 0) firstPageSeconds = secondsSince(this->start);
        co_return answer;
    }
    // From here on the calls are handed to the inner client as they are, untimed, and its task is
    // returned directly. A new kind of request made during the load would therefore not show up in
    // the spans until it is measured the way getProducts is.
    QCoro::Task<api::products::Gs1SnapshotResponse> getGs1Snapshot(std::optional<qint64> v) override { return inner_->getGs1Snapshot(v); }
    QCoro::Task<api::products::ProductsResponse> getProductsByIds(api::products::ProductsByIdsRequest r) override { return inner_->getProductsByIds(r); }
    QCoro::Task<api::BaseResponse> getProductsCache() override { return inner_->getProductsCache(); }
    QCoro::Task<api::products::ProductCreateResponse> createProduct(api::products::CreateProductRequest r) override { return inner_->createProduct(r); }
    QCoro::Task<api::BaseResponse> updateProduct(QString id, api::products::UpdateProductRequest r) override { return inner_->updateProduct(id, r); }
    QCoro::Task<api::products::PluCodesResponse> generatePluCodes() override { return inner_->generatePluCodes(); }
    QCoro::Task<api::products::AdditionalBarcodeResponse> addAdditionalBarcode(api::products::AddAdditionalBarcodeRequest r) override {
        return inner_->addAdditionalBarcode(r);
    }
    QCoro::Task<api::products::CreateOptionResponse> createBrand(api::products::CreateOptionRequest r) override { return inner_->createBrand(r); }
    QCoro::Task<api::products::CreateOptionResponse> createSupplier(api::products::CreateOptionRequest r) override { return inner_->createSupplier(r); }
    QCoro::Task<api::products::BrandsResponse> getBrands() override { return inner_->getBrands(); }
    QCoro::Task<api::products::SuppliersResponse> getSuppliers() override { return inner_->getSuppliers(); }
    QCoro::Task<api::products::ProductCharacteristicsResponse> getProductCharacteristics(std::optional<bool> v) override {
        return inner_->getProductCharacteristics(v);
    }
    QCoro::Task<api::products::CreateCharacteristicResponse> createProductCharacteristic(api::products::CreateCharacteristicRequest r) override {
        return inner_->createProductCharacteristic(r);
    }
    QCoro::Task<api::products::ProductCustomFieldValuesResponse> getProductCustomFieldValues(QString id) override {
        return inner_->getProductCustomFieldValues(id);
    }
    QCoro::Task<api::products::CategoriesResponse> getCategoryTree(QString companyId, qint64 page) override { return inner_->getCategoryTree(companyId, page); }
    QCoro::Task<api::products::MeasurementUnitsResponse> getMeasurementUnits() override { return inner_->getMeasurementUnits(); }
    QCoro::Task<api::products::ProductSettingResponse> getProductSetting() override { return inner_->getProductSetting(); }

private:
    // Processor time, not wall time: it stands still while the writer sleeps or waits. The thread
    // behind the clock must still be running when this is read, so the database has to stay open
    // as long as pages are being timed.
    double writerSeconds() const {
        timespec t{};
        clock_gettime(writer_, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    std::shared_ptr<api::products::ProductsApiClient> inner_;
    clockid_t writer_;
};

// The processor clock of the database's thread, readable from any thread.
clockid_t writerClock(TovixSqliteDatabase& db) {
    // pthread_self has to be evaluated inside the job, which runs on the database's thread.
    // Evaluated out here it would name the benchmark's own thread, and the overlap would measure
    // the wrong one.
    return wait(db.run([](sql::Session&) {
        clockid_t id{};
        pthread_getcpuclockid(pthread_self(), &id);
        return id;
    }));
}

// An unset variable, text that is no number, a value too large for int, zero and negative numbers
// all fall back to the default: "5000" gives 5000, while "abc", "0" and "-5" give 200 000.
int productCount() {
    const QByteArray env = qgetenv("TOVIX_BENCH_PRODUCTS");
    bool ok = false;
    const int n = env.toInt(&ok);
    return ok && n > 0 ? n : 200000;
}

// The length is in bytes, hence two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the text
// at once, which the callers rely on: they pass lowered strings and implicitly built optionals
// that are gone when the call returns. An absent value becomes NULL, while a present but empty
// string stays an empty text.
void bindText(sqlite3_stmt* st, int i, const std::optional<QString>& v) {
    if (v) sqlite3_bind_text16(st, i, v->utf16(), int(v->size() * 2), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}
void bindReal(sqlite3_stmt* st, int i, const std::optional<double>& v) {
    if (v) sqlite3_bind_double(st, i, *v);
    else sqlite3_bind_null(st, i);
}
// Runs the statement to its end, discarding any rows, and makes it ready for the next row. The
// error text is read before the reset, while it still belongs to this step. Clearing the bindings
// sets every parameter to NULL, so a value not bound for the next row cannot carry over from this
// one. A failed insert is printed and the run goes on.
void step(sqlite3_stmt* st) {
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(st)));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// The caller owns the statement and has to finalize it before closing the connection. If the SQL
// does not compile, the error is printed and the null pointer that SQLite leaves is returned.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
    return st;
}

// A bare connection set up as the store's own during a first load (log, cache, mapped file,
// foreign keys).
sqlite3* openBare(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // These settings belong to the connection rather than to the schema, apart from the journal
    // mode, so the store having set them for itself does not help here. foreign_keys in particular
    // is ignored inside a transaction, so all of this has to run before the first BEGIN. The log's
    // size limit is 64 MiB.
    std::string settings = "pragma journal_mode = WAL; pragma journal_size_limit = 67108864; pragma temp_store = MEMORY; pragma foreign_keys = ON;";
    for (const auto& [name, value] : ProductDao::loadSettings()) settings += std::string(" pragma ") + name + " = " + std::to_string(value) + ";";
    sqlite3_exec(db, settings.c_str(), nullptr, nullptr, nullptr);
    return db;
}

// A file with the store's schema, its indexes as a first load leaves them while it writes.
void makeLoadingSchema(const QString& path) {
    // The store's own connection is closed before returning, so the file is free for the bare
    // connection that rawMainColumns opens on it. The preparation happens in a function of its own
    // and stays outside that function's clock.
    auto schema = wait(TovixSqliteDatabase::openFile(path, true));
    wait(ProductDao(*schema).suspendIndexesForLoad());
    wait(schema->close());
}

QStringList idsOf(const QList<ProductSnapshot>& page) {
    QStringList ids;
    for (const auto& p : page) ids.push_back(p.product.id);
    return ids;
}

// The search index's tables that hold rows after a first load: bare inserts write those rows
// too, as the store does.
const char* const kSearchTables[] = {"search_index_shops", "search_index_categories", "search_index_products", "search_index_rows",
                                     "search_index_stock_totals"};

// A file with the store's tables as a first load leaves them (its search index included) and no
// trigger, whose indexes are those the store builds at the end of a load; `built` gets those.
void makeBareSchema(const QString& path, std::vector<std::string>& built) {
    auto schema = wait(TovixSqliteDatabase::openFile(path, true));
    // Works in two passes: first collect the DROP statements and the SQL needed to rebuild the
    // indexes, then run the drops. Triggers are dropped but not returned, since a trigger left in
    // place would run its own statements on top of the rows that are replayed.
    built = wait(schema->run([](sql::Session& s) {
        std::vector<std::string> out, drop;
        {
            // The test for non-null sql skips the indexes SQLite makes by itself for PRIMARY KEY
            // and UNIQUE constraints, which cannot be dropped. They stay and are kept up during
            // the bare inserts.
            auto stmt = s.prepare("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND (type = 'trigger' OR (type = 'index' AND name "
                                  "LIKE 'search_index%' AND tbl_name IN (SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE "
                                  "'product%' OR name LIKE 'search_index%'))))");
            while (stmt->step()) {
                const std::string type(stmt->utf8(0)), name(stmt->utf8(1));
                drop.push_back("DROP " + (type == "trigger" ? std::string("TRIGGER ") : std::string("INDEX ")) + sql::quoteIdent(name) + ";");
                if (type == "index") out.push_back(std::string(stmt->utf8(2)));
            }
        }
        // The product indexes come from the store's own list rather than from the schema table, so
        // a change to that list reaches this comparison without an edit here. IF EXISTS lets the
        // drop pass when the new file does not hold the index.
        for (const auto* i : ProductDao::loadIndexes()) {
            drop.push_back("DROP INDEX IF EXISTS " + sql::quoteIdent(i->name) + ";");
            out.push_back(i->createSql(true));
        }
        // Runs only after the query above has gone out of scope. SQLite refuses to drop an index
        // while a statement on the same connection is still reading, so moving these calls into
        // the loop would make them fail.
        for (const auto& d : drop) s.exec(d);
        return out;
    }));
    wait(schema->close());
}

// Every column of the rows `select` reads, kept apart from their statement.
using Rows = std::vector<std::vector<sqlite3_value*>>;
// Appends all rows to the list and finalizes the statement, so callers hand it over and must not
// use it again. A column's value is valid only until the next step, hence the duplicate of each.
// Duplicates keep their type, so integers, reals, blobs and NULLs go into the other file just as
// they were stored. freeRows has to release them.
void readRows(sqlite3_stmt* select, Rows& into) {
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int c = 0; c < sqlite3_column_count(select); ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
        into.push_back(std::move(row));
    }
    sqlite3_finalize(select);
}
// SQLite numbers parameters from 1, so column 0 goes to parameter 1. The values of a row must
// stand in the order of the insert's column list; rawSameRows ensures this by using the same
// columnsOf text for the select and the insert. Binding copies the value, so the rows still belong
// to the caller.
void insertRows(sqlite3_stmt* insert, const Rows& rows) {
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(insert, int(c + 1), row[c]);
        step(insert);
    }
}
// Each duplicated value is its own allocation and is freed once. Emptying the list afterwards
// makes a second call harmless.
void freeRows(Rows& rows) {
    for (auto& row : rows) {
        for (auto* v : row) sqlite3_value_free(v);
    }
    rows.clear();
}
// Builds the parameter list for VALUES and IN: 3 gives "?, ?, ?" and 0 gives an empty string. The
// empty case does occur, when the last downloaded page has no products; SQLite accepts the
// resulting "IN ()" and matches no row.
std::string marksOf(qsizetype n) {
    std::string marks;
    for (qsizetype i = 0; i < n; ++i) marks += i ? ", ?" : "?";
    return marks;
}

// The rows the store wrote, replayed through bare inserts into the same tables: the product
// tables page by page (every column, a first load's pages a transaction, the statements prepared
// once), then the search index's rows and the indexes the store builds at the end of a load.
// Only the inserts and the indexes are timed; `searchSeconds` is the time of the search index's
// rows and of its indexes.
double rawSameRows(const QString& storePath, const QString& rawPath, const QList<QList<ProductSnapshot>>& pages, double& indexSeconds,
                   double& searchSeconds, double& cpuSeconds) {
    sqlite3* from = nullptr;
    // The finished store file is only read here. The caller must have closed the store and must
    // keep its directory until this function returns.
    sqlite3_open_v2(storePath.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> built;
    makeBareSchema(rawPath, built);
    sqlite3* db = openBare(rawPath);
    struct Table {
        std::string name, key;
        sqlite3_stmt* insert = nullptr;
    };
    // products comes first because rows are inserted table by table and foreign keys are enforced:
    // a child row that references a product needs that product to be there already. The key is the
    // column holding the product's id, which is kit_id in product_set_products and product_id in
    // the other child tables.
    std::vector<Table> tables{{"products", "id"}};
    for (const auto& child : ProductDao::childTables()) {
        const std::string name = child.toStdString();
        tables.push_back({name, name == "product_set_products" ? "kit_id" : "product_id"});
    }
    // Gives the quoted column names as one text, such as "id", "name", taken from the store's
    // file. Generated columns are not listed by table_info, which suits an INSERT, as it may not
    // name them. The text is copied into a string before finalize frees it.
    const auto columnsOf = [from](const std::string& table) {
        sqlite3_stmt* info = prepare(from, "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('" + table + "')");
        sqlite3_step(info);
        std::string names = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
        sqlite3_finalize(info);
        return names;
    };
    for (auto& t : tables) {
        const std::string columns = columnsOf(t.name);
        // The number of parameters is the number of commas plus one: three columns have two commas
        // and get three marks. This holds as long as no column name contains a comma.
        t.insert = prepare(db, "INSERT INTO \"" + t.name + "\" (" + columns + ") VALUES (" + marksOf(std::count(columns.begin(), columns.end(), ',') + 1) + ")");
    }
    double seconds = 0;
    for (qsizetype at = 0; at < pages.size(); ++at) {
        const QStringList ids = idsOf(pages[at]);
        const std::string marks = marksOf(ids.size());
        // The page's rows, read before the clock runs.
        std::vector<Rows> rows(tables.size());
        for (std::size_t t = 0; t < tables.size(); ++t) {
            // Ordering by rowid replays the rows in the order of their rowids in the store, so the
            // bare tables are filled in the same sequence. Every id on the page takes one
            // parameter, so a full page of 2000 needs 2000 of them, within SQLite's limit for one
            // statement.
            sqlite3_stmt* select = prepare(from, "SELECT " + columnsOf(tables[t].name) + " FROM \"" + tables[t].name + "\" WHERE \"" + tables[t].key +
                                                     "\" IN (" + marks + ") ORDER BY rowid");
            for (qsizetype i = 0; i < ids.size(); ++i) sqlite3_bind_text16(select, int(i + 1), ids[i].utf16(), int(ids[i].size() * 2), SQLITE_TRANSIENT);
            readRows(select, rows[t]);
        }
        const auto start = Clock::now();
        // The bare inserts run on the calling thread, so its own processor clock is the one to
        // read, unlike the store's, which is taken from the database thread. cpuSeconds is only
        // ever added to here, so the caller has to pass it in as zero.
        const double cpuStart = threadCpuSeconds();
        if (at % kPagesPerTransaction == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::size_t t = 0; t < tables.size(); ++t) insertRows(tables[t].insert, rows[t]);
        // Commits after the last page of each group and after the last page of all, so a partly
        // filled group is written too. With 4 pages a transaction and 10 pages, BEGIN falls on
        // pages 0, 4 and 8 and COMMIT on 3, 7 and 9. Both are inside the clock, as the commit is
        // part of the cost of writing.
        if (at % kPagesPerTransaction == kPagesPerTransaction - 1 || at + 1 == pages.size()) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        seconds += secondsSince(start);
        cpuSeconds += threadCpuSeconds() - cpuStart;
        for (auto& table : rows) freeRows(table);
    }
    for (auto& t : tables) sqlite3_finalize(t.insert);
    // The search index's rows (its texts by the products' rowids), read before the clock runs.
    std::vector<std::pair<sqlite3_stmt*, Rows>> search;
    for (const char* table : kSearchTables) {
        // The rowid is no listed column, so it has to be named for this table. Without it SQLite
        // would hand out new rowids, and the texts would no longer match the products they belong
        // to. Its comma is counted below as well, so the number of marks still fits.
        const bool fullText = std::string(table) == "search_index_products";
        const std::string columns = (fullText ? std::string("rowid, ") : std::string()) + columnsOf(table);
        Rows rows;
        readRows(prepare(from, "SELECT " + columns + " FROM " + table), rows);
        search.emplace_back(prepare(db, std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" +
                                            marksOf(std::count(columns.begin(), columns.end(), ',') + 1) + ")"),
                            std::move(rows));
    }
    auto start = Clock::now();
    double cpuStart = threadCpuSeconds();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (auto& [insert, rows] : search) insertRows(insert, rows);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Covers the inserts and the commit of the search rows. The time to build the dropped search
    // indexes falls under indexSeconds below, together with that of the product indexes.
    searchSeconds = secondsSince(start);
    cpuSeconds += threadCpuSeconds() - cpuStart;
    for (auto& [insert, rows] : search) {
        sqlite3_finalize(insert);
        freeRows(rows);
    }
    // The indexes the writes left out, built as the store builds them.
    start = Clock::now();
    cpuStart = threadCpuSeconds();
    std::string create = "BEGIN;";
    // All indexes are built in one transaction. sqlite3_exec stops at the first statement that
    // fails, so COMMIT is then not reached, the error is printed, and closing the connection rolls
    // the builds back.
    for (const auto& sql : built) create += sql + ";";
    if (sqlite3_exec(db, (create + "COMMIT;").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::fprintf(stderr, "indexes failed: %s\n", sqlite3_errmsg(db));
    indexSeconds = secondsSince(start);
    cpuSeconds += threadCpuSeconds() - cpuStart;
    // The total is product pages plus search rows plus index builds. The report subtracts the last
    // two again to get the product tables alone, so a further part added here has to be subtracted
    // there as well.
    seconds += searchSeconds + indexSeconds;
    sqlite3_close(db);
    sqlite3_close(from);
    return seconds;
}

// The main columns alone (15 of the products row, and the barcodes, stocks, prices and category
// links), a first load's pages a transaction: the comparison this benchmark made first.
double rawMainColumns(const QString& path, const QList<QList<ProductSnapshot>>& pages) {
    // Expects a file made by makeLoadingSchema, with the tables in place and the load's indexes
    // left out.
    sqlite3* db = openBare(path);
    // The clock starts before the statements are prepared, and it also covers binding and lowering
    // the texts. rawSameRows reads and prepares everything before its clock runs, so the two times
    // do not measure quite the same work.
    const auto start = Clock::now();
    auto* products = prepare(db,
                             "INSERT OR REPLACE INTO products (id, company_id, category_id, name, name_lower, sku, sku_lower, barcode, barcode_lower, retail_price, "
                             "supply_price, measurement_unit_id, product_type_id, created_at, updated_at, is_visible) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    auto* barcodes = prepare(db, "INSERT INTO product_barcodes (product_id, barcode, barcode_lower) VALUES (?, ?, ?)");
    auto* stocks = prepare(db, "INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) VALUES (?, ?, ?, ?)");
    auto* prices = prepare(db, "INSERT INTO product_shop_prices (product_id, shop_id, retail_price, supply_price) VALUES (?, ?, ?, ?)");
    auto* links = prepare(db, "INSERT INTO product_category_link (product_id, category_id, name) VALUES (?, ?, ?)");
    for (qsizetype at = 0; at < pages.size(); ++at) {
        if (at % kPagesPerTransaction == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& p : pages[at]) {
            const auto& r = p.product;
            bindText(products, 1, r.id);
            bindText(products, 2, r.companyId);
            bindText(products, 3, r.categoryId);
            bindText(products, 4, r.name);
            // The lowered copies are made by Qt, which folds case for all of Unicode, while
            // SQLite's built-in lower() handles ASCII only. An absent name stays NULL in both
            // columns.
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
        if (at % kPagesPerTransaction == kPagesPerTransaction - 1 || at + 1 == pages.size()) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Taken before the statements are finalized and the connection closed: closing the last
    // connection moves the log into the main file, and that work is not counted.
    const double seconds = secondsSince(start);
    for (auto* st : {products, barcodes, stocks, prices, links}) sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

// The demo server on a thread of its own, as a server elsewhere runs: its answers are not
// written on the thread that runs the load's own steps, which would wait behind them.
class ServerThread {
public:
    explicit ServerThread(const demo::ServerOptions& options) {
        // The order matters. The thread's event loop has to run for the queued call to be carried
        // out, and context_ has to live on that thread for the call to land there. The server is
        // thus created on the thread that serves it. Because the call blocks, capturing options by
        // reference is sound and started_ can be read without a lock afterwards.
        thread_.start();
        context_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &context_,
            [this, &options] {
                server_ = std::make_unique<demo::DemoServer>(options);
                started_ = server_->start();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        // The server is destroyed on its own thread while the event loop still runs. After quit
        // nothing would carry out the call, and this blocking wait would not end. Waiting for the
        // thread then ensures that it has stopped before context_ and thread_ are destroyed.
        QMetaObject::invokeMethod(
            &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool started() const { return started_; }
    demo::DemoServer& operator*() { return *server_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<demo::DemoServer> server_;
    bool started_ = false;
};

void BM_ProductsFirstLoad(benchmark::State& state) {
    app();
    api::setComputeHook(api::backgroundWorkerHook());
    const int count = productCount();
    demo::ServerOptions options;
    options.seed.products = count;
    ServerThread serverThread(options);
    // The constructor creates the server whether or not it then starts, so taking the reference
    // before the check is valid.
    demo::DemoServer& server = *serverThread;
    if (!serverThread.started()) {
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return here and the break after a failed load below.
        state.SkipWithError("the demo server did not start");
        return;
    }
    const QString token = server.tokens().issue(server.store().users.first().id).accessToken;
    auto http = net::HttpClient::create();
    http->addInterceptor(std::make_shared<Bearer>(token));
    auto products = std::make_shared<api::products::ProductsApiClientImpl>(http, server.baseUrl() + QStringLiteral("/api/"), api::apiParseErrorLogger());

    const int pageSize = 2000;  // a configuration's page size; 200 pages hold 400 000
    for (auto _ : state) {
        // A new directory for each iteration gives the load an empty database without a saved
        // cursor. It is declared before the database, so it is removed after the database object
        // is gone.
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
        // The wrapper sits only between the coordinator and the client. The second download below
        // goes through http directly and so adds nothing to these sums.
        auto timed = std::make_shared<TimedProducts>(products, writerClock(*db));
        deps.products = timed;
        auto coordinator = std::make_shared<InboundSyncPersistenceCoordinator>(deps);
        auto local = std::make_shared<InboundSyncLocalDataSource>(dao, nullptr, nullptr);
        auto runner = std::make_shared<DeltaResourceRunner>(cursors, clock, coordinator, local);
        const SyncResourceGraph graph(InboundSyncResourceRegistry::build());
        SyncRunContext context;
        context.passId = QStringLiteral("pass-1");
        context.limits.products = pageSize;

        const double loadCpuStart = databaseCpuSeconds(*db);
        const auto start = Clock::now();
        // Replaces the time at which the wrapper was created, so that the first page's time counts
        // from the start of the load and not from the setup.
        timed->start = start;
        const auto result = wait(runner->run(graph.descriptorOf(SyncResource::productsDelta), context));
        const double total = secondsSince(start);
        const double loadCpu = databaseCpuSeconds(*db) - loadCpuStart;
        if (!result.isSuccess()) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }

        // The same download once more, kept in memory, phase by phase: the server's answer and
        // its transfer, decoding (JSON, then the records), mapping to rows; then those pages
        // through the store alone as the first load writes them (its pages a transaction, the
        // indexes left out and built at the end), and the rows the store wrote through bare
        // inserts into the same tables.
        QList<QList<ProductSnapshot>> pages;
        double transferSeconds = 0, decodeSeconds = 0, mapSeconds = 0;
        // Pages are numbered from 1, and a page shorter than pageSize ends the loop. 5000 products
        // come as 2000, 2000 and 1000; exactly 4000 come as 2000, 2000 and an empty third page,
        // which is kept in the list. The phases run strictly one after another here, so their sum
        // may exceed the first load's time, where they can overlap.
        for (int page = 1;; ++page) {
            auto phase = Clock::now();
            const QUrl url(server.baseUrl() + QStringLiteral("/api/v2/product-search?page=%1&limit=%2&with_archived=true&with_deleted=true")
                                                  .arg(page)
                                                  .arg(pageSize));
            const auto answer = wait(http->get(url));
            transferSeconds += secondsSince(phase);
            phase = Clock::now();
            const auto decoded = api::products::deserializeProductsResponse(wait(net::decodeJson(answer.body)));
            decodeSeconds += secondsSince(phase);
            phase = Clock::now();
            const auto list = decoded.products.value_or(QList<api::products::ProductDto>{});
            QList<ProductSnapshot> rows;
            rows.reserve(list.size());
            for (const auto& p : list) rows.push_back(SyncProductTableMapper::toSqliteSnapshot(SyncProductEntityMapper::toEntity(p)));
            pages.push_back(rows);
            mapSeconds += secondsSince(phase);
            if (list.size() < pageSize) break;
        }
        QTemporaryDir storeDir;
        // TOVIX_BENCH_KEEP leaves the store's file behind for reading its query plans by hand.
        if (qEnvironmentVariableIsSet("TOVIX_BENCH_KEEP")) {
            storeDir.setAutoRemove(false);
            std::printf("store file kept in %s\n", qPrintable(storeDir.path()));
        }
        const QString storePath = storeDir.filePath(QStringLiteral("store.sqlite"));
        auto storeDb = wait(TovixSqliteDatabase::openFile(storePath, true));
        ProductDao storeDao(*storeDb);
        const double storeCpuStart = databaseCpuSeconds(*storeDb);
        const auto storeStart = Clock::now();
        wait(storeDao.suspendIndexesForLoad());
        // mid stops at the end of the list, so the last call may get fewer pages: 10 pages at 4 a
        // transaction go as 4, 4 and 2. The indexes must be suspended before the first call and
        // restored after the last.
        for (qsizetype at = 0; at < pages.size(); at += kPagesPerTransaction) wait(storeDao.addBulkPages(pages.mid(at, kPagesPerTransaction)));
        const double indexCpuStart = databaseCpuSeconds(*storeDb);
        const auto indexStart = Clock::now();
        wait(storeDao.restoreIndexesAfterLoad());
        const double indexSeconds = secondsSince(indexStart);
        const double storeSeconds = secondsSince(storeStart);
        const double indexCpu = databaseCpuSeconds(*storeDb) - indexCpuStart;
        const double storeCpu = databaseCpuSeconds(*storeDb) - storeCpuStart;
        // Closing brings the log into the main file and ends the store's use of it before
        // rawSameRows opens the same path for reading.
        wait(storeDb->close());

        QTemporaryDir rawDir;
        const QString rawPath = rawDir.filePath(QStringLiteral("raw.sqlite"));
        double rawIndexSeconds = 0, rawSearchSeconds = 0, rawCpu = 0;
        const double rawSeconds = rawSameRows(storePath, rawPath, pages, rawIndexSeconds, rawSearchSeconds, rawCpu);
        const QString mainPath = rawDir.filePath(QStringLiteral("main-columns.sqlite"));
        makeLoadingSchema(mainPath);
        const double mainColumnsSeconds = rawMainColumns(mainPath, pages);
        // The index build lies inside the store's time, so the difference is what the page writes
        // took, including the short step that drops the indexes.
        const double writeSeconds = storeSeconds - indexSeconds;

        state.counters["products"] = double(result.persisted);
        state.counters["first_load_s"] = total;
        state.counters["rows_per_s"] = double(result.persisted) / total;
        state.counters["transfer_s"] = transferSeconds;
        state.counters["decode_s"] = decodeSeconds;
        state.counters["map_s"] = mapSeconds;
        state.counters["index_build_s"] = indexSeconds;
        state.counters["store_s"] = storeSeconds;
        state.counters["raw_insert_s"] = rawSeconds;
        state.counters["raw_search_index_s"] = rawSearchSeconds;
        state.counters["first_page_s"] = timed->firstPageSeconds;
        state.counters["raw_main_columns_s"] = mainColumnsSeconds;
        // Raw time over store time, so higher is better: 20 s raw against 25 s in the store gives
        // 0.8. first_load_over_raw below is the other way round, with the load on top, so there
        // lower is better: 26 s against 20 s gives 1.3.
        state.counters["store_speed_vs_raw"] = rawSeconds / storeSeconds;
        state.counters["load_db_cpu_s"] = loadCpu;
        state.counters["store_cpu_s"] = storeCpu;
        state.counters["raw_cpu_s"] = rawCpu;
        state.counters["first_load_over_raw"] = total / rawSeconds;
        // The check avoids dividing by zero when no page went through the timed client.
        state.counters["fetch_overlap_pct"] = timed->spanSeconds > 0 ? 100.0 * timed->writingSeconds / timed->spanSeconds : 0;
        std::printf("first load at %.2fx the raw inserts of the same rows in this run (aim under 1.3x); of the pages' download and decoding "
                    "(%.1f s from request to decoded records), %.0f%% ran while the database thread wrote; the first page was ready after "
                    "%.2f s, and the database thread was busy for %.0f%% of the load\n",
                    total / rawSeconds, timed->spanSeconds, timed->spanSeconds > 0 ? 100.0 * timed->writingSeconds / timed->spanSeconds : 0.0,
                    timed->firstPageSeconds, 100.0 * loadCpu / total);
        std::printf("first load of %lld products: %.1f s (%.0f rows/s); again by phase: server and transfer %.1f s, decoding %.1f s, "
                    "mapping %.1f s, store alone %.1f s (page writes %.1f s, indexes at the end %.1f s); raw inserts of the same rows %.1f s "
                    "(of it the search index's rows %.1f s and the indexes at the end %.1f s; store at %.0f%% of raw speed, its page writes at "
                    "%.0f%% of the raw inserts of the product tables); raw inserts of the main columns only %.1f s\n",
                    static_cast<long long>(result.persisted), total, double(result.persisted) / total, transferSeconds, decodeSeconds,
                    mapSeconds, storeSeconds, writeSeconds, indexSeconds, rawSeconds, rawSearchSeconds, rawIndexSeconds,
                    100.0 * rawSeconds / storeSeconds, 100.0 * (rawSeconds - rawIndexSeconds - rawSearchSeconds) / writeSeconds, mainColumnsSeconds);
        std::printf("CPU time of the writing thread: first load %.1f s; store alone %.1f s (page writes %.1f s, indexes at the end %.1f s); "
                    "raw inserts %.1f s (store at %.0f%% of raw speed by CPU time)\n",
                    loadCpu, storeCpu, storeCpu - indexCpu, indexCpu, rawCpu, 100.0 * rawCpu / storeCpu);
        wait(db->close());
    }
}
// One iteration, since each one repeats the load and every comparison. The time the library
// reports covers the whole body, setup and raw inserts included, so the counters and printed lines
// are the figures to read.
BENCHMARK(BM_ProductsFirstLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
