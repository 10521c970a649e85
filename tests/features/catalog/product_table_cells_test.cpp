// The product table's cells and columns over a catalogue of two shops: stock summed by tab from
// the shops that count, price ranges with and without zeros, the per-shop lines, the discount
// over every shop, the PLU last on the scales tab, and the columns that the show-by-shops switch
// and the supply-price right take away.

#include "features/catalog/presentation/utils/product_table_cells.h"

#include "core/database_sqlite/models/product_type_ids.h"

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

using C = CatalogTableColumnTypes;
using Price = catalog_product_entity::CatalogProductShopPriceEntity;
using Stock = catalog_product_entity::CatalogProductShopStockEntity;
using Currency = catalog_product_entity::CatalogProductCurrencyPriceEntity;

// Price rows, stock rows, the permitted set and the per-shop columns meet through these ids. A
// case that pairs a product with a shop it has no rows for gets zeros, as salt does in the south.
const QString kNorth = QStringLiteral("north");
const QString kSouth = QStringLiteral("south");

// Tea: 8 + 4 active and 2 + 1 inactive in the two shops, other prices in each, on promotion in
// the south only, no brand, PLU 42.
CatalogProductEntity tea() {
    CatalogProductEntity p;
    p.id = QStringLiteral("tea");
    p.name = QStringLiteral("Tea");
    p.productTypeId = QString::fromLatin1(kProductTypeProduct);
    p.brandName = QString();
    p.scalePlu = 42;
    p.measurementUnit = catalog_product_entity::CatalogProductUnitEntity{QStringLiteral("Piece"), QStringLiteral("pcs")};
    Price north;
    north.shopId = kNorth;
    north.retailPrice = 10000;
    // A wholesale price of 0 counts as a price: the range over both shops is expected as 0 - 5 000
    // and the shop's own line as 0 UZS. Skipping zeros would leave 5 000 alone.
    north.wholesalePrice = 0;
    north.supplyPrice = 7000;
    north.minSupplyPrice = 7000;
    north.maxSupplyPrice = 7000;
    // The three figures are the price, its lower bound and its upper bound. The shop's dollar line
    // shows 0.55, while the range over both shops starts at 0.5 here and ends at 0.68 in the
    // south, so reading the wrong field changes an expected text.
    north.currencyPrices = {Currency{0.55, 0.5, 0.6}};
    Price south;
    south.shopId = kSouth;
    south.retailPrice = 12000;
    south.wholesalePrice = 5000;
    south.supplyPrice = 8000;
    south.minSupplyPrice = 8000;
    // This bound lies 500 above the supply price, which tells apart the fields a cell can read: 7
    // 000 - 8 500 at rate 1 comes from the bounds, 7 000 - 8 000 at rate 12650 from the supply
    // prices.
    south.maxSupplyPrice = 8500;
    // A user limited to the north must still see this 9 000, because the discount column ignores
    // the permitted shops, unlike the stock and retail columns.
    south.promoPrice = 9000;
    south.currencyPrices = {Currency{0.65, 0.62, 0.68}};
    p.shopPrices = {north, south};
    // After the shop id come the whole stock, the stock on hand and the inactive stock. The all
    // tab gives 10 + 5 = 15, the in-stock tab 8 + 4 = 12 and the inactive tab 2 + 1 = 3. The sums
    // differ, so a tab that reads a neighbouring figure fails its case.
    p.shopMeasurementValues = {Stock{kNorth, 10, 8, 2, 1}, Stock{kSouth, 5, 4, 1, 1}};
    return p;
}

// A service: no stock of its own, PLU 0, a brand.
CatalogProductEntity delivery() {
    CatalogProductEntity p;
    p.id = QStringLiteral("delivery");
    p.name = QStringLiteral("Delivery");
    p.productTypeId = QString::fromLatin1(kProductTypeService);
    p.brandName = QStringLiteral("Acme");
    p.scalePlu = 0;
    Price north;
    north.shopId = kNorth;
    north.retailPrice = 20000;
    // A service's shop lines show " - " in place of this price even when the user may see supply
    // prices, so the 15 000 must not turn up in the expected text.
    north.supplyPrice = 15000;
    p.shopPrices = {north};
    // The row holds 4, yet the quantity cell must read "-": the product type decides, not the lack
    // of stock rows.
    p.shopMeasurementValues = {Stock{kNorth, 4, 4, 0, 0}};
    return p;
}

// Salt: sold below zero in the north, no unit, no prices, no PLU.
CatalogProductEntity salt() {
    CatalogProductEntity p;
    p.id = QStringLiteral("salt");
    p.productTypeId = QString::fromLatin1(kProductTypeProduct);
    // Stock below zero is shown as it is, not cut to 0, and turns the cell's tone negative. With
    // no measurement unit set, the text falls back to the key for pieces.
    p.shopMeasurementValues = {Stock{kNorth, -3, -3, 0, 0}};
    return p;
}

// Coffee, typed in the editor at 10 dollars, sold at 150 000 sums, in the north: as made here
// (no range, no dollar figures), as the server gives it back (both), and received at 126 500
// sums into a price the server had kept in sums.
CatalogProductEntity coffee(const char* how) {
    CatalogProductEntity p;
    p.id = QStringLiteral("coffee");
    p.productTypeId = QString::fromLatin1(kProductTypeProduct);
    p.measurementUnit = catalog_product_entity::CatalogProductUnitEntity{QStringLiteral("Piece"), QStringLiteral("pcs")};
    Price north;
    north.shopId = kNorth;
    north.retailPrice = 150000;
    north.wholesalePrice = 0;
    north.supplyCurrency = QStringLiteral("USD");
    north.supplyPrice = 10;
    // The view makes this a comparison of characters; comparing the two pointers would compare
    // addresses. A word that matches neither branch, "made here" or a misspelt one, silently keeps
    // the 10 dollars without bounds or currency figures.
    if (QByteArrayView(how) == "from the server") {
        north.minSupplyPrice = 10;
        north.maxSupplyPrice = 10;
        // With both the bounds and the currency figures present, the dollar column must still say
        // 10 USD and the sum column 10 * 12650 = 126 500 UZS, the same as for the price made here.
        north.currencyPrices = {Currency{10, 10, 10}};
    } else if (QByteArrayView(how) == "received in sums") {
        north.supplyCurrency = QStringLiteral("UZS");
        // Now the stored figure is in sums and there are no currency figures to read, so the
        // dollar column has to divide: 126 500 / 12650 = 10 USD.
        north.supplyPrice = north.minSupplyPrice = north.maxSupplyPrice = 126500;
    }
    p.shopPrices = {north};
    p.shopMeasurementValues = {Stock{kNorth, 6, 6, 0, 0}};
    return p;
}

// Leaves the permitted shops and the tab at their defaults, which the cases expect to mean every
// shop and the all tab. At rate 1 both supply columns show the same figures and differ in the
// currency name alone; a rate of 0 must give the same result as 1.
ProductTableContext everyShop(double rate = 1) {
    ProductTableContext c;
    c.showSupplyPrice = true;
    c.currencyRate = rate;
    return c;
}

// A set of one shop narrows stock and retail to that shop, so tea falls from 15 pcs to 10.
// Per-shop columns are not narrowed: the south's lines still show under this context.
ProductTableContext northOnly(double rate = 1) {
    ProductTableContext c = everyShop(rate);
    c.permittedShops = QSet<QString>{kNorth};
    return c;
}

// Takes the context by value and hands back the changed copy, so the helpers nest, as in
// onTab(northOnly(), 1). Tab 1 is the in-stock tab and tab 2 the inactive one.
ProductTableContext onTab(ProductTableContext c, int tab) {
    c.productsTab = tab;
    return c;
}

ProductTableContext withoutSupply(ProductTableContext c) {
    c.showSupplyPrice = false;
    return c;
}

// One row of the table below: the product, column and context go in, the text and tone are
// expected out. The rows are filled by position, so a new field belongs at the end, with a
// default.
struct CellCase {
    const char* what;
    CatalogProductEntity product;
    ProductTableColumn column;
    ProductTableContext context;
    QString text;
    // A row that gives no tone still checks one: it expects normal. An empty brand is such a row,
    // while a missing discount shows the same " - " but expects placeholder.
    ProductCellTone tone = ProductCellTone::normal;
};

// The title stays empty, since the cell checks depend on the type and the shop id. Columns that
// are not per shop leave the id empty too.
ProductTableColumn column(C type, QString shopId = {}) { return {type, std::move(shopId), QString()}; }

// Dollar texts are rounded to three decimals without trailing zeros. Tea's retail at rate 12650 is
// 10 000 / 12650 = 0.7905, shown as 0.791, and 12 000 / 12650 = 0.9486, shown as 0.949. Coffee's
// 150 000 gives 11.858. Supply figures already kept in dollars are shown unconverted.
TEST(ProductTableCells, EachCellReadsTheProductAsItsColumnAndTheContextSay) {
    // Shop cells hold four lines in a fixed order: stock, supply, retail, wholesale. A line
    // without a value keeps its place, so losing the supply right turns the second line into " - "
    // and the lines below do not move up.
    const QList<CellCase> cases{
        {"the all tab sums the whole stock of every shop, held goods included", tea(), column(C::quantity), everyShop(), QStringLiteral("15 pcs")},
        {"the in-stock tab sums the stock on hand", tea(), column(C::quantity), onTab(everyShop(), 1), QStringLiteral("12 pcs")},
        {"the inactive tab sums inactive stock", tea(), column(C::quantity), onTab(everyShop(), 2), QStringLiteral("3 pcs")},
        {"only the user's own shop without product-list", tea(), column(C::quantity), northOnly(), QStringLiteral("10 pcs")},
        {"and its stock on hand on the in-stock tab", tea(), column(C::quantity), onTab(northOnly(), 1), QStringLiteral("8 pcs")},
        {"a service has no stock", delivery(), column(C::quantity), everyShop(), QStringLiteral("-")},
        {"stock below zero is red, without a unit in pieces", salt(), column(C::quantity), everyShop(),
         QStringLiteral("-3 CATALOG_UNIT_PIECES"), ProductCellTone::negative},

        {"retail range of the shops", tea(), column(C::retailPrice), everyShop(), QStringLiteral("10 000 - 12 000 UZS")},
        {"retail of the own shop alone", tea(), column(C::retailPrice), northOnly(), QStringLiteral("10 000 UZS")},
        {"no retail price leaves the currency", salt(), column(C::retailPrice), everyShop(), QStringLiteral(" UZS")},
        {"retail in the supply currency", tea(), column(C::retailPriceUSD), everyShop(12650), QStringLiteral("0.791 - 0.949 USD")},
        {"no retail price in the supply currency is 0", salt(), column(C::retailPriceUSD), everyShop(12650), QStringLiteral("0 USD")},
        {"wholesale keeps its zeros and has no currency", tea(), column(C::wholesalePrice), everyShop(), QStringLiteral("0 - 5 000")},
        {"supply bounds at rate 1", tea(), column(C::supplyPrice), everyShop(), QStringLiteral("7 000 - 8 500 UZS")},
        {"the foreign supply at rate 1 is the same range", tea(), column(C::supplyPriceUSD), everyShop(), QStringLiteral("7 000 - 8 500 USD")},
        {"supply prices at another rate", tea(), column(C::supplyPrice), everyShop(12650), QStringLiteral("7 000 - 8 000 UZS")},
        {"currency bounds at another rate", tea(), column(C::supplyPriceUSD), everyShop(12650), QStringLiteral("0.5 - 0.68 USD")},
        {"rate 0 reads as 1", tea(), column(C::supplyPriceUSD), everyShop(0), QStringLiteral("7 000 - 8 500 USD")},
        // What was stored, in the currency it was kept in, each column in its own.
        {"a dollar price made here, in sums", coffee("made here"), column(C::supplyPrice), everyShop(12650), QStringLiteral("126 500 UZS")},
        {"a dollar price made here, in dollars", coffee("made here"), column(C::supplyPriceUSD), everyShop(12650), QStringLiteral("10 USD")},
        {"a dollar price from the server, in sums", coffee("from the server"), column(C::supplyPrice), everyShop(12650), QStringLiteral("126 500 UZS")},
        {"a dollar price from the server, in dollars", coffee("from the server"), column(C::supplyPriceUSD), everyShop(12650), QStringLiteral("10 USD")},
        {"a price in sums without dollar figures, in dollars", coffee("received in sums"), column(C::supplyPriceUSD), everyShop(12650),
         QStringLiteral("10 USD")},
        {"a price in sums without dollar figures, in sums", coffee("received in sums"), column(C::supplyPrice), everyShop(12650),
         QStringLiteral("126 500 UZS")},
        {"a dollar price in the shop's retail lines", coffee("made here"), column(C::shopsInRetail, kNorth), everyShop(12650),
         QStringLiteral("6 pcs\n126 500 UZS\n150 000 UZS\n0 UZS"), ProductCellTone::muted},
        {"a dollar price in the shop's dollar lines", coffee("made here"), column(C::shopsInSupply, kNorth), everyShop(12650),
         QStringLiteral("6 pcs\n10 USD\n11.858 USD\n0 USD"), ProductCellTone::muted},

        {"the discount counts every shop, also one the user is not in", tea(), column(C::discountPrice), northOnly(),
         QStringLiteral("9 000 UZS"), ProductCellTone::negative},
        {"no discount", delivery(), column(C::discountPrice), everyShop(), QStringLiteral(" - "), ProductCellTone::placeholder},
        {"an empty brand", tea(), column(C::brand), everyShop(), QStringLiteral(" - ")},
        {"a brand", delivery(), column(C::brand), everyShop(), QStringLiteral("Acme")},
        {"no supplier", tea(), column(C::suppliers), everyShop(), QStringLiteral(" - ")},
        {"no category", tea(), column(C::category), everyShop(), QStringLiteral("CATALOG_NO_CATEGORY"), ProductCellTone::placeholder},
        {"no name", salt(), column(C::name), everyShop(), QStringLiteral("CATALOG_NO_NAME"), ProductCellTone::link},
        {"no description", tea(), column(C::description), everyShop(), QStringLiteral(" - ")},
        {"PLU 42", tea(), column(C::plu), everyShop(), QStringLiteral("42")},
        {"PLU 0", delivery(), column(C::plu), everyShop(), QStringLiteral("-")},
        {"no PLU", salt(), column(C::plu), everyShop(), QStringLiteral("-")},

        {"a shop's lines in retail", tea(), column(C::shopsInRetail, kNorth), everyShop(),
         QStringLiteral("10 pcs\n7 000 UZS\n10 000 UZS\n0 UZS"), ProductCellTone::muted},
        {"a shop the user is not in still shows by its id", tea(), column(C::shopsInRetail, kSouth), northOnly(),
         QStringLiteral("5 pcs\n8 000 UZS\n12 000 UZS\n5 000 UZS"), ProductCellTone::muted},
        {"a shop's lines without the supply right", tea(), column(C::shopsInRetail, kNorth), withoutSupply(everyShop()),
         QStringLiteral("10 pcs\n - \n10 000 UZS\n0 UZS"), ProductCellTone::muted},
        {"a service's shop lines", delivery(), column(C::shopsInRetail, kNorth), everyShop(),
         QStringLiteral("-\n - \n20 000 UZS\n0 UZS"), ProductCellTone::muted},
        {"a shop's lines in the supply currency", tea(), column(C::shopsInSupply, kNorth), everyShop(12650),
         QStringLiteral("10 pcs\n0.55 USD\n0.791 USD\n0 USD"), ProductCellTone::muted},
        {"a shop without rows", salt(), column(C::shopsInSupply, kSouth), everyShop(12650),
         QStringLiteral("0 CATALOG_UNIT_PIECES\n0 USD\n0 USD\n0 USD"), ProductCellTone::muted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tone is worked out from the text just built, not from the expected one, in the order
        // the two functions depend on each other. Both checks are EXPECTs, so one bad row does not
        // hide the rows after it.
        const QString text = productCellText(c.product, c.column, c.context);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(productCellTone(c.product, c.column.type, text), c.tone);
    }
}

QList<TableSettingOption> everyColumnSelected() {
    QList<TableSettingOption> options;
    for (C type : allCatalogColumnTypes()) {
        // The PLU is never offered as an option here, so when it appears in a result the scales
        // tab must have added it.
        if (type == C::plu) continue;
        if (isPerShopColumn(type)) {
            // Per-shop columns need one option for each shop. Two such types and two shops give
            // the four columns that the cases below count.
            for (const QString& shop : {kNorth, kSouth}) options.push_back({type, true, shop, shop});
            continue;
        }
        options.push_back({type, true, catalogColumnTitleKey(type), catalogColumnTitleKey(type)});
    }
    return options;
}

// Drops shop ids and titles but keeps order and repeats; the checks on the last column and on the
// number of per-shop columns rely on that.
QList<C> typesOf(const QList<ProductTableColumn>& columns) {
    QList<C> out;
    for (const auto& c : columns) out << c.type;
    return out;
}

TEST(ProductTableCells, ColumnsFollowTheSwitchTheRightAndTheTab) {
    QList<TableSettingOption> options = everyColumnSelected();
    // The index follows the order of allCatalogColumnTypes(). If that order changes, another
    // column gets unselected and the check for C::articule below fails.
    options[2].isSelected = false;  // the SKU

    // The three inputs come first, then what they should lead to. Losing the supply right removes
    // the two supply price columns but keeps all four per-shop columns; there the right only
    // blanks a line inside the cell.
    struct ColumnsCase {
        const char* what;
        bool byShops, supply, scales;
        int perShop;
        bool supplyShown, plu;
    };
    const QList<ColumnsCase> cases{
        {"by shops with the right", true, true, false, 4, true, false},
        {"show-by-shops off hides every per-shop column, even selected", false, true, false, 0, true, false},
        {"without the supply right the supply columns do not exist", true, false, false, 4, false, false},
        {"the scales tab adds the PLU", false, false, true, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same options go into every case, so the differences between the results come from
        // the three flags alone.
        const QList<ProductTableColumn> columns = productTableColumnsOf(options, c.byShops, c.supply, c.scales);
        const QList<C> types = typesOf(columns);
        EXPECT_FALSE(types.contains(C::articule)) << "an unselected column";
        // Both per-shop types are added up, 2 + 2 with the switch on. With it off the sum must be
        // 0 although the options are still selected.
        EXPECT_EQ(types.count(C::shopsInRetail) + types.count(C::shopsInSupply), c.perShop);
        EXPECT_EQ(types.contains(C::supplyPrice), c.supplyShown);
        EXPECT_EQ(types.contains(C::supplyPriceUSD), c.supplyShown);
        EXPECT_EQ(types.contains(C::retailPrice), true);
        EXPECT_EQ(types.contains(C::plu), c.plu);
        if (c.plu) {
            EXPECT_EQ(types.last(), C::plu) << "after all selected options";
            EXPECT_EQ(columns.last().title, QStringLiteral("PLU"));
        }
    }
    const QList<ProductTableColumn> byShop = productTableColumnsOf(options, true, true, false);
    // Looks for type and shop id together. The type alone would also match the north's column and
    // prove nothing about the id being carried over.
    const auto south = std::find_if(byShop.begin(), byShop.end(), [](const ProductTableColumn& c) { return c.type == C::shopsInSupply && c.shopId == kSouth; });
    ASSERT_NE(south, byShop.end()) << "a per-shop column carries its shop id";
}

}  // namespace
}  // namespace tovix::catalog
