/*
 * Sends offline products, customers and goods receipts through OutboundIntentService, then checks
 * both sides of each result: the entity rows and the queued operations, which are looked up by
 * keys such as product:create:p1. The service works on the fixture's own database and order store,
 * so rows a test writes directly are what the next service call sees. Several calls answer
 * differently once a create has failed for good, so tests rewrite a queued operation into that
 * state halfway through. Debt ids that the service hands to the legacy side are collected through
 * a hook.
 */
#include "core/database_sqlite/tables/product_import_table.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "log_capture.h"
#include "outbound_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = OutboundOperationStatus;
using FC = OutboundFailureClass;

class EntityIntentsTest : public OutboundDbTest {
protected:
    void SetUp() override {
        OutboundDbTest::SetUp();
        // Needs the base SetUp first, because db and orders are dereferenced here.
        service = std::make_unique<OutboundIntentService>(*db, *orders, factory, sessionValues(), hooks());
    }
    void TearDown() override {
        // The service was built over *db and *orders, so it goes before the base teardown.
        service.reset();
        OutboundDbTest::TearDown();
    }
    LegacyStoreHooks hooks() {
        LegacyStoreHooks h;
        // The captured this lives in the closure, not in the coroutine frame, so the hook must
        // outlive a running call. ids is taken by value and is kept in the frame.
        h.forgetLegacyClientDebts = [this](QStringList ids) -> QCoro::Task<void> {
            forgottenDebts += ids;
            co_return;
        };
        return h;
    }
    // Puts an already queued operation into the state of a permanent failure after one attempt.
    // The key is dereferenced unchecked, so the operation must exist before the call.
    void park(const QString& key) {
        auto r = *byKey(key);
        r.status = S::failedPermanent;
        r.attemptCount = 1;
        r.lastFailureClass = FC::terminal;
        r.lastErrorCode = QString("135");
        saveOp(r);
    }
    std::unique_ptr<OutboundIntentService> service;
    QStringList forgottenDebts;
};

TEST_F(EntityIntentsTest, ANewProductIsStoredTrimmedWithItsCreateUnlessItsPairIsTaken) {
    // The padded values matter twice: they show the trimming, and the trimmed pair is what p2
    // collides with below.
    ProductSnapshot p = product("p1", false, "  SKU-1 ", " BC-1 ");
    const auto created = runTask(service->createOfflineProduct("co-1", p, "shop-1"));
    ASSERT_TRUE(created.createdProduct);
    const auto stored = *runTask(products->get("p1"));
    EXPECT_EQ(stored.product.sku, "SKU-1");
    EXPECT_EQ(stored.product.createdOffline, true);
    EXPECT_EQ(stored.product.outboundShopId, "shop-1");
    EXPECT_EQ(stored.product.localRevision, 0);
    const auto create = byKey("product:create:p1");
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->dependencies.isEmpty());
    EXPECT_EQ(create->shopId, "shop-1");

    // "SKU-1" and "BC-1" equal p1's pair only after trimming. The call names the owner and leaves
    // neither a product row nor a create for p2.
    const auto dup = runTask(service->createOfflineProduct("co-1", product("p2", false, "SKU-1", "BC-1"), "shop-1"));
    EXPECT_EQ(dup.existingProductId, "p1");
    EXPECT_FALSE(runTask(products->get("p2")));
    EXPECT_FALSE(byKey("product:create:p2"));
}

TEST_F(EntityIntentsTest, OnlyAParkedProductCanBeResubmitted) {
    runTask(service->createOfflineProduct("co-1", product("p1", false), "shop-1"));
    runTask(service->createOfflineProduct("co-1", product("p2", false), "shop-1"));
    auto rename = [](const ProductSnapshot& p) {
        ProductSnapshot out = p;
        out.product.sku = QString(" NEW ");
        return out;
    };
    // p1's create is queued but not parked yet, so the edit is refused as locked.
    EXPECT_TRUE(std::holds_alternative<OfflineProductLocked>(runTask(service->resubmitOfflineProduct(rename, "p1"))));
    park("product:create:p1");
    // This must equal the pair that product("p2") gets by default; otherwise there is no owner to
    // report.
    auto takePair = [](const ProductSnapshot& p) {
        ProductSnapshot out = p;
        out.product.sku = QString("sku-p2");
        out.product.barcode = QString("bc-p2");
        return out;
    };
    // A refused pair leaves p1 parked, which is why the resubmission below works without a second
    // park().
    const auto taken = runTask(service->resubmitOfflineProduct(takePair, "p1"));
    ASSERT_TRUE(std::holds_alternative<OfflineProductPairTaken>(taken));
    EXPECT_EQ(std::get<OfflineProductPairTaken>(taken).ownerProductId, "p2");

    EXPECT_TRUE(std::holds_alternative<OfflineProductResubmitted>(runTask(service->resubmitOfflineProduct(rename, "p1"))));
    const auto stored = *runTask(products->get("p1"));
    EXPECT_EQ(stored.product.sku, "NEW");
    // The resubmission raises the revision from 0 to 1 and the create's sourceRevision follows it.
    // The attempt made before parking still counts, while the error code is cleared.
    EXPECT_EQ(stored.product.localRevision, 1);
    const auto create = *byKey("product:create:p1");
    EXPECT_EQ(create.status, S::pending);
    EXPECT_EQ(create.sourceRevision, 1);
    EXPECT_EQ(create.attemptCount, 1);
    EXPECT_FALSE(create.lastErrorCode);
}

TEST_F(EntityIntentsTest, DeletingAParkedProductTakesTheSalesAndReturnsThatWaitForIt) {
    runTask(service->createOfflineProduct("co-1", product("p1", false), "shop-1"));
    OrderSnapshot sale = order("sale", {line("l1", "p1")});
    // The fiscal data makes completeOrder queue epos:log:sale beside the order's create, and the
    // debt gives the legacy hook an id to receive.
    sale.eposInfo = OrderEposInfoRecord{};
    sale.eposInfo->qrCodeUrl = QString("qr");
    sale.debt = OrderDebtRecord{};
    sale.debt->id = QString("debt-1");
    runTask(service->completeOrder("co-1", sale));
    OrderSnapshot ret = order("ret");
    // The return is given no line with p1; it is tied to the product through its parent sale.
    ret.parentId = QString("sale");
    runTask(service->completeOrder("co-1", ret));
    OrderSnapshot unrelated = order("other");
    runTask(service->completeOrder("co-1", unrelated));
    // A running operation is never stranded.
    auto running = *byKey("order:create:other");
    running.status = S::running;
    // The dependency is added by hand so that this order also waits for p1. Its running status
    // alone then keeps it out of the count and the deletion.
    running.dependencies.push_back(OutboundDependencyRecord::entity(OutboundEntityType::product, "p1"));
    saveOp(running);

    // Until the create is parked, the count is 0 and the deletion is refused without touching the
    // sale.
    EXPECT_EQ(runTask(service->getOfflineProductOrderCount("p1")), 0);
    EXPECT_FALSE(runTask(service->deleteOfflineProduct("p1")));
    EXPECT_TRUE(runTask(orders->get(QString("sale"))));
    EXPECT_NE(runTask(orders->get(QString("sale")))->deleted, true);  // no soft deletion while not parked

    park("product:create:p1");
    // Sale and return make 2. The fiscal log is not counted as an order, and the running one is
    // left out.
    EXPECT_EQ(runTask(service->getOfflineProductOrderCount("p1")), 2);
    EXPECT_TRUE(runTask(service->deleteOfflineProduct("p1")));
    for (const char* key : {"product:create:p1", "order:create:sale", "epos:log:sale", "order:create:ret"}) EXPECT_FALSE(byKey(key)) << key;
    EXPECT_TRUE(byKey("order:create:other"));
    EXPECT_FALSE(runTask(orders->get(QString("sale"))));
    EXPECT_FALSE(runTask(orders->get(QString("ret"))));
    EXPECT_TRUE(runTask(orders->get(QString("other"))));
    EXPECT_FALSE(runTask(products->get("p1")));
    EXPECT_EQ(forgottenDebts, QStringList{"debt-1"});
}

TEST_F(EntityIntentsTest, ANewCustomerIsRefusedOnlyForANumberOfALiveCustomer) {
    // Same digits as c1's 998901112233, so the match has to ignore the plus, spaces and dashes.
    CustomerSnapshot holder = customer("c0", true, {"+998 90 111-22-33"});
    runTask(customers->put(holder));
    CustomerSnapshot deleted = customer("cx", true, {"998905556677"});
    // c2 later asks for this number in another format and gets it, since a deleted customer no
    // longer holds it.
    deleted.deletedAt = 5;
    runTask(customers->put(deleted));

    // A refusal returns the holder's id; an accepted customer gives an empty result.
    EXPECT_EQ(runTask(service->createOfflineCustomer("co-1", true, customer("c1", false, {"998901112233"}))), "c0");
    EXPECT_FALSE(runTask(customers->get(QString("c1"))));
    EXPECT_FALSE(runTask(service->createOfflineCustomer("co-1", true, customer("c2", false, {"99890 555 66 77"}))));
    // The snapshot is built as confirmed, yet it is stored without a confirmation time, and its
    // create is queued although the flag is false.
    EXPECT_FALSE(runTask(service->createOfflineCustomer("co-1", false, customer("c3", true, {}))));
    const auto c3 = *runTask(customers->get(QString("c3")));
    EXPECT_FALSE(c3.createdOffline);
    EXPECT_FALSE(c3.serverConfirmedAtMs);
    EXPECT_TRUE(byKey("customer:create:c2"));
    EXPECT_TRUE(byKey("customer:create:c3"));
}

TEST_F(EntityIntentsTest, DeletingAnOfflineCustomerTakesOnlyItsUnsentSalesOnCredit) {
    // An unknown id counts as deleted, so repeating a deletion is no error.
    EXPECT_EQ(runTask(service->deleteOfflineCustomer("nobody")), OfflineCustomerDeletion::OfflineCustomerDeleted);
    runTask(customers->put(customer("known", true)));
    EXPECT_EQ(runTask(service->deleteOfflineCustomer("known")), OfflineCustomerDeletion::OfflineCustomerHeldByBackend);

    runTask(service->createOfflineCustomer("co-1", true, customer("c1", false)));
    // The customer's create is still waiting to be sent, and it has to be parked before the
    // deletion goes through.
    EXPECT_EQ(runTask(service->deleteOfflineCustomer("c1")), OfflineCustomerDeletion::OfflineCustomerLocked);
    OrderSnapshot credit = order("credit", {}, QString("c1"));
    credit.debt = OrderDebtRecord{};
    credit.debt->id = QString("d1");
    credit.debt->amount = 10;
    runTask(service->completeOrder("co-1", credit));
    runTask(service->completeOrder("co-1", order("cash", {}, QString("c1"))));
    park("customer:create:c1");

    // Two orders name c1, but only the one with a debt is counted.
    EXPECT_EQ(runTask(service->getOfflineCustomerOrderCount("c1")), 1);
    EXPECT_EQ(runTask(service->deleteOfflineCustomer("c1")), OfflineCustomerDeletion::OfflineCustomerDeleted);
    EXPECT_FALSE(runTask(customers->get(QString("c1"))));
    EXPECT_FALSE(runTask(orders->get(QString("credit"))));
    const auto cash = runTask(orders->get(QString("cash")));
    ASSERT_TRUE(cash);
    // The cash sale survives its customer: the link is cleared and the dependency dropped, or its
    // create would wait for an operation that is gone.
    EXPECT_FALSE(cash->orderDetail->customerId);
    EXPECT_TRUE(byKey("order:create:cash")->dependencies.isEmpty());
    EXPECT_FALSE(byKey("customer:create:c1"));
}

TEST_F(EntityIntentsTest, AnAcceptedGoodsReceiptIsQueuedOnceAndAMissingOneFails) {
    try {
        runTask(service->productImportAccepted("doc-x"));
        // Reached only when nothing was thrown.
        ADD_FAILURE();
    } catch (const OutboundIntentStateError& e) {
        EXPECT_STREQ(e.what(), "OutboundIntentService: cannot queue the accept of doc-x, the document is gone");
    }
    // Filled by position. The final 3 comes back as the operation's sourceRevision.
    ProductImportTableData d{"doc", "co-1", "shop-1", 1, "R", "r", "accepted", "user-1", "User", fixedNow(), fixedNow(), std::nullopt, 3};
    onDb(*db, [d](sql::Session& s) { ProductImportTable::upsert(s, d); });
    runTask(service->productImportAccepted("doc"));
    const auto first = byKey("product-import:accept:doc");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sourceRevision, 3);
    EXPECT_EQ(first->shopId, "shop-1");
    // Accepting again keeps the first operation, as the unchanged operationId shows.
    runTask(service->productImportAccepted("doc"));
    EXPECT_EQ(byKey("product-import:accept:doc")->operationId, first->operationId);
}

}  // namespace
}  // namespace tovix::test
