// The product catalogue store over 200 000 products (EAN-13 barcodes, Cyrillic and Latin names,
// three shops of stock and prices, categories), side by side with raw SQLite doing the same
// indexed work. The searches, pages and statistics go through the store's fast path and, raw,
// through the plain statements without the search index. Each figure and its ratio is printed
// as a counter; the searches and pages give the medians of their runs.

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/catalog/data/data_source/catalog_db_clients.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;

// TOVIX_BENCH_PRODUCTS sets a smaller catalogue while iterating.
const int kProducts = [] {
    // An unset variable, text that is not a number, zero and a negative value fall back to the 200
    // 000 of the full catalogue.
    const int asked = qEnvironmentVariableIntValue("TOVIX_BENCH_PRODUCTS");
    return asked > 0 ? asked : 200000;
}();
// Capped at the catalogue's size, so a small catalogue is loaded as one chunk: 5 000 products give
// a chunk of 5 000, the full 200 000 give ten chunks of 20 000. It reads kProducts during
// start-up, so it has to stay below it in this file.
const int kChunk = std::min(kProducts, 20000);
// The first shop is the one the sale searches are made for. productAt gives each product a stock
// and a price row in all three.
const QStringList kShops{QStringLiteral("shop-1"), QStringLiteral("shop-2"), QStringLiteral("shop-3")};

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

QCoreApplication& app() { return bench::benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

// Twelve digits, the prefix and the number padded to nine, then the check digit from weights 1 and
// 3 by turns. For 1 the digits are 460000000001, the sum is 4 + 18 + 3 = 25, and the check digit 5
// makes 4600000000015. The outer remainder turns a 10 into 0 when the sum already ends in 0.
// Numbers above nine digits would lengthen the code, as the padding only sets a least width.
QString ean13(int i) {
    QString digits = QStringLiteral("460%1").arg(i, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k) sum += (digits[k].unicode() - '0') * (k % 2 ? 3 : 1);
    return digits + QChar('0' + (10 - sum % 10) % 10);
}

// productAt picks from these by remainders of 12, so the list's length and that number have to
// change together. The literals are UTF-8 and are decoded on use.
const char* const kWords[] = {"Молоко", "Кефир", "Сыр", "Хлеб", "Masło", "Milk", "Cheese", "Bread", "Чай", "Coffee", "Сок", "Juice"};

// The product depends on nothing but its number, so a lookup can work out a stored barcode and the
// delta can rebuild a stored product without reading it. Product 14, for example, takes word 2 and
// then word 1 and is named "Сыр Кефир 14".
ProductSnapshot productAt(int i) {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = QStringLiteral("p-%1").arg(i);
    r.companyId = QStringLiteral("company");
    r.name = QString::fromUtf8(kWords[i % 12]) + QLatin1Char(' ') + QString::fromUtf8(kWords[(i / 12) % 12]) + QStringLiteral(" %1").arg(i);
    r.sku = QStringLiteral("SKU-%1").arg(i);
    r.barcode = ean13(i);
    // Every fiftieth product is a service, which the sale search's condition lets through whatever
    // its stock.
    r.productTypeId = QString::fromLatin1(i % 50 == 0 ? kProductTypeService : kProductTypeProduct);
    r.categoryId = QStringLiteral("cat-%1").arg(i % 40);
    // There are only 60 different times in the whole catalogue, so an order by creation time has
    // long runs of equals, and the id that follows it in the sale page's order decides between
    // them.
    r.createdAt = QStringLiteral("2024-01-01T00:00:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    r.retailPrice = 1000 + i % 500;
    r.supplyPrice = 700 + i % 300;
    r.measurementUnitId = QStringLiteral("pcs");
    // Every fifth product has a second barcode. The offset keeps these codes apart from the main
    // ones as long as the catalogue holds no more than 500 000 products, so a looked-up code then
    // belongs to one product.
    if (i % 5 == 0) p.barcodes = {{r.id, ean13(i + 500000), {}}};
    for (int s = 0; s < 3; ++s) {
        ProductShopStockTableData st;
        st.productId = r.id;
        st.shopId = kShops[s];
        // Runs from -1 to 5, so the stock conditions meet negative, zero and positive rows:
        // product 0 has -1, 0 and 1 in the three shops.
        st.totalMeasurementValue = (i + s) % 7 - 1;
        st.totalActiveMeasurementValue = st.totalMeasurementValue;
        p.shopStocks.push_back(st);
        ProductShopPriceTableData pr;
        pr.productId = r.id;
        pr.shopId = kShops[s];
        pr.retailPrice = *r.retailPrice + s;
        pr.supplyPrice = *r.supplyPrice;
        p.shopPrices.push_back(pr);
    }
    ProductCategoryLinkTableData link;
    link.productId = r.id;
    link.categoryId = r.categoryId;
    link.name = QStringLiteral("Категория %1").arg(i % 40);
    p.categories = {link};
    p.categoryParentIds = {{r.id, r.categoryId, QStringLiteral("root")}};
    return p;
}

// ---- raw SQLite ----

void bindText(sqlite3_stmt* st, int i, const std::optional<QString>& v) {
    // The length is given in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy
    // the text at once, which the callers rely on: they pass temporaries such as a lower-cased
    // name, gone before the statement is stepped.
    if (v) sqlite3_bind_text16(st, i, v->utf16(), int(v->size() * 2), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}
void bindReal(sqlite3_stmt* st, int i, const std::optional<double>& v) {
    if (v) sqlite3_bind_double(st, i, *v);
    else sqlite3_bind_null(st, i);
}

// A plain SQLite connection of its own, used on the calling thread. Statements made by prepare
// belong to the caller.
struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // Foreign key checks are a setting of the connection, not of the file, so they are
        // switched on here for the raw inserts to pay for them. With the write-ahead log this
        // connection can read while another one writes the same file.
        sqlite3_exec(db, "pragma journal_mode = WAL; pragma foreign_keys = ON;", nullptr, nullptr, nullptr);
    }
    // SQLite refuses to close a connection that still has statements, so each statement from
    // prepare has to be finalized before this runs.
    ~Raw() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        // On an error the statement stays null and the message goes to stderr. Stepping a null
        // statement gives an error code and no row, so the loops here end at once, and a figure
        // that follows this message measures no query.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        return st;
    }
};

void run(sqlite3_stmt* st) {
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    // A reset makes the statement ready for the next row but keeps its bound values. Clearing them
    // as well sets each parameter back to null, so a value that the next row does not bind cannot
    // carry over from this one.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// Writes the chunk's rows in one transaction, with one prepared statement for each table, used
// again for every row. The time returned covers preparing, inserting and the commit.
double rawImport(Raw& raw, const QList<ProductSnapshot>& chunk) {
    const auto start = Clock::now();
    // Without an open transaction each insert would commit by itself, and the figure would measure
    // commits more than inserts.
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    auto* products = raw.prepare(
        "INSERT INTO products (id, company_id, category_id, name, name_lower, sku, sku_lower, barcode, barcode_lower, retail_price, "
        "supply_price, measurement_unit_id, product_type_id, created_at, is_visible) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    auto* barcodes = raw.prepare("INSERT INTO product_barcodes (product_id, barcode, barcode_lower) VALUES (?, ?, ?)");
    auto* stocks = raw.prepare(
        "INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) VALUES (?, ?, ?, ?)");
    auto* prices = raw.prepare("INSERT INTO product_shop_prices (product_id, shop_id, retail_price, supply_price) VALUES (?, ?, ?, ?)");
    auto* links = raw.prepare("INSERT INTO product_category_link (product_id, category_id, name) VALUES (?, ?, ?)");
    auto* parents = raw.prepare("INSERT INTO product_category_parent_ids (product_id, category_id, parent_id) VALUES (?, ?, ?)");
    for (const auto& p : chunk) {
        const auto& r = p.product;
        // The product's row goes in before the rows that carry its id, so that a foreign key
        // pointing to it finds its parent when checked.
        bindText(products, 1, r.id);
        bindText(products, 2, r.companyId);
        bindText(products, 3, r.categoryId);
        bindText(products, 4, r.name);
        // The lower-cased columns are filled by hand, as the inserts are plain SQL. The name, SKU
        // and barcode are read without a check, so a product handed in here must have all three,
        // as those from productAt do.
        bindText(products, 5, r.name->toLower());
        bindText(products, 6, r.sku);
        bindText(products, 7, r.sku->toLower());
        bindText(products, 8, r.barcode);
        bindText(products, 9, r.barcode->toLower());
        bindReal(products, 10, r.retailPrice);
        bindReal(products, 11, r.supplyPrice);
        bindText(products, 12, r.measurementUnitId);
        bindText(products, 13, r.productTypeId);
        bindText(products, 14, r.createdAt);
        run(products);
        for (const auto& b : p.barcodes) {
            bindText(barcodes, 1, r.id);
            bindText(barcodes, 2, b.barcode);
            bindText(barcodes, 3, b.barcode.toLower());
            run(barcodes);
        }
        for (const auto& s : p.shopStocks) {
            bindText(stocks, 1, r.id);
            bindText(stocks, 2, s.shopId);
            bindReal(stocks, 3, s.totalMeasurementValue);
            bindReal(stocks, 4, s.totalActiveMeasurementValue);
            run(stocks);
        }
        for (const auto& s : p.shopPrices) {
            bindText(prices, 1, r.id);
            bindText(prices, 2, s.shopId);
            bindReal(prices, 3, s.retailPrice);
            bindReal(prices, 4, s.supplyPrice);
            run(prices);
        }
        for (const auto& l : p.categories) {
            bindText(links, 1, r.id);
            bindText(links, 2, l.categoryId);
            bindText(links, 3, l.name);
            run(links);
        }
        for (const auto& c : p.categoryParentIds) {
            bindText(parents, 1, r.id);
            bindText(parents, 2, c.categoryId);
            bindText(parents, 3, c.parentId);
            run(parents);
        }
    }
    for (auto* st : {products, barcodes, stocks, prices, links, parents}) sqlite3_finalize(st);
    // The commit comes before the clock is read, so its writing counts towards the import.
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    return millisSince(start);
}

// Every column of every row, as the store's reader takes them.
int drain(sqlite3_stmt* st) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // The type is asked before the value is read, because reading a value in another form
            // may convert it. Text is taken as UTF-16, the form QString holds, and the rest as a
            // double, with null read as 0. DoNotOptimize keeps the compiler from dropping the
            // unused values.
            if (sqlite3_column_type(st, c) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text16(st, c));
            else benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        }
    }
    sqlite3_reset(st);
    return rows;
}

// A barcode: the visible products by main or additional barcode, then each one's 13 child tables.
struct RawLookup {
    sqlite3_stmt* head;
    std::vector<sqlite3_stmt*> children;
    explicit RawLookup(const Raw& raw) {
        // ?1 stands twice in the statement and is bound once. find reads column 0 of this result
        // as the product's id.
        head = raw.prepare(
            "SELECT * FROM products WHERE is_visible = 1 AND (barcode_lower = ?1 OR id IN (SELECT product_id FROM product_barcodes "
            "WHERE barcode_lower = ?1)) ORDER BY id");
        // A table's name cannot be a bound parameter, so each of these twelve tables gets a
        // statement of its own. They are prepared once here, so the lookups are timed without the
        // cost of preparing.
        for (const char* t : {"product_barcodes", "product_shop_stocks", "product_shop_prices", "product_currency_prices", "product_promos",
                              "product_promo_shops", "product_category_link", "product_category_parent_ids", "product_suppliers",
                              "product_custom_fields", "product_attributes", "product_supplier_stocks"}) {
            children.push_back(raw.prepare((std::string("SELECT * FROM ") + t + " WHERE product_id IN (?) ORDER BY rowid").c_str()));
        }
        // The thirteenth is apart because its rows hang on kit_id, not product_id.
        children.push_back(raw.prepare("SELECT * FROM product_set_products WHERE kit_id IN (?) ORDER BY rowid"));
    }
    ~RawLookup() {
        sqlite3_finalize(head);
        for (auto* c : children) sqlite3_finalize(c);
    }
    // Returns how many products carry the code. A code that nobody carries gives 0 and runs none
    // of the child statements.
    int find(const QString& code) {
        const QString lower = code.toLower();
        sqlite3_bind_text16(head, 1, lower.utf16(), int(lower.size() * 2), SQLITE_TRANSIENT);
        std::vector<QString> ids;
        while (sqlite3_step(head) == SQLITE_ROW) {
            // The text pointer holds only until the next step or reset, so the id is copied into a
            // QString here. The byte count is halved to get UTF-16 units.
            ids.emplace_back(static_cast<const QChar*>(sqlite3_column_text16(head, 0)), sqlite3_column_bytes16(head, 0) / 2);
            for (int c = 1; c < sqlite3_column_count(head); ++c) benchmark::DoNotOptimize(sqlite3_column_text16(head, c));
        }
        // The head query is finished and reset before the child tables are read, which is why the
        // ids were gathered first.
        sqlite3_reset(head);
        for (const auto& id : ids) {
            for (auto* c : children) {
                // One id for each run of the statement. drain resets it and leaves the old value
                // bound, which this bind replaces for the next id.
                sqlite3_bind_text16(c, 1, id.utf16(), int(id.size() * 2), SQLITE_TRANSIENT);
                drain(c);
            }
        }
        return int(ids.size());
    }
};

// The order of the members matters: they are destroyed from the last to the first, so both raw
// connections and this hold on the database are let go before the temporary folder is removed.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<Raw> rawImportDb;
    std::unique_ptr<Raw> raw;
    double daoImportMs = 0;
    double rawImportMs = 0;

    // TOVIX_BENCH_DIR names a folder the files are kept in; when it holds them from an earlier
    // run, they are opened as they are and the import is not run again (same TOVIX_BENCH_PRODUCTS).
    QString path(const char* name) const {
        const QString kept = qEnvironmentVariable("TOVIX_BENCH_DIR");
        return kept.isEmpty() ? dir.filePath(QString::fromLatin1(name)) : kept + QLatin1Char('/') + QString::fromLatin1(name);
    }

    Store() {
        // The application object has to exist before the first database task is started, as the
        // answers come back through its event loop.
        app();
        // TOVIX_BENCH_KEEP leaves the files behind for reading their query plans by hand.
        if (qEnvironmentVariableIsSet("TOVIX_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::printf("files kept in %s\n", qPrintable(dir.path()));
        }
        // Both files have to be there. Without TOVIX_BENCH_DIR the paths lie in a newly made
        // temporary folder, so this branch is not taken.
        if (QFileInfo::exists(path("raw.sqlite")) && QFileInfo::exists(path("tovix.sqlite"))) {
            db = wait(TovixSqliteDatabase::openFile(path("tovix.sqlite"), false));
            // The raw reads go to the store's own file, not to the one filled raw, so both sides
            // of each comparison read the same rows.
            raw = std::make_unique<Raw>(path("tovix.sqlite"));
            std::printf("opened the files kept in %s\n", qPrintable(qEnvironmentVariable("TOVIX_BENCH_DIR")));
            return;
        }
        db = wait(TovixSqliteDatabase::openFile(path("tovix.sqlite"), false));
        auto rawFile = wait(TovixSqliteDatabase::openFile(path("raw.sqlite"), false));  // the same schema, filled raw
        // Opening the file through the store gave it its tables. It is closed again before the raw
        // connection opens, so that the raw import does not share the file with a second
        // connection.
        wait(rawFile->close());
        rawImportDb = std::make_unique<Raw>(path("raw.sqlite"));
        const auto generating = Clock::now();
        double generateMs = 0;
        // Each chunk is written by the store and then raw, so a change in the machine's load
        // during the import falls on both. Making the products is timed apart and is in neither
        // figure.
        for (int start = 0; start < kProducts; start += kChunk) {
            const auto g = Clock::now();
            QList<ProductSnapshot> chunk;
            chunk.reserve(kChunk);
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(productAt(i));
            generateMs += millisSince(g);
            const auto t = Clock::now();
            // The chunk is passed without a move because rawImport reads it right after.
            if (!wait(productDaoOf(*db).importAll(chunk))) std::fprintf(stderr, "import failed\n");
            daoImportMs += millisSince(t);
            rawImportMs += rawImport(*rawImportDb, chunk);
        }
        std::printf("generated %d products in %.0f ms (of %.0f ms set-up)\n", kProducts, generateMs, millisSince(generating));
        // Raw time over store time: above 1 the store is the faster, so 2.00 means that it took
        // half the raw time.
        std::printf("bulk import: ProductDao %.0f ms, raw %.0f ms, raw/dao speed ratio %.2f\n", daoImportMs, rawImportMs, rawImportMs / daoImportMs);
        raw = std::make_unique<Raw>(path("tovix.sqlite"));
        std::printf("file sizes: ProductDao %lld KiB (+ wal %lld KiB), raw %lld KiB (+ wal %lld KiB)\n",
                    QFileInfo(path("tovix.sqlite")).size() / 1024, QFileInfo(path("tovix.sqlite-wal")).size() / 1024,
                    QFileInfo(path("raw.sqlite")).size() / 1024, QFileInfo(path("raw.sqlite-wal")).size() / 1024);
    }
};

// Built on the first call and shared by the cases, which call it before their timed loop so that
// the import stays out of their times. What one case writes is there for the next.
Store& store() {
    static Store s;
    return s;
}

// The work was done and timed while the store was built, so the loop only hands back a number. The
// counters are the result here, not the time the benchmark library prints.
void BM_BulkImport(benchmark::State& state) {
    auto& s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.daoImportMs);
    state.counters["dao_ms"] = s.daoImportMs;
    state.counters["raw_ms"] = s.rawImportMs;
    state.counters["raw_over_dao_speed"] = s.rawImportMs / s.daoImportMs;
}
BENCHMARK(BM_BulkImport)->Iterations(1);

// Each code's first lookup reads its pages from the file, the next ones from memory: the first
// goes by turns to the store and to raw SQLite (the cold figures), then both read it again (the
// warm figures), and so does the bare read on the database thread.
void BM_BarcodeLookup(benchmark::State& state) {
    auto& s = store();
    RawLookup raw(*s.raw);
    int i = 0;
    double daoMs = 0, rawMs = 0, sessionMs = 0, coldDaoMs = 0, coldRawMs = 0;
    int n = 0;
    for (auto _ : state) {
        // The step of 7919 is prime, so in the full catalogue 300 runs give 300 different codes,
        // spread over the file: products 0, 7919, 15838 and so on, with run 26 wrapping round to
        // 5894. A repeated code would already be in memory and spoil the cold figures.
        const QString code = ean13((i++ * 7919) % kProducts);
        auto t = Clock::now();
        if (n % 2 == 0) {
            benchmark::DoNotOptimize(wait(productDaoOf(*s.db).anyBarcodeSearch(code)));
            coldDaoMs += millisSince(t);
        } else {
            benchmark::DoNotOptimize(raw.find(code));
            coldRawMs += millisSince(t);
        }
        t = Clock::now();
        benchmark::DoNotOptimize(wait(productDaoOf(*s.db).anyBarcodeSearch(code)));
        daoMs += millisSince(t);
        t = Clock::now();
        benchmark::DoNotOptimize(raw.find(code));
        rawMs += millisSince(t);
        t = Clock::now();
        // The same condition as the raw head statement, run inside one function on the database
        // thread. It is timed from this thread, so the way there and back is included. The code is
        // captured by copy because the function runs on another thread.
        auto body = [code](sql::Session& ses) {
            return ProductDao::hydrate(ses, ProductTable::select(ses, "WHERE \"is_visible\" = 1 AND (\"barcode_lower\" = ?1 OR \"id\" IN (SELECT "
                                                                      "\"product_id\" FROM \"product_barcodes\" WHERE \"barcode_lower\" = ?1)) ORDER BY \"id\"",
                                                                 code.toLower()));
        };
        benchmark::DoNotOptimize(wait(s.db->run(std::move(body))));
        sessionMs += millisSince(t);
        ++n;
    }
    state.counters["dao_ms"] = daoMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["dao_over_raw"] = daoMs / rawMs;
    state.counters["on_db_thread_ms"] = sessionMs / n;
    // Runs 0, 2, 4 and so on went to the store first and the others to raw, so the sums have
    // different divisors: 300 runs give 150 each, while a single run gives 1 and 0, where the raw
    // divisor is held at 1.
    state.counters["cold_dao_ms"] = coldDaoMs / ((n + 1) / 2);
    state.counters["cold_raw_ms"] = coldRawMs / std::max(1, n / 2);
    std::printf("barcode lookup: store %.3f ms, raw %.3f ms, on the database thread %.3f ms; first lookup of a code: store %.3f ms, raw %.3f ms\n",
                daoMs / n, rawMs / n, sessionMs / n, coldDaoMs / ((n + 1) / 2), coldRawMs / std::max(1, n / 2));
    std::fflush(stdout);
}
BENCHMARK(BM_BarcodeLookup)->Iterations(300)->Unit(benchmark::kMillisecond);

// Raw: the same count and page statements run by hand, without building snapshots.
double rawQuery(Raw& raw, const SqlText& q) {
    // The clock starts before the statement is prepared, so its compiling counts, unlike in
    // RawLookup.
    const auto t = Clock::now();
    auto* st = raw.prepare(q.sql().c_str());
    int i = 1;
    for (const auto& v : q.variables()) {
        if (const auto* text = std::get_if<QString>(&v)) sqlite3_bind_text16(st, i, text->utf16(), int(text->size() * 2), SQLITE_TRANSIENT);
        else if (const auto* n = std::get_if<qint64>(&v)) sqlite3_bind_int64(st, i, *n);
        else if (const auto* d = std::get_if<double>(&v)) sqlite3_bind_double(st, i, *d);
        // Counted up for a value of any type. One that is neither text, an integer nor a double is
        // left unbound, which SQLite reads as null, and the values after it keep their places.
        ++i;
    }
    drain(st);
    sqlite3_finalize(st);
    return millisSince(t);
}

// The part that the count and the page have in common, from the table on: visible products that
// are in stock in the first shop, or are a service or a kit, and that fit each word. The values
// must be bound in the order of the question marks, so a new condition brings its value at the
// same point of the chain.
SqlText saleWhere(const QString& text) {
    SqlText where;
    where.add("from products p where p.is_visible = 1 and (exists (select 1 from product_shop_stocks s where s.product_id = p.id and s.shop_id = ?");
    where.bind(kShops[0]);
    where.add(" and s.total_active_measurement_value > 0) or p.product_type_id = ?").bind(QString::fromLatin1(kProductTypeService));
    where.add(" or p.product_type_id = ?").bind(QString::fromLatin1(kProductTypeKit)).add(")");
    // One condition for each word: "молоко milk 12" adds three. Repeated spaces give no empty
    // words, and an empty text adds no condition.
    for (const auto& term : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) ProductSearchDao::appendSearch(where, term, true);
    return where;
}

bool catchUpPending(Store& s) {
    return wait(s.db->run([](sql::Session& ses) { return sql::search_index::pending(ses); }));
}

// Waits until the database thread has written the noted products' markers and totals, polling;
// a poll waits behind one slice at most. The time it took.
double awaitCatchUp(Store& s) {
    const auto t = Clock::now();
    while (catchUpPending(s)) {
        // Waiting in an event loop for 5 ms keeps this thread's events going and leaves the
        // database thread free between two questions. The time returned can therefore exceed the
        // real end by about one pause. When nothing is pending there is no pause at all.
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return millisSince(t);
}

// The import wrote without the first load's pause of the index, so every product is noted: the
// database thread writes their markers and stock totals in slices after each write, and the
// first read after the import reads the noted products' rows instead of waiting for it. Timed
// apart, before the cases, which run once the catch-up is through.
void firstReadAfterImport(Store& s) {
    // The lambda runs on the first call only, whichever case makes it. Later calls find the value
    // set and cost nothing.
    static const bool once = [&s] {
        // Asked before the clock starts, so that the question is not part of the first read's
        // time.
        const bool pending = catchUpPending(s);
        const auto t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).searchForSale(QStringLiteral("молоко"), 50, 1, kShops[0], false, true, {})));
        const double firstMs = millisSince(t);
        const double rest = awaitCatchUp(s);
        std::printf("first read after the import: %.1f ms (aim under 50 ms; the catch-up %s then), the rest of the catch-up on the database "
                    "thread %.0f ms\n",
                    firstMs, pending ? "pending" : "already through", rest);
        std::fflush(stdout);
        return true;
    }();
    benchmark::DoNotOptimize(once);
}

// TOVIX_BENCH_STORE_ONLY leaves the specified SQL out of the cases, for profiling the store alone.
const bool kStoreOnly = qEnvironmentVariableIsSet("TOVIX_BENCH_STORE_ONLY");

// Each run's store and specified-SQL times; the counters and the printed line give medians.
struct Runs {
    std::vector<double> store, specified, listed;
    // Takes a copy to sort, so the runs keep their order. Nine values use index 4 twice and give
    // the middle one; four values give the mean of indexes 1 and 2. An empty list gives 0 before
    // an index is worked out.
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    }
    void report(benchmark::State& state, const char* name) const {
        const double a = median(store), b = median(specified);
        state.counters["store_ms"] = a;
        state.counters["specified_sql_ms"] = b;
        state.counters["store_over_specified"] = a / b;
        // Only the sale searches time a list, so the other cases print no line for it.
        if (!listed.empty()) {
            state.counters["list_ms"] = median(listed);
            std::printf("%s, the keystroke's list of 10: %.1f ms\n", name, median(listed));
        }
        std::printf("%s: store %.1f ms, specified SQL %.1f ms (medians of %zu)\n", name, a, b, store.size());
        std::fflush(stdout);
    }
};

void saleSearch(benchmark::State& state, const QString& text, const char* name) {
    auto& s = store();
    // Has to come before the loop: otherwise the first runs would share the database thread with
    // the catch-up and be slower than the later ones.
    firstReadAfterImport(s);
    Runs runs;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).searchForSale(text, 50, 1, kShops[0], false, true, {})));
        runs.store.push_back(millisSince(t));
        // What a keystroke waits for: the sale screen's list of ten, its count left for the pause.
        t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).listForSale(text, 10, 1, kShops[0], false, true, {})));
        runs.listed.push_back(millisSince(t));
        if (kStoreOnly) continue;
        const SqlText where = saleWhere(text);
        SqlText count;
        count.add("select count(*) as c ").add(where.sql());
        SqlText page;
        page.add("select p.* ").add(where.sql()).add(" order by p.created_at desc, p.id limit 50 offset 0");
        // Adding the text of the condition does not bring its values along, so they are bound here
        // to both statements, in the order they were first bound.
        for (const auto& v : where.variables()) {
            count.bind(v);
            page.bind(v);
        }
        // The raw side is the sum of two statements, the number of all matches and the first 50 of
        // them.
        runs.specified.push_back(rawQuery(*s.raw, count) + rawQuery(*s.raw, page));
    }
    runs.report(state, name);
}
void BM_SaleSearchOneWord(benchmark::State& state) { saleSearch(state, QStringLiteral("молоко"), "sale search, one word"); }
void BM_SaleSearchThreeWords(benchmark::State& state) { saleSearch(state, QStringLiteral("молоко milk 12"), "sale search, three words"); }
BENCHMARK(BM_SaleSearchOneWord)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaleSearchThreeWords)->Iterations(9)->Unit(benchmark::kMillisecond);

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is the share of the size, rounded down and held at the last element. Of 40 values
    // 0.5 gives index 20, and 1 would give 40, so it is held at 39, the worst. The empty list is
    // answered earlier because its size less one would wrap round.
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

const QStringList kCashierTexts{QStringLiteral("молоко"), QStringLiteral("сыр 12"), QStringLiteral("ch"), QStringLiteral("milk")};

// One read as a cashier makes it, timed from its start to its answer: a scan, or a sale search's
// list.
QCoro::Task<void> cashierRead(TovixSqliteDatabase* db, int k, std::vector<double>* scans, std::vector<double>* searches, int* open) {
    // Even numbers scan and odd ones search, going round the four texts: 1 takes the first, 3 the
    // second, 9 the first again. The coroutine goes on after the call has returned, so whatever
    // the pointers name has to live until the count of open reads is lowered.
    const auto t = Clock::now();
    if (k % 2 == 0) {
        auto found = productDaoOf(*db).anyBarcodeSearch(ean13((k * 7919) % kProducts));
        benchmark::DoNotOptimize(co_await std::move(found));
        scans->push_back(millisSince(t));
    } else {
        auto found = productSearchDaoOf(*db).listForSale(kCashierTexts[(k / 2) % kCashierTexts.size()], 10, 1, kShops[0], false, true, {});
        benchmark::DoNotOptimize(co_await std::move(found));
        searches->push_back(millisSince(t));
    }
    // Lowered last, after the time is stored, so a caller that sees no open reads finds all the
    // results in place.
    --*open;
}

// The pages are taken by value, so they live in the coroutine while it is suspended. The end time
// and the flag are set after the last page, and both must outlive the coroutine.
QCoro::Task<void> writeDelta(TovixSqliteDatabase* db, QList<QList<ProductSnapshot>> pages, Clock::time_point* end, bool* done) {
    for (auto& page : pages) {
        // Each page is a call of its own and is awaited before the next begins, so at most one
        // page is being written. A page that fails is reported and the rest still go in.
        auto writing = productDaoOf(*db).addBulkPages({std::move(page)});
        if (!co_await std::move(writing)) std::fprintf(stderr, "delta page failed\n");
    }
    *end = Clock::now();
    *done = true;
}

// The same reads one after another on a quiet database: what a read costs without a writer.
std::vector<double> quietReads(Store& s, int count) {
    std::vector<double> all;
    for (int k = 0; k < count; ++k) {
        std::vector<double> scans, searches;
        int open = 1;
        // Waited for before the next begins, so no read stands behind another. The numbers start
        // at 0 as they do during the delta, so both meet the same codes and texts in the same
        // order. The count of open reads is there only because cashierRead asks for one.
        wait(cashierRead(s.db.get(), k, &scans, &searches, &open));
        all.insert(all.end(), scans.begin(), scans.end());
        all.insert(all.end(), searches.begin(), searches.end());
    }
    return all;
}

// An inbound delta of 20 000 changed products (stock and price), written as the sync writes a
// delta (pages of 2 000, each written in slices of a few milliseconds), while a scan or a sale
// search is made every 100 ms; then the first search after the last page, and the catch-up's
// end. The same reads on the quiet database are the yardstick.
void BM_ReadsDuringInboundDelta(benchmark::State& state) {
    auto& s = store();
    firstReadAfterImport(s);
    // Kept between calls of this case, so a repeated run writes other prices than the one before
    // it.
    static int deltaRound = 0;
    // Has to be measured before the first page is written, while the database has no writer.
    const std::vector<double> quiet = quietReads(s, 40);
    for (auto _ : state) {
        ++deltaRound;
        QList<QList<ProductSnapshot>> pages;
        const int changed = std::min(20000, kProducts);
        for (int at = 0; at < changed; at += 2000) {
            QList<ProductSnapshot> page;
            for (int i = at; i < std::min(changed, at + 2000); ++i) {
                // Steps of nine spread the delta over the file. In the full catalogue the first
                // round changes products 1, 10, 19 and so on up to 179992, all of them different.
                ProductSnapshot p = productAt((i * 9 + deltaRound) % kProducts);
                for (auto& st : p.shopStocks) {
                    // The change to the stock goes round 0, +1, -1 from the first round on. It
                    // starts from productAt's value each time, so the rounds do not add up.
                    st.totalMeasurementValue = *st.totalMeasurementValue + deltaRound % 3 - 1;
                    st.totalActiveMeasurementValue = st.totalMeasurementValue;
                }
                // The price rises by the number of the round: in round 1 product 10 goes from
                // 1010, 1011 and 1012 to 1011, 1012 and 1013.
                for (auto& pr : p.shopPrices) pr.retailPrice = *pr.retailPrice + deltaRound;
                page.push_back(p);
            }
            pages.push_back(page);
        }
        std::vector<double> scans, searches;
        // open counts the reads under way and k numbers them. The timer and the coroutines hold
        // the addresses of these locals, so the iteration must not end while a read is open.
        int open = 0, k = 0;
        bool done = false;
        Clock::time_point end;
        const auto start = Clock::now();
        QTimer tick;
        tick.setInterval(100);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Counted before the read starts, because the read lowers the count itself when it
            // ends. A tick does not wait for the read before it, so a slow answer does not hold
            // back the later reads, and several may be open at once.
            ++open;
            cashierRead(s.db.get(), k++, &scans, &searches, &open);
        });
        tick.start();
        writeDelta(s.db.get(), pages, &end, &done);
        while (!done || open > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        // Stopped only after the wait, so a few reads may still begin after the last page while an
        // earlier one is unanswered. They count among the reads during the delta.
        tick.stop();
        // Taken to the moment the last page was written, not to the end of the wait, which also
        // covers the reads still open then.
        const double writeMs = std::chrono::duration<double, std::milli>(end - start).count();
        auto t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).listForSale(QStringLiteral("молоко"), 10, 1, kShops[0], false, true, {})));
        const double firstMs = millisSince(t);
        awaitCatchUp(s);
        // Counted from the last page, so the search timed just above lies within it.
        const double catchUpMs = millisSince(end);
        std::vector<double> all = scans;
        all.insert(all.end(), searches.begin(), searches.end());
        state.counters["reads"] = double(all.size());
        state.counters["read_p50_ms"] = percentile(all, 0.5);
        state.counters["read_p95_ms"] = percentile(all, 0.95);
        state.counters["read_worst_ms"] = percentile(all, 1);
        state.counters["first_search_after_ms"] = firstMs;
        state.counters["delta_write_ms"] = writeMs;
        state.counters["quiet_read_p50_ms"] = percentile(quiet, 0.5);
        state.counters["quiet_read_p95_ms"] = percentile(quiet, 0.95);
        std::printf("reads during a delta of %d changed products (written in %.0f ms): %zu scans p50 %.1f, p95 %.1f, worst %.1f ms; %zu sale "
                    "searches p50 %.1f, p95 %.1f, worst %.1f ms; all p50 %.1f, p95 %.1f, worst %.1f ms; the first search after it %.1f ms; the "
                    "catch-up through %.0f ms after the last page; the same reads on the quiet database p50 %.1f, p95 %.1f ms\n",
                    changed, writeMs, scans.size(), percentile(scans, 0.5), percentile(scans, 0.95), percentile(scans, 1), searches.size(),
                    percentile(searches, 0.5), percentile(searches, 0.95), percentile(searches, 1), percentile(all, 0.5), percentile(all, 0.95),
                    percentile(all, 1), firstMs, catchUpMs, percentile(quiet, 0.5), percentile(quiet, 0.95));
        std::fflush(stdout);
    }
}
// Cases run in the order they are registered, so in a full run the catalogue cases below read a
// store that has taken this delta. Their raw side reads the same file and so the same rows.
BENCHMARK(BM_ReadsDuringInboundDelta)->Iterations(1)->Unit(benchmark::kMillisecond);

// The page's query as the catalogue page builds it from its filter, for the three shops.
ProductCatalogQuery catalogQuery() {
    catalog::CatalogSearchFilter f;
    // The word and the two categories must meet in one product for the page to have rows. Product
    // 323 is such a one: it is named "Juice Сыр 323" and lies in cat-3.
    f.query = QStringLiteral("сыр");
    f.categories = {Option{QStringLiteral("cat-3"), QStringLiteral("Категория 3"), std::nullopt},
                    Option{QStringLiteral("cat-5"), QStringLiteral("Категория 5"), std::nullopt}};
    f.sort = catalog::CatalogTableSorting{catalog::CatalogTableSort::desc, catalog::CatalogTableColumnTypes::retailPrice};
    return catalog::CatalogProductsDbClient::toQuery(f, kShops, std::nullopt, std::nullopt);
}

void BM_CatalogPage(benchmark::State& state) {
    auto& s = store();
    firstReadAfterImport(s);
    Runs runs;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).readCatalogPage(catalogQuery(), 50, 1)));
        runs.store.push_back(millisSince(t));
        if (kStoreOnly) continue;
        ProductCatalogQuery window = catalogQuery();
        // Limit 50 and offset 0 are the raw form of the store's page 1 of 50. The count is built
        // from the query without them, as it has to cover all the matches.
        window.limit = 50;
        window.offset = 0;
        SqlText count;
        count.add("select count(*) as c ");
        const SqlText conditions = ProductSearchDao::catalogConditions(catalogQuery());
        count.add(conditions.sql());
        for (const auto& v : conditions.variables()) count.bind(v);
        runs.specified.push_back(rawQuery(*s.raw, count) + rawQuery(*s.raw, ProductSearchDao::catalogStatement(window)));
    }
    runs.report(state, "catalogue page, filter and sort");
}
BENCHMARK(BM_CatalogPage)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_CatalogStatistics(benchmark::State& state) {
    auto& s = store();
    // The figures the catalogue page asks for as it opens, for the three shops.
    const ProductCatalogStatisticsQuery q = catalog::CatalogProductsDbClient::toStatisticsQuery(catalog::CatalogSearchFilter{}, kShops, std::nullopt, std::nullopt);
    // Without the searches before it (a filter), the first read sums the products the import
    // wrote into the kept totals.
    auto first = Clock::now();
    // Read once before the loop, so that the work only a first read does stays out of the averages
    // and is printed by itself.
    benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).readCatalogStatistics(q)));
    const double firstMs = millisSince(first);
    double daoMs = 0, rawMs = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(wait(productSearchDaoOf(*s.db).readCatalogStatistics(q)));
        daoMs += millisSince(t);
        rawMs += rawQuery(*s.raw, ProductSearchDao::statisticsStatement(q));
        ++n;
    }
    state.counters["store_ms"] = daoMs / n;
    state.counters["specified_sql_ms"] = rawMs / n;
    state.counters["store_over_specified"] = daoMs / rawMs;
    // Works the figures out on the database thread, with the search path given or left open. The
    // query and the path are captured by copy because the function runs on another thread.
    const auto figures = [&](std::optional<SearchPath> path) {
        return wait(s.db->run([q, path](sql::Session& ses) { return ProductSearchDao::statistics(ses, q, path); }));
    };
    // Checks the answer as well as the speed: the figures with the path left open have to equal
    // those read by way of the tables. It runs after the loop, so it costs the timings nothing,
    // and a difference shows as 0 in the counter and NO in the printed line.
    const bool same = figures(std::nullopt) == figures(SearchPath::tables);
    state.counters["same_figures"] = same ? 1 : 0;
    state.counters["first_read_ms"] = firstMs;
    std::printf("statistics: store %.2f ms, specified SQL %.2f ms, the same figures: %s; its first read %.0f ms\n",
                daoMs / n, rawMs / n, same ? "yes" : "NO", firstMs);
    std::fflush(stdout);
}
BENCHMARK(BM_CatalogStatistics)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
