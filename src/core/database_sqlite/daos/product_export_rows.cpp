#include "core/database_sqlite/daos/product_export_rows.h"

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/statement.h"

#include <algorithm>
#include <vector>

namespace tovix {

// Named apart from the other store files these are compiled with.
namespace product_export {
namespace {

// Texts are made from the stored UTF-8 without SQLite's UTF-16 copy.
std::optional<QString> optText(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    const std::string_view utf8 = stmt.utf8(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<double> optReal(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    return stmt.real(column);
}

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

// The slice's ids go in as one JSON array, bound once per statement; each row names its id by
// its place in the array, so no id is read back or looked up.
QString idArrayOf(const QStringList& ids) {
    QString json;
    json.reserve(ids.size() * 40);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) json += QLatin1Char(',');
        json += QLatin1Char('"');
        for (const QChar c : ids.at(i)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                json += QLatin1Char('\\');
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

using Slots = std::vector<std::optional<ProductExportRecord>>;

// `select place, rowid, <columns> from <table> where product_id = the id at that place`; each
// row read by `read` and appended to its product's list through `into`, in stored (rowid)
// order. The rows come in key order and are put in stored order here, which costs less than a
// sort in SQL.
template <class Row, class Read, class Into>
void childRows(sql::Session& s, const char* columns, const char* table, const QString& idArray, Slots& records, Read read, Into into) {
    struct Found {
        std::size_t place;
        qint64 rowid;
        Row row;
    };
    std::vector<Found> found;
    auto stmt = s.prepare(std::string("SELECT j.key, c.rowid, ") + columns + " FROM json_each(?) j CROSS JOIN \"" + table +
                          "\" c ON c.product_id = j.value");
    stmt->bind(1, idArray);
    while (stmt->step()) {
        const auto place = std::size_t(stmt->int64(0));
        if (place < records.size() && records[place]) found.push_back({place, stmt->int64(1), read(*stmt)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.place != b.place ? a.place < b.place : a.rowid < b.rowid;
    });
    for (auto begin = found.begin(); begin != found.end();) {
        auto end = std::find_if(begin, found.end(), [place = begin->place](const Found& f) { return f.place != place; });
        auto& list = into(*records[begin->place]);
        list.reserve(list.size() + qsizetype(end - begin));
        for (; begin != end; ++begin) list.push_back(std::move(begin->row));
    }
}

QList<ProductExportRecord> readSlice(sql::Session& s, const QStringList& ids) {
    QList<ProductExportRecord> out;
    if (ids.isEmpty()) return out;
    const QString idArray = idArrayOf(ids);
    Slots records(std::size_t(ids.size()));
    {
        auto products = s.prepare(
            "SELECT j.key, p.name, p.sku, p.barcode, p.brand_name, p.measurement_unit_name FROM json_each(?) j "
            "CROSS JOIN products p ON p.id = j.value");
        products->bind(1, idArray);
        while (products->step()) {
            const auto place = std::size_t(products->int64(0));
            if (place >= records.size()) continue;
            ProductExportRecord& p = records[place].emplace();
            p.id = ids.at(qsizetype(place));
            p.name = optText(*products, 1);
            p.sku = optText(*products, 2);
            p.barcode = optText(*products, 3);
            p.brandName = optText(*products, 4);
            p.measurementUnitName = optText(*products, 5);
        }
    }
    ShopIds shops;
    childRows<ProductExportStock>(
        s, "c.shop_id, c.total_measurement_value, c.total_active_measurement_value, c.total_inactive_measurement_value",
        "product_shop_stocks", idArray, records,
        [&](const sql::Statement& r) { return ProductExportStock{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5)}; },
        [](ProductExportRecord& p) -> auto& { return p.shopStocks; });
    childRows<ProductExportPrice>(
        s, "c.shop_id, c.retail_price, c.supply_price, c.min_supply_price, c.max_supply_price, c.wholesale_price, c.promo_price",
        "product_shop_prices", idArray, records,
        [&](const sql::Statement& r) {
            return ProductExportPrice{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5), optReal(r, 6), optReal(r, 7), optReal(r, 8)};
        },
        [](ProductExportRecord& p) -> auto& { return p.shopPrices; });
    childRows<ProductExportCurrencyPrice>(
        s, "c.shop_id, c.supply_price, c.min_supply_price, c.max_supply_price", "product_currency_prices", idArray, records,
        [&](const sql::Statement& r) { return ProductExportCurrencyPrice{shops.of(r, 2), optReal(r, 3), optReal(r, 4), optReal(r, 5)}; },
        [](ProductExportRecord& p) -> auto& { return p.currencyPrices; });
    childRows<std::optional<QString>>(
        s, "c.name", "product_category_link", idArray, records, [](const sql::Statement& r) { return optText(r, 2); },
        [](ProductExportRecord& p) -> auto& { return p.categoryNames; });
    childRows<std::optional<QString>>(
        s, "c.name", "product_suppliers", idArray, records, [](const sql::Statement& r) { return optText(r, 2); },
        [](ProductExportRecord& p) -> auto& { return p.supplierNames; });
    out.reserve(ids.size());
    for (auto& record : records) {
        if (record) out.push_back(std::move(*record));
    }
    return out;
}

}  // namespace
}  // namespace product_export

QList<ProductExportRecord> ProductExportRows::read(sql::Session& s, const QStringList& ids) { return product_export::readSlice(s, ids); }

}  // namespace tovix
