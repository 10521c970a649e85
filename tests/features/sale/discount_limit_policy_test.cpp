// The company's discount limits on a line, a receipt and a typed free price; the server's
// refusals and the texts shown; and the range every discount input must keep.

#include "core/database_sqlite/models/product_settings_snapshot.h"
#include "core/network/error/error_model.h"
#include "features/sale/domain/rules/discount_limit_policy.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

using namespace DiscountLimitPolicy;
using K = DiscountValueKind;
using V = DiscountLimitViolation;

// The defaults describe the plainest active limit: switched on, no cost check, free prices
// unrestricted. A case names only the flags it changes.
DiscountLimitSettings limits(double limit, bool belowCost = false, bool enabled = true, bool freePrice = false) {
    DiscountLimitSettings s;
    s.discountLimitEnabled = enabled;
    s.productDiscountLimit = limit;
    s.noDiscountBelowCost = belowCost;
    s.freePriceLimit = freePrice;
    return s;
}

// One text fills both leading fields, so the names in a decision can be compared with it directly.
// A supply price left at 0 means none is known, and the below-cost check then has nothing to
// refuse.
DiscountPriceBasis basis(const char* name, double retail, double supply = 0) {
    return {QString::fromLatin1(name), QString::fromLatin1(name), retail, supply};
}

// "allowed", "clamped 90 [A]" or "rejected belowSupplyPrice [A]".
QString describe(const DiscountLimitDecision& d) {
    // The outcome is flattened to one string so that a table row can state kind, value and names
    // together.
    if (std::holds_alternative<DiscountAllowed>(d)) return QStringLiteral("allowed");
    // arg() prints a double with six significant digits, so 5.263157... reads 5.26316. A case that
    // needs the exact value has to look at the variant itself.
    if (const auto* c = std::get_if<DiscountClamped>(&d)) return QStringLiteral("clamped %1 [%2]").arg(c->value).arg(c->productNames.join(','));
    // std::get throws if another alternative is held, so this line must stay after the two checks
    // above it.
    const auto& r = std::get<DiscountRejected>(d);
    return QStringLiteral("rejected %1 [%2]").arg(toText(r.violation)).arg(r.productNames.join(','));
}

TEST(ItemDiscountLimit, AllowsClampsOrRefusesInTheStepOrder) {
    struct Case {
        const char* name;
        DiscountLimitSettings settings;
        DiscountPriceBasis basis;
        int precision;
        K kind;
        double value;
        const char* expected;
    };
    // An amount is a new unit price, and its floor is the retail price less the limit, rounded up
    // to the precision: 99.99 less 10 % is 89.991, which becomes 90 at two decimals, while 99.9
    // gives exactly 89.91. A percent may exceed the limit by a hair (1e-10) but not by 0.001. A
    // limit of 0 means no maximum, not that no discount is allowed.
    const Case cases[] = {
        {"limits off", limits(10, true, false), basis("A", 100, 95), 0, K::percentage, 50, "allowed"},
        {"at the limit", limits(10), basis("A", 100), 0, K::percentage, 10, "allowed"},
        {"a hair above the limit", limits(10), basis("A", 100), 0, K::percentage, 10 + 1e-10, "allowed"},
        {"above the limit", limits(10), basis("A", 100), 0, K::percentage, 10.001, "clamped 10 [A]"},
        {"unit price below the floor", limits(10), basis("A", 100), 0, K::amount, 85, "clamped 90 [A]"},
        {"unit price rounded up", limits(10), basis("A", 99.99), 2, K::amount, 50, "clamped 90 [A]"},
        {"unit price rounded up to cents", limits(10), basis("A", 99.9), 2, K::amount, 50, "clamped 89.91 [A]"},
        {"unit price on a zero retail price", limits(10), basis("A", 0), 0, K::amount, 5, "allowed"},
        {"no maximum", limits(0), basis("A", 100), 0, K::percentage, 60, "allowed"},
        {"no maximum but below cost", limits(0, true), basis("A", 100, 50), 0, K::percentage, 60, "rejected DiscountLimitViolation.belowSupplyPrice [A]"},
        {"limit itself below cost", limits(20, true), basis("A", 100, 85), 0, K::percentage, 20, "rejected DiscountLimitViolation.belowSupplyPrice [A]"},
        {"clamped when the limit stays above cost", limits(10, true), basis("A", 100, 85), 0, K::percentage, 30, "clamped 10 [A]"},
        {"no supply price", limits(20, true), basis("A", 100, 0), 0, K::percentage, 20, "allowed"},
    };
    // The cost check looks at the discount that would result after clamping. With retail 100 and
    // supply 85 at most 15 % is possible: a limit of 10 turns 30 into 10, leaving 90, which is
    // fine, but a limit of 20 would leave 80, so even a request of exactly 20 is refused instead
    // of clamped.
    for (const auto& c : cases) {
        EXPECT_EQ(describe(checkItemDiscount(c.basis, c.precision, c.settings, c.kind, c.value)), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(ChequeDiscountLimit, CapsTheReceiptPercentAndNamesTheLines) {
    // Each line is its price basis, the current unit price and the quantity: 100 x 5 + 250 x 2 =
    // 1000.
    const QList<DiscountLimitLine> two = {{basis("A", 100, 0), 100, 5}, {basis("B", 250, 0), 250, 2}};  // total 1000
    struct Case {
        const char* name;
        K capKind;
        QList<DiscountLimitLine> lines;
        DiscountLimitSettings settings;
        int precision;
        K kind;
        double value;
        const char* expected;
    };
    // For a receipt an amount is the target total, so 850 of 1000 under a 10 % limit is raised to
    // 900. In the below-cost case A may lose only 5 % (95 of 100) and B 50 %, so 10 % is refused
    // because of A alone, and A is named once although two lines carry it.
    const Case cases[] = {
        {"limits off", K::percentage, two, limits(10, false, false), 0, K::percentage, 90, "allowed"},
        {"no lines", K::percentage, {}, limits(10), 0, K::percentage, 90, "allowed"},
        {"within the cap", K::percentage, two, limits(10), 0, K::percentage, 10, "allowed"},
        {"percent above the cap", K::percentage, two, limits(10), 0, K::percentage, 15, "clamped 10 [A,B]"},
        {"target total below the cap", K::percentage, two, limits(10), 0, K::amount, 850, "clamped 900 [A,B]"},
        // A line already sold 10 % under its retail price has no room left under an amount cap.
        // clang-format off
        {"no room left", K::amount, {{basis("A", 100), 90, 1}, {basis("B", 100), 100, 1}}, limits(10), 0, K::percentage, 1,
         "rejected DiscountLimitViolation.maxDiscountExceeded [A]"},
        {"amount cap takes the smallest room", K::amount, {{basis("A", 100), 95, 1}, {basis("B", 100), 100, 1}}, limits(10), 0,
         K::percentage, 10, "clamped 5.26316 [A,B]"},
        {"below cost names the lines", K::percentage, {{basis("A", 100, 95), 100, 1}, {basis("B", 100, 50), 100, 1}, {basis("A", 100, 95), 100, 1}},
         limits(10, true), 0, K::percentage, 10, "rejected DiscountLimitViolation.belowSupplyPrice [A]"},
        // clang-format on
        {"no maximum: percent passes", K::percentage, two, limits(0), 0, K::percentage, 70, "allowed"},
    };
    for (const auto& c : cases) {
        const auto d = checkChequeDiscount(c.capKind, c.lines, c.precision, c.settings, c.kind, c.value);
        // This case is compared as a number, because its text form holds only six digits.
        if (QString::fromLatin1(c.name) == QLatin1String("amount cap takes the smallest room")) {
            const auto* clamped = std::get_if<DiscountClamped>(&d);
            ASSERT_TRUE(clamped);
            // With the amount cap each line has its own room down to its floor of 90: A at 95 can
            // lose 1 - 90 / 95, about 5.26 %, and B at 100 can lose 10 %. One percent applies to
            // the whole receipt, so the smaller room decides.
            EXPECT_NEAR(clamped->value, (1.0 - 90.0 / 95.0) * 100.0, 1e-12);
            // Both lines are named, although A alone sets the cap.
            EXPECT_EQ(clamped->productNames, QStringList({"A", "B"}));
            continue;
        }
        EXPECT_EQ(describe(d), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(FreePriceLimit, HoldsTypedPricesAboveTheFloorWithoutTolerance) {
    struct Case {
        const char* name;
        DiscountLimitSettings settings;
        DiscountPriceBasis basis;
        int precision;
        double price;
        const char* expected;
    };
    // The free-price flag works on its own: a limit applies even while the item limits are off.
    // There is no tolerance here, so 89.9999999999 is raised to 90, whereas a discount percent a
    // hair over its limit passes. The floor is rounded up as well: 33.33 less 10 % is 29.997,
    // which becomes 30 at one decimal.
    const Case cases[] = {
        {"free-price limit off", limits(10, true, true, false), basis("A", 100, 95), 0, 1, "allowed"},
        {"applies while item limits are off", limits(10, false, false, true), basis("A", 100), 0, 80, "clamped 90 [A]"},
        {"at the floor", limits(10, false, true, true), basis("A", 100), 0, 90, "allowed"},
        {"just under the floor", limits(10, false, true, true), basis("A", 100), 0, 89.9999999999, "clamped 90 [A]"},
        {"floor rounded up", limits(10, false, true, true), basis("A", 33.33), 1, 10, "clamped 30 [A]"},
        {"below supply with the floor below it too", limits(50, true, true, true), basis("A", 100, 60), 0, 40,
         "rejected DiscountLimitViolation.belowSupplyPrice [A]"},
        {"below supply but the floor above it: clamped", limits(10, true, true, true), basis("A", 100, 60), 0, 40, "clamped 90 [A]"},
        {"no maximum", limits(0, false, true, true), basis("A", 100), 0, 1, "allowed"},
    };
    // When a price is under both bounds, the floor decides the outcome. A typed 40 with supply 60
    // is clamped if the floor is 90, since 90 covers the cost, but refused if the floor is 50,
    // since clamping would still sell below cost.
    for (const auto& c : cases) EXPECT_EQ(describe(checkFreePrice(c.basis, c.precision, c.settings, c.price)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(DiscountLimitRounding, KeepsAValueAHairAboveAStepOnThatStep) {
    // Floating-point noise must not push a price up a whole step: 90.0000000000001 stays 90, while
    // a real excess such as 90.2 goes to 91. A negative precision rounds to tens or hundreds, so
    // 1234 at -2 gives 1300.
    EXPECT_DOUBLE_EQ(roundUp(90.0000000000001, 0), 90);
    EXPECT_DOUBLE_EQ(roundUp(90.2, 0), 91);
    EXPECT_DOUBLE_EQ(roundUp(89.991, 2), 90);
    EXPECT_DOUBLE_EQ(roundUp(1234, -2), 1300);
    // No value means that there is no ceiling, because no supply price is known; 0.0 means that no
    // discount at all is possible. A supply price of 80 over a retail price of 50 would give a
    // negative percent and is held at 0.
    EXPECT_EQ(belowCostCeiling(100, 0), std::nullopt);
    EXPECT_EQ(belowCostCeiling(0, 10), 0.0);
    EXPECT_EQ(belowCostCeiling(50, 80), 0.0);
    EXPECT_DOUBLE_EQ(*belowCostCeiling(100, 85), 15);
}

TEST(DiscountLimitServerError, BecomesTheViolationWithTheNamesItCarries) {
    net::ErrorData e;
    e.code = 20121;
    // The second product has a number for a name and the third entry is not an object. Both are
    // passed over without losing the valid name before them.
    e.data = Json::parse(R"({"products": [{"product_name": "A"}, {"product_name": 5}, "x"]})");
    const auto ex = DiscountLimitErrorMapper::toDiscountLimitException(e);
    // The later lines dereference the result, so an empty one has to end the test here.
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->violation, V::belowSupplyPrice);
    EXPECT_EQ(ex->productNames, QStringList{"A"});
    EXPECT_EQ(ex->toString(), QStringLiteral("DiscountLimitException: DiscountLimitViolation.belowSupplyPrice [A]"));

    // These three codes lead to the same violation. The payload is not an object here, which costs
    // only the names: the violation still comes through.
    for (int code : {20118, 20119, 20120}) {
        e.code = code;
        e.data = Json("not a map");
        const auto max = DiscountLimitErrorMapper::toDiscountLimitException(e);
        ASSERT_TRUE(max) << code;
        EXPECT_EQ(max->violation, V::maxDiscountExceeded) << code;
        EXPECT_TRUE(max->productNames.isEmpty()) << code;
    }
    // A code outside the known set, and further down no code at all, both give no exception
    // object, so other server errors are not taken for a discount limit.
    e.code = 20048;
    EXPECT_FALSE(DiscountLimitErrorMapper::toDiscountLimitException(e));
    e.code.reset();
    EXPECT_FALSE(DiscountLimitErrorMapper::toDiscountLimitException(e));
}

TEST(DiscountLimitMessageKey, FollowsTheViolationAndTheCountOfDistinctNames) {
    struct Case {
        V violation;
        QStringList names;
        const char* key;
        const char* joined;
    };
    // Empty names are dropped and repeats counted once before the key is chosen: none left gives
    // the GENERIC key, one the plain key, two or more the MANY key. B, A, B therefore counts as
    // two, and the names are joined in order of first appearance.
    const Case cases[] = {
        {V::maxDiscountExceeded, {"A", "A", ""}, "DISCOUNT_LIMIT_MAX_EXCEEDED", "A"},
        {V::maxDiscountExceeded, {"", ""}, "DISCOUNT_LIMIT_MAX_EXCEEDED_GENERIC", ""},
        {V::belowSupplyPrice, {"B", "A", "B"}, "DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE_MANY", "B, A"},
        {V::chequeDiscountReset, {}, "DISCOUNT_LIMIT_CHEQUE_DISCOUNT_RESET_GENERIC", ""},
    };
    for (const auto& c : cases) {
        const auto t = DiscountLimitMessage::keyOf(c.violation, c.names);
        EXPECT_EQ(t.key, QString::fromLatin1(c.key));
        EXPECT_EQ(t.names, QString::fromLatin1(c.joined));
    }
}

TEST(DiscountLimitSettingsMapper, TakesTheRowAndThePresetsInOrder) {
    ProductSettingsSnapshot s;
    s.settings.discountLimitEnabled = true;
    s.settings.productDiscountLimit = 15;
    s.settings.noDiscountBelowCost = true;
    // Only the value of a preset reaches the entity, in list order: 5, then 10.
    s.discounts = {{QStringLiteral("d1"), QStringLiteral("c"), 5, 1}, {QStringLiteral("d2"), QStringLiteral("c"), 10, 2}};
    const auto e = ProductSettingsEntityMapper::toEntity(s);
    // The expected settings are filled by position, so moving a field in DiscountLimitSettings
    // changes what is compared here.
    EXPECT_EQ(e, (DiscountLimitSettings{true, 15, false, true, {5, 10}}));
}

TEST(DiscountInput, RefusesNegativeValuesAndPercentsAbove100) {
    struct Case {
        K kind;
        double value;
        std::optional<QString> error;
    };
    // Both ends of the percent range, 0 and 100, are accepted. An amount has no upper bound, as it
    // is a price and not a share. NaN needs its own answer because every ordered comparison with
    // it is false, so a test for values below 0 would not catch it.
    const Case cases[] = {
        {K::percentage, 0, std::nullopt},
        {K::percentage, 100, std::nullopt},
        {K::percentage, 100.01, QStringLiteral("DISCOUNT_INPUT_PERCENT_ABOVE_100")},
        {K::percentage, -1, QStringLiteral("DISCOUNT_INPUT_NEGATIVE")},
        {K::amount, 5000, std::nullopt},
        {K::amount, -0.5, QStringLiteral("DISCOUNT_INPUT_NEGATIVE")},
        {K::amount, std::nan(""), QStringLiteral("DISCOUNT_INPUT_NOT_A_NUMBER")},
    };
    for (const auto& c : cases) EXPECT_EQ(discountInputError(c.kind, c.value), c.error) << c.value;
    // The throwing form follows the same rules: 101 is refused as a percent but accepted as an
    // amount.
    EXPECT_THROW(requireValidDiscountInput(K::percentage, 101), DiscountInputException);
    EXPECT_NO_THROW(requireValidDiscountInput(K::amount, 101));
}

}  // namespace
}  // namespace tovix::sale
