// The customer sender against the demo server: a new customer is created once, a repeated
// upload is settled, and a number another customer holds comes back as the phone conflict the
// user is offered.

#include "outbound_fixture.h"

#include "coro_test.h"
#include "core/network/http/http_client.h"
#include "features/sync_engine/data/repositories/customer_outbound_repository_impl.h"
#include "demo_server_client.h"
#include "server/demo_server.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using FC = OutboundFailureClass;

class CustomerSenderDemoTest : public OutboundDbTest {
protected:
    // The base fixture goes first because the sender is built on its db, customers and clock. The
    // server must be running before the HTTP client is made, since both the access token and the
    // base URL come from it.
    void SetUp() override {
        OutboundDbTest::SetUp();
        server = startDemoServer();
        auto http = demoHttpClient(demoAccessToken(*server));
        auto customersApi = std::make_shared<api::customers::CustomersApiClientImpl>(http, server->baseUrl() + "/api", api::apiParseErrorLogger());
        local = std::make_shared<CustomerOutboundLocalDataSource>(*db, *customers);
        repo = std::make_unique<CustomerOutboundRepositoryImpl>(*customers, customersApi, local, [this] { return now; });
    }
    // The sender and its data source are released before the base teardown, because both were
    // built on objects that fixture provides.
    void TearDown() override {
        repo.reset();
        local.reset();
        OutboundDbTest::TearDown();
        server.reset();
    }
    // Stores the customer row before the operation that names it, then hands the operation back so
    // a test can send it directly and send the very same one again.
    OutboundOperation queued(const QString& id, QList<QString> phones) {
        runTask(customers->put(customer(id, false, std::move(phones))));
        auto op = factory->customerCreate("co-1", id, "dev-1", std::nullopt, "user-1");
        saveOp(record(op));
        return op;
    }
    // Counts matches instead of stopping at the first, so a customer created twice shows as 2. A
    // record without an id reads as an empty string and is not counted.
    int kept(const QString& id) const {
        int n = 0;
        for (const auto& c : server->store().customers) n += c.value("id", std::string()) == id.toStdString() ? 1 : 0;
        return n;
    }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<CustomerOutboundLocalDataSource> local;
    std::unique_ptr<CustomerOutboundRepositoryImpl> repo;
};

TEST_F(CustomerSenderDemoTest, ANewCustomerIsCreatedOnceAndARepeatedUploadIsSettled) {
    const auto op = queued("cu-new", {"+998 97 000-11-22"});
    const auto first = runTask(repo->sendCreate(op));
    EXPECT_TRUE(first.isSuccess()) << (first.error() ? first.error()->text().toStdString() : "");
    EXPECT_EQ(kept("cu-new"), 1);
    // A successful send also writes the server's number back to the local row.
    EXPECT_TRUE(runTask(customers->get(QString("cu-new")))->externalId.has_value());

    // The same operation goes out again, as it would if the first answer had been lost; it must
    // succeed and leave the count at 1.
    const auto again = runTask(repo->sendCreate(op));
    EXPECT_TRUE(again.isSuccess()) << (again.error() ? again.error()->text().toStdString() : "");
    EXPECT_EQ(kept("cu-new"), 1);
}

TEST_F(CustomerSenderDemoTest, ANumberAnotherCustomerHoldsIsAPhoneConflictWithTheHolder) {
    const Json& holder = server->store().customers.front();
    ASSERT_FALSE(holder["phone_numbers"].empty());
    // The number and the id are copied out before the upload, so the expected values don't depend
    // on what the server's list does while handling it.
    const QString phone = QString::fromStdString(holder["phone_numbers"][0].get<std::string>());
    const QString holderId = QString::fromStdString(holder["id"].get<std::string>());
    const auto op = queued("cu-dup", {phone});

    const auto refused = runTask(repo->sendCreate(op));
    ASSERT_FALSE(refused.isSuccess());
    const OutboundError e = *refused.error();
    EXPECT_EQ(e.failureClass, FC::terminal);
    EXPECT_EQ(e.code, "1002") << e.text().toStdString();
    EXPECT_EQ(kept("cu-dup"), 0);

    // The offer is worked out from the operation's stored error, not from the send result, so the
    // refusal is copied onto it by hand. The data is kept as JSON text; with no data the field is
    // a null string.
    OutboundOperation parked = op;
    parked.status = OutboundOperationStatus::failedPermanent;
    parked.lastErrorCode = e.code;
    parked.lastErrorMessage = e.message;
    parked.lastErrorData = e.data ? QString::fromStdString(e.data->dump()) : QString();
    const auto offer = runTask(repo->conflictOffer(parked));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->customerId, "cu-dup");
    EXPECT_EQ(offer->serverCustomerId, holderId);
}

}  // namespace
}  // namespace tovix::test
