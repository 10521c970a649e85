#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::waitUntil;

const QString kTeaId = QStringLiteral("pA");
const QString kPct = QStringLiteral("PERCENTAGE");
const QString kCur = QStringLiteral("CURRENCY");

// A cart with one line of product A at 1000 x 2, the limits given and A's basis.
struct DiscountHarness : SaleBlocHarness {
    explicit DiscountHarness(std::optional<DiscountLimitSettings> settings, double supply = 0) {
        addProduct(product(kTeaId, 1000));
        discounts->bases.insert(kTeaId, DiscountPriceBasis{kTeaId, QStringLiteral("Tea"), 1000, supply});
        open();
        discounts->push(settings);
        bloc->add(AddItemEvent{kTeaId, 2, 5, {}, {}, {}, false, {}});
        tovix::test::waitUntil([&] { return state().order.items.size() == 1; });
    }
    void grantBypass() {
        PermissionEntity p;
        p.isActive = true;
        bloc->add(SetPermissions{PermissionMap{{QStringLiteral("discount-limit"), p}}});
    }
};

TEST(SaleBlocDiscount, LineDiscountsWithinAndBeyondTheLimits) {
    struct Case {
        const char* what;
        std::optional<DiscountLimitSettings> settings;
        double supply;
        bool bypass;
        QString unit;
        double value;
        std::optional<QString> writtenUnit;  // none: nothing written
        double writtenValue;
        std::optional<DiscountLimitViolation> notice;
    };
    const QList<Case> cases = {
        {"no limits", {}, 0, false, kPct, 30, kPct, 30, {}},
        {"percent above the limit is cut", limits(20), 0, false, kPct, 30, kPct, 20, DiscountLimitViolation::maxDiscountExceeded},
        {"the bypass right is never limited", limits(20), 0, true, kPct, 30, kPct, 30, {}},
        {"a unit price below the floor is raised", limits(20), 0, false, kCur, 700, kCur, 800, DiscountLimitViolation::maxDiscountExceeded},
        {"a unit price within the floor", limits(20), 0, false, kCur, 900, kCur, 900, {}},
        {"below the supply price is refused", limits(50, true), 900, false, kPct, 30, {}, 0, DiscountLimitViolation::belowSupplyPrice},
    };
    for (const auto& c : cases) {
        DiscountHarness h(c.settings, c.supply);
        if (c.bypass) h.grantBypass();
        h.bloc->add(SetDiscountEvent{c.unit, c.value, kTeaId});
        h.settle();
        if (c.writtenUnit) {
            ASSERT_EQ(h.sales->lineDiscounts.size(), 1) << c.what;
            EXPECT_EQ(h.sales->lineDiscounts[0].unit, *c.writtenUnit) << c.what;
            EXPECT_DOUBLE_EQ(h.sales->lineDiscounts[0].value, c.writtenValue) << c.what;
        } else {
            EXPECT_TRUE(h.sales->lineDiscounts.isEmpty()) << c.what;
        }
        if (c.notice) {
            ASSERT_TRUE(h.state().discountLimitNotice) << c.what;
            EXPECT_EQ(h.state().discountLimitNotice->violation, *c.notice) << c.what;
            EXPECT_EQ(h.state().discountLimitNotice->productNames, QStringList{QStringLiteral("Tea")}) << c.what;
        } else {
            EXPECT_FALSE(h.state().discountLimitNotice) << c.what;
        }
    }
}

TEST(SaleBlocDiscount, ARefusedLineDiscountKeepsTheReceiptDiscountAnAllowedOneClearsItFirst) {
    DiscountHarness h(limits(50, true), 900);
    h.bloc->add(SetTotalDiscountEvent{kPct, 5, true, ChequeDiscountTrigger::manual});
    ASSERT_TRUE(waitUntil([&] { return h.state().hasTotalDiscount; }));
    h.bloc->add(SetDiscountEvent{kPct, 30, kTeaId});
    h.settle();
    EXPECT_TRUE(h.state().hasTotalDiscount);
    EXPECT_TRUE(h.sales->lineDiscounts.isEmpty());

    h.bloc->add(SetDiscountEvent{kPct, 8, kTeaId});
    ASSERT_TRUE(waitUntil([&] { return h.sales->lineDiscounts.size() == 1; }));
    ASSERT_EQ(h.sales->receiptDiscounts.size(), 2);
    EXPECT_FALSE(h.sales->receiptDiscounts[1].active) << "the clearing is written before the line discount";
    EXPECT_FALSE(h.state().hasTotalDiscount);
    EXPECT_EQ(h.settings.row(QStringLiteral("discountUnit")), kPct);
}

TEST(SaleBlocDiscount, ReceiptDiscounts) {
    struct Case {
        const char* what;
        std::optional<DiscountLimitSettings> settings;
        QString unit;
        double value;
        ChequeDiscountTrigger trigger;
        bool active;
        double written;
        std::optional<DiscountLimitViolation> notice;
        qint64 tokenRaise;
    };
    const QList<Case> cases = {
        {"no limits, a target total", {}, kCur, 1800, ChequeDiscountTrigger::manual, true, 1800, {}, 0},
        {"a target total at the base sum is no discount", {}, kCur, 2000, ChequeDiscountTrigger::manual, false, 2000, {}, 0},
        {"zero percent is no discount", {}, kPct, 0, ChequeDiscountTrigger::manual, false, 0, {}, 0},
        {"manual above the limit is cut", limits(20), kPct, 30, ChequeDiscountTrigger::manual, true, 20,
         DiscountLimitViolation::maxDiscountExceeded, 1},
    };
    for (const auto& c : cases) {
        DiscountHarness h(c.settings);
        const auto token = h.state().totalDiscountSyncToken;
        h.bloc->add(SetTotalDiscountEvent{c.unit, c.value, true, c.trigger});
        ASSERT_TRUE(waitUntil([&] { return h.sales->receiptDiscounts.size() == 1; })) << c.what;
        h.settle();
        EXPECT_EQ(h.sales->receiptDiscounts[0].active, c.active) << c.what;
        EXPECT_DOUBLE_EQ(h.sales->receiptDiscounts[0].value, c.written) << c.what;
        EXPECT_EQ(h.state().hasTotalDiscount, c.active) << c.what;
        EXPECT_EQ(h.state().totalDiscount, c.active ? c.written : 0.0) << c.what;
        EXPECT_EQ(h.state().totalDiscountType, c.unit) << c.what << ": entered by the user";
        EXPECT_EQ(h.state().totalDiscountSyncToken, token + c.tokenRaise) << c.what;
        EXPECT_EQ(bool(h.state().discountLimitNotice), bool(c.notice)) << c.what;
    }
}

TEST(SaleBlocDiscount, AStandingReceiptDiscountIsResetWhenNewLimitsForbidIt) {
    DiscountHarness h(limits(40));
    h.bloc->add(SetTotalDiscountEvent{kPct, 30, true, ChequeDiscountTrigger::manual});
    ASSERT_TRUE(waitUntil([&] { return h.state().hasTotalDiscount; }));
    // Equal settings again post nothing; changed ones re-apply the discount as cartChanged.
    h.discounts->push(limits(40));
    h.settle();
    EXPECT_EQ(h.sales->receiptDiscounts.size(), 1);
    h.discounts->push(limits(20));
    ASSERT_TRUE(waitUntil([&] { return !h.state().hasTotalDiscount; }));
    h.settle();
    ASSERT_TRUE(h.state().discountLimitNotice);
    EXPECT_EQ(h.state().discountLimitNotice->violation, DiscountLimitViolation::chequeDiscountReset);
    EXPECT_TRUE(h.state().discountLimitNotice->productNames.isEmpty());
    EXPECT_FALSE(h.sales->receiptDiscounts.last().active);

    const int seq = h.state().discountLimitNotice->sequence;
    h.bloc->add(DiscountLimitNoticeShownEvent{});
    ASSERT_TRUE(waitUntil([&] { return !h.state().discountLimitNotice; }));
    h.bloc->add(SetTotalDiscountEvent{kPct, 30, true, ChequeDiscountTrigger::manual});
    ASSERT_TRUE(waitUntil([&] { return h.state().discountLimitNotice.has_value(); }));
    EXPECT_GT(h.state().discountLimitNotice->sequence, seq) << "every notice is a new one";
}

TEST(SaleBlocDiscount, AFailedWriteShowsItsErrorAndKeepsTheOrder) {
    DiscountHarness h({});
    const auto order = h.state().order;
    h.sales->failNext = std::make_exception_ptr(net::DbException(QStringLiteral("set discount error: disk")));
    h.bloc->add(SetDiscountEvent{kPct, 10, kTeaId});
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(h.state().errorMessage, net::errorMessage(std::make_exception_ptr(net::DbException(QStringLiteral("set discount error: disk")))));
    EXPECT_EQ(h.state().order, order);
}

TEST(SaleBlocDiscount, WholesaleSwitchIsStoredAndDecidesNewLines) {
    SaleBlocHarness h;
    h.addProduct(product(kTeaId, 10));
    h.open();
    h.bloc->add(ChangeWholesaleSwitchEvent{true});
    h.bloc->add(AddItemEvent{kTeaId, 1, 5, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return h.sales->adds.size() == 1; }));
    EXPECT_TRUE(h.sales->adds[0].wholesale);
    EXPECT_TRUE(waitUntil([&] { return h.settings.row(QStringLiteral("wholesale")) == QStringLiteral("true"); }));
}

}  // namespace
}  // namespace tovix::sale::test
