/*
 * Runs the coroutine helpers against real timers and pool threads, and checks what their callers
 * get back. A test builds a scenario coroutine, drives it to its end with runTask on the test
 * thread and then looks at the result and at locals which the scenario changed through references.
 * Calls that must overlap are started first and awaited afterwards, since a QCoro task begins to
 * run when it is called. Timing checks leave wide gaps, such as a 10 s wait that must end within 5
 * s, so a slow machine does not upset them.
 */
#include "core/async/async.h"
#include "core/async/pool_writes.h"
#include "core/async/time_limit.h"

#include "coro_test.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace tovix::async {
namespace {

using namespace std::chrono_literals;
using test::runTask;

QCoro::Task<int> after(std::chrono::milliseconds ms, int value) {
    co_await delay(ms);
    co_return value;
}

TEST(SingleFlight, ConcurrentCallersShareOneRunAndALaterCallStartsAnew) {
    SingleFlight<int> flight;
    int runs = 0;
    // The count is read after the wait: one shared run gives 1 * 10 = 10. Had each of the three
    // callers started its own run, runs would be 3 by then and the results 30.
    auto op = [&]() -> QCoro::Task<int> {
        ++runs;
        co_await delay(30ms);
        co_return runs * 10;
    };
    auto all = [&]() -> QCoro::Task<std::vector<int>> {
        // The three calls come before the first co_await, so b and c arrive while the run of a is
        // still in its 30 ms wait. Awaiting each call before making the next would give three
        // separate runs.
        auto a = flight.run(op);
        auto b = flight.run(op);
        auto c = flight.run(op);
        std::vector<int> out;
        out.push_back(co_await std::move(a));
        out.push_back(co_await std::move(b));
        out.push_back(co_await std::move(c));
        co_return out;
    };
    EXPECT_EQ(runTask(all()), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(flight.isRunning());
    // Nothing is pending any more, so op runs a second time and returns 2 * 10.
    EXPECT_EQ(runTask(flight.run(op)), 20);
}

TEST(SingleFlight, FailureReachesEveryWaiterAndClearsThePendingRun) {
    SingleFlight<void> flight;
    auto failing = []() -> QCoro::Task<void> {
        co_await delay(10ms);
        throw std::runtime_error("boom");
    };
    auto both = [&]() -> QCoro::Task<int> {
        auto a = flight.run(failing);
        auto b = flight.run(failing);
        int failures = 0;
        // Each await has its own try; with a shared one, the exception from a would skip the await
        // of b and the count would stop at 1.
        try {
            co_await std::move(a);
        } catch (const std::runtime_error&) { ++failures; }
        try {
            co_await std::move(b);
        } catch (const std::runtime_error&) { ++failures; }
        co_return failures;
    };
    EXPECT_EQ(runTask(both()), 2);
    EXPECT_FALSE(flight.isRunning());
}

TEST(SequentialChain, RunsInCallOrderAndAFailedLinkDoesNotStopTheNext) {
    SequentialChain chain;
    std::vector<QString> log;
    auto link = [&](QString name, std::chrono::milliseconds ms, bool fail) {
        // The parameters are captured by value because link returns before a queued run has
        // started. The log is captured by reference and outlives the runs.
        return chain.enqueue<void>([&log, name, ms, fail]() -> QCoro::Task<void> {
            log.push_back(name + QStringLiteral(" start"));
            co_await delay(ms);
            log.push_back(name + QStringLiteral(" end"));
            if (fail) throw std::runtime_error("link failed");
        });
    };
    auto scenario = [&]() -> QCoro::Task<bool> {
        // The waits get shorter from a to c. Run side by side, c would end first and a last, so
        // the expected log can come about only if each link waits for the one before.
        auto a = link(QStringLiteral("a"), 40ms, false);
        auto b = link(QStringLiteral("b"), 5ms, true);
        auto c = link(QStringLiteral("c"), 1ms, false);
        co_await std::move(a);
        bool bFailed = false;
        try {
            co_await std::move(b);
        } catch (const std::runtime_error&) { bFailed = true; }
        co_await std::move(c);
        co_return bFailed;
    };
    EXPECT_TRUE(runTask(scenario()));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"),
                                         QStringLiteral("b end"), QStringLiteral("c start"), QStringLiteral("c end")}));
}

// queue() returns while the write before still runs; writes keep their order. A failure stops
// the writes after it and comes out of drain().
TEST(PoolWrites, QueueLetsTheCallerGoOnWhileWritesRunInOrder) {
    // Holds the write of "a" on its pool thread until the scenario sets it, which makes the
    // overlap certain instead of a matter of timing.
    std::atomic<bool> release{false};
    std::mutex guard;
    std::vector<QString> log;
    PoolWrites<QString> writes(
        [&](QString name) {
            if (name == QStringLiteral("a"))
                while (!release) QThread::msleep(1);
            {
                // The log is filled on pool threads and read by the scenario while writes may
                // still run, so both sides take the lock.
                std::lock_guard lock(guard);
                log.push_back(name);
            }
            if (name == QStringLiteral("b")) throw std::runtime_error("b failed");
        },
        2);
    auto scenario = [&]() -> QCoro::Task<std::pair<bool, bool>> {
        auto a = writes.queue(QStringLiteral("a"));
        co_await std::move(a);
        auto b = writes.queue(QStringLiteral("b"));
        co_await std::move(b);
        // Write a is still held here, so an empty log shows that both queue() calls came back
        // before it was done. If queue() waited for its own write, the scenario would hang,
        // because release is set further down.
        bool wentOn = false;
        {
            std::lock_guard lock(guard);
            wentOn = log.empty();
        }
        release = true;
        bool failed = false;
        // The failure of b is accepted from the third queue() as well as from drain(), as it
        // depends on timing how far b has got by then.
        try {
            auto c = writes.queue(QStringLiteral("c"));
            co_await std::move(c);
            auto draining = writes.drain();
            co_await std::move(draining);
        } catch (const std::runtime_error&) {
            failed = true;
        }
        co_return std::pair{wentOn, failed};
    };
    const auto [wentOn, failed] = runTask(scenario());
    EXPECT_TRUE(wentOn);
    EXPECT_TRUE(failed);
    // The name is logged before the throw, so b is in the log although it failed, while c never
    // ran.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(Delay, ElapsesOrIsCancelledFromAnotherThread) {
    EXPECT_TRUE(runTask(delay(5ms)));

    CancelToken token;
    // The thread holds a copy of the token, so this also checks that a cancel through one copy
    // reaches the delay that was given another.
    std::thread canceller([token] {
        std::this_thread::sleep_for(20ms);
        token.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(delay(10s, token)));
    EXPECT_LT(clock.elapsed(), 5000);
    // A std::thread that is still joinable when destroyed ends the program.
    canceller.join();

    // No cancel follows the start of this delay, so it has to notice the token's state by itself
    // or it would last the full 10 s.
    CancelToken already;
    already.cancel();
    EXPECT_FALSE(runTask(delay(10s, already)));
}

QCoro::Task<void> failAfter(std::chrono::milliseconds ms) {
    co_await delay(ms);
    throw std::runtime_error("refused");
}

TEST(WithTimeLimit, HandsOnTheResultOrTheFailureAndGivesUpOnceTheLimitPasses) {
    EXPECT_EQ(runTask(withTimeLimit(after(5ms, 7), 5s)), 7);
    EXPECT_THROW(runTask(withTimeLimit(failAfter(5ms), 5s)), std::runtime_error);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(runTask(withTimeLimit(after(10s, 1), 50ms)), TimeLimitExceeded);
    EXPECT_LT(clock.elapsed(), 5000);
    // Work that ran over still ends; its late result goes nowhere.
    auto late = std::make_shared<std::atomic<bool>>(false);
    // The flag is a parameter, not a capture: the coroutine frame then owns a share of it and can
    // still write it after the caller has given up at 10 ms.
    auto flagging = [](std::shared_ptr<std::atomic<bool>> flag) -> QCoro::Task<void> {
        co_await delay(100ms);
        *flag = true;
    };
    EXPECT_THROW(runTask(withTimeLimit(flagging(late), 10ms)), TimeLimitExceeded);
    // Keeps the event loop going well past the 100 ms the abandoned work needs to set its flag.
    runTask(delay(300ms));
    EXPECT_TRUE(*late);
}

TEST(RunInPool, ReturnsResultOnCallerThreadAndCarriesExceptions) {
    QThread* caller = QThread::currentThread();
    std::atomic<QThread*> worker{nullptr};
    auto scenario = [&]() -> QCoro::Task<std::pair<int, bool>> {
        int v = co_await runInPool([&] {
            worker = QThread::currentThread();
            return 41 + 1;
        });
        // Read after the co_await, so it tells on which thread the coroutine was resumed.
        const bool backOnCaller = QThread::currentThread() == caller;
        co_return std::pair{v, backOnCaller};
    };
    auto [value, backOnCaller] = runTask(scenario());
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(backOnCaller);
    EXPECT_NE(worker.load(), caller);

    EXPECT_THROW(runTask(runInPool([]() -> int { throw std::invalid_argument("bad"); })), std::invalid_argument);
}

TEST(RunInPool, ItsResultIsHandedOverWithoutACopy) {
    struct Counted {
        // Copies share one counter and add to it, while the defaulted moves leave it alone. The
        // number therefore survives every hand-over, and a single copy on the way from the pool
        // would make the result 1.
        std::shared_ptr<std::atomic<int>> copies = std::make_shared<std::atomic<int>>(0);
        Counted() = default;
        Counted(const Counted& o) : copies(o.copies) { ++*copies; }
        Counted(Counted&&) = default;
        Counted& operator=(const Counted& o) {
            copies = o.copies;
            ++*copies;
            return *this;
        }
        Counted& operator=(Counted&&) = default;
    };
    auto scenario = []() -> QCoro::Task<int> {
        Counted got = co_await runInPool([] { return Counted(); });
        co_return got.copies->load();
    };
    EXPECT_EQ(runTask(scenario()), 0);
}

TEST(Completer, ManyWaitersAndOnlyTheFirstCompletionCounts) {
    Completer<int> c;
    // Takes the completer by value, so each waiter's frame holds its own copy; the copies must
    // share one completion for both to wake.
    auto waiter = [](Completer<int> c) -> QCoro::Task<int> { co_return co_await c.wait(); };
    auto scenario = [&]() -> QCoro::Task<int> {
        auto a = waiter(c);
        auto b = waiter(c);
        // Fires after both waiters have begun to wait. The 4 is refused, so each waiter gets 3 and
        // the sum is 6.
        QTimer::singleShot(5, [c]() mutable {
            EXPECT_TRUE(c.complete(3));
            EXPECT_FALSE(c.complete(4));
        });
        co_return co_await std::move(a) + co_await std::move(b);
    };
    EXPECT_EQ(runTask(scenario()), 6);
    EXPECT_EQ(runTask(after(1ms, 9)), 9);
}

}  // namespace
}  // namespace tovix::async
