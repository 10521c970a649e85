#include "core/database_sqlite/search_index.h"

#include "core/database_sqlite/build_parts.h"
#include "core/database_sqlite/index_objects.h"
#include "core/database_sqlite/json_list.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/debugging/log.h"

#include "core/database_sqlite/models/product_type_ids.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace tovix::sql::search_index {

namespace {

// Case-sensitive: both sides are lower-cased by the store already, so the index compares the
// very texts the search conditions compare. One row a product, keyed by its rowid; its
// additional barcodes sit in one column, a line each, so that every word of a search is
// looked up in one MATCH.
struct IndexObject {
    std::string name;
    std::string type;
    std::string sql;
    std::string fill;  // a table's rows from the declared tables
    // A table whose rows cost a long read: `rows` reads the very rows `fill` writes, into the
    // `columns`, so that they can be read on a connection of their own and written as values.
    std::string columns, rows;
    bool readsCodes = false;  // whether `rows` reads the shops' and categories' codes
};

// A table filled from a long read (see IndexObject).
IndexObject readTable(std::string name, std::string sql, const std::string& verb, std::string columns, std::string rows, bool readsCodes) {
    std::string fill = verb + " INTO " + name + " (" + columns + ") " + rows;
    return {std::move(name), "table", std::move(sql), std::move(fill), std::move(columns), std::move(rows), readsCodes};
}

#define TOVIX_SEARCH_BARCODES_OF(productId) \
    "(SELECT group_concat(barcode_lower, char(10)) FROM product_barcodes WHERE product_id = " productId ")"
#define TOVIX_SEARCH_REFRESH_BARCODES(productId)                                                         \
    "UPDATE search_index_products SET barcodes = " TOVIX_SEARCH_BARCODES_OF(productId) " WHERE rowid = " \
                                                                                       "(SELECT rowid FROM products WHERE id = " productId ");"
#define TOVIX_SEARCH_INSERT_ROW                                                                                                 \
    "INSERT OR REPLACE INTO search_index_rows (product_rowid, id, is_visible, product_type_id, created_at) VALUES (new.rowid, " \
    "new.id, new.is_visible, new.product_type_id, new.created_at);"

// The orders' searched texts: number, customer name and cashier name, one row an order. Their
// conditions are LIKE, which also matches ASCII letters of the other case: the index folds case,
// so it keeps at least every row they keep.
#define TOVIX_SEARCH_INSERT_ORDER                                                                                 \
    "INSERT INTO search_index_orders (rowid, number, customer, user) VALUES (new.rowid, new.order_number_lower, " \
    "new.customer_name_lower, new.user_name_lower);"
constexpr const char* kFillOrders =
    "INSERT INTO search_index_orders (rowid, number, customer, user) "
    "SELECT rowid, order_number_lower, customer_name_lower, user_name_lower FROM orders";

std::string sqlMarker(int second, const std::string& third) { return "char(1, " + std::to_string(second) + ", " + third + ")"; }

// The markers of one code per row that `rows` reads (`m.code` of the code table `m`), a space
// before each, or ''.
std::string markersOf(int second, const std::string& rows) {
    return "coalesce((SELECT ' ' || group_concat(k, ' ') FROM (SELECT DISTINCT " + sqlMarker(second, std::to_string(kFirstCode) + " + m.code") +
           " AS k FROM " + rows + " AND m.code <= " + std::to_string(kLastCode) + ")), '')";
}

// The markers of a product (see the header), a space between two so that no trigram across two
// of them reads as a third.
std::string flagsOf(const std::string& visible, const std::string& type, const std::string& productId) {
    const std::string last = std::to_string(kLastCode);
    return "(CASE WHEN " + visible + " = 1 THEN " + sqlMarker(kVisible, "1") + " || CASE WHEN " + type + " IN ('" + kProductTypeService +
           "', '" + kProductTypeKit + "') THEN ' ' || " + sqlMarker(kAlwaysSold, "1") +
           " ELSE '' END || coalesce((SELECT ' ' || group_concat(m, ' ') FROM (SELECT DISTINCT CASE WHEN s.shop_id IS NULL THEN " +
           sqlMarker(kSoldInShop, std::to_string(kNoShopCode)) + " ELSE (SELECT " +
           sqlMarker(kSoldInShop, std::to_string(kFirstCode) + " + d.code") + " FROM search_index_shops d WHERE d.shop_id = s.shop_id AND d.code <= " +
           last + ") END AS m FROM product_shop_stocks s WHERE s.product_id = " + productId +
           " AND s.total_active_measurement_value > 0)), '') || " +
           markersOf(kInCategory, "product_category_link l JOIN search_index_categories m ON m.category_id = l.category_id WHERE l.product_id = " +
                                      productId) +
           " ELSE '' END)";
}

std::string insertProductText() {
    return "INSERT INTO search_index_products (rowid, name, base_name, sku, barcode, barcodes, flags) VALUES (new.rowid, new.name_lower, "
           "new.base_name_lower, new.sku_lower, new.barcode_lower, " TOVIX_SEARCH_BARCODES_OF("new.id") ", " +
           flagsOf("new.is_visible", "new.product_type_id", "new.id") + ");";
}

// The products a catch-up writes again: all those noted, or one slice of them.
constexpr const char* kNoted = "SELECT product_id FROM search_index_stock_noted";
constexpr const char* kSlice = "SELECT product_id FROM temp.search_index_slice";

// Codes for the shops and categories the products of `products` name, then their markers
// again, written only where they changed.
std::string codeShopsOf(const std::string& products) {
    return "INSERT INTO search_index_shops (shop_id) SELECT DISTINCT s.shop_id FROM product_shop_stocks s WHERE s.product_id IN (" + products +
           ") AND s.shop_id IS NOT NULL AND s.shop_id NOT IN (SELECT shop_id FROM search_index_shops)";
}
std::string codeCategoriesOf(const std::string& products) {
    return "INSERT INTO search_index_categories (category_id) SELECT DISTINCT l.category_id FROM product_category_link l WHERE l.product_id IN (" +
           products + ") AND l.category_id IS NOT NULL AND l.category_id NOT IN (SELECT category_id FROM search_index_categories)";
}
std::string refreshFlagsOf(const std::string& products) {
    return "UPDATE search_index_products SET flags = f.v FROM (SELECT p.rowid AS r, " + flagsOf("p.is_visible", "p.product_type_id", "p.id") +
           " AS v FROM products p WHERE p.id IN (" + products + ")) f WHERE search_index_products.rowid = f.r AND search_index_products.flags IS NOT f.v";
}

// A replacing insert removes the old row without delete triggers, so the row it replaces is
// taken out of the index before the insert. The tables come first in the list: they are
// created first and dropped last, the shops before the texts whose markers name them.
std::vector<IndexObject> textObjects() {
    return {
        // A short code for every shop a stock row names, for the markers of the texts; numbered in
        // the order of the ids, so that a read on another connection numbers them alike.
        {"search_index_shops", "table", "CREATE TABLE search_index_shops (code INTEGER PRIMARY KEY, shop_id TEXT NOT NULL UNIQUE)",
         "INSERT OR IGNORE INTO search_index_shops (shop_id) SELECT DISTINCT shop_id FROM product_shop_stocks WHERE shop_id IS NOT NULL ORDER BY "
         "shop_id"},
        {"search_index_categories", "table",
         "CREATE TABLE search_index_categories (code INTEGER PRIMARY KEY, category_id TEXT NOT NULL UNIQUE)",
         "INSERT OR IGNORE INTO search_index_categories (category_id) SELECT DISTINCT category_id FROM product_category_link WHERE category_id IS "
         "NOT NULL ORDER BY category_id"},
        readTable("search_index_products",
                  "CREATE VIRTUAL TABLE search_index_products USING fts5(name, base_name, sku, barcode, barcodes, flags, "
                  "tokenize = 'trigram case_sensitive 1')",
                  "INSERT", "rowid, name, base_name, sku, barcode, barcodes, flags",
                  "SELECT p.rowid, p.name_lower, p.base_name_lower, p.sku_lower, p.barcode_lower, b.barcodes, " +
                      flagsOf("p.is_visible", "p.product_type_id", "p.id") +
                      " FROM products p LEFT JOIN (SELECT product_id, group_concat(barcode_lower, char(10)) AS barcodes FROM product_barcodes "
                      "GROUP BY product_id) b ON b.product_id = p.id",
                  true),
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
        // The sale order: a page of a common word is the first hits met along it.
        {"search_index_rows_sale_order", "index", "CREATE INDEX search_index_rows_sale_order ON search_index_rows (created_at DESC, id)"},
        // The parked orders' times, a few rows of the whole orders table: the park-status refresh
        // and the parked list read them instead of every order.
        {"search_index_orders_parked", "index", "CREATE INDEX search_index_orders_parked ON orders (future_time) WHERE future_time > ''"},
        // Stock reads (statistics, stock filters) find every value they read in the index.
        {"search_index_stock_values", "index",
         "CREATE INDEX search_index_stock_values ON product_shop_stocks (product_id, shop_id, total_measurement_value, "
         "total_active_measurement_value, total_inactive_measurement_value, small_left_measurement_value)"},
        // A catalogue page sorted by a price reads each hit's lowest or highest price of that
        // kind from here rather than from every one of its rows in the wide price table.
        {"search_index_price_keys", "index",
         "CREATE INDEX search_index_price_keys ON product_shop_prices (product_id, retail_price, supply_price, wholesale_price, promo_price)"},
        {"search_index_products_before_insert", "trigger",
         "CREATE TRIGGER search_index_products_before_insert BEFORE INSERT ON products BEGIN "
         "DELETE FROM search_index_products WHERE rowid = (SELECT rowid FROM products WHERE id = new.id); "
         "DELETE FROM search_index_rows WHERE product_rowid = (SELECT rowid FROM products WHERE id = new.id); END"},
        {"search_index_products_after_insert", "trigger",
         "CREATE TRIGGER search_index_products_after_insert AFTER INSERT ON products BEGIN " + insertProductText() + " " TOVIX_SEARCH_INSERT_ROW " END"},
        {"search_index_products_after_update", "trigger",
         "CREATE TRIGGER search_index_products_after_update AFTER UPDATE OF id, name_lower, base_name_lower, sku_lower, barcode_lower, is_visible, "
         "product_type_id ON products BEGIN DELETE FROM search_index_products WHERE rowid = old.rowid; " +
             insertProductText() + " END"},
        {"search_index_rows_after_update", "trigger",
         "CREATE TRIGGER search_index_rows_after_update AFTER UPDATE OF id, is_visible, product_type_id, created_at ON products BEGIN "
         "DELETE FROM search_index_rows WHERE product_rowid = old.rowid; " TOVIX_SEARCH_INSERT_ROW " END"},
        {"search_index_products_after_delete", "trigger",
         "CREATE TRIGGER search_index_products_after_delete AFTER DELETE ON products BEGIN "
         "DELETE FROM search_index_products WHERE rowid = old.rowid; DELETE FROM search_index_rows WHERE product_rowid = old.rowid; END"},
        {"search_index_product_barcodes_after_insert", "trigger",
         "CREATE TRIGGER search_index_product_barcodes_after_insert AFTER INSERT ON product_barcodes BEGIN " TOVIX_SEARCH_REFRESH_BARCODES("new.product_id") " END"},
        {"search_index_product_barcodes_after_update", "trigger",
         // clang-format off
         "CREATE TRIGGER search_index_product_barcodes_after_update AFTER UPDATE OF product_id, barcode_lower ON product_barcodes BEGIN "
         TOVIX_SEARCH_REFRESH_BARCODES("old.product_id") " " TOVIX_SEARCH_REFRESH_BARCODES("new.product_id") " END"},
        // clang-format on
        {"search_index_product_barcodes_after_delete", "trigger",
         "CREATE TRIGGER search_index_product_barcodes_after_delete AFTER DELETE ON product_barcodes BEGIN " TOVIX_SEARCH_REFRESH_BARCODES("old.product_id") " END"},
    };
}

#undef TOVIX_SEARCH_INSERT_ROW
#undef TOVIX_SEARCH_INSERT_ORDER
#undef TOVIX_SEARCH_REFRESH_BARCODES
#undef TOVIX_SEARCH_BARCODES_OF

// Figures per shop that the unfiltered catalogue statistics read instead of every product and
// stock row. A product's share is its stock rows' figures, and it depends on all of its stock
// and price rows. The first write of a product takes its share out and notes the product; the
// next read puts the noted products' shares back, all in one pass. A write thus costs one
// lookup once the product is noted, replaced rows and cascades need no case of their own (a
// removed product has no share), and a bulk write is summed once, like the first build.
// Kind 0 sums every product with a stock row in a shop, kind 1 each shop, kind 2 the stock rows
// without a shop.
constexpr const char* kTotalsValueColumns[] = {"stock_rows", "listed_count", "listed_quantity", "listed_retail",
                                               "listed_supply", "all_quantity", "active_quantity", "inactive_quantity",
                                               "negative_quantity", "small_left_count", "zero_left_count", "scalable_count"};

}  // namespace

std::string supplyRateToRetailCurrency(const std::string& price) {
    const std::string r = price + ".";
    return "coalesce((SELECT k.rate FROM company_currency_rates k WHERE " + r + "supply_currency <> coalesce(" + r +
           "retail_currency, '') AND k.source_currency = " + r + "supply_currency AND k.target_currency = coalesce(" + r +
           "retail_currency, k.target_currency) AND k.rate > 0 ORDER BY k.rowid LIMIT 1), 1.0)";
}

std::string supplyInRetailCurrency(const std::string& price) { return "(" + price + ".supply_price * " + supplyRateToRetailCurrency(price) + ")"; }

namespace {

std::string joined(const char* pattern) {
    std::string out;
    for (const char* c : kTotalsValueColumns) {
        std::string piece = pattern;
        for (std::size_t at; (at = piece.find('@')) != std::string::npos;) piece.replace(at, 1, c);
        out += (out.empty() ? "" : ", ") + piece;
    }
    return out;
}

// The stock rows of the products `where` picks that the statistics count: visible, and with a
// text the empty search's substring test finds.
std::string totalsRows(const std::string& where) {
    return "SELECT t.product_id AS product_id, t.shop_id AS shop_id, p.simple AS simple, p.scalable AS scalable, t.total_measurement_value AS "
           "quantity, coalesce(t.total_measurement_value, 0) AS total, coalesce(t.total_active_measurement_value, 0) AS active, "
           "coalesce(t.total_inactive_measurement_value, 0) AS inactive, coalesce(t.small_left_measurement_value, 0) AS small_left, "
           "(SELECT f.rowid FROM product_shop_prices f WHERE f.product_id = t.product_id AND f.shop_id IS t.shop_id ORDER BY f.rowid LIMIT 1) "
           "AS price FROM (SELECT id, coalesce(product_type_id = '" +
           std::string(kProductTypeProduct) +
           "', 0) AS simple, coalesce(is_scalable = 1, 0) AS scalable FROM products WHERE " + where +
           " AND is_visible = 1 AND (name_lower IS NOT NULL OR base_name_lower IS NOT NULL OR sku_lower IS NOT NULL OR barcode_lower IS NOT "
           "NULL OR EXISTS (SELECT 1 FROM product_barcodes b WHERE b.product_id = products.id AND b.barcode_lower IS NOT NULL))) p JOIN "
           "product_shop_stocks t ON t.product_id = p.id";
}

// One row a product and kind (and shop): its share of the totals. The triggers keep this text
// (the open compares it); sums over many products use `totalsSharesOnePass`.
std::string totalsShares(const std::string& where) {
    const std::string rows = totalsRows(where);
    return "SELECT g.kind AS kind, g.shop_id AS shop_id, g.stock_rows AS stock_rows, g.listed AS listed_count, g.listed * v.quantity AS "
           "listed_quantity, g.listed * v.retail AS listed_retail, g.listed * v.supply AS listed_supply, g.all_quantity AS all_quantity, "
           "g.active_quantity AS active_quantity, g.inactive_quantity AS inactive_quantity, g.negative_quantity AS negative_quantity, "
           "g.small_left AS small_left_count, g.zero_left AS zero_left_count, g.scalable AS scalable_count FROM (SELECT s.product_id AS "
           "product_id, CASE WHEN s.shop_id IS NULL THEN 2 ELSE k.kind END AS kind, CASE WHEN s.shop_id IS NULL OR k.kind = 0 THEN '' ELSE "
           "s.shop_id END AS shop_id, count(*) AS stock_rows, max(s.shop_id IS NOT NULL) AS listed, total(CASE WHEN s.simple AND s.total > 0 "
           "THEN s.total END) AS all_quantity, total(CASE WHEN s.simple AND s.active > 0 THEN s.active END) AS active_quantity, total(CASE WHEN "
           "s.simple AND s.inactive > 0 THEN s.inactive END) AS inactive_quantity, total(CASE WHEN s.simple AND s.active < 0 THEN -s.active "
           "END) AS negative_quantity, max(s.small_left > 0 AND s.total <= s.small_left) AS small_left, max(s.simple AND s.active = 0) AS "
           "zero_left, max(s.scalable) AS scalable FROM (" +
           rows +
           ") s JOIN (SELECT 0 AS kind UNION ALL SELECT 1 AS kind) k WHERE s.shop_id IS NOT NULL OR k.kind = 1 GROUP BY 1, 2, 3) g JOIN "
           "(SELECT s.product_id AS product_id, total(CASE WHEN s.simple THEN s.quantity END) AS quantity, total(s.total * "
           "coalesce(r.retail_price, 0)) AS retail, total(s.total * coalesce(" +
           supplyInRetailCurrency("r") + ", 0)) AS supply FROM (" +
           rows + ") s LEFT JOIN product_shop_prices r ON r.rowid = s.price GROUP BY s.product_id) v ON v.product_id = g.product_id";
}

// The figures of one kind of group over a product's stock rows that `listed` picks.
std::string productFigures(const char* name, const char* listed) {
    std::string out;
    const auto add = [&](const std::string& expression, const char* figure) {
        out += (out.empty() ? "" : ", ") + expression + " OVER w AS " + name + "_" + figure;
    };
    const std::string when = std::string("CASE WHEN ") + listed;
    add("count(" + when + " THEN 1 END)", "rows");
    add("total(" + when + " AND s.simple AND s.total > 0 THEN s.total END)", "all");
    add("total(" + when + " AND s.simple AND s.active > 0 THEN s.active END)", "active");
    add("total(" + when + " AND s.simple AND s.inactive > 0 THEN s.inactive END)", "inactive");
    add("total(" + when + " AND s.simple AND s.active < 0 THEN -s.active END)", "negative");
    add("max(" + when + " THEN s.small_left > 0 AND s.total <= s.small_left END)", "small_left");
    add("max(" + when + " THEN s.simple AND s.active = 0 END)", "zero_left");
    add("max(" + when + " THEN s.scalable END)", "scalable");
    return out;
}

// The same shares as `totalsShares`, bit for bit, from one read of the stock rows: the product's
// figures are window sums over its rows, which arrive in the order the grouped sums saw them, and
// a shop's group is a single row (one stock row a product and shop). The first row of a product
// gives its all-shops and shopless shares, each row with a shop its shop's share.
std::string totalsSharesOnePass(const std::string& where) {
    const auto pick = [](const std::string& figure, const std::string& ofTheRow) {
        return "CASE k.kind WHEN 0 THEN s.listed_" + figure + " WHEN 1 THEN " + ofTheRow + " ELSE s.shopless_" + figure + " END AS ";
    };
    const auto ofSimple = [](const char* condition, const char* value) {
        return std::string("(CASE WHEN s.simple AND ") + condition + " THEN " + value + " ELSE 0.0 END)";
    };
    return "SELECT k.kind AS kind, CASE WHEN k.kind = 1 THEN s.shop_id ELSE '' END AS shop_id, " + pick("rows", "1") +
           "stock_rows, (k.kind < 2) AS listed_count, (k.kind < 2) * s.quantity AS listed_quantity, (k.kind < 2) * s.retail AS listed_retail, "
           "(k.kind < 2) * s.supply AS listed_supply, " +
           pick("all", ofSimple("s.total > 0", "s.total")) + "all_quantity, " + pick("active", ofSimple("s.active > 0", "s.active")) +
           "active_quantity, " + pick("inactive", ofSimple("s.inactive > 0", "s.inactive")) + "inactive_quantity, " +
           pick("negative", ofSimple("s.active < 0", "-s.active")) + "negative_quantity, " +
           pick("small_left", "(s.small_left > 0 AND s.total <= s.small_left)") + "small_left_count, " +
           pick("zero_left", "(s.simple AND s.active = 0)") + "zero_left_count, " + pick("scalable", "s.scalable") +
           "scalable_count FROM (SELECT s.shop_id AS shop_id, s.simple AS simple, s.scalable AS scalable, s.total AS total, s.active AS active, "
           "s.inactive AS inactive, s.small_left AS small_left, row_number() OVER w AS n, " +
           productFigures("listed", "s.shop_id IS NOT NULL") + ", " + productFigures("shopless", "s.shop_id IS NULL") +
           ", total(CASE WHEN s.simple THEN s.quantity END) OVER w AS quantity, total(s.total * coalesce(r.retail_price, 0)) OVER w AS retail, "
           "total(s.total * coalesce(" +
           supplyInRetailCurrency("r") + ", 0)) OVER w AS supply FROM (" +
           totalsRows(where) +
           ") s LEFT JOIN product_shop_prices r ON r.rowid = s.price WINDOW w AS (PARTITION BY s.product_id)) s CROSS JOIN (SELECT 0 AS kind UNION "
           "ALL SELECT 1 AS kind UNION ALL SELECT 2 AS kind) k WHERE CASE k.kind WHEN 1 THEN s.shop_id IS NOT NULL WHEN 0 THEN s.n = 1 AND "
           "s.listed_rows > 0 ELSE s.n = 1 AND s.shopless_rows > 0 END";
}

// The shares of the products `where` picks, summed per kind and shop.
std::string sharesOf(const std::string& where) {
    return "SELECT kind, shop_id, " + joined("total(@) AS @") + " FROM (" + totalsSharesOnePass(where) + ") GROUP BY kind, shop_id";
}

// Each product's own figures over its stock rows, for the statistics of a search: `shops` the
// codes (1 to kShopBits) of the shops its stock rows name, one bit each, or NULL for a product
// not visible; the sums over all its stock rows; over those with a shop, the tab quantities and
// the tab flags, one bit each in `tabs` (a reader of tens of thousands of hits reads one column
// rather than three). The products `where` picks. A product has one stock row a shop (their
// key), so the sum of the bits is their union.
std::string productFiguresOf(const std::string& where) {
    const std::string simple = "coalesce(p.product_type_id = '" + std::string(kProductTypeProduct) + "', 0)";
    const std::string shop = "s.shop_id IS NOT NULL AND ";
    const auto flag = [&](const std::string& condition, int bit) {
        return "(coalesce(max(" + shop + condition + "), 0) * " + std::to_string(bit) + ")";
    };
    const auto ofSimple = [&](const char* column, const char* sign, const char* figure) {
        const std::string value = std::string("coalesce(s.") + column + ", 0)";
        return "total(CASE WHEN " + shop + simple + " AND " + value + " " + sign + " 0 THEN " + (std::string(sign) == "<" ? "-" : "") + value +
               " END) AS " + figure + ", ";
    };
    return "SELECT p.rowid AS product_rowid, CASE WHEN p.is_visible = 1 THEN coalesce(sum(CASE WHEN d.code BETWEEN 1 AND " +
           std::to_string(kShopBits) + " THEN 1 << (d.code - 1) END), 0) END AS shops, total(CASE WHEN " + simple +
           " THEN s.total_measurement_value END) AS quantity, total(coalesce(s.total_measurement_value, 0) * coalesce(r.retail_price, 0)) AS retail, "
           "total(coalesce(s.total_measurement_value, 0) * coalesce(" +
           supplyInRetailCurrency("r") + ", 0)) AS supply, " +
           ofSimple("total_measurement_value", ">", "all_quantity") + ofSimple("total_active_measurement_value", ">", "active_quantity") +
           ofSimple("total_inactive_measurement_value", ">", "inactive_quantity") +
           ofSimple("total_active_measurement_value", "<", "negative_quantity") + flag("coalesce(s.small_left_measurement_value, 0) > 0 AND coalesce(s.total_measurement_value, 0) <= coalesce(s.small_left_measurement_value, 0)", kTabSmallLeft) +
           " + " + flag(simple + " AND coalesce(s.total_active_measurement_value, 0) = 0", kTabZeroLeft) + " + " +
           flag("coalesce(p.is_scalable = 1, 0)", kTabScalable) +
           " AS tabs FROM products p LEFT JOIN product_shop_stocks s ON s.product_id = p.id LEFT JOIN search_index_shops d ON d.shop_id = "
           "s.shop_id LEFT JOIN product_shop_prices r ON r.rowid = (SELECT f.rowid FROM product_shop_prices f WHERE f.product_id = s.product_id AND "
           "f.shop_id IS s.shop_id ORDER BY f.rowid LIMIT 1) WHERE " +
           where + " GROUP BY p.rowid";
}

constexpr const char* kFigureColumns =
    "product_rowid, shops, quantity, retail, supply, all_quantity, active_quantity, inactive_quantity, negative_quantity, tabs";

std::string writeProductFigures(const std::string& where) {
    return std::string("INSERT OR REPLACE INTO search_index_product_figures (") + kFigureColumns + ") " + productFiguresOf(where);
}

// Adds the shares of the products `where` picks, summed per kind and shop.
std::string addShares(const std::string& where) {
    return "INSERT INTO search_index_stock_totals (kind, shop_id, " + joined("@") + ") SELECT * FROM (" + sharesOf(where) +
           ") WHERE true ON CONFLICT (kind, shop_id) DO UPDATE SET " + joined("@ = @ + excluded.@");
}

std::string productsIn(const char* products) { return std::string("id IN (") + products + ")"; }

// Before the first write of the product `productId` names since the last read: its share out,
// and the product noted.
std::string takeShareOut(const std::string& productId) {
    const std::string unnoted = "NOT EXISTS (SELECT 1 FROM search_index_stock_noted n WHERE n.product_id = " + productId + ")";
    return "INSERT INTO search_index_stock_totals (kind, shop_id, " + joined("@") + ") SELECT kind, shop_id, " + joined("-@") + " FROM (" +
           totalsShares("id = " + productId + " AND " + unnoted) + ") WHERE true ON CONFLICT (kind, shop_id) DO UPDATE SET " +
           joined("@ = @ + excluded.@") + "; INSERT OR IGNORE INTO search_index_stock_noted (product_id) SELECT " + productId + " WHERE " +
           productId + " IS NOT NULL;";
}

// The other product of a write that moves a row between products, or none.
std::string movedTo(const char* column) {
    return std::string("(CASE WHEN new.") + column + " IS NOT old." + column + " THEN new." + column + " END)";
}

std::string textless(const std::string& productId) {
    return "(SELECT name_lower IS NULL AND base_name_lower IS NULL AND sku_lower IS NULL AND barcode_lower IS NULL FROM products WHERE id = " +
           productId + ")";
}

std::string unnoted(const std::string& productId) {
    return "NOT EXISTS (SELECT 1 FROM search_index_stock_noted n WHERE n.product_id = " + productId + ")";
}

// A trigger before each write of `table`. Once its product is noted the write has nothing to
// take out: the trigger's condition says so before its body is run, which costs many times the
// write itself (a bulk write of prices or stock rows writes several rows a product).
void addShareTriggers(std::vector<IndexObject>& into, const std::string& table, const std::string& updated, const std::string& productColumn,
                      const std::string& insertWhen, const std::string& updateWhen, const std::string& deleteWhen) {
    const std::string name = "search_index_stock_totals_" + table;
    const auto trigger = [&](const char* event, const std::string& guard, const std::string& when, const std::string& body) {
        std::string lower = std::string("before_") + event;
        for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        into.push_back({name + "_" + lower, "trigger",
                        "CREATE TRIGGER " + name + "_" + lower + " BEFORE " + event + (std::string(event) == "UPDATE" ? " OF " + updated : "") +
                            " ON " + table + " WHEN (" + guard + ")" + (when.empty() ? "" : " AND (" + when + ")") + " BEGIN " + body + " END"});
    };
    const std::string oldId = "old." + productColumn, newId = "new." + productColumn;
    trigger("INSERT", unnoted(newId), insertWhen, takeShareOut(newId));
    trigger("UPDATE", unnoted(oldId) + " OR " + newId + " IS NOT " + oldId, updateWhen,
            takeShareOut(oldId) + " " + takeShareOut(movedTo(productColumn.c_str())));
    trigger("DELETE", unnoted(oldId), deleteWhen, takeShareOut(oldId));
}

void addStockTotals(std::vector<IndexObject>& into) {
    into.push_back({"search_index_stock_totals", "table",
                    "CREATE TABLE search_index_stock_totals (kind INTEGER NOT NULL, shop_id TEXT NOT NULL, stock_rows INTEGER NOT NULL, "
                    "listed_count INTEGER NOT NULL, listed_quantity REAL NOT NULL, listed_retail REAL NOT NULL, listed_supply REAL NOT NULL, "
                    "all_quantity REAL NOT NULL, active_quantity REAL NOT NULL, inactive_quantity REAL NOT NULL, negative_quantity REAL NOT NULL, "
                    "small_left_count INTEGER NOT NULL, zero_left_count INTEGER NOT NULL, scalable_count INTEGER NOT NULL, "
                    "PRIMARY KEY (kind, shop_id)) WITHOUT ROWID",
                    addShares("1"), "kind, shop_id, " + joined("@"), "SELECT * FROM (" + sharesOf("1") + ")"});
    into.push_back({"search_index_stock_noted", "table", "CREATE TABLE search_index_stock_noted (product_id TEXT PRIMARY KEY) WITHOUT ROWID",
                    "DELETE FROM search_index_stock_noted"});
    // Rows of removed products stay until their rowid is taken again, by a product written (and
    // so noted) anew: the readers reach these rows only from the texts' hits.
    into.push_back(readTable("search_index_product_figures",
                             "CREATE TABLE search_index_product_figures (product_rowid INTEGER PRIMARY KEY, shops INTEGER, quantity REAL NOT NULL, "
                             "retail REAL NOT NULL, supply REAL NOT NULL, all_quantity REAL NOT NULL, active_quantity REAL NOT NULL, "
                             "inactive_quantity REAL NOT NULL, negative_quantity REAL NOT NULL, tabs INTEGER NOT NULL)",
                             "INSERT OR REPLACE", kFigureColumns, productFiguresOf("1"), true));
    // The products a search counts with fewer shops than most are read by their shops.
    into.push_back({"search_index_product_figures_shops", "index",
                    "CREATE INDEX search_index_product_figures_shops ON search_index_product_figures (shops)"});
    addShareTriggers(into, "product_shop_stocks",
                     "product_id, shop_id, total_measurement_value, total_active_measurement_value, total_inactive_measurement_value, "
                     "small_left_measurement_value",
                     "product_id", "", "", "");
    addShareTriggers(into, "product_shop_prices", "product_id, shop_id, retail_price, supply_price, retail_currency, supply_currency", "product_id",
                     "", "", "");
    // A rate moves the supply sums of every product priced in another currency: their shares
    // out at the rates they were summed at, and the products noted, as a bulk writer's.
    {
        const std::string foreign = "SELECT product_id FROM product_shop_prices WHERE supply_currency <> coalesce(retail_currency, '')";
        const std::string body = "INSERT INTO search_index_stock_totals (kind, shop_id, " + joined("@") + ") SELECT kind, shop_id, " + joined("-@") +
                                 " FROM (" + sharesOf("id IN (" + foreign + ") AND " + unnoted("id")) +
                                 ") WHERE true ON CONFLICT (kind, shop_id) DO UPDATE SET " + joined("@ = @ + excluded.@") +
                                 "; INSERT OR IGNORE INTO search_index_stock_noted (product_id) " + foreign + ";";
        const std::string guard = "EXISTS (SELECT 1 FROM product_shop_prices r WHERE r.supply_currency <> coalesce(r.retail_currency, '') AND " +
                                  unnoted("r.product_id") + ")";
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            std::string lower = event;
            for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            const std::string name = "search_index_stock_totals_company_currency_rates_before_" + lower;
            into.push_back({name, "trigger",
                            "CREATE TRIGGER " + name + " BEFORE " + event + " ON company_currency_rates WHEN " + guard + " BEGIN " + body + " END"});
        }
    }
    // A product's own columns: what makes it counted, simple or scalable. A removed product has
    // no share left, and its cascaded child rows add none.
    std::string changed = "old.id IS NOT new.id";
    for (const char* c : {"is_visible", "product_type_id", "is_scalable"}) changed += std::string(" OR old.") + c + " IS NOT new." + c;
    for (const char* c : {"name_lower", "base_name_lower", "sku_lower", "barcode_lower"}) {
        changed += std::string(" OR (old.") + c + " IS NULL) <> (new." + c + " IS NULL)";
    }
    addShareTriggers(into, "products", "id, is_visible, product_type_id, is_scalable, name_lower, base_name_lower, sku_lower, barcode_lower",
                     "id", "", changed, "");
    // A category link counts in no share, and changes the product's markers, which are written
    // again for the noted products; a product noted already (as a bulk write's are, by its own
    // row) costs one lookup.
    addShareTriggers(into, "product_category_link", "product_id, category_id", "product_id", "", "", "");
    // Additional barcodes count only for a product without texts of its own.
    addShareTriggers(into, "product_barcodes", "product_id, barcode_lower", "product_id", textless("new.product_id"),
                     textless("old.product_id") + " OR " + textless("new.product_id"), textless("old.product_id"));
}

// Every object of the index, in the order they are created.
const std::vector<IndexObject>& indexObjects() {
    static const std::vector<IndexObject> all = [] {
        std::vector<IndexObject> out = textObjects();
        addStockTotals(out);
        return out;
    }();
    return all;
}

// Objects of earlier layouts, dropped with the index.
constexpr std::array<const char*, 5> kRetired{
    "search_index_barcodes_before_insert",
    "search_index_barcodes_after_insert",
    "search_index_barcodes_after_update",
    "search_index_barcodes_after_delete",
    "search_index_barcodes",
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

std::string namesIn() { return quotedNamesOf(indexObjects()); }

qint64 presentObjects(Session& s) { return countOf(s, "SELECT count(*) FROM sqlite_master WHERE name IN (" + namesIn() + ")"); }

// Every object there as this build writes it (an earlier layout is built again), as many rows
// as products, and a lookup that reads the index itself.
bool sound(Session& s) {
    if (!standAsWritten(s, indexObjects())) return false;
    try {
        const qint64 products = countOf(s, "SELECT count(*) FROM products");
        if (countOf(s, "SELECT count(*) FROM search_index_products") != products) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_rows") != products) return false;
        if (countOf(s, "SELECT count(*) FROM search_index_orders") != countOf(s, "SELECT count(*) FROM orders")) return false;
        // Markers a write outside the triggers lost.
        if (countOf(s, "SELECT count(*) FROM search_index_products WHERE search_index_products MATCH 'flags : \"' || " + sqlMarker(kVisible, "1") +
                           " || '\"'") != countOf(s, "SELECT count(*) FROM search_index_rows WHERE is_visible = 1")) {
            return false;
        }
        // Every shop a stock row names and every linked category has its code (the open caught
        // up with the noted writes first), or the markers would miss them.
        if (countOf(s, "SELECT count(*) FROM (SELECT DISTINCT shop_id FROM product_shop_stocks WHERE shop_id IS NOT NULL) WHERE shop_id NOT IN "
                       "(SELECT shop_id FROM search_index_shops)") != 0 ||
            countOf(s, "SELECT count(*) FROM (SELECT DISTINCT category_id FROM product_category_link WHERE category_id IS NOT NULL) WHERE category_id "
                       "NOT IN (SELECT category_id FROM search_index_categories)") != 0) {
            return false;
        }
        // Totals that a write outside the triggers emptied, while stock is there to count.
        if (countOf(s, "SELECT count(*) FROM search_index_stock_totals") == 0 && countOf(s, "SELECT count(*) FROM search_index_stock_noted") == 0 &&
            countOf(s, "SELECT count(*) FROM (SELECT 1 FROM product_shop_stocks t JOIN products p ON p.id = t.product_id WHERE p.is_visible = 1 "
                       "LIMIT 1)") > 0) {
            return false;
        }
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

void dropTable(Session& s, const std::string& name) { dropFullTextTable(s, name, &hasTables); }

void dropObject(Session& s, std::string_view type, const std::string& name) {
    if (isTable(type)) dropTable(s, name);
    else s.exec(std::string(type == "index" ? "DROP INDEX" : "DROP TRIGGER") + " IF EXISTS " + name + ";");
}

void drop(Session& s) {
    for (const char* retired : kRetired) {
        const std::string name = retired;
        dropObject(s, name == "search_index_barcodes" ? "table" : "trigger", name);
    }
    for (auto it = indexObjects().rbegin(); it != indexObjects().rend(); ++it) dropObject(s, it->type, it->name);
}

}  // namespace

// A full-text table whose shadow tables are lost or broken cannot be dropped the ordinary way;
// its schema row goes by hand and its shadow tables one by one.
void dropFullTextTable(Session& s, const std::string& name, bool (*tablesPresent)(Session&)) {
    try {
        s.exec("DROP TABLE IF EXISTS " + name + ";");
        return;
    } catch (...) {
        if (describesUnusableDatabaseFile(std::current_exception()) && !tablesPresent(s)) throw;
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

namespace {

QString marker(int second, int third) {
    QString out;
    out += QChar(1);
    out += QChar(second);
    out += QChar(third);
    return out;
}

}  // namespace

QString visibleMarker() { return marker(kVisible, 1); }
QString alwaysSoldMarker() { return marker(kAlwaysSold, 1); }

ShopMarker shopMarker(Session& s, const std::optional<QString>& shopId) {
    if (!shopId) return {true, marker(kSoldInShop, kNoShopCode)};
    auto stmt = s.prepare("SELECT code FROM search_index_shops WHERE shop_id = ?");
    stmt->bind(1, *shopId);
    if (!stmt->step()) return {true, std::nullopt};
    const qint64 code = stmt->int64(0);
    if (code < 1 || code > kLastCode) return {false, std::nullopt};
    return {true, marker(kSoldInShop, kFirstCode + int(code))};
}

std::optional<QStringList> categoryMarkers(Session& s, const QStringList& categoryIds) {
    QStringList out;
    auto stmt = s.prepare("SELECT code FROM search_index_categories WHERE category_id = ?");
    for (const QString& id : categoryIds) {
        stmt->bind(1, id);
        if (stmt->step()) {
            const qint64 code = stmt->int64(0);
            if (code < 1 || code > kLastCode) return std::nullopt;
            const QString m = marker(kInCategory, kFirstCode + int(code));
            if (!out.contains(m)) out.push_back(m);
        }
        stmt->reset();
    }
    return out;
}

struct BuildAhead::Read {
    const IndexObject* table = nullptr;
    sqlite3* db = nullptr;
    std::thread thread;
    std::optional<std::vector<std::vector<SqlValue>>> rows;
};

namespace {

// A table's rows as its long read gives them, on the connection `db`; none when the read failed.
std::optional<std::vector<std::vector<SqlValue>>> readRows(sqlite3* db, const SchemaCatalogue& catalogue, const IndexObject& table) {
    try {
        Session reader(db, catalogue);
        // Several of these run at once beside the load's own connection: each with a mapped
        // file and a large cache of its own, they held a gigabyte between them at a shop's size.
        // The pages they read were just written and come from the system's file cache.
        reader.exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -16384; PRAGMA mmap_size = 0;");
        std::vector<std::vector<SqlValue>> rows;
        // One read transaction: every row from the same committed rows.
        reader.exec("BEGIN");
        if (table.readsCodes) {
            // The codes numbered here as the build numbers them, in temporary tables that stand
            // in for the index's own.
            for (const auto& o : indexObjects()) {
                if (o.name != "search_index_shops" && o.name != "search_index_categories") continue;
                reader.exec("CREATE TEMP" + o.sql.substr(std::string_view("CREATE").size()) + ";" + o.fill + ";");
            }
        }
        {
            auto stmt = reader.prepare(table.rows);
            while (stmt->step()) {
                std::vector<SqlValue> row;
                row.reserve(std::size_t(stmt->columnCount()));
                for (int c = 0; c < stmt->columnCount(); ++c) row.push_back(stmt->value(c));
                rows.push_back(std::move(row));
            }
        }
        reader.exec("COMMIT");
        return rows;
    } catch (...) {
        // The fill reads them itself.
        return std::nullopt;
    }
}

}  // namespace

BuildAhead::BuildAhead(Session& s) {
    const char* file = sqlite3_db_filename(s.handle(), "main");
    const auto mode = s.scalar("PRAGMA journal_mode");
    if (!file || !*file || !mode || sqlValueText(*mode).toLower() != QLatin1String("wal") || !hasTables(s)) return;
    reads_.reserve(std::size_t(std::count_if(indexObjects().begin(), indexObjects().end(), [](const IndexObject& o) { return !o.rows.empty(); })));
    for (const auto& o : indexObjects()) {
        if (o.rows.empty()) continue;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            continue;
        }
        auto read = std::make_unique<Read>();
        read->table = &o;
        read->db = db;
        try {
            read->thread = std::thread([read = read.get(), &catalogue = s.catalogue()] { read->rows = readRows(read->db, catalogue, *read->table); });
        } catch (...) {
            // No thread to spare: the fill reads them itself.
            sqlite3_close(db);
            continue;
        }
        reads_.push_back(std::move(read));
    }
}

BuildAhead::~BuildAhead() {
    for (const auto& read : reads_) {
        if (read->thread.joinable()) {
            sqlite3_interrupt(read->db);
            read->thread.join();
        }
        sqlite3_close(read->db);
    }
}

bool BuildAhead::writeInto(Session& s, std::string_view table) {
    for (const auto& read : reads_) {
        if (read->table->name != table) continue;
        if (read->thread.joinable()) read->thread.join();
        if (!read->rows) return false;
        const auto rows = std::move(*read->rows);
        read->rows.reset();
        if (rows.empty()) return true;
        std::string marks = "?";
        for (std::size_t i = 1; i < rows.front().size(); ++i) marks += ", ?";
        auto insert = s.prepare("INSERT INTO " + read->table->name + " (" + read->table->columns + ") VALUES (" + marks + ")");
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) insert->bind(int(c + 1), row[c]);
            insert->run();
            insert->reset();
        }
        return true;
    }
    return false;
}

namespace {

// The products' texts are written in bulk with room for many of them in memory before a segment
// is written: with the usual room, a catalogue's texts made hundreds of small segments, each
// merged again and again into the larger ones.
constexpr qint64 kBulkTextMemory = 64 * 1024 * 1024;
constexpr qint64 kUsualTextMemory = 1024 * 1024;

// A table of the index filled, from its rows read ahead where `ahead` has them.
void fill(Session& tx, const IndexObject& o, BuildAhead* ahead) {
    const bool texts = o.name == "search_index_products";
    const auto room = [&](qint64 bytes) {
        tx.execute("INSERT INTO " + o.name + " (" + o.name + ", rank) VALUES ('hashsize', ?)", bytes);
    };
    if (texts) room(kBulkTextMemory);
    if (!ahead || o.rows.empty() || !ahead->writeInto(tx, o.name)) tx.exec(o.fill + ";");
    if (texts) room(kUsualTextMemory);
}

}  // namespace

int rebuildParts() { return int(indexObjects().size()) + 1; }

void rebuild(Session& s, BuildAhead* ahead, BuildParts* parts) {
    const auto partDone = [parts] {
        if (parts) parts->done();
    };
    s.transaction([ahead, &partDone](Session& tx) {
        drop(tx);
        // Totals summed ahead are taken last, which gives their read the longest time.
        const auto summedAhead = [ahead](const IndexObject& o) { return ahead && o.name == "search_index_stock_totals"; };
        for (const auto& o : indexObjects()) {
            if (!isTable(o.type)) continue;
            tx.exec(o.sql + ";");
            if (summedAhead(o)) continue;
            fill(tx, o, ahead);
            partDone();
        }
        for (const auto& o : indexObjects()) {
            if (isTable(o.type)) continue;
            tx.exec(std::string(o.sql) + ";");
            partDone();
        }
        for (const auto& o : indexObjects()) {
            if (!summedAhead(o)) continue;
            fill(tx, o, ahead);
            partDone();
        }
    });
    partDone();
}

void ensure(Session& s, BuildAhead* ahead, BuildParts* parts) {
    // Whichever way it ends, its parts are told done.
    struct AllParts {
        BuildParts* parts;
        int from;
        ~AllParts() {
            if (parts) parts->reach(from + rebuildParts());
        }
    } allParts{parts, parts ? parts->doneCount() : 0};
    if (!hasTables(s)) return;
    const bool wasThere = presentObjects(s) > 0;
    try {
        if (ready(s)) catchUp(s);
    } catch (...) {
        // A damaged index: the checks below find it and build it again.
        if (describesUnusableDatabaseFile(std::current_exception()) && !hasTables(s)) throw;
    }
    if (sound(s)) return;
    rebuildOrDrop(s, wasThere, [ahead, parts](Session& tx) { rebuild(tx, ahead, parts); }, &drop,
                  {"TovixSqliteDatabase: the search index was damaged and has been built again",
                   "TovixSqliteDatabase: the search index could not be built, the search reads the tables",
                   "TovixSqliteDatabase: the search index could not be dropped"});
}

void rebuildOrDrop(Session& s, bool wasThere, const std::function<void(Session&)>& rebuild, void (*drop)(Session&), const RebuildTexts& texts) {
    try {
        rebuild(s);
        if (wasThere) Log::w(QString::fromUtf8(texts.rebuilt));
    } catch (...) {
        auto error = std::current_exception();
        if (describesUnusableDatabaseFile(error)) throw;
        Log::e(QString::fromUtf8(texts.notBuilt), error);
        try {
            s.transaction([drop](Session& tx) { drop(tx); });
        } catch (...) {
            Log::e(QString::fromUtf8(texts.notDropped), std::current_exception());
        }
    }
}

ProductCatalogStatistics statisticsAt(const Statement& row, int first) {
    const auto real = [&](int i) { return row.isNull(first + i) ? 0.0 : row.real(first + i); };
    ProductCatalogStatistics out;
    out.totalCount = row.int64(first);
    out.totalQuantity = real(1);
    out.totalRetailPrice = real(2);
    out.totalSupplyPrice = real(3);
    out.allQuantity = real(4);
    out.activeQuantity = real(5);
    out.inactiveQuantity = real(6);
    out.negativeQuantity = real(7);
    out.smallLeftCount = row.int64(first + 8);
    out.zeroLeftCount = row.int64(first + 9);
    out.scalableCount = row.int64(first + 10);
    return out;
}

namespace {

bool anyNoted(Session& s) { return countOf(s, "SELECT EXISTS (SELECT 1 FROM search_index_stock_noted)") == 1; }

// One statement of a catch-up through the session's cache: the slices repeat the same long
// texts, and compiling them again cost more than the work of a small slice. The changed rows.
int runCached(Session& tx, const std::string& sql) { return tx.prepare(sql)->run(); }

// Whether so many products are noted that the texts built afresh cost less than writing most
// rows again: over a tenth of the catalogue. The count stops there.
bool bulkNoted(Session& tx) {
    const qint64 rows = countOf(tx, "SELECT coalesce(max(rowid), 0) FROM products");
    const auto noted = tx.scalar("SELECT count(*) FROM (SELECT 1 FROM search_index_stock_noted LIMIT ?)", rows / 10 + 1);
    return noted && std::holds_alternative<qint64>(*noted) && std::get<qint64>(*noted) * 10 > rows;
}

// The markers and shares of the products `products` names written again; the caller takes
// them out of the noted ones. The texts written again (rows whose markers changed), or -1 when
// they were built afresh.
int catchUpProducts(Session& tx, const char* products, bool rebuildWhenBulk) {
    runCached(tx, codeShopsOf(products));
    runCached(tx, codeCategoriesOf(products));
    int rewritten = -1;
    // After a bulk write, the texts built afresh cost less than writing most rows again, and
    // leave the index unfragmented (a rewritten row's old postings slow every MATCH).
    if (rebuildWhenBulk && bulkNoted(tx)) {
        for (const auto& o : indexObjects()) {
            if (o.name != "search_index_products") continue;
            dropTable(tx, o.name);
            tx.exec(o.sql + ";" + o.fill + ";");
        }
    } else {
        rewritten = runCached(tx, refreshFlagsOf(products));
    }
    runCached(tx, addShares(productsIn(products)));
    runCached(tx, writeProductFigures(std::string("p.id IN (") + products + ")"));
    return rewritten;
}

// The codes go with the tables they stand for, once those are emptied.
void dropUnusedCodes(Session& tx) {
    runCached(tx, "DELETE FROM search_index_shops WHERE NOT EXISTS (SELECT 1 FROM product_shop_stocks)");
    runCached(tx, "DELETE FROM search_index_categories WHERE NOT EXISTS (SELECT 1 FROM product_category_link)");
}

}  // namespace

void catchUp(Session& s) {
    if (!anyNoted(s)) return;
    s.transaction([](Session& tx) {
        catchUpProducts(tx, kNoted, true);
        runCached(tx, "DELETE FROM search_index_stock_noted");
        dropUnusedCodes(tx);
    });
}

void takeSharesOut(Session& s, const QStringList& productIds) {
    if (productIds.isEmpty() || !ready(s)) return;
    // The shares first, from the rows as they are, then the products noted.
    static const std::string take = "INSERT INTO search_index_stock_totals (kind, shop_id, " + joined("@") + ") SELECT kind, shop_id, " +
                                    joined("-@") + " FROM (" + sharesOf("id IN (SELECT value FROM json_each(?1)) AND " + unnoted("id")) +
                                    ") WHERE true ON CONFLICT (kind, shop_id) DO UPDATE SET " + joined("@ = @ + excluded.@");
    const QString ids = jsonListText(productIds);
    s.transaction([&ids](Session& tx) {
        tx.execute(take, ids);
        tx.execute("INSERT OR IGNORE INTO search_index_stock_noted (product_id) SELECT value FROM json_each(?1)", ids);
    });
}

bool catchUpSlice(Session& s, int products, SliceDone* done) {
    SliceDone ignored;
    SliceDone& out = done ? *done : ignored;
    out = {};
    if (!ready(s) || !anyNoted(s)) return false;
    return s.transaction([products, &out](Session& tx) {
        tx.exec("CREATE TEMP TABLE IF NOT EXISTS search_index_slice (product_id TEXT PRIMARY KEY) WITHOUT ROWID;");
        runCached(tx, "DELETE FROM temp.search_index_slice");
        const int taken =
            tx.execute("INSERT INTO temp.search_index_slice SELECT product_id FROM search_index_stock_noted LIMIT ?", qint64(std::max(1, products)));
        out = {taken, catchUpProducts(tx, kSlice, false)};
        runCached(tx, "DELETE FROM search_index_stock_noted WHERE product_id IN (SELECT product_id FROM temp.search_index_slice)");
        runCached(tx, "DELETE FROM temp.search_index_slice");
        const bool more = anyNoted(tx);
        if (!more) dropUnusedCodes(tx);
        return more;
    });
}

namespace {

// A few pages of the texts' segments merged, as a slice: rows written again leave their old
// postings behind until their segments merge, and every MATCH reads them meanwhile. Whether
// there was work.
bool mergeSlice(Session& s) {
    if (!ready(s)) return false;
    const qint64 before = countOf(s, "SELECT total_changes()");
    runCached(s, "INSERT INTO search_index_products (search_index_products, rank) VALUES ('merge', 64)");
    // A merge with nothing left to do still counts one change; only more means it worked.
    return countOf(s, "SELECT total_changes()") >= before + 2;
}

}  // namespace

std::function<bool(Session&)> catchUpInSlices() {
    // Each slice sized to take about kSliceMs from the time the last ones took; once many
    // markers were written again, the merging of the texts' segments follows in slices too.
    constexpr double kSliceMs = 3.0;
    constexpr double kMergeAfter = 2000;
    return [products = 8.0, written = 0.0, merging = false](Session& s) mutable {
        if (merging) return merging = mergeSlice(s);
        QElapsedTimer clock;
        clock.start();
        SliceDone done;
        const bool more = catchUpSlice(s, int(products), &done);
        // Only texts written again leave old postings to merge, not the slices that found none.
        written += done.rewritten;
        // Sized by the time a product took, so that a slice of the few products a sale noted,
        // or of none, does not grow the next one to thousands.
        if (done.products > 0) {
            const double took = std::max(0.05, double(clock.nsecsElapsed()) / 1e6);
            const double fitting = kSliceMs * done.products / took;
            products = std::clamp(std::clamp(fitting, products * 0.5, products * 2.0), 8.0, 4096.0);
        }
        if (more || written < kMergeAfter) return more;
        written = 0;
        return merging = true;
    };
}

bool pending(Session& s) { return ready(s) && anyNoted(s); }

void dropCodesOfEmptyTables(Session& s) {
    if (ready(s)) dropUnusedCodes(s);
}

QList<StockTotals> stockTotals(Session& s) {
    // The noted products' shares are out of the kept figures until the catch-up puts them back:
    // here they are summed as the catch-up will add them.
    std::string sql = "SELECT kind, shop_id, " + joined("@") + " FROM search_index_stock_totals";
    if (anyNoted(s)) {
        s.requestFollowUp();
        sql = "SELECT kind, shop_id, " + joined("sum(@) AS @") + " FROM (" + sql + " UNION ALL SELECT * FROM (" + sharesOf(productsIn(kNoted)) +
              ")) GROUP BY kind, shop_id";
    }
    QList<StockTotals> out;
    auto stmt = s.prepare("SELECT * FROM (" + sql + ") WHERE stock_rows > 0");
    while (stmt->step()) out.push_back({int(stmt->int64(0)), stmt->text(1), stmt->int64(2), statisticsAt(*stmt, 3)});
    return out;
}

bool ready(Session& s) { return presentObjects(s) == qint64(indexObjects().size()); }

void suspend(Session& s) {
    if (!hasTables(s)) return;
    s.transaction([](Session& tx) { drop(tx); });
}

namespace {

bool isOrdersTrigger(const IndexObject& o) { return o.type == "trigger" && o.name.rfind("search_index_orders_", 0) == 0; }

}  // namespace

void suspendOrders(Session& s) {
    if (!hasTables(s) || !ready(s)) return;
    s.transaction([](Session& tx) {
        for (const auto& o : indexObjects()) {
            if (isOrdersTrigger(o)) dropObject(tx, o.type, o.name);
        }
    });
}

void resumeOrders(Session& s) {
    if (!hasTables(s) || ready(s)) return;
    std::vector<IndexObject> triggers;
    for (const auto& o : indexObjects()) {
        if (isOrdersTrigger(o)) triggers.push_back(o);
    }
    // Only the orders' triggers missing: the load's own suspension. Anything else (the catalogue's
    // load under way, a damaged index) is for its owner or the next open to build.
    const std::string triggersThere = "SELECT count(*) FROM sqlite_master WHERE name IN (" + quotedNamesOf(triggers) + ")";
    if (presentObjects(s) != qint64(indexObjects().size() - triggers.size()) || countOf(s, triggersThere) != 0) return;
    s.transaction([&triggers](Session& tx) {
        // Built afresh rather than emptied: a delete of every text costs as much as writing it.
        for (const auto& o : indexObjects()) {
            if (o.name != "search_index_orders") continue;
            dropTable(tx, o.name);
            tx.exec(o.sql + ";" + o.fill + ";");
        }
        for (const auto& o : triggers) tx.exec(o.sql + ";");
    });
}

}  // namespace tovix::sql::search_index
