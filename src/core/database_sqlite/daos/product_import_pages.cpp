#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/sql_values.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

// The two page reads of the goods-receipt screens.

namespace tovix {

namespace {

using Item = ProductImportItemTable;
using ItemRow = ProductImportItemTableData;
using product_search_detail::withSyncFilter;

qint64 catalogueCount(sql::Session& s, const ProductCatalogQuery& query) {
    return withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) { return ProductSearchDao::count(tx, query); });
}

ProductImportDraftPageRecord catalogueTab(sql::Session& s, const QString& importId, const ProductCatalogQuery& query) {
    ProductImportDraftPageRecord page;
    page.catalogueTotal = catalogueCount(s, query);
    page.total = page.catalogueTotal;
    const auto products = withSyncFilter(s, query.syncFilter, [&](sql::Session& tx) {
        return ProductDao::hydrateIds(tx, ProductSearchDao::ids(tx, query));
    });
    QStringList ids;
    for (const auto& p : products) ids.push_back(p.product.id);
    QHash<QString, ItemRow> lines;
    for (auto& line : ProductImportDao::readLinesOf(s, importId, ids)) lines.insert(line.productId, std::move(line));
    for (const auto& p : products) {
        const auto found = lines.constFind(p.product.id);
        page.rows.push_back({found == lines.cend() ? std::nullopt : std::optional<ItemRow>(*found), p});
    }
    return page;
}

ProductImportDraftPageRecord receivingTab(sql::Session& s, const QString& importId, const ProductCatalogQuery& query) {
    std::string where = " WHERE \"import_id\" = ? AND \"measurement_value\" > 0.0";
    QList<sql::SqlValue> args{importId};
    const QString text = query.search.trimmed().toLower();
    if (!text.isEmpty()) {
        // A plain substring test: the user's % and _ are letters here.
        where += " AND instr(\"search_text_lower\", ?) > 0";
        args.push_back(text);
    }
    if (query.lineSupplyPrice && query.lineSupplyPrice->minPrice) {
        where += " AND \"supply_price\" >= ?";
        args.push_back(double(*query.lineSupplyPrice->minPrice));
    }
    if (query.lineSupplyPrice && query.lineSupplyPrice->maxPrice) {
        where += " AND \"supply_price\" <= ?";
        args.push_back(double(*query.lineSupplyPrice->maxPrice));
    }
    auto bound = [&](sql::Session::Use& stmt) {
        int i = 1;
        for (const auto& v : args) stmt->bind(i++, v);
        return i;
    };

    ProductImportDraftPageRecord page;
    {
        auto stmt = s.prepare("SELECT COUNT(*) FROM \"product_import_items\"" + where);
        bound(stmt);
        page.total = stmt->step() ? stmt->int64(0) : 0;
    }
    QList<ItemRow> lines;
    {
        std::string sql = Item::selectSql() + where + " ORDER BY \"product_name\" ASC, \"id\" ASC";
        if (query.limit) sql += " LIMIT ? OFFSET ?";
        auto stmt = s.prepare(sql);
        int i = bound(stmt);
        if (query.limit) {
            stmt->bind(i++, *query.limit);
            stmt->bind(i++, query.offset.value_or(0));
        }
        while (stmt->step()) lines.push_back(Item::read(*stmt));
    }
    QStringList ids;
    for (const auto& l : lines) ids.push_back(l.productId);
    QHash<QString, ProductSnapshot> products;
    for (auto& p : ProductDao::hydrateIds(s, ids)) products.insert(p.product.id, std::move(p));
    for (const auto& l : lines) {
        const auto found = products.constFind(l.productId);
        page.rows.push_back({l, found == products.cend() ? std::nullopt : std::optional<ProductSnapshot>(*found)});
    }
    ProductCatalogQuery catalogue = query;
    catalogue.lineInImportId.reset();
    catalogue.lineSupplyPrice.reset();
    page.catalogueTotal = catalogueCount(s, catalogue);
    return page;
}

// A decimal integer with an optional sign, or 0x hexadecimal.
std::optional<qint64> searchNumber(const QString& text) {
    bool ok = false;
    qint64 n = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = (negative || text.startsWith(QLatin1Char('+'))) ? text.mid(1) : text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) n = digits.mid(2).toLongLong(&ok, 16);
    else if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        n = digits.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return negative ? -n : n;
}

std::string matching(const ProductImportListFilter& f, QList<sql::SqlValue>& args) {
    std::string where = "\"product_imports\".\"company_id\" = ?";
    args.push_back(f.companyId);
    if (!f.shopId.isEmpty()) {
        where += " AND \"product_imports\".\"shop_id\" = ?";
        args.push_back(f.shopId);
    }
    if (f.status) {
        where += " AND \"product_imports\".\"status\" = ?";
        args.push_back(*f.status);
    }
    if (f.createdFrom) {
        where += " AND julianday(\"product_imports\".\"created_at\") >= julianday(?)";
        args.push_back(sql::dateTimeToSql(*f.createdFrom));
    }
    if (f.createdTo) {
        where += " AND julianday(\"product_imports\".\"created_at\") < julianday(?)";
        args.push_back(sql::dateTimeToSql(*f.createdTo));
    }
    if (f.supplySumFrom || f.supplySumTo) {
        const std::string supplySum =
            "COALESCE((SELECT SUM(\"filtered_lines\".\"measurement_value\" * \"filtered_lines\".\"supply_price\") FROM "
            "\"product_import_items\" AS \"filtered_lines\" WHERE \"filtered_lines\".\"import_id\" = \"product_imports\".\"id\"), 0.0)";
        if (f.supplySumFrom) {
            where += " AND " + supplySum + " >= ?";
            args.push_back(*f.supplySumFrom);
        }
        if (f.supplySumTo) {
            where += " AND " + supplySum + " <= ?";
            args.push_back(*f.supplySumTo);
        }
    }
    const QString search = f.search.trimmed().toLower();
    if (!search.isEmpty()) {
        where += " AND (instr(\"product_imports\".\"name_lower\", ?) > 0";
        args.push_back(search);
        if (const auto n = searchNumber(search)) {
            where += " OR \"product_imports\".\"number\" = ?";
            args.push_back(*n);
        }
        if (!f.matchingShopIds.isEmpty()) {
            where += " OR \"product_imports\".\"shop_id\" IN (" + sqlPlaceholders(f.matchingShopIds.size()) + ")";
            QStringList ids(f.matchingShopIds.begin(), f.matchingShopIds.end());
            ids.sort();
            for (const auto& id : ids) args.push_back(id);
        }
        where += ")";
    }
    return where;
}

double sumOrZero(const sql::Statement& stmt, int column) {
    return stmt.isNull(column) ? 0.0 : stmt.real(column);
}

}  // namespace

ProductImportDraftPageRecord ProductImportDao::readDraftPage(sql::Session& s, const QString& importId, const ProductCatalogQuery& query) {
    return s.transaction([&](sql::Session& tx) {
        return query.lineInImportId ? receivingTab(tx, importId, query) : catalogueTab(tx, importId, query);
    });
}

ProductImportPageRecord ProductImportDao::readPage(sql::Session& s, const ProductImportListFilter& filter, qint64 limit, qint64 page) {
    QList<sql::SqlValue> args;
    const std::string where = matching(filter, args);
    ProductImportPageRecord out;
    {
        auto stmt = s.prepare("SELECT COUNT(*) FROM \"product_imports\" WHERE " + where);
        int i = 1;
        for (const auto& v : args) stmt->bind(i++, v);
        out.total = stmt->step() ? stmt->int64(0) : 0;
    }
    const std::string sql = "SELECT " + ProductImportTable::columnList("product_imports") +
                            ", COUNT(\"product_import_items\".\"id\") FILTER (WHERE \"product_import_items\".\"measurement_value\" > 0.0)"
                            ", SUM(\"product_import_items\".\"measurement_value\")"
                            ", SUM(\"product_import_items\".\"measurement_value\" * \"product_import_items\".\"supply_price\")"
                            ", SUM(\"product_import_items\".\"measurement_value\" * \"product_import_items\".\"retail_price\")"
                            " FROM \"product_imports\" LEFT OUTER JOIN \"product_import_items\" ON "
                            "\"product_import_items\".\"import_id\" = \"product_imports\".\"id\" WHERE " +
                            where +
                            " GROUP BY \"product_imports\".\"id\" ORDER BY \"product_imports\".\"created_at\" DESC, "
                            "\"product_imports\".\"id\" DESC LIMIT ? OFFSET ?";
    auto stmt = s.prepare(sql);
    int i = 1;
    for (const auto& v : args) stmt->bind(i++, v);
    stmt->bind(i++, limit);
    stmt->bind(i++, page > 1 ? limit * (page - 1) : qint64(0));
    const int first = int(ProductImportTable::columnCount());
    while (stmt->step()) {
        ProductImportSummaryRecord r;
        r.document = ProductImportTable::read(*stmt);
        r.lineCount = stmt->isNull(first) ? 0 : stmt->int64(first);
        r.totalQuantity = sumOrZero(*stmt, first + 1);
        r.totalSupplySum = sumOrZero(*stmt, first + 2);
        r.totalRetailSum = sumOrZero(*stmt, first + 3);
        out.rows.push_back(std::move(r));
    }
    return out;
}

QCoro::Task<ProductImportDraftPageRecord> ProductImportDao::readDraftPage(QString importId, ProductCatalogQuery query) {
    return db_.run([importId = std::move(importId), query = std::move(query)](sql::Session& s) { return readDraftPage(s, importId, query); });
}

Stream<ProductImportDraftPageRecord> ProductImportDao::watchDraftPage(QString importId, ProductCatalogQuery query) {
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<ProductImportDraftPageRecord>()> read = [db, importId, query] {
        return db->run([importId, query](sql::Session& s) { return readDraftPage(s, importId, query); });
    };
    QStringList tables{QString::fromLatin1(ProductImportTable::kName)};
    for (const auto& t : ProductSearchDao::catalogTables()) tables.push_back(t);
    return watchReads<ProductImportDraftPageRecord>(db_, tables, read);
}

QCoro::Task<ProductImportPageRecord> ProductImportDao::readPage(ProductImportListFilter filter, qint64 limit, qint64 page) {
    return db_.run([filter = std::move(filter), limit, page](sql::Session& s) { return readPage(s, filter, limit, page); });
}

Stream<ProductImportPageRecord> ProductImportDao::watchPage(ProductImportListFilter filter, qint64 limit, qint64 page) {
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<ProductImportPageRecord>()> read = [db, filter, limit, page] {
        return db->run([filter, limit, page](sql::Session& s) { return readPage(s, filter, limit, page); });
    };
    return watchReads<ProductImportPageRecord>(db_, {ProductImportTable::kName, Item::kName}, read);
}

}  // namespace tovix
