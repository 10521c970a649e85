/*
 * Checks what the EPOS clients send to the fiscal service and how they read its answers, with a
 * local HTTP server standing in for the service. sale() builds a request whose fields partly
 * differ from what may go out, so that the tests can see which ones are replaced, blanked or left
 * out of the body. The remaining cases cover strict reading of answers, opening the fiscal day,
 * the choice of address and the text forms of the records.
 */
#include "core/network/epos/epos_clients.h"
#include "core/services/logging/network_log_sanitizer.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "net_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::net;

// Several values here must not arrive as they stand: the token, the address, the printer size and
// both extra-info fields. Setting them to something recognisable is what gives the checks on the
// sent body their meaning.
EposTransactionRequest sale() {
    EposTransactionRequest r;
    r.externalID = "order-1";
    r.token = "whatever the record holds";
    r.method = "sale";
    r.companyName = "Shop";
    r.companyAddress = "somewhere";
    r.companyINN = "123456789";
    r.printerSize = 58;
    // label, other and packageCode stay unset, to show that their keys are sent all the same.
    ItemDto item;
    item.discount = 100;
    item.price = 150000;
    item.barcode = "4780000000001";
    item.amount = 1500;
    item.vatPercent = 12;
    item.vat = 16071;
    item.name = "Tea";
    item.classCode = "10902001001000000";
    r.params.items = {item};
    r.params.receivedCash = 150000;
    r.params.paycheckNumber = "A-17";
    r.params.extraInfos = Json{{"x", 1}};
    r.extraInfo = Json{{"kept", "locally"}};
    return r;
}

// Returns the keys in the order Json holds them. The expected lists are not alphabetical, so this
// works only while Json preserves insertion order; a sorting type would fail each comparison.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

// Each test gets its own server and a client from the factory, with the EPOS address pointing at
// that server.
class EposTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        fx = std::make_unique<NetFixture>(hostsFor(server.baseUrl()));
        client = fx->factory->createEpos();
    }
    FakeHttpServer server;
    std::unique_ptr<NetFixture> fx;
    std::shared_ptr<HttpClient> client;
};

TEST_F(EposTest, ASaleIsPostedWithTheKeysInOrder) {
    server.onJson("POST", "/epos/uzpos",
                  {{"error", false}, {"info", {{"terminalId", "T1"}, {"fiscalSign", "F"}}}, {"paycheck", "p"}});
    EposTransactionsApiClient transactions(client, *fx->urls);
    const auto response = runTask(transactions.sendTransaction(sale()));
    EXPECT_EQ(response.error, false);
    ASSERT_TRUE(response.info);
    EXPECT_EQ(response.info->terminalId, "T1");

    ASSERT_EQ(server.countOf("POST", "/epos/uzpos"), 1);
    const Json body = server.requests().front().json();
    // extraInfo was set on the record but is not among these keys: it stays on the machine. A sale
    // has no refundInfo key either.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"externalID", "token", "method", "companyName", "companyAddress",
                                                      "companyINN", "staffName", "printerSize", "params"}));
    // The token in the record is ignored; the client puts its own in while building the body.
    EXPECT_EQ(body["token"], "QWTRB58LM4073615927K9");
    // What the traffic capture keeps of the body has no trace of the token.
    EXPECT_EQ(NetworkLogSanitizer::snapshot(body).dump().find("QWTRB58LM4073615927K9"), std::string::npos);
    // Sent as null although the record says "somewhere". staffName was not set at all, yet its key
    // is still there.
    EXPECT_TRUE(body["companyAddress"].is_null());
    EXPECT_TRUE(body["staffName"].is_null());
    // The record asks for 58, but the body carries 80.
    EXPECT_EQ(body["printerSize"], 80);
    EXPECT_EQ(keysOf(body["params"]),
              (std::vector<std::string>{"items", "receivedCash", "receivedCard", "extraInfos", "paycheckNumber"}));
    // The {"x": 1} from the record is blanked while the key keeps its place.
    EXPECT_TRUE(body["params"]["extraInfos"].is_null());
    EXPECT_EQ(keysOf(body["params"]["items"][0]),
              (std::vector<std::string>{"discount", "price", "barcode", "amount", "vatPercent", "vat", "name", "classCode",
                                        "label", "other", "packageCode"}));
    EXPECT_EQ(body["params"]["items"][0]["amount"], 1500);

    auto refund = sale();
    refund.method = "refund";
    // Setting refundInfo is what adds the key, and it comes after params, at the very end.
    refund.refundInfo = RefundInfoDto{"T1", "42", "2024-05-01 10:00:00", "F"};
    runTask(transactions.sendTransaction(refund));
    // The server now holds two requests, so the refund is the last one.
    const Json refundBody = server.requests().back().json();
    EXPECT_EQ(keysOf(refundBody).back(), "refundInfo");
    EXPECT_EQ(keysOf(refundBody["refundInfo"]), (std::vector<std::string>{"terminalId", "receiptSeq", "dateTime", "fiscalSign"}));
}

TEST_F(EposTest, AnswersAreReadStrictly) {
    EposTransactionsApiClient transactions(client, *fx->urls);
    server.onJson("POST", "/epos/uzpos", {{"error", false}});
    // info may be absent from an answer; it is then empty, and reading does not fail.
    EXPECT_FALSE(runTask(transactions.sendTransaction(sale())).info);

    // A value of the wrong type is an error even in an optional field: a number for qrPath, a text
    // for error, or an array where an object is expected. None of them is converted or skipped.
    for (const Json& bad : {Json{{"error", false}, {"qrPath", 5}}, Json{{"error", "no"}}, Json::array()}) {
        server.onJson("POST", "/epos/uzpos", bad);
        EXPECT_THROW(runTask(transactions.sendTransaction(sale())), JsonReadError) << bad.dump();
    }
    server.on("POST", "/epos/uzpos", [](const RecordedRequest&) { return FakeResponse::text("", 200); });
    EXPECT_ANY_THROW(runTask(transactions.sendTransaction(sale())));
    server.on("POST", "/epos/uzpos", [](const RecordedRequest&) { return FakeResponse::json({}, 500); });
    // A failed status comes out as HttpError, so callers can tell it from an answer that could not
    // be read.
    EXPECT_THROW(runTask(transactions.sendTransaction(sale())), HttpError);
}

TEST_F(EposTest, OpeningTheFiscalDayReadsTheCountLeft) {
    server.onJson("POST", "/epos/uzpos", {{"error", false}, {"message", "ok"}, {"leftZreportCount", 12}});
    EposCashboxApiClient cashbox(client, *fx->urls);
    // Here the caller supplies the whole body, token included, and the last check expects it to
    // arrive unchanged. A sale, by contrast, is rebuilt by its client.
    const Json body = {{"token", eposAccessToken().toStdString()}, {"method", "openZreport"}};
    const auto response = runTask(cashbox.openCashbox(body));
    EXPECT_EQ(response.leftZreportCount, 12);
    EXPECT_EQ(response.message, "ok");
    EXPECT_EQ(server.requests().front().json(), body);
}

TEST_F(EposTest, OnlyProductionReachesTheLocalMachine) {
    EXPECT_EQ(fx->urls->eposBaseUrl(), server.baseUrl() + "/epos/uzpos");
    // The environment is switched on the live configuration; the next call already returns the
    // local address, with no new ApiUrls.
    fx->config->env = ServerEnvironment::production;
    EXPECT_EQ(fx->urls->eposBaseUrl(), "http://localhost:8092/v1/send-epos");
}

TEST(EposRecords, TextFormsLeaveTheTokenOut) {
    const auto r = sale();
    const QString text = toText(r);
    EXPECT_TRUE(text.startsWith("EposTransactionRequest{externalID: order-1, method: sale")) << text.toStdString();
    // Not even the field's name may appear in the text form.
    EXPECT_FALSE(text.contains("token"));
    // The JSON form is the one that carries a token, and it gets it as an argument, not from the
    // record.
    EXPECT_FALSE(r.toJson(eposAccessToken()).dump().empty());
    EXPECT_TRUE(toText(r.params).startsWith("Params{items: [Item{discount: 100, price: 150000"));
    // An optional value that is not set is written as null, so the field stays visible in the
    // text.
    EXPECT_EQ(toText(RefundInfoDto{"T", std::nullopt, "d", "f"}),
              "RefundInfo{terminalId: T, receiptSeq: null, dateTime: d, fiscalSign: f}");
}

}  // namespace
}  // namespace tovix::test
