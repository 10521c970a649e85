#include "core/database_sqlite/search_index.h"

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/debugging/log.h"

#include <array>

namespace tovix::sql::search_index {

namespace {

// Case-sensitive: both sides are lower-cased by the store already, so the index compares the
// very texts the search conditions compare. One row a product, keyed by its rowid; its
// additional barcodes sit in one column, a line each, so that every word of a search is
// looked up in one MATCH.
struct IndexObject {
    const char* name;
    const char* type;
    const char* sql;
    const char* fill = nullptr;  // a table's rows from the declared tables
};

#define TOVIX_SEARCH_BARCODES_OF(productId) \
    "(SELECT group_concat(barcode_lower, char(10)) FROM product_barcodes WHERE product_id = " productId ")"
#define TOVIX_SEARCH_REFRESH_BARCODES(productId)                                                       \
    "UPDATE search_index_products SET barcodes = " TOVIX_SEARCH_BARCODES_OF(productId) " WHERE rowid = " \
    "(SELECT rowid FROM products WHERE id = " productId ");"
#define TOVIX_SEARCH_INSERT_PRODUCT                                                                         \
    "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode, barcodes) VALUES (new.rowid, " \
    "new.name_lower, new.base_name_lower, new.sku_lower, new.barcode_lower, " TOVIX_SEARCH_BARCODES_OF("new.id") ");"
#define TOVIX_SEARCH_INSERT_ROW                                                                                        \
    "INSERT OR REPLACE INTO search_index_rows (product_rowid, id, is_visible, product_type_id, created_at) VALUES (new.rowid, " \
    "new.id, new.is_visible, new.product_type_id, new.created_at);"

// The orders' searched texts: number, customer name and cashier name, one row an order. Their
// conditions are LIKE, which also matches ASCII letters of the other case: the index folds case,
// so it keeps at least every row they keep.
#define TOVIX_SEARCH_INSERT_ORDER                                                                     \
    "INSERT INTO search_index_orders (rowid, number, customer, user) VALUES (new.rowid, new.order_number_lower, " \
    "new.customer_name_lower, new.user_name_lower);"
constexpr const char* kFillOrders =
    "INSERT INTO search_index_orders (rowid, number, customer, user) "
    "SELECT rowid, order_number_lower, customer_name_lower, user_name_lower FROM orders";

// A replacing insert removes the old row without delete triggers, so the row it replaces is
// taken out of the index before the insert. The full-text tables come first in the array: they
// are created first and dropped last.
constexpr std::array<IndexObject, 16> kObjects{{
    {"search_index_products", "table",
     "CREATE VIRTUAL TABLE search_index_products USING fts5(name, base_name, sku, barcode, barcodes, "
     "tokenize = 'trigram case_sensitive 1')",
     "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode, barcodes) "
     "SELECT p.rowid, p.name_lower, p.base_name_lower, p.sku_lower, p.barcode_lower, b.barcodes FROM products p LEFT JOIN "
     "(SELECT product_id, group_concat(barcode_lower, char(10)) AS barcodes FROM product_barcodes GROUP BY product_id) b ON b.product_id = p.id"},
    {"search_index_orders", "table",
     "CREATE VIRTUAL TABLE search_index_orders USING fts5(number, customer, user, tokenize = 'trigram case_sensitive 0')", kFillOrders},
    {"search_index_orders_before_insert", "trigger",
     "CREATE TRIGGER search_index_orders_before_insert BEFORE INSERT ON orders BEGIN "
     "DELETE FROM search_index_orders WHERE rowid = (SELECT rowid FROM orders WHERE id = new.id); END"},
    {"search_index_orders_after_insert", "trigger",
     "CREATE TRIGGER search_index_orders_after_insert AFTER INSERT ON orders BEGIN " TOVIX_SEARCH_INSERT_ORDER " END"},
    {"search_index_orders_after_update", "trigger",
     "CREATE TRIGGER search_index_orders_after_update AFTER UPDATE OF id, order_number_lower, customer_name_lower, user_name_lower "
     "ON orders BEGIN DELETE FROM search_index_orders WHERE rowid = old.rowid; " TOVIX_SEARCH_INSERT_ORDER " END"},
    {"search_index_orders_after_delete", "trigger",
     "CREATE TRIGGER search_index_orders_after_delete AFTER DELETE ON orders BEGIN "
     "DELETE FROM search_index_orders WHERE rowid = old.rowid; END"},
    // The few product columns the sale search tests on every candidate, in rows a fraction of a
    // product's width, so that a common word's candidates are read from a few pages.
    {"search_index_rows", "table",
     "CREATE TABLE search_index_rows (product_rowid INTEGER PRIMARY KEY, id TEXT NOT NULL, is_visible INTEGER NOT NULL, "
     "product_type_id TEXT, created_at TEXT)",
     "INSERT INTO search_index_rows (product_rowid, id, is_visible, product_type_id, created_at) "
     "SELECT rowid, id, is_visible, product_type_id, created_at FROM products"},
    // Stock reads (statistics, stock filters) find every value they read in the index.
    {"search_index_stock_values", "index",
     "CREATE INDEX search_index_stock_values ON product_shop_stocks (product_id, shop_id, total_measurement_value, "
     "total_active_measurement_value, total_inactive_measurement_value, small_left_measurement_value)"},
    {"search_index_products_before_insert", "trigger",
     "CREATE TRIGGER search_index_products_before_insert BEFORE INSERT ON products BEGIN "
     "DELETE FROM search_index_products WHERE rowid = (SELECT rowid FROM products WHERE id = new.id); "
     "DELETE FROM search_index_rows WHERE product_rowid = (SELECT rowid FROM products WHERE id = new.id); END"},
    {"search_index_products_after_insert", "trigger",
     "CREATE TRIGGER search_index_products_after_insert AFTER INSERT ON products BEGIN " TOVIX_SEARCH_INSERT_PRODUCT " "
     TOVIX_SEARCH_INSERT_ROW " END"},
    {"search_index_products_after_update", "trigger",
     "CREATE TRIGGER search_index_products_after_update AFTER UPDATE OF id, name_lower, base_name_lower, sku_lower, barcode_lower "
     "ON products BEGIN DELETE FROM search_index_products WHERE rowid = old.rowid; " TOVIX_SEARCH_INSERT_PRODUCT " END"},
    {"search_index_rows_after_update", "trigger",
     "CREATE TRIGGER search_index_rows_after_update AFTER UPDATE OF id, is_visible, product_type_id, created_at ON products BEGIN "
     "DELETE FROM search_index_rows WHERE product_rowid = old.rowid; " TOVIX_SEARCH_INSERT_ROW " END"},
    {"search_index_products_after_delete", "trigger",
     "CREATE TRIGGER search_index_products_after_delete AFTER DELETE ON products BEGIN "
     "DELETE FROM search_index_products WHERE rowid = old.rowid; DELETE FROM search_index_rows WHERE product_rowid = old.rowid; END"},
    {"search_index_product_barcodes_after_insert", "trigger",
     "CREATE TRIGGER search_index_product_barcodes_after_insert AFTER INSERT ON product_barcodes BEGIN "
     TOVIX_SEARCH_REFRESH_BARCODES("new.product_id") " END"},
    {"search_index_product_barcodes_after_update", "trigger",
     "CREATE TRIGGER search_index_product_barcodes_after_update AFTER UPDATE OF product_id, barcode_lower ON product_barcodes BEGIN "
     TOVIX_SEARCH_REFRESH_BARCODES("old.product_id") " " TOVIX_SEARCH_REFRESH_BARCODES("new.product_id") " END"},
    {"search_index_product_barcodes_after_delete", "trigger",
     "CREATE TRIGGER search_index_product_barcodes_after_delete AFTER DELETE ON product_barcodes BEGIN "
     TOVIX_SEARCH_REFRESH_BARCODES("old.product_id") " END"},
}};

#undef TOVIX_SEARCH_INSERT_ROW
#undef TOVIX_SEARCH_INSERT_ORDER
#undef TOVIX_SEARCH_INSERT_PRODUCT
#undef TOVIX_SEARCH_REFRESH_BARCODES
#undef TOVIX_SEARCH_BARCODES_OF

// Objects of earlier layouts, dropped with the index.
constexpr std::array<const char*, 5> kRetired{
    "search_index_barcodes_before_insert", "search_index_barcodes_after_insert", "search_index_barcodes_after_update",
    "search_index_barcodes_after_delete",  "search_index_barcodes",
};

bool isTable(std::string_view type) { return type == "table"; }

qint64 countOf(Session& s, std::string_view sql) {
    const auto v = s.scalar(sql);
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : -1;
}

bool hasTables(Session& s) {
    return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN ('products', 'product_barcodes', 'product_shop_stocks', 'orders') AND "
                      "type = 'table'") == 4;
}

std::string namesIn() {
    std::string names;
    for (const auto& o : kObjects) names.append(names.empty() ? "'" : ", '").append(o.name).append("'");
    return names;
}

qint64 presentObjects(Session& s) { return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN (" + namesIn() + ")"); }

// Every object there as this build writes it (an earlier layout is built again), as many rows
// as products, and a lookup that reads the index itself.
bool sound(Session& s) {
    {
        auto stmt = s.prepare("SELECT name, type, sql FROM sqlite_master WHERE name IN (" + namesIn() + ")");
        std::size_t matching = 0;
        while (stmt->step()) {
            for (const auto& o : kObjects) {
                if (stmt->utf8(0) == o.name && stmt->utf8(1) == o.type && stmt->utf8(2) == o.sql) ++matching;
            }
        }
        if (matching != kObjects.size()) return false;
    }
    try {
        const qint64 products = countOf(s, "SELECT count(*) FROM products");
        if (countOf(s, "SELECT count(*) FROM search_index_products") != products) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_rows") != products) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_orders") != countOf(s, "SELECT count(*) FROM orders")) return false;
        countOf(s, "SELECT count(*) FROM (SELECT rowid FROM search_index_products WHERE search_index_products MATCH '\"000\"' LIMIT 1)");
        countOf(s, "SELECT count(*) FROM (SELECT rowid FROM search_index_orders WHERE search_index_orders MATCH '\"000\"' LIMIT 1)");
    } catch (...) {
        // A damaged index reads as a corrupt file; the rebuild that follows reads the tables
        // alone and tells the two apart.
        Log::w(QStringLiteral("TovixSqliteDatabase: the search index cannot be read"), std::current_exception());
        return false;
    }
    return true;
}

// A full-text table whose shadow tables are lost or broken cannot be dropped the ordinary way;
// its schema row goes by hand and its shadow tables one by one.
void dropTable(Session& s, const std::string& name) {
    try {
        s.exec("DROP TABLE IF EXISTS " + name + ";");
        return;
    } catch (...) {
        if (describesUnusableDatabaseFile(std::current_exception()) && !hasTables(s)) throw;
    }
    s.exec("PRAGMA writable_schema = ON;");
    try {
        s.execute("DELETE FROM sqlite_master WHERE type = 'table' AND name = ?", QString::fromStdString(name));
        // A new schema version makes the connection read the schema again, without the row.
        s.exec("PRAGMA schema_version = " + std::to_string(countOf(s, "PRAGMA schema_version") + 1) + ";");
    } catch (...) {
        s.exec("PRAGMA writable_schema = OFF;");
        throw;
    }
    s.exec("PRAGMA writable_schema = OFF;");
    for (const char* shadow : {"_data", "_idx", "_content", "_docsize", "_config"}) s.exec("DROP TABLE IF EXISTS " + name + shadow + ";");
}

void dropObject(Session& s, std::string_view type, const std::string& name) {
    if (isTable(type)) dropTable(s, name);
    else s.exec(std::string(type == "index" ? "DROP INDEX" : "DROP TRIGGER") + " IF EXISTS " + name + ";");
}

void drop(Session& s) {
    for (const char* retired : kRetired) {
        const std::string name = retired;
        dropObject(s, name == "search_index_barcodes" ? "table" : "trigger", name);
    }
    for (auto it = kObjects.rbegin(); it != kObjects.rend(); ++it) dropObject(s, it->type, it->name);
}

}  // namespace

bool canServe(const QString& loweredText) {
    int characters = 0;
    for (qsizetype i = 0; i < loweredText.size() && characters < kShortestText; ++i) {
        if (!loweredText[i].isLowSurrogate()) ++characters;
    }
    return characters >= kShortestText;
}

bool canDecide(const QString& loweredText) { return canServe(loweredText) && !loweredText.contains(QLatin1Char('\n')); }

QString matchPhrase(const QString& loweredText) {
    QString quoted = loweredText;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void rebuild(Session& s) {
    s.transaction([](Session& tx) {
        drop(tx);
        for (const auto& o : kObjects) {
            if (isTable(o.type)) tx.exec(std::string(o.sql) + ";" + o.fill + ";");
        }
        for (const auto& o : kObjects) {
            if (!isTable(o.type)) tx.exec(std::string(o.sql) + ";");
        }
    });
}

void ensure(Session& s) {
    if (!hasTables(s)) return;
    const bool wasThere = presentObjects(s) > 0;
    if (sound(s)) return;
    try {
        rebuild(s);
        if (wasThere) Log::w(QStringLiteral("TovixSqliteDatabase: the search index was damaged and has been built again"));
    } catch (...) {
        auto error = std::current_exception();
        if (describesUnusableDatabaseFile(error)) throw;
        Log::e(QStringLiteral("TovixSqliteDatabase: the search index could not be built, the search reads the tables"), error);
        try {
            s.transaction([](Session& tx) { drop(tx); });
        } catch (...) {
            Log::e(QStringLiteral("TovixSqliteDatabase: the search index could not be dropped"), std::current_exception());
        }
    }
}

bool ready(Session& s) { return presentObjects(s) == qint64(kObjects.size()); }

void suspend(Session& s) {
    if (!hasTables(s)) return;
    s.transaction([](Session& tx) { drop(tx); });
}

}  // namespace tovix::sql::search_index
