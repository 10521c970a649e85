/*
 * Checks the layer that the API clients share: building URLs and path segments, running compute
 * tasks through a replaceable hook, and sorting failures into HTTP errors, decode errors and
 * ignored answers. The first tests call that layer directly. The later ones go through the
 * fixture, where a test sets `answer`, runs a client call and then inspects the result or the
 * captured log. The answer stays in place until it is replaced, so it must be set before the call
 * that is meant to read it.
 */
#include "api_fixture.h"
#include "log_capture.h"

#include "tovix_client/shared/api_client_base.h"

namespace tovix::test {
namespace {

using namespace tovix::api;

const QString kParseError = QString::fromLatin1(kApiParseErrorMessage);

// Derives from the client base so that a test can call urlFor and compare the result without
// sending a request.
class Probe : public ApiClientBase {
public:
    using ApiClientBase::ApiClientBase;
    QUrl url(const QString& path, ApiQuery query = {}) const {
        ApiRequest r;
        r.path = path;
        r.query = std::move(query);
        return urlFor(r);
    }
};

TEST(ApiFrameTest, BaseAddressesCombine) {
    struct Case {
        const char* http;
        const char* own;
        const char* expected;
    };
    // A blank own address, even one of spaces, leaves the first address as it is, and an absolute
    // one replaces it. The relative ones follow ordinary URL resolution: "v2/" is appended after
    // "api/", while the leading slash of "/other/" drops "api/" altogether.
    const Case cases[] = {
        {"https://h.example/api/", "", "https://h.example/api/"},
        {"https://h.example/api/", "   ", "https://h.example/api/"},
        {"https://h.example/api/", "https://shop1.tovix.example/api/", "https://shop1.tovix.example/api/"},
        {"https://h.example/api/", "v2/", "https://h.example/api/v2/"},
        {"https://h.example/api/", "/other/", "https://h.example/other/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        EXPECT_EQ(ApiClientBase::combineBaseUrls(c.http, c.own), QString::fromLatin1(c.expected));
    }
}

TEST(ApiFrameTest, TheUrlJoinsBaseAndPathWithOneSlashAndEncodesTheQueryInOrder) {
    // The outer arguments are null, so building a URL has to work without either of them.
    Probe p(nullptr, QStringLiteral("https://shop1.tovix.example/api/"), nullptr);
    EXPECT_EQ(p.url("/v1/user-self").toEncoded(), QByteArray("https://shop1.tovix.example/api/v1/user-self"));
    EXPECT_EQ(p.url("//v1//x").toEncoded(), QByteArray("https://shop1.tovix.example/api/v1/x"));

    ApiQuery q;
    // A space is written as "+", so a real plus must become %2B or it would read back as a space.
    // The null Json leaves the bare key, with no "=".
    q.add("name", QStringLiteral("a b+c&d=é")).add("n", qint64(1000)).add("real", Json(1.5)).add("yes", true).add("bare", Json());
    // An array repeats its key once per element, in order: ids=x&ids=y.
    q.add("ids", Json::array({"x", "y"}));
    EXPECT_EQ(p.url("/v1/s", q).toEncoded(),
              QByteArray("https://shop1.tovix.example/api/v1/s?name=a+b%2Bc%26d%3D%C3%A9&n=1000&real=1.5&yes=true&bare&ids=x&ids=y"));

    // A path that already holds a query gets the rest after "&"; nothing left gives no "?".
    ApiQuery more;
    more.add("page", qint64(2));
    EXPECT_EQ(p.url("/v1/pay?Tovix-Response-Channel=HTTP", more).toEncoded(),
              QByteArray("https://shop1.tovix.example/api/v1/pay?Tovix-Response-Channel=HTTP&page=2"));
    ApiQuery dropped;
    // Unlike add() with a null Json, which keeps the bare key, addUnlessNull() drops the whole
    // parameter.
    dropped.addUnlessNull("a", std::optional<QString>()).addUnlessNull("b", std::optional<bool>());
    EXPECT_EQ(p.url("/v1/s", dropped).toEncoded(), QByteArray("https://shop1.tovix.example/api/v1/s"));
}

TEST(ApiFrameTest, APathParameterIsOneEncodedSegment) {
    EXPECT_EQ(pathSegment(QStringLiteral("d-1_x.y~z"), "id"), QStringLiteral("d-1_x.y~z"));
    // The slash is encoded, so the value cannot split into further path segments, and the leading
    // dots are then just part of a longer name.
    EXPECT_EQ(pathSegment(QStringLiteral("../a/b c?d#e"), "id"), QStringLiteral("..%2Fa%2Fb%20c%3Fd%23e"));
    EXPECT_THROW(pathSegment(QString(), "debt id"), ApiArgumentError);
    // Percent-encoding leaves dots alone, so "." and ".." would survive as path steps and change
    // the target. They are refused, while "..." is an ordinary name.
    EXPECT_THROW(pathSegment(QStringLiteral(".."), "order id"), ApiArgumentError);
    EXPECT_THROW(pathSegment(QStringLiteral("."), "order id"), ApiArgumentError);
    EXPECT_EQ(pathSegment(QStringLiteral("..."), "id"), QStringLiteral("..."));
}

TEST(ApiFrameTest, ComputeWithoutItsHookFails) {
    // The hook is shared state, so it is kept here and put back at the end for the tests that
    // follow.
    const ComputeHook saved = computeHook();
    setComputeHook({});
    auto square = +[](const int& v) { return v * v; };
    EXPECT_THROW(runTask(compute(square, 3)), ComputeHookUnsetError);
    setComputeHook(backgroundWorkerHook());
    EXPECT_EQ(runTask(compute(square, 3)), 9);
    setComputeHook(saved);
}

using ApiFailureTest = ApiFixture;

TEST_F(ApiFailureTest, HttpFailuresReachTheCallerUnchangedAndUnlogged) {
    LogCapture log;
    answer = FakeResponse::json(Json{{"message", "boom"}}, 500);
    auto failure = failureOf(clients->users->getUserSelf());
    ASSERT_TRUE(failure);
    try {
        // Rethrown so that the typed fields can be read. An exception of another type passes this
        // catch and fails the test.
        std::rethrow_exception(failure);
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.type, net::HttpErrorType::BadResponse);
        ASSERT_TRUE(e.response);
        EXPECT_EQ(e.response->statusCode, 500);
    }

    // An answer that is JSON but not an object (or no JSON at all) is the HTTP client's error too.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("<html>")}) {
        // The status is 200 and the type is JSON, so the body alone causes the failure.
        answer = FakeResponse::text(body, 200, "application/json");
        EXPECT_THROW(runTask(clients->company->getCompany()), net::HttpError) << body.constData();
    }
    // A list where an object is expected by the history devices is refused the same way.
    answer = FakeResponse::json(Json::object());
    // The body is an empty object, while this call reads a list.
    EXPECT_THROW(runTask(clients->cashbox->getHistoryDevices("h1", std::nullopt)), net::HttpError);
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), kParseError), 0);
}

TEST_F(ApiFailureTest, ADecodeFailureIsLoggedOnceWithoutThePayloadAndRaisedAgain) {
    struct Case {
        const char* name;
        QByteArray body;
        // The lambdas capture nothing and get the clients as a parameter, because a coroutine does
        // not keep its lambda's captures alive. The clients must outlive the task.
        std::function<QCoro::Task<void>(ApiClients&)> call;
    };
    const std::vector<Case> cases = {
        {"null body on the worker", "null", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUserSelf(); }},
        {"empty body inline", "", [](ApiClients& c) -> QCoro::Task<void> { co_await c.priceTag->getPriceTags(); }},
        {"wrong type on the worker", R"({"first_name": 5, "password": "hunter2-secret"})",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUserSelf(); }},
        {"wrong element inline", R"({"price_tags": [1], "name": "hunter2-secret"})",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.priceTag->getPriceTags(); }},
        {"history element not an object", R"([{"device_id": 1}, 2])",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getHistoryDevices("h1", std::nullopt); }},
        {"required key missing", R"({"uuid": "u"})", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->getInvoiceStatus("u"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one below belongs to a single call.
        LogCapture log;
        answer = FakeResponse::text(c.body, 200, "application/json");
        auto failure = failureOf(c.call(*clients));
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), JsonReadError);
        EXPECT_EQ(log.count(QStringLiteral("ERROR"), kParseError), 1);
        // Two of the bodies carry this marker; it must not turn up in the log with the error.
        EXPECT_FALSE(log.contains(QStringLiteral("hunter2-secret")));
    }
}

TEST_F(ApiFailureTest, AnIgnoredAnswerSucceedsWhateverItsBody) {
    LogCapture log;
    for (const QByteArray& body : {QByteArray(), QByteArray("not json"), QByteArray("[]")}) {
        answer = FakeResponse::text(body, 200, "text/plain");
        EXPECT_NO_THROW(runTask(clients->applications->activate(applications::ActivateApplicationRequest{"a1"})));
        EXPECT_NO_THROW(runTask(clients->bookmarks->deleteBookmark("b1")));
        EXPECT_NO_THROW(runTask(clients->tovixPay->startSync("i1")));
    }
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), kParseError), 0);
}

TEST_F(ApiFailureTest, TheCompanySearchReturnsWhateverArrived) {
    answer = FakeResponse::json(Json::array({1, "x"}));
    EXPECT_EQ(runTask(clients->auth->searchCompany("Shop")), Json::array({1, "x"}));
    answer = FakeResponse::json(Json{{"id", "c1"}, {"subdomen", "shop1"}});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(runTask(clients->auth->searchCompany("Shop")), (Json{{"id", "c1"}, {"subdomen", "shop1"}}));
}

}  // namespace
}  // namespace tovix::test
