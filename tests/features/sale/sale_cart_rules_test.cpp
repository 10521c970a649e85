// Putting a product's line into the stored order, returned quantities, discounts on lines and
// on the receipt, and parking: exact figures on small orders.

#include "features/sale/domain/rules/sale_cart_rules.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

// The price and stock rows built by product() and the requests share this id. A row of another
// shop does not count, which the look-up for "other" shows further down.
const QString kShop = QStringLiteral("shop1");

// Without a total the line costs price x quantity. Passing a smaller one makes a line that was
// sold with something off but carries no discount unit.
OrderItemRecord soldLine(const QString& id, const QString& productId, double price, double quantity, std::optional<double> total = {}) {
    OrderItemRecord l;
    l.id = id;
    l.productId = productId;
    l.price = price;
    l.measurementValue = quantity;
    l.totalPrice = total ? *total : price * quantity;
    return l;
}

// The sold quantity is 0 and the returned one has its own field, which is how the rules tell the
// two kinds of line apart. The total is taken as given, sign included: -100 stands for money going
// back.
OrderItemRecord returnedLine(const QString& id, const QString& productId, double price, double returned, double total) {
    OrderItemRecord l;
    l.id = id;
    l.productId = productId;
    l.price = price;
    l.measurementValue = 0.0;
    l.returnedMeasurementValue = returned;
    l.totalPrice = total;
    return l;
}

// The order starts without a total price or product quantity, so whatever a test reads there was
// computed by the rule under test. The services quantity of 4 is preset to show that putting a
// line leaves it alone.
OrderSnapshot orderWith(QList<OrderItemRecord> lines) {
    OrderSnapshot o;
    o.id = QStringLiteral("o1");
    o.orderType = QStringLiteral("SALE");
    OrderDetailRecord d;
    d.orderItems = lines;
    d.totalServicesMeasurementValue = 4.0;
    o.orderDetail = d;
    return o;
}

// A missing price or stock figure leaves out the whole row instead of storing 0. The rules treat
// these differently: without a price row a new line has no price at all, and without a stock row
// there is no quantity left to show.
ProductSnapshot product(const QString& id, std::optional<double> retail, std::optional<double> active, std::optional<QString> type = {},
                        std::optional<double> wholesale = {}) {
    ProductSnapshot p;
    p.product.id = id;
    p.product.name = QStringLiteral("Name ") + id;
    p.product.productTypeId = type;
    if (retail || wholesale) {
        ProductShopPriceTableData price;
        price.productId = id;
        price.shopId = kShop;
        price.retailPrice = retail;
        price.wholesalePrice = wholesale;
        p.shopPrices.push_back(price);
    }
    if (active) {
        ProductShopStockTableData stock;
        stock.productId = id;
        stock.shopId = kShop;
        stock.totalActiveMeasurementValue = active;
        p.shopStocks.push_back(stock);
    }
    return p;
}

// Negative balance, wholesale and free price keep the defaults of CartLineRequest; a test switches
// on just what it needs.
CartLineRequest request(double quantity) {
    CartLineRequest r;
    r.quantity = quantity;
    r.shopId = kShop;
    r.sellerId = QStringLiteral("u1");
    r.sellerFirstName = QStringLiteral("Ann");
    r.sellerLastName = QStringLiteral("Lee");
    return r;
}

// Ids run new1, new2 and so on. The tests pass the object through std::ref, so copies of the
// callable made on the way still advance this one counter and cannot hand out the same id twice.
struct Ids {
    int n = 0;
    QString operator()() { return QStringLiteral("new%1").arg(++n); }
};

// The result refers into the order passed in, so that order must be kept in a variable while the
// line is used. The first match wins if a product has several lines. A missing line throws, which
// fails the test at once instead of comparing against an invented line.
const OrderItemRecord& lineOf(const OrderSnapshot& o, const QString& productId) {
    for (const auto& l : *o.orderDetail->orderItems) {
        if (l.productId == productId) return l;
    }
    throw std::runtime_error("no line");
}

TEST(CartStock, RefusesAPlainProductAboveItsShopStockAndShowsWhatIsLeft) {
    struct Case {
        const char* name;
        std::optional<ProductSnapshot> product;
        double quantity;
        bool allowNegative;
        bool refused;
        std::optional<QString> available;
    };
    // Only going above the stock is refused: 2 of 2 passes, 3 of 2 does not. Services and sets are
    // not checked against their own stock row. A product without a stock row and a product that is
    // not stored are both refused, but the first gives a null string as the available quantity and
    // the second gives no value. Fractions are shown as they are, 1.25.
    const Case cases[] = {
        {"above the stock", product("p", 10, 2), 3, false, true, QStringLiteral("2")},
        {"exactly the stock", product("p", 10, 2), 2, false, false, std::nullopt},
        {"negative balance allowed", product("p", 10, 2), 3, true, false, std::nullopt},
        {"a service", product("p", 10, 2, kServiceTypeId), 3, false, false, std::nullopt},
        {"a set", product("p", 10, 2, kSetTypeId), 3, false, false, std::nullopt},
        {"no stock row", product("p", 10, std::nullopt), 1, false, true, QString()},
        {"not stored", std::nullopt, 1, false, true, std::nullopt},
        {"fractional stock", product("p", 10, 1.25), 1.5, false, true, QStringLiteral("1.25")},
    };
    for (const auto& c : cases) {
        auto r = request(c.quantity);
        r.allowNegativeBalance = c.allowNegative;
        // A shortage is reported as a value, and an empty result means that the line may be sold.
        const auto shortage = stockShortage(c.product, r);
        EXPECT_EQ(shortage.has_value(), c.refused) << c.name;
        if (shortage) {
            EXPECT_EQ(shortage->available, c.available) << c.name;
        }
    }
}

TEST(CartKeptDiscount, IsTheShareOfTheTotalBelowPriceTimesQuantity) {
    struct Case {
        std::optional<double> total, price, quantity;
        double expected;
    };
    // The share is 1 - total / (price x quantity): 180 of 200 gives 10 %. A missing total counts
    // as 0 and gives 100 %. A missing price counts as 1, so 50 of 1 x 100 gives 50 %. Where the
    // division has no finite result the answer is 0, so that no infinity or NaN reaches a line
    // total.
    const Case cases[] = {
        {90, 100, 1, 10}, {180, 100, 2, 10}, {100, 100, 1, 0}, {std::nullopt, 100, 2, 100}, {50, std::nullopt, 100, 50},  // a missing price counts as 1
        {0, 100, std::nullopt, 0},                                                                                        // 0 / 0 is not a number: 0
        {10, 0, 5, 0},                                                                                                    // division by zero: 0
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(keptDiscountPercent(c.total, c.price, c.quantity), c.expected);
}

TEST(CartPutLine, AScanAgainKeepsTheLinesPriceDiscountAndId) {
    // The stored line costs 100 while the catalogue now says 120, so the test can tell which price
    // is used. One unit sold at 90 means 10 % off.
    auto stored = soldLine("l1", "p", 100, 1, 90);
    stored.discountUnit = kUnitPercentage;
    stored.discountPercent = 10.0;
    stored.discountValue = 10.0;
    Ids ids;
    // The requested 2 is the line's new quantity, not an addition to the stored 1. The total
    // becomes 100 x 2 less 10 % = 180; the catalogue price would have given 216.
    const auto out = putProductLine(orderWith({stored}), product("p", 120, 10), request(2), std::ref(ids));
    const auto& l = lineOf(out, "p");
    EXPECT_EQ(l.id, QStringLiteral("l1"));
    EXPECT_EQ(l.price, 100.0);
    EXPECT_EQ(l.totalPrice, 180.0);
    EXPECT_EQ(l.discountPercent, 10.0);
    EXPECT_EQ(l.measurementValue, 2.0);
    EXPECT_EQ(out.orderDetail->totalPrice, 180.0);
    EXPECT_EQ(out.orderDetail->totalProductsMeasurementValue, 2.0);
    EXPECT_EQ(out.orderDetail->totalServicesMeasurementValue, 4.0);  // not recomputed here
}

TEST(CartPutLine, PricesANewLineByTheFlagsAndTheShopsPriceRow) {
    struct Case {
        const char* name;
        ProductSnapshot product;
        bool wholesale;
        bool freePrice;
        std::optional<double> typed;
        std::optional<double> price;
        double total;
        bool usedWholesale;
        bool freeMark;
    };
    // A typed free price wins over both catalogue prices, yet the wholesale mark is still set when
    // wholesale was asked for and a wholesale price exists. If that price is missing, the line
    // falls back to retail and carries no mark. With no price row the price stays unset and the
    // total is 0, so the line is still added.
    const Case cases[] = {
        {"retail", product("p", 120, 10, {}, 80), false, false, std::nullopt, 120, 360, false, false},
        {"wholesale", product("p", 120, 10, {}, 80), true, false, std::nullopt, 80, 240, true, false},
        {"wholesale without a wholesale price", product("p", 120, 10), true, false, std::nullopt, 120, 360, false, false},
        {"free price", product("p", 120, 10), false, true, 55, 55, 165, false, true},
        {"free price and wholesale", product("p", 120, 10, {}, 80), true, true, 55, 55, 165, true, true},
        {"no price row", product("p", std::nullopt, 10), false, false, std::nullopt, std::nullopt, 0, false, false},
    };
    for (const auto& c : cases) {
        auto r = request(3);
        r.wholesale = c.wholesale;
        r.freePrice = c.freePrice;
        r.price = c.typed;
        Ids ids;
        // The order starts empty, so nothing can be carried over from an earlier line and the id
        // has to come from the generator.
        const auto out = putProductLine(orderWith({}), c.product, r, std::ref(ids));
        const auto& l = lineOf(out, "p");
        EXPECT_EQ(l.price, c.price) << c.name;
        EXPECT_EQ(l.totalPrice, c.total) << c.name;
        EXPECT_EQ(l.usedWholesalePrice, c.usedWholesale) << c.name;
        EXPECT_EQ(l.freePrice, c.freeMark) << c.name;
        EXPECT_FALSE(l.discountUnit) << c.name;
        EXPECT_EQ(l.id, QStringLiteral("new1")) << c.name;
        // The next check reads the first seller, so the list must be known to hold one.
        ASSERT_TRUE(l.sellers && l.sellers->size() == 1) << c.name;
        EXPECT_EQ(l.sellers->front().seller->name, QStringLiteral("Ann Lee")) << c.name;
    }
}

TEST(CartPutLine, KeepsTheStoredShareOffWithoutADiscountUnit) {
    Ids ids;
    // The discount is worked out from the figures, not from a unit: 90 of 100 is 10 % off, so
    // three pieces cost 300 less 10 % = 270.
    const auto out = putProductLine(orderWith({soldLine("l1", "p", 100, 1, 90)}), product("p", 100, 10), request(3), std::ref(ids));
    EXPECT_EQ(lineOf(out, "p").totalPrice, 270.0);
}

TEST(CartPutLine, MergesTheProductsSoldLinesIntoOneWithTheLaterId) {
    Ids ids;
    // Another product stands between the two lines of p, so the test also shows where the merged
    // line ends up: behind q, at the end of the list.
    const auto order = orderWith({soldLine("l1", "p", 100, 1), soldLine("x", "q", 10, 2), soldLine("l2", "p", 100, 2)});
    // The 4 replaces the stored 1 + 2 and is not added to them. The order total is 20 + 400 = 420
    // and the product quantity 2 + 4 = 6.
    const auto out = putProductLine(order, product("p", 100, 10), request(4), std::ref(ids));
    ASSERT_EQ(out.orderDetail->orderItems->size(), 2);
    EXPECT_EQ(out.orderDetail->orderItems->at(0).productId, QStringLiteral("q"));
    EXPECT_EQ(lineOf(out, "p").id, QStringLiteral("l2"));
    EXPECT_EQ(out.orderDetail->totalPrice, 420.0);
    EXPECT_EQ(out.orderDetail->totalProductsMeasurementValue, 6.0);
}

TEST(CartPutLine, QuantityZeroRemovesTheLineAndLowersTheTotals) {
    Ids ids;
    const auto order = orderWith({soldLine("l1", "p", 100, 1), soldLine("s", "set", 30, 2)});
    // The type is set on a copy, because soldLine leaves it unset. It makes the 2 pieces count as
    // sets, so once p is gone the product quantity is 0 while the sets quantity is 2.
    auto setOrder = order;
    (*setOrder.orderDetail->orderItems)[1].productTypeId = kSetTypeId;
    // Quantity 0 leaves no empty line behind. The totals are built from what remains, 30 x 2 = 60,
    // and an order without returned lines stays a SALE.
    const auto out = putProductLine(setOrder, product("p", 100, 10), request(0), std::ref(ids));
    ASSERT_EQ(out.orderDetail->orderItems->size(), 1);
    EXPECT_EQ(out.orderDetail->totalPrice, 60.0);
    EXPECT_EQ(out.orderDetail->totalSetsMeasurementValue, 2.0);
    EXPECT_EQ(out.orderDetail->totalProductsMeasurementValue, 0.0);
    EXPECT_EQ(out.orderType, QStringLiteral("SALE"));
}

TEST(CartPutLine, AnOrderHoldingAReturnedLineBecomesAnExchangeWithThatLineFirst) {
    Ids ids;
    // The returned line is stored second on purpose, so finding it first in the result shows that
    // the rule moved it.
    auto order = orderWith({soldLine("x", "q", 10, 1), returnedLine("r1", "old", 50, 2, -100)});
    // The order type is worked out again from the lines: sold and returned ones together make an
    // EXCHANGE, whatever was stored before.
    order.orderType = QStringLiteral("RETURN");
    const auto out = putProductLine(order, product("p", 100, 10), request(1), std::ref(ids));
    EXPECT_EQ(out.orderType, QStringLiteral("EXCHANGE"));
    ASSERT_EQ(out.orderDetail->orderItems->size(), 3);
    EXPECT_EQ(out.orderDetail->orderItems->at(0).id, QStringLiteral("r1"));
    EXPECT_EQ(out.orderDetail->totalPrice, 10.0);  // -100 + 10 + 100
    EXPECT_EQ(out.orderDetail->totalReturnedMeasurementValue, 2.0);
}

TEST(CartReturnedQuantity, RescalesReturnedLinesAndLeavesOthersTheirTotals) {
    auto sold = soldLine("s", "q", 10, 3);          // no returned quantity: keeps 30
    auto zero = returnedLine("z", "w", 10, 0, 40);  // returned 0: keeps 40
    // Three kinds of line are mixed here: one with a returned quantity to rescale, one with none,
    // and one with a returned quantity of 0, where a scale of new over old would divide by zero.
    const auto order = orderWith({returnedLine("r", "p", 150, 2, 300), sold, zero});
    // Two pieces came to 300, so one comes to 150. The order total is added up from all lines, 150
    // + 30 + 40 = 220, and the product quantity counts just the 3 sold pieces.
    const auto out = setReturnedQuantity(order, QStringLiteral("p"), 1.0);
    EXPECT_EQ(lineOf(out, "p").returnedMeasurementValue, 1.0);
    EXPECT_EQ(lineOf(out, "p").totalPrice, 150.0);
    EXPECT_EQ(lineOf(out, "q").totalPrice, 30.0);
    EXPECT_EQ(lineOf(out, "w").totalPrice, 40.0);
    EXPECT_EQ(out.orderDetail->totalPrice, 220.0);
    EXPECT_EQ(out.orderDetail->totalProductsMeasurementValue, 3.0);
    EXPECT_EQ(out.orderDetail->totalReturnedMeasurementValue, 1.0);

    // This starts again from the unchanged `order`, as the rule returns a new snapshot. Setting 0
    // brings the total to 0 but keeps the line in the order, unlike putProductLine, where quantity
    // 0 removes it.
    const auto none = setReturnedQuantity(order, QStringLiteral("p"), 0.0);
    EXPECT_EQ(lineOf(none, "p").totalPrice, 0.0);
}

TEST(CartClear, EmptiesTheLinesAndKeepsSetsServicesAndTheReceiptDiscount) {
    auto order = orderWith({soldLine("l1", "p", 100, 1)});
    order.orderDetail->totalSetsMeasurementValue = 2.0;
    order.orderDetail->discountValue = 5.0;
    order.orderType = QStringLiteral("EXCHANGE");
    // Clearing does not work the order type out again: it stays EXCHANGE although no line is left
    // to justify it. The sets quantity and the receipt discount also survive, so code that needs a
    // blank order has to reset them separately.
    const auto out = clearCartLines(order);
    EXPECT_TRUE(out.orderDetail->orderItems->isEmpty());
    EXPECT_EQ(out.orderDetail->totalPrice, 0.0);
    EXPECT_EQ(out.orderDetail->totalSetsMeasurementValue, 2.0);
    EXPECT_EQ(out.orderDetail->discountValue, 5.0);
    EXPECT_EQ(out.orderType, QStringLiteral("EXCHANGE"));
}

// ---------------------------------------------------------------- discounts

BasePriceOf prices(std::optional<double> base) {
    // The same base price is given for every line. The capture is by value because the callable
    // outlives this function's parameter.
    return [base](const OrderItemRecord&) { return base; };
}

TEST(LineDiscount, PercentOrNewUnitPriceOnEveryLineOfTheProduct) {
    struct Case {
        const char* name;
        QString unit;
        double value;
        double price;
        double expectedTotal;
        double expectedPercent;
    };
    // A currency value is the new unit price: 80 instead of 100 is 20 % off, and 120 gives -20 %,
    // a surcharge. Nothing is clamped at this level, so 150 % turns 200 into -100. On a zero price
    // no percent can be worked out and 0 is recorded, but the total still follows the new price,
    // 30 x 2 = 60.
    const Case cases[] = {
        {"percent", kUnitPercentage, 10, 100, 180, 10},
        {"percent above 100 gives a negative total", kUnitPercentage, 150, 100, -100, 150},
        {"new unit price", kUnitCurrency, 80, 100, 160, 20},
        {"new unit price above the price", kUnitCurrency, 120, 100, 240, -20},
        {"new unit price on a zero price", kUnitCurrency, 30, 0, 60, 0},
    };
    for (const auto& c : cases) {
        // Product p stands on the first and third lines with q between them, so the test sees both
        // that all lines of p change and that the neighbour does not.
        const auto order = orderWith({soldLine("a", "p", c.price, 2), soldLine("b", "q", 10, 1), soldLine("c", "p", c.price, 2)});
        const auto out = applyLineDiscount(order, c.unit, c.value, QStringLiteral("p"), prices(std::nullopt));
        for (int i : {0, 2}) {
            const auto& l = out.orderDetail->orderItems->at(i);
            EXPECT_DOUBLE_EQ(*l.totalPrice, c.expectedTotal) << c.name;
            EXPECT_DOUBLE_EQ(*l.discountPercent, c.expectedPercent) << c.name;
            EXPECT_EQ(l.discountUnit, c.unit) << c.name;
            EXPECT_EQ(l.discountValue, c.value) << c.name;
            EXPECT_EQ(l.hasManualDiscount, true) << c.name;
        }
        EXPECT_EQ(out.orderDetail->orderItems->at(1).totalPrice, 10.0) << c.name;
        EXPECT_DOUBLE_EQ(*out.orderDetail->totalPrice, 2 * c.expectedTotal + 10) << c.name;
        // A line discount leaves the receipt's own discount at 0, while the order is still marked
        // as discounted because of its lines.
        EXPECT_EQ(out.orderDetail->discountValue, 0.0) << c.name;
        EXPECT_EQ(out.orderDetail->hasDiscount, true) << c.name;
    }
    // A discount of 0 is how a discount is taken off: the order must not stay marked as
    // discounted.
    const auto zero = applyLineDiscount(orderWith({soldLine("a", "p", 100, 1)}), kUnitPercentage, 0, QStringLiteral("p"), prices(std::nullopt));
    EXPECT_EQ(zero.orderDetail->hasDiscount, false);
}

TEST(FreePriceRevert, GivesTheCataloguePriceBackOrKeepsTheTypedOne) {
    auto typed = soldLine("a", "p", 55, 1);
    typed.freePrice = true;
    struct Case {
        std::optional<double> base;
        double expected;
    };
    // A base price of 0 counts as no price, just like a missing one, and the typed 55 stays. The
    // free-price mark goes away in each case, so the line is treated as an ordinary one from then
    // on.
    for (const auto& c : {Case{120, 120}, Case{0, 55}, Case{std::nullopt, 55}}) {
        const auto out = revertFreePriceToBase(typed, prices(c.base));
        EXPECT_EQ(out.price, c.expected);
        EXPECT_EQ(out.freePrice, false);
    }
    // A line with a returned quantity comes back exactly as it was, even with its free-price mark,
    // because the price of goods already returned must not move.
    auto returned = typed;
    returned.returnedMeasurementValue = 1.0;
    EXPECT_EQ(revertFreePriceToBase(returned, prices(120)), returned);

    ProductSnapshot p = product("p", 120, 5, {}, 80);
    // The wholesale flag is a preference: a product without a wholesale price answers with retail.
    // A shop without a price row gives no value, which revertFreePriceToBase takes as a reason to
    // keep the typed price.
    EXPECT_EQ(baseUnitPrice(p, kShop, true), 80.0);
    EXPECT_EQ(baseUnitPrice(p, kShop, false), 120.0);
    EXPECT_EQ(baseUnitPrice(product("p", 120, 5), kShop, true), 120.0);
    EXPECT_EQ(baseUnitPrice(p, QStringLiteral("other"), false), std::nullopt);
}

TEST(ReceiptDiscount, PercentFromATargetTotalIsClampedAndZeroWithoutABase) {
    struct Case {
        double base;
        QString unit;
        double value;
        bool applied;
        double expected;
    };
    // A currency value is the target total: 850 of 1000 is 15 % off. A target above the base gives
    // 0, not a surcharge, and one below zero stops at 100 %. A base of 0 gives 0 without dividing.
    // If the discount is not applied, the result is 0 whatever value came in.
    const Case cases[] = {
        {1000, kUnitPercentage, 12.5, true, 12.5},
        {1000, kUnitCurrency, 850, true, 15},
        {1000, kUnitCurrency, 1000, true, 0},
        {1000, kUnitCurrency, 1200, true, 0},
        {1000, kUnitCurrency, 0, true, 100},
        {1000, kUnitCurrency, -5, true, 100},
        {0, kUnitCurrency, 100, true, 0},
        {1000, kUnitPercentage, 20, false, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(receiptPercent(c.base, c.unit, c.value, c.applied), c.expected);
}

TEST(ReceiptDiscount, SpreadsOnePercentOverLinesThatAreNotReturned) {
    // This line already has a discount of its own, 200 down to 150. The base below counts it at
    // 200, so the receipt percent replaces that discount and is not laid on top of it.
    auto discounted = soldLine("a", "p", 100, 2, 150);
    discounted.discountUnit = kUnitCurrency;
    discounted.discountPercent = 25.0;
    auto typed = soldLine("b", "q", 40, 5);
    typed.freePrice = true;
    const auto order = orderWith({discounted, typed, returnedLine("r", "z", 50, 2, -100)});
    // Base: 100 x 2 + 120 x 5 (typed price reverted) + 50 x 0 = 800; target 600 gives 25 %.
    const auto out = applyReceiptDiscount(order, kUnitCurrency, 600, true, true, prices(120));
    // The total of 150 is 200 less the receipt's 25 %. It equals the old figure, so the unit,
    // changed from currency to percentage, is what shows that the line was rewritten.
    const auto& a = lineOf(out, "p");
    EXPECT_DOUBLE_EQ(*a.totalPrice, 150);
    EXPECT_DOUBLE_EQ(*a.discountPercent, 25);
    EXPECT_EQ(a.discountUnit, kUnitPercentage);
    const auto& b = lineOf(out, "q");
    // The typed 40 gave way to the catalogue 120 before the percent was taken: 120 x 5 less 25 % =
    // 450.
    EXPECT_EQ(b.price, 120.0);
    EXPECT_EQ(b.freePrice, false);
    EXPECT_DOUBLE_EQ(*b.totalPrice, 450);
    EXPECT_EQ(lineOf(out, "z").totalPrice, -100.0);
    // 150 + 450 - 100 = 500. The target of 600 applies to the sold lines alone, and the returned
    // line then lowers the order total below it.
    EXPECT_DOUBLE_EQ(*out.orderDetail->totalPrice, 500);
    // The order keeps the percent worked out from the target, together with the percentage unit,
    // and not the 600 that was entered.
    EXPECT_DOUBLE_EQ(*out.orderDetail->discountValue, 25);
    EXPECT_EQ(out.orderDetail->discountUnit, kUnitPercentage);
    EXPECT_EQ(out.orderDetail->hasDiscount, true);

    // Removed by the system: every sold line back to price x quantity, no unit, no manual mark.
    const auto removed = applyReceiptDiscount(out, kUnitPercentage, 0, false, false, prices(999));
    EXPECT_DOUBLE_EQ(*lineOf(removed, "p").totalPrice, 200);
    EXPECT_FALSE(lineOf(removed, "p").discountUnit);
    EXPECT_EQ(lineOf(removed, "p").hasManualDiscount, false);
    // The base price offered here is 999, but the line lost its free-price mark in the first call,
    // so its price is not looked up again.
    EXPECT_EQ(lineOf(removed, "q").price, 120.0);
    EXPECT_EQ(removed.orderDetail->hasDiscount, false);
}

TEST(ReceiptDiscount, ClearingTheRecordKeepsTheDiscountedLineTotals) {
    // Each line total is below price x quantity, so a rule that wrongly recalculated the lines
    // would give 210 here and not 159.
    auto order = orderWith({soldLine("a", "p", 100, 2, 150), soldLine("b", "q", 10, 1, 9)});
    order.orderDetail->discountValue = 10.0;
    order.orderDetail->hasDiscount = true;
    order.orderDetail->discountUnit = kUnitPercentage;
    // Just the receipt's record is reset. The total is added up from the line totals as they
    // stand, 150 + 9 = 159, so the customer's price does not jump. To give the lines their full
    // price back, applyReceiptDiscount has to be used. The unit stays behind and means nothing
    // without a value.
    const auto out = clearReceiptDiscount(order);
    EXPECT_EQ(out.orderDetail->totalPrice, 159.0);
    EXPECT_EQ(out.orderDetail->discountValue, 0.0);
    EXPECT_EQ(out.orderDetail->hasDiscount, false);
    EXPECT_EQ(out.orderDetail->discountUnit, kUnitPercentage);
    EXPECT_EQ(out.orderDetail->orderItems, order.orderDetail->orderItems);
}

TEST(Parking, MarksTheOrder) {
    // The time is kept as the text passed in, and without a comment the order's comment stays
    // unset. An order with no lines can be parked too.
    const auto out = parkOrder(orderWith({}), QStringLiteral("2026-01-02 10:00:00"), std::nullopt);
    EXPECT_EQ(out.parkStatus, QStringLiteral("active"));
    EXPECT_EQ(out.futureTime, QStringLiteral("2026-01-02 10:00:00"));
    EXPECT_FALSE(out.orderDetail->comment);
}

}  // namespace
}  // namespace tovix::sale
