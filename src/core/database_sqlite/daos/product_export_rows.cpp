#include "core/database_sqlite/daos/product_export_rows.h"

#include "core/database_sqlite/daos/slice_reads.h"

#include <algorithm>
#include <vector>

namespace tovix {

// Named apart from the other store files these are compiled with.
namespace product_export {
namespace {

using slice_reads::realOrNone;
using slice_reads::textOrNone;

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

using Slots = std::vector<std::optional<ProductExportRecord>>;

QList<ProductExportRecord> readSlice(sql::Session& s, const QStringList& ids) {
    QList<ProductExportRecord> out;
    if (ids.isEmpty()) return out;
    const slice_reads::KeyOrder order = slice_reads::keyOrderOf(ids);
    Slots records(std::size_t(ids.size()));
    {
        auto products = s.prepare(
            "SELECT j.key, p.name, p.sku, p.barcode, p.brand_name, p.measurement_unit_name FROM json_each(?) j "
            "CROSS JOIN products p ON p.id = j.value");
        products->bind(1, order.idArray);
        while (products->step()) {
            const auto at = std::size_t(products->int64(0));
            if (at >= order.places.size()) continue;
            const std::size_t place = order.places[at];
            ProductExportRecord& p = records[place].emplace();
            p.id = ids.at(qsizetype(place));
            p.name = textOrNone(*products, 1);
            p.sku = textOrNone(*products, 2);
            p.barcode = textOrNone(*products, 3);
            p.brandName = textOrNone(*products, 4);
            p.measurementUnitName = textOrNone(*products, 5);
        }
    }
    ShopIds shops;
    // Each child row goes to its product's list.
    const auto into = [](auto member) {
        return [member](ProductExportRecord& p, auto row) { (p.*member).push_back(std::move(row)); };
    };
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.total_measurement_value, c.total_active_measurement_value, c.total_inactive_measurement_value",
        "product_shop_stocks", "product_id", order, records,
        [&](const sql::Statement& r) { return ProductExportStock{shops.of(r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5)}; },
        into(&ProductExportRecord::shopStocks));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.retail_price, c.supply_price, c.min_supply_price, c.max_supply_price, c.wholesale_price, c.promo_price",
        "product_shop_prices", "product_id", order, records,
        [&](const sql::Statement& r) {
            return ProductExportPrice{shops.of(r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5), realOrNone(r, 6), realOrNone(r, 7), realOrNone(r, 8)};
        },
        into(&ProductExportRecord::shopPrices));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.supply_price, c.min_supply_price, c.max_supply_price", "product_currency_prices", "product_id", order, records,
        [&](const sql::Statement& r) { return ProductExportCurrencyPrice{shops.of(r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5)}; },
        into(&ProductExportRecord::currencyPrices));
    slice_reads::childRowsInStoredOrder(s, "c.name", "product_category_link", "product_id", order, records,
                                        [](const sql::Statement& r) { return textOrNone(r, 2); }, into(&ProductExportRecord::categoryNames));
    slice_reads::childRowsInStoredOrder(s, "c.name", "product_suppliers", "product_id", order, records,
                                        [](const sql::Statement& r) { return textOrNone(r, 2); }, into(&ProductExportRecord::supplierNames));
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
