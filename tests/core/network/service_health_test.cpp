#include "core/network/interceptors/service_health.h"

#include "core/async/async.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using net::ServiceHealth;

// What a page that re-reads on the health's calls is told, for a run of request outcomes
// (a status, 0 for a request that got no answer, -1 for the reset of a session's end or start).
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
        {"an outage forgotten by a reset", {503, 0, 503, -1}, {false, true}, true},
        {"failures before a reset count for nothing after it", {503, 503, -1, 503}, {}, true},
        {"a reset with nothing failed says nothing", {200, -1}, {}, true},
    };
    for (const auto& c : cases) {
        ServiceHealth health;
        std::vector<bool> told;
        auto watching = health.onChange([&](bool answering) { told.push_back(answering); });
        for (int outcome : c.outcomes) {
            if (outcome == -1) {
                health.reset();
            } else if (outcome == 0) {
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
