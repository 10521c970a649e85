// The payment service's invoices and pending payments against the demo server on a real
// database file: invoice creation, the status read, scan-to-pay with each answer class and
// refusal code, a transport failure, and reconcile over rows in every state.

#include "tovix_pay_fixture.h"
#include "stock_holds_probe.h"

#include "core/database_sqlite/daos/open_orders.h"
#include "core/network/http/http_types.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using payment::TovixPayInvoiceStatus;

class TovixPayRepositoryTest : public TovixPayDemoTest {
protected:
    // An unpaid sale of one product for 15000 here, and the precheck of its QR payment that
    // registers it on the server (`precheck()` runs it again).
    void qrSale(const QString& id) {
        auto sale = order(id, {line(id + "-1", QString::fromStdString(server->store().products.front()["id"].get<std::string>()), 1, 15000)});
        sale.isPaid = false;
        sale.orderDetail->totalPrice = 15000;
        runTask(orderStore->put(sale));
        qr = payment::PrecheckRequest{};
        qr.orderId = id;
        PaymentTypeEntity tovixPay;
        tovixPay.id = QString::fromStdString(server->store().paymentTypes.front().value("id", std::string()));
        tovixPay.paymentTypeId = kTovixPayPaymentTypeId;
        qr.payments.put(tovixPay, 15000);
        qr.skipOfd = true;
        precheck();
    }
    void precheck() {
        auto payments = std::make_shared<payment::MakePaymentDbClient>(db, settings, nullptr, std::make_shared<sale::SystemSaleClock>());
        payment::MakePaymentRepositoryImpl checks(payments, nullptr, ordersApi, settings, nullptr);
        ASSERT_EQ(runTask(checks.precheckOrder(qr), 30s), std::nullopt);
    }
    // Whether the server's copy of the order is deleted; none when it has no copy.
    std::optional<bool> deletedOnServer(const QString& id) {
        for (const auto& o : server->store().orders) {
            if (o.value("id", std::string()) == id.toStdString()) return o.value("deleted", Json(false)) == true;
        }
        return std::nullopt;
    }

    // What the order holds over the server's pages: the goods its server copy takes.
    double heldFor(const QString& orderId) { return test::stockHeldFor(*db, orderId); }

    payment::PrecheckRequest qr;
};

TEST_F(TovixPayRepositoryTest, AnInvoiceIsCreatedAndReadUntilTheCustomerPaysIt) {
    server->store().tovixPayPaidAfterPolls = 2;
    const auto created = runTask(repository->createInvoice(15000, QStringLiteral("o-1"), shopId(0), true));
    EXPECT_FALSE(created.uuid.isEmpty());
    EXPECT_TRUE(created.checkoutUrl.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(created.status, std::nullopt) << "a created invoice carries its id and link only";
    const auto onServer = *invoiceOnServer(created.uuid);
    EXPECT_EQ(onServer["amount_coins"], 1500000);
    EXPECT_EQ(onServer["with_ofd"], true);

    const auto first = runTask(repository->getInvoiceStatus(created.uuid));
    EXPECT_EQ(first.status, TovixPayInvoiceStatus::draft);
    EXPECT_EQ(first.orderId, QStringLiteral("o-1"));
    const auto second = runTask(repository->getInvoiceStatus(created.uuid));
    EXPECT_EQ(second.status, TovixPayInvoiceStatus::success);
    EXPECT_EQ(second.amountCoins, 1500000);
    EXPECT_FALSE(second.receiptUrl.value_or(QString()).isEmpty());
    EXPECT_EQ(second.paymentSystem, QStringLiteral("click"));
}

TEST_F(TovixPayRepositoryTest, AnUpperCaseStatusIsReadAndAnUnknownOneIsUndecided) {
    const QString id = newInvoice(QStringLiteral("o-2"));
    setServerStatus(id, "SUCCESS");
    EXPECT_EQ(runTask(repository->getInvoiceStatus(id)).status, TovixPayInvoiceStatus::success);
    setServerStatus(id, "on_hold");
    EXPECT_EQ(runTask(repository->getInvoiceStatus(id)).status, TovixPayInvoiceStatus::unknown);
}

TEST_F(TovixPayRepositoryTest, ARefusedCreationCarriesTheServersMessage) {
    try {
        runTask(repository->createInvoice(0, QStringLiteral("o-3"), shopId(0), false));
        FAIL() << "an invoice of nothing was created";
    } catch (const net::HttpError& e) {
        ASSERT_TRUE(e.response.has_value());
        EXPECT_EQ(e.response->statusCode, 422);
    }
    server->store().tovixPayShopUnknown = true;
    try {
        runTask(repository->createInvoice(15000, QStringLiteral("o-3"), shopId(0), false));
        FAIL() << "the provider does not know the shop";
    } catch (...) {
        const auto body = payment::httpErrorBodyOf(std::current_exception());
        ASSERT_TRUE(body.has_value());
        EXPECT_TRUE(payment::isShopUnknownToProvider(*body));
    }
}

TEST_F(TovixPayRepositoryTest, ScanToPayAnswersByItsCode) {
    const struct {
        const char* code;
        const char* outcome;  // "paid", "refused", "undecided" or a provider's details text
    } cases[] = {
        {"880055353512", "paid"},
        {"not a code", "refused"},  // answered "failed"
        {"9912345678", "Недостаточно средств на счёте кошелька"},
        {"9812345678", "undecided"},  // ERROR_DEBIT_UNKNOWN and the invoice still unpaid
        {"9712345678", "paid"},       // ERROR_CALLBACK_TIMEOUT and the invoice paid meanwhile
    };
    for (const auto& c : cases) {
        const QString id = newInvoice(QStringLiteral("scan-") + QLatin1String(c.code));
        QString outcome;
        try {
            runTask(repository->scanPay(QString::fromUtf8(c.code), id));
            outcome = QStringLiteral("paid");
        } catch (const payment::TovixPayUndecidedException&) {
            outcome = QStringLiteral("undecided");
        } catch (const payment::TovixPayScanRefusedException&) {
            outcome = QStringLiteral("refused");
        } catch (const payment::TovixPayException& e) {
            outcome = e.message();
        }
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome)) << c.code;
    }
}

TEST_F(TovixPayRepositoryTest, ARefusalCodeIsFoundAnywhereInTheBodyInKeyOrder) {
    const struct {
        const char* body;
        const char* code;
        const char* details;
    } cases[] = {
        {R"({"errors":[{"code":"ERROR_CALLBACK_TIMEOUT"}]})", "ERROR_CALLBACK_TIMEOUT", ""},
        {R"({"data":{"code":"","details":"first"},"code":"OUTER","more":[{"details":"second"}]})", "OUTER", "first"},
        {R"({"z":{"code":"Z"},"a":{"code":"A"}})", "Z", ""},  // the answer's own key order, not sorted
        {R"([1,"x",{"code":5,"details":"d"}])", "", "d"},
        {R"("plain text")", "", ""},
    };
    for (const auto& c : cases) {
        const auto r = tovix_pay::scanRefusalOf(Json::parse(c.body));
        EXPECT_EQ(r.code, QString::fromUtf8(c.code)) << c.body;
        EXPECT_EQ(r.details, QString::fromUtf8(c.details)) << c.body;
    }
}

TEST_F(TovixPayRepositoryTest, AScanWithoutAConnectionFailsWithoutAReRead) {
    const QString id = newInvoice(QStringLiteral("o-4"));
    // The server is gone: the transport failure reaches the caller as the HTTP client's error.
    auto offline = std::make_shared<api::tovix_pay::TovixPayApiClientImpl>(demoHttpClient(QStringLiteral("t"), 2s),
                                                                           QStringLiteral("http://127.0.0.1:9/api"), api::apiParseErrorLogger());
    tovix_pay::TovixPayRepositoryImpl cut(orderStore, offline, pending, settings);
    try {
        runTask(cut.scanPay(QStringLiteral("880055353512"), id), 15s);
        FAIL() << "a scan without a server went through";
    } catch (const payment::TovixPayException& e) {
        EXPECT_EQ(e.message(), QString()) << "no details to show";
    }
}

TEST_F(TovixPayRepositoryTest, ShopsUnknownToTheProviderAreToldByTheExactShape) {
    const struct {
        const char* body;
        bool unknown;
    } cases[] = {
        {R"({"data":{"error_code":8007,"data":{"status_code":404,"error":{"code":"ERROR_NOT_FOUND"}}}})", true},
        {R"({"data":{"error_code":"8007","data":{"status_code":404,"error":{"code":"ERROR_NOT_FOUND"}}}})", false},
        {R"({"data":{"error_code":8007,"data":{"error":{"code":"ERROR_NOT_FOUND"}}}})", false},
        {R"({"data":{"error_code":8007,"data":{"status_code":404,"error":{"code":"ERROR_OTHER"}}}})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(payment::isShopUnknownToProvider(Json::parse(c.body)), c.unknown) << c.body;
}

TEST_F(TovixPayRepositoryTest, TheAmountLimitsIncludeBothBounds) {
    EXPECT_FALSE(payment::TovixPayAmountLimits::allows(999.99));
    EXPECT_TRUE(payment::TovixPayAmountLimits::allows(1000));
    EXPECT_TRUE(payment::TovixPayAmountLimits::allows(100000000));
    EXPECT_FALSE(payment::TovixPayAmountLimits::allows(100000000.01));
}

TEST_F(TovixPayRepositoryTest, ReconcileSettlesWhatItCanAndReportsAPaidOrderNeverFinished) {
    // A: paid locally. B: no invoice, its unpaid order present. C: invoice still open.
    // D: invoice paid, the order unpaid locally. E: invoice the server no longer holds.
    paidOrder(QStringLiteral("A"));
    unpaidOrder(QStringLiteral("B"));
    unpaidOrder(QStringLiteral("C"));
    unpaidOrder(QStringLiteral("D"));
    unpaidOrder(QStringLiteral("E"));
    for (const char* id : {"A", "B", "C", "D", "E"}) runTask(repository->registerPending(QString::fromLatin1(id)));
    runTask(repository->attachInvoice(newInvoice(QStringLiteral("A")), QStringLiteral("A")));
    const QString c = newInvoice(QStringLiteral("C"));
    setServerStatus(c, "progress");
    runTask(repository->attachInvoice(c, QStringLiteral("C")));
    const QString d = newInvoice(QStringLiteral("D"));
    setServerStatus(d, "success");
    runTask(repository->attachInvoice(d, QStringLiteral("D")));
    runTask(repository->attachInvoice(QStringLiteral("gone-invoice"), QStringLiteral("E")));

    try {
        runTask(repository->reconcile());
        FAIL() << "a paid order that was never finished went unreported";
    } catch (const payment::TovixPayException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("reconcile: order D was paid but never finalised"));
    }
    EXPECT_EQ(pendingRows(), (QStringList{QStringLiteral("C=") + c, QStringLiteral("D=") + d}));
    EXPECT_TRUE(hasOrder(QStringLiteral("A")));
    EXPECT_FALSE(hasOrder(QStringLiteral("B"))) << "an abandoned unpaid order goes with its payment";
    EXPECT_TRUE(hasOrder(QStringLiteral("C")));
    EXPECT_TRUE(hasOrder(QStringLiteral("D"))) << "a paid invoice never takes the order away";
    EXPECT_FALSE(hasOrder(QStringLiteral("E"))) << "a 404 counts as unpaid";
}

// A QR sale abandoned on its scan face (the power cut at the dialog): the precheck registered it
// on the server as an unpaid sale and nobody paid its invoice. Reconcile takes it back from the
// server with its invoice, so that the customer can pay it no more; a server that refuses the
// deletion keeps the row for the next pass. The till keeps the cashier's sale, lines and all, as a
// draft to be paid some other way.
TEST_F(TovixPayRepositoryTest, AnAbandonedSaleGoesFromTheServerAndStaysOnTheTillAsADraft) {
    const QString id = QStringLiteral("qr-gone");
    ASSERT_NO_FATAL_FAILURE(qrSale(id));
    runTask(repository->registerPending(id));
    runTask(repository->attachInvoice(newInvoice(id), id));
    auto onServer = [&] { return deletedOnServer(id); };
    ASSERT_EQ(onServer(), false) << "the precheck left an unpaid sale on the server";
    EXPECT_EQ(heldFor(id), 1) << "the server's copy takes its line";

    server->faults().addFailure({QStringLiteral("/api/v2/order/") + id, QStringLiteral("DELETE"), 503, 1, {}});
    runTask(repository->reconcile());
    EXPECT_EQ(onServer(), false);
    EXPECT_TRUE(hasOrder(id)) << "kept while the server still holds it";
    EXPECT_EQ(pendingRows().size(), 1);
    EXPECT_EQ(heldFor(id), 1);

    runTask(repository->reconcile());
    EXPECT_EQ(onServer(), true) << "withdrawn from the server";
    EXPECT_EQ(heldFor(id), 0) << "the server gave the copy's goods back";
    const auto kept = runTask(orderStore->get(id));
    ASSERT_TRUE(kept.has_value()) << "the cashier's sale is no longer deleted";
    EXPECT_NE(kept->isPaid, true);
    ASSERT_TRUE(kept->orderDetail && kept->orderDetail->orderItems);
    EXPECT_EQ(kept->orderDetail->orderItems->size(), 1) << "with its line";
    EXPECT_TRUE(pendingRows().isEmpty());
    runTask(repository->reconcile());
    EXPECT_TRUE(hasOrder(id)) << "settled once";
}

// A start's reconcile leaves an unpaid sale a sale screen holds open, and a parked one, with their
// payments and their server copies: withdrawing them would delete the order under the screen or
// the parked sale. Once no screen holds the sale, the next reconcile withdraws it from the server
// and the till keeps it as a draft.
TEST_F(TovixPayRepositoryTest, ReconcileLeavesTheSalesAScreenHoldsOpenAndTheParkedOnes) {
    const QString open = QStringLiteral("qr-open");
    const QString parked = QStringLiteral("qr-parked");
    for (const auto& id : {open, parked}) {
        ASSERT_NO_FATAL_FAILURE(qrSale(id));
        runTask(repository->registerPending(id));
        runTask(repository->attachInvoice(newInvoice(id), id));
    }
    auto stored = *runTask(orderStore->get(parked));
    stored.parkStatus = QStringLiteral("active");
    runTask(orderStore->put(stored));
    const int screen = 0;
    open_orders::hold(&screen, {open});
    runTask(repository->reconcile());
    for (const auto& id : {open, parked}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(deletedOnServer(id), false);
        EXPECT_TRUE(hasOrder(id));
    }
    EXPECT_EQ(pendingRows().size(), 2);

    open_orders::release(&screen);
    runTask(repository->reconcile());
    EXPECT_EQ(deletedOnServer(open), true) << "let go of, the unpaid sale goes from the server";
    EXPECT_TRUE(hasOrder(open)) << "and stays a draft here";
    EXPECT_EQ(deletedOnServer(parked), false) << "the parked sale waits for its payment or deletion";
    EXPECT_TRUE(hasOrder(parked));
    EXPECT_EQ(pendingRows().size(), 1);
}

// A sale whose QR payment stayed undecided is taken over as a draft: its invoice is withdrawn
// with the server's copy of the order, so the customer can no longer pay it; the sale then paid
// by a second invoice is registered again and paid once. A paid invoice is found, never withdrawn.
TEST_F(TovixPayRepositoryTest, ADraftTakenOverAndPaidByASecondInvoiceLeavesTheFirstUnpayable) {
    const QString id = QStringLiteral("qr-again");
    auto statusOnServer = [&](const QString& invoice) { return QString::fromStdString(invoiceOnServer(invoice)->value("status", std::string())); };
    ASSERT_NO_FATAL_FAILURE(qrSale(id));
    runTask(repository->registerPending(id));
    const QString first = newInvoice(id);
    runTask(repository->attachInvoice(first, id));
    EXPECT_THROW(runTask(repository->scanPay(QStringLiteral("98000000001"), first)), payment::TovixPayUndecidedException);
    ASSERT_EQ(statusOnServer(first), QStringLiteral("draft")) << "undecided: the customer could still pay it";

    // Taken over as a draft.
    EXPECT_EQ(runTask(repository->withdrawInvoices(id)), payment::TovixPayWithdrawal::withdrawn);
    EXPECT_EQ(statusOnServer(first), QStringLiteral("revert"));
    EXPECT_EQ(deletedOnServer(id), true);
    EXPECT_TRUE(pendingRows().isEmpty());
    EXPECT_TRUE(hasOrder(id)) << "the till keeps its sale";
    EXPECT_THROW(runTask(repository->scanPay(QStringLiteral("880055353512"), first)), payment::TovixPayException) << "no payment of a withdrawn invoice";
    EXPECT_EQ(runTask(repository->withdrawInvoices(id)), payment::TovixPayWithdrawal::none);

    // Paid by a second invoice.
    ASSERT_NO_FATAL_FAILURE(precheck());
    EXPECT_EQ(deletedOnServer(id), false) << "registered again by the precheck";
    runTask(repository->registerPending(id));
    const QString second = newInvoice(id);
    runTask(repository->attachInvoice(second, id));
    EXPECT_NO_THROW(runTask(repository->scanPay(QStringLiteral("880055353512"), second)));
    EXPECT_EQ(runTask(repository->withdrawInvoices(id)), payment::TovixPayWithdrawal::paid) << "found paid";
    EXPECT_EQ(pendingRows(), QStringList{id + QLatin1Char('=') + second}) << "kept for the payment page to finish the sale";
    EXPECT_EQ(deletedOnServer(id), false);
    EXPECT_EQ(statusOnServer(first), QStringLiteral("revert"));
    EXPECT_EQ(statusOnServer(second), QStringLiteral("success"));
}

// A draft deleted while its invoice could not be withdrawn (the server refused the deletion):
// the till's copy goes, the pending row stays, and the next reconcile withdraws the server's
// copy with its invoice, so the customer cannot pay for a sale nobody keeps.
TEST_F(TovixPayRepositoryTest, ADraftDeletedWhileItsInvoiceStayedOpenHasItWithdrawnAtTheNextReconcile) {
    const QString id = QStringLiteral("qr-deleted");
    ASSERT_NO_FATAL_FAILURE(qrSale(id));
    runTask(repository->registerPending(id));
    const QString invoice = newInvoice(id);
    runTask(repository->attachInvoice(invoice, id));
    server->faults().addFailure({QStringLiteral("/api/v2/order/") + id, QStringLiteral("DELETE"), 503, 1, {}});
    EXPECT_EQ(runTask(repository->withdrawInvoices(id)), payment::TovixPayWithdrawal::undecided);
    runTask(orderStore->deleteBulk(QStringList{id}));
    ASSERT_FALSE(hasOrder(id));
    ASSERT_EQ(QString::fromStdString(invoiceOnServer(invoice)->value("status", std::string())), QStringLiteral("draft"));

    runTask(repository->reconcile());
    EXPECT_EQ(deletedOnServer(id), true);
    EXPECT_EQ(QString::fromStdString(invoiceOnServer(invoice)->value("status", std::string())), QStringLiteral("revert"));
    EXPECT_TRUE(pendingRows().isEmpty());
}

TEST_F(TovixPayRepositoryTest, OfflineReconcileLeavesInvoicedRowsAlone) {
    unpaidOrder(QStringLiteral("B"));
    unpaidOrder(QStringLiteral("D"));
    runTask(repository->registerPending(QStringLiteral("B")));
    const QString d = newInvoice(QStringLiteral("D"));
    setServerStatus(d, "error");
    runTask(repository->attachInvoice(d, QStringLiteral("D")));
    runTask(settings->setInternetConnection(false));
    const int before = server->requestCount();
    runTask(repository->reconcile());
    EXPECT_EQ(server->requestCount(), before) << "nothing is asked while offline";
    EXPECT_EQ(pendingRows(), QStringList{QStringLiteral("D=") + d});
    EXPECT_TRUE(hasOrder(QStringLiteral("D")));
    EXPECT_FALSE(hasOrder(QStringLiteral("B")));
}

}  // namespace
}  // namespace tovix::test
