// Order numbers, which stored holders of a number may go, the sale's times, the rewrite of a
// stored order from a sale entity and returns built from the lines of a paid order.

#include "features/sale/domain/rules/sale_cart_rules.h"
#include "features/sale/domain/rules/sale_order_rules.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

// Gives new1, new2 and so on, which lets a test tell how many ids were drawn and in what order.
// Pass it with std::ref: a copy would count on its own, and later calls would start again at the
// same id.
struct SequentialIds {
    int n = 0;
    QString operator()() { return QStringLiteral("new%1").arg(++n); }
};

TEST(OrderNumber, AddsTheOffsetBelowTheThresholdAndOneAboveIt) {
    struct Case {
        const char* prefix;
        qint64 sequence;
        const char* expected;
    };
    // Below 1000000000 the number is 1000000001 plus the sequence, so 999999999 gives 2000000000.
    // From 1000000000 on only 1 is added, so that value gives 1000000001. The cases stand on both
    // sides of the switch.
    const Case cases[] = {{"A-", 1, "A-1000000002"}, {"", 0, "1000000001"}, {"", 999999999, "2000000000"}, {"", 1000000000, "1000000001"}, {"", 1000000001, "1000000002"}, {"X", 42, "X1000000043"}};
    for (const auto& c : cases) EXPECT_EQ(orderNumberFor(QString::fromLatin1(c.prefix), c.sequence), QString::fromLatin1(c.expected));
}

// Every condition has to hold at once. Each refusing case breaks just one of them, so a failure
// points to the check that was lost.
TEST(OrderNumber, OnlyAnEmptyUnpaidUnparkedUnqueuedCartGivesUpItsNumber) {
    struct Case {
        const char* name;
        std::optional<bool> isPaid;
        std::optional<QString> parkStatus;
        std::optional<QString> futureTime;
        std::optional<QString> errorType;
        int lines;  // -1: a detail without a line list
        bool queued;
        bool removable;
    };
    // An empty park status or time counts as not parked, but a set time alone is enough to keep
    // the number, even without a status. Of the error types only the missing user protects the
    // order; any other text leaves it removable.
    const Case cases[] = {
        {"unpaid empty cart", false, std::nullopt, std::nullopt, std::nullopt, 0, false, true},
        {"unpaid, no line list", false, std::nullopt, std::nullopt, std::nullopt, -1, false, true},
        {"unpaid, empty park status and time", false, QString(), QString(), std::nullopt, 0, false, true},
        {"a draft: unpaid with a line", false, std::nullopt, std::nullopt, std::nullopt, 1, false, false},
        {"paid", true, std::nullopt, std::nullopt, std::nullopt, 0, false, false},
        {"payment state unknown", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, false, false},
        {"parked", false, QStringLiteral("active"), std::nullopt, std::nullopt, 0, false, false},
        {"parked until a time, no status yet", false, std::nullopt, QStringLiteral("2026-03-01 18:00:00"), std::nullopt, 0, false, false},
        {"queued for the server", false, std::nullopt, std::nullopt, std::nullopt, 0, true, false},
        {"set aside for a missing user", false, std::nullopt, std::nullopt, kUserNotFoundError, 0, false, false},
        {"another error type", false, std::nullopt, std::nullopt, QStringLiteral("other"), 0, false, true},
    };
    for (const auto& c : cases) {
        OrderSnapshot o;
        o.isPaid = c.isPaid;
        o.parkStatus = c.parkStatus;
        o.futureTime = c.futureTime;
        o.errorType = c.errorType;
        OrderDetailRecord d;
        // With -1 the list stays unset, which must count as an empty cart in the same way as a
        // list of length 0.
        if (c.lines >= 0) d.orderItems = QList<OrderItemRecord>(c.lines, OrderItemRecord{});
        o.orderDetail = d;
        // Whether the order is queued is passed in by the caller, since the rule looks only at its
        // arguments.
        EXPECT_EQ(isRemovableNumberHolder(o, c.queued), c.removable) << c.name;
    }
}

TEST(SaleTimesTest, ShiftTheDeviceClockIntoTheShopZone) {
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    const int device = 3 * 3600;  // the device runs at +03:00
    struct Case {
        const char* name;
        QString zone;
        std::optional<qint64> serverDifference;
        const char* shop;
        const char* utc;
    };
    // From 10:00 UTC the device shows 13:00. A shop at +05:00 gets 15:00, and one at -03:30 gets
    // 06:30. The UTC time does not depend on the zone; only the server difference moves it, here
    // by 3600 seconds to 11:00.
    const Case cases[] = {
        {"no zone: device time", QString(), std::nullopt, "2026-03-01 13:00:00", "2026-03-01 10:00:00"},
        {"shop at +05:00", QStringLiteral("+05:00"), std::nullopt, "2026-03-01 15:00:00", "2026-03-01 10:00:00"},
        {"shop at -03:30", QStringLiteral("-03:30"), std::nullopt, "2026-03-01 06:30:00", "2026-03-01 10:00:00"},
        {"server an hour ahead", QStringLiteral("+05:00"), 3600, "2026-03-01 15:00:00", "2026-03-01 11:00:00"},
    };
    for (const auto& c : cases) {
        // The device offset must match the clock it belongs to. It shows in the result only when
        // no shop zone is set.
        const auto t = creationTimes(now, device, c.zone, c.serverDifference);
        EXPECT_EQ(t.shopTime, QString::fromLatin1(c.shop)) << c.name;
        EXPECT_EQ(t.utcTime, QString::fromLatin1(c.utc)) << c.name;
    }
    // A rewrite takes no server difference, so its UTC time is the plain 10:00.
    const auto rewrite = rewriteTimes(now, device, QStringLiteral("+05:00"));
    EXPECT_EQ(rewrite, (SaleTimes{QStringLiteral("2026-03-01 15:00:00"), QStringLiteral("2026-03-01 10:00:00")}));
}

TEST(NewSale, IsAnUnpaidOfflineSaleWithTheCashierAndShop) {
    NewSaleOrder n;
    n.id = QStringLiteral("o1");
    n.number = QStringLiteral("1000000002");
    n.companyId = QStringLiteral("c1");
    n.userId = QStringLiteral("u1");
    // The last name is left unset on purpose: the joined name must be "Ann" without a trailing
    // space, and the last name must stay empty instead of becoming an empty string.
    n.userFirstName = QStringLiteral("Ann");
    n.shopId = QStringLiteral("s1");
    n.times = {QStringLiteral("2026-03-01 15:00:00"), QStringLiteral("2026-03-01 10:00:00")};
    const auto o = newSaleOrder(n);
    EXPECT_TRUE(o.createdOffline);
    EXPECT_EQ(o.isPaid, false);
    EXPECT_EQ(o.orderType, QStringLiteral("SALE"));
    EXPECT_EQ(o.orderDetail->user->name, QStringLiteral("Ann"));
    EXPECT_FALSE(o.orderDetail->user->lastName);
    EXPECT_EQ(o.orderDetail->shop->id, QStringLiteral("s1"));
    EXPECT_FALSE(o.orderDetail->shop->name);
    // The detail has no id of its own at this point; only the order does.
    EXPECT_FALSE(o.orderDetail->id);
    // The detail gets the shop time, not the UTC one.
    EXPECT_EQ(o.orderDetail->createdAt, QStringLiteral("2026-03-01 15:00:00"));
}

// The line has no id, no discount and no returned quantity. Tests add what they need, so without
// changes the total is price times quantity.
SaleOrderItemEntity saleLine(const char* productId, double price, double quantity) {
    SaleOrderItemEntity l;
    l.productId = QString::fromLatin1(productId);
    l.price = Number(price);
    l.measurementValue = Number(quantity);
    SaleProductEntity p;
    p.id = l.productId;
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("kg"), QStringLiteral("0.001")};
    l.product = p;
    return l;
}

TEST(RewriteLine, ConvertsTheDiscountUnitAndSubtractsTheReturnedPart) {
    struct Case {
        const char* name;
        std::optional<QString> unit;
        std::optional<double> discount;
        double quantity;
        std::optional<double> returned;
        const char* expectedUnit;
        double expectedTotal;
        std::optional<double> expectedPercent;
        std::optional<double> expectedValue;
    };
    // Both spellings of a unit lead to the stored one. For an amount of 80 at a price of 100 the
    // value stays 80 and the percentage is worked out as 20; at the full price no percentage is
    // kept. A line returned at 40 percent off is stored with the unit price, 100 - 40 = 60, so its
    // unit becomes CURRENCY and its total -60.
    const Case cases[] = {
        {"percent", QStringLiteral("percent"), 10, 2, std::nullopt, "PERCENTAGE", 180, 10, 10},
        {"amount is the unit price", QStringLiteral("amount"), 80, 2, std::nullopt, "CURRENCY", 160, 20, 80},
        {"amount at the price keeps no percent", QStringLiteral("amount"), 100, 2, std::nullopt, "CURRENCY", 200, std::nullopt, 100},
        {"CURRENCY as the store writes it is the unit price", QStringLiteral("CURRENCY"), 80, 2, std::nullopt, "CURRENCY", 160, 20, 80},
        {"PERCENTAGE as the store writes it", QStringLiteral("PERCENTAGE"), 10, 2, std::nullopt, "PERCENTAGE", 180, 10, 10},
        {"no discount", std::nullopt, std::nullopt, 2, std::nullopt, "", 200, std::nullopt, std::nullopt},
        {"returned below the price", QStringLiteral("PERCENTAGE"), 40, 0, 1, "CURRENCY", -60, 40, 60},
        {"returned at the price", std::nullopt, std::nullopt, 0, 1, "", -100, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto l = saleLine("p", 100, c.quantity);
        // Set in every case, although a sold line does not keep it: only the returned ones come
        // out with this id.
        l.id = QStringLiteral("line1");
        l.discountUnit = c.unit;
        if (c.discount) l.discountPercent = Number(*c.discount);
        if (c.returned) l.returnedMeasurementValue = Number(*c.returned);
        // Empty, so no stored id can be reused and a sold line has to draw one.
        ReusableLineIds reusable;
        SequentialIds ids;
        const auto r = toOrderItemRecord(l, QStringLiteral("SALE"), reusable, std::nullopt, QStringLiteral("u1"), std::ref(ids));
        EXPECT_EQ(r.discountUnit, QString::fromLatin1(c.expectedUnit)) << c.name;
        EXPECT_DOUBLE_EQ(*r.totalPrice, c.expectedTotal) << c.name;
        // Presence is compared first, because the values can be read only when both sides have
        // one.
        EXPECT_EQ(r.discountPercent.has_value(), c.expectedPercent.has_value()) << c.name;
        if (c.expectedPercent && r.discountPercent) {
            EXPECT_DOUBLE_EQ(*r.discountPercent, *c.expectedPercent) << c.name;
        }
        EXPECT_EQ(r.discountValue, c.expectedValue) << c.name;
        // The flag follows the unit, so a line without a unit is not marked as discounted by hand.
        EXPECT_EQ(r.hasManualDiscount, !QString::fromLatin1(c.expectedUnit).isEmpty()) << c.name;
        // A returned line keeps its own id; a sold one without stored ids gets a new one.
        EXPECT_EQ(r.id, c.returned ? QStringLiteral("line1") : QStringLiteral("new1")) << c.name;
        EXPECT_EQ(r.product->measurementUnit->name, QStringLiteral("kg")) << c.name;
    }
}

TEST(RewriteLine, ReusesStoredIdsOfTheProductInOrderThenDrawsNewOnes) {
    OrderSnapshot stored;
    OrderDetailRecord d;
    OrderItemRecord a, b, own;
    a.id = QStringLiteral("id-a");
    a.productId = QStringLiteral("p");
    b.id = QStringLiteral("id-b");
    b.productId = QStringLiteral("p");
    own.id = QStringLiteral("q");  // equal to its product id: never reused
    own.productId = QStringLiteral("q");
    d.orderItems = QList<OrderItemRecord>{a, b, own};
    stored.orderDetail = d;
    // Collects the stored ids by product. The rewrite takes them out as it uses them, so the same
    // object must be passed for all lines of one order, and a second rewrite needs a fresh one.
    auto reusable = reusableLineIds(stored);
    SequentialIds ids;
    QStringList got;
    // The first two lines take id-a and id-b and use new1 and new2 for their sellers. The third
    // finds nothing left and draws new3, with new4 for its seller. The line for q then gets new5.
    for (const char* product : {"p", "p", "p", "q"}) {
        got.push_back(*toOrderItemRecord(saleLine(product, 1, 1), QStringLiteral("SALE"), reusable, std::nullopt, QString(), std::ref(ids)).id);
    }
    EXPECT_EQ(got, QStringList({"id-a", "id-b", "new3", "new5"}));  // each line also draws a seller id
    // A return or exchange draws new ids for its sold lines.
    auto again = reusableLineIds(stored);
    // Stored ids for p are available here, yet an exchange must not take them over.
    EXPECT_NE(*toOrderItemRecord(saleLine("p", 1, 1), QStringLiteral("EXCHANGE"), again, std::nullopt, QString(), std::ref(ids)).id,
              QStringLiteral("id-a"));
}

TEST(RewriteLine, SellerComesFromTheLineElseTheOrdersUser) {
    // The user record supplies the fallback names; the fallback id is passed separately as u1.
    OrderUserRecord user;
    user.firstName = QStringLiteral("Uma");
    user.lastName = QStringLiteral("Ray");
    struct Case {
        const char* name;
        std::optional<SaleSellerEntity> seller;
        const char* id;
        const char* sellerName;
        const char* first;
        const char* last;
    };
    // Missing parts are filled one by one: a seller with only the first name Bo takes the last
    // name Ray from the user. An unset name falls back, but a first name that is present and empty
    // stays empty, so it becomes "Li" and not "Uma Li". An empty id does fall back to u1. A given
    // full name such as Boss is used unchanged.
    const Case cases[] = {
        {"no seller", std::nullopt, "u1", "Uma Ray", "Uma", "Ray"},
        {"seller with an empty id and name", SaleSellerEntity{QString(), QStringLiteral("Bo"), std::nullopt, QString()}, "u1", "Bo Ray", "Bo",
         "Ray"},
        {"named seller", SaleSellerEntity{QStringLiteral("s9"), QStringLiteral("Bo"), QStringLiteral("Li"), QStringLiteral("Boss")}, "s9",
         "Boss", "Bo", "Li"},
        {"empty first name is skipped", SaleSellerEntity{QStringLiteral("s9"), QString(), QStringLiteral("Li"), std::nullopt}, "s9", "Li", "",
         "Li"},
    };
    for (const auto& c : cases) {
        auto l = saleLine("p", 1, 1);
        l.seller = c.seller;
        SequentialIds ids;
        const auto sellers = resolveOrderItemSellers(l, user, QStringLiteral("u1"), std::ref(ids));
        ASSERT_EQ(sellers.size(), 1) << c.name;
        // The record has its own new id, apart from the id of the seller it names.
        EXPECT_EQ(sellers[0].id, QStringLiteral("new1")) << c.name;
        EXPECT_EQ(sellers[0].sellerId, QString::fromLatin1(c.id)) << c.name;
        EXPECT_EQ(sellers[0].seller->name, QString::fromLatin1(c.sellerName)) << c.name;
        EXPECT_EQ(sellers[0].seller->firstName.value_or(QString()), QString::fromLatin1(c.first)) << c.name;
        EXPECT_EQ(sellers[0].seller->lastName.value_or(QString()), QString::fromLatin1(c.last)) << c.name;
    }
}

TEST(RewriteOrder, AReturnEntityOnAStoredSaleIsWrittenBesideItWithAnEmptyDebt) {
    OrderSnapshot stored;
    stored.id = QStringLiteral("sale1");
    stored.orderType = QStringLiteral("SALE");
    stored.orderNumber = QStringLiteral("1000000005");
    OrderDebtRecord debt;
    // The stored debt is not zero, so an empty debt in the result proves that it was not copied
    // from the sale.
    debt.amount = 500.0;
    stored.debt = debt;
    OrderDetailRecord d;
    d.userId = QStringLiteral("cashier");
    d.comment = QStringLiteral("kept");
    d.createdAt = QStringLiteral("2026-01-01 09:00:00");
    stored.orderDetail = d;

    SaleOrderEntity entity;
    entity.orderId = QStringLiteral("sale1");
    // The type differs from the stored SALE, and this difference is what makes the rewrite produce
    // a second order instead of replacing the first.
    entity.orderType = QStringLiteral("RETURN");
    entity.discountValue = Number(5);
    OrderRewrite rw;
    rw.shopId = QStringLiteral("s1");
    rw.shopName = QStringLiteral("Main");
    rw.cashboxId = QStringLiteral("cb");
    auto service = saleLine("svc", 10, 2);
    service.product->productTypeId = kServiceTypeId;
    auto set = saleLine("set", 10, 3);
    set.product->productTypeId = kSetTypeId;
    auto returned = saleLine("p", 10, 0);
    // The sold quantity of this line is 0 and the returned one is 4, so it adds to the returned
    // total and nothing to the products.
    returned.returnedMeasurementValue = Number(4);
    rw.lines = {service, set, returned, saleLine("q", 10, 1)};
    rw.times = {QStringLiteral("2026-03-01 15:00:00"), QStringLiteral("2026-03-01 10:00:00")};
    SequentialIds ids;
    // The stored order goes in as a constant basis: what the entity leaves unset is taken from it,
    // as the kept comment and order number show.
    const auto out = rewriteOrder(stored, entity, rw, std::ref(ids));
    // The order id is drawn only after the lines are built. Four lines use a line id and a seller
    // id each, which makes eight, so the order gets the ninth.
    EXPECT_EQ(out.id, QStringLiteral("new9"));  // after two ids for each of the four lines
    EXPECT_EQ(out.parentId, QStringLiteral("sale1"));
    EXPECT_EQ(out.debt, OrderDebtRecord{});
    EXPECT_EQ(out.orderType, QStringLiteral("RETURN"));
    EXPECT_EQ(out.orderNumber, QStringLiteral("1000000005"));
    // The new order gets the time of the rewrite, while its detail keeps the creation time of the
    // sale.
    EXPECT_EQ(out.createdAt, QStringLiteral("2026-03-01 15:00:00"));
    EXPECT_EQ(out.orderDetail->createdAt, QStringLiteral("2026-01-01 09:00:00"));
    EXPECT_EQ(out.orderDetail->comment, QStringLiteral("kept"));
    EXPECT_EQ(out.orderDetail->totalServicesMeasurementValue, 2.0);
    EXPECT_EQ(out.orderDetail->totalSetsMeasurementValue, 3.0);
    // The goods taken back are returned ones, not sold ones, as the history counts them.
    EXPECT_EQ(out.orderDetail->totalProductsMeasurementValue, 1.0);
    EXPECT_EQ(out.orderDetail->totalReturnedMeasurementValue, 4.0);
    // True because the entity has a discount of 5 on the whole order; none of the lines has one.
    EXPECT_EQ(out.orderDetail->hasDiscount, true);
    EXPECT_EQ(out.orderDetail->shop, (OrderShopRecord{QStringLiteral("s1"), QStringLiteral("Main")}));
    EXPECT_EQ(out.orderDetail->orderItems->size(), 4);
    // The line names no seller, so the user id of the stored detail is used.
    EXPECT_EQ(out.orderDetail->orderItems->at(0).sellers->front().sellerId, QStringLiteral("cashier"));

    // Already a return: it keeps its id and parent.
    stored.orderType = QStringLiteral("RETURN");
    stored.parentId = QStringLiteral("parent0");
    // The types now agree, so the order is rewritten in place. A second rewrite of a return must
    // not create another order or point the parent at the return itself.
    const auto again = rewriteOrder(stored, entity, rw, std::ref(ids));
    EXPECT_EQ(again.id, QStringLiteral("sale1"));
    EXPECT_EQ(again.parentId, QStringLiteral("parent0"));
}

// The product id is set on the product only and not on the line, so building a return has to find
// it there. The image is given only as a URL for the same kind of check.
OrderItemEntity soldItem(const char* productId, std::optional<double> quantity, std::optional<double> total) {
    OrderItemEntity e;
    e.measurementValue = quantity;
    e.totalPrice = total;
    e.price = 10000.0;
    ProductEntity p;
    p.id = QString::fromLatin1(productId);
    p.name = QStringLiteral("Marked");
    p.mainImageUrl = QStringLiteral("https://img/1.png");
    e.product = p;
    return e;
}

TEST(ReturnOrder, CountsByCodesOrBySoldQuantityAndNegatesTheTotals) {
    struct Case {
        const char* name;
        std::optional<double> soldQuantity;
        std::optional<double> soldTotal;
        std::optional<QStringList> codes;
        std::optional<double> returned;
        double total;
    };
    // The refund is the sold total divided by the sold quantity, times the returned count: 30000 /
    // 3 * 2 gives -20000 for two codes. A missing or zero sold quantity divides by 1, so 500 with
    // two codes gives -1000. An empty list of codes is treated as no codes, not as nothing
    // returned.
    const Case cases[] = {
        {"two codes of three sold", 3, 30000, QStringList{"c1", "c2"}, 2, -20000},
        {"no codes: the sold quantity", 3, 30000, std::nullopt, 3, -30000},
        {"an empty code list counts the sold quantity", 3, 30000, QStringList{}, 3, -30000},
        {"codes without a sold quantity divide by 1", std::nullopt, 500, QStringList{"c1", "c2"}, 2, -1000},
        {"codes with a sold quantity of 0 divide by 1", 0, 500, QStringList{"c1"}, 1, -500},
        {"no sold total", 2, std::nullopt, std::nullopt, 2, 0},
    };
    for (const auto& c : cases) {
        ReturnOrderRequest r;
        r.id = QStringLiteral("ret1");
        r.parentId = QStringLiteral("parent");
        r.parentNumber = QStringLiteral("1000000009");
        r.soldLines = {soldItem("p", c.soldQuantity, c.soldTotal)};
        // Codes are looked up by product id. Without an entry the whole sold quantity is returned.
        if (c.codes) r.labels.insert(QStringLiteral("p"), *c.codes);
        SequentialIds ids;
        const auto o = buildReturnOrder(r, std::ref(ids));
        ASSERT_EQ(o.orderDetail->orderItems->size(), 1) << c.name;
        const auto& l = o.orderDetail->orderItems->front();
        EXPECT_EQ(l.returnedMeasurementValue, c.returned) << c.name;
        // The quantity moves to the returned field and the sold one is 0, so the goods are not
        // counted twice.
        EXPECT_EQ(l.measurementValue, 0.0) << c.name;
        EXPECT_DOUBLE_EQ(*l.totalPrice, c.total) << c.name;
        EXPECT_EQ(l.sellers->size(), 1) << c.name;
        // The local image field is filled from the URL, the only image the sold product has.
        EXPECT_EQ(l.product->mainImage, QStringLiteral("https://img/1.png")) << c.name;
        EXPECT_DOUBLE_EQ(*o.orderDetail->totalPrice, c.total) << c.name;
        EXPECT_EQ(o.orderDetail->totalReturnedMeasurementValue, c.returned.value_or(0)) << c.name;
        EXPECT_EQ(o.orderType, QStringLiteral("RETURN")) << c.name;
        EXPECT_FALSE(o.createdOffline) << c.name;
        // The return shares the number of its parent order and is told apart by its own id and
        // type.
        EXPECT_EQ(o.orderNumber, QStringLiteral("1000000009")) << c.name;
    }
}

TEST(ReturnLines, ListOnlyLinesWithAReturnedQuantityInTheirTwoForms) {
    ReturnOrderRequest r;
    r.id = QStringLiteral("ret1");
    auto a = soldItem("a", 2, 200);
    a.productTypeId = QStringLiteral("type");
    a.discountValue = 5.0;
    r.soldLines = {a, soldItem("b", 1, 50)};
    // Only the first product gets a code: one of two sold, so its refund is 200 / 2 = 100.
    r.labels.insert(QStringLiteral("a"), {QStringLiteral("code")});
    SequentialIds ids;
    auto order = buildReturnOrder(r, std::ref(ids));
    (*order.orderDetail->orderItems)[1].returnedMeasurementValue = 0.0;
    // The second line had its returned quantity set to 0 just before, so it must be left out,
    // although it is still in the order.
    const auto full = returnLinesOf(order, false);
    ASSERT_EQ(full.size(), 1);
    // The order holds the total as -100; the list gives it as a positive amount.
    EXPECT_EQ(full[0].totalPrice, 100.0);
    EXPECT_EQ(full[0].discountValue, 5.0);
    EXPECT_EQ(full[0].markingCodes, QList<QString>{QStringLiteral("code")});
    // The narrow form selects the same line but leaves out the discount, the marking codes and the
    // product type.
    const auto narrow = returnLinesOf(order, true);
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_FALSE(narrow[0].discountValue);
    EXPECT_FALSE(narrow[0].markingCodes);
    EXPECT_FALSE(narrow[0].productTypeId);
}

TEST(ReturnedDebt, IsTheRefundNotPaidOutThroughPaymentsOrCashback) {
    struct Case {
        const char* name;
        std::optional<double> total;
        std::optional<double> cashback;
        QList<std::pair<double, double>> payments;  // paid, returned
        double expected;
    };
    // The debt is the size of the refund less the net payments and less the cashback: 50000 -
    // 30000 - 5000 leaves 15000. What came back counts against a payment, so 60000 and 10000 make
    // 50000 and nothing is left. Signs are ignored for payments and cashback, so -40 and -10 give
    // 30 of 100. Only a negative total is a refund.
    const Case cases[] = {
        {"part paid out", -50000, std::nullopt, {{30000, 0}}, 20000},
        {"paid out more than the refund", -50000, std::nullopt, {{60000, 10000}}, 0},
        {"cashback counts", -50000, -5000, {{30000, 0}}, 15000},
        {"negative amounts count by their size", -100, std::nullopt, {{-40, -10}}, 70},
        {"a sale", 100, std::nullopt, {}, 0},
        {"zero total", 0, std::nullopt, {{10, 0}}, 0},
        {"no total", std::nullopt, std::nullopt, {}, 0},
        {"rounded to three places", -10.00049, std::nullopt, {}, 10},
    };
    for (const auto& c : cases) {
        OrderSnapshot o;
        OrderDetailRecord d;
        d.totalPrice = c.total;
        d.withCashback = c.cashback;
        QList<OrderPaymentRecord> payments;
        for (const auto& [paid, returned] : c.payments) {
            OrderPaymentRecord p;
            p.paidAmount = paid;
            p.returnedAmount = returned;
            payments.push_back(p);
        }
        // Set even when the case has no payments, so an empty list is covered here and must count
        // as nothing paid.
        d.orderPayments = payments;
        o.orderDetail = d;
        EXPECT_DOUBLE_EQ(returnedDebtAmountOfOrder(o), c.expected) << c.name;
    }
    // An order without a detail owes nothing and must not fail.
    EXPECT_EQ(returnedDebtAmountOfOrder(OrderSnapshot{}), 0);
}

}  // namespace
}  // namespace tovix::sale
