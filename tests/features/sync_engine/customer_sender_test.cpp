/*
 * Drives the customer sender with canned HTTP answers and checks both the verdict it returns and
 * what it leaves in the local tables. The base fixture stores one customer and its create
 * operation, which the tests send again under different answers. A second fixture starts where a
 * phone conflict has already been recorded, with a sale still depending on that customer, and
 * tries the ways out of it. Pure checks of the phone and conflict rules stand apart and need no
 * fixture.
 */
#include "features/sync_engine/data/repositories/customer_outbound_repository_impl.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "log_capture.h"
#include "sender_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using FC = OutboundFailureClass;
using S = OutboundOperationStatus;
const QString kPath = QStringLiteral("/api/v1/customer-offline");

// Wraps one customer's result in the service's envelope. The envelope says 200 even when the
// result inside is a refusal, so the verdict has to be read from the customer's own entry.
Json answer(Json result) { return {{"status_code", 200}, {"data", {{"customers", Json::array({std::move(result)})}}}}; }

class CustomerSenderTest : public SenderTest {
protected:
    void SetUp() override {
        SenderTest::SetUp();
        local = std::make_shared<CustomerOutboundLocalDataSource>(*db, *customers);
        repo = std::make_unique<CustomerOutboundRepositoryImpl>(*customers, customersApi, local, [this] { return now; });
        // The row must exist before a send: the sender looks the customer up by the operation's
        // entityId, and a missing one ends in dangling_source.
        runTask(customers->put(customer("c1", false, {"+998 90 123-45-67"})));
        create = factory->customerCreate("co-1", "c1", "dev-1", std::nullopt, "user-1");
        saveOp(record(create));
    }
    // An unexpected success is recorded as a test failure but yields an empty error, so the
    // caller's later checks run without dereferencing null.
    OutboundError failure(const OutboundResult& r) {
        EXPECT_FALSE(r.isSuccess());
        return r.error() ? *r.error() : OutboundError{};
    }
    std::shared_ptr<CustomerOutboundLocalDataSource> local;
    std::unique_ptr<CustomerOutboundRepositoryImpl> repo;
    OutboundOperation create;
};

TEST(CustomerPhoneIdentityTest, NumbersCompareByTheirDigits) {
    EXPECT_EQ(CustomerPhoneIdentity::normalize("+998 (90) 12-3"), "99890123");
    // A star around every digit lets a pattern match a number stored with any punctuation. Here
    // "+12" and "1-2" both reduce to 12 and give one pattern, while " " has no digits and gives
    // none.
    EXPECT_EQ(CustomerPhoneIdentity::patternsOf(QList<QString>{"+12", "1-2", " "}), QStringList{"*1*2*"});
    EXPECT_EQ(CustomerPhoneIdentity::patternsOf(QList<QString>{"998"}), QStringList{"*9*9*8*"});
    EXPECT_TRUE(CustomerPhoneIdentity::normalizeAll(std::nullopt).isEmpty());

    // Code 1002 is enough whatever the text. With another code, or none, the message decides,
    // ignoring case: code 5 with a text about a phone matches, code 2004 with "refused" does not.
    EXPECT_TRUE(CustomerPhoneConflict::matches(1002, "anything"));
    EXPECT_TRUE(CustomerPhoneConflict::matches(5, "A Customer With This Phone exists"));
    EXPECT_TRUE(CustomerPhoneConflict::matches(std::nullopt, "phone dup"));
    EXPECT_FALSE(CustomerPhoneConflict::matches(2004, "refused"));

    // The id may sit in a list under data, in an object under data, or at the top level. Blank ids
    // are passed over and the rest trimmed, so the first case skips "  " and gives s1; text that
    // isn't JSON gives nothing.
    EXPECT_EQ(CustomerPhoneConflict::serverCustomerIdOf(QString(R"({"data":[{"id":"  "},{"id":" s1 "}]})")), "s1");
    EXPECT_EQ(CustomerPhoneConflict::serverCustomerIdOf(QString(R"({"data":{"id":"s2"}})")), "s2");
    EXPECT_EQ(CustomerPhoneConflict::serverCustomerIdOf(QString(R"({"id":"s3"})")), "s3");
    EXPECT_FALSE(CustomerPhoneConflict::serverCustomerIdOf(QString(R"({"data":{"id":"   "}})")));
    EXPECT_FALSE(CustomerPhoneConflict::serverCustomerIdOf(QString("not json")));
}

TEST_F(CustomerSenderTest, TheCreateSendsOneCustomerAndKeepsTheNumberTheServerGives) {
    http.onJson("POST", kPath, answer({{"id", "c1"}, {"status", "created"}, {"customer", {{"external_id", 1234}}}}));
    const auto created = runTask(repo->sendCreate(create));
    EXPECT_TRUE(created.isSuccess()) << (created.error() ? created.error()->text().toStdString() : "");
    EXPECT_EQ(runTask(customers->get(QString("c1")))->externalId, "1234");
    ASSERT_EQ(http.requestsTo("POST", kPath).size(), 1);
    const auto sent = http.requestsTo("POST", kPath).front();
    EXPECT_EQ(sent.query.queryItemValue("Tovix-Response-Channel"), "HTTP");
    const Json c = sent.json()["customers"][0];
    EXPECT_EQ(c["id"], "c1");
    // Values the customer lacks go out as null, and the phone goes out as it was typed, not
    // reduced to digits.
    EXPECT_TRUE(c["sms_notification"].is_null());
    EXPECT_TRUE(c["email_notification"].is_null());
    EXPECT_EQ(c["registered_shop"], Json::parse(R"({"id":null,"name":null})"));
    EXPECT_EQ(c["phone_numbers"], Json::array({"+998 90 123-45-67"}));

    LogCapture logs;
    // "skipped" counts as success even for a customer the server holds as deleted; only the log
    // tells the two apart.
    http.onJson("POST", kPath, answer({{"id", "c1"}, {"status", "skipped"}, {"deleted", true}}));
    EXPECT_TRUE(runTask(repo->sendCreate(create)).isSuccess());
    EXPECT_TRUE(logs.contains("the backend holds this customer as deleted [customerId=c1]"));
}

TEST_F(CustomerSenderTest, RefusalsAndAnswersWithoutAVerdict) {
    http.onJson("POST", kPath,
                answer({{"id", "c1"},
                        {"status", "failed"},
                        {"error", {{"error_code", 7}, {"message", "Customer with this phone already exists"}, {"data", Json::array({{{"id", "srv"}, {"first_name", "A"}}})}}}}));
    auto e = failure(runTask(repo->sendCreate(create)));
    EXPECT_EQ(e.failureClass, FC::terminal);
    // The server's code 7 is replaced by 1002 because the message names the phone, so the stored
    // error is recognised as a conflict by its code. The holder's data is kept with it.
    EXPECT_EQ(e.code, "1002");
    ASSERT_TRUE(e.data);
    EXPECT_EQ((*e.data)["data"][0]["id"], "srv");

    http.onJson("POST", kPath, answer({{"id", "c1"}, {"status", "failed"}}));
    e = failure(runTask(repo->sendCreate(create)));
    EXPECT_EQ(e.code, "unknown_response");
    EXPECT_EQ(e.message, "the customer was refused without a stated reason");

    LogCapture logs;
    // The answer is a 200 but speaks of another id, so nothing is known about c1. That is an
    // unknown outcome, neither a refusal nor a success.
    http.onJson("POST", kPath, answer({{"id", "someone-else"}, {"status", "created"}}));
    e = failure(runTask(repo->sendCreate(create)));
    EXPECT_EQ(e.failureClass, FC::unknownOutcome);
    EXPECT_EQ(e.message, "customer-offline answered without a verdict on customer c1");
    EXPECT_TRUE(logs.contains("statusCode=200, answered=false]"));

    http.onJson("POST", kPath, {{"message", "down"}}, 502);
    EXPECT_EQ(failure(runTask(repo->sendCreate(create))).failureClass, FC::retryable);

    OutboundOperation gone = create;
    gone.entityId = "nobody";
    EXPECT_EQ(failure(runTask(repo->sendCreate(gone))).code, "dangling_source");
    EXPECT_TRUE(runTask(repo->validate(gone)).has_value());
}

class CustomerConflictTest : public CustomerSenderTest {
protected:
    // The recorded error has null data, so it can't name the server's customer and the offer must
    // find it by phone: "+998 90 123-45-67" and "998901234567" share the same digits.
    void SetUp() override {
        CustomerSenderTest::SetUp();
        create.status = S::failedPermanent;
        create.lastErrorCode = QString("1002");
        create.lastErrorData = QString(R"({"message":"dup","data":null})");
        saveOp(record(create));
        // A confirmed server customer with the same number, and an unsent sale of the local one.
        runTask(customers->put(customer("srv", true, {"998901234567"})));
        OrderSnapshot sale = order("o1", {}, QString("c1"));
        runTask(orders->put(sale));
        OrderCreateInput in;
        in.orderId = "o1";
        in.companyId = "co-1";
        // Ties the queued sale to the unsent customer; this is the dependency that resolving the
        // conflict has to rewrite or drop.
        in.unconfirmedCustomerId = QString("c1");
        saveOp(record(factory->orderCreate(in).create));
    }
};

TEST_F(CustomerConflictTest, TheOfferFindsTheServerCustomerByPhone) {
    const auto offer = runTask(repo->conflictOffer(create));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->serverCustomerId, "srv");
    EXPECT_TRUE(offer->serverCustomerKnown);
    EXPECT_TRUE(offer->canDetach);
    // The matching number is still in the table, but an error with code 2004 is not a phone
    // conflict, so there is no offer.
    OutboundOperation other = create;
    other.lastErrorCode = QString("2004");
    EXPECT_FALSE(runTask(repo->conflictOffer(other)));
}

// Accepting removes the local customer, so everything naming c1 must move to srv. The order's own
// revision and the revision its queued operation was built from both end at 1; they have to agree
// after the rewrite.
TEST_F(CustomerConflictTest, AcceptingTheServerCustomerRepointsOrdersAndOperations) {
    const auto resolved = runTask(repo->resolveConflict(create, CustomerConflictResolution::acceptServerCustomer));
    EXPECT_EQ(resolved.status, S::succeeded);
    EXPECT_EQ(resolved.entityId, "srv");
    EXPECT_EQ(resolved.lastErrorCode, "duplicate_accepted_by_user");
    EXPECT_FALSE(runTask(customers->get(QString("c1"))));
    const auto o = *runTask(orders->get(QString("o1")));
    EXPECT_EQ(o.orderDetail->customerId, "srv");
    EXPECT_EQ(o.localRevision, 1);
    const auto sale = *byKey("order:create:o1");
    EXPECT_EQ(sale.sourceRevision, 1);
    ASSERT_EQ(sale.dependencies.size(), 1);
    EXPECT_EQ(sale.dependencies[0].key(), "entity:customer:srv");
}

TEST_F(CustomerConflictTest, DetachingIsRefusedForASaleOnCreditAndOtherwiseDropsTheCustomer) {
    // A debt needs someone to owe it, so with an amount of 5 on the order the detach changes
    // nothing: the operation stays failed and the customer stays stored. The same call goes
    // through once the debt is gone.
    auto o = *runTask(orders->get(QString("o1")));
    o.debt = OrderDebtRecord{};
    o.debt->amount = 5;
    runTask(orders->put(o));
    const auto refused = runTask(repo->resolveConflict(create, CustomerConflictResolution::detachFromTransactions));
    EXPECT_EQ(refused.status, S::failedPermanent);
    EXPECT_TRUE(runTask(customers->get(QString("c1"))));

    o.debt.reset();
    runTask(orders->put(o));
    const auto detached = runTask(repo->resolveConflict(create, CustomerConflictResolution::detachFromTransactions));
    EXPECT_EQ(detached.status, S::cancelled);
    EXPECT_FALSE(runTask(customers->get(QString("c1"))));
    EXPECT_FALSE(runTask(orders->get(QString("o1")))->orderDetail->customerId);
    // The dependency goes as well; otherwise the sale would still name a customer whose row has
    // been deleted.
    EXPECT_TRUE(byKey("order:create:o1")->dependencies.isEmpty());

    // This call is given the fixture's failed operation, not the cancelled result above. Retrying
    // puts it back to pending and clears the error code.
    const auto retried = runTask(repo->resolveConflict(create, CustomerConflictResolution::retryUnchanged));
    EXPECT_EQ(retried.status, S::pending);
    EXPECT_FALSE(retried.lastErrorCode);
}

}  // namespace
}  // namespace tovix::test
