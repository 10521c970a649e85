#include "core/services/logging/network_log_sanitizer.h"

#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovix {
namespace {

struct Custom {};

QString repeat(char c, int n) { return QString(n, QLatin1Char(c)); }

std::exception_ptr thrown(auto value) {
    try {
        throw value;
    } catch (...) {
        return std::current_exception();
    }
}

TEST(NetworkLogSanitizer, SafeErrorTextFollowsTheErrorsKindAndIsBounded) {
    const QString source = repeat('s', 5000);
    const QString formatWhole = QStringLiteral("FormatException: bad json: ") + repeat('s', 2048) + QStringLiteral("… [truncated]");
    net::RequestOptions request;
    net::HttpResponse notFound;
    notFound.statusCode = 404;
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"text of the limit", thrown(repeat('a', 2048)), repeat('a', 2048)},
        {"text over the limit", thrown(repeat('a', 2049)), repeat('a', 2048) + QStringLiteral("… [truncated]")},
        {"format error with a long source", thrown(FormatException(QStringLiteral("bad json"), source)),
         formatWhole.left(2048) + QStringLiteral("… [truncated]")},
        {"format error without source", thrown(FormatException(QStringLiteral("bad"))), QStringLiteral("FormatException: bad")},
        {"standard exception", thrown(std::runtime_error("disk full")), QStringLiteral("disk full")},
        {"http error with a response",
         thrown(net::HttpError(net::HttpErrorType::BadResponse, request, notFound)),
         QStringLiteral("HTTP badResponse (status 404)")},
        {"http error without a response",
         thrown(net::HttpError(net::HttpErrorType::ConnectionError, request, std::nullopt, QStringLiteral("refused"))),
         QStringLiteral("HTTP connectionError (status none): refused")},
        {"neither exception nor text", thrown(42), QStringLiteral("int (details omitted)")},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkLogSanitizer::safeError(c.error), c.expected) << c.name;

    EXPECT_TRUE(NetworkLogSanitizer::safeError(thrown(Custom{})).endsWith(QStringLiteral("Custom (details omitted)")));
    EXPECT_TRUE(NetworkLogSanitizer::safeError(thrown(nlohmann::json::parse_error::create(101, 1, "oops", nullptr)))
                    .startsWith(QStringLiteral("FormatException: ")));
}

TEST(NetworkLogSanitizer, CredentialsInErrorTextsAreOmitted) {
    struct Case {
        QString text;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Authorization: Bearer abc.def-1"), QStringLiteral("Authorization: [omitted]")},
        {QStringLiteral("sent authorization=Basic dXNlcjpwYXNz then"), QStringLiteral("sent authorization=[omitted] then")},
        {QStringLiteral("GET /x?access_token=abc&shop=1 failed"), QStringLiteral("GET /x?access_token=[omitted]&shop=1 failed")},
        {QStringLiteral("{\"refresh_token\": \"r1\", \"id\": 5}"), QStringLiteral("{\"refresh_token\": \"[omitted]\", \"id\": 5}")},
        {QStringLiteral("body {\"login\":\"cashier\",\"password\":\"hunter2\"}"),
         QStringLiteral("body {\"login\":\"cashier\",\"password\":\"[omitted]\"}")},
        {QStringLiteral("fiscal answer {\"token\":\"f-123\",\"ok\":false}"),
         QStringLiteral("fiscal answer {\"token\":\"[omitted]\",\"ok\":false}")},
        {QStringLiteral("header Platform-Id: 77"), QStringLiteral("header Platform-Id: [omitted]")},
        {QStringLiteral("retry with bearer eyJhbGciOi.x.y"), QStringLiteral("retry with Bearer [omitted]")},
        {QStringLiteral("tokens=3 and id_token_count=1"), QStringLiteral("tokens=3 and id_token_count=1")},
        {QStringLiteral("login rejected: password='hunter 2'"), QStringLiteral("login rejected: password=[omitted]")},
        {QStringLiteral(R"(answer {"data":"{\"token\":\"f-1\",\"ok\":1}"})"),
         QStringLiteral(R"(answer {"data":"{\"token\":\"[omitted]\",\"ok\":1}"})")},
        {QStringLiteral(R"(raw {\"tovixRefreshToken\": 77})"), QStringLiteral(R"(raw {\"tovixRefreshToken\": \"[omitted]\"})")},
        {QStringLiteral("stored tovixAccessToken: abc"), QStringLiteral("stored tovixAccessToken: [omitted]")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkLogSanitizer::safeError(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(NetworkLogSanitizer::safeError(thrown(std::runtime_error(c.text.toStdString()))), c.expected);
    }
    // What the application log writes goes through the same text.
    EXPECT_EQ(LogError(std::runtime_error("password=123")).safeText(), QStringLiteral("password=[omitted]"));
    EXPECT_EQ(LogError(QStringLiteral("token: abc")).safeText(), QStringLiteral("token: [omitted]"));
    EXPECT_EQ(LogError(thrown(std::runtime_error("Authorization=x"))).safeText(), QStringLiteral("Authorization=[omitted]"));
}

TEST(NetworkLogSanitizer, UrlQueryCredentialsAreOmittedAndLongUrlsDropped) {
    struct Case {
        QString url;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("wss://api.example.test/ws?Authorization=Bearer%20abc&shop=1"),
         QStringLiteral("wss://api.example.test/ws?Authorization=[omitted]&shop=1")},
        {QStringLiteral("https://h.test/a?authorization=x"), QStringLiteral("https://h.test/a?authorization=[omitted]")},
        {QStringLiteral("https://h.test/a?access_token=a&refresh_token=b&password=c&token=d#frag"),
         QStringLiteral("https://h.test/a?access_token=[omitted]&refresh_token=[omitted]&password=[omitted]&token=[omitted]#frag")},
        {QStringLiteral("https://h.test/a?tokenless=1"), QStringLiteral("https://h.test/a?tokenless=1")},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkLogSanitizer::url(QUrl(c.url)), c.expected) << c.url.toStdString();

    EXPECT_FALSE(NetworkLogSanitizer::url(QUrl(QStringLiteral("https://u:secret@h.test/x"))).contains(QStringLiteral("secret")));
    const QString base = QStringLiteral("https://h.test/?q=");
    EXPECT_EQ(NetworkLogSanitizer::url(base + repeat('a', 2048 - int(base.size()))).size(), 2048);
    EXPECT_EQ(NetworkLogSanitizer::url(base + repeat('a', 2049 - int(base.size()))), QStringLiteral("[URL omitted: length limit]"));
}

TEST(NetworkLogSanitizer, HeaderAndBodyCredentialsAreOmittedWhereverTheyStand) {
    const Json headers = {{"authorization", "Bearer abc"}, {"Accept", "application/json"}, {"platform-id", "p1"}};
    const Json capturedHeaders = NetworkLogSanitizer::headers(headers);
    EXPECT_EQ(capturedHeaders["value"],
              (Json{{"authorization", "[omitted]"}, {"Accept", "application/json"}, {"platform-id", "[omitted]"}}));
    EXPECT_FALSE(capturedHeaders["truncated"].get<bool>());

    const Json body = {{"login", "cashier"},
                       {"Password", "hunter2"},
                       {"session", {{"access_token", "a"}, {"refresh_token", "r"}}},
                       {"receipts", Json::array({{{"token", "fiscal"}, {"sum", 5}}})}};
    const Json captured = NetworkLogSanitizer::snapshot(body);
    EXPECT_EQ(captured["value"], (Json{{"login", "cashier"},
                                       {"Password", "[omitted]"},
                                       {"session", {{"access_token", "[omitted]"}, {"refresh_token", "[omitted]"}}},
                                       {"receipts", Json::array({{{"token", "[omitted]"}, {"sum", 5}}})}}));
    EXPECT_EQ(captured["capturedBytes"].get<std::size_t>(), captured["value"].dump().size());
    EXPECT_TRUE(captured["originalBytes"].is_null());
    EXPECT_FALSE(captured.contains("reason"));
}

Json nested(int levels) {
    Json value = 1;
    for (int i = 0; i < levels; ++i) value = Json{{"n", value}};
    return value;
}

TEST(NetworkLogSanitizer, CaptureBoundsAreHonoured) {
    Json wide = Json::object();
    Json longList = Json::array();
    for (int i = 0; i < 40; ++i) {
        wide["k" + std::to_string(i)] = i;
        longList.push_back(i);
    }
    const Json wideCapture = NetworkLogSanitizer::snapshot(wide);
    EXPECT_EQ(wideCapture["value"].size(), 32u);
    EXPECT_TRUE(wideCapture["truncated"].get<bool>());
    EXPECT_EQ(wideCapture["reason"], "capture limit");
    EXPECT_EQ(NetworkLogSanitizer::snapshot(longList)["value"].size(), 32u);

    const Json deep = NetworkLogSanitizer::snapshot(nested(6));
    EXPECT_TRUE(deep["value"]["n"]["n"]["n"]["n"]["n"]["n"].is_null());
    EXPECT_TRUE(deep["truncated"].get<bool>());
    const Json shallow = NetworkLogSanitizer::snapshot(nested(5));
    EXPECT_EQ(shallow["value"]["n"]["n"]["n"]["n"]["n"], 1);
    EXPECT_FALSE(shallow["truncated"].get<bool>());

    const Json longText = NetworkLogSanitizer::snapshot(Json(std::string(600, 'x')));
    EXPECT_EQ(longText["value"], "[text omitted]");
    EXPECT_TRUE(longText["truncated"].get<bool>());

    const Json twoValues = {{"a", std::string(500, 'a')}, {"b", std::string(500, 'b')}};
    const Json headerCapture = NetworkLogSanitizer::headers(twoValues);
    EXPECT_EQ(headerCapture["value"]["a"], std::string(500, 'a'));
    EXPECT_TRUE(headerCapture["value"]["b"].is_null());
    EXPECT_TRUE(headerCapture["truncated"].get<bool>());

    const Json longKey = NetworkLogSanitizer::snapshot(Json{{std::string(81, 'k'), 1}, {"ok", 2}});
    EXPECT_EQ(longKey["value"], (Json{{"ok", 2}}));
    EXPECT_TRUE(longKey["truncated"].get<bool>());

    const Json binary = NetworkLogSanitizer::snapshot(QByteArray(10000, '\x01'));
    EXPECT_EQ(binary["value"], (Json{{"kind", "binary"}, {"bytes", 10000}}));
    EXPECT_EQ(binary["originalBytes"], 10000);
    EXPECT_FALSE(binary["truncated"].get<bool>());
    const Json jsonBinary = NetworkLogSanitizer::snapshot(Json::binary({1, 2, 3}));
    EXPECT_EQ(jsonBinary["value"], (Json{{"kind", "binary"}, {"bytes", 3}}));
    EXPECT_EQ(jsonBinary["originalBytes"], 3);

    EXPECT_EQ(NetworkLogSanitizer::snapshot(Json(std::nan("")))["value"], "[non-finite]");
    EXPECT_EQ(NetworkLogSanitizer::snapshot(Json(std::numeric_limits<double>::infinity()))["value"], "[non-finite]");
    EXPECT_EQ(NetworkLogSanitizer::snapshot(Json(2.5))["value"], 2.5);

    // However large the body, at most 128 values are visited.
    Json many = Json::array();
    for (int i = 0; i < 30; ++i) many.push_back(Json::array({1, 2, 3, 4, 5, 6, 7, 8}));
    const Json manyCapture = NetworkLogSanitizer::snapshot(many, 100000);
    std::size_t values = 1;
    for (const auto& inner : manyCapture["value"]) values += 1 + inner.size();
    EXPECT_LE(values, 128u);
    EXPECT_TRUE(manyCapture["truncated"].get<bool>());
}

}  // namespace
}  // namespace tovix
