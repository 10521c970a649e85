/*
 * Runs the recording interceptor inside a minimal HTTP client and compares the entries in the
 * service's list with what was sent and what the caller received. Chain passes options through the
 * interceptors, calls a fake sender and feeds the answer or error back, while RetryOn401 re-enters
 * the same chain to produce a second attempt. The link between attempts travels in the extra map
 * of the request options, so the chain has to return the same options with the answer. Other tests
 * compare the reduced capture of large bodies with that of the fully decoded document, and check
 * the limit on calls in flight.
 */
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "coro_test.h"
#include "log_capture.h"

#include <functional>

namespace tovix::network_debugger {
namespace {

using test::runTask;
using net::HttpError;
using net::HttpErrorType;
using net::HttpInterceptor;
using net::HttpResponse;
using net::RequestOptions;

using Sender = std::function<HttpResponse(const RequestOptions&)>;

// The smallest client: requests through every onRequest in order, answers through every
// onResponse, failures through every onError until one resolves them.
struct Chain {
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
    Sender send;

    QCoro::Task<HttpResponse> run(RequestOptions options) {
        // Each interceptor receives the options as the previous one left them. An exception here
        // leaves run() directly, without onResponse or onError being called on the interceptors
        // that have already seen the request.
        for (auto& i : interceptors) options = co_await i->onRequest(options);
        HttpResponse response = send(options);
        // Puts the final options, including what interceptors stored in extra, into the response.
        // Without this the recorder could not match the answer to the call it began.
        response.request = options;
        if (response.statusCode < 400) {
            for (auto& i : interceptors) response = co_await i->onResponse(response);
            co_return response;
        }
        // A status of 400 or more takes the error path, so 399 is still an answer and 400 already
        // an error.
        HttpError error(HttpErrorType::BadResponse, options, response);
        for (auto& i : interceptors) {
            try {
                // The first interceptor that returns a response ends the loop, and those after it
                // do not see the error. One that throws an HttpError hands that error to the next;
                // any other exception leaves the chain at once.
                co_return co_await i->onError(error);
            } catch (const HttpError& next) {
                error = next;
            }
        }
        throw error;
    }
};

// Answers 401 once by sending the same options again through the same chain.
class RetryOn401 : public HttpInterceptor {
public:
    explicit RetryOn401(Chain* chain) : chain_(chain) {}
    QCoro::Task<HttpResponse> onError(HttpError error) override {
        // Handles a 401 once per request. The mark in extra survives the resend, so a second 401
        // is thrown on instead of looping for ever.
        if (!error.response || error.response->statusCode != 401 || error.request.extra.count(QStringLiteral("retried"))) {
            throw error;
        }
        // Copying the failed request keeps its extra values, among them those the recorder added,
        // and so the second pass is recorded as another attempt of the same request.
        RequestOptions again = error.request;
        again.extra[QStringLiteral("retried")] = true;
        co_return co_await chain_->run(again);
    }

private:
    // A plain pointer back to the chain that owns this interceptor, so the chain has to stay at
    // the same address while it is in use.
    Chain* chain_;
};

HttpResponse answer(int status, QByteArray body = "{\"ok\":true}") {
    HttpResponse r;
    r.statusCode = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = std::move(body);
    return r;
}

RequestOptions request(const QString& path, const QString& method = QStringLiteral("GET")) {
    RequestOptions o;
    o.method = method;
    o.url = QUrl(QStringLiteral("https://api.example.test") + path);
    // Carries a credential in each request, so the tests can check that it is left out of the
    // recorded headers.
    o.headers = {{"Authorization", "Bearer secret"}, {"Accept", "application/json"}};
    return o;
}

class HttpLoggingInterceptorTest : public ::testing::Test {
protected:
    // The order of these members matters: they are destroyed from last to first, so the chain's
    // interceptors go before the service they point to, and the service before its worker.
    FileLogWorker worker_{QString()};  // records go nowhere; the list is what we read
    NetworkLogService service_{&worker_};
    Chain chain_;

    void SetUp() override {
        // The recorder stands before the retry and therefore records the 401 before the resend
        // begins. In the other order a resolved error would end the loop without reaching it.
        chain_.interceptors = {std::make_shared<HttpLoggingInterceptor>(&service_), std::make_shared<RetryOn401>(&chain_)};
    }
    std::vector<Json> entries() const {
        std::vector<Json> out;
        for (const auto& e : service_.requests()) out.push_back(*e);
        return out;
    }
};

TEST_F(HttpLoggingInterceptorTest, ARequestResentAfter401IsOneRequestWithTwoAttempts) {
    int sent = 0;
    // The first send gets the 401 and any later one the 200, so an unexpected third attempt would
    // show up in the number of entries.
    chain_.send = [&](const RequestOptions&) { return ++sent == 1 ? answer(401, "{\"error\":\"expired\"}") : answer(200); };
    const HttpResponse response = runTask(chain_.run(request(QStringLiteral("/v1/me"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "{\"ok\":true}");

    const auto list = entries();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["requestId"], list[1]["requestId"]);
    EXPECT_EQ(list[0]["attempt"], 1);
    EXPECT_EQ(list[1]["attempt"], 2);
    // A 401 is recorded as a received response whose outcome is an error; the event tells how the
    // call ended and the outcome how it is judged.
    EXPECT_EQ(list[0]["event"], "response");
    EXPECT_EQ(list[0]["status"], 401);
    EXPECT_EQ(list[0]["outcome"], "error");
    EXPECT_EQ(list[0]["responseBody"]["value"]["error"], "expired");
    EXPECT_EQ(list[1]["status"], 200);
    // The header's name stays in the record and its value is replaced.
    EXPECT_EQ(list[1]["requestHeaders"]["value"]["Authorization"], "[omitted]");
    EXPECT_EQ(service_.activeCount(), 0);
}

TEST_F(HttpLoggingInterceptorTest, ARetryContextCorrelatesTheAttemptsOfItsFirstRequest) {
    chain_.send = [](const RequestOptions&) { return answer(200); };
    const auto ids = runTask(NetworkLogRetry::run<std::vector<std::pair<std::string, int>>>(
        [this](std::shared_ptr<NetworkLogRetry> retry) -> QCoro::Task<std::vector<std::pair<std::string, int>>> {
            // The options are built anew for each path, so the attached retry context is the sole
            // link between them. The attempts come out as 1 and 2 for /sync, 1 under a new id for
            // /other, then 3 for /sync: another URL in between does not disturb the count.
            for (const QString& path : {QStringLiteral("/sync"), QStringLiteral("/sync"), QStringLiteral("/other"), QStringLiteral("/sync")}) {
                RequestOptions options = request(path);
                NetworkLogRetry::attach(options, retry);
                co_await chain_.run(options);
            }
            std::vector<std::pair<std::string, int>> out;
            for (const auto& e : service_.requests()) out.emplace_back((*e)["requestId"].get<std::string>(), (*e)["attempt"].get<int>());
            co_return out;
        }));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], std::make_pair(ids[0].first, 1));
    EXPECT_EQ(ids[1], std::make_pair(ids[0].first, 2));
    EXPECT_NE(ids[2].first, ids[0].first);
    EXPECT_EQ(ids[2].second, 1);
    EXPECT_EQ(ids[3], std::make_pair(ids[0].first, 3));
}

TEST_F(HttpLoggingInterceptorTest, ARequestCarryingAnIdKeepsItAndCountsOn) {
    chain_.send = [](const RequestOptions&) { return answer(200); };
    RequestOptions options = request(QStringLiteral("/x"));
    options.extra[HttpLoggingInterceptor::requestIdKey] = QStringLiteral("kept-id");
    // The stored number is that of the last attempt made, so 4 becomes 5 in the entry.
    options.extra[HttpLoggingInterceptor::attemptKey] = 4;
    const HttpResponse response = runTask(chain_.run(options));
    const Json entry = *service_.requests().back();
    EXPECT_EQ(entry["requestId"], "kept-id");
    EXPECT_EQ(entry["attempt"], 5);
    // The recorder's handle for the call is taken out of the options again, so the caller does not
    // get it along with the answer.
    EXPECT_FALSE(response.request.extra.count(HttpLoggingInterceptor::callKey));
}

TEST_F(HttpLoggingInterceptorTest, RecordingNeverChangesWhatTheCallerGets) {
    // A service of its own, apart from the fixture's, so that it can be destroyed in the middle of
    // a call.
    auto service = std::make_unique<NetworkLogService>(&worker_);
    HttpLoggingInterceptor interceptor(service.get());
    RequestOptions options = request(QStringLiteral("/gone"), QStringLiteral("POST"));
    options.body = "{\"password\":\"p\"}";
    const RequestOptions passed = runTask(interceptor.onRequest(options));
    EXPECT_EQ(passed.url, options.url);
    EXPECT_EQ(passed.body, options.body);
    EXPECT_EQ(passed.headers, options.headers);
    service.reset();  // the service is gone by the time the answer comes

    // These options went through onRequest while the service existed, so they carry its traces
    // when the answer and the error are handled without it.
    HttpResponse response = answer(200, "raw");
    response.request = passed;
    EXPECT_EQ(runTask(interceptor.onResponse(response)).body, "raw");
    HttpError error(HttpErrorType::ReceiveTimeout, passed, std::nullopt, QStringLiteral("slow"));
    try {
        // The recorder resolves nothing; it has to throw the error on with its type, message and
        // request unchanged.
        runTask(interceptor.onError(error));
        ADD_FAILURE() << "the error was swallowed";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.type, HttpErrorType::ReceiveTimeout);
        EXPECT_EQ(e.message, QStringLiteral("slow"));
        EXPECT_EQ(e.request.url, options.url);
    }
}

TEST_F(HttpLoggingInterceptorTest, BodiesAreCapturedByTheirKindWithoutCredentials) {
    struct Case {
        QByteArray body;
        QByteArray contentType;
        Json expected;
    };
    // The JSON and the form body give the same object, and plain text is masked within the string.
    // The image is given an explicit length because it contains a zero byte that would otherwise
    // end it: six bytes, recorded as a size without content. An empty body becomes null even when
    // declared as JSON.
    const std::vector<Case> cases = {
        {"{\"login\":\"c\",\"password\":\"p\"}", "application/json", Json{{"login", "c"}, {"password", "[omitted]"}}},
        {"login=c&password=p", "application/x-www-form-urlencoded", Json{{"login", "c"}, {"password", "[omitted]"}}},
        {"token=abc", "text/plain", Json("token=[omitted]")},
        {QByteArray("\x89PNG\x00\x01", 6), "image/png", Json{{"kind", "binary"}, {"bytes", 6}}},
        {"", "application/json", Json(nullptr)},
    };
    for (const auto& c : cases) {
        // snapshot() wraps what it is given, and the captured content is found under "value".
        const Json captured = NetworkLogSanitizer::snapshot(HttpLoggingInterceptor::captureBody(c.body, c.contentType));
        EXPECT_EQ(captured["value"], c.expected) << c.body.toStdString();
    }
}


// An answer and a request of a catalogue's size, whose bodies are read away from the calling
// thread, are recorded whole and without credentials by the time the caller has the answer.
TEST_F(HttpLoggingInterceptorTest, LargeBodiesAreRecordedWholeByTheTimeTheCallerHasTheAnswer) {
    Json products = Json::array();
    products.push_back(Json{{"id", "first"}, {"password", "p"}});
    // 4000 products of at least 58 characters each make well over 200 000 bytes; the assertion
    // below confirms that this reaches the size from which bodies are read aside.
    for (int i = 0; i < 4000; ++i) products.push_back(Json{{"id", i}, {"name", std::string(40, 'a')}});
    const QByteArray big = QByteArray::fromStdString(Json{{"data", products}}.dump());
    ASSERT_GE(big.size(), HttpLoggingInterceptor::kReadAsideFrom);
    chain_.send = [&](const RequestOptions&) { return answer(200, big); };
    RequestOptions options = request(QStringLiteral("/v2/product-search"), QStringLiteral("POST"));
    options.body = big;
    const HttpResponse response = runTask(chain_.run(options));
    EXPECT_EQ(response.body, big) << "the answer goes on unchanged";

    const auto list = entries();
    ASSERT_EQ(list.size(), 1u);
    // The comparison value goes through the same snapshot, so whatever it shortens or omits
    // applies to both sides and the test holds no limits of its own.
    const Json expected = NetworkLogSanitizer::snapshot(Json::parse(big.toStdString()));
    EXPECT_EQ(list[0]["event"], "response");
    EXPECT_EQ(list[0]["status"], 200);
    EXPECT_EQ(list[0]["responseBody"], expected);
    EXPECT_EQ(list[0]["requestBody"], expected);
    EXPECT_EQ(list[0]["responseBody"]["value"]["data"][0]["password"], "[omitted]");
    EXPECT_EQ(service_.activeCount(), 0);
}


// A body of megabytes (a catalogue's cache file) is captured as its whole decoded document would
// be, whatever its shape: wide, deep, many keys, long keys, credentials past the first members.
TEST(HttpBodyCapture, ALargeBodyIsCapturedAsItsWholeDocumentWouldBe) {
    Json wide = Json::array();
    for (int i = 0; i < 5000; ++i) wide.push_back(Json{{"id", i}, {"name", std::string(40, 'a')}, {"tags", Json::array({1, 2, 3})}});
    Json keys = Json::object();
    // Every third key, from key0 on, holds an object with a password and the others a plain
    // number, so credentials occur far beyond the first members.
    for (int i = 0; i < 200; ++i) keys["key" + std::to_string(i)] = i % 3 ? Json(i) : Json{{"password", "p"}, {"n", i}};
    keys[std::string(100, 'k')] = "long key";
    Json deep = Json::object();
    Json* at = &deep;
    for (int i = 0; i < 12; ++i) {
        (*at)["level"] = i;
        (*at)["list"] = Json::array({i, Json{{"x", i}}, Json::array({i})});
        // Moves into the new member, so each round nests one level deeper. After twelve rounds the
        // innermost "next" is left as null.
        at = &(*at)["next"];
    }
    Json mixed = Json{{"products", wide}, {"meta", keys}, {"deep", deep}, {"text", std::string(2000, 't')}};
    const Json scalars = Json::array({1, 2.5, "s", nullptr, true});
    const Json hollow = Json{{"a", Json::object()}, {"b", Json::array({Json::array(), Json::object()})}};
    for (const Json& document : {wide, keys, deep, mixed, Json(Json::array({mixed, mixed})), scalars, hollow}) {
        const std::string text = document.dump();
        const QByteArray body = QByteArray::fromStdString(text);
        // Both sides pass through snapshot(). The capture may leave out parts of a large body
        // while reading, but not anything the snapshot of the whole document would have shown.
        EXPECT_EQ(NetworkLogSanitizer::snapshot(HttpLoggingInterceptor::captureBody(body, "application/json")),
                  NetworkLogSanitizer::snapshot(Json::parse(text)))
            << text.substr(0, 80);
        // A document the download decoded already is cut as its text would be.
        EXPECT_EQ(NetworkLogSanitizer::snapshot(NetworkLogSanitizer::prunedForSnapshot(document)), NetworkLogSanitizer::snapshot(Json::parse(text)))
            << text.substr(0, 80);
    }
    // Broken JSON gives a discarded value that the caller can test for, instead of an exception.
    EXPECT_TRUE(NetworkLogSanitizer::decodeForSnapshot("{\"a\": [1, 2").is_discarded());
}

// A request that goes no further than an interceptor behind the recorder (one that gives up with
// an error of its own, so no answer or HTTP error ever comes back) leaves no call in flight: a
// long run of them never reaches the limit that stops the recording, and the log says when
// the limit is reached.
TEST_F(HttpLoggingInterceptorTest, RequestsThatNeverReportTheirEndDoNotStopTheRecording) {
    // Throws a plain runtime_error and not an HttpError, and does so in onRequest, where the chain
    // has no error handling.
    class GivesUp : public HttpInterceptor {
    public:
        QCoro::Task<RequestOptions> onRequest(RequestOptions options) override {
            if (options.url.path() == QLatin1String("/stuck")) throw std::runtime_error("the session went away");
            co_return options;
        }
    };
    // Added last, so the recorder's onRequest has already begun a call by the time this one gives
    // up.
    chain_.interceptors.push_back(std::make_shared<GivesUp>());
    chain_.send = [](const RequestOptions&) { return answer(200); };
    test::LogCapture log;
    // 400 abandoned requests are more than the 300 calls that may be in flight. If they stayed
    // open, the later ones would be dropped and the request after them would not be recorded.
    for (int i = 0; i < 400; ++i) EXPECT_THROW(runTask(chain_.run(request(QStringLiteral("/stuck")))), std::runtime_error);
    EXPECT_EQ(service_.activeCount(), 0);
    EXPECT_EQ(service_.droppedCount(), 0);
    runTask(chain_.run(request(QStringLiteral("/after"))));
    const auto list = entries();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back()["url"], "https://api.example.test/after");
    EXPECT_EQ(list.back()["event"], "response");

    // Calls really in flight still stop at the limit, and the log says why, once.
    std::vector<std::shared_ptr<NetworkLogCall>> open;
    // The vector keeps the calls alive and thereby in flight. Of 302 the first 300 are recorded;
    // the last two still get a call object, marked as dropped, so the caller needs no special
    // case.
    for (int i = 0; i < 302; ++i) open.push_back(service_.begin(QStringLiteral("GET"), QUrl(QStringLiteral("https://api.example.test/slow"))));
    EXPECT_EQ(service_.droppedCount(), 2);
    EXPECT_EQ(log.count(QStringLiteral("300 calls are in flight; further calls are not recorded until some finish")), 1);
    // Letting go of the handles ends the calls without finish(). The next begin is recorded again
    // and prompts the log line with the number left out.
    open.clear();
    EXPECT_FALSE(service_.begin(QStringLiteral("GET"), QUrl(QStringLiteral("https://api.example.test/next")))->dropped);
    EXPECT_TRUE(log.contains(QStringLiteral("network log: calls are recorded again (2 were left out)")));
}

}  // namespace
}  // namespace tovix::network_debugger
