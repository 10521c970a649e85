/*
 * Checks catalogue reads against a handful of products whose stock, prices and links are small
 * enough to work every figure out by hand. SetUp stores five products before a test runs, one of
 * them deleted; the tab figures test adds three more. A test fills in a query, runs the read to
 * its end with runTask and compares ids, counts or sums with literal values. The tab figures test
 * also calls the plain statement and the two kept summaries directly, because the public read
 * returns one result without telling which of them gave it.
 */
#include "product_store_fixture.h"

#include "core/database_sqlite/daos/product_search_sql.h"

namespace tovix::test {
namespace {

// The expected lists in the tests below are worked out from the rows stored here, so changing one
// name, stock or price shifts results in several tests at once.
class CatalogTest : public ProductStoreTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so the preparation done there runs only because it
        // is called here, before anything is stored.
        ProductStoreTest::SetUp();
        // Starts a product as the simple type, with a barcode built from its id so that no two
        // products share one. The product c is turned into a service afterwards.
        auto make = [](const QString& id, const QString& name, const QString& created) {
            ProductSnapshot p = product(id, name, "bc-" + id);
            p.product.createdAt = created;
            p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
            return p;
        };
        ProductSnapshot a = make("a", "Apple", "2024-01");
        a.product.brandId = "br1";
        a.product.sku = "SKU1";
        a.product.measurementUnitId = "kg";
        a.product.freePrice = true;
        a.product.isScalable = true;
        // Product a has 5 + 1 units in two shops. Its retail prices, 10 and 30, lie on either side
        // of b's 20, and its 4 in s1 is the one positive supply price in the data.
        a.shopStocks = {stock("s1", 5, 5), stock("s2", 1, 1)};
        a.shopPrices = {price("s1", 10, 4), price("s2", 30, 0)};
        // The link to c2 stands before the one to c1, and the category sort expects the names
        // joined in this order. The link of b to c1 has no name, which that sort has to place as
        // well.
        a.categories = {{"a", QString("c2"), QString("Фрукты")}, {"a", QString("c1"), QString("Apples")}};
        a.suppliers = {{"a", "sup1", std::nullopt, QString("Zeta")}};
        ProductSnapshot b = make("b", "banana", "2024-03");
        b.shopStocks = {stock("s1", 0, 0)};
        b.shopPrices = {price("s1", 20, 0)};
        b.categories = {{"b", QString("c1"), std::nullopt}};
        b.suppliers = {{"b", "sup2", std::nullopt, QString("Alpha")}};
        ProductSnapshot c = make("c", "Cherry", "2024-02");
        // A service with negative stock and no price row. It must show up under plain stock and
        // type filters, yet stay out of the conditions and sums that look at simple products.
        c.shopStocks = {stock("s2", -2, -2)};
        c.product.productTypeId = QString::fromLatin1(kProductTypeService);
        ProductSnapshot d = make("d", "date", "2024-04");
        // Created offline and confirmed by the server: the sync filter's second field selects a
        // product for which both hold, and no other product here has either.
        d.product.createdOffline = true;
        d.product.serverConfirmedAtMs = 5;
        d.shopStocks = {stock("s1", -3, -3)};
        // The name would match a search for "APP" and the date would sort last, so this product
        // shows up in the results if a read forgets to leave out deleted ones.
        ProductSnapshot hidden = make("h", "Apple hidden", "2024-05");
        hidden.product.deleted = true;
        store({a, b, c, d, hidden});
    }
    QStringList ids(const ProductCatalogQuery& q) { return runTask(search->searchCatalogIds(q)); }
};

TEST_F(CatalogTest, FiltersSelectTheMatchingProducts) {
    // The name order makes the id lists below predictable. The simple type is set because a stock
    // condition such as negativeActive is refused without one.
    const auto base = [] {
        ProductCatalogQuery q;
        q.order = ProductCatalogOrder::name;
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        return q;
    };
    // An empty string means different things by filter: among brand ids it lets no brandless
    // product in, so {"br1", ""} gives just a, while as a unit id it selects the products without
    // a unit, c, b and d. The current shop selects by the presence of a stock row, not by its
    // amount: b with 0 and d with -3 in s1 both pass.
    struct Case {
        const char* name;
        std::function<void(ProductCatalogQuery&)> set;
        QStringList ids;
    } cases[] = {
        {"everything visible", [](auto&) {}, {"a", "c", "b", "d"}},
        {"search is one lower-cased term", [](auto& q) { q.search = "APP"; }, {"a"}},
        {"stock shops", [](auto& q) { q.stockShopIds = {"s2"}; }, {"a", "c"}},
        {"current shop", [](auto& q) { q.currentShopId = "s1"; }, {"a", "b", "d"}},
        {"supply range needs a positive price", [](auto& q) { q.supplyPrice = ProductPriceRange{std::nullopt, 100.0}; }, {"a"}},
        {"retail range in price shops", [](auto& q) {
             // Range and shop must hold for the same price row. The 30 of a is above 15 but
             // belongs to s2, and its price in s1 is 10, so a fails; b passes with 20 in s1.
             q.retailPrice = ProductPriceRange{15.0, std::nullopt};
             q.priceShopIds = {"s1"};
         },
         {"b"}},
        {"empty range adds nothing", [](auto& q) { q.retailPrice = ProductPriceRange{}; }, {"a", "c", "b", "d"}},
        {"brands", [](auto& q) { q.brandIds = {"br1", ""}; }, {"a"}},
        {"categories", [](auto& q) { q.categoryIds = {"c1"}; }, {"a", "b"}},
        {"suppliers", [](auto& q) { q.supplierIds = {"sup2"}; }, {"b"}},
        {"skus", [](auto& q) { q.skuIds = {"SKU1"}; }, {"a"}},
        {"empty unit lets unitless through", [](auto& q) { q.measurementUnitIds = {""}; }, {"c", "b", "d"}},
        {"free price only", [](auto& q) { q.showFreePrice = true; }, {"a"}},
        {"no free price", [](auto& q) { q.showFreePrice = false; }, {"c", "b", "d"}},
        {"scalable only", [](auto& q) { q.scalableOnly = true; }, {"a"}},
        {"excluded types", [](auto& q) { q.excludedProductTypeIds = {QString::fromLatin1(kProductTypeService)}; }, {"a", "b", "d"}},
        {"active stock", [](auto& q) { q.stockCondition = ProductStockCondition::active; }, {"a"}},
        {"zero active, simple only", [](auto& q) { q.stockCondition = ProductStockCondition::zeroActive; }, {"b"}},
        {"negative active, simple only", [](auto& q) { q.stockCondition = ProductStockCondition::negativeActive; }, {"d"}},
        {"empty sync filter matches nothing", [](auto& q) { q.syncFilter = ProductCatalogSyncFilter{}; }, {}},
        {"confirmed created here", [](auto& q) { q.syncFilter = ProductCatalogSyncFilter{{}, true}; }, {"d"}},
        {"sync statuses", [](auto& q) { q.syncFilter = ProductCatalogSyncFilter{{{"a", true}, {"b", false}, {"c", true}, {"c", false}}, false}; }, {"a"}},
        {"statuses or confirmed", [](auto& q) { q.syncFilter = ProductCatalogSyncFilter{{{"b", true}, {"d", false}}, true}; }, {"b"}},
    };
    // The sync cases depend on how statuses combine. The product c is listed with true and then
    // with false, and is not selected. In the last case d is confirmed and created here, but its
    // own false status keeps it out, so b alone remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductCatalogQuery q = base();
        c.set(q);
        EXPECT_EQ(ids(q), c.ids);
        // The count is built from the same query as the ids, so a filter that reached only one of
        // the two statements would show here.
        EXPECT_EQ(runTask(search->countCatalog(q)), c.ids.size());
    }
    // The temporary statuses do not outlive a read.
    const auto left = onDb(*db, [](sql::Session& s) { return s.scalar("select count(*) from temp.catalog_sync_statuses"); });
    ASSERT_TRUE(left);
    EXPECT_EQ(std::get<qint64>(*left), 0);
}

TEST_F(CatalogTest, SortKeys) {
    // Equal keys fall back to ascending id in both directions: c and d keep that order even when
    // descending. Products without a price come first when ascending, while those without a
    // supplier or category name come last. By retail price a precedes b both ways, as its 10 is
    // below b's 20 and its 30 above it.
    struct Case {
        ProductCatalogOrder order;
        bool descending;
        QStringList ids;
    } cases[] = {
        {ProductCatalogOrder::createdAt, true, {"d", "b", "c", "a"}},
        {ProductCatalogOrder::name, false, {"a", "c", "b", "d"}},  // byte order: capitals first
        {ProductCatalogOrder::brandName, false, {"a", "b", "c", "d"}},
        {ProductCatalogOrder::quantity, false, {"d", "c", "b", "a"}},
        {ProductCatalogOrder::retailPrice, false, {"c", "d", "a", "b"}},
        {ProductCatalogOrder::retailPrice, true, {"a", "b", "c", "d"}},
        {ProductCatalogOrder::supplierNames, false, {"b", "a", "c", "d"}},
        // "null" (a link without a name) ranks before "Фрукты,Apples" in code-unit order.
        {ProductCatalogOrder::categoryNames, false, {"b", "a", "c", "d"}},
        {ProductCatalogOrder::categoryNames, true, {"c", "d", "a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.order)) + (c.descending ? " desc" : ""));
        ProductCatalogQuery q;
        q.order = c.order;
        q.descending = c.descending;
        EXPECT_EQ(ids(q), c.ids);
    }
}

TEST_F(CatalogTest, PagesAreClampedAndBadArgumentsRefused) {
    ProductCatalogQuery q;
    q.order = ProductCatalogOrder::name;
    // Four visible products at three a page make two pages. Page 0 is read as page 1 and page 7 as
    // page 2, and the page actually read is reported back.
    struct Case {
        qint64 page;
        qint64 read;
        QStringList ids;
    } cases[] = {{0, 1, {"a", "c", "b"}}, {2, 2, {"d"}}, {7, 2, {"d"}}};
    for (const auto& c : cases) {
        const auto got = runTask(search->readCatalogPage(q, 3, c.page));
        EXPECT_EQ(got.total, 4);
        EXPECT_EQ(got.page, c.read);
        EXPECT_EQ(idsOf(got.products), c.ids);
    }
    // With no match there is still a page 1 to report, so a request for page 5 comes back as page
    // 1 with no products rather than page 0.
    q.search = "nothing like this";
    const auto empty = runTask(search->readCatalogPage(q, 3, 5));
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.page, 1);
    EXPECT_TRUE(empty.products.isEmpty());

    // ADD_FAILURE is needed because a read that throws nothing would otherwise skip the catch
    // block and let the test pass.
    try {
        runTask(search->readCatalogPage(q, 0, 1));
        ADD_FAILURE() << "a page of no cards was read";
    } catch (const CatalogArgumentError& e) {
        EXPECT_EQ(e.name, "limit");
        EXPECT_EQ(e.message, "a page holds at least one card");
        EXPECT_EQ(e.invalidValue, "0");
    }
    // The search text plays no part here: a fresh query asks for negative simple products without
    // saying which type is simple, and must be refused rather than counted as 0.
    ProductCatalogQuery noType;
    noType.stockCondition = ProductStockCondition::negativeActive;
    try {
        runTask(search->countCatalog(noType));
        ADD_FAILURE() << "a simple-type condition without a type was counted";
    } catch (const CatalogArgumentError& e) {
        EXPECT_EQ(e.name, "stockCondition");
        EXPECT_EQ(e.message, "asks for simple products, and names no simple type");
        EXPECT_EQ(e.invalidValue, "negativeActive");
    }
}

TEST_F(CatalogTest, SearchCatalogHydratesInCatalogueOrder) {
    // By creation date the order is a, c, b, d. Skipping one and taking two leaves c and b, and
    // the products must keep this order after their full content has been loaded.
    ProductCatalogQuery q;
    q.order = ProductCatalogOrder::createdAt;
    q.limit = 2;
    q.offset = 1;
    const auto got = runTask(search->searchCatalog(q));
    EXPECT_EQ(idsOf(got), (QStringList{"c", "b"}));
    EXPECT_EQ(got[1].categories.size(), 1);
}

TEST_F(CatalogTest, Statistics) {
    // The total quantity is signed, so d's -3 lowers it to 3. The tab figures split the signs
    // instead: allQuantity adds the positive rows, 5 + 1, and negativeQuantity gives the 3 as a
    // positive amount.
    ProductCatalogStatisticsQuery q;
    q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    const auto all = runTask(search->readCatalogStatistics(q));
    EXPECT_EQ(all.totalCount, 4);
    EXPECT_DOUBLE_EQ(all.totalQuantity, 5 + 1 + 0 - 3);                // simple products only
    EXPECT_DOUBLE_EQ(all.totalRetailPrice, 5 * 10 + 1 * 30 + 0 * 20);  // stock rows with a price row
    EXPECT_DOUBLE_EQ(all.totalSupplyPrice, 5 * 4);
    EXPECT_DOUBLE_EQ(all.allQuantity, 6);
    EXPECT_DOUBLE_EQ(all.activeQuantity, 6);
    EXPECT_DOUBLE_EQ(all.negativeQuantity, 3);  // the service's -2 is not counted
    EXPECT_EQ(all.zeroLeftCount, 1);
    EXPECT_EQ(all.scalableCount, 1);

    // The three shop settings act separately: the current shop selects the products listed, the
    // value shops limit the price sums, and the tab shops limit the tab figures. So the retail sum
    // is 5 * 10 from s1, although the listing is for s2.
    q.currentShopId = "s2";
    q.valueShopIds = {"s1"};
    q.tabShopIds = {"s2"};
    const auto shop = runTask(search->readCatalogStatistics(q));
    EXPECT_EQ(shop.totalCount, 2);                // a and c have stock in s2
    EXPECT_DOUBLE_EQ(shop.totalQuantity, 6);      // every shop of the listed simple products
    EXPECT_DOUBLE_EQ(shop.totalRetailPrice, 50);  // value shops only
    EXPECT_DOUBLE_EQ(shop.allQuantity, 1);
    EXPECT_DOUBLE_EQ(shop.negativeQuantity, 0);
    EXPECT_EQ(shop.zeroLeftCount, 0);

    // The shop settings are still in force. With nothing matching, each figure must be the default
    // one, so that an empty sum does not come back as something else.
    q.search = "no such product";
    EXPECT_EQ(runTask(search->readCatalogStatistics(q)), ProductCatalogStatistics{});
}

// The all, active, inactive and negative tabs add up the stock of simple products over the stock
// rows of the tab shops; the low-stock, zero and scales tabs count products. A current shop narrows
// the listed products only. The statement, the totals kept per shop and a word's kept product
// figures give the same figures.
TEST_F(CatalogTest, TabFiguresAreTheStockOfSimpleProductsInTheTabShops) {
    // The tray's units add up to 10 - 4 + 2 = 8. Of the 10 in s1, 7 are active and 3 inactive,
    // which is what separates the all tab from the active one.
    ProductSnapshot tray = product("e", "Egg tray", "bc-e");
    tray.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
    tray.shopStocks = {stock("s1", 7, 10), stock("s2", -4, -4), stock("s3", 2, 2)};
    tray.shopStocks[0].totalInactiveMeasurementValue = 3;
    // Two units left against a limit of 5 make the tray the one low-stock product in the data.
    tray.shopStocks[2].smallLeftMeasurementValue = 5;
    // The word "egg" finds this service too, so it is counted among the listed products, while its
    // 8, its 1 inactive and its -6 must stay out of the sums.
    ProductSnapshot delivery = product("f", "Egg delivery", "bc-f");
    delivery.product.productTypeId = QString::fromLatin1(kProductTypeService);
    delivery.shopStocks = {stock("s1", 8, 8), stock("s2", -6, -6)};
    delivery.shopStocks[0].totalInactiveMeasurementValue = 1;
    // A zero stock row on a product without a type: it is listed, but must not raise the zero tab
    // above the 1 that comes from b.
    ProductSnapshot powder = product("g", "Egg powder", "bc-g");  // no type at all
    powder.shopStocks = {stock("s3", 0, 0)};
    store({tray, delivery, powder});

    // The expected values below are filled in by position, so the field order here and in
    // figuresOf must stay the same. Exact comparison of doubles works because the sums are small
    // whole numbers.
    struct Figures {
        double all, active, inactive, negative;
        qint64 smallLeft, zeroLeft, scalable, listed;
        double units;
        bool operator==(const Figures&) const = default;
    };
    const auto figuresOf = [](const ProductCatalogStatistics& f) {
        return Figures{f.allQuantity, f.activeQuantity, f.inactiveQuantity, f.negativeQuantity, f.smallLeftCount,
                       f.zeroLeftCount, f.scalableCount, f.totalCount, f.totalQuantity};
    };
    const QStringList shops{"s1", "s2", "s3"};
    // Names the summary that has to be able to answer a case. With statement, nothing is asked of
    // the two kept ones. In these cases a kept summary is expected when the stock shops and the
    // tab shops are both named and equal.
    enum Path { statement,
                keptTotals,
                keptWord };
    const struct Case {
        const char* name;
        std::function<void(ProductCatalogStatisticsQuery&)> set;
        Figures expected;
        Path answeredBy;
    } cases[] = {
        // a 5 + 1 and the tray 10 + 2; a 5 + 1 and the tray 7 + 2; the tray's 3 (the delivery's 1
        // is a service's); d's 3 and the tray's 4 (not c's or the delivery's). Listed: a to g
        // without h; units a 6, b 0, d -3, the tray 8.
        {"every shop", [](auto&) {}, {18, 15, 3, 7, 1, 1, 1, 7, 11}, statement},
        {"every shop named", [&](auto& q) { q.tabShopIds = shops; }, {18, 15, 3, 7, 1, 1, 1, 7, 11}, statement},
        {"kept totals", [&](auto& q) { q.tabShopIds = q.stockShopIds = shops; }, {18, 15, 3, 7, 1, 1, 1, 7, 11}, keptTotals},
        // Only the rows in s2: a's 1, the tray's -4; a is scalable there.
        {"one tab shop", [](auto& q) { q.tabShopIds = {"s2"}; }, {1, 1, 0, 4, 0, 0, 1, 7, 11}, statement},
        // The tray and the powder have stock in s3; the tabs still count every matching product.
        {"current shop", [](auto& q) { q.currentShopId = "s3"; }, {18, 15, 3, 7, 1, 1, 1, 2, 8}, statement},
        {"current shop, kept totals", [&](auto& q) {
             q.tabShopIds = q.stockShopIds = shops;
             q.currentShopId = "s3";
         },
         {18, 15, 3, 7, 1, 1, 1, 2, 8},
         keptTotals},
        // The tray, the delivery and the powder.
        {"a word", [&](auto& q) {
             q.search = "egg";
             q.tabShopIds = q.stockShopIds = shops;
         },
         {12, 9, 3, 4, 1, 0, 0, 3, 8},
         keptWord},
        {"a word in the current shop", [&](auto& q) {
             q.search = "egg";
             q.tabShopIds = q.stockShopIds = shops;
             q.currentShopId = "s3";
         },
         {12, 9, 3, 4, 1, 0, 0, 2, 8},
         keptWord},
        {"a word in one tab shop", [](auto& q) {
             q.search = "egg";
             q.tabShopIds = {"s2"};
         },
         {0, 0, 0, 4, 0, 0, 0, 3, 8},
         statement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductCatalogStatisticsQuery q;
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        c.set(q);
        EXPECT_EQ(figuresOf(runTask(search->readCatalogStatistics(q))), c.expected);
        // Runs the three ways in one database call on the same query. The tables path leaves the
        // search index and kept figures aside, so it serves as the reference for the others.
        const auto byPath = onDb(*db, [&](sql::Session& s) {
            const auto kept = product_search_detail::keptStatistics(s, q);
            const auto word = product_search_detail::wordStatistics(s, q);
            return std::tuple(ProductSearchDao::statistics(s, q, SearchPath::tables), kept, word);
        });
        EXPECT_EQ(figuresOf(std::get<0>(byPath)), c.expected);
        const auto& kept = c.answeredBy == keptTotals ? std::get<1>(byPath) : std::get<2>(byPath);
        if (c.answeredBy != statement) {
            // A kept summary may decline a query by returning nothing, so its presence is checked
            // first. Without this, a summary that stopped answering would go unnoticed, as the
            // public read could still be right.
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(figuresOf(*kept), c.expected);
        }
    }
}

}  // namespace
}  // namespace tovix::test
