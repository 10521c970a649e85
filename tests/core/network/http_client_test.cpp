/*
 * Sends real requests to a local fake server and checks the headers that arrive, the order of
 * interceptors, the kind of each failure and the decoding of answers. The fixture starts the
 * server, then builds the client factory from its address. A test runs a client coroutine to its
 * end with runTask and looks at the recorded requests or at the thrown HttpError. Clients and
 * tests share the device, language and credentials objects, so a changed field shows in the next
 * request.
 */
#include "core/network/clients/api_dio_factory.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_client.h"
#include "core/network/interceptors/auth_interceptor.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "net_fixtures.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using net::HttpClient;
using net::HttpError;
using net::HttpErrorType;
using net::HttpResponse;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a server that did not start.
        ASSERT_TRUE(server.start());
        fx = std::make_unique<NetFixture>(hostsFor(server.baseUrl()));
        // Answers paths that have no handler of their own, such as /x and /ok, so tests register
        // only the special ones.
        server.setFallback([](const RecordedRequest&) { return FakeResponse::json({{"ok", true}}); });
    }
    QUrl at(const QString& path) const { return server.url(path); }

    FakeHttpServer server;
    // Declared after the server and therefore destroyed before it.
    std::unique_ptr<NetFixture> fx;
};

TEST_F(HttpClientTest, EachClientKindSendsExactlyItsHeaders) {
    fx->credentials->access = QStringLiteral("tok-1");
    auto session = net::createSessionClient(fx->factory, fx->credentials, 1, {});
    struct Case {
        const char* name;
        std::shared_ptr<HttpClient> client;
        // True for clients that add platform-id, device-guid, Accept-Language, the TOVIX
        // User-Agent and referer.
        bool identity;
        bool bearer;
    };
    const std::vector<Case> cases = {
        {"publicDio", fx->factory->createApi(), true, false},
        {"sessionDio", session.client, true, true},
        {"versionDio", fx->factory->createVersion(), false, false},
        {"snapshotDio", fx->factory->createDownload(), false, false},
        {"eposDio", fx->factory->createEpos(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count below would include the requests of earlier rows.
        server.clearRequests();
        runTask(c.client->get(at("/x")));
        // Fatal on purpose: front() must not be called on an empty list.
        ASSERT_EQ(server.requests().size(), 1);
        const auto r = server.requests().front();
        if (c.identity) {
            EXPECT_EQ(r.header("platform-id"), "7c1f9e52-a4d0-4b83-9e6c-58d2b07a13f9");
            EXPECT_EQ(r.header("device-guid"), "0b7e1f8a-1111-4222-8333-944455556666");
            EXPECT_EQ(r.header("Accept-Language"), "ru");
            EXPECT_EQ(r.header("User-Agent"), "TOVIX DESKTOP/2.4.1 (windows; ru)");
            // Made from the fixture's sub-domain "shop1" and the referer suffix ".dev.test" set in
            // hostsFor.
            EXPECT_EQ(r.header("referer"), "https://shop1.dev.test");
        } else {
            for (const char* h : {"platform-id", "device-guid", "referer"}) EXPECT_FALSE(r.hasHeader(h)) << h;
            // Only the TOVIX form is ruled out; another User-Agent value is accepted here.
            EXPECT_FALSE(r.header("User-Agent").startsWith("TOVIX"));
        }
        if (c.bearer) {
            EXPECT_EQ(r.header("Authorization"), "Bearer tok-1");
        } else {
            EXPECT_FALSE(r.hasHeader("Authorization"));
        }
    }
}

TEST_F(HttpClientTest, HeadersAreReadAtSendTime) {
    // One client serves both requests, and the values change after it was created. A client that
    // copied them at creation would fail the checks on the second request.
    auto session = net::createSessionClient(fx->factory, fx->credentials, 1, {});
    fx->device->guid.clear();
    runTask(session.client->get(at("/a")));
    fx->language->code = QStringLiteral("uz");
    fx->credentials->access = QStringLiteral("later");
    runTask(session.client->get(at("/b")));
    const auto rs = server.requests();
    ASSERT_EQ(rs.size(), 2);
    // An empty guid does not drop the header. It is sent with an empty value, so presence and
    // value are checked apart.
    EXPECT_TRUE(rs[0].hasHeader("device-guid"));
    EXPECT_EQ(rs[0].header("device-guid"), "");
    // "Bearer " leaves; the server's parser trims the trailing blank.
    EXPECT_EQ(rs[0].header("Authorization").trimmed(), "Bearer");
    EXPECT_EQ(rs[1].header("Accept-Language"), "uz");
    EXPECT_EQ(rs[1].header("User-Agent"), "TOVIX DESKTOP/2.4.1 (windows; uz)");
    EXPECT_EQ(rs[1].header("Authorization"), "Bearer later");
}

// Records the order in which the chain runs and can resolve a failure.
struct RecordingInterceptor : net::HttpInterceptor {
    QString name;
    // Borrowed, not owned: the list must outlive the interceptor, which is why the test declares
    // it before the client.
    QStringList* log;
    // When false, onError rethrows and the next interceptor sees the failure; when true, the
    // failure ends here as a normal answer.
    bool resolve = false;
    RecordingInterceptor(QString n, QStringList* l, bool r = false) : name(std::move(n)), log(l), resolve(r) {}
    QCoro::Task<net::RequestOptions> onRequest(net::RequestOptions o) override {
        log->push_back(name + ":request");
        // Each interceptor writes the same header, so the value that reaches the server names the
        // last one to run.
        net::setHeader(o.headers, "x-seen", name.toUtf8());
        co_return o;
    }
    QCoro::Task<HttpResponse> onResponse(HttpResponse r) override {
        log->push_back(name + ":response");
        co_return r;
    }
    QCoro::Task<HttpResponse> onError(HttpError e) override {
        log->push_back(name + ":error");
        if (!resolve) throw e;
        HttpResponse r;
        // No handler in these tests answers 299, so seeing it proves that the answer came from
        // this interceptor.
        r.statusCode = 299;
        co_return r;
    }
};

TEST_F(HttpClientTest, InterceptorsRunInListOrderAndAFailureCanBeResolved) {
    server.on("GET", "/fail", [](const RecordedRequest&) { return FakeResponse::json({{"error", "no"}}, 400); });
    QStringList log;
    auto client = HttpClient::create();
    client->addInterceptor(std::make_shared<RecordingInterceptor>("a", &log));
    client->addInterceptor(std::make_shared<RecordingInterceptor>("b", &log, true));
    client->addInterceptor(std::make_shared<RecordingInterceptor>("c", &log));
    runTask(client->get(at("/ok")));
    EXPECT_EQ(server.requests().back().header("x-seen"), "c");
    EXPECT_EQ(log, QStringList({"a:request", "b:request", "c:request", "a:response", "b:response", "c:response"}));
    // The client and its log are reused, so the entries of the first call have to go.
    log.clear();
    const HttpResponse resolved = runTask(client->get(at("/fail")));
    EXPECT_EQ(resolved.statusCode, 299);
    // The 400 enters the error path: "a" rethrows, "b" resolves it, and "c" is not asked. The
    // response hooks do not run for the resolved answer either.
    EXPECT_EQ(log, QStringList({"a:request", "b:request", "c:request", "a:error", "b:error"}));
}

TEST_F(HttpClientTest, FailuresAreClassified) {
    server.on("GET", "/slow", [](const RecordedRequest&) {
        auto r = FakeResponse::json({{"ok", true}});
        // Two seconds is longer than both the 200 ms receive limit and the 100 ms before the
        // client is closed, so those events come first.
        r.delay = 2s;
        return r;
    });
    server.on("GET", "/missing", [](const RecordedRequest&) { return FakeResponse::text("gone", 404); });

    // Takes the task by value because running it uses it up. An exception other than HttpError is
    // not caught and fails the test. The casts to int give readable numbers on a mismatch.
    auto expectType = [](QCoro::Task<HttpResponse> task, HttpErrorType type) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& e) {
            EXPECT_EQ(int(e.type), int(type)) << e.message.toStdString();
        }
    };
    net::HttpClientOptions quick;
    quick.receiveTimeout = 200ms;
    expectType(HttpClient::create(quick)->get(at("/slow")), HttpErrorType::ReceiveTimeout);

    try {
        runTask(HttpClient::create()->get(at("/missing")));
        ADD_FAILURE();
    } catch (const HttpError& e) {
        EXPECT_EQ(int(e.type), int(HttpErrorType::BadResponse));
        // A bad response keeps the server's answer; the fatal check protects the dereferences
        // below.
        ASSERT_TRUE(e.response);
        EXPECT_EQ(e.response->statusCode, 404);
        EXPECT_EQ(e.response->body, "gone");
    }

    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // nothing listens, so the connection is refused at once instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl gone(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    expectType(HttpClient::create()->get(gone), HttpErrorType::ConnectionError);

    auto client = HttpClient::create();
    auto pending = client->get(at("/slow"));
    // Fires while the two-second answer is still pending. The lambda holds the shared pointer, so
    // the client stays alive until then.
    QTimer::singleShot(100ms, [client] { client->close(true); });
    expectType(std::move(pending), HttpErrorType::Cancel);
    // Closing is final: a request started afterwards is cancelled too, even on a path that would
    // answer at once.
    expectType(client->get(at("/ok")), HttpErrorType::Cancel);
}

// Whether the server may have acted on a failed request: only a request nothing of which left
// the till is marked as not sent.
TEST_F(HttpClientTest, AFailureTellsARequestThatNeverLeftFromOneThatMayHaveArrived) {
    server.on("POST", "/slow", [](const RecordedRequest&) {
        auto r = FakeResponse::json({{"ok", true}});
        r.delay = 2s;
        return r;
    });
    // Three outcomes stay apart: true for a request that never left, false for one that may have
    // arrived, and an empty value when the call did not fail, which matches neither expectation.
    auto notSentOf = [](QCoro::Task<HttpResponse> task) -> std::optional<bool> {
        try {
            runTask(std::move(task));
        } catch (const HttpError& e) {
            return e.notSent;
        }
        return std::nullopt;
    };
    auto post = [](const QUrl& url) {
        net::RequestOptions r;
        r.method = QStringLiteral("POST");
        r.url = url;
        // Ends in "1000}", the mark the dropping server below waits for, so the two have to change
        // together.
        r.body = R"({"amount": 1000})";
        r.headers.push_back({"Content-Type", "application/json"});
        return r;
    };

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl gone(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    EXPECT_EQ(notSentOf(HttpClient::create()->send(post(gone))), std::optional<bool>(true)) << "refused at the door";

    // Read whole, then the line is cut.
    QTcpServer dropper;
    ASSERT_TRUE(dropper.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&dropper, &QTcpServer::newConnection, &dropper, [&dropper] {
        QTcpSocket* socket = dropper.nextPendingConnection();
        // A request can arrive in several pieces, so the bytes are gathered across signals. The
        // lambda's shared pointer keeps the buffer alive between them.
        auto read = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, read] {
            *read += socket->readAll();
            // Aborting only once the end of the body is in makes sure that the whole request had
            // left before the connection broke.
            if (read->contains("1000}")) socket->abort();
        });
    });
    const QUrl dropping(QStringLiteral("http://127.0.0.1:%1/x").arg(dropper.serverPort()));
    EXPECT_EQ(notSentOf(HttpClient::create()->send(post(dropping))), std::optional<bool>(false)) << "dropped after it was read";

    net::HttpClientOptions quick;
    quick.receiveTimeout = 200ms;
    EXPECT_EQ(notSentOf(HttpClient::create(quick)->send(post(at("/slow")))), std::optional<bool>(false)) << "no answer in time";

    auto client = HttpClient::create();
    client->close(true);
    // The client was closed before the call, so nothing went out and the request may be repeated
    // without the server seeing it twice.
    EXPECT_EQ(notSentOf(client->send(post(at("/slow")))), std::optional<bool>(true)) << "a closed client sends nothing";
}

TEST_F(HttpClientTest, TheApiClientsWaitOneMinuteUnlessTheFactoryIsGivenOtherTimeouts) {
    for (const auto& client : {fx->factory->createApi(), net::createSessionClient(fx->factory, fx->credentials, 1, {}).client}) {
        EXPECT_EQ(client->options().connectTimeout, 60s);
        EXPECT_EQ(client->options().sendTimeout, 60s);
        EXPECT_EQ(client->options().receiveTimeout, 60s);
    }

    server.on("GET", "/held", [](const RecordedRequest&) {
        auto r = FakeResponse::json({{"ok", true}});
        // Three seconds is ten times the 300 ms limit but well under one minute. If the factory
        // ignored its timeouts, the call would succeed and reach the failure line instead of
        // hanging.
        r.delay = 3s;
        return r;
    });
    net::ApiTimeouts quick;
    quick.receive = 300ms;
    auto factory = std::make_shared<net::ApiDioFactory>(fx->device, fx->language, fx->urls, nullptr, quick);
    auto session = net::createSessionClient(factory, fx->credentials, 1, {});
    // Only the receive limit was replaced; the connect limit keeps its one minute.
    EXPECT_EQ(session.client->options().connectTimeout, 60s);
    try {
        runTask(session.client->get(at("/held")));
        ADD_FAILURE() << "the held answer was waited for";
    } catch (const HttpError& e) {
        EXPECT_EQ(int(e.type), int(HttpErrorType::ReceiveTimeout)) << e.message.toStdString();
    }
}

TEST_F(HttpClientTest, LargeAnswersDecodeOffTheCallingThread) {
    std::string big = "[";
    // Builds ["0","1",...,"19999"], with a comma before each element but the first: 148,891 bytes
    // in one array.
    for (int i = 0; i < 20000; ++i) big += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    big += "]";
    const Json small = runTask(net::decodeJson(QByteArray("{\"a\":1}")));
    EXPECT_EQ(small["a"], 1);
    const Json decoded = runTask(net::decodeJson(QByteArray::fromStdString(big)));
    EXPECT_EQ(decoded.size(), 20000u);
    EXPECT_THROW(runTask(net::decodeJson(QByteArray("{nope"))), Json::parse_error);
}

// The decoder builds objects its own way; what it builds, and how it fails, is the library's.
TEST_F(HttpClientTest, DecodedAnswersAreWhatTheLibraryReadsErrorsIncluded) {
    // Valid and broken texts are mixed. The numbers reach the top of the unsigned 64-bit range,
    // 18446744073709551615, which a signed integer cannot hold, and repeated keys test which value
    // the decoder keeps.
    const std::string documents[] = {
        R"({"b":1,"a":[true,false,null],"c":{"z":-5,"y":18446744073709551615,"x":1.5e-3,"w":"\u00e9\"\\n"}})",
        R"({"a":1,"b":2,"a":{"c":3},"d":[],"e":{},"b":[{"a":1,"a":2}]})",  // repeated keys
        R"([[],[[]],{},[{"":0}],"Привет",12345678901234567890,-0.0,1E2])",
        R"("text")",
        "42",
        "null",
        " [1, 2 ,3 ] ",
        R"({"a":)",
        "{nope",
        "[1,]",
        "{} x",
        "1e999",
        "",
        R"({"a":"\ud800"})",
        "[01]",
    };
    for (const auto& text : documents) {
        for (const bool large : {false, true}) {
            // The large form goes over the size that decodes on the background worker.
            std::string doc = text;
            if (large) {
                // "42" becomes [42,42,...,42]. A broken text stays broken inside the array, and
                // the empty text still adds one comma a turn, so the loop ends.
                doc = "[" + text;
                while (doc.size() < std::size_t(net::kBackgroundDecodeThreshold) + 10) doc += "," + text;
                doc += "]";
            }
            std::optional<Json> expected;
            std::string expectedError;
            try {
                // The library's own parse of the same bytes is the reference, so no expected
                // values or error texts are written by hand.
                expected = Json::parse(doc);
            } catch (const Json::exception& e) {
                expectedError = e.what();
            }
            try {
                const Json decoded = runTask(net::decodeJson(QByteArray::fromStdString(doc)));
                // Catches a decoder that accepts what the library rejects, and stops before the
                // empty optional is dereferenced.
                ASSERT_TRUE(expected.has_value()) << text << " should fail with " << expectedError;
                EXPECT_EQ(decoded, *expected) << text;
                // Equality alone is too weak: -0.0 equals 0 and an integer equals the same number
                // as a float, while their printed forms differ.
                EXPECT_EQ(decoded.dump(), expected->dump()) << text;
            } catch (const Json::parse_error& e) {
                // If the library accepted the text, expectedError is empty and the comparison
                // fails, so a needless error is caught here as well.
                EXPECT_EQ(e.what(), expectedError) << text;
            } catch (const Json::out_of_range& e) {
                // A number too large for a double, such as 1e999, is reported by the library with
                // this type and not as a parse error.
                EXPECT_EQ(e.what(), expectedError) << text;
            }
        }
    }
}

// What a sign-in repository does with the typed company name.
QCoro::Task<HttpResponse> signIn(std::shared_ptr<HttpClient> client, std::shared_ptr<net::ApiUrls> urls, QString company) {
    // The address is built before the client is touched, so a name that is turned down throws out
    // of the coroutine and postJson is not reached.
    const QUrl url(net::ApiUrls::join(urls->baseUrlFor(company), QStringLiteral("/v1/auth/login")));
    Json body = Json::object();
    body["password"] = "secret";
    co_return co_await client->postJson(url, std::move(body));
}

TEST_F(HttpClientTest, AMaliciousCompanyNameSendsNoRequest) {
    fx->config->env = ServerEnvironment::production;
    auto client = fx->factory->createApi();
    // Placed in a host name, "/" would end the host, "@" would turn the part before it into user
    // info, and "#" would start a fragment. Each could send the password to another host.
    for (const QString& name : QStringList{"evil.example/", "a@b", "x#y"}) {
        EXPECT_THROW(runTask(signIn(client, fx->urls, name)), InvalidCompanyDomainException) << name.toStdString();
    }
    // Gives a request that was started by mistake time to reach the server; an immediate check
    // could miss it.
    pumpEvents(50ms);
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
}  // namespace tovix::test
