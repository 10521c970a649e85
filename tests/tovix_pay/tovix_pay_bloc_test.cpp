// The invoice controller against the demo server: the payment registered, the invoice shown
// and polled to success, a scan paid and refused, the provider not knowing the shop, a retry
// that resumes an invoice whose follow-up failed, and what close leaves behind.

#include "tovix_pay_fixture.h"

#include "features/tovix_pay/presentation/tovix_pay_bloc.h"

// A named namespace of its own keeps the using-directives below out of the other files of a batch.
namespace tovix::test::tovix_pay_bloc_test_cases {
namespace {

using namespace std::chrono_literals;
using namespace tovix::tovix_pay;

class TovixPayBlocTest : public TovixPayDemoTest {
protected:
    // Builds a controller that does nothing until a test adds the initial event. The poll interval
    // is set before that, so the first poll already uses it. Tests that want no timed poll pass
    // 60000, which is longer than their 10 s waits.
    std::unique_ptr<TovixPayBloc> bloc(const QString& orderId, int pollMs = 40) {
        TovixPayBlocArgs args;
        args.amount = 25000;
        args.fiscalizationMode = TovixPayFiscalizationMode::viaEpos;
        args.onboardingRepository = onboarding;
        args.orderId = orderId;
        // The controller shares the fixture's repository, so findPending in a test sees the
        // records the controller writes.
        args.repository = repository;
        args.shopId = shopId(0);
        auto b = std::make_unique<TovixPayBloc>(args);
        b->setPollInterval(pollMs);
        return b;
    }
    // Null in any state other than showing. The pointer looks into the controller's current state,
    // so call this again after each event instead of keeping the result.
    static const TovixPayShowing* showing(TovixPayBloc& b) { return std::get_if<TovixPayShowing>(&b.state()); }
    bool waitShowing(TovixPayBloc& b) {
        return waitUntil([&b] { return showing(b) != nullptr; }, 10s);
    }
};

TEST_F(TovixPayBlocTest, AnInvoiceIsShownAndPolledUntilPaid) {
    // Three polls pass before the payment counts, which at 40 ms leaves a short time to look at
    // the open invoice.
    server->store().tovixPayPaidAfterPolls = 3;
    unpaidOrder(QStringLiteral("o-1"));
    auto b = bloc(QStringLiteral("o-1"));
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitShowing(*b));
    EXPECT_TRUE(showing(*b)->checkoutUrl.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(showing(*b)->showAllWallets) << "the first shop takes Click and Uzum";
    // This is a copy of the record taken while the invoice is on show. Its id is compared with the
    // one reported on success.
    const auto pendingNow = runTask(repository->findPending(QStringLiteral("o-1")));
    ASSERT_TRUE(pendingNow.has_value());
    EXPECT_FALSE(pendingNow->invoiceId.isEmpty()) << "the invoice is attached before it is shown";
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TovixPaySuccess>(b->state()); }, 10s));
    EXPECT_EQ(std::get<TovixPaySuccess>(b->state()).invoiceId, pendingNow->invoiceId);
    EXPECT_FALSE(b->isPolling());
    b->close();
    // Gives a removal started by close() the time to run, so the check below would notice one.
    pumpEvents(50ms);
    EXPECT_TRUE(runTask(repository->findPending(QStringLiteral("o-1"))).has_value()) << "the payment page clears it after the order";
}

TEST_F(TovixPayBlocTest, AScanIsPaidThroughTheNextPoll) {
    unpaidOrder(QStringLiteral("o-2"));
    // The longer interval of 400 ms keeps the invoice open while both scans are added.
    auto b = bloc(QStringLiteral("o-2"), 400);
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitShowing(*b));
    b->add(TovixPayScanEvent{QStringLiteral("880055353512")});
    EXPECT_TRUE(showing(*b)->submitting);
    b->add(TovixPayScanEvent{QStringLiteral("880055353512")});  // a second code while one is paid is ignored
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TovixPaySuccess>(b->state()); }, 10s));
    // A missing receipt link is read as an empty one, so either fails the check.
    EXPECT_FALSE(std::get<TovixPaySuccess>(b->state()).receiptUrl.value_or(QString()).isEmpty());
}

TEST_F(TovixPayBlocTest, ScanFailuresAreShownByTheirKind) {
    unpaidOrder(QStringLiteral("o-3"));
    auto b = bloc(QStringLiteral("o-3"), 60000);
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitShowing(*b));
    // The three kinds differ in their text: an unrecognised code has none, an undecided one has a
    // translation key, and a refusal carries the provider's own words.
    const struct {
        const char* code;
        payment::TovixPayScanFailure failure;
        const char* error;
    } cases[] = {
        {"abc", payment::TovixPayScanFailure::unrecognised, ""},
        {"9812345678", payment::TovixPayScanFailure::undecided, "TOVIX_PAY_SCAN_ERROR_UNDECIDED"},
        {"9912345678", payment::TovixPayScanFailure::refused, "Недостаточно средств на счёте кошелька"},
    };
    for (const auto& c : cases) {
        b->add(TovixPayScanEvent{QString::fromUtf8(c.code)});
        // The failure of the previous code may still be set, so the wait also asks for submitting
        // to be over. Otherwise the second code could be judged by the result of the first.
        ASSERT_TRUE(waitUntil([&] { return showing(*b) && !showing(*b)->submitting && showing(*b)->scanFailure; }, 10s)) << c.code;
        EXPECT_EQ(showing(*b)->scanFailure, c.failure) << c.code;
        // The expected text is Cyrillic, so it has to be read as UTF-8; fromLatin1 would garble
        // it.
        EXPECT_EQ(showing(*b)->scanError, QString::fromUtf8(c.error)) << c.code;
    }
}

TEST_F(TovixPayBlocTest, AShopTheProviderDoesNotKnowFailsForGood) {
    server->store().tovixPayShopUnknown = true;
    auto b = bloc(QStringLiteral("o-4"));
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TovixPayFailed>(b->state()); }, 10s));
    // The whole state is compared, so the message and the false flag, which rules out a retry, are
    // checked together.
    EXPECT_EQ(std::get<TovixPayFailed>(b->state()), (TovixPayFailed{QStringLiteral("TOVIX_PAY_SHOP_UNKNOWN_TO_PROVIDER"), false}));
}

TEST_F(TovixPayBlocTest, ARetryAfterAFailedFollowUpResumesTheSameInvoice) {
    // The pattern covers the requests below an invoice and not its creation. The invoice therefore
    // exists on the server when the 503 arrives.
    server->faults().addFailure({QStringLiteral("/api/v1/tovix-pay/invoice/*"), QStringLiteral("POST"), 503, 1, {}});
    auto b = bloc(QStringLiteral("o-5"), 60000);
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TovixPayFailed>(b->state()); }, 10s));
    EXPECT_TRUE(std::get<TovixPayFailed>(b->state()).retryable);
    EXPECT_EQ(std::get<TovixPayFailed>(b->state()).message, std::nullopt);
    // Counted after the failure, when the first invoice is already there. An unchanged count after
    // the retry shows that it was taken up again.
    const int invoices = int(server->store().invoices.size());
    b->add(TovixPayRetryEvent{});
    ASSERT_TRUE(waitShowing(*b));
    EXPECT_EQ(int(server->store().invoices.size()), invoices) << "no second invoice for one attempt";

    // An invoice that failed at the provider is done with: the retry creates a new one.
    const QString first = runTask(repository->findPending(QStringLiteral("o-5")))->invoiceId;
    setServerStatus(first, "error");
    b->setPollInterval(30);
    // The controller was built with an interval of one minute, so the poll that finds the failed
    // invoice is triggered by hand.
    b->add(TovixPayPollTickEvent{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TovixPayFailed>(b->state()); }, 10s));
    b->add(TovixPayRetryEvent{});
    ASSERT_TRUE(waitShowing(*b));
    const QString second = runTask(repository->findPending(QStringLiteral("o-5")))->invoiceId;
    EXPECT_NE(second, first);
}

TEST_F(TovixPayBlocTest, ClosingBeforeTheInvoiceExistsRemovesThePendingPayment) {
    server->faults().addDelay({QStringLiteral("/api/v1/tovix-pay/invoice"), 400ms, 1});
    auto b = bloc(QStringLiteral("o-6"));
    b->add(TovixPayInitialEvent{});
    // The pending row must be there while the creation is still held back, so the payment is
    // registered before its invoice exists.
    ASSERT_TRUE(waitUntil([&] { return !pendingRows().isEmpty(); }, 5s));
    b->close();
    ASSERT_TRUE(waitUntil([&] { return pendingRows().isEmpty(); }, 5s));
    // The 600 ms outlast the 400 ms delay, so the answer has come in by the checks below. It must
    // neither bring the row back nor move the state on from loading.
    pumpEvents(600ms);  // the late answer changes nothing
    EXPECT_TRUE(pendingRows().isEmpty());
    EXPECT_TRUE(std::holds_alternative<TovixPayLoading>(b->state()));
}

TEST_F(TovixPayBlocTest, APollAnsweredAfterCloseIsIgnored) {
    auto b = bloc(QStringLiteral("o-7"), 20);
    b->add(TovixPayInitialEvent{});
    ASSERT_TRUE(waitShowing(*b));
    const QString invoice = runTask(repository->findPending(QStringLiteral("o-7")))->invoiceId;
    server->faults().addDelay({QStringLiteral("/api/v1/tovix-pay/invoice/") + invoice, 300ms, 1});
    // With the status set to success, the late answer is one that would have ended the payment had
    // the controller still been open.
    setServerStatus(invoice, "success");
    pumpEvents(60ms);  // a poll is on its way
    b->close();
    b.reset();  // the controller goes while its poll is still out
    // Longer than the 300 ms delay, so the answer arrives after the controller is destroyed.
    pumpEvents(500ms);
    EXPECT_EQ(pendingRows().size(), 1) << "an invoice that exists stays pending for the payment page";
}

}  // namespace
}  // namespace tovix::test::tovix_pay_bloc_test_cases
