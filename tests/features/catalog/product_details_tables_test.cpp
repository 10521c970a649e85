// The product details' prices, mark-up, stock and promotions: one row per shop of the user,
// zeros for a shop without rows, " - " without the supply right, the supply currency beside the
// retail one at the company's rate, and a promotion listed once with its shops.

#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "features/catalog/presentation/utils/catalog_helper.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/catalog/presentation/widgets/product_details_tables.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

using DetailsPrice = catalog_product_details_entity::CatalogProductShopPriceEntity;
using DetailsStock = catalog_product_details_entity::CatalogProductShopStockEntity;
using DetailsPromo = catalog_product_details_entity::CatalogProductShopPromoEntity;

ShopEntity detailsShop(const QString& id, const QString& name) {
    ShopEntity s;
    s.id = id;
    s.name = name;
    return s;
}

// North sells at 12 500 over a supply of 10 000; south buys in dollars at 1 to 1.2 and sells at
// 15 180; east has no rows at all; a fourth shop outside the user's list carries a promotion.
CatalogProductDetailsEntity coffee() {
    CatalogProductDetailsEntity p;
    p.id = QStringLiteral("coffee");
    p.name = QStringLiteral("Coffee");
    p.productTypeId = QString::fromLatin1(kProductTypeKit);
    DetailsPrice north;
    north.shopId = QStringLiteral("north");
    north.retailPrice = 12500;
    north.wholesalePrice = 11000;
    north.supplyPrice = 10000;
    // The second promotion has a name but an empty id, and the empty id is what makes it drop out
    // of the promotions list.
    north.promos = {DetailsPromo{QStringLiteral("spring"), QStringLiteral("Spring"), QStringLiteral("PERCENTAGE")},
                    DetailsPromo{QString(), QStringLiteral("Nameless"), QStringLiteral("PERCENTAGE")}};
    DetailsPrice south;
    south.shopId = QStringLiteral("south");
    south.retailPrice = 15180;
    // The shop has no supplyPrice of its own, only dollar bounds, so what it shows depends on the
    // rate: a range at 12650, a blank at 1.
    south.currencyMinSupplyPrice = 1;
    south.currencyMaxSupplyPrice = 1.2;
    // The id repeats north's promotion under another name and type, which lets the promotions test
    // tell which appearance wins.
    south.promos = {DetailsPromo{QStringLiteral("spring"), QStringLiteral("Spring again"), QStringLiteral("FIXED")},
                    DetailsPromo{QStringLiteral("night"), QStringLiteral("Night"), QStringLiteral("FIXED")}};
    DetailsPrice elsewhere;
    elsewhere.shopId = QStringLiteral("far");
    elsewhere.promos = {DetailsPromo{QStringLiteral("far-away"), QStringLiteral("Far away"), QStringLiteral("PERCENTAGE")}};
    p.shopPrices = {north, south, elsewhere};
    // The numbers are active, inactive and small stock. South's missing inactive value must show
    // as a blank, while east, absent here altogether, must show zeros.
    p.shopStocks = {DetailsStock{QStringLiteral("north"), 5, 1, 2}, DetailsStock{QStringLiteral("south"), -3, std::nullopt, 0}};
    return p;
}

// The order matters: table rows follow it, and the tests address shops by index, 0 for north, 1
// for south and 2 for east. The shop "far" is left out on purpose, so its price row must not
// surface anywhere.
const QList<ShopEntity> kUserShops{detailsShop(QStringLiteral("north"), QStringLiteral("North")),
                                   detailsShop(QStringLiteral("south"), QStringLiteral("South")),
                                   detailsShop(QStringLiteral("east"), QStringLiteral("East"))};

// With false the permission is still in the map but inactive, so the code under test has to look
// at isActive and not just at the presence of the slug.
CatalogPermissions supplyRight(bool active) {
    PermissionEntity p;
    p.slug = catalog_permissions::supplyPrice;
    p.isActive = active;
    return {{catalog_permissions::supplyPrice, p}};
}

// Collects the shown text of every column, so comparing with a full list also checks the number of
// columns.
QStringList rowOf(const ProductDetailsTable& table, int row) {
    QStringList out;
    for (int c = 0; c < table.model()->columnCount(); ++c) out << table.cellText(row, c);
    return out;
}

// The mark-up is (retail - supply) / supply in percent, with dollar supply prices first multiplied
// by the rate: 12 500 over 10 000 gives 25%. A range gives one percentage per bound, the lower
// supply price first.
TEST(CatalogHelperMarkup, TheMarkupReadsTheShownPrices) {
    struct Case {
        const char* what;
        // An empty optional is a price that was not given, which differs from zero: a missing
        // supply price shows as empty text, a zero one as "0".
        std::optional<double> retail, supply, currencyMin, currencyMax;
        double rate;
        QString supplyText, markup;
        QString supplyCurrency;  // the price's own, beside a retail price in UZS
    };
    // Worked through: a zero supply gives (500 - 1) / 1 = 49 900%. At 12650 the bounds 1 and 1.2
    // cost 12 650 and 15 180, so 15 180 yields 20% and 0%. The receipt's 40 000 / 12500 = 3.2 lies
    // outside the old bounds of 16.56, so the supply price itself is shown and used. In the last
    // case 25 000 / 12000 is about 2.08, inside 2 to 2.5, so the range stays, with costs of 24 000
    // and 30 000 against a retail price of 30 000.
    const QList<Case> cases{
        {"12 500 over 10 000", 12500, 10000, {}, {}, 1, QStringLiteral("10 000"), QStringLiteral("25%"), {}},
        {"nothing over nothing", 0, {}, {}, {}, 1, QString(), QStringLiteral("0%"), {}},
        {"a zero supply counts as 1", 500, 0, {}, {}, 1, QStringLiteral("0"), QStringLiteral("49 900%"), {}},
        {"a range of dollar prices at the rate", 15180, {}, 1, 1.2, 12650, QStringLiteral("1 - 1.2"), QStringLiteral("20% - 0%"), {}},
        {"equal dollar bounds show once", 25300, {}, 1, 1, 12650, QStringLiteral("1"), QStringLiteral("100%"), {}},
        {"a selling loss", 8000, 10000, {}, {}, 1, QStringLiteral("10 000"), QStringLiteral("-20%"), {}},
        {"kept in dollars, shown as typed", 50600, 2, {}, {}, 12650, QStringLiteral("2"), QStringLiteral("100%"), QStringLiteral("USD")},
        {"a receipt's price over older dollar prices", 56000, 40000, 16.56, 16.56, 12500, QStringLiteral("3.2"), QStringLiteral("40%"),
         QStringLiteral("UZS")},
        {"kept in sums, no dollar prices", 30000, 25000, {}, {}, 12500, QStringLiteral("2"), QStringLiteral("20%"), QStringLiteral("UZS")},
        {"kept in sums, within the dollar range", 30000, 25000, 2, 2.5, 12000, QStringLiteral("2 - 2.5"), QStringLiteral("25% - 0%"),
         QStringLiteral("UZS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogProductDetailsEntity p;
        DetailsPrice price;
        price.shopId = QStringLiteral("s");
        price.retailPrice = c.retail;
        price.supplyPrice = c.supply;
        price.currencyMinSupplyPrice = c.currencyMin;
        price.currencyMaxSupplyPrice = c.currencyMax;
        // Cases that name no supply currency leave both currency fields unset, which covers prices
        // that carry no currency of their own.
        if (!c.supplyCurrency.isEmpty()) {
            price.retailCurrency = QStringLiteral("UZS");
            price.supplyCurrency = c.supplyCurrency;
        }
        p.shopPrices = {price};
        // Text and mark-up are checked on the same price and rate because they must agree on which
        // supply price they read, the single one or the dollar range.
        EXPECT_EQ(CatalogHelper::getSupplyPrice(p, c.rate, QStringLiteral("s")), c.supplyText);
        EXPECT_EQ(CatalogHelper::markup(p, c.rate, QStringLiteral("s")), c.markup);
    }
}

// One table per case: the rate, whether the supply right is active, the label put beside supply
// prices, and the expected cells with rows in the order of kUserShops.
struct PriceTableCase {
    const char* what;
    double rate;
    bool supply;
    QString supplyCurrency;
    QList<QStringList> rows;
};

TEST(ProductDetailsTables, ThePriceTableHasARowPerShopInTheCompanysCurrencies) {
    // At a rate of 1 south's dollar bounds are not used. Its missing supply price leaves only the
    // currency in the cell and counts as 1 in the mark-up: (15 180 - 1) / 1 = 1 517 900%. At 12650
    // north's 10 000 becomes 0.791 after rounding to three decimals, while its mark-up stays 25%.
    // Without the right the mark-up is hidden along with the supply price, as either one with the
    // retail price would reveal the other.
    const QList<PriceTableCase> cases{
        // clang-format off
        {"one currency with the supply right", 1, true, QStringLiteral("UZS"),
         {{"North", "10 000 UZS", "25%", "12 500 UZS", "11 000 UZS"},
          {"South", " UZS", "1 517 900%", "15 180 UZS", "0 UZS"},
          {"East", "0 UZS", "0%", "0 UZS", "0 UZS"}}},
        {"dollar supply prices at the rate", 12650, true, QStringLiteral("USD"),
         {{"North", "0.791 USD", "25%", "12 500 UZS", "11 000 UZS"},
          {"South", "1 - 1.2 USD", "20% - 0%", "15 180 UZS", "0 UZS"},
          {"East", "0 USD", "0%", "0 UZS", "0 UZS"}}},
        {"without the supply right", 12650, false, QStringLiteral("USD"),
         {{"North", " - ", " - ", "12 500 UZS", "11 000 UZS"},
          {"South", " - ", " - ", "15 180 UZS", "0 UZS"},
          {"East", " - ", " - ", "0 UZS", "0 UZS"}}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PriceTable table(kUserShops, coffee(), c.rate, supplyRight(c.supply), QStringLiteral("UZS"), c.supplyCurrency);
        EXPECT_EQ((QStringList{table.headerText(0), table.headerText(1), table.headerText(2), table.headerText(3), table.headerText(4)}),
                  (QStringList{"SHOP", "SUPPLY_PRICE", "MARKUP", "RETAIL_PRICE", "FILTER_WHOLESALE_PRICE"}));
        // This stops the test on a wrong row count, before the loop reads rows that may not exist.
        ASSERT_EQ(table.model()->rowCount(), c.rows.size());
        for (int r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowOf(table, r), c.rows.at(r)) << "row " << r;
        EXPECT_TRUE(table.model()->index(0, 0).data(Qt::BackgroundRole).isValid()) << "the first row is shaded";
        EXPECT_FALSE(table.model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    }
}

TEST(ProductDetailsTables, TheStockTableShowsZerosForAShopWithoutStockAndABlankForAMissingValue) {
    ProductQuantityTable table(kUserShops, coffee());
    EXPECT_EQ((QStringList{table.headerText(0), table.headerText(1), table.headerText(2), table.headerText(3)}),
              (QStringList{"SHOP", "CATALOG_STOCK_ACTIVE", "CATALOG_STOCK_INACTIVE", "SMALL_STOCK"}));
    ASSERT_EQ(table.model()->rowCount(), 3);
    EXPECT_EQ(rowOf(table, 0), (QStringList{"North", "5", "1", "2"}));
    EXPECT_EQ(rowOf(table, 1), (QStringList{"South", "-3", "", "0"}));
    EXPECT_EQ(rowOf(table, 2), (QStringList{"East", "0", "0", "0"}));
    // Row 1, column 1 is south's active stock of -3. For a stock of 5 the model must give no
    // colour at all, which leaves the view's default.
    EXPECT_EQ(table.model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0xEB, 0x57, 0x57)) << "stock below zero in red";
    EXPECT_FALSE(table.model()->index(0, 1).data(Qt::ForegroundRole).isValid());
}

TEST(ProductDetailsTables, APromotionInTwoOfTheUsersShopsIsListedOnceAndNamelessOnesAreLeftOut) {
    // Five entries go in and two come out: the one with an empty id and the one from "far" are
    // dropped, and both "spring" entries merge. The order is that of first appearance, north's
    // before south's.
    const QList<CatalogProductPromotionEntity> promotions = CatalogHelper::getProductPromotions(coffee(), kUserShops);
    ASSERT_EQ(promotions.size(), 2);
    EXPECT_EQ(promotions.at(0).id, QStringLiteral("spring"));
    EXPECT_EQ(promotions.at(0).name, QStringLiteral("Spring")) << "name and type of the first appearance";
    // The merged promotion gathers the shops of both appearances, in the order of the user's list.
    EXPECT_EQ(promotions.at(0).shopsAvailable, (QList<ShopEntity>{kUserShops.at(0), kUserShops.at(1)}));
    EXPECT_EQ(promotions.at(1).id, QStringLiteral("night"));

    ProductPromotionsTable table(promotions);
    EXPECT_EQ((QStringList{table.headerText(0), table.headerText(1), table.headerText(2)}), (QStringList{"SHOP", "NAME", "CATALOG_PROMO_TYPE"}));
    // The shop names are joined with a comma. The percentage type is shown through a key, while
    // FIXED comes out unchanged.
    EXPECT_EQ(rowOf(table, 0), (QStringList{"North, South", "Spring", "CATALOG_PROMO_TYPE_PERCENTAGE"}));
    EXPECT_EQ(rowOf(table, 1), (QStringList{"South", "Night", "FIXED"}));
}

TEST(ProductDetailsTables, TheSheetShowsTheTablesWithTheCurrencyRateItWasOpenedWith) {
    ProductDetailsContext context;
    context.shops = kUserShops;
    context.permissions = supplyRight(true);
    context.currencyRate = 12650;
    ProductDetailsSheet sheet(coffee(), context, std::make_shared<test::FakeCatalogRepository>());
    sheet.show();
    QApplication::processEvents();
    ASSERT_NE(sheet.pricesView(), nullptr);
    // This is south's mark-up, which reads 20% - 0% only at 12650. At a rate of 1 the same cell
    // would be 1 517 900%, so it proves that the context's rate reaches the table.
    EXPECT_EQ(sheet.pricesView()->cellText(1, 2), QStringLiteral("20% - 0%"));
    ASSERT_NE(sheet.stocksView(), nullptr);
    EXPECT_EQ(sheet.stocksView()->model()->rowCount(), 3);
    ASSERT_NE(sheet.promotionsView(), nullptr);
    EXPECT_EQ(sheet.promotionsView()->model()->rowCount(), 2);

    // Without a promotion in the user's shops there is no promotions table.
    CatalogProductDetailsEntity plain = coffee();
    // Clearing every shop's promotions leaves the prices and stocks as they were, so only the
    // promotions table can be affected.
    for (auto& price : plain.shopPrices) price.promos.clear();
    ProductDetailsSheet without(plain, context, std::make_shared<test::FakeCatalogRepository>());
    // The sheet is never shown here: the accessor is expected to be null straight after
    // construction, so callers have to check it.
    EXPECT_EQ(without.promotionsView(), nullptr);
}

TEST(CatalogHelperTypes, TheProductTypeIsNamedByItsId) {
    EXPECT_EQ(CatalogHelper::productTypeName(QString::fromLatin1(kProductTypeProduct)), QStringLiteral("CATALOG_PRODUCT_TYPE_PRODUCT"));
    EXPECT_EQ(CatalogHelper::productTypeName(QString::fromLatin1(kProductTypeService)), QStringLiteral("CATALOG_PRODUCT_TYPE_SERVICE"));
    EXPECT_EQ(CatalogHelper::productTypeName(QString::fromLatin1(kProductTypeKit)), QStringLiteral("CATALOG_PRODUCT_TYPE_KIT"));
    // An unknown type id falls back to the name of a plain product instead of an empty text.
    EXPECT_EQ(CatalogHelper::productTypeName(QStringLiteral("other")), QStringLiteral("CATALOG_PRODUCT_TYPE_PRODUCT"));
}

}  // namespace
}  // namespace tovix::catalog
