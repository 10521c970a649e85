// The writes of the open sale against a real database file: cart lines under the shop's
// stock, parking with its stock reservation, discounts with the free-price revert, customer
// and sellers, and returns.

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "sale_store_fixture.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;

// Turns a database failure into its message so that tests can compare text. Exceptions of
// unrelated types pass through and fail the test, and the marker for a run without failure makes a
// missing error visible in the comparison.
template <class F>
QString failureOf(F&& run) {
    try {
        run();
    } catch (const net::DbException& e) {
        return e.message;
    }
    return QStringLiteral("<no failure>");
}

using SaleStoreWritesTest = SaleStoreTest;

// Covers two kinds of failure. A stock shortage arrives as its own exception type with the bare
// message and the available quantity, whereas a missing order arrives as a database failure with a
// prefix naming the operation.
TEST_F(SaleStoreWritesTest, AddingAboveTheStockFailsUnwrappedAndWritesNothing) {
    putProduct(stocked(QStringLiteral("p"), 100, 2));
    // This product has zero stock but carries a product type, and three pieces of it are accepted
    // below: 50 * 3 = 150. The stock limit that stops "p" therefore does not stop this one.
    putProduct(stocked(QStringLiteral("svc"), 50, 0, QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4")));
    write(openOrder(QStringLiteral("o1")));
    try {
        runTask(client->addItem(false, {}, std::nullopt, QStringLiteral("o1"), QStringLiteral("p"), {kCashier}, 3, false, false));
        FAIL() << "no stock failure";
    } catch (const NotEnoughProduct& e) {
        EXPECT_EQ(e.message, QStringLiteral("not enough product"));
        EXPECT_EQ(e.available, QStringLiteral("2"));
    }
    // Reads from the database again, because the exception alone would not show that the cart was
    // left untouched.
    EXPECT_TRUE(read(QStringLiteral("o1"))->orderDetail->orderItems->isEmpty());

    const auto out = runTask(client->addItem(false, {QStringLiteral("mc1")}, std::nullopt, QStringLiteral("o1"), QStringLiteral("svc"),
                                             {kCashier}, 3, false, false));
    // The snapshot handed back must equal the stored one, so callers can show it without a second
    // read.
    EXPECT_EQ(read(QStringLiteral("o1")), out);
    const auto& l = out.orderDetail->orderItems->front();
    EXPECT_EQ(l.totalPrice, 150.0);
    EXPECT_EQ(l.sellers->front().sellerId, kCashier);
    // The client resolves the seller id to a stored user and joins first and last name, here "Ann"
    // and "Lee".
    EXPECT_EQ(l.sellers->front().seller->name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(l.markingCodes, QList<QString>{QStringLiteral("mc1")});
    EXPECT_EQ(l.product->name, QStringLiteral("Product svc"));

    EXPECT_EQ(failureOf([&] { runTask(client->addItem(true, {}, {}, QStringLiteral("none"), QStringLiteral("p"), {}, 1, false, false)); }),
              QStringLiteral("error while adding product to cart: DbException{message: order not found}"));
}

// Checks the mapping from stored snapshot to sale entity: two pieces at 100 give 200, and the
// available quantity reaches the mapped line. An empty order id counts as not existing instead of
// raising an error. Clearing empties the cart and brings the total to 0.
TEST_F(SaleStoreWritesTest, TheRepositoryMapsTheWrittenCartAndClearsIt) {
    putProduct(stocked(QStringLiteral("p"), 100, 10));
    write(openOrder(QStringLiteral("o1")));
    SaleRepositoryImpl repo(client);
    const auto sale = runTask(repo.addItem(false, {}, 2, QStringLiteral("o1"), std::nullopt, {{QStringLiteral("p"), Number(10)}},
                                           QStringLiteral("p"), kCashier, false, false));
    ASSERT_TRUE(sale.items.find(QStringLiteral("p")));
    EXPECT_EQ(*sale.items.find(QStringLiteral("p"))->totalPrice, 200);
    EXPECT_EQ(sale.items.find(QStringLiteral("p"))->availableMeasurementValue, Number(10));
    EXPECT_TRUE(runTask(repo.orderExists(QStringLiteral("o1"))));
    EXPECT_FALSE(runTask(repo.orderExists(QString())));
    const auto cleared = runTask(repo.clearItems(QStringLiteral("o1")));
    EXPECT_TRUE(cleared.items.isEmpty());
    EXPECT_EQ(cleared.totalPrice, Number(0));
}

// Parking moves quantity from active to inactive stock. Lines of 3 and 2 pieces take the stock
// from 10 active and 0 inactive to 5 and 5, so the sum of both stays 10.
TEST_F(SaleStoreWritesTest, ParkingReservesEveryLinesQuantityAndConsumesASequenceValue) {
    putProduct(stocked(QStringLiteral("p"), 100, 10));
    auto returned = line(QStringLiteral("r"), QStringLiteral("p"), 100, 2);
    // The returned piece is not subtracted from the reservation: had it been, the held quantity
    // would be 3 + 1 = 4 and the active stock would end at 6 instead of 5.
    returned.returnedMeasurementValue = 1.0;
    // The third line refers to a product that is not stored. It stays in the order, and the lack
    // of a stock row for it does not stop the others from being reserved.
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("a"), QStringLiteral("p"), 100, 3), returned,
                                           line(QStringLiteral("g"), QStringLiteral("gone"), 5, 1)}));
    setSetting(QStringLiteral("orderSequence"), QStringLiteral("7"));
    runTask(client->createPostpone(QStringLiteral("o1"), QStringLiteral("2026-03-02 09:30:00"), QStringLiteral("back at noon")));
    const auto o = read(QStringLiteral("o1"));
    EXPECT_EQ(o->parkStatus, QStringLiteral("active"));
    EXPECT_EQ(o->futureTime, QStringLiteral("2026-03-02 09:30:00"));
    EXPECT_EQ(o->orderDetail->comment, QStringLiteral("back at noon"));
    EXPECT_EQ(o->orderDetail->orderItems->size(), 3);
    const auto stock = product(QStringLiteral("p"))->shopStocks.front();
    EXPECT_EQ(stock.totalActiveMeasurementValue, 5.0);
    EXPECT_EQ(stock.totalInactiveMeasurementValue, 5.0);
    // Started at 7, so one successful park uses exactly one value.
    EXPECT_EQ(storage->orderSequence(), 8);

    // Parking an unknown order ends without an exception and must not use up a number, so the
    // sequence stays at 8.
    runTask(client->createPostpone(QStringLiteral("missing"), QStringLiteral("2026-03-02 09:30:00"), std::nullopt));
    EXPECT_EQ(storage->orderSequence(), 8);
}

// A draft deleted from the drafts while it is the open sale gives its goods back; no write of the
// sale screen goes into it after that: each fails as for a missing order, and neither the order
// nor the stock changes.
TEST_F(SaleStoreWritesTest, ADeletedOrderTakesNoFurtherWrite) {
    putProduct(stocked(QStringLiteral("p"), 100, 10));
    write(openOrder(QStringLiteral("o1")));
    // Puts two pieces in the cart first, so the deletion acts on an order that has contents and
    // later writes would have something to alter.
    runTask(client->addItem(false, {}, std::nullopt, QStringLiteral("o1"), QStringLiteral("p"), {kCashier}, 2, false, false));
    OrderDao orders(*db);
    runTask(orders.deleteOrder(QStringLiteral("o1")));
    const auto deleted = read(QStringLiteral("o1"));
    ASSERT_TRUE(deleted && deleted->deleted == true);
    // The baseline is taken after the deletion, since deleting may itself change the stock; the
    // final check is about what happens from here on.
    const auto stockAfterDelete = product(QStringLiteral("p"))->shopStocks.front();
    SaleRepositoryImpl repo(client);
    EXPECT_FALSE(runTask(repo.orderExists(QStringLiteral("o1")))) << "a deleted order is gone for the sale screen";

    // Each entry pairs a label for the failure output with a deferred call, because the call has
    // to run inside the helper that catches its exception.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"a scan", [&] { runTask(client->addItem(false, {}, std::nullopt, QStringLiteral("o1"), QStringLiteral("p"), {kCashier}, 1, false, false)); }},
        {"clearing the cart", [&] { runTask(client->clearItems(QStringLiteral("o1"))); }},
        {"a line discount", [&] { runTask(client->setDiscount(QStringLiteral("PERCENTAGE"), 10, QStringLiteral("o1"), QStringLiteral("p"))); }},
        {"a receipt discount", [&] { runTask(client->setTotalDiscount(QStringLiteral("PERCENTAGE"), true, QStringLiteral("o1"), true, 10)); }},
        {"a customer", [&] { runTask(client->removeCustomer(QStringLiteral("o1"))); }},
    };
    for (const auto& [name, run] : writes) {
        // The start of the message differs by operation, so just the common ending is compared.
        // The second run in the streamed text happens only when the expectation has already
        // failed.
        EXPECT_TRUE(failureOf(run).endsWith(QStringLiteral("order not found}"))) << name << ": " << failureOf(run).toStdString();
        // Compares the whole snapshot, so a write that changed any compared field before failing
        // would show up under its label.
        EXPECT_EQ(read(QStringLiteral("o1")), deleted) << name;
    }
    // Parking stands apart from the table because it returns quietly for an order it cannot use,
    // so unchanged data is the one thing to check.
    runTask(client->createPostpone(QStringLiteral("o1"), QStringLiteral("2026-03-02 09:30:00"), QStringLiteral("later")));
    EXPECT_EQ(read(QStringLiteral("o1")), deleted) << "a park";
    EXPECT_EQ(product(QStringLiteral("p"))->shopStocks.front(), stockAfterDelete) << "no goods held or taken again";
}

// The typed price 55 gives way to the stored wholesale price 80, since the line is marked as sold
// wholesale; the retail price 120 is not used. Two pieces make 160, and 10 percent off leaves 144.
TEST_F(SaleStoreWritesTest, ALineDiscountGivesATypedPriceItsWholesalePriceBackInTheCurrentShop) {
    putProduct(stocked(QStringLiteral("p"), 120, 10, std::nullopt, 80));
    auto typed = line(QStringLiteral("a"), QStringLiteral("p"), 55, 2);
    typed.freePrice = true;
    typed.usedWholesalePrice = true;
    write(openOrder(QStringLiteral("o1"), {typed}));
    const auto out = runTask(client->setDiscount(QStringLiteral("PERCENTAGE"), 10, QStringLiteral("o1"), QStringLiteral("p")));
    const auto& l = out.orderDetail->orderItems->front();
    EXPECT_EQ(l.price, 80.0);
    EXPECT_EQ(l.freePrice, false);
    EXPECT_DOUBLE_EQ(*l.totalPrice, 144);
    EXPECT_EQ(read(QStringLiteral("o1")), out);

    // With these flags the 120 is the total to reach, not the amount to take off. From 160, the
    // two pieces at 80, that is 40 less, which is stored as a discount value of 25 percent.
    const auto receipt = runTask(client->setTotalDiscount(QStringLiteral("CURRENCY"), true, QStringLiteral("o1"), true, 120));
    EXPECT_DOUBLE_EQ(*receipt.orderDetail->discountValue, 25);
    EXPECT_DOUBLE_EQ(*receipt.orderDetail->totalPrice, 120);
    // Clearing switches the discount flag off, while the total of 120 reached by the discount is
    // expected to stay.
    const auto cleared = runTask(client->clearOrderTotalDiscount(QStringLiteral("o1")));
    EXPECT_EQ(cleared.orderDetail->hasDiscount, false);
    EXPECT_DOUBLE_EQ(*cleared.orderDetail->totalPrice, 120);

    EXPECT_TRUE(failureOf([&] { runTask(client->setDiscount(QStringLiteral("PERCENTAGE"), 5, QStringLiteral("none"), QStringLiteral("p"))); })
                    .startsWith(QStringLiteral("set discount error: ")));
}

// A percentage of 120 and a negative amount are both rejected with an input exception of their
// own. The product is never stored in this test, and the line total of 100 read back afterwards
// shows that neither call reached the order.
TEST_F(SaleStoreWritesTest, TheRepositoryRefusesDiscountsOutOfRangeBeforeWriting) {
    write(openOrder(QStringLiteral("o1"), {line(QStringLiteral("a"), QStringLiteral("p"), 100, 1)}));
    SaleRepositoryImpl repo(client);
    EXPECT_THROW(runTask(repo.setDiscount(QStringLiteral("PERCENTAGE"), 120, QStringLiteral("o1"), {}, QStringLiteral("p"))),
                 DiscountInputException);
    EXPECT_THROW(runTask(repo.setTotalDiscount(QStringLiteral("CURRENCY"), -5, true, QStringLiteral("o1"), {}, true)),
                 DiscountInputException);
    EXPECT_EQ(read(QStringLiteral("o1"))->orderDetail->orderItems->front().totalPrice, 100.0);
    // Removing the receipt discount takes no value.
    EXPECT_NO_THROW(runTask(repo.setTotalDiscount(QStringLiteral("PERCENTAGE"), -1, false, QStringLiteral("o1"), {}, false)));
}

// Three lines cover the possible starting points: a seller who is a stored user, a seller id
// without a user, and no seller at all. Each change is checked against the lines it should leave
// alone as well as the one it should alter.
TEST_F(SaleStoreWritesTest, CustomerAndSellersChangeOnlyWhatTheyName) {
    putUser(QStringLiteral("a"), QStringLiteral("Al"), QStringLiteral("Ng"));
    putUser(QStringLiteral("b"), QStringLiteral("Bo"), QStringLiteral("Li"));
    const auto sold = [](const char* id, std::optional<QString> seller) {
        auto l = line(QString::fromLatin1(id), QString::fromLatin1(id), 10, 1);
        if (seller) {
            OrderSellersRecord s;
            s.sellerId = seller;
            l.sellers = QList<OrderSellersRecord>{s};
        }
        return l;
    };
    // Seller "c" has no stored user on purpose, so the line shows that an unresolvable id is kept
    // and not cleaned up in passing.
    auto order = openOrder(QStringLiteral("o1"), {sold("l1", QStringLiteral("a")), sold("l2", QStringLiteral("c")), sold("l3", std::nullopt)});
    OrderDebtRecord debt;
    debt.amount = 300.0;
    order.debt = debt;
    write(order);

    // An unknown customer id is accepted and kept. The name is then a single space, the separator
    // left between two empty name parts.
    auto out = runTask(client->setCustomer(QStringLiteral("o1"), QStringLiteral("nobody")));
    EXPECT_EQ(out.orderDetail->customerId, QStringLiteral("nobody"));
    EXPECT_EQ(out.orderDetail->customer->name, QStringLiteral(" "));
    out = runTask(client->removeCustomer(QStringLiteral("o1")));
    // Removal leaves an empty id, not an absent one, and resets the debt of 300 to a default
    // record that is still present. Code that tests for a missing customer has to treat empty text
    // as none.
    EXPECT_EQ(out.orderDetail->customerId, QString());
    EXPECT_EQ(out.debt, OrderDebtRecord{});

    // Falls back to an empty list and then to a default record, so a line without sellers gives an
    // absent id instead of reading out of bounds.
    const auto sellerOf = [](const OrderSnapshot& o, int i) { return o.orderDetail->orderItems->at(i).sellers.value_or(QList<OrderSellersRecord>{}).value(0).sellerId; };
    // "a" is the seller of the first line, so just that line moves to "b". The line without a
    // seller stays as it is, because the replaced seller was found.
    out = runTask(client->changeSeller(QStringLiteral("o1"), {{QStringLiteral("old_seller_id"), QStringLiteral("a")}, {QStringLiteral("seller_id"), QStringLiteral("b")}}));
    EXPECT_EQ(sellerOf(out, 0), QStringLiteral("b"));
    EXPECT_EQ(out.orderDetail->orderItems->at(0).sellers->front().seller->name, QStringLiteral("Bo Li"));
    EXPECT_EQ(sellerOf(out, 1), QStringLiteral("c"));
    EXPECT_EQ(sellerOf(out, 2), std::nullopt);
    // "ghost" is neither a stored user nor the seller of a line. In that case the new seller goes
    // to the line that had none, and the first line keeps "b".
    out = runTask(client->changeSeller(QStringLiteral("o1"), {{QStringLiteral("old_seller_id"), QStringLiteral("ghost")}, {QStringLiteral("seller_id"), QStringLiteral("a")}}));
    EXPECT_EQ(sellerOf(out, 0), QStringLiteral("b"));
    EXPECT_EQ(sellerOf(out, 2), QStringLiteral("a"));
    // Three lines of 10 still add up to 30: changing sellers does not touch money.
    EXPECT_EQ(out.orderDetail->totalPrice, 30.0);

    EXPECT_EQ(failureOf([&] { runTask(client->removeCustomer(QStringLiteral("none"))); }),
              QStringLiteral("remove customer error: DbException{message: order not found}"));
    // These two operations fail with the bare text, without the operation prefix that the failed
    // customer removal carries.
    EXPECT_EQ(failureOf([&] { runTask(client->addPromoCode()); }), QStringLiteral("unimplemented"));
    EXPECT_EQ(failureOf([&] { runTask(client->removeGiftCard()); }), QStringLiteral("unimplemented"));
}

// Follows one return from creation through two quantity changes. Amounts are positive on the
// return lines but negative in the order total, so 20000 and 500 are stored as a total of -20500.
TEST_F(SaleStoreWritesTest, AReturnKeepsTheParentsNumberAndItsQuantitiesChangeLineByLine) {
    auto parent = openOrder(QStringLiteral("parent"));
    parent.orderNumber = QStringLiteral("1000000042");
    parent.isPaid = true;
    write(parent);
    // The shop must be stored before the return is made, because the return carries the shop's
    // name as read from the database.
    putShop(kShop, QStringLiteral("Main"));
    OrderItemEntity sold;
    sold.measurementValue = 3;
    sold.totalPrice = 30000;
    sold.price = 10000;
    ProductEntity p;
    p.id = QStringLiteral("p");
    sold.product = p;
    // Copies the first line, including its price of 10000. The refund for this line is
    // nevertheless 500, so the amount follows the line's total divided by its quantity and not the
    // price field.
    OrderItemEntity other = sold;
    ProductEntity q;
    q.id = QStringLiteral("q");
    other.product = q;
    other.measurementValue = 1;
    other.totalPrice = 500;
    SaleRepositoryImpl repo(client);
    // Three pieces of "p" were sold, but two marking codes are passed for it, so two are returned:
    // 30000 / 3 * 2 = 20000. "q" has no codes and comes back with its full quantity of 1.
    const auto result = runTask(repo.returnOrder(QStringLiteral("cb1"), {sold, other}, {{QStringLiteral("p"), {QStringLiteral("c1"), QStringLiteral("c2")}}},
                                                 QStringLiteral("parent"), kShop));
    EXPECT_EQ(result.order.orderNumber, QStringLiteral("1000000042"));
    EXPECT_EQ(result.order.orderType, QStringLiteral("RETURN"));
    ASSERT_EQ(result.returnItems.size(), 2);
    EXPECT_EQ(result.returnItems[0].totalPrice, 20000.0);
    // The return reuses the parent's order number, so no value is taken from the sequence.
    EXPECT_EQ(storage->orderSequence(), 0);
    const auto stored = read(*result.order.orderId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->parentId, QStringLiteral("parent"));
    EXPECT_EQ(stored->orderDetail->totalPrice, -20500.0);
    EXPECT_EQ(stored->orderDetail->shop->name, QStringLiteral("Main"));
    EXPECT_EQ(stored->orderDetail->user->name, QStringLiteral("Ann Lee"));

    // Sets the quantity to 1 instead of subtracting 1: the line drops from 20000 to 10000 and the
    // total becomes -(10000 + 500) = -10500.
    const auto changed = runTask(repo.putReturnItem(1.0, *result.order.orderId, QStringLiteral("p")));
    ASSERT_EQ(changed.returnItems.size(), 2);
    EXPECT_EQ(changed.returnItems[0].totalPrice, 10000.0);
    EXPECT_EQ(changed.totalPrice, -10500.0);
    // A quantity of zero hides the line from the mapped result but keeps it in the stored order,
    // which still has two lines. Counting stored items therefore does not tell how many are being
    // returned.
    const auto dropped = runTask(repo.putReturnItem(0.0, *result.order.orderId, QStringLiteral("q")));
    EXPECT_EQ(dropped.returnItems.size(), 1);
    EXPECT_EQ(read(*result.order.orderId)->orderDetail->orderItems->size(), 2);

    // A parent that is not stored is no error: the return is created without an order number, and
    // with no lines its total is 0.
    const auto orphan = runTask(client->returnOrder(QStringLiteral("cb1"), {}, QStringLiteral("never-stored"), {}, kShop));
    EXPECT_FALSE(orphan.orderNumber);
    EXPECT_EQ(orphan.orderDetail->totalPrice, 0.0);
}

// A refund is money of the shift the till is in, as a sale is: the return, and the exchange it
// becomes once goods are sold against it, are stored and uploaded with the shift a sale made at
// the same moment gets, also when no shift is known.
TEST_F(SaleStoreWritesTest, AReturnAndItsExchangeBelongToTheTillsShiftAsASaleDoes) {
    putProduct(stocked(QStringLiteral("p"), 100, 10));
    putProduct(stocked(QStringLiteral("q"), 50, 10));
    auto parent = openOrder(QStringLiteral("parent"));
    parent.isPaid = true;
    write(parent);
    OrderItemEntity soldLine;
    soldLine.measurementValue = 2;
    soldLine.totalPrice = 200;
    soldLine.price = 100;
    ProductEntity p;
    p.id = QStringLiteral("p");
    soldLine.product = p;
    // Builds the upload request for one order and picks the shift from its JSON, so the comparison
    // covers what is sent and not just what is stored.
    const auto uploadedShift = [](const OrderSnapshot& o) {
        return api::orders::serializeOfflineOrderRequest(offlineOrderRequest(o, true, QStringLiteral("dev")))["orders"][0]["cashbox_history_id"];
    };
    // The empty case has to run first, while no shift is set; the second pass stores "h-7" and
    // nothing removes it afterwards. Testing the first character skips the setting for the empty
    // text.
    for (const char* shift : {"", "h-7"}) {
        SCOPED_TRACE(shift);
        if (*shift) runTask(storage->setHistoryId(QString::fromLatin1(shift)));
        // As the sale page opens a sale: the shift the till holds, the empty text without one.
        const auto sale = runTask(client->createOrder(QStringLiteral("cb1"), storage->historyId().value_or(QString()), kShop));
        // The sale's stored shift is the yardstick for the return and the exchange in the rest of
        // the pass.
        const auto saleShift = read(sale.orderId)->orderDetail->cashboxHistoryId;
        ASSERT_EQ(saleShift, QString::fromLatin1(shift));

        const auto back = runTask(client->returnOrder(QStringLiteral("cb1"), {}, QStringLiteral("parent"), {soldLine}, kShop));
        EXPECT_EQ(back.orderDetail->cashboxHistoryId, saleShift);
        EXPECT_EQ(read(*back.id)->orderDetail->cashboxHistoryId, saleShift);
        EXPECT_EQ(uploadedShift(*read(*back.id)), uploadedShift(*read(sale.orderId)));

        // Adding goods to the return turns that same order into an exchange, so the shift has to
        // survive the change of type.
        const auto exchange = runTask(client->addItem(false, {}, std::nullopt, *back.id, QStringLiteral("q"), {kCashier}, 1, false, false));
        ASSERT_EQ(exchange.orderType, QStringLiteral("EXCHANGE"));
        EXPECT_EQ(exchange.orderDetail->cashboxHistoryId, saleShift);
        // Without a shift the upload must carry an empty string, not a null or a missing field,
        // since the expected JSON value is built from the text itself.
        EXPECT_EQ(uploadedShift(exchange), Json(saleShift->toStdString()));
    }
}

// The debt part of a return is the refund total less what was paid out: 50000 - 30000 = 20000 for
// the first and 1000 - 0 = 1000 for the second, 21000 together. The third is unpaid and adds
// nothing, and a parent without returns gives 0.
TEST_F(SaleStoreWritesTest, TheReturnedDebtOfAParentSumsItsPaidReturns) {
    const auto returnOf = [](const char* id, bool paid, double total, double paidOut) {
        auto o = openOrder(QString::fromLatin1(id));
        o.parentId = QStringLiteral("parent");
        o.orderType = QStringLiteral("RETURN");
        o.isPaid = paid;
        // Return totals are stored as negative numbers while the payment is positive, so the sign
        // has to be turned before the two are compared.
        o.orderDetail->totalPrice = total;
        OrderPaymentRecord pay;
        pay.id = QString::fromLatin1(id) + QStringLiteral("-pay");
        pay.paidAmount = paidOut;
        o.orderDetail->orderPayments = QList<OrderPaymentRecord>{pay};
        return o;
    };
    write(returnOf("r1", true, -50000, 30000));
    write(returnOf("r2", true, -1000, 0));
    write(returnOf("r3", false, -9999, 0));
    EXPECT_DOUBLE_EQ(runTask(client->getReturnedDebtAmount(QStringLiteral("parent"))), 21000);
    EXPECT_DOUBLE_EQ(runTask(client->getReturnedDebtAmount(QStringLiteral("other"))), 0);
}

}  // namespace
}  // namespace tovix::sale::test

#include "features/sale/data/repositories/discount_limit_repository.h"

namespace tovix::sale::test {
namespace {

using PriceBasesTest = SaleStoreTest;

// Five ids go in and two entries come out: the repeated "p" collapses into one, and the empty id
// and the unknown "gone" are left out.
TEST_F(PriceBasesTest, TakeTheCurrentShopsPricesAndSkipUnknownProducts) {
    auto p = stocked(QStringLiteral("p"), 120, 1);
    p.shopPrices.front().supplyPrice = 70.0;
    ProductShopPriceTableData elsewhere;
    elsewhere.productId = QStringLiteral("q");
    elsewhere.shopId = QStringLiteral("other");
    // Belongs to another shop, so it must not appear in the result. A stored product without a
    // price in the current shop is still listed, with 0 for both prices.
    elsewhere.retailPrice = 999.0;
    ProductSnapshot q;
    q.product.id = QStringLiteral("q");
    q.shopPrices = {elsewhere};
    putProduct(p);
    putProduct(q);
    DiscountLimitRepositoryImpl repo(db, storage);
    const auto bases = runTask(repo.getPriceBases({QStringLiteral("p"), QStringLiteral("p"), QString(), QStringLiteral("q"), QStringLiteral("gone")}));
    EXPECT_EQ(bases.size(), 2);
    EXPECT_EQ(bases.value(QStringLiteral("p")), (DiscountPriceBasis{QStringLiteral("p"), QStringLiteral("Product p"), 120, 70}));
    EXPECT_EQ(bases.value(QStringLiteral("q")), (DiscountPriceBasis{QStringLiteral("q"), QString(), 0, 0}));

    // A supply price kept in dollars is measured against the retail price in sums.
    CompanyCurrencySnapshot currency;
    currency.companyId = QStringLiteral("c1");
    // One dollar is 12650 sums at this rate, so the supply price of 10 below becomes 10 * 12650 =
    // 126500.
    currency.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.0}};
    // Stops the test if the rates were not stored, because the conversion check below would then
    // fail for an unrelated reason.
    ASSERT_TRUE(runTask(db->companyCurrencyDao().replace(currency)));
    auto coffee = stocked(QStringLiteral("coffee"), 150000, 1);
    coffee.shopPrices.front().supplyPrice = 10.0;
    // The two prices carry different currencies, which is what calls for the conversion; the
    // earlier products name no currency and their prices come back unchanged.
    coffee.shopPrices.front().supplyCurrency = QStringLiteral("USD");
    coffee.shopPrices.front().retailCurrency = QStringLiteral("UZS");
    putProduct(coffee);
    EXPECT_DOUBLE_EQ(runTask(repo.getPriceBases({QStringLiteral("coffee")})).value(QStringLiteral("coffee")).supplyPrice, 126500);
}

}  // namespace
}  // namespace tovix::sale::test
