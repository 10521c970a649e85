// Debt payments, bulk repayments and debt edits whose answer is lost, against the demo server's
// switches: applied after the till gave up on the answer, the line dropped after the request was
// read, applied and answered 503. What the server holds decides the outcome, and nothing is paid
// twice meanwhile.

#include "main_road_fixture.h"
#include "json_text.h"

#include "app/route/debt_pages.h"
#include "core/async/subscription.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/websocket/web_socket_service.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/clients_debt_module/presentation/debt_editing_bloc.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/shared/confirmation_waiter.h"

#include <map>

namespace tovix::e2e {
namespace {

using namespace clients_debt;
using test::runTask;
using test::waitUntil;
using Fault = demo::FaultBook::AnswerFault;

// Reads a missing key, a null or a string as 0, so a debt of 8000 without a paid amount counts as
// 8000 left.
double num(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0;
}

// Drives real payment sheets against the demo server and compares three views of one payment: what
// the sheet shows, what the server's store holds, and which state the till recorded. The helpers
// below read the store directly, so their figures stay available while the server's HTTP answers
// are made to fail.
class DebtPaymentOutcome : public MainRoadTest {
protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be looked for
        // here before going on.
        if (HasFatalFailure()) return;
        // The debts API gives up on an answer after 2 s.
        ASSERT_NO_FATAL_FAILURE(shortenApiTimeouts(2s));
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        debts = app::clientDebtRepositoryOf(c);
        ASSERT_NE(debts, nullptr);
    }
    void TearDown() override {
        // Cleared before the base class shuts down, so that no fault left by a test meets requests
        // made during the teardown.
        server->faults().clear();
        MainRoadTest::TearDown();
    }

    // A payment sheet as the debts page opens it, with notices collected as they show.
    struct Sheet {
        std::unique_ptr<PaymentForClientDebtBloc> bloc;
        QStringList notices;
        bool sawUnknown = false;  // showed the write's outcome as not known yet
        int failures = 0;         // times it turned to a failure
        // The status of the state before, kept so that several failure states in a row count as
        // one failure.
        SubmissionStatus last = SubmissionStatus::initial;
        // Last member, so destroyed first: the listener ends before the notices and the bloc it
        // works with.
        Subscription watch;
        const PaymentForClientDebtState& state() const { return bloc->state(); }
    };
    // settleAfter is how long a payment the server does not show stays unknown before it counts as
    // not received. Tests that wait for that pass a few seconds; tests where time alone must not
    // decide pass 1h.
    std::unique_ptr<Sheet> sheet(std::chrono::milliseconds settleAfter, double totalPrice = 0) {
        auto storage = c.get<LocalStorage>();
        PaymentForClientDebtBloc::Services s;
        s.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
        s.debts = debts;
        s.userId = [storage] { return storage->userId(); };
        s.mayRepay = [] { return true; };
        s.settleAfter = settleAfter;
        auto out = std::make_unique<Sheet>();
        out->bloc = std::make_unique<PaymentForClientDebtBloc>(s, totalPrice);
        // The listener keeps this address. It stays valid when the unique_ptr is returned, because
        // the Sheet itself lives on the heap and does not move.
        Sheet* raw = out.get();
        // Listening starts before the first event is added, so passing states such as a short
        // notice are collected too.
        out->watch = out->bloc->listen([raw](const PaymentForClientDebtState& st) {
            if (!st.notice.isEmpty()) raw->notices << st.notice;
            if (st.unsettledPayment && !st.checkingPayment) raw->sawUnknown = true;
            // Counts the turn into failure: failure, failure, inProgress, failure gives 2.
            if (st.status == SubmissionStatus::failure && raw->last != SubmissionStatus::failure) ++raw->failures;
            raw->last = st.status;
        });
        out->bloc->add(FetchCurrentUserDetailsEvent{});
        out->bloc->add(FetchPaymentTypesEvent{});
        // Two payment types are needed because choose() may index the second one. EXPECT is used
        // since ASSERT cannot leave a function that returns a value, so the sheet is returned even
        // after a timeout.
        EXPECT_TRUE(waitUntil([&] { return out->state().paymentTypes.size() >= 2 && out->state().currentUser.has_value(); }, 30s));
        return out;
    }
    std::unique_ptr<Sheet> openDebt(const QString& debtId, std::chrono::milliseconds settleAfter) {
        auto s = sheet(settleAfter);
        s->bloc->add(FetchDebtDetailsEvent{debtId});
        // Loaded details are not enough: a check of an earlier payment may still be running, and
        // its result would change the state under the test.
        EXPECT_TRUE(waitUntil([&] { return s->state().debt.has_value() && s->state().status != SubmissionStatus::inProgress && !s->state().checkingPayment; },
                              30s));
        return s;
    }
    // The bulk repayment sheet opens on what the customer owes in all.
    std::unique_ptr<Sheet> openCustomer(const QString& customerId, std::chrono::milliseconds settleAfter) {
        // The total is taken from the server's store at this moment; later payments do not change
        // the figure passed in.
        auto s = sheet(settleAfter, customerOwes(customerId));
        s->bloc->add(FetchCurretCustomerDebtStatisticsEvent{customerId});
        EXPECT_TRUE(waitUntil([&] { return s->state().customerDebtStatistics.has_value() && !s->state().checkingPayment; }, 30s));
        return s;
    }
    // 700 in the first payment type and 300 in the second.
    void choose(Sheet& s, double first = 700, double second = 300) {
        // A copy, because the events added below may replace the state that the list belongs to.
        const auto types = s.state().paymentTypes;
        s.bloc->add(SelectPaymentTypeForDebtEvent{types[0], first});
        if (second > 0) s.bloc->add(SelectPaymentTypeForDebtEvent{types[1], second});
        // The sheet holds the amount to what is left, so asking for more than that would never
        // reach the sum and would time out here. The assertion only leaves this helper, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return std::abs(s.state().payAmount - first - second) < 1e-6; }, 10s));
    }
    static bool paid(const Sheet& s) { return s.state().successMessage == kPaymentMadeSuccessfully; }
    // Status and key must both match, so a message standing in a state of another status does not
    // count.
    static bool failed(const Sheet& s, const char* key) {
        return s.state().status == SubmissionStatus::failure && s.state().errorMessage == QLatin1String(key);
    }
    // A payment under check does not count as blocked yet, since the end of the check may settle
    // it.
    static bool blocked(const Sheet& s) { return s.state().unsettledPayment.has_value() && !s.state().checkingPayment; }

    // The open debt of the lowest id, of a customer, with more than 5000 left.
    QString anOpenDebt(const QString& except = QString()) {
        // More than 5000 leaves room for several payments of 1000 in one test. With 9000 owed and
        // 3000 paid, 6000 is left and the debt qualifies; with 8000 and 3000 exactly 5000 is left
        // and it does not.
        QStringList open;
        for (const auto& d : server->store().debts) {
            const double left = num(d, "amount") - num(d, "paid_amount");
            if (left > 5000 && !text(d.value("customer", Json()), "id").isEmpty() && text(d, "id") != except) open << text(d, "id");
        }
        // The ids are sorted as text, so "10" would come before "9". What matters is that the
        // choice does not depend on the order of the store.
        open.sort();
        // Empty when no debt qualifies; the tests assert on that before using the id.
        return open.value(0);
    }
    QString customerOf(const QString& debtId) {
        for (const auto& d : server->store().debts) {
            if (text(d, "id") == debtId) return text(d.value("customer", Json()), "id");
        }
        return {};
    }
    double serverPaid(const QString& debtId) {
        for (const auto& d : server->store().debts) {
            if (text(d, "id") == debtId) return num(d, "paid_amount");
        }
        // An unknown debt gives -1, which cannot be mistaken for a debt with nothing paid.
        return -1;
    }
    double serverLeft(const QString& debtId) {
        for (const auto& d : server->store().debts) {
            if (text(d, "id") == debtId) return num(d, "amount") - num(d, "paid_amount");
        }
        return -1;
    }
    // Sums what is left over all debts of the customer. A debt paid beyond its amount would lower
    // the sum.
    double customerOwes(const QString& customerId) {
        double owed = 0;
        for (const auto& d : server->store().debts) {
            if (text(d.value("customer", Json()), "id") == customerId) owed += num(d, "amount") - num(d, "paid_amount");
        }
        return owed;
    }
    // A bulk repayment names a customer and not a debt, so its effect is measured on the sum over
    // the customer's debts, wherever the server put the money.
    double customerPaid(const QString& customerId) {
        double paid = 0;
        for (const auto& d : server->store().debts) {
            if (text(d.value("customer", Json()), "id") == customerId) paid += num(d, "paid_amount");
        }
        return paid;
    }
    // Counts payments that reached the server's debt handling, not those applied: a payment turned
    // down as already paid is counted too, while one met by an injected 422 or 503 is not. A debt
    // without any gives 0.
    int held(const QString& debtId) { return server->store().uploadCounts.value(QStringLiteral("debt_payments")).value(debtId); }
    // The server's debt copies answer 503 until the faults are cleared.
    void makeDebtsUnreadable() {
        // Both rules match GET only, so a payment sent by POST still gets through while its result
        // cannot be read back.
        server->faults().addFailure({QStringLiteral("/api/v1/debt/*"), QStringLiteral("GET"), 503, 1000, QStringLiteral("down")});
        server->faults().addFailure({QStringLiteral("/api/v1/customer-debt/*"), QStringLiteral("GET"), 503, 1000, QStringLiteral("down")});
    }
    // The debt writes the till recorded, by the state of each.
    std::map<QString, int> recorded() {
        auto body = [](sql::Session& s) {
            std::map<QString, int> out;
            auto rows = s.prepare("SELECT state FROM pending_debt_payments");
            while (rows->step()) ++out[rows->text(0)];
            return out;
        };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    }
    // Builds a fault for POST only, so the reads that open a sheet or check a payment are left
    // alone. With apply false the request is read but the payment is not kept.
    static Fault answerFault(Fault::Mode mode, const char* path, bool apply = true) {
        Fault f;
        f.mode = mode;
        f.path = QLatin1String(path);
        f.method = QStringLiteral("POST");
        // Twice the till's 2 s limit, so a held request is sure to outlast the till's wait.
        f.hold = 4s;
        f.apply = apply;
        return f;
    }

    std::shared_ptr<ClientDebtRepository> debts;
};

TEST_F(DebtPaymentOutcome, APaymentAppliedAfterTheTillGaveUpIsConfirmedAndNotPaidTwice) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    const double before = serverPaid(debtId);
    // The server holds the request 4 s, past the till's 2 s, then takes it.
    server->faults().addAnswerFault(answerFault(Fault::Mode::applyLate, "/api/v1/debt/*"));
    // The 6 s have to exceed the 4 s hold. The till gives up at 2 s and finds nothing, the server
    // applies the payment at 4 s, and a later check finds it before the silence would count as not
    // received.
    auto s = openDebt(debtId, 6s);
    ASSERT_NO_FATAL_FAILURE(choose(*s));
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return blocked(*s); }, 10s)) << "no answer, and the server does not show it yet: not known";
    EXPECT_EQ(s->state().unsettledPayment->amount, 1000);
    // Pressed while the first payment is still open. This must lead to the first one being settled
    // and not to another send, which the count of 1 below proves.
    s->bloc->add(MakePaymentForDebtEvent{});
    // Waiting for either end lets a wrong failure show its message at once instead of running into
    // the timeout.
    ASSERT_TRUE(waitUntil([&] { return paid(*s) || s->state().status == SubmissionStatus::failure; }, 30s));
    EXPECT_TRUE(paid(*s)) << s->state().errorMessage.toStdString();
    EXPECT_TRUE(s->notices.contains(QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER"))) << s->notices.join(',').toStdString();
    EXPECT_FALSE(s->state().unsettledPayment);
    // A while for a second send, which must not come.
    test::pumpEvents(500ms);
    EXPECT_EQ(held(debtId), 1) << "the payment reached the server once";
    EXPECT_NEAR(serverPaid(debtId), before + 1000, 0.01);
    ASSERT_TRUE(s->state().debt.has_value());
    EXPECT_NEAR(s->state().debt->paidAmount.value_or(0), before + 1000, 0.01) << "the server's copy is shown";
    // "confirmed" means that a check found the payment on the server; a payment with a normal
    // answer is recorded as "answered".
    EXPECT_EQ(recorded()[QStringLiteral("confirmed")], 1);
}

TEST_F(DebtPaymentOutcome, APaymentWhoseLineWasDroppedUnreadIsNotReceivedAndMayBePaidAgain) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    const double before = serverPaid(debtId);
    server->faults().addAnswerFault(answerFault(Fault::Mode::dropAfterReading, "/api/v1/debt/*", false));
    // Short enough for the silence to be accepted as not received within the 20 s wait below, yet
    // long enough for the unknown state to show first.
    auto s = openDebt(debtId, 3s);
    ASSERT_NO_FATAL_FAILURE(choose(*s));
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return failed(*s, "DEBT_PAYMENT_NOT_RECEIVED"); }, 20s)) << s->state().errorMessage.toStdString();
    EXPECT_TRUE(s->sawUnknown) << "not known until the server's silence had lasted";
    EXPECT_FALSE(s->state().unsettledPayment);
    EXPECT_EQ(held(debtId), 0);
    EXPECT_NEAR(s->state().payAmount, 1000, 1e-6) << "the choice stays for another try";

    // The fault was used up by the first request, so this one is handled normally.
    s->bloc->add(MakePaymentForDebtEvent{});
    // The state still carries the failure of the first try, so waiting for the failure status
    // would end at once. The key of a different failure is awaited instead.
    ASSERT_TRUE(waitUntil([&] { return paid(*s) || s->state().errorMessage == QLatin1String("DEBT_PAYMENT_FAILED"); }, 20s));
    EXPECT_TRUE(paid(*s));
    EXPECT_EQ(held(debtId), 1);
    EXPECT_NEAR(serverPaid(debtId), before + 1000, 0.01);
    const auto states = recorded();
    // Both tries stay on record, the lost one beside the one that was answered.
    EXPECT_EQ(states.at(QStringLiteral("notReceived")), 1);
    EXPECT_EQ(states.at(QStringLiteral("answered")), 1);
}

TEST_F(DebtPaymentOutcome, APaymentAppliedAndAnswered503IsConfirmedAtOnce) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    const double before = serverPaid(debtId);
    server->faults().addAnswerFault(answerFault(Fault::Mode::failAfterApplying, "/api/v1/debt/*"));
    // With 1h the silence cannot run out during the test, so success can come only from the check
    // that follows the 503 and finds the payment.
    auto s = openDebt(debtId, 1h);
    ASSERT_NO_FATAL_FAILURE(choose(*s));
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return paid(*s) || s->state().status == SubmissionStatus::failure; }, 20s));
    EXPECT_TRUE(paid(*s)) << s->state().errorMessage.toStdString();
    EXPECT_TRUE(s->notices.contains(QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER")));
    EXPECT_EQ(held(debtId), 1);
    EXPECT_NEAR(serverPaid(debtId), before + 1000, 0.01);
}

TEST_F(DebtPaymentOutcome, AnUnreadableServerKeepsTheDebtAndItsCustomerBlockedUntilACheckSettlesIt) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    const QString customerId = customerOf(debtId);
    const double before = serverPaid(debtId);
    const double customerBefore = customerPaid(customerId);
    // Opened and filled in before the faults are set, because opening needs to read the debt.
    auto s = openDebt(debtId, 1h);
    ASSERT_NO_FATAL_FAILURE(choose(*s));
    // The server takes the payment and drops the line; its debts cannot be read meanwhile.
    server->faults().addAnswerFault(answerFault(Fault::Mode::dropAfterReading, "/api/v1/debt/*", true));
    makeDebtsUnreadable();
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return blocked(*s); }, 20s));
    EXPECT_NE(s->state().status, SubmissionStatus::success);
    EXPECT_EQ(unknownOutcomeKey(*s->state().unsettledPayment), QStringLiteral("DEBT_PAYMENT_RESULT_UNKNOWN"));
    EXPECT_EQ(held(debtId), 1);

    // A second press, a new sheet of the debt and a bulk repayment of its customer send nothing.
    s->bloc->add(MakePaymentForDebtEvent{});
    // A while for the press to send, which it must not: the sheet stays blocked.
    test::pumpEvents(300ms);
    // The press may start a check, which cannot read the debts and so falls back to the blocked
    // state.
    ASSERT_TRUE(waitUntil([&] { return blocked(*s); }, 20s));
    // Uses sheet() and its own wait, since what is expected here is a blocked debt and not one
    // that is ready to be paid.
    auto again = sheet(1h);
    again->bloc->add(FetchDebtDetailsEvent{debtId});
    ASSERT_TRUE(waitUntil([&] { return blocked(*again); }, 20s));
    // The dropped payment is already in the store, so this total is 1000 less than before it.
    auto bulk = sheet(1h, customerOwes(customerId));
    bulk->bloc->add(FetchCurretCustomerDebtStatisticsEvent{customerId});
    ASSERT_TRUE(waitUntil([&] { return blocked(*bulk); }, 20s));
    // Choosing an amount still works while blocked; it is the send that must be held back.
    ASSERT_NO_FATAL_FAILURE(choose(*bulk, 500, 0));
    bulk->bloc->add(BulkdRepaymentEvent{customerId});
    // As above: a while for a send that must not come.
    test::pumpEvents(300ms);
    ASSERT_TRUE(waitUntil([&] { return blocked(*bulk); }, 20s));
    EXPECT_EQ(held(debtId), 1);
    // Had the bulk repayment gone out as well, the sum would have grown by 1500.
    EXPECT_NEAR(customerPaid(customerId), customerBefore + 1000, 0.01) << "only the one payment reached the server";

    // The server answers again: "check again" finds the payment made.
    server->faults().clear();
    s->bloc->add(CheckDebtPaymentEvent{});
    ASSERT_TRUE(waitUntil([&] { return paid(*s); }, 20s));
    EXPECT_TRUE(s->notices.contains(QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER")));
    EXPECT_FALSE(s->state().unsettledPayment);
    // The other sheet settled the payment, but this one still shows it as open in its own state
    // until it checks for itself.
    bulk->bloc->add(CheckDebtPaymentEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bulk->state().unsettledPayment && !bulk->state().checkingPayment; }, 20s));
    EXPECT_EQ(held(debtId), 1);
    EXPECT_NEAR(serverPaid(debtId), before + 1000, 0.01);
}

TEST_F(DebtPaymentOutcome, ABulkRepaymentWhoseAnswerIsLostIsCheckedOnTheCustomersDebts) {
    // Without an open debt the id passed on is empty and no customer is found, so the one
    // assertion below covers both lookups.
    const QString customerId = customerOf(anOpenDebt());
    ASSERT_FALSE(customerId.isEmpty());
    struct Case {
        const char* name;
        Fault::Mode mode;
        bool apply;
        bool made;
    };
    // "apply" is what the server does with the request, "made" is what the till must conclude from
    // it.
    const Case cases[] = {
        {"applied, answered 503", Fault::Mode::failAfterApplying, true, true},
        {"applied, the line dropped", Fault::Mode::dropAfterReading, true, true},
        {"the line dropped unread", Fault::Mode::dropAfterReading, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken anew for each case, as the cases share one customer and each ends with 1000 more
        // repaid: 3000 in all, within the more than 5000 that was open at the start.
        const double before = customerPaid(customerId);
        server->faults().addAnswerFault(answerFault(k.mode, "/api/v1/bulk-repay-debts", k.apply));
        // 3 s let the unread case end as not received; the two applied cases are expected to be
        // found by the check.
        auto s = openCustomer(customerId, 3s);
        ASSERT_NO_FATAL_FAILURE(choose(*s, 1000, 0));
        s->bloc->add(BulkdRepaymentEvent{customerId});
        ASSERT_TRUE(waitUntil([&] { return paid(*s) || s->state().status == SubmissionStatus::failure; }, 20s));
        if (k.made) {
            EXPECT_TRUE(paid(*s)) << s->state().errorMessage.toStdString();
            EXPECT_TRUE(s->notices.contains(QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER")));
            EXPECT_NEAR(customerPaid(customerId), before + 1000, 0.01) << "repaid once";
        } else {
            EXPECT_EQ(s->state().errorMessage, QStringLiteral("DEBT_PAYMENT_NOT_RECEIVED"));
            // The amount must be unchanged before the second try, or that try would repay the
            // debts twice.
            EXPECT_NEAR(customerPaid(customerId), before, 0.01);
            s->bloc->add(BulkdRepaymentEvent{customerId});
            ASSERT_TRUE(waitUntil([&] { return paid(*s) || s->state().errorMessage == QLatin1String("DEBT_PAYMENT_FAILED"); }, 20s));
            EXPECT_TRUE(paid(*s)) << "repaid again once the first was found missing";
            EXPECT_NEAR(customerPaid(customerId), before + 1000, 0.01);
        }
        EXPECT_FALSE(s->state().unsettledPayment);
    }
}

// The server's own refusal and a request that never left the till did not apply: they fail as
// before, with the choice kept for another try, and nothing is left open.
// Two tills repay the same debt at once: the second is turned down by the server and says why,
// with the debt read again, so it offers nothing more to pay.
TEST_F(DebtPaymentOutcome, TheTillThatRepaysSecondSaysTheDebtIsPaidAndShowsItSo) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    // Both sheets load before either pays, so the second goes on showing the old balance after the
    // first has paid.
    auto first = openDebt(debtId, 1h);
    auto second = openDebt(debtId, 1h);
    const double left = second->state().totalPrice;
    ASSERT_GT(left, 0);
    // The whole balance goes into the first payment type; with 0 as the second amount choose()
    // leaves the other type alone.
    ASSERT_NO_FATAL_FAILURE(choose(*first, left, 0));
    ASSERT_NO_FATAL_FAILURE(choose(*second, left, 0));
    first->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return paid(*first); }, 20s)) << first->state().errorMessage.toStdString();

    second->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return second->state().status == SubmissionStatus::failure; }, 20s));
    EXPECT_EQ(second->state().errorMessage, QStringLiteral("DEBT_PAYMENT_FAILED"));
    EXPECT_EQ(second->state().errorReason, QStringLiteral("DEBT_PAYMENT_REASON_ALREADY_PAID"));
    // The sheet took over the balance read again after the refusal; its old figure would still be
    // the full amount left.
    EXPECT_DOUBLE_EQ(second->state().totalPrice, 0);
    EXPECT_DOUBLE_EQ(second->state().payAmount, 0) << "nothing is offered to pay";
    EXPECT_EQ(held(debtId), 2) << "both reached the server";
    // The id came from this same store, so the search finds an entry and may be dereferenced. Paid
    // equal to the amount shows that the second payment added nothing.
    EXPECT_NEAR(serverPaid(debtId), num(*std::find_if(server->store().debts.begin(), server->store().debts.end(), [&](const Json& d) { return text(d, "id") == debtId; }), "amount"),
                0.01)
        << "paid once";
    // Read through the repository and not from the sheet, to show that the till's own copy was
    // brought up to date too.
    const auto stored = runTask(debts->getDebtById(debtId));
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(stored->remaining(), 0, 0.01) << "the debts page reads the server's figures";
}

TEST_F(DebtPaymentOutcome, ARefusalOrARequestThatNeverLeftIsAPlainFailure) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    auto s = openDebt(debtId, 1h);
    ASSERT_NO_FATAL_FAILURE(choose(*s));
    // A 422 is an answer, so the outcome is known and no check is needed. The rule holds for one
    // request.
    server->faults().addFailure({QStringLiteral("/api/v1/debt/*"), QStringLiteral("POST"), 422, 1, QStringLiteral("refused")});
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return failed(*s, "DEBT_PAYMENT_FAILED"); }, 20s)) << s->state().errorMessage.toStdString();
    EXPECT_FALSE(s->state().unsettledPayment);
    EXPECT_NEAR(s->state().payAmount, 1000, 1e-6);

    // Both failures end with the same status and key, so the counter is what tells the second from
    // the first.
    ASSERT_EQ(s->failures, 1);
    server->suspend();
    test::pumpEvents(300ms);  // the till sees its open connections cut: nothing tells when it has
    s->bloc->add(MakePaymentForDebtEvent{});
    // The result is kept and not asserted yet: the server has to be resumed before an assertion
    // may leave the test, so that the teardown finds it running.
    const bool failedAgain = waitUntil([&] { return s->failures == 2 && !s->state().checkingPayment; }, 20s);
    ASSERT_TRUE(server->resume());
    ASSERT_TRUE(failedAgain) << s->state().errorMessage.toStdString();
    EXPECT_EQ(s->state().errorMessage, QStringLiteral("DEBT_PAYMENT_FAILED"));
    EXPECT_FALSE(s->state().unsettledPayment) << "refused at the door: nothing to check";
    EXPECT_EQ(held(debtId), 0);
    const auto states = recorded();
    // Asked with count(), since at() would throw for a state that has no rows.
    EXPECT_EQ(states.count(QStringLiteral("pending")), 0u);
    // The 422 and the connection that could not be made are recorded alike, as writes known not to
    // have been applied.
    EXPECT_EQ(states.at(QStringLiteral("refused")), 2);
}

// Every path answers 503: the sheet works on the debt as the till holds it (what is left, never
// its first amount), holds a payment to that and says why it cannot load; back, the server's copy.
TEST_F(DebtPaymentOutcome, InAnOutageTheSheetShowsTheStoredBalanceAndSaysWhy) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    {
        // A first payment is needed so that the balance and the original amount differ. With 9000
        // owed and nothing paid before, 8000 is left, and a sheet that wrongly used the amount
        // would show 9000.
        auto first = openDebt(debtId, 1h);
        ASSERT_NO_FATAL_FAILURE(choose(*first));
        first->bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return paid(*first); }, 20s)) << first->state().errorMessage.toStdString();
    }
    const auto stored = runTask(debts->getDebtById(debtId));
    ASSERT_TRUE(stored && stored->paidAmount.value_or(0) >= 1000);
    const double left = stored->remaining();

    // Matches every path and, with the empty method, the payment's POST as well as the reads.
    server->faults().addFailure({QStringLiteral("*"), QString(), 503, 100000, QStringLiteral("down")});
    // Opened as the list would have opened it before: on the debt's whole amount.
    auto s = sheet(1h, stored->amount.value_or(0));
    // The payment types and the user were already there for sheet() to return, although every
    // request is answered 503.
    s->bloc->add(FetchDebtDetailsEvent{debtId});
    // The load failure passes and the status goes back to initial. Initial alone would also hold
    // before the load has begun, hence the count.
    ASSERT_TRUE(waitUntil([&] { return s->failures == 1 && s->state().status == SubmissionStatus::initial; }, 30s));
    EXPECT_NEAR(s->state().totalPrice, left, 0.01) << "what is left, not the first amount";
    ASSERT_TRUE(s->state().debt.has_value());
    EXPECT_EQ(s->state().errorReason, QStringLiteral("DEBT_DETAILS_REASON_STORED"));
    EXPECT_TRUE(s->state().errorText.contains(QStringLiteral("down"))) << s->state().errorText.toStdString();
    // Asks for the whole amount on purpose: in the example above 9000 is chosen and 8000 must come
    // out.
    s->bloc->add(SelectPaymentTypeForDebtEvent{s->state().paymentTypes[0], stored->amount.value_or(0)});
    ASSERT_TRUE(waitUntil([&] { return s->state().payAmount > 0; }, 10s));
    EXPECT_NEAR(s->state().payAmount, left, 0.01) << "never more than is left";

    // The payment goes out and its answer is a 503: not known whether the server kept it, so the
    // debt is held until a check can tell.
    s->bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return blocked(*s); }, 30s)) << s->state().errorMessage.toStdString();
    EXPECT_EQ(held(debtId), 1) << "the first payment only";

    server->faults().clear();
    // The 1h has not passed, so the test relies on the check with true taking a missing payment as
    // final now.
    s->bloc->add(CheckDebtPaymentEvent{true});
    ASSERT_TRUE(waitUntil([&] { return !s->state().unsettledPayment && !s->state().checkingPayment; }, 30s));
    EXPECT_EQ(s->state().errorMessage, QStringLiteral("DEBT_PAYMENT_NOT_RECEIVED"));
    EXPECT_NEAR(s->state().totalPrice, left, 0.01);
    auto again = openDebt(debtId, 1h);
    EXPECT_NEAR(again->state().totalPrice, serverLeft(debtId), 0.01) << "the server's figure once it answers";
}

// A till stopped while its payment's outcome was open: the next start checks it, and the debt
// tells the cashier once when it is opened.
TEST_F(DebtPaymentOutcome, AWriteLeftOpenIsSettledAtTheNextStartAndShownOnceOnItsDebt) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    {
        auto s = openDebt(debtId, 1h);
        ASSERT_NO_FATAL_FAILURE(choose(*s));
        // The server keeps the payment but the till cannot learn of it, so the record must carry
        // the open question past the end of this sheet.
        server->faults().addAnswerFault(answerFault(Fault::Mode::dropAfterReading, "/api/v1/debt/*", true));
        makeDebtsUnreadable();
        s->bloc->add(MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return blocked(*s); }, 20s));
        // Closed while the write is still open, which stands for the till being stopped; the
        // pending row stays in the database.
        s->bloc->close();
    }
    EXPECT_EQ(recorded()[QStringLiteral("pending")], 1);
    server->faults().clear();

    // As the application's start does.
    PendingDebtPayments writes(debts);
    const auto checks = runTask(writes.settleAll(), 30s);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front().second.state, PendingDebtPaymentState::confirmed);

    auto opened = openDebt(debtId, 1h);
    // The notice may arrive after openDebt() has returned, so it is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return !opened->notices.isEmpty(); }, 10s));
    // Compared as a whole list, so a notice shown twice would fail as well.
    EXPECT_EQ(opened->notices, QStringList{QStringLiteral("DEBT_PAYMENT_CONFIRMED_BY_SERVER")});
    EXPECT_FALSE(paid(*opened)) << "the sheet stays open for a payment of its own";
    auto reopened = openDebt(debtId, 1h);
    // A while for a second notice, which must not come.
    test::pumpEvents(300ms);
    EXPECT_TRUE(reopened->notices.isEmpty()) << "told once";
    EXPECT_FALSE(reopened->state().unsettledPayment);
    EXPECT_EQ(held(debtId), 1);
}

// The edit's confirmation comes on the websocket; withheld, the server's copy of the debt tells.
TEST_F(DebtPaymentOutcome, AnEditWhoseConfirmationNeverComesIsCheckedOnTheServersCopy) {
    const QString debtId = anOpenDebt();
    ASSERT_FALSE(debtId.isEmpty());
    auto loading = debts->getOnlineDebtDetails(debtId);
    const ClientDebtEntity debt = runTask(std::move(loading), 30s);
    // Set before the edit is sent, so the wait for its confirmation has to run into the 2 s limit
    // below.
    server->store().debtEditAnswers = 1;
    server->store().debtEditAnswerDelayMs = -1;

    // The bloc holds a plain pointer to this source, so it is declared earlier and is destroyed
    // after the bloc.
    WebSocketConfirmationSource answers(c.get<net::WebSocketService>());
    DebtEditingBloc::Services s;
    s.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
    s.debts = debts;
    s.answers = &answers;
    s.mayEdit = [] { return true; };
    s.answerTimeout = 2s;
    s.settleAfter = 1h;
    DebtEditingBloc bloc(debt, true, s);
    QStringList notices;
    // Kept once set, because success may be a passing state that a later look at the bloc would
    // miss.
    bool saved = false;
    // The listener refers to the two locals above, and being declared after them the subscription
    // ends first.
    auto watch = bloc.listen([&](const DebtEditingState& st) {
        if (!st.notice.isEmpty()) notices << st.notice;
        if (st.editDebtStatus == SubmissionStatus::success) saved = true;
    });
    bloc.add(GetDebtDetailsForEditEvent{debtId});
    // The edit has to wait for the loaded details and for the end of any check, or it would start
    // from an unfinished state.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getDebtStatus == SubmissionStatus::success && !bloc.state().checkingEdit; }, 30s));
    bloc.add(SetNewCommentToDebtEvent{QStringLiteral("checked on the server")});
    bloc.add(UpdateDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return saved || bloc.state().editDebtStatus == SubmissionStatus::failure; }, 20s));
    EXPECT_TRUE(saved) << bloc.state().errorMessage.toStdString();
    EXPECT_EQ(notices, QStringList{QStringLiteral("DEBT_EDIT_CONFIRMED_BY_SERVER")});
    for (const auto& d : server->store().debts) {
        if (text(d, "id") == debtId) { EXPECT_EQ(text(d, "comment"), QStringLiteral("checked on the server")); }
    }
    // Edits are recorded in the same table as payments and end in the same state when the server's
    // copy proves them.
    EXPECT_EQ(recorded()[QStringLiteral("confirmed")], 1);
    bloc.close();
}

}  // namespace
}  // namespace tovix::e2e
