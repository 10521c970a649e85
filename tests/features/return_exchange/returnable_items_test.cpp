// What of a past order can be returned: quantities read back from their totals, returned
// quantities from the paid returns spread over the lines of one product, and the choice.

#include "features/return_exchange/domain/returnable_items.h"
#include "return_fakes.h"

#include <gtest/gtest.h>

namespace tovix::return_exchange::test {
namespace {

// The total is passed separately from the price and quantity, so a case can hold a line whose
// three figures disagree, such as 0.31 at 10000 with a total of 3000. Without a last argument the
// returned quantity stays unset, which is not the same as a recorded 0.
OrderItemRecord recordLine(const QString& id, const QString& productId, double quantity, double price, double total,
                           std::optional<double> returned = std::nullopt) {
    OrderItemRecord r;
    r.id = id;
    r.productId = productId;
    r.measurementValue = quantity;
    r.price = price;
    r.totalPrice = total;
    r.returnedMeasurementValue = returned;
    return r;
}

// Both optionals, the detail and its line list, are filled even for an empty list. returnedOf
// relies on this, because it dereferences them unchecked.
OrderSnapshot saleOf(QList<OrderItemRecord> lines) {
    OrderSnapshot o;
    o.id = QStringLiteral("sale");
    OrderDetailRecord d;
    d.orderItems = std::move(lines);
    o.orderDetail = d;
    return o;
}

// A return is a line with sold quantity 0 and the amount in its own field. It has no line id, so
// it can be matched to the sale only by product.
OrderSnapshot returnOf(const QString& productId, double returned) {
    OrderItemRecord line;
    line.productId = productId;
    line.measurementValue = 0.0;
    line.returnedMeasurementValue = returned;
    return saleOf({line});
}

QList<double> returnedOf(const OrderSnapshot& o) {
    QList<double> out;
    // An unset returned quantity reads as 0, so the p2 line, built without a record, can be
    // compared with the plain numbers in `expected`.
    for (const auto& l : *o.orderDetail->orderItems) out.push_back(l.returnedMeasurementValue.value_or(0));
    return out;
}

TEST(ReturnableQuantities, AProductOnTwoLinesHasItsReturnsSpreadInLineOrderNeverBeyondALine) {
    struct Case {
        const char* name;
        QList<double> returns;
        QList<double> ownRecords;
        QList<double> expected;
    };
    // Lines: p1 sold 2, p1 sold 2, p2 sold 1.
    const QList<Case> cases = {
        {"a return of 1 lands on the first line", {1}, {0, 0}, {1, 0, 0}},
        {"a return of 3 fills the first line and half the second", {3}, {0, 0}, {2, 1, 0}},
        {"two returns add up", {1, 2}, {0, 0}, {2, 1, 0}},
        {"more than was sold never exceeds a line", {9}, {0, 0}, {2, 2, 0}},
        {"a larger own record is kept", {1}, {0, 2}, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        QList<OrderSnapshot> returns;
        for (double r : c.returns) returns.push_back(returnOf(QStringLiteral("p1"), r));
        const auto sale = saleOf({recordLine(QStringLiteral("a"), QStringLiteral("p1"), 2, 100, 200, c.ownRecords[0]),
                                  recordLine(QStringLiteral("b"), QStringLiteral("p1"), 2, 100, 200, c.ownRecords[1]),
                                  recordLine(QStringLiteral("c"), QStringLiteral("p2"), 1, 50, 50)});
        // Traced for a return of 3 over lines of 2 and 2: the first takes 2, the second the
        // remaining 1. A return of 9 fills both and the other 5 go nowhere. Where the second line
        // already records 2, a return of 1 goes to the first line and the recorded 2 is not
        // lowered to the computed 0.
        EXPECT_EQ(returnedOf(withReturnedQuantities(sale, returns)), c.expected) << c.name;
    }
}

TEST(ReturnableQuantities, AQuantityIsReadBackFromItsTotalOnlyWithinAMillionth) {
    struct Case {
        const char* name;
        OrderItemRecord line;
        double expected;
    };
    // Undiscounted, 900 / 1000 would give 0.9, far from the stored 1.0000001, and nothing would be
    // corrected. With the discount the unit costs 900, so 900 / 900 = 1 lies within a millionth
    // and replaces it. For CURRENCY the value 900 is the new unit price, not the amount taken off.
    auto discounted = [](const char* unit, double value, double percent) {
        auto l = recordLine(QStringLiteral("x"), QStringLiteral("p"), 1.0000001, 1000, 900);
        l.discountUnit = QString::fromLatin1(unit);
        l.discountValue = value;
        l.discountPercent = percent;
        return l;
    };
    const QList<Case> cases = {
        {"float noise is taken off", recordLine(QStringLiteral("x"), QStringLiteral("p"), 0.30000000000000004, 10000, 3000), 0.3},
        {"a real difference stays", recordLine(QStringLiteral("x"), QStringLiteral("p"), 0.31, 10000, 3000), 0.31},
        {"a percent discount prices the unit at 900", discounted("PERCENTAGE", 0, 10), 1.0},
        {"an amount discount prices the unit at its value", discounted("CURRENCY", 900, 0), 1.0},
        {"no total leaves the line", recordLine(QStringLiteral("x"), QStringLiteral("p"), 0.30000000000000004, 10000, 0), 0.30000000000000004},
    };
    // The fallback of -1 makes a lost quantity fail, since no case expects a negative figure.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(withCorrectedQuantity(c.line).measurementValue.value_or(-1), c.expected) << c.name;
}

TEST(ReturnableSelection, EachReturnableLineIsChosenWithItsRemainderAtItsShareOfTheTotal) {
    // Line a sold 5 and had 2 returned, so 3 remain at 500 x 3 / 5 = 300. Line b is fully returned
    // and must drop out. Line c is untouched and stays whole.
    const auto order = entityOrder({entityLine(QStringLiteral("a"), QStringLiteral("p1"), 5, 2, 500),
                                    entityLine(QStringLiteral("b"), QStringLiteral("p2"), 1, 1, 100),
                                    entityLine(QStringLiteral("c"), QStringLiteral("p3"), 3, 0, 300)});
    EXPECT_EQ(returnableItemCount(order), 2);
    const auto chosen = returnableSelection(order);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_DOUBLE_EQ(*chosen[QStringLiteral("a")].measurementValue, 3);
    EXPECT_DOUBLE_EQ(*chosen[QStringLiteral("a")].totalPrice, 300);
    EXPECT_DOUBLE_EQ(*chosen[QStringLiteral("a")].returnedMeasurementValue, 2);
    EXPECT_FALSE(chosen.contains(QStringLiteral("b")));
    // The selection is looked up by line id; the sequence a, c has to come from the order itself.
    const auto inOrder = chosenInLineOrder(order, chosen);
    ASSERT_EQ(inOrder.size(), 2);
    EXPECT_EQ(inOrder[0].id, QStringLiteral("a"));
    EXPECT_EQ(inOrder[1].id, QStringLiteral("c"));
}

}  // namespace
}  // namespace tovix::return_exchange::test
