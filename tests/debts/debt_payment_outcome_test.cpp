// Debt writes whose answer never came: what the server's copy says of them, and what the payment
// and edit controllers then let the cashier do.

#include "debts_fakes.h"
#include "features/confirmation_fakes.h"

#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/clients_debt_module/presentation/debt_details_bloc.h"
#include "features/clients_debt_module/presentation/debt_editing_bloc.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"

#include "support/coro_test.h"

namespace tovix::clients_debt::outcome_tests {

using namespace std::chrono_literals;
using test::debtOf;
using test::debtPaymentType;
using test::FakeClientDebtRepository;
using tovix::test::pumpEvents;
using tovix::test::runTask;
using tovix::test::waitUntil;

const QDateTime kSent(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

ClientDebtPaymentEntity part(double amount, const QString& type) {
    ClientDebtPaymentEntity p;
    p.amount = amount;
    p.paymentType = ClientDebtPaymentEntityType{type, {}, {}};
    return p;
}

ClientDebtTransactionEntity repayment(const QString& id, double amount, QList<ClientDebtPaymentEntity> parts, const QString& at = {}) {
    ClientDebtTransactionEntity t;
    t.id = id;
    t.amount = amount;
    t.payments = std::move(parts);
    if (!at.isEmpty()) t.createdAt = at;
    return t;
}

ClientDebtEntity serverDebt(QList<ClientDebtTransactionEntity> transactions, double paid = 0) {
    auto d = debtOf("d1", 10000, paid);
    d.transactions = std::move(transactions);
    return d;
}

PendingDebtPaymentEntity paymentOf(double amount, QList<DebtPaymentEntity> parts, std::optional<QString> lastKnown, double knownPaid = 0) {
    PendingDebtPaymentEntity w;
    w.id = "w1";
    w.debtId = "d1";
    w.amount = amount;
    w.parts = std::move(parts);
    w.known = {KnownDebtPosition{"d1", knownPaid, std::move(lastKnown)}};
    w.sentAt = kSent;
    return w;
}

TEST(DebtWriteDecisions, APaymentIsHeldOnlyAsANewRepaymentOfItsAmountAndSplit) {
    const auto old = repayment("t0", 1000, {part(1000, "cash")});
    const auto ours = repayment("t1", 1000, {part(700, "cash"), part(300, "card")});
    struct Case {
        const char* name;
        ClientDebtEntity server;
        std::optional<QString> lastKnown;
        bool held;
    };
    auto noList = debtOf("d1", 10000, 1500);  // a copy without its repayments: the paid amount tells
    auto noListShort = debtOf("d1", 10000, 900);
    const Case cases[] = {
        {"after the known one", serverDebt({old, ours}), QString("t0"), true},
        {"split the other way", serverDebt({old, repayment("t1", 1000, {part(300, "cash"), part(700, "card")})}), QString("t0"), false},
        {"another amount", serverDebt({old, repayment("t1", 999, {part(699, "cash"), part(300, "card")})}), QString("t0"), false},
        {"only the known one", serverDebt({ours}), QString("t1"), false},
        {"the same kind before the known one", serverDebt({ours, old}), QString("t0"), false},
        {"knew none", serverDebt({ours}), std::nullopt, true},
        {"no split in the copy", serverDebt({old, repayment("t1", 1000, {})}), QString("t0"), true},
        {"known one gone, ours the same day", serverDebt({repayment("t1", 1000, {part(700, "cash"), part(300, "card")}, "2025-03-10T12:00:05Z")}),
         QString("gone"), true},
        {"known one gone, a like one two days before",
         serverDebt({repayment("t1", 1000, {part(700, "cash"), part(300, "card")}, "2025-03-08T11:00:00Z")}), QString("gone"), false},
        {"paid grown by it", noList, std::nullopt, true},
        {"paid not grown enough", noListShort, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto w = paymentOf(1000, {{700, "cash"}, {300, "card"}}, c.lastKnown, 500);
        EXPECT_EQ(debtHoldsPayment(w, c.server), c.held) << c.name;
    }

    // A bulk repayment's share: its new repayments in its own payment types only.
    auto bulk = paymentOf(1500, {{1500, "cash"}}, QString("t0"));
    bulk.kind = PendingDebtPaymentKind::bulkRepayment;
    const auto mixed = serverDebt({repayment("a", 50, {part(50, "card")}), old, repayment("b", 400, {part(400, "cash")}),
                                   repayment("c", 70, {part(70, "card")}), repayment("d", 600, {part(600, "cash")})});
    EXPECT_DOUBLE_EQ(bulkShareOn(bulk, mixed), 1000);
}

TEST(DebtWriteDecisions, AnEditIsHeldWhenCommentDateAndEverySplitAreAsSent) {
    UpdateClientDebtEntity edit;
    edit.comment = "paid by the brother";
    edit.repaymentDate = "2025-04-01";
    edit.transactions = QList<UpdatedTransactionEntity>{{"t1", {{QString("p1"), 20.0, QString("cash")}, {std::nullopt, 30.0, QString("card")}}}};
    auto held = serverDebt({repayment("t1", 50, {part(30, "card"), part(20, "cash")}), repayment("t2", 5, {part(5, "cash")})});
    held.comment = "paid by the brother";
    held.repaymentDate = "2025-04-01T00:00:00";
    EXPECT_TRUE(debtHoldsEdit(edit, held));
    auto otherSplit = held;
    otherSplit.transactions->front().payments = {part(50, "cash")};
    EXPECT_FALSE(debtHoldsEdit(edit, otherSplit));
    auto otherComment = held;
    otherComment.comment = "first";
    EXPECT_FALSE(debtHoldsEdit(edit, otherComment));
    auto otherDay = held;
    otherDay.repaymentDate = "2025-04-02";
    EXPECT_FALSE(debtHoldsEdit(edit, otherDay));
}

// Payments of debt d1 (500 000, 200 000 paid) whose answer is lost.
class LostPaymentTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        types->types = {debtPaymentType("cash", "Cash"), debtPaymentType("card", "Card")};
        UserEntity u;
        u.id = "u1";
        u.currentShopId = "s1";
        repo->user = u;
        auto debt = debtOf("d1", 500000, 200000);
        debt.customer = ClientDebtCustomerEntity{"cu1", "Ann", {}, {}};
        debt.transactions = QList<ClientDebtTransactionEntity>{repayment("t0", 200000, {part(200000, "cash")})};
        repo->online = debt;
    }
    std::unique_ptr<PaymentForClientDebtBloc> sheet(std::chrono::milliseconds settleAfter) {
        PaymentForClientDebtBloc::Services s{types, repo, [] { return QStringLiteral("u1"); }, {}, {}, settleAfter};
        auto b = std::make_unique<PaymentForClientDebtBloc>(s, 500000);
        b->add(FetchCurrentUserDetailsEvent{});
        b->add(FetchPaymentTypesEvent{});
        return b;
    }
    std::unique_ptr<PaymentForClientDebtBloc> open(std::chrono::milliseconds settleAfter) {
        auto b = sheet(settleAfter);
        b->add(FetchDebtDetailsEvent{"d1"});
        EXPECT_TRUE(waitUntil([&] { return b->state().debt.has_value() && b->state().paymentTypes.size() == 2 && !b->state().checkingPayment; }));
        return b;
    }
    void choose(PaymentForClientDebtBloc& b) {
        b.add(SelectPaymentTypeForDebtEvent{debtPaymentType("cash", "Cash"), 700});
        b.add(SelectPaymentTypeForDebtEvent{debtPaymentType("card", "Card"), 300});
        ASSERT_TRUE(waitUntil([&] { return b.state().payAmount == 1000; }));
    }
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::shared_ptr<test::FakeDebtPaymentTypes> types;
};

TEST_F(LostPaymentTest, TheServersCopyDecidesAndNothingIsSentTwice) {
    struct Case {
        const char* name;
        bool applied;
        bool readable;
        SubmissionStatus status;
        QString message;  // the error, or the notice with the success
        PendingDebtPaymentState settled;
    };
    const Case cases[] = {
        {"kept by the server", true, true, SubmissionStatus::success, "DEBT_PAYMENT_CONFIRMED_BY_SERVER", PendingDebtPaymentState::confirmed},
        {"never reached it", false, true, SubmissionStatus::failure, "DEBT_PAYMENT_NOT_RECEIVED", PendingDebtPaymentState::notReceived},
    };
    for (const auto& c : cases) {
        SetUp();
        auto bloc = open(150ms);
        ASSERT_NO_FATAL_FAILURE(choose(*bloc));
        repo->paymentAnswerLost = true;
        repo->lostPaymentApplied = c.applied;
        QStringList notices;
        auto watch = bloc->listen([&](const PaymentForClientDebtState& s) {
            if (!s.notice.isEmpty()) notices << s.notice;
        });
        bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == c.status; }, 3s)) << c.name;
        ASSERT_EQ(repo->debtWrites.size(), 1) << c.name << ": recorded before it left";
        const auto& w = repo->debtWrites.front();
        EXPECT_EQ(w.state, c.settled) << c.name;
        EXPECT_EQ(w.amount, 1000) << c.name;
        EXPECT_EQ(w.parts, (QList<DebtPaymentEntity>{{700, "cash"}, {300, "card"}})) << c.name;
        EXPECT_EQ(w.known, (QList<KnownDebtPosition>{{"d1", 200000, QString("t0")}})) << c.name;
        EXPECT_EQ(w.customerId, "cu1") << c.name;
        const auto& s = bloc->state();
        EXPECT_FALSE(s.unsettledPayment) << c.name;
        if (c.status == SubmissionStatus::success) {
            EXPECT_EQ(s.successMessage, kPaymentMadeSuccessfully) << c.name;
            EXPECT_TRUE(notices.contains(c.message)) << c.name;
            EXPECT_EQ(s.totalPrice, 299000) << c.name << ": the server's copy";
            ASSERT_FALSE(repo->writtenDebts.isEmpty());
            EXPECT_EQ(repo->writtenDebts.back().paidAmount, 201000) << c.name << ": the server's copy is stored";
        } else {
            EXPECT_EQ(s.errorMessage, c.message) << c.name;
            EXPECT_EQ(s.payAmount, 1000) << c.name << ": the choice stays for another try";
            // Paying again now goes out.
            repo->paymentAnswerLost = false;
            bloc->add(MakePaymentForDebtEvent{});
            ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success; }, 3s)) << c.name;
            EXPECT_EQ(repo->payments.size(), 2) << c.name;
            EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::answered), 1) << c.name;
        }
        if (c.applied) {
            EXPECT_EQ(repo->payments.size(), 1) << c.name << ": one payment, never two";
        }
    }
}

TEST_F(LostPaymentTest, AnUnreadableServerKeepsTheDebtBlockedUntilACheckSettlesIt) {
    auto bloc = open(1h);
    ASSERT_NO_FATAL_FAILURE(choose(*bloc));
    repo->paymentAnswerLost = true;
    repo->lostPaymentApplied = true;
    repo->onlineFails = true;
    bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().unsettledPayment.has_value() && !bloc->state().checkingPayment; }, 3s));
    EXPECT_NE(bloc->state().status, SubmissionStatus::inProgress);
    EXPECT_TRUE(bloc->state().successMessage.isEmpty());
    // A second press neither pays nor forgets the first.
    repo->paymentAnswerLost = false;
    bloc->add(MakePaymentForDebtEvent{});
    pumpEvents(100ms);
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().checkingPayment && bloc->state().status != SubmissionStatus::inProgress; }));
    EXPECT_EQ(repo->payments.size(), 1);
    EXPECT_TRUE(bloc->state().unsettledPayment.has_value());
    // The same holds for a new sheet of that debt, and for a bulk repayment of its customer.
    auto again = sheet(1h);
    again->add(FetchDebtDetailsEvent{"d1"});
    ASSERT_TRUE(waitUntil([&] { return again->state().unsettledPayment.has_value() && !again->state().checkingPayment; }));
    auto bulkSheet = sheet(1h);
    bulkSheet->add(FetchCurretCustomerDebtStatisticsEvent{"cu1"});
    ASSERT_TRUE(waitUntil([&] { return bulkSheet->state().unsettledPayment.has_value() && !bulkSheet->state().checkingPayment; }));
    ASSERT_NO_FATAL_FAILURE(choose(*bulkSheet));
    bulkSheet->add(BulkdRepaymentEvent{"cu1"});
    pumpEvents(100ms);
    EXPECT_TRUE(repo->bulks.isEmpty());

    // The server answers again: the check finds the payment and the sheet ends in success.
    repo->onlineFails = false;
    bloc->add(CheckDebtPaymentEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success; }));
    EXPECT_FALSE(bloc->state().unsettledPayment);
    EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::confirmed), 1);
    EXPECT_EQ(repo->payments.size(), 1);
    again->add(CheckDebtPaymentEvent{});
    ASSERT_TRUE(waitUntil([&] { return !again->state().unsettledPayment && !again->state().checkingPayment; }));
    EXPECT_NE(again->state().status, SubmissionStatus::success) << "another sheet's payment does not close this one";
}

// A payment the server never took, its server readable again: the sheet's own checks wait for
// it to turn up, while the cashier's "check again" settles it on the copy read now, both ways.
TEST_F(LostPaymentTest, TheCashiersCheckSettlesOnTheServersCopyAtOnce) {
    for (const bool applied : {false, true}) {
        SetUp();
        auto bloc = open(1h);
        ASSERT_NO_FATAL_FAILURE(choose(*bloc));
        repo->paymentAnswerLost = true;
        repo->lostPaymentApplied = applied;
        repo->onlineFails = true;
        bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().unsettledPayment.has_value() && !bloc->state().checkingPayment; }, 3s)) << applied;
        repo->onlineFails = false;
        repo->paymentAnswerLost = false;
        if (!applied) {
            bloc->add(CheckDebtPaymentEvent{});
            pumpEvents(100ms);
            ASSERT_TRUE(waitUntil([&] { return !bloc->state().checkingPayment; }));
            EXPECT_TRUE(bloc->state().unsettledPayment.has_value()) << "not shown yet, it may still land";
        }
        bloc->add(CheckDebtPaymentEvent{true});
        ASSERT_TRUE(waitUntil([&] { return !bloc->state().unsettledPayment && !bloc->state().checkingPayment; }, 3s)) << applied;
        EXPECT_EQ(repo->writesIn(applied ? PendingDebtPaymentState::confirmed : PendingDebtPaymentState::notReceived), 1) << applied;
        if (applied) {
            EXPECT_EQ(bloc->state().status, SubmissionStatus::success);
            continue;
        }
        EXPECT_EQ(bloc->state().errorMessage, "DEBT_PAYMENT_NOT_RECEIVED");
        bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success; }, 3s));
        EXPECT_EQ(repo->payments.size(), 2) << "the one lost, then the one the server took";
    }
}

// Two tills paying the same debt: the one the server turns down says why, shows what is owed now
// (and stores it for the list behind), and never offers more than that.
TEST_F(LostPaymentTest, ARefusedPaymentSaysWhyAndReadsTheDebtAgain) {
    using Reason = DebtWriteRefused::Reason;
    struct Case {
        const char* name;
        Reason reason;
        QString serverText;
        std::optional<double> paidMeanwhile;  // by another till, on the server's copy
        QString why;
        double owed, offered;
    };
    const Case cases[] = {
        {"paid off at the other till", Reason::refused, "The amount is more than the debt left", 500000, "DEBT_PAYMENT_REASON_ALREADY_PAID", 0, 0},
        {"paid down at the other till", Reason::refused, "The amount is more than the debt left", 499500, "DEBT_PAYMENT_REASON_MORE_THAN_LEFT", 500, 500},
        {"a reason of the server's own", Reason::refused, "The debt is locked", std::nullopt, "DEBT_PAYMENT_REASON_REFUSED", 300000, 1000},
        {"no right", Reason::notAllowed, "Forbidden", std::nullopt, "DEBT_PAYMENT_REASON_NOT_ALLOWED", 300000, 1000},
        {"gone from the server", Reason::notFound, "Debt not found", std::nullopt, "DEBT_PAYMENT_REASON_NOT_FOUND", 300000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto bloc = open(1h);
        ASSERT_NO_FATAL_FAILURE(choose(*bloc));
        if (c.paidMeanwhile) repo->online->paidAmount = *c.paidMeanwhile;
        repo->paymentRefusal = DebtWriteRefused(c.reason, c.serverText);
        const int reads = repo->onlineCalls;
        bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::failure; }, 3s));
        const auto& s = bloc->state();
        EXPECT_EQ(s.errorMessage, "DEBT_PAYMENT_FAILED");
        EXPECT_EQ(s.errorReason, c.why);
        EXPECT_EQ(s.errorText, c.serverText);
        EXPECT_GT(repo->onlineCalls, reads) << "the debt is read again";
        EXPECT_DOUBLE_EQ(s.totalPrice, c.owed);
        EXPECT_DOUBLE_EQ(s.payAmount, c.offered);
        ASSERT_FALSE(repo->writtenDebts.isEmpty());
        EXPECT_DOUBLE_EQ(repo->writtenDebts.back().paidAmount.value_or(0), c.paidMeanwhile.value_or(200000)) << "stored as the server has it";
        EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::refused), 1);
    }

    // Never left the till: nothing to read again.
    SetUp();
    auto bloc = open(1h);
    ASSERT_NO_FATAL_FAILURE(choose(*bloc));
    repo->paymentRefusal = DebtWriteRefused(Reason::notSent, {});
    const int reads = repo->onlineCalls;
    bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::failure; }, 3s));
    EXPECT_EQ(bloc->state().errorReason, "DEBT_PAYMENT_REASON_OFFLINE");
    EXPECT_EQ(repo->onlineCalls, reads);
    EXPECT_DOUBLE_EQ(bloc->state().payAmount, 1000);

    // A customer's debts repaid in bulk meanwhile: the figures and the stored debts follow.
    SetUp();
    repo->statistics = CustomerDebtStatisticsEntity{1, 300000, 0, {}};
    auto bulk = sheet(1h);
    bulk->add(FetchCurretCustomerDebtStatisticsEvent{"cu1"});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().customerDebtStatistics && bulk->state().paymentTypes.size() == 2 && !bulk->state().checkingPayment; }));
    ASSERT_NO_FATAL_FAILURE(choose(*bulk));
    repo->statistics = CustomerDebtStatisticsEntity{0, 0, 0, {}};
    repo->paymentRefusal = DebtWriteRefused(Reason::refused, "The amount is more than the debts");
    const auto listsBefore = repo->writtenLists.size();
    bulk->add(BulkdRepaymentEvent{"cu1"});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().status == SubmissionStatus::failure; }, 3s));
    EXPECT_EQ(bulk->state().errorReason, "DEBT_PAYMENT_REASON_ALREADY_PAID");
    EXPECT_DOUBLE_EQ(bulk->state().totalPrice, 0);
    EXPECT_DOUBLE_EQ(bulk->state().payAmount, 0);
    EXPECT_EQ(repo->writtenLists.size(), listsBefore + 2) << "read before the repayment and again after its refusal";
}

TEST_F(LostPaymentTest, AWriteNotRecordedIsNotSent) {
    auto bloc = open(1h);
    ASSERT_NO_FATAL_FAILURE(choose(*bloc));
    repo->recordFails = true;
    bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().errorMessage, "DEBT_PAYMENT_FAILED");
    EXPECT_TRUE(repo->payments.isEmpty());
}

// What a till stopped while its payment was out leaves, found at the next start or opening.
TEST_F(LostPaymentTest, AWriteLeftOpenIsSettledAtTheStartAndShownOnceWhenItsDebtOpens) {
    auto left = paymentOf(1000, {{700, "cash"}, {300, "card"}}, QString("t0"), 200000);
    left.customerId = "cu1";
    left.sentAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    repo->debtWrites = {left};
    repo->keep(PaymentForDebtEntity{1000, "s1", 0, {{700, "cash"}, {300, "card"}}});
    auto gone = left;
    gone.id = "w2";
    gone.debtId = "d2";
    gone.amount = 5000;
    gone.parts = {{5000, "cash"}};
    gone.known = {KnownDebtPosition{"d2", 0, std::nullopt}};
    repo->debtWrites.push_back(gone);

    PendingDebtPayments writes(repo);
    // d2 reads the same copy as d1, which holds nothing like its payment.
    const auto checks = runTask(writes.settleAll());
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0].second.state, PendingDebtPaymentState::confirmed);
    EXPECT_EQ(checks[1].second.state, PendingDebtPaymentState::notReceived) << "missing ten minutes on";
    EXPECT_FALSE(repo->debtWrites[0].noticeShown) << "nobody saw it yet";

    QStringList notices;
    auto bloc = sheet(1h);
    auto watch = bloc->listen([&](const PaymentForClientDebtState& s) {
        if (!s.notice.isEmpty()) notices << s.notice;
    });
    bloc->add(FetchDebtDetailsEvent{"d1"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debt.has_value() && !bloc->state().checkingPayment && !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{"DEBT_PAYMENT_CONFIRMED_BY_SERVER"});
    // The loaded debt stands as a success; only a payment made closes the sheet.
    EXPECT_NE(bloc->state().successMessage, kPaymentMadeSuccessfully) << "the sheet stays open for a payment of its own";
    EXPECT_FALSE(bloc->state().unsettledPayment);
    EXPECT_TRUE(repo->debtWrites[0].noticeShown);
    EXPECT_TRUE(repo->payments.isEmpty());
}

class LostEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        debt = debtOf("d1", 100, 60);
        debt.customer = ClientDebtCustomerEntity{"cu1", "Ann", {}, {}};
        debt.comment = "first";
        debt.transactions = QList<ClientDebtTransactionEntity>{repayment("t1", 60, {part(60, "cash")})};
        repo->online = debt;
    }
    std::unique_ptr<DebtEditingBloc> open(std::chrono::milliseconds settleAfter) {
        DebtEditingBloc::Services s{types, repo, &socket, {}, 100ms, settleAfter};
        auto b = std::make_unique<DebtEditingBloc>(debt, true, s);
        b->add(GetDebtDetailsForEditEvent{"d1"});
        EXPECT_TRUE(waitUntil([&] { return b->state().getDebtStatus == SubmissionStatus::success && !b->state().checkingEdit; }));
        return b;
    }
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::shared_ptr<test::FakeDebtPaymentTypes> types;
    tovix::test::FakeConfirmationSource socket;
    ClientDebtEntity debt;
};

TEST_F(LostEditTest, AnEditWithoutItsConfirmationIsCheckedOnTheServersCopy) {
    // Kept by the server: the edit ends as saved, confirmed by the server.
    auto bloc = open(1h);
    bloc->add(SetNewCommentToDebtEvent{"second"});
    QStringList notices;
    QList<SubmissionStatus> seen;
    auto watch = bloc->listen([&](const DebtEditingState& s) {
        if (!s.notice.isEmpty()) notices << s.notice;
        if (seen.isEmpty() || seen.back() != s.editDebtStatus) seen << s.editDebtStatus;
    });
    repo->online->comment = "second";
    bloc->add(UpdateDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return seen.contains(SubmissionStatus::success); }, 3s));
    EXPECT_EQ(notices, QStringList{"DEBT_EDIT_CONFIRMED_BY_SERVER"});
    EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::confirmed), 1);

    // Not there yet: open, no second save, until the server's silence has lasted.
    repo->online->comment = "first";
    repo->updates.clear();
    auto second = open(300ms);
    second->add(SetNewCommentToDebtEvent{"third"});
    second->add(UpdateDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return second->state().unsettledEdit.has_value(); }, 3s));
    second->add(UpdateDebtEvent{});
    pumpEvents(50ms);
    EXPECT_EQ(repo->updates.size(), 1) << "no second edit while the first is open";
    ASSERT_TRUE(waitUntil([&] { return !second->state().unsettledEdit && second->state().errorMessage == "DEBT_EDIT_NOT_APPLIED"; }, 3s));
    EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::notReceived), 1);
}

TEST(DebtDetailsWrites, TheDetailsShowAnOpenWriteAndCheckItAgain) {
    auto repo = std::make_shared<FakeClientDebtRepository>();
    auto debt = debtOf("d1", 500, 0);
    debt.transactions = QList<ClientDebtTransactionEntity>{};
    repo->online = debt;
    repo->stored = debt;
    auto open = paymentOf(100, {{100, "cash"}}, std::nullopt);
    open.sentAt = QDateTime::currentDateTimeUtc();
    repo->debtWrites = {open};
    repo->onlineFails = true;
    OutboundEntityStatuses statuses;
    statuses[{*debt.orderId, OutboundEntityKind::order}] = OutboundEntityStatus::synced;
    OutboundStatusSnapshot snapshot(std::nullopt, statuses, {}, {});
    DebtDetailsBloc bloc(debt, {repo, [&] { return &snapshot; }, [] { return true; }, 1h});
    bloc.add(GetCurrentDebtDetailsEvent{"d1"});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().unsettled.has_value() && !bloc.state().checking; }));
    repo->onlineFails = false;
    repo->keep(PaymentForDebtEntity{100, "s1", 0, {{100, "cash"}}});
    QStringList notices;
    auto watch = bloc.listen([&](const DebtDetailsState& s) {
        if (!s.notice.isEmpty()) notices << s.notice;
    });
    bloc.add(CheckDebtWritesEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().unsettled && !bloc.state().checking; }));
    EXPECT_EQ(notices, QStringList{"DEBT_PAYMENT_CONFIRMED_BY_SERVER"});
    EXPECT_EQ(bloc.state().clientDebt.paidAmount, 100) << "the server's copy";
}

}  // namespace tovix::clients_debt::outcome_tests
