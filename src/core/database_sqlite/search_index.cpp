#include "core/database_sqlite/search_index.h"

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/debugging/log.h"

#include <array>

namespace tovix::sql::search_index {

namespace {

// Case-sensitive: both sides are lower-cased by the store already, so the index compares the
// very texts the search conditions compare.
constexpr const char* kCreateTables =
    "CREATE VIRTUAL TABLE search_index_products USING fts5(name, base_name, sku, barcode, tokenize = 'trigram case_sensitive 1');"
    "CREATE VIRTUAL TABLE search_index_barcodes USING fts5(barcode, tokenize = 'trigram case_sensitive 1');";

// A replacing insert removes the old row without delete triggers, so the row it replaces is
// taken out of the index before the insert.
constexpr const char* kCreateTriggers =
    "CREATE TRIGGER search_index_products_before_insert BEFORE INSERT ON products BEGIN "
    "DELETE FROM search_index_products WHERE rowid = (SELECT rowid FROM products WHERE id = new.id); END;"
    "CREATE TRIGGER search_index_products_after_insert AFTER INSERT ON products BEGIN "
    "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode) "
    "VALUES (new.rowid, new.name_lower, new.base_name_lower, new.sku_lower, new.barcode_lower); END;"
    "CREATE TRIGGER search_index_products_after_update AFTER UPDATE OF name_lower, base_name_lower, sku_lower, barcode_lower ON products BEGIN "
    "DELETE FROM search_index_products WHERE rowid = old.rowid; "
    "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode) "
    "VALUES (new.rowid, new.name_lower, new.base_name_lower, new.sku_lower, new.barcode_lower); END;"
    "CREATE TRIGGER search_index_products_after_delete AFTER DELETE ON products BEGIN "
    "DELETE FROM search_index_products WHERE rowid = old.rowid; END;"
    "CREATE TRIGGER search_index_barcodes_before_insert BEFORE INSERT ON product_barcodes BEGIN "
    "DELETE FROM search_index_barcodes WHERE rowid = "
    "(SELECT rowid FROM product_barcodes WHERE product_id = new.product_id AND barcode = new.barcode); END;"
    "CREATE TRIGGER search_index_barcodes_after_insert AFTER INSERT ON product_barcodes BEGIN "
    "INSERT INTO search_index_barcodes (rowid, barcode) VALUES (new.rowid, new.barcode_lower); END;"
    "CREATE TRIGGER search_index_barcodes_after_update AFTER UPDATE OF barcode_lower ON product_barcodes BEGIN "
    "DELETE FROM search_index_barcodes WHERE rowid = old.rowid; "
    "INSERT INTO search_index_barcodes (rowid, barcode) VALUES (new.rowid, new.barcode_lower); END;"
    "CREATE TRIGGER search_index_barcodes_after_delete AFTER DELETE ON product_barcodes BEGIN "
    "DELETE FROM search_index_barcodes WHERE rowid = old.rowid; END;";

constexpr const char* kFill =
    "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode) "
    "SELECT rowid, name_lower, base_name_lower, sku_lower, barcode_lower FROM products;"
    "INSERT INTO search_index_barcodes (rowid, barcode) SELECT rowid, barcode_lower FROM product_barcodes;";

constexpr std::array<const char*, 10> kObjects{
    "search_index_products",
    "search_index_barcodes",
    "search_index_products_before_insert",
    "search_index_products_after_insert",
    "search_index_products_after_update",
    "search_index_products_after_delete",
    "search_index_barcodes_before_insert",
    "search_index_barcodes_after_insert",
    "search_index_barcodes_after_update",
    "search_index_barcodes_after_delete",
};

qint64 countOf(Session& s, std::string_view sql) {
    const auto v = s.scalar(sql);
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : -1;
}

bool hasTables(Session& s) {
    return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN ('products', 'product_barcodes') AND type = 'table'") == 2;
}

qint64 presentObjects(Session& s) {
    std::string sql = "SELECT count(*) FROM sqlite_master WHERE name IN (";
    for (std::size_t i = 0; i < kObjects.size(); ++i) sql.append(i ? ", '" : "'").append(kObjects[i]).append("'");
    sql.append(")");
    return countOf(s, sql);
}

// Every object there, as many rows as the tables, and a lookup that reads the index itself.
bool sound(Session& s) {
    if (presentObjects(s) != qint64(kObjects.size())) return false;
    try {
        if (countOf(s, "SELECT count(*) FROM search_index_products") != countOf(s, "SELECT count(*) FROM products")) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_barcodes") != countOf(s, "SELECT count(*) FROM product_barcodes")) return false;
        countOf(s, "SELECT count(*) FROM (SELECT rowid FROM search_index_products WHERE search_index_products MATCH '\"000\"' LIMIT 1)");
        countOf(s, "SELECT count(*) FROM (SELECT rowid FROM search_index_barcodes WHERE search_index_barcodes MATCH '\"000\"' LIMIT 1)");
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

void drop(Session& s) {
    for (auto it = kObjects.rbegin(); it != kObjects.rend(); ++it) {
        const std::string name = *it;
        if (name == "search_index_products" || name == "search_index_barcodes") dropTable(s, name);
        else s.exec("DROP TRIGGER IF EXISTS " + name + ";");
    }
}

}  // namespace

bool canServe(const QString& loweredText) {
    int characters = 0;
    for (qsizetype i = 0; i < loweredText.size() && characters < kShortestText; ++i) {
        if (!loweredText[i].isLowSurrogate()) ++characters;
    }
    return characters >= kShortestText;
}

QString matchPhrase(const QString& loweredText) {
    QString quoted = loweredText;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void rebuild(Session& s) {
    s.transaction([](Session& tx) {
        drop(tx);
        tx.exec(kCreateTables);
        tx.exec(kFill);
        tx.exec(kCreateTriggers);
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

}  // namespace tovix::sql::search_index
