/*
 * Drives the product import repository against a real SQLite database and checks what each
 * operation leaves behind. The tests follow a receipt through its life: catalogue cards are
 * stored, a draft is opened, scans and edits build its lines, and acceptance moves quantities and
 * prices into the product's shop rows and queues an outbound operation. Results are read back
 * through the fixture's helpers, the repository's watches or plain SQL. Order matters throughout:
 * cards have to be stored before they are scanned, and line edits have to come before acceptance,
 * which closes the document.
 */
#include "product_import/product_import_fixture.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/product_pending_work.h"

#include "core/utils/extensions/decimal.h"
#include "core/utils/state_error.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using product_import::ProductImportColumn;
using product_import::ProductImportScanOutcome;

// Type ids for cards that a receipt cannot take in. Both kinds are used, so the scan lookup is
// checked to leave out kits as well as services.
const QString kService = QString::fromLatin1(kProductTypeService);
const QString kKit = QString::fromLatin1(kProductTypeKit);

// The expected name has two blanks inside it: the one stored after "Ann" and the one that joins
// the parts. Trimming touches the ends of the joined text, so the leading blank goes and the inner
// pair stays.
TEST_F(ProductImportRepoTest, DraftsTakeTheCompanysNextNumberAndTheCreatorsName) {
    runTask(db->userDao().put(UserSnapshot{.id = QStringLiteral("u1"), .firstName = QStringLiteral(" Ann "), .lastName = QStringLiteral("Lee")}));
    const auto first = runTask(repository->createDraft(QStringLiteral("Morning"), QStringLiteral("s2")));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.createdByName, "Ann  Lee") << "the parts joined by one blank, then trimmed";
    EXPECT_EQ(first.status, product_import::ProductImportStatus::draft);
    const auto second = runTask(repository->createDraft(QStringLiteral("Noon"), QStringLiteral("s2")));
    EXPECT_EQ(second.number, 2);
    // With number 2 deleted the highest number left is 1, so the next draft gets 2 again. A
    // counter that never steps back would give 3 here.
    EXPECT_TRUE(runTask(repository->deleteDraft(second.id)));
    EXPECT_EQ(runTask(repository->createDraft(QStringLiteral("Again"), QStringLiteral("s2"))).number, 2)
        << "the highest stored number plus one";
    EXPECT_EQ(document(first.id).companyId, "c1");
}

// The lookup first collects the cards with the scanned code, then drops the kinds that cannot be
// received. One card left is added, several are ambiguous, none left is notReceivable, and a code
// that no card has is unknown.
TEST_F(ProductImportRepoTest, ScansFindOneReceivableProductByItsCode) {
    auto shared = card("p-ab", "SHARED");
    shared.barcodes.push_back(ProductBarcodeTableData{.productId = QStringLiteral("p-ab"), .barcode = QStringLiteral("EXTRA")});
    // SHARED belongs to a product and a service, so one receivable card is left. TWIN belongs to
    // two receivable cards, and the repository must not choose between them.
    store({card("p1", "Tea-1"), shared, card("p-svc", "SHARED", kService), card("p2", "TWIN"), card("p3", "TWIN"),
           card("p-svc2", "SVC", kKit)});
    const QString id = draft();
    struct Case {
        const char* code;
        bool multipleBarcodes;
        ProductImportScanOutcome outcome;
        const char* name;
    };
    const Case cases[] = {
        {"tea-1", false, ProductImportScanOutcome::added, "Product p1"},     // letter case ignored
        {"SHARED", false, ProductImportScanOutcome::added, "Product p-ab"},  // the service product is left out
        {"TWIN", false, ProductImportScanOutcome::ambiguous, ""},
        {"SVC", false, ProductImportScanOutcome::notReceivable, ""},
        {"EXTRA", false, ProductImportScanOutcome::unknown, ""},  // an additional code only with the setting
        {"EXTRA", true, ProductImportScanOutcome::added, "Product p-ab"},
        {"NOPE", true, ProductImportScanOutcome::unknown, ""},
    };
    for (const auto& c : cases) {
        // The setting is written before each scan, so the two EXTRA cases differ in nothing else.
        // The repository has to see the new value without being built again.
        runTask(settings.storage->setMultipleBarcodesEnabled(c.multipleBarcodes));
        const auto scan = runTask(repository->addScannedCard(QString::fromLatin1(c.code), id));
        EXPECT_EQ(scan.outcome, c.outcome) << c.code;
        EXPECT_EQ(scan.productName, QString::fromLatin1(c.name)) << c.code;
    }
    // p-ab is reached once through SHARED and once through EXTRA, and both scans land on one line
    // with quantity 2. The code that was scanned plays no part in which line is raised.
    QMap<QString, double> quantities;
    for (const auto& l : lines(id)) quantities[l.productId] = l.measurementValue;
    EXPECT_EQ(quantities, (QMap<QString, double>{{"p1", 1}, {"p-ab", 2}}));
    // Three of the seven scans added something, and each of them raised the revision by one.
    // Ambiguous, unknown and not receivable scans must leave the document untouched, or it would
    // look changed without a change.
    EXPECT_EQ(document(id).localRevision, 3);
}

// The card has its own prices, 900 supply and 1200 retail, while its row for shop s1 has 1000 and
// 1500. The different figures show which source the new line was filled from.
TEST_F(ProductImportRepoTest, QuickScansAddUpAndKeepThePricesOfTheFirst) {
    auto tea = card("p1", "T1", {}, 900, 1200);
    tea.shopPrices = {price(QStringLiteral("s1"), 1500, 1000)};
    tea.suppliers = {ProductSupplierTableData{.productId = QStringLiteral("p1"), .supplierId = QStringLiteral("sup1"), .name = QStringLiteral("Acme")}};
    store({tea});
    const QString id = draft();
    // Eight scans in flight at once, as a scanner burst sends them.
    std::vector<QCoro::Task<product_import::ProductImportScanEntity>> scans;
    // A QCoro task starts running when it is called, so all eight scans are under way before the
    // first one is awaited. Awaiting each call inside this loop would never make them overlap.
    for (int i = 0; i < 8; ++i) scans.push_back(repository->addScannedCard(QStringLiteral("T1"), id));
    for (auto& s : scans) EXPECT_EQ(runTask(std::move(s)).outcome, ProductImportScanOutcome::added);
    const auto stored = lines(id);
    ASSERT_EQ(stored.size(), 1);
    // Reading the quantity and writing it back must not interleave between scans. If two scans
    // both read 3 and both wrote 4, the sum would end below 8; if two both found no line, there
    // could be a second one.
    EXPECT_EQ(stored[0].measurementValue, 8);
    EXPECT_EQ(stored[0].supplyPrice, 1000) << "the shop's price, not the product's own";
    EXPECT_EQ(stored[0].retailPrice, 1500);
    EXPECT_EQ(stored[0].supplierId, "sup1");
    EXPECT_EQ(document(id).localRevision, 8);
}

// A receipt is in the retail currency: a product whose supply price the editor kept in dollars
// comes onto it at the company's rate, scanned or only shown, so its line, mark-up and totals
// are in sums; accepted, the price stays in dollars, the receipt's sums taken back at the rate.
TEST_F(ProductImportRepoTest, AScannedProductKeptInDollarsComesInAtTheCompanysRate) {
    CompanyCurrencySnapshot currency;
    currency.companyId = QStringLiteral("c1");
    // One dollar is 12650 sums. The rate has to be stored before the first scan, because the line
    // takes its converted price at that moment.
    currency.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.0}};
    ASSERT_TRUE(runTask(db->companyCurrencyDao().replace(currency)));
    auto dollars = card("p1", "T1");
    // The arguments are shop, retail price and supply price, so this is 50000 retail and 3 supply.
    // The currencies set below make the 3 dollars while the 50000 stays in sums.
    auto shop = price(QStringLiteral("s1"), 50000, 3);
    shop.retailCurrency = QStringLiteral("UZS");
    shop.supplyCurrency = QStringLiteral("USD");
    auto sums = card("p2", "T2");
    auto own = price(QStringLiteral("s1"), 50000, 37000);
    own.retailCurrency = QStringLiteral("UZS");
    own.supplyCurrency = QStringLiteral("UZS");
    auto shown = card("p3", "T3");
    // The copy takes both currencies along, so p3 is a dollar product too, at 2 dollars. It is
    // never scanned, which leaves it as the row without a line in the page below.
    auto kept = shop;
    kept.supplyPrice = 2;
    shown.shopPrices = {kept};
    dollars.shopPrices = {shop};
    sums.shopPrices = {own};
    store({dollars, sums, shown});
    const QString id = draft();
    for (const char* code : {"T1", "T2"}) EXPECT_EQ(runTask(repository->addScannedCard(QString::fromLatin1(code), id)).outcome, ProductImportScanOutcome::added);
    QMap<QString, double> supply;
    for (const auto& l : lines(id)) supply[l.productId] = l.supplyPrice.value_or(0);
    // p1 comes in at 3 * 12650 = 37950 sums. p2 is already in sums and must pass through
    // unchanged; converting it as well would multiply 37000 by the rate.
    EXPECT_EQ(supply, (QMap<QString, double>{{"p1", 3 * 12650.0}, {"p2", 37000}}));
    product_import::ProductImportDraftQuery all;
    all.importId = id;
    all.shopId = QStringLiteral("s1");
    QMap<QString, double> shownSupply;
    for (const auto& row : firstValue(repository->watchDraftPage(all)).rows) shownSupply[row.productId] = row.supplyPrice.value_or(0);
    EXPECT_EQ(shownSupply, (QMap<QString, double>{{"p1", 3 * 12650.0}, {"p2", 37000}, {"p3", 2 * 12650.0}})) << "rows without a line too";
    // One unit of each scanned product gives 37950 + 37000 = 74950. p3 appears on the page but has
    // no line, so it adds nothing to the totals.
    EXPECT_DOUBLE_EQ(firstValue(repository->watchTotals(id)).totalSupplySum, 3 * 12650.0 + 37000);

    // 40 000 sums paid for the dollar product this time.
    ASSERT_TRUE(runTask(repository->changeLineSupplyPrice(id, QStringLiteral("p1"), 40000)));
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));
    const auto received = stored("p1").shopPrices.front();
    EXPECT_EQ(received.supplyCurrency, QStringLiteral("USD")) << "kept in the currency it was typed in";
    EXPECT_EQ(received.retailCurrency, QStringLiteral("UZS"));
    // The 40000 sums go back to about 3.162 dollars. The quotient has no short decimal form, so it
    // is compared within a tolerance, and so is the price that is multiplied up again from it
    // below.
    EXPECT_NEAR(received.supplyPrice.value_or(0), 40000 / 12650.0, 1e-9);
    const auto own2 = stored("p2").shopPrices.front();
    EXPECT_EQ(own2.supplyCurrency, QStringLiteral("UZS"));
    EXPECT_EQ(own2.supplyPrice, 37000);
    // Shown again in a new receipt, the dollar price comes to the same sums.
    const QString next = draft();
    // The same query is used again with another document, so shop and paging stay as they were and
    // the new draft is the one difference. It has no lines, hence the price comes from the
    // product's stored shop row.
    all.importId = next;
    for (const auto& row : firstValue(repository->watchDraftPage(all)).rows) {
        if (row.productId == QStringLiteral("p1")) {
            EXPECT_NEAR(row.supplyPrice.value_or(0), 40000, 1e-6);
        }
    }
}

// The row is read while the draft is empty and then goes stale when a scan adds a line. Writes
// made from it must change the fields that the user edited and not carry the old quantity back
// into the document.
TEST_F(ProductImportRepoTest, AWriteFromARowShownWithoutLineKeepsAQuantityScannedMeanwhile) {
    store({card("p1", "T1", {}, 100, 150)});
    const QString id = draft();
    const auto page = firstValue(repository->watchDraftPage({id, 10, 1, {}, QStringLiteral("s1"), {}, {}, {}}));
    ASSERT_EQ(page.rows.size(), 1);
    const auto row = page.rows[0];
    ASSERT_FALSE(row.line.has_value());
    ASSERT_EQ(runTask(repository->addScannedCard(QStringLiteral("T1"), id)).outcome, ProductImportScanOutcome::added);

    // The row showed no quantity, and 0 is passed along with the edited supply price of 120. Taken
    // as a new quantity, that 0 would wipe out the unit scanned in between.
    EXPECT_TRUE(runTask(repository->putLine(id, 0, row.retailPrice, row, row.supplierId, 120)));
    auto stored = lines(id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].measurementValue, 1) << "the scanned unit stays";
    EXPECT_EQ(stored[0].supplyPrice, 120);
    const qint64 revision = document(id).localRevision;
    // These values are the ones the row showed, so none of them counts as an edit, even though the
    // stored supply price is now 120 and the row still says 100. The comparison is with the shown
    // row, not with the stored line.
    EXPECT_TRUE(runTask(repository->putLine(id, 0, row.retailPrice, row, row.supplierId, row.supplyPrice)));
    EXPECT_EQ(document(id).localRevision, revision) << "nothing changed, nothing written";
}

TEST_F(ProductImportRepoTest, LineWritesRefuseADocumentThatIsNoLongerADraft) {
    store({card("p1", "T1", {}, 100, 150), card("p2", "T2")});
    const QString id = draft();
    ASSERT_EQ(runTask(repository->addScannedCard(QStringLiteral("T1"), id)).outcome, ProductImportScanOutcome::added);
    EXPECT_TRUE(runTask(repository->deleteLine(id, QStringLiteral("p2")))) << "no line: still answered true";
    // Deleting a missing line reaches the wanted state and counts as done, but a quantity has
    // nothing to be written to. changeLineQuantity does not create a line for p2.
    EXPECT_FALSE(runTask(repository->changeLineQuantity(id, 3, QStringLiteral("p2"))));
    // From here on the document is accepted. Scans and added cards report refused, the other
    // writes answer false, and none of them throws, so a caller has to look at the result.
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));
    EXPECT_EQ(runTask(repository->addScannedCard(QStringLiteral("T1"), id)).outcome, ProductImportScanOutcome::refused);
    EXPECT_EQ(runTask(repository->addCard(id, QStringLiteral("p1"))).outcome, ProductImportScanOutcome::refused);
    EXPECT_FALSE(runTask(repository->changeLineQuantity(id, 3, QStringLiteral("p1"))));
    EXPECT_FALSE(runTask(repository->applySupplierToLines(id, QStringLiteral("x"))));
    EXPECT_FALSE(runTask(repository->applyMarkupToLines(id, 10)));
    EXPECT_FALSE(runTask(repository->deleteLine(id, QStringLiteral("p1"))));
    EXPECT_FALSE(runTask(repository->updateHeader(id, QStringLiteral("New"), QStringLiteral("s1"))));
    EXPECT_FALSE(runTask(repository->deleteDraft(id)));
    EXPECT_EQ(lines(id).size(), 1);
}

// The first part checks the arithmetic on its own and the second part checks that the repository
// uses it with the company's precision. The cases include values whose decimal product ends
// exactly in a half, where binary multiplication can fall just below it.
TEST_F(ProductImportRepoTest, MarkUpRoundsHalvesAwayFromZeroOnTheDecimalValue) {
    struct Case {
        double supply;
        double percent;
        int places;
        double retail;
    };
    const Case cases[] = {
        {1000, 25, 0, 1250}, {0.333, 10, 2, 0.37}, {2.05, 10, 2, 2.26},  // 2.255 exactly; the binary product is 2.2549...
        {0.67, 50, 2, 1.01},                                             // 1.005
        {2.05, -10, 2, 1.85},                                            // 1.845
        {10, 12.5, 0, 11},                                               // 11.25
        {-3, 50, 0, -5},                                                 // -4.5, away from zero
    };
    // The doubles are compared exactly on purpose. The result has to be the double closest to the
    // rounded decimal, so that a stored price equals the same price typed in by hand.
    for (const auto& c : cases) EXPECT_EQ(decimal::markedUp(c.supply, c.percent, c.places), c.retail) << c.supply << " + " << c.percent << "%";

    store({card("p1", "T1", {}, 2.05), card("p2", "T2")});
    const QString id = draft();
    EXPECT_FALSE(runTask(repository->applyMarkupToLines(id, 10))) << "a draft without lines";
    ASSERT_EQ(runTask(repository->addScannedCard(QStringLiteral("T1"), id)).outcome, ProductImportScanOutcome::added);
    ASSERT_EQ(runTask(repository->addScannedCard(QStringLiteral("T2"), id)).outcome, ProductImportScanOutcome::added);
    EXPECT_TRUE(runTask(repository->applyMarkupToLines(id, 10)));
    // The optional keeps a line without a retail price apart from one priced at zero. T2 has no
    // supply price, and a mark-up on a missing price must not turn into 0.
    QMap<QString, std::optional<double>> retail;
    for (const auto& l : lines(id)) retail[l.productId] = l.retailPrice;
    EXPECT_EQ(retail["p1"], 2.26) << "retail precision 2";
    EXPECT_EQ(retail["p2"], std::nullopt) << "no supply price, no mark-up";
}

TEST_F(ProductImportRepoTest, AcceptanceReceivesStockAndPricesAndQueuesTheNewRevision) {
    auto tea = card("p1", "T1");
    // The stock arguments are shop, active quantity and total quantity. The row of s1 is second on
    // purpose: the receipt must find its row by shop and not take the first one.
    tea.shopStocks = {stock(QStringLiteral("s2"), 4, 4), stock(QStringLiteral("s1"), 3, 7)};
    tea.shopPrices = {price(QStringLiteral("s1"), 100, 80)};
    auto milk = card("p2", "T2");
    // Milk has stock in s2 and no row at all for s1, and it has no shop price either. Acceptance
    // therefore has to create both rows for the receiving shop.
    milk.shopStocks = {stock(QStringLiteral("s2"), 1)};
    store({tea, milk, card("p3", "T3")});
    const QString id = draft();
    for (const char* code : {"T1", "T1", "T1", "T1", "T1", "T2", "T3"}) runTask(repository->addScannedCard(QString::fromLatin1(code), id));
    ASSERT_TRUE(runTask(repository->changeLineRetailPrice(id, QStringLiteral("p1"), 120)));
    ASSERT_TRUE(runTask(repository->changeLineSupplyPrice(id, QStringLiteral("p2"), 50)));
    // A quantity of zero keeps the line in the draft, and acceptance removes it. That is why three
    // products are scanned, two lines remain, and p3 ends without a stock row.
    ASSERT_TRUE(runTask(repository->changeLineQuantity(id, 0, QStringLiteral("p3"))));
    const qint64 revision = document(id).localRevision;
    std::optional<double> watched;
    // The size check guards the index: the callback reads the second stock row, which is the one
    // for s1. The variable stays empty until a first value has come.
    auto card = products->watch(QStringLiteral("p1")).listen([&](const std::optional<ProductSnapshot>& p) {
        if (p && p->shopStocks.size() > 1) watched = p->shopStocks[1].totalActiveMeasurementValue;
    });
    // Waiting for the old stock of 3 first makes sure that the watch is running. Without it, a
    // watch that started late could read 8 as its first value and hide a missing notification.
    ASSERT_TRUE(waitUntil([&] { return watched == 3; }));

    ASSERT_TRUE(runTask(repository->acceptDraft(id)));
    EXPECT_TRUE(waitUntil([&] { return watched == 8; })) << "a watcher of the product hears of its new stock";
    const auto doc = document(id);
    EXPECT_EQ(doc.status, "accepted");
    // Acceptance raises the revision once for the whole document, however many lines and products
    // it touches.
    EXPECT_EQ(doc.localRevision, revision + 1);
    EXPECT_EQ(lines(id).size(), 2) << "the zero line is gone";

    const auto t = stored("p1");
    // Five units were scanned, so active stock goes from 3 to 8 and the total from 7 to 12. The
    // gap of 4 between the two figures must stay as it was.
    EXPECT_EQ(t.shopStocks[1].totalActiveMeasurementValue, 8);
    EXPECT_EQ(t.shopStocks[1].totalMeasurementValue, 12) << "the shop's total takes the goods too, beside the 4 held by sales";
    EXPECT_EQ(t.shopStocks[0].totalActiveMeasurementValue, 4) << "another shop's stock stays";
    EXPECT_EQ(t.shopPrices[0].retailPrice, 120);
    // Just the retail price was edited on this line, so the supply price of 80 comes through
    // acceptance unchanged.
    EXPECT_EQ(t.shopPrices[0].supplyPrice, 80);
    const auto m = stored("p2");
    ASSERT_EQ(m.shopStocks.size(), 2);
    EXPECT_EQ(m.shopStocks[1].shopId, "s1");
    EXPECT_EQ(m.shopStocks[1].totalActiveMeasurementValue, 1);
    EXPECT_EQ(m.shopStocks[1].totalMeasurementValue, 1);
    EXPECT_EQ(m.shopStocks[1].smallLeftMeasurementValue, 0);
    ASSERT_EQ(m.shopPrices.size(), 1);
    EXPECT_EQ(m.shopPrices[0].supplyPrice, 50);
    EXPECT_EQ(m.shopPrices[0].retailPrice, std::nullopt);
    EXPECT_TRUE(stored("p3").shopStocks.isEmpty());

    const std::string key = "product-import:accept:" + id.toStdString();
    // The queued operation carries the revision that acceptance made, not the one before it, and
    // names the document. The key is built from the document id, so a document has one acceptance
    // operation.
    EXPECT_EQ(one("SELECT source_revision || '|' || entity_id FROM outbound_operations WHERE deduplication_key = '" + key + "'"),
              std::to_string(revision + 1) + "|" + id.toStdString());
    // A second acceptance must change nothing: the call is refused, no second operation is queued,
    // and the stock stays at 8 and does not become 13.
    EXPECT_FALSE(runTask(repository->acceptDraft(id))) << "accepted once";
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations WHERE deduplication_key = '" + key + "'"), "1");
    EXPECT_EQ(stored("p1").shopStocks[1].totalActiveMeasurementValue, 8);
}

// The catalogue's tabs count a receipt as soon as it is accepted, for a card made for an unknown
// barcode of the receipt (nothing in stock in either shop) and for a product already in stock: the
// "all" tab is never below the "in stock" one, and each tab's figure is what its list holds. The
// statement, the totals kept per shop and a searched word's figures agree.
TEST_F(ProductImportRepoTest, TheCatalogueTabsCountAReceiptAtOnce) {
    const QString simple = QString::fromLatin1(kProductTypeProduct);
    auto fresh = card("p-new", "4780000999995", simple);
    fresh.shopStocks = {stock(QStringLiteral("s1"), 0, 0), stock(QStringLiteral("s2"), 0, 0)};
    auto known = card("p-old", "4780000111110", simple);
    known.shopStocks = {stock(QStringLiteral("s1"), 160, 160)};
    store({fresh, known});
    const QString id = draft();
    // The new card goes from 0 to 3 and the known one from 160 to 162, which makes the 165
    // expected for the whole catalogue.
    for (int i = 0; i < 3; ++i) runTask(repository->addScannedCard(QStringLiteral("4780000999995"), id));
    for (int i = 0; i < 2; ++i) runTask(repository->addScannedCard(QStringLiteral("4780000111110"), id));
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));

    auto& search = productSearchDaoOf(*db);
    const QStringList shops{QStringLiteral("s1"), QStringLiteral("s2")};
    // Counts what a tab lists by running the list's own query with the same shops, type and search
    // text. The statistics come from another statement, so comparing the two catches conditions
    // that have drifted apart.
    const auto listed = [&](const QString& text, ProductStockCondition condition) {
        ProductCatalogQuery q;
        q.search = text;
        q.stockShopIds = shops;
        q.simpleProductTypeId = simple;
        q.stockCondition = condition;
        return runTask(search.searchCatalogIds(q)).size();
    };
    struct Case {
        const char* name;
        QString search;
        double all, active;
    };
    const Case cases[] = {{"the whole catalogue", {}, 165, 165}, {"the new card's barcode", QStringLiteral("4780000999995"), 3, 3}, {"the known product's barcode", QStringLiteral("4780000111110"), 162, 162}};
    for (const auto& c : cases) {
        ProductCatalogStatisticsQuery q;
        q.search = c.search;
        q.stockShopIds = shops;
        q.tabShopIds = shops;
        q.currentShopId = QStringLiteral("s1");
        q.simpleProductTypeId = simple;
        const auto figures = runTask(search.readCatalogStatistics(q));
        EXPECT_EQ(figures.allQuantity, c.all) << c.name;
        EXPECT_EQ(figures.activeQuantity, c.active) << c.name;
        EXPECT_EQ(figures.zeroLeftCount, listed(c.search, ProductStockCondition::zeroActive)) << c.name << ": the new card has none in s2";
        EXPECT_EQ(figures.smallLeftCount, listed(c.search, ProductStockCondition::smallLeft)) << c.name;
        EXPECT_EQ(figures.totalQuantity, c.all) << c.name;
        // The kept totals are held per shop and know nothing of a search text, so they are
        // compared in the unfiltered case. There the whole set of figures has to be equal.
        if (c.search.isEmpty()) {
            const auto kept = runTask(search.readKeptCatalogStatistics(q));
            ASSERT_TRUE(kept) << "the unfiltered figures come from the totals kept per shop";
            EXPECT_EQ(*kept, figures);
        }
    }
    const auto card = stored("p-new");
    EXPECT_EQ(card.shopStocks[0].totalActiveMeasurementValue, 3);
    EXPECT_EQ(card.shopStocks[0].totalMeasurementValue, 3);
}

// A percentage promotion's price follows a retail price that a receipt changes: 15 % off the new
// price, in the receiving shop only; another kind of promotion keeps its price, and so does a line
// that changes no retail price.
TEST_F(ProductImportRepoTest, APercentagePromotionFollowsTheRetailPriceAReceiptSets) {
    const auto promo = [](const QString& product, const QString& shop, const QString& type, double value) {
        ProductPromoTableData p;
        p.productId = product;
        p.shopId = shop;
        p.promoId = QStringLiteral("promo-") + type;
        p.name = type;
        p.discountType = type;
        p.discountValue = value;
        return p;
    };
    // The row is taken by value, so each call returns its own copy and the same price can be set
    // up for several shops.
    const auto promoted = [](ProductShopPriceTableData row, double promoPrice) {
        row.promoPrice = promoPrice;
        return row;
    };
    auto tea = card("p1", "T1");
    tea.shopStocks = {stock(QStringLiteral("s1"), 1, 1)};
    // The stored 208300 is not the plain result of the percentage, since 85 % of 245000 is 208250.
    // A needless recalculation of the row for s2 would therefore show up as a changed price.
    tea.shopPrices = {promoted(price(QStringLiteral("s1"), 245000, 200000), 208300), promoted(price(QStringLiteral("s2"), 245000, 200000), 208300)};
    tea.promos = {promo("p1", "s1", "PERCENT", 15), promo("p1", "s2", "PERCENT", 15)};
    auto milk = card("p2", "T2");
    milk.shopPrices = {promoted(price(QStringLiteral("s1"), 10000, 8000), 9000)};
    milk.promos = {promo("p2", "s1", "FIXED", 9000)};
    auto bread = card("p3", "T3");
    // 85 % of 5000 is 4250 and the stored promotion price is 4300, so recalculating it on a change
    // of the supply price alone would be visible here too.
    bread.shopPrices = {promoted(price(QStringLiteral("s1"), 5000, 4000), 4300)};
    bread.promos = {promo("p3", "s1", "PERCENT", 15)};
    store({tea, milk, bread});
    const QString id = draft();
    for (const char* code : {"T1", "T2", "T3"}) runTask(repository->addScannedCard(QString::fromLatin1(code), id));
    ASSERT_TRUE(runTask(repository->changeLineRetailPrice(id, QStringLiteral("p1"), 250000)));
    ASSERT_TRUE(runTask(repository->changeLineRetailPrice(id, QStringLiteral("p2"), 12000)));
    ASSERT_TRUE(runTask(repository->changeLineSupplyPrice(id, QStringLiteral("p3"), 4100)));
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));

    const auto t = stored("p1");
    EXPECT_EQ(t.shopPrices[0].retailPrice, 250000);
    // 250000 * 0.85 = 212500, worked out from the retail price of the receipt and not by scaling
    // the old promotion price, which would carry its rounding along.
    EXPECT_EQ(t.shopPrices[0].promoPrice, 212500) << "15 % off the new price";
    EXPECT_EQ(t.shopPrices[1].promoPrice, 208300) << "another shop's price stays";
    EXPECT_EQ(stored("p2").shopPrices[0].promoPrice, 9000) << "a fixed promotion price stays";
    EXPECT_EQ(stored("p3").shopPrices[0].promoPrice, 4300) << "the same retail price: the server's promotion price stays";
    EXPECT_EQ(stored("p3").shopPrices[0].supplyPrice, 4100);
}

// The next product sync must not put back the prices and stock a receipt set before the server
// has the receipt: the product is unsent local work until the upload is confirmed, as a product
// created here is. Afterwards the server's copy is taken whole.
TEST_F(ProductImportRepoTest, AnAcceptedReceiptsPricesAndStockOutliveServerPagesUntilItsUploadIsConfirmed) {
    // Gives the product store a way to ask which products of a page have queued work. It has to be
    // set before the server page arrives, because addBulk is where local rows are kept or
    // replaced.
    products->setPendingMutationsAmong(&queuedProductWorkAmong);
    auto tea = card("p1", "T1");
    // Both cards are marked as known to the server, so they differ in the receipt alone. p1 must
    // be kept because of the queued acceptance and p2 must be replaced.
    tea.product.serverConfirmedAtMs = 1;
    tea.shopStocks = {stock(QStringLiteral("s1"), 3)};
    tea.shopPrices = {price(QStringLiteral("s1"), 51000, 36700)};
    auto other = card("p2", "T2");
    other.product.serverConfirmedAtMs = 1;
    store({tea, other});
    const QString id = draft();
    for (int i = 0; i < 2; ++i) runTask(repository->addScannedCard(QStringLiteral("T1"), id));
    ASSERT_TRUE(runTask(repository->changeLineSupplyPrice(id, QStringLiteral("p1"), 40000)));
    ASSERT_TRUE(runTask(repository->changeLineRetailPrice(id, QStringLiteral("p1"), 56000)));
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));

    // The server's page as it was before the receipt.
    auto page = [](const ProductSnapshot& p, const QString& name) {
        ProductSnapshot out = p;
        out.product.name = name;
        return out;
    };
    ASSERT_TRUE(runTask(products->addBulk({page(tea, QStringLiteral("Tea from the server")), page(other, QStringLiteral("Milk from the server"))})));
    auto kept = stored("p1");
    EXPECT_EQ(kept.shopPrices[0].retailPrice, 56000);
    EXPECT_EQ(kept.shopPrices[0].supplyPrice, 40000);
    EXPECT_EQ(kept.shopStocks[0].totalActiveMeasurementValue, 5);
    EXPECT_EQ(stored("p2").product.name, QStringLiteral("Milk from the server")) << "a product of no receipt takes the page";

    // Confirmed: the server's copy, with the receipt in it, replaces the local one.
    const std::string key = "product-import:accept:" + id.toStdString();
    // The status is set by hand in place of a real upload. The queued row stays in the table, so
    // the product is released by the status and not by the row being gone.
    onDb(*db, [key](sql::Session& s) { s.execute("UPDATE outbound_operations SET status = 'succeeded' WHERE deduplication_key = ?", QString::fromStdString(key)); });
    auto after = page(tea, QStringLiteral("Tea from the server"));
    after.shopPrices = {price(QStringLiteral("s1"), 56000, 40000)};
    after.shopStocks = {stock(QStringLiteral("s1"), 5)};
    // The local row never had a wholesale price. Finding it afterwards shows that the server's
    // price row was taken over, which the retail and supply prices could not show because they
    // match the receipt's.
    after.shopPrices[0].wholesalePrice = 50000;
    ASSERT_TRUE(runTask(products->addBulk({after})));
    EXPECT_EQ(stored("p1").product.name, QStringLiteral("Tea from the server"));
    EXPECT_EQ(stored("p1").shopPrices[0].wholesalePrice, 50000);
}

TEST_F(ProductImportRepoTest, AFailureOnTheSecondProductRollsBackTheWholeAcceptance) {
    store({card("p1", "T1"), card("p2", "T2"), card("p3", "T3")});
    const QString id = draft();
    for (const char* code : {"T1", "T2", "T3"}) runTask(repository->addScannedCard(QString::fromLatin1(code), id));
    // The second product's stock cannot be written once the first one's is.
    onDb(*db, [](sql::Session& s) {
        // The trigger fires for p2 once p1 has a stock row, so the failure comes after real work
        // was done. ABORT undoes the failing statement alone; the rest has to go through the
        // rollback of the transaction. A TEMP trigger lives on its own connection, hence onDb and
        // not a separate RawDb.
        s.exec("CREATE TEMP TRIGGER fail_second BEFORE INSERT ON product_shop_stocks WHEN NEW.product_id = 'p2' AND EXISTS "
               "(SELECT 1 FROM product_shop_stocks WHERE product_id = 'p1') BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    EXPECT_THROW(runTask(repository->acceptDraft(id)), std::runtime_error);
    EXPECT_TRUE(stored("p1").shopStocks.isEmpty()) << "the first product's stock went back too";
    EXPECT_EQ(document(id).status, "draft");
    EXPECT_EQ(lines(id).size(), 3);
    // The outbound operation belongs to the same transaction. If it outlived the rollback, a
    // receipt that is still a draft here would be sent as accepted.
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations"), "0");
}

TEST_F(ProductImportRepoTest, ALineWhoseProductLeftTheCatalogueIsLoggedAndSkipped) {
    auto tea = card("p1", "T1");
    tea.shopPrices = {price(QStringLiteral("s1"), 100, 70)};
    store({tea});
    const QString id = draft();
    RawDb raw(dbPath());
    const std::string doc = id.toStdString();
    // The lines are written with plain SQL, because a scan cannot make a line for a product that
    // the catalogue does not have. Their prices differ from the card's 100 and 70, so the prices
    // after acceptance must come from the line.
    ASSERT_EQ(raw.exec("INSERT INTO product_import_items (id, import_id, product_id, measurement_value, supply_price, retail_price, product_name, sku, barcode) VALUES "
                       "('l1', '" +
                       doc + "', 'p1', 2, 60, 12000, 'Tea', '', 'T1'),"
                             "('l3', '" +
                       doc + "', 'gone', 4, NULL, NULL, 'Gone', '', 'G')"),
              "");
    // The capture has to exist before acceptance, since the message is written while the lines are
    // being worked through.
    LogCapture log;
    ASSERT_TRUE(runTask(repository->acceptDraft(id)));
    const auto t = stored("p1");
    ASSERT_EQ(t.shopStocks.size(), 1);
    EXPECT_EQ(t.shopStocks[0].totalActiveMeasurementValue, 2);
    EXPECT_EQ(t.shopPrices[0].retailPrice, 12000);
    EXPECT_EQ(t.shopPrices[0].supplyPrice, 60);
    EXPECT_TRUE(log.contains(QStringLiteral("ProductImportRepository: card gone of import ") + id + QStringLiteral(" is not in the catalogue")));
    EXPECT_EQ(lines(id).size(), 2) << "the line stays in the accepted document";
}

TEST_F(ProductImportRepoTest, HiddenColumnsRoundTripPerCompanyAndTillShop) {
    runTask(repository->saveHiddenColumns({ProductImportColumn::markup, ProductImportColumn::supplier}));
    EXPECT_EQ(runTask(repository->getHiddenColumns()), (QSet<ProductImportColumn>{ProductImportColumn::markup, ProductImportColumn::supplier}));
    // The row goes to company c1 and shop s1, the pair in use, so it is read together with the two
    // real names. The size staying at 2 shows that it was skipped and not that it belonged
    // elsewhere.
    RawDb(dbPath()).exec("INSERT INTO product_import_hidden_columns (company_id, shop_id, column_name) VALUES ('c1', 's1', 'colour')");
    EXPECT_EQ(runTask(repository->getHiddenColumns()).size(), 2) << "an unknown stored name is ignored";
    // Another till shop has no stored columns, so nothing is hidden there. The repository has to
    // read the current shop on each call and not keep the first one.
    runTask(settings.storage->setCurrentShopId(QStringLiteral("s9")));
    EXPECT_TRUE(runTask(repository->getHiddenColumns()).isEmpty());
}

TEST_F(ProductImportRepoTest, PriceTagsFollowTheLinesToReceive) {
    auto gone = card("p2", "T2");
    store({card("p1", "T1"), gone});
    const QString id = draft();
    for (const char* code : {"T1", "T2"}) runTask(repository->addScannedCard(QString::fromLatin1(code), id));
    // Adds p1 a second time, after its scan. Tags follow lines and not units, so one tag is still
    // expected for it.
    runTask(repository->addCard(id, QStringLiteral("p1")));
    // Removes the product behind an existing line. A tag needs the product's data, so the line of
    // p2 drops out of the result and does not fail the whole read.
    onDb(*db, [](sql::Session& s) { ProductDao::deleteById(s, QStringLiteral("p2")); });
    const auto tags = runTask(repository->readPriceTagProducts(id));
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags[0].id, "p1");
    EXPECT_EQ(tags[0].name, "Product p1");
}

}  // namespace
}  // namespace tovix::test
