#include "core/services/logging/diagnostic_window_lifecycle.h"

#include "core/async/async.h"

#include "coro_test.h"

namespace tovix {
namespace {

using namespace std::chrono_literals;
using test::runTask;

TEST(DiagnosticWindowLifecycle, ClosingTwiceQuicklyFlushesAndDestroysOnce) {
    int flushes = 0;
    int destroyed = 0;
    DiagnosticWindowLifecycle lifecycle(
        [&]() -> QCoro::Task<bool> {
            ++flushes;
            co_await async::delay(20ms);
            co_return true;
        },
        [&] { ++destroyed; });
    auto first = lifecycle.onWindowClose();
    auto second = lifecycle.onWindowClose();
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(destroyed, 1);
    // An exit asked for while closing does not flush again.
    EXPECT_TRUE(runTask(lifecycle.didRequestAppExit()));
    EXPECT_EQ(flushes, 1);
}

TEST(DiagnosticWindowLifecycle, AFailingFlushStillClosesAndAnExitFlushes) {
    int destroyed = 0;
    DiagnosticWindowLifecycle failing([]() -> QCoro::Task<bool> { throw std::runtime_error("disk"); co_return false; },
                                      [&] { ++destroyed; });
    EXPECT_THROW(runTask(failing.onWindowClose()), std::runtime_error);
    EXPECT_EQ(destroyed, 1);

    int flushes = 0;
    DiagnosticWindowLifecycle exiting([&]() -> QCoro::Task<bool> { ++flushes; co_return true; }, [] {});
    EXPECT_TRUE(runTask(exiting.didRequestAppExit()));
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(exiting.isClosing());
}

}  // namespace
}  // namespace tovix
