#include "core/database_sqlite/daos/product_export_rows.h"

#include "core/database_sqlite/daos/product_dao_sql.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tovix {

namespace {

std::optional<QString> optText(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    return stmt.text(column);
}

std::optional<double> optReal(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    return stmt.real(column);
}

// The slice's products by id, found from a column's bytes without making a string.
class SliceRecords {
public:
    explicit SliceRecords(qsizetype size) {
        records_.reserve(std::size_t(size));
        index_.reserve(size);
    }
    void add(ProductExportRecord record) {
        index_.insert(record.id.toUtf8(), int(records_.size()));
        records_.push_back(std::move(record));
    }
    int indexOf(std::string_view utf8) const { return index_.value(QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())), -1); }
    int indexOf(const QString& id) const { return index_.value(id.toUtf8(), -1); }
    ProductExportRecord& at(int index) { return records_[std::size_t(index)]; }

private:
    std::vector<ProductExportRecord> records_;
    QHash<QByteArray, int> index_;
};

// A product's child rows name a shop: the few shops' ids are made once and shared.
class ShopIds {
public:
    std::optional<QString> of(const sql::Statement& stmt, int column) {
        if (stmt.isNull(column)) return std::nullopt;
        const std::string_view utf8 = stmt.utf8(column);
        for (const auto& [bytes, id] : seen_) {
            if (bytes == utf8) return id;
        }
        QString id = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        seen_.emplace_back(std::string(utf8), id);
        return id;
    }

private:
    std::vector<std::pair<std::string, QString>> seen_;
};

// `select product_id, rowid, <columns> from <table> where product_id in (chunk)`; each row read
// by `read` and appended to its product's list through `into`, in stored (rowid) order. The
// rows come in key order and are put in stored order here, which costs less than a sort in SQL.
template <class Row, class Read, class Into>
void childRows(sql::Session& s, const char* columns, const char* table, const QStringList& chunk, SliceRecords& records, Read read,
               Into into) {
    struct Found {
        int record;
        qint64 rowid;
        Row row;
    };
    std::vector<Found> found;
    auto stmt = s.prepare(std::string("SELECT \"product_id\", rowid, ") + columns + " FROM \"" + table + "\" WHERE \"product_id\" IN (" +
                          sqlPlaceholders(chunk.size()) + ")");
    bindEach(*stmt, chunk);
    while (stmt->step()) {
        const int record = records.indexOf(stmt->utf8(0));
        if (record >= 0) found.push_back({record, stmt->int64(1), read(*stmt)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.record != b.record ? a.record < b.record : a.rowid < b.rowid;
    });
    for (auto& f : found) into(records.at(f.record)).push_back(std::move(f.row));
}

}  // namespace

QList<ProductExportRecord> ProductExportRows::read(sql::Session& s, const QStringList& ids) {
    QList<ProductExportRecord> out;
    if (ids.isEmpty()) return out;
    SliceRecords records(ids.size());
    ShopIds shops;
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        auto products = s.prepare(
            "SELECT \"id\", \"name\", \"sku\", \"barcode\", \"brand_name\", \"measurement_unit_name\" FROM \"products\" WHERE \"id\" IN (" +
            sqlPlaceholders(chunk.size()) + ")");
        bindEach(*products, chunk);
        while (products->step()) {
            ProductExportRecord p;
            p.id = products->text(0);
            p.name = optText(*products, 1);
            p.sku = optText(*products, 2);
            p.barcode = optText(*products, 3);
            p.brandName = optText(*products, 4);
            p.measurementUnitName = optText(*products, 5);
            records.add(std::move(p));
        }
    }
    // Child rows read by the same chunks, once every product of the slice is known.
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        childRows<ProductExportStock>(
            s, "\"shop_id\", \"total_measurement_value\", \"total_active_measurement_value\", \"total_inactive_measurement_value\"",
            "product_shop_stocks", chunk, records,
            [&](const sql::Statement& r) { return ProductExportStock{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5)}; },
            [](ProductExportRecord& p) -> auto& { return p.shopStocks; });
        childRows<ProductExportPrice>(
            s,
            "\"shop_id\", \"retail_price\", \"supply_price\", \"min_supply_price\", \"max_supply_price\", \"wholesale_price\", "
            "\"promo_price\"",
            "product_shop_prices", chunk, records,
            [&](const sql::Statement& r) {
                return ProductExportPrice{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5), optReal(r, 6), optReal(r, 7), optReal(r, 8)};
            },
            [](ProductExportRecord& p) -> auto& { return p.shopPrices; });
        childRows<ProductExportCurrencyPrice>(
            s, "\"shop_id\", \"supply_price\", \"min_supply_price\", \"max_supply_price\"", "product_currency_prices", chunk, records,
            [&](const sql::Statement& r) { return ProductExportCurrencyPrice{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5)}; },
            [](ProductExportRecord& p) -> auto& { return p.currencyPrices; });
        childRows<std::optional<QString>>(
            s, "\"name\"", "product_category_link", chunk, records, [](const sql::Statement& r) { return optText(r, 2); },
            [](ProductExportRecord& p) -> auto& { return p.categoryNames; });
        childRows<std::optional<QString>>(
            s, "\"name\"", "product_suppliers", chunk, records, [](const sql::Statement& r) { return optText(r, 2); },
            [](ProductExportRecord& p) -> auto& { return p.supplierNames; });
    }
    out.reserve(ids.size());
    for (const auto& id : ids) {
        if (const int record = records.indexOf(id); record >= 0) out.push_back(records.at(record));
    }
    return out;
}

}  // namespace tovix
