/*
 * Checks how the order sender turns requests and answers into one of two results: answered,
 * meaning accepted or refused, or unknown, with a failure class that says what may happen next. A
 * create gets its verdict from the HTTP body. Edits and deletions get only a correlation id over
 * HTTP and then wait for the verdict on the websocket. The HTTP side is scripted per method and
 * path, and the requests it recorded are read back to check what was sent. The last tests cover
 * the fiscal log and the move of unsent orders to a new shift.
 */
#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/data/repositories/order_outbound_repository_impl.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "log_capture.h"
#include "sender_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using FC = OutboundFailureClass;
using K = OutboundOperationKind;

const QString kOffline = QStringLiteral("/api/v2/order-offline");

// Builds the body of a create answer: data.orders with one entry. The order id matters, because an
// entry for another order does not count as a verdict.
Json verdict(const char* orderId, const char* type, Json errors = Json::array()) {
    return {{"data", {{"orders", Json::array({{{"order_id", orderId}, {"type", type}, {"Errors", errors}}})}}}};
}

// Returns a reference into the given result, so keep the result in a local when the reference is
// used beyond one statement. On the wrong alternative the test is marked failed and an empty
// answer comes back, which lets it run on without a crash.
const OrderOfflineAnswered& answered(const OrderOfflineResult& r) {
    static const OrderOfflineAnswered none;
    const auto* a = std::get_if<OrderOfflineAnswered>(&r);
    EXPECT_TRUE(a) << "not answered";
    return a ? *a : none;
}

// Returns a copy, so it can be called on a temporary result.
OutboundError unknown(const OrderOfflineResult& r) {
    const auto* u = std::get_if<OrderOfflineUnknown>(&r);
    EXPECT_TRUE(u) << "not unknown";
    return u ? u->error : OutboundError{};
}

class OrderSenderTest : public SenderTest {
protected:
    void SetUp() override {
        SenderTest::SetUp();
        build();
    }
    // Builds the sender from the clients the fixture holds at that moment. Call it again after
    // makeClients or connectSocket, or the sender keeps working with the earlier ones. The timeout
    // limits the wait for a websocket answer, not the HTTP request.
    void build(std::chrono::milliseconds answerTimeout = 2s) {
        remote = std::make_shared<OrderOutboundRemoteDataSource>(ordersApi, logsApi, rpc, sessionValues(), countedIds(), answerTimeout);
        repo = std::make_unique<OrderOutboundRepositoryImpl>(*db, *orders, *operations, remote);
    }
    // Only describes an operation; no row is saved. The revision defaults to 0, which has to match
    // the stored order's revision where a test relies on validation.
    OutboundOperation op(K kind, const QString& orderId, qint64 revision = 0) {
        OutboundOperation o;
        o.operationId = "op";
        o.kind = kind;
        o.entityId = orderId;
        o.sourceRevision = revision;
        return o;
    }
    std::shared_ptr<OrderOutboundRemoteDataSource> remote;
    std::unique_ptr<OrderOutboundRepositoryImpl> repo;
};

TEST_F(OrderSenderTest, TheCreateGoesOnTheHttpChannelAndTheVerdictComesFromTheBody) {
    runTask(orders->put(order("o1", {line("l1", "p1")})));
    // A success may still carry errors. The data list mixes an object that has a product_id with a
    // bare 5; only the first yields a product id, and the 5 is skipped without spoiling the rest.
    http.onJson("POST", kOffline,
                verdict("o1", "success", Json::array({{{"error_code", 77}, {"message", "stock"}, {"data", Json::array({{{"product_id", "p1"}}, 5})}}})));
    OutboundOperation create = op(K::orderCreate, "o1");
    const auto result = runTask(repo->sendCreate(create));
    const auto& a = answered(result);
    EXPECT_FALSE(a.refused);
    ASSERT_EQ(a.errors.size(), 1);
    EXPECT_EQ(a.errors[0].code, 77);
    EXPECT_EQ(a.errors[0].productIds, QStringList{"p1"});
    ASSERT_TRUE(a.note);
    // The note keeps the server's errors as JSON, so details that the parsed error drops are not
    // lost.
    EXPECT_EQ(Json::parse(a.note->toStdString())["errors"][0]["error_code"], 77);

    const auto sent = http.requestsTo("POST", kOffline);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query.queryItemValue("Tovix-Response-Channel"), "HTTP");
    EXPECT_EQ(sent[0].json()["mac_address"], "dev-1");
    EXPECT_EQ(sent[0].json()["orders"][0]["skip_ofd"], true);  // an unset flag counts as true

    // The HTTP status is still a success here; the type in the body alone makes it a refusal.
    http.onJson("POST", kOffline, verdict("o1", "fail"));
    create.flags.skipOfd = false;
    EXPECT_TRUE(answered(runTask(repo->sendCreate(create))).refused);
    EXPECT_EQ(http.requestsTo("POST", kOffline).back().json()["orders"][0]["skip_ofd"], false);

    // The request was delivered but the answer says nothing about o1. The order may or may not
    // have been taken, so this must not count as a success or a refusal.
    http.onJson("POST", kOffline, {{"data", {{"orders", Json::array()}}}});
    const auto none = unknown(runTask(repo->sendCreate(create)));
    EXPECT_EQ(none.failureClass, FC::unknownOutcome);
    EXPECT_EQ(none.code, "unknown_response");
}

TEST_F(OrderSenderTest, FailedCreatesAreReadFromTheErrorBodyOrMappedByTheirStatus) {
    runTask(orders->put(order("o1")));
    const auto create = op(K::orderCreate, "o1");
    // An error status does not hide a verdict: the body is read first, and the status decides only
    // when there is none for this order.
    http.onJson("POST", kOffline, verdict("o1", "fail"), 400);
    EXPECT_TRUE(answered(runTask(repo->sendCreate(create))).refused);

    // A verdict on another order is no verdict on this one; the 400 is terminal.
    http.onJson("POST", kOffline, verdict("other", "fail"), 400);
    auto e = unknown(runTask(repo->sendCreate(create)));
    EXPECT_EQ(e.failureClass, FC::terminal);
    EXPECT_EQ(e.code, "400");

    // Each status without a verdict maps to one class. A 503, 429 or 401 may be tried again, a 422
    // may not, and a 408 leaves open whether the order was taken. A retry-after of 30 becomes
    // 30000 ms, while one that is not a number is dropped without changing the class.
    struct Case {
        int status;
        QList<QPair<QByteArray, QByteArray>> headers;
        FC failureClass;
        const char* code;
        std::optional<std::chrono::milliseconds> retryAfter;
    } cases[] = {
        {503, {}, FC::retryable, "503", std::nullopt},
        {429, {{"retry-after", "30"}}, FC::retryable, "429", std::chrono::milliseconds(30000)},
        {429, {{"retry-after", "soon"}}, FC::retryable, "429", std::nullopt},
        {408, {}, FC::unknownOutcome, "408", std::nullopt},
        {401, {}, FC::retryable, "401", std::nullopt},
        {422, {}, FC::terminal, "422", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Captures the case by value, because the handler stays registered after this pass of the
        // loop.
        http.on("POST", kOffline, [c](const RecordedRequest&) {
            auto r = FakeResponse::text("refused", c.status);
            r.headers = c.headers;
            return r;
        });
        e = unknown(runTask(repo->sendCreate(create)));
        EXPECT_EQ(e.failureClass, c.failureClass);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.retryAfter, c.retryAfter);
    }
}

TEST_F(OrderSenderTest, AnAnswerThatNeverComesIsAnUnknownOutcome) {
    // The HTTP client gives up after 300 ms while the answer takes 1500 ms. That answer is a
    // success, which shows why a timeout cannot be treated as a failure: the server may have
    // accepted the order. The sender is rebuilt to use the new clients.
    makeClients(300ms);
    build();
    runTask(orders->put(order("o1")));
    http.on("POST", kOffline, [](const RecordedRequest&) {
        auto r = FakeResponse::json(verdict("o1", "success"));
        r.delay = 1500ms;
        return r;
    });
    const auto e = unknown(runTask(repo->sendCreate(op(K::orderCreate, "o1"))));
    EXPECT_EQ(e.failureClass, FC::unknownOutcome);
    EXPECT_EQ(e.code, "timeout");
}

TEST_F(OrderSenderTest, WhatARefusalRecordsCarriesNoCredentials) {
    runTask(orders->put(order("o1")));
    // Puts a credential in a top-level key and another inside a nested object, since the recorded
    // message must leave out both.
    http.onJson("POST", kOffline, {{"message", "bad"}, {"access_token", "secret-token-1"}, {"headers", {{"Authorization", "Bearer abc"}}}}, 400);
    const auto e = unknown(runTask(repo->sendCreate(op(K::orderCreate, "o1"))));
    EXPECT_EQ(e.code, "400");
    EXPECT_FALSE(e.message.contains("secret-token-1"));
    EXPECT_FALSE(e.message.contains("Bearer abc"));
}

TEST_F(OrderSenderTest, LocalChecksRefuseWhatCannotBeSent) {
    LogCapture logs;
    // An order that is missing locally gives a result with its own code instead of an exception.
    EXPECT_EQ(unknown(runTask(repo->sendCreate(op(K::orderCreate, "gone")))).code, "dangling_source");
    const auto missing = runTask(repo->validate(op(K::orderEdit, "gone")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "the order gone no longer exists locally");

    OrderSnapshot o = order("o1");
    o.localRevision = 2;
    o.debt = OrderDebtRecord{};
    o.debt->amount = 10;
    runTask(orders->put(o));
    // The revision matches, so the refusal comes from the debt alone. The mapper's exception is
    // turned into a terminal error that carries its name.
    const auto debt = unknown(runTask(repo->sendCreate(op(K::orderCreate, "o1", 2))));
    EXPECT_EQ(debt.failureClass, FC::terminal);
    EXPECT_EQ(debt.code, "local_validation");
    EXPECT_EQ(debt.message, "OrderDebtWithoutCustomer");
    // The checks run before anything is sent: neither the missing order nor the debt reached the
    // server.
    EXPECT_EQ(http.countOf("POST", kOffline), 0);
    EXPECT_TRUE(logs.contains("order o1 carries a debt with no customer"));

    // Revisions: a delete always goes; a moved create goes only while a follow-up is unresolved.
    EXPECT_FALSE(runTask(repo->validate(op(K::orderDelete, "o1", 0))));
    EXPECT_FALSE(runTask(repo->validate(op(K::orderEdit, "o1", 2))));
    // The create was queued for revision 1 but the order is at 2. With no follow-up queued,
    // sending it would leave the queue out of step with the order.
    const auto stale = runTask(repo->validate(op(K::orderCreate, "o1", 1)));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->code, "revision_mismatch");
    OrderMutationInput edit;
    edit.kind = K::orderEdit;
    edit.orderId = "o1";
    // With an edit waiting in the queue the same create passes, because the newer content has an
    // operation of its own.
    saveOp(record(factory->orderMutation(edit)));
    EXPECT_FALSE(runTask(repo->validate(op(K::orderCreate, "o1", 1))));
}

// The message in the PUT answer is the correlation id, and the verdict is the socket answer that
// carries the same id. The order is stored with revision 0, as op expects.
TEST_F(OrderSenderTest, AnEditIsAcceptedOverHttpAndAnsweredOnTheWebsocket) {
    connectSocket();
    build();
    OrderSnapshot o = order("o1", {line("l1", "p1")});
    o.orderDetail->orderItems->first().sellers = QList<OrderSellersRecord>{OrderSellersRecord{QString("s"), QString("seller-1"), std::nullopt}};
    OrderPaymentRecord pay;
    pay.id = "stored-pay";
    pay.companyPaymentTypeId = "cpt";
    pay.companyPaymentType = OrderCompanyPaymentTypeRecord{};
    pay.companyPaymentType->name = QString("Naqd");
    pay.paidAmount = 100;
    o.orderDetail->orderPayments = QList<OrderPaymentRecord>{pay};
    runTask(orders->put(o));
    http.onJson("PUT", "/api/v2/order/o1", {{"message", "corr-1"}});
    // The socket answer is scripted before the edit is sent, so it is ready when the sender starts
    // to wait.
    answerOnSocket("corr-1", 200);
    EXPECT_EQ(answered(runTask(repo->sendEdit(op(K::orderEdit, "o1")))), OrderOfflineAnswered::accepted());

    const Json body = http.requestsTo("PUT", "/api/v2/order/o1").front().json();
    // The seller is set on the line, but the edit sends the seller ids as one list for the whole
    // order.
    EXPECT_EQ(body["sellers"], Json::array({"seller-1"}));
    // An edit sends the shop-local time without a zone, unlike the create, which sends the same
    // moment in UTC as 07:00:00Z.
    EXPECT_EQ(body["created_at"], "2024-05-01 12:00:00");
    EXPECT_EQ(body["last_update"], "2024-05-01 10:00:00");
    EXPECT_EQ(body["order_payments"][0]["isGiftCard"], false);
    EXPECT_EQ(body["order_payments"][0]["company_payment_type"]["name"], "Naqd");
    // The stored payment id is not sent. Each edit makes up new ones, so a second edit of the same
    // order differs from the first here too.
    EXPECT_NE(body["order_payments"][0]["id"], "stored-pay");

    // A refusal on the websocket names its reason.
    answerOnSocket("corr-1", 400, QStringLiteral(R"({"message":"locked order"})"));
    // Kept in a local because the reference taken from it is used in several statements.
    const auto refusal = runTask(repo->sendEdit(op(K::orderEdit, "o1")));
    const auto& refused = answered(refusal);
    EXPECT_TRUE(refused.refused);
    ASSERT_EQ(refused.errors.size(), 1);
    EXPECT_EQ(refused.errors[0].message, "locked order");
    const Json second = http.requestsTo("PUT", "/api/v2/order/o1").back().json();
    EXPECT_NE(second["order_payments"][0]["id"], body["order_payments"][0]["id"]);

    // A forced edit sends no last update.
    o.forceEdit = true;
    runTask(orders->put(o));
    // This refusal has no body, so a fixed text stands in for the reason.
    answerOnSocket("corr-1", 400);
    EXPECT_EQ(answered(runTask(repo->sendEdit(op(K::orderEdit, "o1")))).errors[0].message, "the backend refused without a stated reason");
    EXPECT_TRUE(http.requestsTo("PUT", "/api/v2/order/o1").back().json()["last_update"].is_null());
}

TEST_F(OrderSenderTest, ADeletionWithoutAnAnswerOrWithoutACorrelationIdHasNoVerdict) {
    LogCapture logs;
    connectSocket();
    // Shortens the wait for the socket answer to 300 ms, since none is scripted. The message gives
    // the wait in whole seconds and so reads 0s.
    build(300ms);
    http.onJson("DELETE", "/api/v2/order/o1", {{"message", "corr-9"}});
    const auto late = unknown(runTask(remote->deleteOrder("o1")));
    EXPECT_EQ(late.failureClass, FC::unknownOutcome);
    EXPECT_EQ(late.code, "timeout");
    EXPECT_EQ(late.message, "no answer for the deletion of order o1 in 0s");
    EXPECT_TRUE(logs.contains("awaitWsAnswer: no answer for the deletion of order o1 [correlationId=corr-9, slug=delete/order]"));

    // Without a correlation id there is nothing to match a socket answer to, so the sender reports
    // an unknown response at once instead of waiting.
    http.onJson("DELETE", "/api/v2/order/o1", {{"message", ""}});
    const auto bare = unknown(runTask(remote->deleteOrder("o1")));
    EXPECT_EQ(bare.code, "unknown_response");
    EXPECT_EQ(bare.message, "the deletion of order o1 was accepted without a correlation id");

    // Refused at the door: a terminal transport failure is a refusal.
    http.onJson("DELETE", "/api/v2/order/o1", {{"message", "not yours"}}, 403);
    EXPECT_TRUE(answered(runTask(remote->deleteOrder("o1"))).refused);
}

// The verdict on an edit or a deletion can only arrive on the socket. The connection is therefore
// checked before the HTTP request, and nothing is sent that could not be answered.
TEST_F(OrderSenderTest, NoEditOrDeletionLeavesWhileTheWebsocketIsDown) {
    connectSocket();
    runTask(socket->dispose());
    build();
    runTask(orders->put(order("o1")));
    const auto e = unknown(runTask(repo->sendEdit(op(K::orderEdit, "o1"))));
    EXPECT_EQ(e.failureClass, FC::offline);
    EXPECT_EQ(e.code, "no_network");
    EXPECT_EQ(unknown(runTask(remote->deleteOrder("o1"))).code, "no_network");
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(OrderSenderTest, TheFiscalLogCarriesTheReceiptDataAndItsShift) {
    OrderSnapshot o = order("o1");
    o.orderDetail->chequeId = QString("cheque-1");
    // The values go in by position: QR code, fiscal sign, terminal, receipt number and receipt
    // time. The JSON below shows where each one ends up.
    o.eposInfo = OrderEposInfoRecord{QString("qr"), QString("sign"), QString("term"), QString("seq"), QString("2024-05-01 12:00:05")};
    runTask(orders->put(o));
    http.onJson("POST", "/api/v1/order/add-e-pos-log", {{"message", "ok"}});
    EXPECT_EQ(answered(runTask(repo->uploadEposLog(op(K::eposLogUpload, "o1")))), OrderOfflineAnswered::accepted());
    const auto sent = http.requestsTo("POST", "/api/v1/order/add-e-pos-log").front();
    EXPECT_EQ(sent.query.queryItemValue("Tovix-Response-Channel"), "HTTP");
    // Compares the whole body, so an extra or missing key fails the test as well as a wrong value.
    EXPECT_EQ(sent.json(), Json::parse(R"({"shop_id":"shop-1","order_id":"o1","cheque_id":"cheque-1","terminal_id":"term",
        "receipt_seq":"seq","shift_id":"shift-1","qr_code":"qr","fiscal_sign":"sign","user_id":"user-1","created_at":"2024-05-01 12:00:05"})"));

    // The log has no verdict in its body; a 500 is mapped by its status and may be tried again.
    http.onJson("POST", "/api/v1/order/add-e-pos-log", {{"message", "bad"}}, 500);
    EXPECT_EQ(unknown(runTask(repo->uploadEposLog(op(K::eposLogUpload, "o1")))).failureClass, FC::retryable);

    const auto shift = runTask(repo->shiftOf(op(K::orderCreate, "o1")));
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->cashboxHistoryId, "shift-1");
    // A missing order gives an empty result, not an error.
    EXPECT_FALSE(runTask(repo->shiftOf(op(K::orderCreate, "gone"))));
}

// Three creates are staged: o1 is pending, o2 is running and o3 belongs to another shift. Both o1
// and o2 are moved, but only o1's create gets the new revision.
TEST_F(OrderSenderTest, AClosedShiftsUnsentOrdersMoveToTheNewShiftExceptRunningRevisions) {
    OutboundIntentFactory f([] { return fixedNow(); }, countedIds());
    runTask(orders->put(order("o1")));
    runTask(orders->put(order("o2")));
    OrderSnapshot other = order("o3");
    other.orderDetail->cashboxHistoryId = QString("shift-x");
    runTask(orders->put(other));
    OrderCreateInput in;
    in.orderId = "o1";
    saveOp(record(f.orderCreate(in).create));
    in.orderId = "o2";
    auto running = record(f.orderCreate(in).create);
    running.status = OutboundOperationStatus::running;
    saveOp(running);
    in.orderId = "o3";
    saveOp(record(f.orderCreate(in).create));

    const auto moved = runTask(repo->changeHistoryIds("cb-2", "shift-2", QString("shift-1")));
    // Compared as sets, so the order of the returned ids is left open.
    EXPECT_EQ(QSet<QString>(moved.begin(), moved.end()), (QSet<QString>{"o1", "o2"}));
    const auto o1 = *runTask(orders->get(QString("o1")));
    EXPECT_EQ(o1.orderDetail->cashboxHistoryId, "shift-2");
    EXPECT_EQ(o1.orderDetail->cashboxId, "cb-2");
    EXPECT_EQ(o1.localRevision, 1);
    // The order and its pending create go from revision 0 to 1 together; otherwise the create
    // would be rejected later as a revision mismatch.
    EXPECT_EQ(byKey("order:create:o1")->sourceRevision, 1);
    // The running create keeps revision 0, the one it was claimed with, so the row does not claim
    // that the request in flight already carries the new shift.
    EXPECT_EQ(byKey("order:create:o2")->sourceRevision, 0);
    EXPECT_EQ(runTask(orders->get(QString("o3")))->orderDetail->cashboxHistoryId, "shift-x");

    // A shift with no orders is no error and simply moves nothing.
    EXPECT_TRUE(runTask(repo->changeHistoryIds("cb-2", "shift-3", QString("nothing-here"))).isEmpty());
}

}  // namespace
}  // namespace tovix::test
