// The pure conversions of the editor: the editable form of a stored offline product, the edit
// applied back (columns set, absent values clearing theirs, stock keeping what was sold), the
// local copy of a new product and the category names of unknown ids.

#include "features/create_product/data/mappers/product_card_mappers.h"
#include "features/create_product/domain/rules/product_card_rules.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::create_product;

// Runs a hand-built product record through the editor's mapping functions, with no window and no
// storage behind them. storedOffline gives the record, toOfflineProductEntity turns it into the
// editable form, and applyOfflineEdit writes a changed form back over the record, so the tests
// compare what went in with what came out. The stock arithmetic, category links and the record of
// a new product are also called directly. stockRow builds stock rows both as input and as the
// expected result. The tests share no mutable state, so they can run in any order.
ProductShopStockTableData stockRow(const QString& shop, std::optional<double> total, std::optional<double> active) {
    ProductShopStockTableData s;
    s.productId = QStringLiteral("p1");
    s.shopId = shop;
    s.totalMeasurementValue = total;
    s.totalActiveMeasurementValue = active;
    // A limit of 4 and a set trigger mark a row as one that existed before. A row added by
    // withShopStock has 0 and false instead, so the two kinds can be told apart.
    s.smallLeftMeasurementValue = 4;
    s.hasTrigger = true;
    return s;
}

// Returns a fresh snapshot by value, so a test may clear or overwrite parts of it without touching
// another test. Several rows are placed to catch a mapper that simply takes the first one; keep
// their order when adding data.
ProductSnapshot storedOffline() {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = QStringLiteral("p1");
    r.companyId = QStringLiteral("co-1");
    r.name = QStringLiteral("Tea");
    r.sku = QStringLiteral("TEA-1");
    r.barcode = QStringLiteral("478");
    r.createdOffline = true;
    r.outboundShopId = QStringLiteral("shop-1");
    r.brandId = QStringLiteral("b1");
    r.description = QStringLiteral("<p>x</p>");
    r.outboundProfitMargin = 30.0;
    r.measurementUnitId = QStringLiteral("u1");
    r.measurementUnitName = QStringLiteral("Piece");
    r.measurementUnitCompanyId = QStringLiteral("co-1");
    r.measurementUnitShortName = QStringLiteral("pc");
    r.measurementUnitPrecision = QStringLiteral("1");
    r.measurementUnitIsDefault = true;
    r.scalePlu = 12;
    // The outbound shop is shop-1, yet the row of shop-0 comes first. Picking the first row would
    // load a quantity of 50 instead of 7.
    p.shopStocks = {stockRow("shop-0", 50, 50), stockRow("shop-1", 10, 7)};
    ProductShopPriceTableData price;
    price.productId = r.id;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 15;
    price.supplyPrice = 10;
    price.wholesalePrice = 12;
    price.retailCurrency = QStringLiteral("UZS");
    p.shopPrices = {price};
    ProductCategoryLinkTableData link;
    link.productId = r.id;
    link.categoryId = QStringLiteral("c1");
    link.parentId = QStringLiteral("c0");
    // A link without a category id, placed ahead of the usable one. The loaded form must skip it
    // and list c1 alone.
    ProductCategoryLinkTableData noId;
    noId.productId = r.id;
    p.categories = {noId, link};
    ProductCategoryParentIdTableData parent{r.id, QStringLiteral("c1"), QStringLiteral("c0")};
    p.categoryParentIds = {parent};
    // A value of nothing but spaces counts as absent and is dropped on loading, while the next
    // field keeps the spaces around its word.
    ProductCustomFieldTableData blank{r.id, QStringLiteral("f0"), {}, {}, QStringLiteral("   "), {}};
    ProductCustomFieldTableData kept{r.id, QStringLiteral("f1"), {}, {}, QStringLiteral(" Red "), {}};
    p.customFields = {blank, kept};
    ProductSupplierTableData supplier{r.id, QStringLiteral("s1"), {}, {}};
    p.suppliers = {supplier};
    ProductBarcodeTableData extra;
    extra.productId = r.id;
    extra.barcode = QStringLiteral("extra");
    p.barcodes = {extra};
    return p;
}

// Loads three variants of the record: complete, without an active stock value or category links,
// and without an outbound shop. Each shows which source the mapper falls back to.
TEST(ProductCardMappers, AStoredOfflineProductLoadsForItsOutboundShop) {
    const OfflineProductEntity e = toOfflineProductEntity(storedOffline());
    EXPECT_EQ(e.shopId, "shop-1");
    EXPECT_EQ(e.quantity, 7);
    // Sold is the total less what is still active: 10 - 7 = 3.
    EXPECT_DOUBLE_EQ(e.soldQuantity, 3);
    EXPECT_EQ(e.supplyPrice, 10);  // from the price row: the products row has none
    EXPECT_EQ(e.wholesalePrice, 12);
    EXPECT_EQ(e.profitMargin, 30);
    EXPECT_EQ(e.supplierId, "s1");  // the first supplier link
    EXPECT_EQ(e.categoryIds, QStringList({"c1"}));
    ASSERT_EQ(e.customFields.size(), 1);
    EXPECT_EQ(e.customFields[0].value, " Red ");
    EXPECT_EQ(e.measurementUnitId, "u1");

    auto noActive = storedOffline();
    // With no active value the total stands in for it, so the quantity is 6 and nothing counts as
    // sold.
    noActive.shopStocks = {stockRow("shop-1", 6, std::nullopt)};
    noActive.categories.clear();
    // Once the link rows are gone, the category id on the product row itself becomes the one entry
    // of the list.
    noActive.product.categoryId = QStringLiteral("c9");
    const auto e2 = toOfflineProductEntity(noActive);
    EXPECT_EQ(e2.quantity, 6);
    EXPECT_DOUBLE_EQ(e2.soldQuantity, 0);
    EXPECT_EQ(e2.categoryIds, QStringList({"c9"}));

    auto noShop = storedOffline();
    // Stock rows for two shops remain, but without an outbound shop none of them is chosen: the
    // shop is empty and the quantity 0.
    noShop.product.outboundShopId.reset();
    const auto e3 = toOfflineProductEntity(noShop);
    EXPECT_EQ(e3.shopId, "");
    EXPECT_EQ(e3.quantity, 0);
}

// Checks that a new quantity replaces the active stock, that the total is raised by what was
// already sold, and that a shop without a row gets one.
TEST(ProductCardMappers, StockKeepsWhatWasSoldAndAMissingRowIsAdded) {
    struct Case {
        std::optional<double> total, active;
        double quantity;
        double newTotal, newActive;
    };
    // The new total is the quantity plus the old total less the old active value. For 10 and 7
    // with a quantity of 5 that is 5 + 3 = 8. A missing active value means nothing was sold, so 6
    // becomes 2 and 2, and with both missing the quantity fills both columns.
    for (const auto& c : {Case{10, 7, 5, 8, 5}, Case{6, std::nullopt, 2, 2, 2}, Case{std::nullopt, std::nullopt, 3, 3, 3}}) {
        const auto rows = withShopStock({stockRow("shop-0", 1, 1), stockRow("shop-1", c.total, c.active)}, "p1", c.quantity, "shop-1");
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1].totalMeasurementValue, c.newTotal);
        EXPECT_EQ(rows[1].totalActiveMeasurementValue, c.newActive);
        EXPECT_EQ(rows[1].smallLeftMeasurementValue, 4);
        // The other shop's row has to come back equal in all its fields and in its old place,
        // because a save writes the whole list.
        EXPECT_EQ(rows[0], stockRow("shop-0", 1, 1));
    }
    // Starting from no rows, the added one has nothing sold, so total and active are both 4, and
    // it gets no limit and no trigger.
    const auto added = withShopStock({}, "p1", 4, "shop-2");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].totalMeasurementValue, 4);
    EXPECT_EQ(added[0].totalActiveMeasurementValue, 4);
    EXPECT_EQ(added[0].smallLeftMeasurementValue, 0);
    EXPECT_EQ(added[0].hasTrigger, false);
}

// Applies one heavily changed form to the stored record, then repeats it with another unit and
// without a price row. The stored snapshot is const and serves as the reference throughout.
TEST(ProductCardMappers, AnEditSetsItsColumnsAndAnAbsentValueClearsItsColumn) {
    const ProductSnapshot stored = storedOffline();
    // The form starts from the loaded values, so what the test leaves alone is written back as it
    // was and the differences come from the lines below.
    OfflineProductEntity v = toOfflineProductEntity(stored);
    v.name = QStringLiteral("Green tea");
    // An empty optional is an instruction to clear the column, not to keep the stored value. The
    // stored record has a wholesale price, markup, brand, supplier, description and category, so a
    // mapper that skipped empty values would leave them in place.
    v.wholesalePrice.reset();
    v.profitMargin.reset();
    v.brandId.reset();
    v.supplierId.reset();
    v.description.reset();
    v.categoryIds.clear();
    v.quantity = 5;
    // The stored field f1 is blanked and must disappear. The new field f2 stays with its spaces
    // and takes its name, Size, from the characteristics map below.
    v.customFields = {{"f1", "  "}, {"f2", " Big "}};
    ProductCardSettings settings{QStringLiteral("co-1"), QStringLiteral("UZS"), QStringLiteral("EUR")};
    CharacteristicsById characteristics;
    characteristics.insert("f2", ProductCharacteristicSnapshot{"f2", "co-1", "Size", "SIZE", false, false, false, true, "", std::nullopt});

    // The id equals the stored unit's and no snapshot is given, so the unit's details come from
    // the product itself. That is how precision and the default flag survive the edit.
    const auto sameUnit = editedUnitRecord(stored, "u1", std::nullopt);
    const ProductSnapshot edited = applyOfflineEdit(stored, v, {}, characteristics, sameUnit, {}, settings);
    const auto& r = edited.product;
    EXPECT_EQ(r.name, "Green tea");
    EXPECT_FALSE(r.brandId);
    EXPECT_FALSE(r.supplierId);
    EXPECT_FALSE(r.description);
    EXPECT_FALSE(r.categoryId);
    EXPECT_FALSE(r.outboundProfitMargin);
    EXPECT_EQ(r.measurementUnitPrecision, "1");
    EXPECT_EQ(r.measurementUnitIsDefault, true);
    EXPECT_EQ(r.scalePlu, 12);  // not an edited column
    EXPECT_EQ(r.outboundShopId, "shop-1");
    EXPECT_TRUE(edited.categories.isEmpty());
    EXPECT_TRUE(edited.categoryParentIds.isEmpty());
    EXPECT_TRUE(edited.suppliers.isEmpty());
    // Additional barcodes are carried over from the stored record unchanged by the edit.
    EXPECT_EQ(edited.barcodes, stored.barcodes);
    ASSERT_EQ(edited.customFields.size(), 1);
    EXPECT_EQ(edited.customFields[0].customFieldValue, " Big ");
    EXPECT_EQ(edited.customFields[0].customFieldName, "Size");
    ASSERT_EQ(edited.shopPrices.size(), 1);
    EXPECT_FALSE(edited.shopPrices[0].wholesalePrice);
    EXPECT_EQ(edited.shopPrices[0].retailCurrency, "UZS");
    // The form asks for 5 and 3 were sold before, so the total is 8 and the active value 5. Index
    // 1 is shop-1; the row of shop-0 stays ahead of it.
    EXPECT_EQ(edited.shopStocks[1].totalMeasurementValue, 8);
    EXPECT_EQ(edited.shopStocks[1].totalActiveMeasurementValue, 5);

    // Another unit: its id, name and short name; company, precision and default cleared.
    const auto other = editedUnitRecord(stored, "u2", MeasurementUnitSnapshot{"u2", "Kilogram", "co-1", "kg", "0.001", false, false});
    // The snapshot handed in does have a company and a precision of 0.001, yet neither reaches the
    // product. The old unit's values must not remain either, since they would describe the wrong
    // unit.
    const auto reunit = applyOfflineEdit(stored, v, {}, characteristics, other, {}, settings);
    EXPECT_EQ(reunit.product.measurementUnitName, "Kilogram");
    EXPECT_FALSE(reunit.product.measurementUnitPrecision);
    EXPECT_FALSE(reunit.product.measurementUnitCompanyId);
    // A changed unit that nobody can describe keeps its id and has no name, rather than showing
    // the old name Piece for it.
    const auto unknown = editedUnitRecord(stored, "u9", std::nullopt);
    EXPECT_EQ(unknown.id, "u9");
    EXPECT_FALSE(unknown.name);

    // Without a price row for the shop a new one takes the currencies of the settings.
    auto bare = stored;
    bare.shopPrices.clear();
    const auto priced = applyOfflineEdit(bare, v, {}, characteristics, sameUnit, {}, settings);
    ASSERT_EQ(priced.shopPrices.size(), 1);
    EXPECT_EQ(priced.shopPrices[0].shopId, "shop-1");
    // EUR differs from the retail currency of the settings, so a mix-up of the two currencies
    // would show here.
    EXPECT_EQ(priced.shopPrices[0].supplyCurrency, "EUR");
}

// The header shows the promotion price beside the retail one: an edit of the retail price takes
// a percentage promotion along, the largest of the shop's; a fixed one keeps its price.
TEST(ProductCardMappers, APercentagePromotionFollowsAnEditedRetailPrice) {
    struct Case {
        const char* name;
        double retail;
        QList<std::pair<QString, double>> promos;  // type, value (shop-1)
        std::optional<double> promoPrice;
    };
    // The new price is the retail price less the largest percentage: 20 less 15 % is 17, and 20
    // less 25 % is 15. With the retail price still 15 the stored 9 stays, although 15 % off would
    // give 12.75, so the change of price is what triggers the calculation. Fixed and missing
    // promotions leave the 9 too.
    const QList<Case> cases = {
        {"raised, 15 %", 20, {{"PERCENTAGE", 15}}, 17},
        {"raised, the largest of two", 20, {{"percent", 10}, {"PERCENTAGE", 25}}, 15},
        {"unchanged", 15, {{"PERCENTAGE", 15}}, 9},
        {"a fixed promotion", 20, {{"FIXED", 3}}, 9},
        {"no promotion", 20, {}, 9},
    };
    ProductCardSettings settings{QStringLiteral("co-1"), QStringLiteral("UZS"), QStringLiteral("UZS")};
    for (const auto& c : cases) {
        ProductSnapshot stored = storedOffline();
        // None of the percentages in use would produce 9, so finding it afterwards proves that the
        // price was left alone.
        stored.shopPrices[0].promoPrice = 9;
        for (const auto& [type, value] : c.promos) {
            stored.promos.push_back(ProductPromoTableData{QStringLiteral("p1"), QStringLiteral("shop-1"), type + QString::number(value), {}, {}, value, type});
        }
        // Each case also carries a 50 % promotion of another shop. If it were counted, a retail
        // price of 20 would give 10 and the case would fail.
        stored.promos.push_back(ProductPromoTableData{QStringLiteral("p1"), QStringLiteral("shop-0"), QStringLiteral("other"), {}, {}, 50.0, QStringLiteral("PERCENTAGE")});
        OfflineProductEntity v = toOfflineProductEntity(stored);
        v.retailPrice = c.retail;
        const auto edited = applyOfflineEdit(stored, v, {}, {}, editedUnitRecord(stored, "u1", std::nullopt), {}, settings);
        ASSERT_EQ(edited.shopPrices.size(), 1) << c.name;
        // Stops before the optional is dereferenced on the next line, which would be undefined for
        // an empty one.
        ASSERT_TRUE(edited.shopPrices[0].promoPrice) << c.name;
        EXPECT_DOUBLE_EQ(*edited.shopPrices[0].promoPrice, *c.promoPrice) << c.name;
    }
}

// An unknown id such as "drinks" can be read by a person and serves as the name. A UUID cannot, so
// its link stays without one.
TEST(ProductCardMappers, UnknownCategoriesAreNamedByTheirIdUnlessTheIdIsAUuid) {
    const QString uuid = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    // The four ids cover a known name, a readable id, an ordinary UUID and the nil UUID. The links
    // come back in the order of the ids, which the indexes below rely on.
    const auto links = categoryLinks("p1", {"known", "drinks", uuid, "00000000-0000-0000-0000-000000000000"}, {{"known", "Known"}});
    ASSERT_EQ(links.size(), 4);
    EXPECT_EQ(links[0].name, "Known");
    EXPECT_EQ(links[1].name, "drinks");
    EXPECT_FALSE(links[2].name);
    EXPECT_FALSE(links[3].name);
    EXPECT_FALSE(isStrictUuid("3f2504e0-4f89-01d3-9a0c-0305e82c3301"));  // version 0
    // Braces are refused here even though QUuid accepts them when it parses text.
    EXPECT_FALSE(isStrictUuid("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));
    // The UUID of all ones is accepted although its version digit is F, so it needs its own
    // allowance beside the version check.
    EXPECT_TRUE(isStrictUuid("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"));
}

// Follows a new product from the form through planStocks into buildLocalProduct. The plan has to
// be made first, because the builder takes its quantities and thresholds from it.
TEST(ProductCardMappers, ANewProductKeepsTheLastEntryOfAShopAndOnlyTheCurrentShopsPrice) {
    CreateProductEntity v;
    v.name = "Tea";
    v.sku = "T";
    v.barcode = "B";
    v.supplyPrice = 10;
    v.retailPrice = 15;
    v.quantity = 9;
    v.isScalable = false;
    // A number is given although the product is not scalable; the built record must leave it out.
    v.scalePlu = 15;
    v.categoryIds = {"c1", "c2"};
    v.customFields = {{"f1", "   "}, {"f2", " a "}};
    // s1 appears twice. Its later entry, 4 with a threshold of 1, replaces the earlier one but
    // keeps the first position, so two entries remain and s1 is still at index 0.
    v.shopStocks = {{"s1", 1, 0}, {"s2", 2, 3}, {"s1", 4, 1}};
    const auto plan = planStocks(v, "s1");
    ASSERT_EQ(plan.quantities.entries.size(), 2);
    EXPECT_EQ(plan.quantities.entries[0], std::make_pair(QString("s1"), 4.0));
    EXPECT_EQ(plan.thresholds.valueOf("s1"), 1);
    const auto p = buildLocalProduct(v, {}, "s1", "p9", std::nullopt, plan, {}, ProductCardSettings{"co-1"});
    EXPECT_EQ(p.product.categoryId, "c1");
    EXPECT_FALSE(p.product.scalePlu);
    EXPECT_EQ(p.product.productTypeId, kProductTypeProduct);
    // Two shops receive stock, but the price row is written for the current shop alone.
    ASSERT_EQ(p.shopPrices.size(), 1);
    EXPECT_EQ(p.shopPrices[0].shopId, "s1");
    ASSERT_EQ(p.shopStocks.size(), 2);
    // The threshold of 3 given for s2 is what sets the trigger.
    EXPECT_EQ(p.shopStocks[1].hasTrigger, true);
    ASSERT_EQ(p.customFields.size(), 1);
    EXPECT_EQ(p.customFields[0].customFieldValue, " a ");
    // Nothing passed to the builder gives a name for f2, so the name stays absent while the value
    // is kept.
    EXPECT_FALSE(p.customFields[0].customFieldName);

    CreateProductEntity bare = v;
    // Without entries per shop, the form's general quantity of 9 goes to the current shop, and no
    // threshold is planned.
    bare.shopStocks.clear();
    const auto only = planStocks(bare, "s7");
    ASSERT_EQ(only.quantities.entries.size(), 1);
    EXPECT_EQ(only.quantities.entries[0], std::make_pair(QString("s7"), 9.0));
    EXPECT_TRUE(only.thresholds.entries.isEmpty());
}

}  // namespace
}  // namespace tovix::test
