/*
 * Builds one slice of product export data in two steps: `request` cuts a window out of the full
 * key list, and `read` loads that window's products and child rows through a session. Products are
 * read first into slots matching the requested ids, then each child table is appended to a flat
 * array shared by the slice, with each product holding a first/count range into it. Shops are
 * shared too, so rows carry an index into `slice.shops`. The stock shop filter runs last, because
 * it needs the stock rows and the shop list.
 */
#include "core/database_sqlite/daos/product_export_rows.h"

#include "core/database_sqlite/daos/slice_reads.h"
#include "core/database_sqlite/search_index.h"

namespace tovix {

// Named apart from the other store files these are compiled with.
namespace product_export {
namespace {

using Slice = ProductExportSlice;

Slice::Text keptText(Slice& slice, const sql::Statement& stmt, int column) { return slice.texts.add(stmt, column); }

// NULL reads as 0, which is what the sheet shows for it.
double real(const sql::Statement& stmt, int column) { return stmt.real(column); }

// A product's child rows name one of a few shops: each is kept once, the rows hold its place.
int shopOf(Slice& slice, const sql::Statement& stmt, int column) {
    // NULL and an empty string both give an empty view, so the null flag is compared as well;
    // without it a row with no shop could share the place of a shop whose id is empty. A kept text
    // marks NULL by a negative size.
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
    // The range stays correct only while one product's rows are contiguous: `first` is set once,
    // so rows of another product in between would fall inside it. Positions are stored rather than
    // pointers, so they survive the vector growing.
    return [&rows, range](Slice::Product& p, Row row) {
        Slice::Range& r = p.*range;
        if (r.count == 0) r.first = rows.size();
        rows.push_back(row);
        ++r.count;
    };
}

// Whether the product has a stock row in one of each list's shops: `shopLists[i]` has bit k set
// where `slice.shops[i]` is in list k.
bool stocksIn(const Slice& slice, const Slice::Product& p, const std::vector<std::uint32_t>& shopLists, std::uint32_t all) {
    // With two lists `all` is 3: one stock row in a shop of mask 1 and another in a shop of mask 2
    // together give 3 and pass, as does a single shop of mask 3. Two rows of mask 1 do not. The
    // quantity in stock is not looked at.
    std::uint32_t met = 0;
    for (std::size_t i = p.stocks.first; i < p.stocks.first + p.stocks.count; ++i) met |= shopLists[std::size_t(slice.stocks[i].shop)];
    return met == all;
}

// The result runs parallel to `slice.shops`. A shop named in several lists gets several bits, and
// an empty list sets no bit, so no product can then meet it.
std::vector<std::uint32_t> shopListsOf(const Slice& slice, const QList<QStringList>& stockShops) {
    std::vector<std::uint32_t> lists(slice.shops.size(), 0);
    for (std::size_t i = 0; i < slice.shops.size(); ++i) {
        const auto shop = slice.texts.view(slice.shops[i]);
        if (!shop) continue;  // no shop is in none
        const QUtf8StringView id(shop->data(), qsizetype(shop->size()));
        for (qsizetype k = 0; k < stockShops.size(); ++k) {
            for (const QString& wanted : stockShops.at(k)) {
                if (QAnyStringView::equal(id, wanted)) lists[i] |= std::uint32_t(1) << k;
            }
        }
    }
    return lists;
}

Slice readSlice(sql::Session& s, const ProductExportRows::Request& request) {
    Slice slice;
    slice.ids = request.ids;
    if (request.ids.isEmpty()) return slice;
    const slice_reads::KeyOrder& order = request.idOrder;
    // One slot per requested id, in request order; a slot stays empty when its id yields no
    // product row, and is dropped at the end.
    std::vector<std::optional<Slice::Product>> found(std::size_t(request.ids.size()));
    slice.texts.reserve(std::size_t(request.ids.size()) * 96);
    slice_reads::eachRowByRowidOrId(s, "c.name, c.sku, c.barcode, c.brand_name, c.measurement_unit_name", "products", "id", request.ids, order,
                                    request.rowidOrder, [&](std::size_t place, const sql::Statement& row, int first) {
                                        Slice::Product& p = found[place].emplace();
                                        // This is the position in `request.ids`, not the database
                                        // id, so it still points to the right key after products
                                        // are filtered out.
                                        p.id = qsizetype(place);
                                        p.name = keptText(slice, row, first);
                                        p.sku = keptText(slice, row, first + 1);
                                        p.barcode = keptText(slice, row, first + 2);
                                        p.brandName = keptText(slice, row, first + 3);
                                        p.measurementUnitName = keptText(slice, row, first + 4);
                                    });
    slice.stocks.reserve(found.size() * 3);
    slice.prices.reserve(found.size() * 3);
    // The listed columns start at 2 in the callbacks of all child reads here, so a column added to
    // the select text must keep the same order in the callback.
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.total_measurement_value, c.total_active_measurement_value, c.total_inactive_measurement_value",
        "product_shop_stocks", "product_id", order, found,
        [&](const sql::Statement& r) { return Slice::Stock{shopOf(slice, r, 2), real(r, 3), real(r, 4), real(r, 5)}; },
        into(slice.stocks, &Slice::Product::stocks));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.retail_price, c.supply_price, c.min_supply_price, c.max_supply_price, c.wholesale_price, c.promo_price, " + sql::search_index::supplyRateToRetailCurrency("c"),
        "product_shop_prices", "product_id", order, found,
        [&](const sql::Statement& r) {
            return Slice::Price{shopOf(slice, r, 2), real(r, 3), real(r, 4), real(r, 5),
                                real(r, 6), real(r, 7), real(r, 8), real(r, 9)};
        },
        into(slice.prices, &Slice::Product::prices));
    slice_reads::childRowsInStoredOrder(
        s, "c.shop_id, c.supply_price, c.min_supply_price, c.max_supply_price", "product_currency_prices", "product_id", order, found,
        [&](const sql::Statement& r) { return Slice::CurrencyPrice{shopOf(slice, r, 2), real(r, 3), real(r, 4), real(r, 5)}; },
        into(slice.currencyPrices, &Slice::Product::currencyPrices));
    slice_reads::childRowsInStoredOrder(
        s, "c.name", "product_category_link", "product_id", order, found,
        [&](const sql::Statement& r) { return keptText(slice, r, 2); },
        into(slice.categoryNames, &Slice::Product::categoryNames));
    slice_reads::childRowsInStoredOrder(
        s, "c.name", "product_suppliers", "product_id", order, found,
        [&](const sql::Statement& r) { return keptText(slice, r, 2); },
        into(slice.supplierNames, &Slice::Product::supplierNames));
    // At most two lists: the local shops and the current one.
    const std::vector<std::uint32_t> shopLists = shopListsOf(slice, request.stockShops);
    // Two lists give (1 << 2) - 1 = 3; no lists give 0, which turns the filter off.
    const std::uint32_t all = (std::uint32_t(1) << request.stockShops.size()) - 1;
    slice.products.reserve(found.size());
    for (auto& p : found) {
        // Only products are dropped; child rows of a rejected product stay in the arrays, so the
        // ranges of the kept ones need no shifting.
        if (p && (all == 0 || stocksIn(slice, *p, shopLists, all))) slice.products.push_back(*p);
    }
    return slice;
}

}  // namespace
}  // namespace product_export

ProductExportRows::Request ProductExportRows::request(const ProductExportKeys& keys, qsizetype at, qsizetype size) {
    Request r;
    r.ids = keys.ids.mid(at, size);
    r.idOrder = slice_reads::keyOrderOf(r.ids);
    // Row ids are used only when they pair one to one with the ids; otherwise `rowidOrder` keeps
    // its default. The empty check also keeps `from` from being formed past the end when `at` lies
    // beyond the keys.
    if (keys.rowids.size() == std::size_t(keys.ids.size()) && !r.ids.isEmpty()) {
        const auto from = keys.rowids.begin() + std::ptrdiff_t(at);
        // The length comes from `r.ids`, since `mid` shortens the last window: 250 keys with `at`
        // 200 and `size` 100 leave 50.
        r.rowidOrder = slice_reads::rowidOrderOf(std::vector<qint64>(from, from + std::ptrdiff_t(r.ids.size())));
    }
    r.stockShops = keys.stockShops;
    return r;
}

ProductExportSlice ProductExportRows::read(sql::Session& s, const Request& request) { return product_export::readSlice(s, request); }

}  // namespace tovix
