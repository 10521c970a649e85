#include "core/network/interceptors/service_health.h"

#include "core/async/async.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using net::ServiceHealth;

// What a page that re-reads on the health's calls is told, for a run of request outcomes
// (a status, or 0 for a request that got no answer).
TEST(ServiceHealth, TellsItsWatchersWhenAnAnswerEndsFailures) {
    struct Case {
        const char* name;
        std::vector<int> outcomes;
        std::vector<bool> told;
        bool answering;
    };
    const std::vector<Case> cases = {
        {"answers only", {200, 404, 200}, {}, true},
        {"one failure, then an answer", {503, 200}, {true}, true},
        {"two failures without an answer", {503, 0}, {}, true},
        {"an outage and its end", {503, 0, 502, 401, 200}, {false, true}, true},
        {"a second outage", {0, 0, 0, 200, 503, 503, 503}, {false, true, false}, false},
    };
    for (const auto& c : cases) {
        ServiceHealth health;
        std::vector<bool> told;
        auto watching = health.onChange([&](bool answering) { told.push_back(answering); });
        for (int outcome : c.outcomes) {
            if (outcome == 0) {
                health.unanswered();
            } else {
                health.answered(outcome);
            }
        }
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(health.isAnswering(), c.answering) << c.name;
    }
}

// One path that keeps failing while the others answer: its page is told again later, not on
// every answer.
TEST(ServiceHealth, TellsOfAnswersAfterFailuresAtMostOncePerWindowAndLaterRatherThanNever) {
    ServiceHealth health(ServiceHealth::Rules{.failuresInARow = 3, .failingFor = 150ms});
    std::vector<bool> told;
    auto watching = health.onChange([&](bool answering) { told.push_back(answering); });
    health.answered(503);
    health.answered(200);
    EXPECT_EQ(told, std::vector<bool>{true});
    health.answered(503);
    health.answered(200);
    health.answered(500);
    health.answered(200);
    EXPECT_EQ(told, std::vector<bool>{true}) << "held back within the window";
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }, 5s));
    EXPECT_EQ(told, (std::vector<bool>{true, true}));
}

// After an outage the screens say the service serves only once every path that failed has
// answered again: the first answer (the probe's, another path's) is enough to read again, not
// to say that the saved sales are being sent. A path that failed once and was never asked again
// is forgotten after a while; one asked again after failing (a download's, the queue's) only
// after much longer.
TEST(ServiceHealth, ServesAgainOnlyOnceEveryPathThatFailedHasAnsweredAgain) {
    struct Step {
        const char* path;
        int status;            // 0: no answer
        int laterSeconds = 0;  // the clock moves on first
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool answering;
        bool serving;
        std::vector<bool> told;  // what the notice's watch heard
    };
    const char* orders = "/api/v2/order-by-date-with-items/cache";
    const char* time = "/api/v1/system/current-utc-time";
    const std::vector<Case> cases = {
        {"the probe answers while the sales download still gets 503",
         {{orders, 503}, {orders, 503}, {orders, 503}, {time, 200}},
         true,
         false,
         {false}},
        {"the sales download answers again", {{orders, 503}, {orders, 503}, {orders, 503}, {time, 200}, {orders, 200}}, true, true, {false, true}},
        {"refused connections, then every path answers", {{orders, 0}, {time, 0}, {orders, 0}, {time, 200}, {orders, 200}}, true, true, {false, true}},
        {"an answer below 500 is an answer", {{orders, 503}, {orders, 502}, {orders, 503}, {orders, 404}}, true, true, {false, true}},
        {"one path fails between answers: no outage, nothing said", {{orders, 503}, {time, 200}, {orders, 503}, {time, 200}}, true, true, {}},
        {"a path asked once in the outage is forgotten after a minute",
         {{orders, 503}, {orders, 503}, {"/api/v1/order/42", 503}, {time, 200}, {orders, 200}, {time, 200, 61}},
         true,
         true,
         {false, true}},
        {"a path asked again after failing holds on past that minute",
         {{orders, 503}, {orders, 503}, {orders, 503}, {time, 200}, {time, 200, 61}},
         true,
         false,
         {false}},
        {"even that one is forgotten once nobody asked for longer than any backoff",
         {{orders, 503}, {orders, 503}, {orders, 503}, {time, 200}, {time, 200, 1201}},
         true,
         true,
         {false, true}},
        {"a new outage while one path holds on", {{orders, 503}, {orders, 503}, {orders, 503}, {time, 200}, {time, 0}, {time, 0}, {time, 0}}, false, false, {false}},
    };
    for (const auto& c : cases) {
        ServiceHealth::Clock::time_point now{};
        ServiceHealth health(ServiceHealth::Rules{}, [&] { return now; });
        std::vector<bool> told;
        auto watching = health.onServingChange([&](bool serving) { told.push_back(serving); });
        for (const auto& step : c.steps) {
            now += std::chrono::seconds(step.laterSeconds);
            const QString path = QString::fromLatin1(step.path);
            if (step.status == 0) {
                health.unanswered(path);
            } else {
                health.answered(step.status, path);
            }
        }
        EXPECT_EQ(health.isAnswering(), c.answering) << c.name;
        EXPECT_EQ(health.isServing(), c.serving) << c.name << ": " << health.failingPaths().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(told, c.told) << c.name;
    }
}

// Only the paths the rule names hold the return back: here the writes and one download's read,
// not a page's read that failed twice.
TEST(ServiceHealth, OnlyThePathsOfTheRuleHoldTheReturnBack) {
    const QString download = QStringLiteral("/api/v1/user-self");
    const QString page = QStringLiteral("/api/v1/cashbox-current-status");
    const QString upload = QStringLiteral("/api/v2/order-offline");
    struct Case {
        const char* name;
        QString path;
        QString method;
        bool serving;  // once the probe answered
    };
    const Case cases[] = {
        {"a page's read", page, QStringLiteral("GET"), true},
        {"a download's read", download, QStringLiteral("GET"), false},
        {"the queue's send", upload, QStringLiteral("POST"), false},
    };
    for (const auto& c : cases) {
        ServiceHealth health;
        health.holdOn([&](const QString& method, const QString& path) { return method != QLatin1String("GET") || path == download; });
        for (int i = 0; i < 3; ++i) health.answered(503, c.path, c.method);
        ASSERT_FALSE(health.isAnswering()) << c.name;
        health.answered(200, QStringLiteral("/api/v1/system/current-utc-time"));
        EXPECT_EQ(health.isServing(), c.serving) << c.name;
        health.answered(200, c.path, c.method);
        EXPECT_TRUE(health.isServing()) << c.name << ": its own answer";
    }
}

// The path nobody asks again is forgotten by itself, with no other answer to wait for.
TEST(ServiceHealth, APathNobodyAsksAgainStopsHoldingTheServiceBackByItself) {
    ServiceHealth health(ServiceHealth::Rules{.failuresInARow = 2, .failingFor = 10s, .forgetFailedOnceAfter = 150ms, .forgetRetriedAfter = 150ms});
    health.answered(503, QStringLiteral("/a"));
    health.answered(503, QStringLiteral("/b"));
    health.answered(200, QStringLiteral("/b"));
    ASSERT_TRUE(health.isAnswering());
    EXPECT_FALSE(health.isServing());
    ASSERT_TRUE(waitUntil([&] { return health.isServing(); }, 5s));
    EXPECT_TRUE(health.failingPaths().isEmpty());
}

TEST(ServiceHealth, AsksTheServiceWhileFailingOneRequestAtATimeAndStopsAtTheFirstAnswer) {
    ServiceHealth health;
    int asks = 0;
    int inFlight = 0;
    int mostAtOnce = 0;
    // Each ask outlasts several intervals; the third one is answered, as the interceptor reports it.
    health.probeWith(
        [&]() -> QCoro::Task<void> {
            ++asks;
            mostAtOnce = std::max(mostAtOnce, ++inFlight);
            co_await async::delay(60ms);
            --inFlight;
            if (asks < 3) {
                health.answered(503);
            } else {
                health.answered(200);
            }
        },
        15ms);
    EXPECT_FALSE(health.isProbing()) << "nothing failed, nothing to ask";

    health.unanswered();
    EXPECT_TRUE(health.isProbing());
    ASSERT_TRUE(waitUntil([&] { return !health.isProbing(); }, 5s)) << "asks=" << asks;
    EXPECT_EQ(asks, 3);
    EXPECT_EQ(mostAtOnce, 1) << "never two asks at once";
    EXPECT_TRUE(health.isAnswering());
    EXPECT_FALSE(health.isFailing());

    // The next failure asks again.
    health.answered(502);
    EXPECT_TRUE(health.isProbing());
    ASSERT_TRUE(waitUntil([&] { return asks == 4 && !health.isProbing(); }, 5s)) << "asks=" << asks;
}

}  // namespace
}  // namespace tovix::test
