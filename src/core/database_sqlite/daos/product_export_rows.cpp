#include "core/database_sqlite/daos/product_export_rows.h"

#include "core/database_sqlite/daos/slice_reads.h"

namespace tovix {

// Named apart from the other store files these are compiled with.
namespace product_export {
namespace {

using Slice = ProductExportSlice;

Slice::Text keptText(Slice& slice, const sql::Statement& stmt, int column) { return slice.texts.add(stmt, column); }

std::optional<double> realOrNone(const sql::Statement& stmt, int column) { return slice_reads::realOrNone(stmt, column); }

// A product's child rows name one of a few shops: each is kept once, the rows hold its place.
int shopOf(Slice& slice, const sql::Statement& stmt, int column) {
    const bool null = stmt.isNull(column);
    const std::string_view v = null ? std::string_view() : stmt.utf8(column);
    for (std::size_t i = 0; i < slice.shops.size(); ++i) {
        const Slice::Text known = slice.shops[i];
        if ((known.size < 0) == null && slice.utf8(known) == v) return int(i);
    }
    slice.shops.push_back(keptText(slice, stmt, column));
    return int(slice.shops.size() - 1);
}

// Each child row goes to the end of its array; a product's rows arrive together, in order.
template <class Row>
auto into(std::vector<Row>& rows, Slice::Range Slice::Product::*range) {
    return [&rows, range](Slice::Product& p, Row row) {
        Slice::Range& r = p.*range;
        if (r.count == 0) r.first = rows.size();
        rows.push_back(row);
        ++r.count;
    };
}

Slice readSlice(sql::Session& s, const QStringList& ids) {
    Slice slice;
    slice.ids = ids;
    if (ids.isEmpty()) return slice;
    const slice_reads::KeyOrder order = slice_reads::keyOrderOf(ids);
    std::vector<std::optional<Slice::Product>> found(std::size_t(ids.size()));
    slice.texts.reserve(std::size_t(ids.size()) * 96);
    slice_reads::eachSliceRow(s,
                              "SELECT j.key, p.name, p.sku, p.barcode, p.brand_name, p.measurement_unit_name FROM json_each(?) j "
                              "CROSS JOIN products p ON p.id = j.value",
                              order, [&](std::size_t place, const sql::Statement& row) {
                                  Slice::Product& p = found[place].emplace();
                                  p.id = qsizetype(place);
                                  p.name = keptText(slice, row, 1);
                                  p.sku = keptText(slice, row, 2);
                                  p.barcode = keptText(slice, row, 3);
                                  p.brandName = keptText(slice, row, 4);
                                  p.measurementUnitName = keptText(slice, row, 5);
                              });
    slice.stocks.reserve(found.size() * 3);
    slice.prices.reserve(found.size() * 3);
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.total_measurement_value, c.total_active_measurement_value, c.total_inactive_measurement_value",
        "product_shop_stocks", "product_id", order, found,
        [&](const sql::Statement& r) { return Slice::Stock{shopOf(slice, r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5)}; },
        into(slice.stocks, &Slice::Product::stocks));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.retail_price, c.supply_price, c.min_supply_price, c.max_supply_price, c.wholesale_price, c.promo_price",
        "product_shop_prices", "product_id", order, found,
        [&](const sql::Statement& r) {
            return Slice::Price{shopOf(slice, r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5),
                                realOrNone(r, 6), realOrNone(r, 7), realOrNone(r, 8)};
        },
        into(slice.prices, &Slice::Product::prices));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.supply_price, c.min_supply_price, c.max_supply_price", "product_currency_prices", "product_id", order, found,
        [&](const sql::Statement& r) { return Slice::CurrencyPrice{shopOf(slice, r, 2), realOrNone(r, 3), realOrNone(r, 4), realOrNone(r, 5)}; },
        into(slice.currencyPrices, &Slice::Product::currencyPrices));
    slice_reads::childRowsInStoredOrder(s, "c.name", "product_category_link", "product_id", order, found,
                                        [&](const sql::Statement& r) { return keptText(slice, r, 2); },
                                        into(slice.categoryNames, &Slice::Product::categoryNames));
    slice_reads::childRowsInStoredOrder(s, "c.name", "product_suppliers", "product_id", order, found,
                                        [&](const sql::Statement& r) { return keptText(slice, r, 2); },
                                        into(slice.supplierNames, &Slice::Product::supplierNames));
    slice.products.reserve(found.size());
    for (auto& p : found) {
        if (p) slice.products.push_back(*p);
    }
    return slice;
}

}  // namespace
}  // namespace product_export

ProductExportSlice ProductExportRows::read(sql::Session& s, const QStringList& ids) { return product_export::readSlice(s, ids); }

}  // namespace tovix
