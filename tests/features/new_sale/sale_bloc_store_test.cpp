/*
 * Runs the sale controller on the real sale repository and catalogue lookups over a database, with
 * fakes left for the reference data and the discount limits. The fixture stores two products and
 * an active label scale, loads the user and opens an order, so a test starts with a sale ready for
 * goods. Tests add events to the controller or ask the lookup directly, then compare the state
 * with what is read back from the store. Events finish asynchronously, so a test waits for their
 * effect before it reads.
 */
#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// The controller over the real sale store and catalogue lookups on a database file.
class SaleBlocStoreTest : public SaleStoreTest {
protected:
    // The order matters. The base set-up comes first because the code below uses the inherited
    // store, products and the scale follow, and the user and the order come last because their
    // events already work on that data.
    void SetUp() override {
        SaleStoreTest::SetUp();
        auto tea = stocked(QStringLiteral("p1"), 100, 10);
        tea.product.barcode = QStringLiteral("4600001");
        putProduct(tea);
        // Sold by weight. Both scale numbers are 123, the product digits carried by the labels in
        // the weight test.
        auto cheese = stocked(QStringLiteral("p2"), 50, 10);
        cheese.product.isScalable = true;
        cheese.product.scaleCode = 123;
        cheese.product.scalePlu = 123;
        putProduct(cheese);
        ApplicationTableData scales;
        scales.id = QString::fromLatin1(ApplicationDao::kLabelScaleApplicationId);
        scales.appCompanyStatus = 1;
        ApplicationDao apps(*db);
        // replaceAll sets the whole list of applications. Status 1 makes the label scale active,
        // and a later test passes an empty list to switch it off.
        runTask(apps.replaceAll({scales}));

        reference = std::make_shared<FakeReference>();
        reference->self.id = kCashier;
        reference->self.currentShopId = kShop;
        // Kept in the fixture as well, so that tests can question the very lookup the controller
        // uses.
        lookup = std::make_shared<SaleLookupRepositoryImpl>(db, storage, client);
        SaleBlocDeps deps;
        deps.sales = std::make_shared<SaleRepositoryImpl>(client);
        deps.lookup = lookup;
        deps.reference = reference;
        deps.discountLimits = std::make_shared<FakeDiscountLimits>();
        deps.storage = storage;
        bloc = std::make_unique<SaleBloc>(std::move(deps));
        bloc->add(GetUserSelfEvent{false});
        bloc->add(CreateOrderEvent{QStringLiteral("cb1"), kShop, QStringLiteral("h1")});
        // Both events have to be finished: the order must exist before its id is read below, and
        // the tests rely on a known user. A failed assertion here keeps the test body from
        // running.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().createOrderStatus == SubmissionStatus::success && bloc->state().user.id; }));
        orderId = *bloc->state().order.orderId;
    }
    // The controller goes first because it uses the lookup and the storage, then the lookup, and
    // only then the base fixture they were built on.
    void TearDown() override {
        bloc.reset();
        lookup.reset();
        SaleStoreTest::TearDown();
    }
    // Reads the order again on each call, so it can be polled in waitUntil. Lines of the same
    // product are added up. A missing order, a missing line and a line without a quantity all give
    // 0.
    double storedQuantity(const QString& productId) {
        const auto order = read(orderId);
        double sum = 0;
        if (order && order->orderDetail && order->orderDetail->orderItems) {
            for (const auto& l : *order->orderDetail->orderItems) {
                if (l.productId == productId) sum += l.measurementValue.value_or(0);
            }
        }
        return sum;
    }

    std::shared_ptr<FakeReference> reference;
    std::shared_ptr<SaleLookupRepositoryImpl> lookup;
    std::unique_ptr<SaleBloc> bloc;
    QString orderId;
};

// The three scans are queued without waiting in between. Each has to build on the quantity left by
// the one before: 1, 2, 3. If two of them started from the same old quantity, the line would stop
// short of 3 and the wait would fail.
TEST_F(SaleBlocStoreTest, ScansRacingThroughTheStoreAddUp) {
    for (int i = 0; i < 3; ++i) bloc->add(AddByBarcode{QStringLiteral("4600001")});
    ASSERT_TRUE(waitUntil([&] {
        const auto* line = bloc->state().order.items.find(QStringLiteral("p1"));
        return line && line->measurementValue == Number(3.0);
    }));
    EXPECT_DOUBLE_EQ(storedQuantity(QStringLiteral("p1")), 3);
    EXPECT_EQ(bloc->state().orderActionStatus, SubmissionStatus::success);
}

// The labels carry product 00123 followed by the weight in grams: 00456 is 0.456 and 01000 is
// 1.000, together 1.456. The last digit adds nothing to the weight.
TEST_F(SaleBlocStoreTest, AWeightLabelAddsItsWeightToTheScalableProduct) {
    bloc->add(AddByBarcode{QStringLiteral("2000123004567")});
    bloc->add(AddByBarcode{QStringLiteral("2000123010007")});
    // Neither label alone passes this limit, as they give 0.456 and exactly 1. A stored quantity
    // above 1 therefore means both have been written.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.items.contains(QStringLiteral("p2")) && storedQuantity(QStringLiteral("p2")) > 1; }));
    EXPECT_NEAR(storedQuantity(QStringLiteral("p2")), 1.456, 1e-9);
}

TEST_F(SaleBlocStoreTest, ScanLookupsCarryTheCartLineAndFollowTheStockRule) {
    // The scan's single read answers what its lookups answer one by one.
    const auto sameAsTheTwoLookups = [&](const QString& code) {
        const SaleBarcodeScan once = runTask(lookup->scanBarcode(code, orderId, kShop));
        // The qualified name skips the override and runs the base class's scanBarcode on the same
        // object, which gives the reference answer for the combined read.
        const SaleBarcodeScan apart = runTask(lookup->SaleLookupRepository::scanBarcode(code, orderId, kShop));
        EXPECT_EQ(once.all, apart.all) << code.toStdString();
        for (const auto& [mine, theirs] : {std::pair{&once.byMain, &apart.byMain}, std::pair{&once.byAdditional, &apart.byAdditional}}) {
            EXPECT_EQ(mine->products, theirs->products) << code.toStdString();
            EXPECT_EQ(mine->item, theirs->item) << code.toStdString();
        }
        EXPECT_EQ(once.scalesActive, apart.scalesActive);
    };
    sameAsTheTwoLookups(QStringLiteral("4600001"));
    bloc->add(AddItemEvent{QStringLiteral("p1"), 2, 10, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 2; }));
    // The same code again, now with the product in the cart, so the cart line is part of the
    // comparison.
    sameAsTheTwoLookups(QStringLiteral("4600001"));
    sameAsTheTwoLookups(QStringLiteral("nothing"));
    const auto hit = runTask(lookup->searchByBarcode(QStringLiteral("4600001"), orderId, kShop));
    ASSERT_TRUE(hit.item);
    EXPECT_EQ(hit.item->measurementValue, Number(2.0));
    EXPECT_EQ(hit.item->price, Number(100.0));
    ASSERT_EQ(hit.products.size(), 1);
    EXPECT_EQ(hit.products[0].retailPrice, 100.0);
    EXPECT_EQ(hit.products[0].totalActiveMeasurementValue, 10.0);

    // A product with a stock of 0 and a barcode in capitals, to separate the stock rule from the
    // matching of the code.
    auto empty = stocked(QStringLiteral("p3"), 5, 0);
    empty.product.barcode = QStringLiteral("ABC-9");
    putProduct(empty);
    EXPECT_TRUE(runTask(lookup->searchByBarcode(QStringLiteral("abc-9"), orderId, kShop)).products.isEmpty()) << "no stock: not for sale";
    EXPECT_EQ(runTask(lookup->getByBarcode(QStringLiteral("abc-9"), kShop)).size(), 1) << "letter case ignored, no stock filter";
    sameAsTheTwoLookups(QStringLiteral("ABC-9"));
    // With negative balance allowed, the stock rule no longer hides p3, and the search that found
    // nothing above must now find it.
    setSetting(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
    sameAsTheTwoLookups(QStringLiteral("abc-9"));
    EXPECT_EQ(runTask(lookup->searchByBarcode(QStringLiteral("ABC-9"), orderId, kShop)).products.size(), 1);
    EXPECT_TRUE(runTask(lookup->searchByAdditionalBarcode(QStringLiteral("ABC-9"), orderId, kShop)).products.isEmpty())
        << "additional barcodes are off";

    // An extra barcode of a product in the cart and of one out of stock, and the scales off.
    auto tea = stocked(QStringLiteral("p1"), 100, 10);
    tea.product.barcode = QStringLiteral("4600001");
    tea.barcodes = {ProductBarcodeTableData{QStringLiteral("p1"), QStringLiteral("EXTRA-1"), QStringLiteral("extra-1")}};
    putProduct(tea);
    empty.barcodes = {ProductBarcodeTableData{QStringLiteral("p3"), QStringLiteral("EXTRA-3"), QStringLiteral("extra-3")}};
    putProduct(empty);
    runTask(storage->setMultipleBarcodesEnabled(true));
    ASSERT_EQ(runTask(lookup->searchByAdditionalBarcode(QStringLiteral("extra-1"), orderId, kShop)).products.size(), 1);
    ApplicationDao apps(*db);
    runTask(apps.replaceAll({}));
    for (const char* code : {"EXTRA-1", "extra-3", "4600001", "none"}) sameAsTheTwoLookups(QString::fromLatin1(code));
    setSetting(QStringLiteral("allowNegativeBalance"), QStringLiteral("false"));
    // Negative balance is off again, so the extra barcode of p3 meets the stock rule in both ways
    // of looking up.
    sameAsTheTwoLookups(QStringLiteral("extra-3"));
    EXPECT_TRUE(runTask(lookup->searchByScaleCode(orderId, 999, 1, kShop)).products.isEmpty());
}

// A scan is looked up beside the writer: a long write (a slice of a catch-up, an inbound page)
// holding the database thread does not hold the scan, and the scan still sees the cart's line
// written before it.
TEST_F(SaleBlocStoreTest, AScanIsLookedUpWhileTheWriterIsBusy) {
    bloc->add(AddItemEvent{QStringLiteral("p1"), 2, 10, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 2; }));
    // Shared with the job by value, so the flag stays valid for as long as the job runs.
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto holding = db->run([released](sql::Session&) {
        // Holds the database thread until it is released, but for no more than about 10 s (2000
        // turns of 5 ms), so a scan that did have to wait for it would not hang the test run
        // forever.
        for (int i = 0; i < 2000 && !released->load(); ++i) QThread::msleep(5);
    });
    const SaleBarcodeScan scan = runTask(lookup->scanBarcode(QStringLiteral("4600001"), orderId, kShop));
    EXPECT_FALSE(released->load());
    // Release comes before the wait for the job. The other way round, the test would sit out the
    // whole holding time.
    released->store(true);
    runTask(std::move(holding));
    ASSERT_EQ(scan.all.size(), 1);
    ASSERT_TRUE(scan.byMain.item);
    EXPECT_EQ(scan.byMain.item->measurementValue, Number(2.0)) << "the line written before the scan";
}

// Pages are counted from 1. With 12 matches and 10 to a page, the first page holds 10 and the
// second 2, while the total gives all matches and not the size of the page. Sharing the word
// "green" is not enough for a match, as the last search shows.
TEST_F(SaleBlocStoreTest, TextSearchPagesForTheShop) {
    for (int i = 0; i < 12; ++i) {
        auto p = stocked(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), 10 + i, 5);
        p.product.name = QStringLiteral("Green tea %1").arg(i);
        putProduct(p);
    }
    SaleSearchRepositoryImpl search(db, storage);
    const auto first = runTask(search.search(10, 1, QStringLiteral("green tea"), kShop));
    EXPECT_EQ(first.total, 12);
    EXPECT_EQ(first.products.size(), 10);
    const auto second = runTask(search.search(10, 2, QStringLiteral("green tea"), kShop));
    EXPECT_EQ(second.products.size(), 2);
    EXPECT_EQ(runTask(search.search(10, 1, QStringLiteral("green coffee"), kShop)).total, 0);
}

// Goods sold against a return make the stored order an exchange; the sale state carries the
// stored type, which is what the payment is handed, also once the goods are taken off again.
TEST_F(SaleBlocStoreTest, GoodsSoldAgainstAReturnMakeTheOpenOrderAnExchange) {
    OrderItemEntity sold;
    sold.productId = QStringLiteral("p2");
    sold.measurementValue = 1;
    sold.price = 50;
    sold.totalPrice = 50;
    ProductEntity cheese;
    cheese.id = QStringLiteral("p2");
    sold.product = cheese;
    OrderEntity parent;
    parent.id = QStringLiteral("parent");
    bloc->add(ReturnOrderEvent{QStringLiteral("cb1"), kShop, {sold}, parent, {}});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().returnItems.size() == 1; }));
    // Taken from the state, because orderId still holds the order opened by the fixture.
    const QString returnId = bloc->state().order.orderId.value_or(QString());
    ASSERT_EQ(bloc->state().order.orderType, QStringLiteral("RETURN"));
    // Reads the store on each call, so the later checks compare the state with the type stored at
    // that moment.
    const auto storedType = [&] {
        const auto order = read(returnId);
        return order ? order->orderType : std::nullopt;
    };

    bloc->add(AddByBarcode{QStringLiteral("4600001")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.items.contains(QStringLiteral("p1")); }));
    EXPECT_EQ(storedType(), QStringLiteral("EXCHANGE"));
    EXPECT_EQ(bloc->state().order.orderType, QStringLiteral("EXCHANGE"));
    // The sold tea counts up and the returned cheese counts down, so 50 is left to pay.
    EXPECT_EQ(bloc->state().order.totalPrice, Number(100.0 - 50.0));

    // A quantity of 0 takes the line off the order.
    bloc->add(AddItemEvent{QStringLiteral("p1"), 0, 10});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.items.isEmpty() && bloc->state().orderActionStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().order.orderType, storedType()) << "the returned lines keep it an exchange in the store";
    EXPECT_EQ(bloc->state().order.orderId, returnId);
}

}  // namespace
}  // namespace tovix::sale::test
