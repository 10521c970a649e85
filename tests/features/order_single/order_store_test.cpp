// The order page's store writes on a real database file: deletion with its stock and debts,
// both answers to a refused order, acceptance of either copy, skip fields, the customer change
// with its debt re-keyed, and the edit with its lock rule. Every refusal of the queue rolls the
// order write back.

#include "order_store_fixture.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/network/error/error_model.h"
#include "features/order_single/domain/order_repository.h"

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using S = OutboundOperationStatus;

// A sale of one line in shop-1, the same shop that stockProduct seeds, so goods given back land on
// the row that activeStock reads. The default quantity of 2 is why a stock of 10 becomes 12 in the
// deletion tests.
OrderSnapshot storedSale(const QString& id, const QString& productId = QStringLiteral("p1"), double qty = 2) {
    OrderSnapshot o = tovix::test::order(id, {tovix::test::line(id + QStringLiteral("-l1"), productId, qty)});
    o.orderDetail->shopId = QStringLiteral("shop-1");
    return o;
}

class OrderDeletionTest : public OrderStoreTest {
protected:
    // Sets the stock as it stands after the sale: neither put nor sell takes anything from it in
    // these tests, so a deletion that restores goods raises the stock above `active`.
    void stockProduct(const QString& id, double active, const char* type = nullptr, QList<ProductSetProductTableData> parts = {}) {
        auto p = tovix::test::product(id, true);
        if (type) p.product.productTypeId = QString::fromLatin1(type);
        p.setProducts = parts;
        ProductShopStockTableData stock;
        stock.productId = id;
        stock.shopId = QStringLiteral("shop-1");
        stock.totalActiveMeasurementValue = active;
        p.shopStocks = {stock};
        auto body = [p](sql::Session& s) { ProductDao::put(s, p); };
        runTask(db->transaction(std::move(body)));
    }
    // A missing product, a product without a stock row and an empty value all read as -1, which
    // none of the tests expects, so absent data fails the comparison instead of passing for zero.
    double activeStock(const QString& id) {
        auto p = runTask(products->get(id));
        return p && !p->shopStocks.isEmpty() ? p->shopStocks.front().totalActiveMeasurementValue.value_or(-1) : -1;
    }
};

// The confirmation time is what sets this sale apart from the next test's: the server knows the
// order, so its debts stay and the legacy store is not called. The line's 2 units go back on the
// 10 in stock, giving 12, and the deletion raises the revision from 0 to 1.
TEST_F(OrderDeletionTest, AServerConfirmedSaleGivesItsStockBackAndQueuesItsDeletionKeepingItsDebts) {
    stockProduct(QStringLiteral("p1"), 10);
    auto o = storedSale(QStringLiteral("o1"));
    o.serverConfirmedAtMs = 5;
    // A debt lives in two places, as a record inside the order and as a row of its own that points
    // to the order; this test sets both under one id.
    o.debt = OrderDebtRecord{};
    o.debt->id = QStringLiteral("d1");
    put(o);
    putDebt(QStringLiteral("d1"), QStringLiteral("o1"));

    runTask(repository->deleteOrder(QStringLiteral("o1")));

    const auto after = stored(QStringLiteral("o1"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->deleted, true);
    EXPECT_EQ(after->localRevision, 1);
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 12);
    const auto del = byKey(Keys::orderDelete(QStringLiteral("o1")));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, S::pending);
    EXPECT_TRUE(debt(QStringLiteral("d1")));
    EXPECT_TRUE(forgotten.isEmpty());
}

TEST_F(OrderDeletionTest, AnUnconfirmedSaleLosesItsClientDebtsHereAndInTheLegacyStore) {
    stockProduct(QStringLiteral("p1"), 10);
    auto o = storedSale(QStringLiteral("o1"));
    o.debt = OrderDebtRecord{};
    // This id has no row in the debt table, unlike d1 and d2 below. All three must reach the
    // legacy store, so the deletion has to gather ids from the order's own record as well as from
    // the rows that name the order.
    o.debt->id = QStringLiteral("own");
    sell(o);
    putDebt(QStringLiteral("d1"), QStringLiteral("o1"));
    putDebt(QStringLiteral("d2"), QStringLiteral("o1"));

    runTask(repository->deleteOrder(QStringLiteral("o1")));

    EXPECT_FALSE(debt(QStringLiteral("d1")));
    EXPECT_FALSE(debt(QStringLiteral("d2")));
    // Sorted on a copy because the order in which the ids are gathered is not part of the rule.
    QStringList sorted = forgotten;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("own")}));
    // The server never had the order: its unsent create goes with the deletion.
    EXPECT_FALSE(byKey(Keys::orderCreate(QStringLiteral("o1"))));
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 12);
}

// The create was refused for good, so the goods count as never taken and the stock stays at 10,
// whereas the unsent create of the test above still gave 12. The order is marked deleted with
// revision 1 all the same.
TEST_F(OrderDeletionTest, DeletingARefusedOrderNeitherRestoresStockNorKeepsItsDebt) {
    stockProduct(QStringLiteral("p1"), 10);
    auto o = storedSale(QStringLiteral("o1"));
    o.debt = OrderDebtRecord{};
    o.debt->id = QStringLiteral("own");
    sell(o);
    // The row and the order's own record share one id here, and the legacy store must hear of it
    // once, not twice.
    putDebt(QStringLiteral("own"), QStringLiteral("o1"));
    setStatus(Keys::orderCreate(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1);

    runTask(repository->safeDelete(QStringLiteral("o1"), true));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->deleted, true);
    EXPECT_EQ(after->localRevision, 1);
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 10);
    EXPECT_FALSE(debt(QStringLiteral("own")));
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("own")});
    // A create that was tried and refused stays in the queue as cancelled, while an unsent one, as
    // in the test above, is removed.
    EXPECT_EQ(byKey(Keys::orderCreate(QStringLiteral("o1")))->status, S::cancelled);
}

// The flag false is the other answer to a refusal: the order is kept. Its deletion mark and error
// type are cleared, and the fixed clock gives the confirmation time because the order had none.
// The revision stays 0, since nothing about the order has to be sent.
TEST_F(OrderDeletionTest, KeepingTheServerCopySettlesTheCreateAndConfirmsTheOrderNow) {
    auto o = storedSale(QStringLiteral("o1"));
    o.deleted = true;
    o.syncError = QStringLiteral("refused");
    o.errorType = QStringLiteral("postpone");
    sell(o);
    setStatus(Keys::orderCreate(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1);

    runTask(repository->safeDelete(QStringLiteral("o1"), false));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->deleted, false);
    EXPECT_EQ(after->serverConfirmedAtMs, nowMs());
    EXPECT_FALSE(after->errorType);
    EXPECT_EQ(after->localRevision, 0);
    // The create ends as succeeded, not cancelled, because the server's copy is taken as the
    // outcome.
    EXPECT_EQ(byKey(Keys::orderCreate(QStringLiteral("o1")))->status, S::succeeded);
}

// A request that may have reached the server blocks every settling write, and the order row
// stays as it was.
TEST_F(OrderDeletionTest, ARequestAwaitingAVerdictRefusesTheSettlingWritesAndRollsThemBack) {
    auto o = storedSale(QStringLiteral("o1"));
    o.deleted = true;
    o.serverConfirmedAtMs = 5;
    put(o);
    // Queues the deletion directly, since the row was stored as already deleted and deleteOrder
    // was not run. The status below then marks the request as under way after one attempt.
    runTask(intents->orderDeleted(QStringLiteral("o1")));
    setStatus(Keys::orderDelete(QStringLiteral("o1")), S::running, std::nullopt, 1);
    // The whole snapshot is kept, so the comparison at the end notices a change in any field that
    // its equality covers, not only in the deletion mark.
    const auto before = stored(QStringLiteral("o1"));

    const QString verdict = QStringLiteral("An order request is still awaiting a server verdict");
    // Runs the call and returns the exception's text. A call that goes through gives a null
    // string, which differs from the verdict, so a write that was wrongly let through fails the
    // test. The call is made inside the try block, so an exception thrown while the task is being
    // created is caught as well.
    auto refusedWith = [&](auto&& call) {
        try {
            runTask(call());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_EQ(refusedWith([&] { return repository->cancelDelete(QStringLiteral("o1")); }), verdict);
    EXPECT_EQ(refusedWith([&] { return repository->safeDelete(QStringLiteral("o1"), false); }), verdict);
    OrderEntity web;
    web.id = QStringLiteral("o1");
    web.orderType = QStringLiteral("SALE");
    EXPECT_EQ(refusedWith([&] { return repository->acceptWebOrder(web); }), verdict);

    EXPECT_EQ(stored(QStringLiteral("o1")), before);
    EXPECT_EQ(byKey(Keys::orderDelete(QStringLiteral("o1")))->status, S::running);
}

// The 1 is the revision the deletion itself made; undoing it must neither raise the number again
// nor set it back to 0. The refused operation ends as cancelled.
TEST_F(OrderDeletionTest, CancellingARefusedDeletionUndeletesTheOrderWithoutANewRevision) {
    auto o = storedSale(QStringLiteral("o1"));
    o.serverConfirmedAtMs = 5;
    put(o);
    runTask(repository->deleteOrder(QStringLiteral("o1")));
    setStatus(Keys::orderDelete(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1);

    runTask(repository->cancelDelete(QStringLiteral("o1")));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->deleted, false);
    EXPECT_EQ(after->localRevision, 1);
    EXPECT_EQ(byKey(Keys::orderDelete(QStringLiteral("o1")))->status, S::cancelled);
}

// A refused deletion made undone, by either answer, takes back exactly what the deletion gave:
// a kit's own stock and its components', and a return's quantities on its sale with the stock
// they had brought back.
TEST_F(OrderDeletionTest, AnUndoneDeletionTakesBackWhatTheDeletionGave) {
    // Both answers run through the same steps, and the name goes into each failure message to tell
    // the two rounds apart.
    struct Undo {
        const char* name;
        std::function<QCoro::Task<void>(const QString&)> run;
    };
    const Undo undos[] = {
        {"cancel the deletion", [this](const QString& id) { return repository->cancelDelete(id); }},
        {"keep the server's copy", [this](const QString& id) { return repository->safeDelete(id, false); }},
    };
    int n = 0;
    for (const auto& undo : undos) {
        // Both rounds share one database, so each needs ids of its own. The first declarator
        // raises n and the second reads the raised value, which pairs kit1 with part1.
        const QString k = QStringLiteral("kit%1").arg(++n), part = QStringLiteral("part%1").arg(n);
        stockProduct(part, 20, kProductTypeProduct);
        // One kit holds 3 of the part, so giving back 2 kits moves 2 on the kit's own stock and 6
        // on the part's.
        stockProduct(k, 10, kProductTypeKit, {ProductSetProductTableData{k, part, 3.0, std::nullopt}});
        auto sale = storedSale(QStringLiteral("s%1").arg(n), k, 2);
        sale.serverConfirmedAtMs = 5;
        // The parent sold 5 of the part and already counts 2 of them as returned. The return below
        // is where those 2 come from: its line has quantity 0 and a returned quantity of 2.
        auto parent = storedSale(QStringLiteral("p%1").arg(n), part, 5);
        parent.orderDetail->orderItems->first().returnedMeasurementValue = 2;
        parent.serverConfirmedAtMs = 5;
        auto ret = storedSale(QStringLiteral("r%1").arg(n), part, 0);
        ret.orderType = QStringLiteral("RETURN");
        ret.parentId = parent.id;
        ret.orderDetail->orderItems->first().returnedMeasurementValue = 2;
        ret.serverConfirmedAtMs = 5;
        for (const auto& o : {sale, parent, ret}) put(o);

        for (const auto& id : {*sale.id, *ret.id}) {
            runTask(repository->deleteOrder(id));
            // The deletion has to be refused before it can be undone; a request still running
            // would make both answers throw.
            setStatus(Keys::orderDelete(id), S::failedPermanent, OutboundFailureClass::terminal, 1);
        }
        ASSERT_DOUBLE_EQ(activeStock(k), 12) << undo.name;
        // From 20, deleting the kit sale adds 2 × 3 = 6, and deleting the return takes away the 2
        // it had brought back, which leaves 24.
        ASSERT_DOUBLE_EQ(activeStock(part), 20 + 6 - 2) << undo.name;
        // With its return deleted, the parent counts nothing as returned: 2 - 2 = 0.
        ASSERT_EQ(stored(*parent.id)->orderDetail->orderItems->first().returnedMeasurementValue, 0) << undo.name;

        // The same amounts run backwards: the kit goes from 12 to 10, the part from 24 - 6 + 2 to
        // 20, and the parent's returned quantity from 0 to 2.
        for (const auto& id : {*sale.id, *ret.id}) runTask(undo.run(id));

        EXPECT_EQ(stored(*sale.id)->deleted, false) << undo.name;
        EXPECT_EQ(stored(*ret.id)->deleted, false) << undo.name;
        EXPECT_DOUBLE_EQ(activeStock(k), 10) << undo.name;
        EXPECT_DOUBLE_EQ(activeStock(part), 20) << undo.name;
        EXPECT_EQ(stored(*parent.id)->orderDetail->orderItems->first().returnedMeasurementValue, 2) << undo.name;
        // Undoing twice takes nothing more.
        runTask(undo.run(*sale.id));
        // By now the sale is no longer marked deleted, so a repeated answer has nothing to
        // reverse; taking the goods again would leave 8.
        EXPECT_DOUBLE_EQ(activeStock(k), 10) << undo.name;
    }
}

// Deleting after a refusal ("delete anyway"): the server took the goods of an order it
// confirmed and gives them back when it deletes it, so they come back here too, once; an order
// whose create it refused for good never took them (see above).
TEST_F(OrderDeletionTest, DeletingAServerConfirmedOrderAfterARefusalGivesItsGoodsBackOnce) {
    stockProduct(QStringLiteral("p1"), 10);
    auto o = storedSale(QStringLiteral("o1"));
    o.serverConfirmedAtMs = 5;
    put(o);
    // Queues an edit of the confirmed order, and it is this edit that gets refused. The order
    // itself is known to the server, which is why deleting it moves stock here and did not for a
    // refused create.
    runTask(intents->orderChanged(QStringLiteral("o1")));
    setStatus(Keys::orderEdit(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1);

    runTask(repository->safeDelete(QStringLiteral("o1"), true));
    EXPECT_EQ(stored(QStringLiteral("o1"))->deleted, true);
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 12);
    // The second call meets a row already marked deleted. Restoring once more would give 14.
    runTask(repository->safeDelete(QStringLiteral("o1"), true));
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 12) << "an order deleted already gives nothing again";

    // setStatus finds an operation under the deletion key, so "delete anyway" has queued one. Once
    // that is refused too, cancelling takes the 2 units back, from 12 to 10.
    setStatus(Keys::orderDelete(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1);
    runTask(repository->cancelDelete(QStringLiteral("o1")));
    EXPECT_DOUBLE_EQ(activeStock(QStringLiteral("p1")), 10);
}

// ---------------------------------------------------------------- acceptance

TEST(AcceptedServerCopy, TakesTheLocalBookkeepingAndTheBetterReceipt) {
    OrderSnapshot server;
    server.id = QStringLiteral("o1");
    server.localRevision = 9;
    server.parkStatus = QStringLiteral("completed");
    server.isPaid = false;
    server.eposInfo = OrderEposInfoRecord{};
    // The server's receipt is present but has no sign in it, so checking only that a receipt
    // exists would lose the local one.
    server.eposInfo->fiscalSign = QString();
    server.forceEdit = true;
    // Copied from the server's snapshot, so the two differ just in the fields set below. Both
    // therefore have isPaid false and forceEdit true, and the merged values, true and false, are
    // copied from neither.
    OrderSnapshot local = server;
    local.localRevision = 3;
    local.serverConfirmedAtMs = 7;
    local.createdOffline = true;
    local.eposInfo->fiscalSign = QStringLiteral("FS");
    local.eposLogQty = 1;

    const auto merged = OrderDbClient::acceptedServerCopy(server, local, 100);
    // The earlier local confirmation time, 7, wins over the time of the call, 100.
    EXPECT_EQ(merged.serverConfirmedAtMs, 7);
    // The revision counts local changes, so the local 3 is kept and the server copy's 9 is
    // dropped.
    EXPECT_EQ(merged.localRevision, 3);
    EXPECT_TRUE(merged.createdOffline);
    EXPECT_EQ(merged.isPaid, true);
    EXPECT_EQ(merged.eposInfo->fiscalSign, QStringLiteral("FS"));
    EXPECT_EQ(merged.eposLogQty, 1);
    EXPECT_EQ(merged.forceEdit, false);

    // Without a local copy the time passed in becomes the confirmation time, and the server copy's
    // own revision and empty receipt sign stay as they are.
    const auto alone = OrderDbClient::acceptedServerCopy(server, std::nullopt, 100);
    EXPECT_EQ(alone.serverConfirmedAtMs, 100);
    EXPECT_EQ(alone.localRevision, 9);
    EXPECT_EQ(alone.eposInfo->fiscalSign, QString());
}

// Insisting on the local copy counts as a new change: the revision goes from 0 to 1, and the
// queued edit must name that same revision.
TEST_F(OrderStoreTest, AcceptingTheLocalCopyForcesAnEditOfTheNextRevision) {
    auto o = storedSale(QStringLiteral("o1"));
    o.serverConfirmedAtMs = 5;
    put(o);

    runTask(repository->acceptLocalOrder(QStringLiteral("o1")));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->forceEdit, true);
    EXPECT_EQ(after->localRevision, 1);
    const auto edit = byKey(Keys::orderEdit(QStringLiteral("o1")));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->sourceRevision, 1);
}

TEST_F(OrderStoreTest, SkipFieldsMergeFieldByFieldAndEachSaveRaisesTheRevision) {
    sell(storedSale(QStringLiteral("o1")));
    // The error data is there to be cleared: the last check of the test would prove nothing if the
    // create had none to begin with.
    setStatus(Keys::orderCreate(QStringLiteral("o1")), S::failedPermanent, OutboundFailureClass::terminal, 1, QStringLiteral("{}"));

    // Each entity sets one list and leaves the others unset. An unset field means "no change", so
    // the second save, which has no price list, must not wipe the first one's.
    SkipFieldsEntity price;
    price.price = QList<QString>{QStringLiteral("p1")};
    SkipFieldsEntity archive;
    archive.archive = QList<QString>{QStringLiteral("p2")};
    runTask(repository->markChanged(QStringLiteral("o1"), price));
    runTask(repository->markChanged(QStringLiteral("o1"), archive));

    const auto after = stored(QStringLiteral("o1"));
    ASSERT_TRUE(after->skipFields);
    EXPECT_EQ(after->skipFields->price, price.price);
    EXPECT_EQ(after->skipFields->archive, archive.archive);
    // Two saves, two steps from 0, even though they touch different fields of the same record.
    EXPECT_EQ(after->localRevision, 2);
    // The refused create carries the change itself, back in line and without its error.
    const auto create = byKey(Keys::orderCreate(QStringLiteral("o1")));
    EXPECT_EQ(create->status, S::pending);
    EXPECT_FALSE(create->lastErrorData);
}

// ---------------------------------------------------------------- customer

TEST_F(OrderStoreTest, ChangingTheCustomerRekeysTheStoredDebtAndDropsTheLegacyCopy) {
    auto o = storedSale(QStringLiteral("o1"));
    // No customer with this id is stored, and the change must still work, since it needs only the
    // customer it is given.
    o.orderDetail->customerId = QStringLiteral("gone");
    o.debt = OrderDebtRecord{};
    o.debt->id = QStringLiteral("old");
    // The amount is there to show that re-keying keeps the rest of the debt and replaces only its
    // id.
    o.debt->amount = 50;
    put(o);
    putDebt(QStringLiteral("old"), QStringLiteral("o1"));

    // This customer is never saved, so the name and phones found on the order later must come from
    // the entity passed in. With no last name set, the name is "Vali" alone, without a trailing
    // space.
    CustomerEntity chosen;
    chosen.id = QStringLiteral("c2");
    chosen.firstName = QStringLiteral("Vali");
    chosen.phoneNumbers = QList<QString>{QStringLiteral("998901")};
    // The new debt id comes before the order id and the old debt id last; all three are plain
    // strings, so a swap would still compile.
    EXPECT_TRUE(runTask(repository->changeOrderCustomerDebt(chosen, QStringLiteral("new"), QStringLiteral("o1"), QStringLiteral("old"))));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("c2"));
    EXPECT_EQ(after->orderDetail->customer->name, QStringLiteral("Vali"));
    EXPECT_EQ(after->orderDetail->customer->phoneNumbers, chosen.phoneNumbers);
    EXPECT_EQ(after->debt->id, QStringLiteral("new"));
    EXPECT_EQ(after->debt->amount, 50);
    // Unlike removing the customer or accepting the server's, this change leaves the order's
    // revision alone.
    EXPECT_EQ(after->localRevision, 0);
    EXPECT_FALSE(debt(QStringLiteral("old")));
    const auto moved = debt(QStringLiteral("new"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->customer->id, QStringLiteral("c2"));
    // The debt had a row here, so the row moves to the new id and the legacy store only has to
    // forget the old one; the legacy re-keying is not called.
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("old")});
    EXPECT_TRUE(movedLegacy.isEmpty());
}

// With the order's record alone and no debt row, the move is handed to the legacy store, which
// records "old->new". The second call names an order that is not stored: it must answer false,
// create no row and stay away from the legacy store, so the list still has one entry.
TEST_F(OrderStoreTest, ADebtKnownOnlyToTheLegacyStoreMovesThereAndAMissingOrderWritesNothing) {
    auto o = storedSale(QStringLiteral("o1"));
    o.debt = OrderDebtRecord{};
    o.debt->id = QStringLiteral("old");
    put(o);
    CustomerEntity chosen;
    chosen.id = QStringLiteral("c2");
    EXPECT_TRUE(runTask(repository->changeOrderCustomerDebt(chosen, QStringLiteral("new"), QStringLiteral("o1"), QStringLiteral("old"))));
    EXPECT_EQ(movedLegacy, QStringList{QStringLiteral("old->new")});

    EXPECT_FALSE(runTask(repository->changeOrderCustomerDebt(chosen, QStringLiteral("x"), QStringLiteral("missing"), QStringLiteral("old"))));
    EXPECT_FALSE(stored(QStringLiteral("missing")));
    EXPECT_EQ(movedLegacy.size(), 1);
}

TEST_F(OrderStoreTest, AcceptingTheServerCustomerTakesTheConfirmedOwnerOfThePhone) {
    // Two customers share the phone 998 and differ in the flag, false for this one and true for
    // the next. The order starts with this one and must end with the other.
    runTask(customers->put(tovix::test::customer(QStringLiteral("local"), false, {QStringLiteral("998")})));
    auto server = tovix::test::customer(QStringLiteral("server"), true, {QStringLiteral("998")});
    server.firstName = QStringLiteral("Server");
    server.lastName = QStringLiteral("Owner");
    runTask(customers->put(server));
    auto o = storedSale(QStringLiteral("o1"));
    o.orderDetail->customerId = QStringLiteral("local");
    o.orderDetail->customer = OrderCustomerRecord{};
    // A name that differs from both sides of the expected "Server Owner", so a customer id changed
    // without its record would show.
    o.orderDetail->customer->name = QStringLiteral("Ali Valiev");
    o.serverConfirmedAtMs = 5;
    put(o);

    runTask(repository->updateOrderCustomer(QStringLiteral("o1")));

    const auto after = stored(QStringLiteral("o1"));
    EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("server"));
    EXPECT_EQ(after->orderDetail->customer->name, QStringLiteral("Server Owner"));
    // The server already has this order, so the new customer must reach it as an edit with a
    // raised revision.
    EXPECT_EQ(after->localRevision, 1);
    EXPECT_TRUE(byKey(Keys::orderEdit(QStringLiteral("o1"))));
}

// The customer's id and the record beside it are separate fields, and both have to go; a record
// left behind would still show a customer on the order.
TEST_F(OrderStoreTest, RemovingTheCustomerClearsItAndQueuesTheChange) {
    auto o = storedSale(QStringLiteral("o1"));
    o.orderDetail->customerId = QStringLiteral("c1");
    o.orderDetail->customer = OrderCustomerRecord{};
    o.serverConfirmedAtMs = 5;
    put(o);
    runTask(repository->removeCustomerFromOrder(QStringLiteral("o1")));
    const auto after = stored(QStringLiteral("o1"));
    EXPECT_FALSE(after->orderDetail->customerId);
    EXPECT_FALSE(after->orderDetail->customer);
    EXPECT_EQ(after->localRevision, 1);
    EXPECT_TRUE(byKey(Keys::orderEdit(QStringLiteral("o1"))));
}

// ---------------------------------------------------------------- editing

class OrderEditTest : public OrderStoreTest {
protected:
    // Both customers are stored because an edit passes only an id in these tests: the name it
    // writes to the order has to be read from these rows.
    void SetUp() override {
        OrderStoreTest::SetUp();
        runTask(customers->put(tovix::test::customer(QStringLiteral("c1"), true)));
        runTask(customers->put(tovix::test::customer(QStringLiteral("c2"), true)));
    }
    // The seller's key and the date are left unset, which an edit takes as "keep what the order
    // has". Tests that change them set them afterwards.
    Details detailsWith(const QString& customerId) {
        Details d;
        d.customer.id = customerId;
        d.comment = QStringLiteral("note");
        return d;
    }
    OrderSnapshot saleOf(const QString& id, const QString& customerId) {
        auto o = storedSale(id);
        o.orderDetail->customerId = customerId;
        o.serverConfirmedAtMs = 5;
        // A fixed shown time lets a test tell whether an edit left it alone or replaced it.
        o.displaySoldAt = QStringLiteral("2024-05-01 12:00:00");
        return o;
    }
    // Both flags are optional so that a test can also pass an unset value; an unset deletion mark
    // counts as not deleted.
    OrderSnapshot returnOf(const QString& id, const QString& parent, std::optional<bool> deleted, std::optional<bool> paid) {
        auto r = storedSale(id);
        r.orderType = QStringLiteral("RETURN");
        r.parentId = parent;
        r.deleted = deleted;
        r.isPaid = paid;
        return r;
    }
};

// A paid return that is not deleted locks its sale, and the return itself is locked too. The lock
// concerns the customer only: moving to c2 throws before anything is written or queued, while an
// edit that keeps c1 goes through and stores the comment.
TEST_F(OrderEditTest, ASaleWithALiveReturnKeepsItsCustomerAndAnEditOfItWritesNothing) {
    put(saleOf(QStringLiteral("o1"), QStringLiteral("c1")));
    put(returnOf(QStringLiteral("r1"), QStringLiteral("o1"), std::nullopt, true));
    EXPECT_TRUE(runTask(repository->checkCustomerLocked(QStringLiteral("o1"))));
    EXPECT_TRUE(runTask(repository->checkCustomerLocked(QStringLiteral("r1"))));

    EXPECT_THROW(runTask(repository->editOrder(detailsWith(QStringLiteral("c2")), false, QStringLiteral("o1"), {})), OrderCustomerLockedException);
    // Still 0 and no edit in the queue: the refusal must leave neither half of the write behind.
    EXPECT_EQ(stored(QStringLiteral("o1"))->localRevision, 0);
    EXPECT_FALSE(byKey(Keys::orderEdit(QStringLiteral("o1"))));

    runTask(repository->editOrder(detailsWith(QStringLiteral("c1")), false, QStringLiteral("o1"), {}));
    EXPECT_EQ(stored(QStringLiteral("o1"))->localRevision, 1);
    EXPECT_EQ(stored(QStringLiteral("o1"))->orderDetail->comment, QStringLiteral("note"));
}

// Each child misses one condition: r1 is paid but deleted, r2 is not deleted but unpaid. A check
// of just one of the two flags would lock the parent. An order that is not stored reads as
// unlocked and does not throw.
TEST_F(OrderEditTest, ADeletedOrUnpaidChildDoesNotLockItsParent) {
    put(saleOf(QStringLiteral("o1"), QStringLiteral("c1")));
    put(returnOf(QStringLiteral("r1"), QStringLiteral("o1"), true, true));
    put(returnOf(QStringLiteral("r2"), QStringLiteral("o1"), false, false));
    EXPECT_FALSE(runTask(repository->checkCustomerLocked(QStringLiteral("o1"))));
    EXPECT_FALSE(runTask(repository->checkCustomerLocked(QStringLiteral("missing"))));
}

// The flag true makes the edit a return's: the 105 paid is stored as -105, while the 5 given back
// keeps its sign.
TEST_F(OrderEditTest, AReturnsPaymentsAreStoredNegativeWithoutTheBalanceAndDebtEntries) {
    put(saleOf(QStringLiteral("o1"), QStringLiteral("c1")));
    payment::PaymentSelection payments;
    PaymentTypeEntity cash;
    cash.id = QStringLiteral("cash");
    cash.name = QStringLiteral("Наличные");
    cash.paymentTypeId = QStringLiteral("kind-cash");
    cash.returnedAmount = Number(5.0);
    payments.put(cash, 105);
    PaymentTypeEntity balance;
    // Balance and debt are told apart from real payments by these ids; both have an amount here,
    // so they are not dropped for being empty.
    balance.id = QStringLiteral("balance");
    payments.put(balance, 10);
    PaymentTypeEntity credit;
    credit.id = QStringLiteral("debt");
    payments.put(credit, 20);

    runTask(repository->editOrder(detailsWith(QStringLiteral("c2")), true, QStringLiteral("o1"), payments));
    // The same edit again, to show that payments are replaced and not added: one entry remains,
    // under a new id, and the revision reaches 2.
    runTask(repository->editOrder(detailsWith(QStringLiteral("c2")), true, QStringLiteral("o1"), payments));

    const auto after = stored(QStringLiteral("o1"));
    const auto& paid = *after->orderDetail->orderPayments;
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid[0].paidAmount, -105);
    EXPECT_EQ(paid[0].returnedAmount, 5);
    EXPECT_EQ(paid[0].companyPaymentType->paymentTypeId, QStringLiteral("kind-cash"));
    // The first edit drew uuid-1 and the second uuid-2, so the skipped balance and debt entries
    // used up no ids.
    EXPECT_EQ(paid[0].id, QStringLiteral("uuid-2"));  // a new id on every edit
    EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("c2"));
    // The details held only the id c2, so this name was looked up among the stored customers.
    EXPECT_EQ(after->orderDetail->customer->name, QStringLiteral("Ali Valiev"));
    EXPECT_EQ(after->localRevision, 2);
    // No date given: the shown sale time stays.
    EXPECT_EQ(after->displaySoldAt, QStringLiteral("2024-05-01 12:00:00"));
    const auto edit = byKey(Keys::orderEdit(QStringLiteral("o1")));
    ASSERT_TRUE(edit);
    // The second edit did not leave the queued operation at revision 1; it follows the order's
    // latest.
    EXPECT_EQ(edit->sourceRevision, 2);
}

// The first line starts with two sellers, so a single seller after the edit shows that the list is
// replaced and not extended.
TEST_F(OrderEditTest, AChosenSellerReplacesEveryLinesSellersAndAMissingOneChangesNothing) {
    auto o = saleOf(QStringLiteral("o1"), QStringLiteral("c1"));
    OrderSellersRecord a;
    a.sellerId = QStringLiteral("old1");
    OrderSellersRecord b;
    b.sellerId = QStringLiteral("old2");
    (*o.orderDetail->orderItems)[0].sellers = QList<OrderSellersRecord>{a, b};
    o.orderDetail->orderItems->push_back(tovix::test::line(QStringLiteral("l2"), QStringLiteral("p2")));
    put(o);
    putUser(QStringLiteral("s1"), QStringLiteral("Sam"), QStringLiteral("Lee"), QStringLiteral("1"));

    Details ghost = detailsWith(QStringLiteral("c1"));
    // No user has this key. The edit must go on without touching the sellers, neither clearing
    // them nor writing one that has no name.
    ghost.seller.key = QStringLiteral("nobody");
    runTask(repository->editOrder(ghost, false, QStringLiteral("o1"), {}));
    EXPECT_EQ((*stored(QStringLiteral("o1"))->orderDetail->orderItems)[0].sellers->size(), 2);

    Details d = detailsWith(QStringLiteral("c1"));
    d.seller.key = QStringLiteral("s1");
    // The time given is written as it stands, in the form "2024-06-02 09:30:00", without a shift
    // between time zones.
    d.date = QDateTime(QDate(2024, 6, 2), QTime(9, 30, 0));
    runTask(repository->editOrder(d, false, QStringLiteral("o1"), {}));
    const auto after = stored(QStringLiteral("o1"));
    for (const auto& item : *after->orderDetail->orderItems) {
        ASSERT_EQ(item.sellers->size(), 1);
        EXPECT_EQ(item.sellers->front().sellerId, QStringLiteral("s1"));
        EXPECT_EQ(item.sellers->front().seller->name, QStringLiteral("Sam Lee"));
    }
    // Every line gets a seller record of its own; one record copied to both lines would repeat its
    // id.
    EXPECT_NE((*after->orderDetail->orderItems)[0].sellers->front().id, (*after->orderDetail->orderItems)[1].sellers->front().id);
    EXPECT_EQ(after->displaySoldAt, QStringLiteral("2024-06-02 09:30:00"));
}

// The certificate and voucher marks come from the server with the payments; an edit that leaves
// such a payment as it was (its type, gift card and amount) keeps them, twice over, while a
// payment it changed carries none.
TEST_F(OrderEditTest, PaymentsTheEditLeftAsTheyWereKeepTheirCertificateAndVoucherMarks) {
    auto o = saleOf(QStringLiteral("o1"), QStringLiteral("c1"));
    // The trailing underscore keeps this lambda from hiding the fixture's stored(), which the test
    // calls further down.
    auto stored_ = [](const char* type, double amount, std::optional<qint64> giftCard, bool certificate, bool voucher) {
        OrderPaymentRecord p;
        p.id = QStringLiteral("server-") + QLatin1String(type);
        p.companyPaymentTypeId = QString::fromLatin1(type);
        p.paidAmount = amount;
        p.giftCardId = giftCard;
        p.isCertificate = certificate;
        p.isVoucher = voucher;
        return p;
    };
    // The marks are set to an explicit false where they do not apply. A payment left as it was
    // must keep that false, which is not the same as the unset value of a changed one.
    o.orderDetail->orderPayments = QList<OrderPaymentRecord>{stored_("gift", 50, 7, true, false), stored_("promo", 30, std::nullopt, false, true),
                                                             stored_("cash", 120, std::nullopt, false, false)};
    put(o);
    payment::PaymentSelection payments;
    auto type = [](const char* id, std::optional<qint64> giftCard = std::nullopt) {
        PaymentTypeEntity t;
        t.id = QString::fromLatin1(id);
        t.giftCardId = giftCard;
        return t;
    };
    // Gift card 7 at 50 and promo at 30 match the stored payments, cash goes from 120 to 100, and
    // card is new, so only the first two may keep their marks.
    payments.put(type("gift", 7), 50);
    payments.put(type("promo"), 30);
    payments.put(type("cash"), 100);
    payments.put(type("card"), 20);

    // The second round compares with the payments the first one wrote, not with the server's, so
    // the marks must also have been written back by the edit itself.
    for (int edit = 0; edit < 2; ++edit) runTask(repository->editOrder(detailsWith(QStringLiteral("c1")), false, QStringLiteral("o1"), payments));

    // Copied, not bound by reference, because stored() returns a temporary that is gone at the end
    // of this statement.
    const auto paid = *stored(QStringLiteral("o1"))->orderDetail->orderPayments;
    // The stored payments follow the order in which the selection was filled, which the indexes
    // below rely on: gift, promo, cash, card.
    ASSERT_EQ(paid.size(), 4);
    EXPECT_EQ(paid[0].isCertificate, true);
    EXPECT_EQ(paid[0].isVoucher, false);
    EXPECT_EQ(paid[1].isCertificate, false);
    EXPECT_EQ(paid[1].isVoucher, true);
    EXPECT_EQ(paid[2].isCertificate, std::nullopt) << "the cash amount changed";
    EXPECT_EQ(paid[3].isVoucher, std::nullopt) << "a new payment";

    // The same type on another gift card is another payment.
    payment::PaymentSelection other;
    // Type and amount are the same as before, so the card number 8 in place of 7 is all that makes
    // this a different payment.
    other.put(type("gift", 8), 50);
    runTask(repository->editOrder(detailsWith(QStringLiteral("c1")), false, QStringLiteral("o1"), other));
    EXPECT_EQ(stored(QStringLiteral("o1"))->orderDetail->orderPayments->front().isCertificate, std::nullopt);
}

// An edit of an unknown order returns without an exception, and queues nothing, since there would
// be no row behind the operation.
TEST_F(OrderEditTest, AnOrderThatIsNotStoredIsNeitherWrittenNorQueued) {
    runTask(repository->editOrder(detailsWith(QStringLiteral("c1")), false, QStringLiteral("missing"), {}));
    EXPECT_FALSE(stored(QStringLiteral("missing")));
    EXPECT_FALSE(byKey(Keys::orderEdit(QStringLiteral("missing"))));
}

}  // namespace
}  // namespace tovix::order_single::test
