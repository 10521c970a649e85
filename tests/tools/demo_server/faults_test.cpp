#include "demo_fixture.h"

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
        Json{{"status", 500}},                              // no path
        Json{{"path", "/api/v1/shop"}, {"status", 99}},     // no such status
        Json{{"path", "/api/v1/shop"}, {"count", 0}},       // nothing to fail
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

TEST_F(DemoFaultsTest, UnknownRoutesAndWrongVerbsAnswerInTheErrorShape) {
    signInAsAdmin();
    EXPECT_EQ(statusOf(failureOf(sendApi("GET", "v1/nothing-here"))), 404);
    EXPECT_EQ(statusOf(failureOf(sendApi("DELETE", "v1/shop"))), 405);
    // A body that is not what the route reads is the client's fault, never a crash.
    EXPECT_EQ(statusOf(failureOf(sendApi("POST", "v1/cashbox-history", Json::array({1, 2})))), 422);
}

}  // namespace
}  // namespace tovix::test
