// The order edit controller: the precision that keeps every seeded amount, the change given in
// cash, when the split may be saved, the seeding of stored payments and the save's outcomes.

#include "features/order_single/presentation/edit_order_bloc.h"
#include "order_fakes.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using tovix::test::waitUntil;

// Builds a payment type whose name falls back to its id, so a test names only what it cares about.
PaymentTypeEntity type(const QString& id, double initial = 0, const QString& name = {}) {
    PaymentTypeEntity t;
    t.id = id;
    t.name = name.isEmpty() ? id : name;
    t.initialAmount = initial;
    return t;
}

// Cash carries the shared cash name constant, unlike the other types here, whose name equals their
// id. The change rules below treat this type differently from card.
PaymentTypeEntity cash(double initial = 0) { return type(QStringLiteral("cash"), initial, kCashPaymentTypeName); }

payment::PaymentSelection splitOf(std::initializer_list<std::pair<PaymentTypeEntity, double>> entries) {
    payment::PaymentSelection s;
    for (const auto& [t, a] : entries) s.put(t, a);
    return s;
}

TEST(EditOrderRules, PrecisionGrowsUntilEveryAmountIsKeptAndStopsAtSix) {
    // Growth starts from the given precision and stops at the first that loses nothing: 100.25
    // would be rounded at 0 and 1 decimals and is kept at 2. One third is never kept exactly, so
    // it ends at the cap of 6.
    EXPECT_EQ(EditOrderBloc::precisionKeeping({100, 200}, 0), 0);
    EXPECT_EQ(EditOrderBloc::precisionKeeping({100.25}, 0), 2);
    EXPECT_EQ(EditOrderBloc::precisionKeeping({1.0 / 3.0}, 0), 6);
    // The cap limits growth only; a starting precision already above 6 is returned unchanged.
    EXPECT_EQ(EditOrderBloc::precisionKeeping({0.5}, 7), 7);
}

TEST(EditOrderRules, OnlyCashGivesChangeAndOnlyWhenOverpaid) {
    // Paid 150 + 20 = 170 against 100, so 70 goes back, all of it on the cash entry.
    auto over = EditOrderBloc::withCashChange(splitOf({{cash(), 150}, {type(QStringLiteral("card")), 20}}), 100);
    EXPECT_EQ(over.find(QStringLiteral("cash"))->returnedAmount, Number(70.0));
    EXPECT_FALSE(over.find(QStringLiteral("card"))->returnedAmount);
    // The input already carries the change of 70 from the step above, so this shows that stale
    // change is cleared once the total is no longer exceeded.
    auto under = EditOrderBloc::withCashChange(over, 500);
    EXPECT_FALSE(under.find(QStringLiteral("cash"))->returnedAmount);
}

TEST(EditOrderRules, TheSplitMaySaveWhenWhatStaysMatchesTheTotalInWholeUnits) {
    struct Case {
        const char* name;
        payment::PaymentSelection split;
        double total;
        int precision;
        bool canSave;
    };
    // 50 in cash with 60 returned leaves -10, which equals the total in the table. Only the rule
    // that change may not exceed the cash paid can refuse this case.
    PaymentTypeEntity bigChange = cash();
    bigChange.returnedAmount = Number(60.0);
    // What stays is exactly the total of 100, so this case can be refused only for the
    // thirteen-digit cash amount itself.
    PaymentTypeEntity hugeCash = cash();
    hugeCash.returnedAmount = Number(1'000'000'000'000.0 - 100);
    // As doubles, 0.1 + 0.2 is not equal to 0.3, so the tenths case passes only if the sums are
    // compared after rounding to the given precision. An empty split matches a total of zero and
    // may be saved.
    const Case cases[] = {
        {"exact", splitOf({{type(QStringLiteral("card")), 60}, {type(QStringLiteral("debt")), 40}}), 100, 0, true},
        {"short", splitOf({{type(QStringLiteral("card")), 99}}), 100, 0, false},
        {"tenths add up", splitOf({{type(QStringLiteral("a")), 0.1}, {type(QStringLiteral("b")), 0.2}}), 0.3, 2, true},
        {"change over cash", splitOf({{bigChange, 50}}), -10, 0, false},
        {"cash too long", splitOf({{hugeCash, 1'000'000'000'000.0}}), 100, 0, false},
        {"empty, zero total", {}, 0, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(EditOrderBloc::canSave(c.split, c.total, c.precision), c.canSave) << c.name;
}

class EditOrderBlocTest : public ::testing::Test {
protected:
    // Each test calls this first, because the total and the starting precision differ and both
    // pointers are null until then. The test keeps the repository to set its error and read the
    // recorded edits.
    void make(double total, int precision = 0) {
        repo = std::make_shared<FakeOrderRepository>();
        bloc = std::make_unique<EditOrderBloc>(repo, QList<PaymentTypeEntity>{cash(), type(QStringLiteral("card"))}, precision, total,
                                               QList<UserEntity>{});
    }
    std::shared_ptr<FakeOrderRepository> repo;
    std::unique_ptr<EditOrderBloc> bloc;
};

TEST_F(EditOrderBlocTest, TwoStoredPaymentsOfOneTypeSeedOneEntryHoldingTheirSum) {
    make(300);
    bloc->add(SetSelectedPayment{{type(QStringLiteral("card"), 100), type(QStringLiteral("card"), 200)}});
    // Events are handled after add returns, so the state is read only once the awaited condition
    // holds.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().canSave; }));
    const auto& split = bloc->state().selectedPaymentTypes;
    ASSERT_EQ(split.size(), 1);
    EXPECT_EQ(split.amountOf(QStringLiteral("card")), 300);
    // The initial amount is summed too, 100 + 200, so the merged entry still tells how much was
    // stored before editing.
    EXPECT_EQ(split.find(QStringLiteral("card"))->initialAmount, Number(300.0));
    EXPECT_DOUBLE_EQ(bloc->state().payAmount, 300);
}

TEST_F(EditOrderBlocTest, PickingATypeOffersWhatIsLeftAndTypingCashOverTheTotalGivesChange) {
    make(100.5);
    // The bloc was given precision 0 and raised it to 1, the least that keeps the total of 100.5.
    EXPECT_EQ(bloc->precision(), 1);
    bloc->add(SetSelectedPayment{{type(QStringLiteral("card"), 40)}});
    // The order matters: the offer is what the seeded card payment leaves open, 100.5 - 40 = 60.5.
    bloc->add(SelectPaymentEvent{cash()});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.size() == 2; }));
    EXPECT_EQ(bloc->state().selectedPaymentTypes.amountOf(QStringLiteral("cash")), 60.5);
    EXPECT_TRUE(bloc->state().canSave);

    bloc->add(UpdatePaymentEvent{cash(), 100});
    // The paid amount counts cash before change: 40 + 100 = 140. The change is 140 - 100.5 = 39.5,
    // so what stays equals the total and saving is allowed.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().payAmount == 140; }));
    EXPECT_EQ(bloc->state().selectedPaymentTypes.find(QStringLiteral("cash"))->returnedAmount, Number(39.5));
    EXPECT_TRUE(bloc->state().canSave);

    bloc->add(DeletePaymentEvent{type(QStringLiteral("card"))});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.size() == 1; }));
    // Cash of 100 alone falls short of 100.5.
    EXPECT_FALSE(bloc->state().canSave);
}

TEST_F(EditOrderBlocTest, ASaveRefusedByTheLockLocksTheCustomerAndOtherFailuresKeepIt) {
    make(100);
    // The fake fails the edit with this stored exception until the pointer is cleared below.
    repo->editError = std::make_exception_ptr(OrderCustomerLockedException(QStringLiteral("o1")));
    bloc->add(EditOrder{QStringLiteral("o1"), Details{}, false});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().editOrderStatus == SubmissionStatus::failure; }));
    EXPECT_TRUE(bloc->state().customerLocked);
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());

    // Puts the status back to initial; waiting for that shows the first save is over before the
    // fake is switched to succeed.
    bloc->add(EditChangeStatus{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().editOrderStatus == SubmissionStatus::initial; }));
    repo->editError = nullptr;
    // The seventh decimal lies beyond the cap of 6, so rounding brings this amount to exactly 100.
    bloc->add(SetSelectedPayment{{type(QStringLiteral("card"), 100.0000004)}});
    bloc->add(EditOrder{QStringLiteral("o1"), Details{}, true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().editOrderStatus == SubmissionStatus::success; }));
    // The fake records the refused attempt as well, so there are two edits and the last is the
    // successful one.
    ASSERT_EQ(repo->edits.size(), 2);
    EXPECT_TRUE(repo->edits.back().isReturn);
    // The store receives the rounded split.
    EXPECT_EQ(repo->edits.back().payments.amountOf(QStringLiteral("card")), 100);
}

}  // namespace
}  // namespace tovix::order_single::test
