#include "demo_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

namespace tovix::test {
namespace {

class DemoFaultsTest : public DemoServerTest {};

TEST_F(DemoFaultsTest, TheNextRequestsOfAPathFailWithTheGivenStatusThenItRecovers) {
    signInAsAdmin();
    demoCall("POST", QStringLiteral("/demo/faults/fail"), {{"path", "/api/v1/shop"}, {"status", 503}, {"count", 2}});
    EXPECT_EQ(statusOf(failureOf(api().shops->getShops(true, 1000))), 503);
    // Another path is untouched.
    EXPECT_NO_THROW(runTask(api().system->getServerUtcTime()));
    EXPECT_EQ(statusOf(failureOf(api().shops->getShops(true, 1000))), 503);
    EXPECT_EQ(runTask(api().shops->getShops(true, 1000)).shops->size(), 2);
    EXPECT_TRUE(state()["faults"]["failures"].empty());
}

// The host down, not an error status: nothing takes the connection until the span is over.
TEST_F(DemoFaultsTest, RefusedConnectionsLastTheirSpanAndEndByThemselves) {
    EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/faults/refuse-connections"), {{"seconds", 0}})["data"]["error_code"], 1001);
    EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/faults/refuse-connections"), {{"seconds", 2}})["refusing_seconds"], 2);
    const auto connects = [this] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        const bool up = socket.waitForConnected(500);
        socket.abort();
        return up;
    };
    ASSERT_TRUE(waitUntil([&] { return !connects(); }, std::chrono::seconds(2))) << "the port stops listening";
    // The fiscal service is another program on the till: its port answers through the outage.
    QNetworkAccessManager nam;
    QNetworkRequest openDay(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/send-epos").arg(server->fiscalPort())));
    openDay.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.post(openDay, R"({"token":"t","method":"openZreport"})");
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(2)));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << "the fiscal port stays up";
    reply->deleteLater();
    ASSERT_TRUE(waitUntil(connects, std::chrono::seconds(5))) << "and listens again after the span";
    EXPECT_TRUE(state().is_object());
}

TEST_F(DemoFaultsTest, AFailureCanNameAMethodAndAPathPrefix) {
    signInAsAdmin();
    demoCall("POST", QStringLiteral("/demo/faults/fail"),
             {{"path", "/api/v1/cash*"}, {"method", "GET"}, {"status", 500}, {"count", 1}, {"message", "maintenance"}});
    const auto failure = failureOf(api().cashbox->getCashBoxes(1000));
    ASSERT_EQ(statusOf(failure), 500);
    try {
        std::rethrow_exception(failure);
    } catch (const net::HttpError& e) {
        // The refusal has the service's error shape.
        const Json body = Json::parse(e.response->body.toStdString());
        EXPECT_EQ(body["error"]["message"], "maintenance");
        EXPECT_EQ(body["error"]["code"], 500);
    }
    EXPECT_EQ(runTask(api().cashbox->getCashBoxes(1000)).cashBoxes->size(), 3);
}

TEST_F(DemoFaultsTest, BadFaultRequestsAreRefusedAndClearRemovesEveryFault) {
    const Json refusals[] = {
        Json{{"status", 500}},                           // no path
        Json{{"path", "/api/v1/shop"}, {"status", 99}},  // no such status
        Json{{"path", "/api/v1/shop"}, {"count", 0}},    // nothing to fail
    };
    for (const auto& body : refusals) {
        EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/faults/fail"), body)["data"]["error_code"], 1001) << body.dump();
    }
    demoCall("POST", QStringLiteral("/demo/faults/fail"), {{"path", "*"}, {"status", 502}, {"count", 50}});
    demoCall("POST", QStringLiteral("/demo/faults/delay"), {{"path", "*"}, {"delay_ms", 10}});
    // Even a fault on every path leaves the inspection interface working.
    EXPECT_EQ(state()["faults"]["failures"].size(), 1);
    const Json cleared = demoCall("POST", QStringLiteral("/demo/faults/clear"));
    EXPECT_TRUE(cleared["failures"].empty());
    EXPECT_TRUE(cleared["delays"].empty());
}

// The upload is kept at once and only its answer waits, so a test can kill a till between the
// two; one use is spent per upload, other kinds are not held back.
TEST_F(DemoFaultsTest, AHeldBackUploadIsKeptAtOnceAndAnsweredLate) {
    signInAsAdmin();
    const Json refusals[] = {
        Json{{"kind", "invoices"}, {"delay_ms", 100}},
        Json{{"kind", "customers"}},
        Json{{"kind", "customers"}, {"delay_ms", 100}, {"count", 0}},
    };
    for (const auto& body : refusals) {
        EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/faults/delay-upload"), body)["data"]["error_code"], 1001) << body.dump();
    }
    const Json set = demoCall("POST", QStringLiteral("/demo/faults/delay-upload"), {{"kind", "customers"}, {"delay_ms", 3000}, {"count", 1}});
    ASSERT_EQ(set["upload_delays"].size(), 1);
    auto sending = api().customers->createOfflineCustomers("HTTP", offlineCustomer(QStringLiteral("cust-late"), QStringLiteral("Kamola"),
                                                                                   QStringLiteral("998977700022")));
    ASSERT_TRUE(waitUntil([&] { return server->store().uploadCounts.value(QStringLiteral("customers")).value(QStringLiteral("cust-late")) == 1; }, 10s));
    EXPECT_FALSE(sending.isReady()) << "the answer is held back";
    // Another kind is answered meanwhile.
    EXPECT_NO_THROW(runTask(api().debts->getDebts(10, 1)));
    const auto answer = runTask(std::move(sending), 20s);
    ASSERT_TRUE(answer.data.has_value());
    EXPECT_EQ(answer.data->customers->first().status, api::customers::OfflineCustomerStatus::created);
    EXPECT_TRUE(state()["faults"]["upload_delays"].empty()) << "spent";
    const auto prompt = offlineCustomer(QStringLiteral("cust-prompt"), QStringLiteral("Kamola"), QStringLiteral("998977700033"));
    EXPECT_NO_THROW(runTask(api().customers->createOfflineCustomers("HTTP", prompt), 2s));
}

// The switches for a write whose answer is lost: applied after the client gave up, the line cut
// after the request was read (applied or not), applied and answered with an error.
TEST_F(DemoFaultsTest, AWriteCanBeAppliedLateDroppedOrAppliedAndFailed) {
    signInAsAdmin();
    const Json refusals[] = {
        Json{{"mode", "drop"}},                                                     // no path
        Json{{"path", "/api/v1/debt/*"}, {"mode", "lose"}},                         // no such mode
        Json{{"path", "/api/v1/debt/*"}, {"mode", "apply-late"}, {"hold_ms", -1}},  // no such hold
        Json{{"path", "/api/v1/debt/*"}, {"mode", "drop"}, {"count", 0}},           // nothing to do
    };
    for (const auto& body : refusals) {
        EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/faults/answer"), body)["data"]["error_code"], 1001) << body.dump();
    }
    const auto debts = runTask(api().debts->getDebts(100, 1));
    const auto open = std::find_if(debts.data.begin(), debts.data.end(), [](const api::debts::ClientDebtItemDto& d) {
        return d.amount && d.amount->toDouble() - (d.paidAmount ? d.paidAmount->toDouble() : 0) > 1000;
    });
    ASSERT_NE(open, debts.data.end());
    const QString id = *open->id;
    auto paid = [&] { return runTask(api().debts->getDebtDetails(id)).paidAmount.value_or(Number(0)).toDouble(); };
    auto held = [&] { return server->store().uploadCounts.value(QStringLiteral("debt_payments")).value(id); };
    api::debts::PaymentForDebtRequest pay;
    pay.amount = Number(100);
    pay.payments = {api::debts::DebtPaymentDto{Number(100), QStringLiteral("cash-type")}};
    const double before = paid();

    // Applied, then answered 503.
    const Json set = demoCall("POST", QStringLiteral("/demo/faults/answer"), {{"path", "/api/v1/debt/*"}, {"method", "POST"}, {"mode", "fail-after-apply"}});
    ASSERT_EQ(set["answer_faults"].size(), 1);
    EXPECT_EQ(statusOf(failureOf(api().debts->makePaymentForDebt(id, pay))), 503);
    EXPECT_EQ(held(), 1);
    EXPECT_DOUBLE_EQ(paid(), before + 100);
    EXPECT_TRUE(state()["faults"]["answer_faults"].empty()) << "spent";

    // The line cut after reading: unapplied unless asked.
    demoCall("POST", QStringLiteral("/demo/faults/answer"), {{"path", "/api/v1/debt/*"}, {"method", "POST"}, {"mode", "drop"}});
    EXPECT_EQ(statusOf(failureOf(api().debts->makePaymentForDebt(id, pay))), -1) << "no answer at all";
    EXPECT_EQ(held(), 1);
    demoCall("POST", QStringLiteral("/demo/faults/answer"), {{"path", "/api/v1/debt/*"}, {"method", "POST"}, {"mode", "drop"}, {"apply", true}});
    EXPECT_EQ(statusOf(failureOf(api().debts->makePaymentForDebt(id, pay))), -1);
    EXPECT_EQ(held(), 2);
    EXPECT_DOUBLE_EQ(paid(), before + 200);

    // Taken in only after the hold, then answered to a client still waiting.
    demoCall("POST", QStringLiteral("/demo/faults/answer"), {{"path", "/api/v1/debt/*"}, {"method", "POST"}, {"mode", "apply-late"}, {"hold_ms", 1500}});
    auto sending = api().debts->makePaymentForDebt(id, pay);
    test::pumpEvents(500ms);
    EXPECT_EQ(held(), 2) << "not yet applied";
    EXPECT_NO_THROW(runTask(std::move(sending), 10s));
    EXPECT_EQ(held(), 3);
    EXPECT_DOUBLE_EQ(paid(), before + 300);

    demoCall("POST", QStringLiteral("/demo/faults/answer"), {{"path", "/api/v1/debt/*"}, {"mode", "drop"}, {"count", 5}});
    EXPECT_TRUE(demoCall("POST", QStringLiteral("/demo/faults/clear"))["answer_faults"].empty());
}

TEST_F(DemoFaultsTest, UnknownRoutesAndWrongVerbsAnswerInTheErrorShape) {
    signInAsAdmin();
    EXPECT_EQ(statusOf(failureOf(sendApi("GET", "v1/nothing-here"))), 404);
    EXPECT_EQ(statusOf(failureOf(sendApi("DELETE", "v1/shop"))), 405);
    // A body that is not what the route reads is the client's fault, never a crash.
    EXPECT_EQ(statusOf(failureOf(sendApi("POST", "v1/cashbox-history", Json::array({1, 2})))), 422);
}

}  // namespace
}  // namespace tovix::test
