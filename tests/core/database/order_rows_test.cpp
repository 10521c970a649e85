// Snapshots to rows and back without a database: the mapping, the presence markers, the
// replacement keys of lines and payments, the dropping of repeated children and the groups.

#include "core/database_sqlite/daos/order_rows.h"
#include "order_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace tovix::test {
namespace {

// Splits a snapshot into table rows and builds it again from them. The id must be set, as it is
// dereferenced. If nothing is assembled, value(0) yields a default snapshot, so the caller sees a
// failed comparison and not an access out of range.
OrderSnapshot roundTrip(const OrderSnapshot& o) {
    OrderRows rows;
    rows.addOrder(*o.id, o);
    const auto back = rows.assemble();
    return back.value(0);
}

struct IdentityCase {
    const char* name;
    std::function<OrderSnapshot()> make;
};

// Only shapes that survive storage unchanged belong here. Those that come back in another form are
// in the next test, with the form they take.
TEST(OrderSnapshotRowsTest, SnapshotsThatTheTablesCanHoldComeBackEqual) {
    const IdentityCase cases[] = {
        {"full order", [] { return fullOrder(QStringLiteral("o1"), 3); }},
        {"no detail", [] {
             // An order without detail must not come back with an empty one. The seventh case is
             // its counterpart, where a detail with nothing in it has to stay present.
             auto o = fullOrder(QStringLiteral("o2"));
             o.orderDetail.reset();
             return o;
         }},
        {"detail without lines or payments", [] { return simpleOrder(QStringLiteral("o3")); }},
        {"empty marking codes and empty skip lists stay empty", [] {
             // Marking codes and skip lists keep null and empty apart, unlike promo codes or phone
             // numbers, whose empty lists read back as null.
             auto o = fullOrder(QStringLiteral("o4"), 1);
             (*o.orderDetail->orderItems)[0].markingCodes = QList<QString>{};
             // Two of the eight lists are null and the others empty, so a reader that treated the
             // two states alike would fail on one or the other.
             o.skipFields = OrderSkipFieldsRecord{QList<QString>{}, QList<QString>{}, QList<QString>{}, QList<QString>{}, QList<QString>{},
                                                  std::nullopt, QList<QString>{}, std::nullopt};
             return o;
         }},
        {"fiscal data and debt author with every field null", [] {
             // A part whose fields are all null leaves no value to recognise it by, so its
             // presence has to be stored separately; for the fiscal data that is hasEposInfo on
             // the orders row.
             auto o = fullOrder(QStringLiteral("o5"), 1);
             o.eposInfo = OrderEposInfoRecord{};
             o.debt->createdBy = OrderCreatedByRecord{};
             o.parentOrderDebt.reset();
             return o;
         }},
        {"only a parent-order debt", [] {
             // Both debts of an order go into the same rows and are told apart by their kind. A
             // lone parent-order debt must therefore not come back as the order's own debt.
             auto o = simpleOrder(QStringLiteral("o6"));
             o.parentOrderDebt = OrderDebtRecord{};
             return o;
         }},
        {"empty detail", [] {
             // The lists are empty and not null, and the order id is the order's own, because
             // those are the forms in which a detail reads back. Null lists or another id would
             // break the equality.
             OrderSnapshot o;
             o.id = QStringLiteral("o7");
             o.orderDetail = OrderDetailRecord{};
             o.orderDetail->orderId = o.id;
             o.orderDetail->orderItems = QList<OrderItemRecord>{};
             o.orderDetail->orderPayments = QList<OrderPaymentRecord>{};
             return o;
         }},
    };
    for (const auto& c : cases) {
        const OrderSnapshot o = c.make();
        EXPECT_EQ(roundTrip(o), o) << c.name << "\n"
                                   << toText(roundTrip(o)).toStdString() << "\n"
                                   << toText(o).toStdString();
    }
}

// The second function runs on a snapshot the first has already changed, so it states only what
// storage does to the written form. Where both do the same, as for null marking codes, the written
// form is kept.
struct ReadBackCase {
    const char* name;
    std::function<void(OrderSnapshot&)> written;
    std::function<void(OrderSnapshot&)> expected;
};

TEST(OrderSnapshotRowsTest, ListsAndPartsWithoutRowsReadBackAsTheStoreKeepsThem) {
    // Dereferences the detail and its lines unchecked. That holds because every case starts from a
    // full order with one line, and the case that removes the lines does not use it.
    auto line0 = [](OrderSnapshot& o) -> OrderItemRecord& { return (*o.orderDetail->orderItems)[0]; };
    // A null list and an empty one both leave no child rows, so the reader settles on one form:
    // empty for lines and payments, null for debt payments, promo codes and phone numbers. A shop
    // or unit exists only if one of its columns has a value. For a seller the seller id decides:
    // without it the seller is dropped, and with it an absent seller comes back as an empty
    // record.
    const ReadBackCase cases[] = {
        {"null lines and payments become empty lists",
         [](OrderSnapshot& o) { o.orderDetail->orderItems.reset(); o.orderDetail->orderPayments.reset(); },
         [](OrderSnapshot& o) { o.orderDetail->orderItems = QList<OrderItemRecord>{}; o.orderDetail->orderPayments = QList<OrderPaymentRecord>{}; }},
        {"empty child lists become null",
         [](OrderSnapshot& o) { o.debtPayments = QList<OrderDebtPaymentRecord>{}; o.orderDetail->promoCodes = QList<QString>{}; o.orderDetail->customer->phoneNumbers = QList<QString>{}; },
         [](OrderSnapshot& o) { o.debtPayments.reset(); o.orderDetail->promoCodes.reset(); o.orderDetail->customer->phoneNumbers.reset(); }},
        {"null marking codes stay null", [&](OrderSnapshot& o) { line0(o).markingCodes.reset(); }, [&](OrderSnapshot& o) { line0(o).markingCodes.reset(); }},
        {"a shop with both fields null is no shop",
         [](OrderSnapshot& o) { o.orderDetail->shop = OrderShopRecord{}; }, [](OrderSnapshot& o) { o.orderDetail->shop.reset(); }},
        {"a unit with every field null is no unit",
         [&](OrderSnapshot& o) { line0(o).product->measurementUnit = OrderMeasurementUnitRecord{}; },
         [&](OrderSnapshot& o) { line0(o).product->measurementUnit.reset(); }},
        {"a seller entry without seller id has no seller",
         [&](OrderSnapshot& o) { (*line0(o).sellers)[0].sellerId.reset(); }, [&](OrderSnapshot& o) { (*line0(o).sellers)[0].sellerId.reset(); (*line0(o).sellers)[0].seller.reset(); }},
        {"a seller entry with id and no seller gets an empty seller",
         [&](OrderSnapshot& o) { (*line0(o).sellers)[0].seller.reset(); }, [&](OrderSnapshot& o) { (*line0(o).sellers)[0].seller = OrderSellerRecord{}; }},
        {"the detail's own order id is the order's",
         [](OrderSnapshot& o) { o.orderDetail->orderId = QStringLiteral("elsewhere"); }, [](OrderSnapshot& o) { o.orderDetail->orderId = o.id; }},
    };
    for (const auto& c : cases) {
        OrderSnapshot written = fullOrder(QStringLiteral("o1"), 1);
        c.written(written);
        OrderSnapshot expected = written;
        c.expected(expected);
        EXPECT_EQ(roundTrip(written), expected) << c.name;
    }
}

TEST(OrderSnapshotRowsTest, OrdersRowCarriesMarkersAndLowerCaseSearchColumns) {
    OrderSnapshot o = fullOrder(QStringLiteral("o1"));
    // The Ü shows that lowering covers letters beyond ASCII. SQLite's built-in lower() leaves
    // those as they are by default, so the lower-case text is put into the row instead of being
    // computed in a query.
    o.orderNumber = QStringLiteral("AB-Ü12/x");
    const auto row = OrderRows::orderRowOf(QStringLiteral("o1"), o);
    EXPECT_EQ(row.orderNumberLower, QStringLiteral("ab-ü12/x"));
    EXPECT_EQ(row.customerNameLower, QStringLiteral("bob stone"));
    EXPECT_EQ(row.userNameLower, QStringLiteral("cara cashier"));
    // This column doubles as the marker for a present detail, and is null below once the detail is
    // gone.
    EXPECT_EQ(row.detailOrderId, QStringLiteral("o1"));
    EXPECT_TRUE(row.hasEposInfo);

    o.orderDetail.reset();
    o.eposInfo.reset();
    const auto bare = OrderRows::orderRowOf(QStringLiteral("o1"), o);
    EXPECT_FALSE(bare.detailOrderId.has_value());
    // The customer is part of the detail, so the search name disappears along with it.
    EXPECT_FALSE(bare.customerNameLower.has_value());
    EXPECT_FALSE(bare.hasEposInfo);
    OrderRows rows;
    rows.addOrder(QStringLiteral("o1"), o);
    EXPECT_TRUE(rows.items.isEmpty());
    EXPECT_TRUE(rows.customers.isEmpty());
    // Debts, their payments and the skip fields hang on the order itself, so they are still
    // written without a detail. The two debt rows are the order's own debt and the one of its
    // parent order.
    EXPECT_EQ(rows.debts.size(), 2);
    EXPECT_EQ(rows.debtPayments.size(), 2);
    EXPECT_EQ(rows.skipFields.size(), 1);
}

TEST(OrderSnapshotRowsTest, LinesAndPaymentsWithoutUsableIdsGetNameBasedKeysAndAWarning) {
    // Has to exist before addOrder runs, since the warnings are written while the rows are built.
    LogCapture log;
    // The first line loses its id just below, so "same" at position 1 is then its first use and no
    // repeat. The third line already carries the key that position 1 would be given if it needed
    // one.
    OrderSnapshot o = simpleOrder(QStringLiteral("o1"), {simpleLine(QStringLiteral("same"), QStringLiteral("p"), 1),
                                                         simpleLine(QStringLiteral("same"), QStringLiteral("p"), 1),
                                                         simpleLine(QStringLiteral("a27a23b0-3284-52c1-a158-c025ae30c158"), QStringLiteral("p"), 1)});
    (*o.orderDetail->orderItems)[0].id = QString();
    // The second payment has a null id where the first line had an empty one; both count as no id
    // and get a derived key.
    o.orderDetail->orderPayments = QList<OrderPaymentRecord>{{QStringLiteral("same")}, {std::nullopt}};
    OrderRows rows;
    rows.addOrder(QStringLiteral("o1"), o);
    ASSERT_EQ(rows.items.size(), 3);
    EXPECT_EQ(rows.items[0].itemId, QStringLiteral("6e73570d-8bbf-5036-8797-29f16afa2d7f"));  // empty id at 0
    EXPECT_EQ(rows.items[1].itemId, QStringLiteral("same"));
    // The third line's own id is the replacement key of position 1... it was free, so it stays.
    EXPECT_EQ(rows.items[2].itemId, QStringLiteral("a27a23b0-3284-52c1-a158-c025ae30c158"));
    ASSERT_EQ(rows.payments.size(), 2);
    EXPECT_EQ(rows.payments[0].paymentId, QStringLiteral("same"));  // a line and a payment may share an id
    // Lines and payments are derived apart: position 1 gives this key for a payment, but the one
    // starting with a27a23b0 for a line.
    EXPECT_EQ(rows.payments[1].paymentId, QStringLiteral("fe79f55a-0fa2-520c-b04f-41a6c6d9b287"));
    EXPECT_TRUE(log.contains(QStringLiteral("OrderRows: a line of o1 came with no id, stored as 6e73570d-8bbf-5036-8797-29f16afa2d7f")));
    EXPECT_TRUE(log.contains(QStringLiteral("OrderRows: a payment of o1 came with no id, stored as fe79f55a-0fa2-520c-b04f-41a6c6d9b287")));

    // A repeat at position 1 whose derived key is taken moves on to the "#1" key.
    OrderSnapshot taken = simpleOrder(QStringLiteral("o1"), {simpleLine(QStringLiteral("a27a23b0-3284-52c1-a158-c025ae30c158"), QStringLiteral("p"), 1),
                                                             simpleLine(QStringLiteral("a27a23b0-3284-52c1-a158-c025ae30c158"), QStringLiteral("p"), 1)});
    OrderRows again;
    again.addOrder(QStringLiteral("o1"), taken);
    EXPECT_EQ(again.items[1].itemId, QStringLiteral("e19d5073-cdcd-59ce-8e82-6e0d395c2997"));
    EXPECT_TRUE(log.contains(QStringLiteral("OrderRows: a line of o1 came with the repeated id a27a23b0-3284-52c1-a158-c025ae30c158, stored as e19d5073")));

    OrderRows twice;
    // Building the same snapshot again must give the same rows. With random replacement ids an
    // unchanged order would look different each time it is split.
    twice.addOrder(QStringLiteral("o1"), o);
    EXPECT_TRUE(twice.sameRowsAs(rows));
}

TEST(OrderSnapshotRowsTest, RepeatedChildrenKeepTheFirst) {
    OrderSnapshot o = fullOrder(QStringLiteral("o1"), 1);
    auto& line = (*o.orderDetail->orderItems)[0];
    // The copy gets a new entry id and other roles but keeps the seller id. It is still dropped,
    // so it is the seller that makes the repeat, not the id of the entry.
    auto seller2 = (*line.sellers)[0];
    seller2.id = QStringLiteral("credit-2");
    seller2.seller->roles = QList<QString>{QStringLiteral("other")};
    line.sellers->push_back(seller2);
    auto& p = *line.product;
    // Two prices without a shop count as repeats of each other. The first, with retail price 1,
    // stays; the second goes, and its EUR price must not be left behind without a parent.
    OrderShopPriceRecord noShop;
    noShop.retailPrice = 1;
    OrderShopPriceRecord noShop2;
    noShop2.retailPrice = 2;
    noShop2.currencyPrices = QList<OrderCurrencyPriceRecord>{OrderCurrencyPriceRecord{QStringLiteral("EUR")}};
    p.shopPrices->push_back(noShop);
    p.shopPrices->push_back(noShop2);
    // Measurement values treat a missing shop differently from prices: neither of these has a shop
    // id, yet both rows are kept.
    OrderShopMeasurementValueRecord s1, s2;
    s1.totalMeasurementValue = 1;
    s2.totalMeasurementValue = 2;
    p.shopMeasurementValues = QList<OrderShopMeasurementValueRecord>{s1, s2};
    (*p.shopPrices)[0].promos->first().shopIds = QList<QString>{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")};
    line.markingCodes->push_back(QStringLiteral("mark-a"));
    o.orderDetail->promoCodes->push_back(QStringLiteral("WELCOME"));

    OrderRows rows;
    rows.addOrder(QStringLiteral("o1"), o);
    EXPECT_EQ(rows.itemSellers.size(), 1);
    EXPECT_EQ(rows.itemSellerRoles.size(), 2);        // the first seller's roles only
    EXPECT_EQ(rows.itemProductShopPrices.size(), 2);  // shop-1 and the first without shop
    EXPECT_EQ(rows.itemProductShopPrices[1].retailPrice, 1.0);
    EXPECT_EQ(rows.itemProductCurrencyPrices.size(), 1);  // the dropped price takes its children along
    EXPECT_EQ(rows.itemProductShopStocks.size(), 2);      // null shop ids are each kept
    // The shop ids a, a and b on the promo leave two rows, one for a and one for b.
    EXPECT_EQ(rows.itemProductPromoShops.size(), 2);
    EXPECT_EQ(rows.itemMarkingCodes.size(), 2);
    EXPECT_EQ(rows.promoCodes.size(), 1);
}

TEST(OrderSnapshotRowsTest, LatestByIdKeepsFirstPlaceAndLastContentAndSkipsIdless) {
    auto a1 = simpleOrder(QStringLiteral("a"));
    auto b = simpleOrder(QStringLiteral("b"));
    auto a2 = simpleOrder(QStringLiteral("a"));
    a2.orderNumber = QStringLiteral("later");
    auto idless = simpleOrder(QString());
    const auto latest = OrderRows::latestById({a1, b, idless, a2});
    // The input runs a, b, one without id, then a again. The second a replaces the content under
    // its id but adds no place, so the order stays a, b.
    EXPECT_EQ(latest.ids, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(latest.byId.value(QStringLiteral("a")).orderNumber, QStringLiteral("later"));
}

TEST(OrderSnapshotRowsTest, GroupsCloseAfterTheOrderThatReachesTheBudget) {
    auto orderOfRows = [](const QString& id, int rows) {
        QList<OrderItemRecord> lines;
        // Starts at 1 because the orders row counts too: 8000 rows are 7999 lines and one order.
        // The running number gives each line a distinct id, so no replacement keys come into play.
        for (int i = 1; i < rows; ++i) lines.push_back(simpleLine(QString::number(i), QStringLiteral("p"), 1));
        return simpleOrder(id, lines);  // the orders row and one row a line
    };
    const auto latest = OrderRows::latestById({orderOfRows(QStringLiteral("a"), 8000), orderOfRows(QStringLiteral("b"), 8000),
                                               orderOfRows(QStringLiteral("c"), 8000), orderOfRows(QStringLiteral("d"), 10)});
    auto groups = OrderRows::groupsOf(latest);
    OrderRows g;
    ASSERT_TRUE(groups.next(g));
    // An order is not split across groups. After a and b the group holds 16000 rows and is still
    // open; c brings it to 24000 and closes it. A group can thus exceed the budget by part of its
    // last order.
    EXPECT_EQ(g.rowCount(), 24000);
    EXPECT_EQ(g.orders.size(), 3);
    ASSERT_TRUE(groups.next(g));
    // The same object is passed in again, so next has to replace its contents; adding to them
    // would give 24010.
    EXPECT_EQ(g.rowCount(), 10);
    EXPECT_FALSE(groups.next(g));
    const LatestOrders nothing;
    auto none = OrderRows::groupsOf(nothing);
    // With no orders there is not even an empty group, so a loop over next does not run at all.
    EXPECT_FALSE(none.next(g));
}

TEST(OrderSnapshotRowsTest, InterleavedRowsOfTwoOrdersAssembleApart) {
    OrderRows a, b;
    a.addOrder(QStringLiteral("a"), fullOrder(QStringLiteral("a"), 2));
    b.addOrder(QStringLiteral("b"), fullOrder(QStringLiteral("b"), 1));
    OrderRows mixed;
    // The result follows the order of this list, so b comes out first whatever order the child
    // rows are in.
    mixed.orders = {b.orders[0], a.orders[0]};
    // Child rows of b first, then a's: each order keeps its own rows in their order.
    mixed.items = b.items + a.items;
    // Products and payments run the other way round from the lines, a before b. A reader that
    // matched them to lines by position would hand out the wrong ones, so they have to be joined
    // by their keys.
    mixed.itemProducts = a.itemProducts + b.itemProducts;
    mixed.payments = a.payments + b.payments;
    const auto out = mixed.assemble();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].id, QStringLiteral("b"));
    EXPECT_EQ(out[0].orderDetail->orderItems->size(), 1);
    ASSERT_EQ(out[1].orderDetail->orderItems->size(), 2);
    EXPECT_EQ(out[1].orderDetail->orderItems->at(1).id, QStringLiteral("a-line-1"));
    EXPECT_TRUE(out[1].orderDetail->orderItems->at(1).product.has_value());
    EXPECT_EQ(out[1].orderDetail->orderPayments->size(), 2);
}

TEST(OrderSnapshotRowsTest, RecordsTellAbsentFromEmptyAndHaveTheirForms) {
    OrderItemRecord absent, empty;
    empty.sellers = QList<OrderSellersRecord>{};
    // In memory a null list and an empty one are different values, even for lists whose stored
    // form makes no such difference.
    EXPECT_NE(absent, empty);
    EXPECT_TRUE(toText(absent).startsWith(QStringLiteral("OrderItemRecord(id: null, sellers: null")));
    EXPECT_TRUE(toText(empty).contains(QStringLiteral("sellers: []")));
    const OrderSnapshot bare;
    EXPECT_TRUE(toText(bare).startsWith(QStringLiteral("OrderSnapshot(id: null, serverConfirmedAtMs: null, createdOffline: false, localRevision: 0, parentId: null")));
    const Json debt = toJson(OrderDebtRecord{});
    // Null fields are written as keys with null and not left out, so even an empty debt has its
    // full 14 entries.
    EXPECT_EQ(debt.size(), 14u);
    EXPECT_TRUE(debt.at("created_by").is_null());
    const Json sellers = toJson(OrderSellersRecord{});
    // The keys keep the order of the fields. Sorted by name, seller would come before seller_id.
    EXPECT_EQ(sellers.dump(), R"({"id":null,"seller_id":null,"seller":null})");
    EXPECT_EQ(toJson(OrderSkipFieldsRecord{}).size(), 8u);
    EXPECT_EQ(toJson(OrderProductRecord{}).size(), 25u);
}

// A stored decimal may be NaN: a record holding one still equals its own copy and hashes alike,
// while NaN against a number and two different numbers still differ.
TEST(OrderSnapshotRowsTest, DecimalsHoldingNaNEqualTheirCopyAndZeroEqualsNegativeZero) {
    // NaN is unequal to itself under IEEE 754, so plain comparison of the fields would make a
    // record differ from its own copy. Comparing the bits is no way out, because 0.0 and -0.0 have
    // different bits and must be equal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(OrderSnapshot&, double)> set;
    };
    // One decimal at each level of nesting, because a parent is only equal if the records inside
    // it compare their decimals by the same rule.
    const Case cases[] = {
        {"order", [](OrderSnapshot& o, double v) { o.eposLogQty = v; }},
        {"detail", [](OrderSnapshot& o, double v) { o.orderDetail->totalPrice = v; }},
        {"line", [](OrderSnapshot& o, double v) { (*o.orderDetail->orderItems)[1].discountPercent = v; }},
        {"line's product", [](OrderSnapshot& o, double v) { (*o.orderDetail->orderItems)[0].product->retailPrice = v; }},
        {"payment", [](OrderSnapshot& o, double v) { (*o.orderDetail->orderPayments)[0].paidAmount = v; }},
        {"debt payment", [](OrderSnapshot& o, double v) { (*o.debtPayments)[1].amount = v; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderSnapshot held = fullOrder(QStringLiteral("o1"), 2);
        // The setters dereference these optionals unchecked, so the test stops here if the fixture
        // lacks one. The line case uses index 1, which is why the order is built with two lines.
        ASSERT_TRUE(held.orderDetail && held.orderDetail->orderItems && held.orderDetail->orderPayments && held.debtPayments);
        ASSERT_TRUE((*held.orderDetail->orderItems)[0].product.has_value());
        c.set(held, nan);
        const OrderSnapshot copy = held;
        EXPECT_EQ(held, copy);
        EXPECT_EQ(hashOf(held), hashOf(copy));
        OrderSnapshot number = held;
        c.set(number, 1.5);
        EXPECT_NE(held, number);
        OrderSnapshot zero = held, negativeZero = held;
        c.set(zero, 0.0);
        c.set(negativeZero, -0.0);
        EXPECT_EQ(zero, negativeZero);
        // Equal values must have equal hashes, or a hash container would fail to find one by the
        // other; both zeros therefore have to hash as one.
        EXPECT_EQ(hashOf(zero), hashOf(negativeZero));
        // Guards against a comparison that has become too lenient: after the zeros matched, a real
        // difference in the same field must still count.
        c.set(negativeZero, 2.0);
        EXPECT_NE(zero, negativeZero);
    }
}

}  // namespace
}  // namespace tovix::test
