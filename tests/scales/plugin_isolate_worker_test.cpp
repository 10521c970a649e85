// The worker protocol between a UI-thread owner and its worker thread: numbered requests, the
// events stream, one command at a time, the ready handshake and the worker's end.

#include "core/services/plugin_isolate_worker.h"

#include "coro_test.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tovix {
namespace {

using test::runTask;

// Echoes its arguments, logs on "log", sleeps on "sleep", fails on "fail", ends on "close".
class EchoCore final : public IsolateCore {
public:
    explicit EchoCore(std::function<void(QString)> log) : log_(std::move(log)) {}
    // A method without a branch of its own, such as "echo" or "close", falls through to the last
    // line and gets its arguments back. "sleep" and "log" end there too, once their effect is
    // done, so their replies also carry a result.
    QCoro::Task<QVariant> handle(QString method, QVariantMap args) override {
        // The wait suspends the coroutine and leaves the thread's event loop free. A second
        // command could therefore start during it unless the worker holds that command back, which
        // is what the ordering test relies on.
        if (method == QLatin1String("sleep")) co_await QCoro::sleepFor(std::chrono::milliseconds(args.value(QStringLiteral("ms")).toInt()));
        if (method == QLatin1String("log")) log_(args.value(QStringLiteral("text")).toString());
        if (method == QLatin1String("fail")) throw std::runtime_error("it failed");
        // True means the handler runs on a thread other than the application's.
        if (method == QLatin1String("thread")) co_return QVariant(QThread::currentThread() != QCoreApplication::instance()->thread());
        co_return QVariant(args);
    }
    // Rethrowing is how the type behind an exception_ptr is recovered. What does not derive from
    // std::exception is not caught here and leaves the function.
    QVariantMap serializeError(std::exception_ptr error) const override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return {{QStringLiteral("kind"), QStringLiteral("unknown")}, {QStringLiteral("message"), QString::fromStdString(e.what())}};
        }
    }

private:
    std::function<void(QString)> log_;
};

// The bootstrap map selects how the start goes: "refuse" throws before a core exists, "hang"
// delays it, and otherwise the log callback moves into the new core.
std::unique_ptr<IsolateCore> echoMain(const QVariantMap& bootstrap, std::function<void(QString)> log) {
    if (bootstrap.value(QStringLiteral("refuse")).toBool()) throw StateError("Invalid worker bootstrap");
    // This blocks the thread instead of suspending, so no ready report can go out for 600 ms, well
    // past the 100 ms limit that the timeout test passes.
    if (bootstrap.value(QStringLiteral("hang")).toBool()) QThread::msleep(600);
    return std::make_unique<EchoCore>(std::move(log));
}

// Runs the spawn to its end, so a caller gets a worker that has reported ready, or the spawn's
// exception. The limit bounds the wait for that report.
std::shared_ptr<PluginIsolateWorker> spawnEcho(QVariantMap bootstrap = {}, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    return runTask(PluginIsolateWorker::spawn(&echoMain, QStringLiteral("Echo"), std::move(bootstrap), PluginIsolateWorker::Texts{}, limit));
}

TEST(PluginIsolateWorker, NumbersRequestsAndMatchesRepliesOnTheWorkerThread) {
    auto worker = spawnEcho();
    const auto first = runTask(worker->request(QStringLiteral("echo"), {{QStringLiteral("a"), 1}}));
    EXPECT_EQ(first.value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(first.value(QStringLiteral("result")).toMap().value(QStringLiteral("a")).toInt(), 1);
    const auto second = runTask(worker->request(QStringLiteral("thread"), {}));
    EXPECT_EQ(second.value(QStringLiteral("id")).toLongLong(), 2);
    EXPECT_TRUE(second.value(QStringLiteral("result")).toBool());

    // A failure travels in the reply and the worker goes on.
    const auto failed = runTask(worker->request(QStringLiteral("fail"), {}));
    EXPECT_EQ(failed.value(QStringLiteral("error")).toMap().value(QStringLiteral("message")).toString(), QStringLiteral("it failed"));
    EXPECT_FALSE(failed.contains(QStringLiteral("result")));
    // Ids go to failed requests as well: the failing one took 3, so this one is 4.
    EXPECT_EQ(runTask(worker->request(QStringLiteral("echo"), {})).value(QStringLiteral("id")).toLongLong(), 4);
    runTask(worker->dispose());
}

TEST(PluginIsolateWorker, OneCommandAtATimeAndLogsOnTheEventsStream) {
    auto worker = spawnEcho();
    QStringList logs;
    // An event without a "log" entry would add an empty string, so the exact comparison below also
    // catches stray events.
    QObject::connect(worker.get(), &PluginIsolateWorker::event, [&](const QVariantMap& e) { logs << e.value(QStringLiteral("log")).toString(); });
    std::vector<qint64> order;
    // The coroutine reaches worker and order through this lambda's captures, so the lambda has to
    // outlive both tasks. The method and arguments are taken by value and live in each coroutine's
    // own frame.
    auto run = [&](QString method, QVariantMap args) -> QCoro::Task<void> {
        const auto reply = co_await worker->request(method, args);
        order.push_back(reply.value(QStringLiteral("id")).toLongLong());
    };
    // A QCoro task starts running when it is called, so the sleep is requested here and gets id 1
    // before the log request gets id 2.
    auto slow = run(QStringLiteral("sleep"), {{QStringLiteral("ms"), 150}});
    auto quick = run(QStringLiteral("log"), {{QStringLiteral("text"), QStringLiteral("hello")}});
    // The quick task is awaited first on purpose. If commands overlapped, its reply would arrive
    // during the 150 ms sleep and the order would be 2, 1.
    runTask(std::move(quick));
    runTask(std::move(slow));
    EXPECT_EQ(order, (std::vector<qint64>{1, 2}));  // the quick one waited for the slow one
    EXPECT_EQ(logs, QStringList{QStringLiteral("hello")});
    runTask(worker->dispose());
}

TEST(PluginIsolateWorker, CloseIsAnsweredBeforeTheWorkerEnds) {
    auto worker = spawnEcho();
    const auto reply = runTask(worker->request(QStringLiteral("close"), {}));
    EXPECT_TRUE(reply.contains(QStringLiteral("result")));
    // The worker ended by itself: every later request fails with the terminated error.
    ASSERT_TRUE(test::waitUntil([&] {
        // The reply to "close" may come before the thread has ended, so a request that still
        // succeeds just means another try. An exception of another type is not caught and ends the
        // test.
        try {
            runTask(worker->request(QStringLiteral("echo"), {}));
            return false;
        } catch (const PluginIsolateWorkerTerminatedException& e) {
            return e.message == QLatin1String("Plugin isolate worker exited unexpectedly");
        }
    }));
    runTask(worker->dispose());
}

TEST(PluginIsolateWorker, DisposeFailsPendingAndLaterRequestsAndRunsOnce) {
    auto worker = spawnEcho();
    // The request is already under way when dispose is called, because the task starts at the call
    // and not when it is awaited.
    auto pending = worker->request(QStringLiteral("sleep"), {{QStringLiteral("ms"), 300}});
    runTask(worker->dispose());
    try {
        runTask(std::move(pending));
        ADD_FAILURE() << "the pending request completed";
    } catch (const StateError& e) {
        // The two messages differ by one word: "was closed" for a request cut off by dispose, "is
        // closed" for one made afterwards.
        EXPECT_STREQ(e.what(), "Plugin isolate worker was closed");
    }
    try {
        runTask(worker->request(QStringLiteral("echo"), {}));
        ADD_FAILURE() << "a request after dispose went out";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Plugin isolate worker is closed");
    }
    // A second dispose must complete quietly, without an exception.
    runTask(worker->dispose());
    EXPECT_TRUE(worker->isClosed());
}

TEST(PluginIsolateWorker, AWorkerThatNeverReportsReadyFailsTheSpawn) {
    // A refused bootstrap ends the worker before it is ready; a slow one runs out of time.
    EXPECT_THROW(spawnEcho({{QStringLiteral("refuse"), true}}), StateError);
    try {
        spawnEcho({{QStringLiteral("hang"), true}}, std::chrono::milliseconds(100));
        ADD_FAILURE() << "a silent worker was taken as ready";
    } catch (const StateError& e) {
        EXPECT_TRUE(QString::fromLatin1(e.what()).startsWith(QStringLiteral("Plugin isolate Echo failed to provide a command port: "))) << e.what();
    }
    test::pumpEvents(std::chrono::milliseconds(700));  // the slow worker ends and frees itself
}

TEST(PluginIsolateWorker, StartsOnlyFromTheUiThread) {
    std::atomic<bool> refused = false;
    QThread* other = QThread::create([&] {
        try {
            // The task is never awaited, so the refusal has to be thrown by the call itself. An
            // exception stored inside the task would go unseen here and leave refused false.
            auto spawning = PluginIsolateWorker::spawn(&echoMain, QStringLiteral("Echo"), {});
            (void)spawning;
        } catch (const StateError&) {
            refused = true;
        }
    });
    other->start();
    // The thread writes to a local variable by reference, so it must have finished before the flag
    // is read and the thread object deleted.
    other->wait();
    delete other;
    EXPECT_TRUE(refused.load());
}

}  // namespace
}  // namespace tovix
