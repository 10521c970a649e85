/*
 * Checks how a wait for a confirmation ends: with an answer already in the cache, with one from
 * the message stream, by time-out, or by cancelling. The fake source emits a message first and
 * stores it in its cache afterwards, so a waiter has to clear away an entry that appears after it
 * was answered. Waits that must stay open run in small coroutines that write their result into an
 * optional, which the tests then poll.
 */
#include "features/confirmation_fakes.h"
#include "features/shared/confirmation_waiter.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using test::FakeConfirmationSource;

TEST(ConfirmationWaiter, AnAnswerAlreadyCachedIsTakenAtOnceAndRemoved) {
    const struct {
        // Of these codes 200 alone confirms; even 201 is a refusal. The error text is there in
        // each case, so refusalMessage() returns it for the confirmed one as well.
        int statusCode;
        ConfirmationOutcome outcome;
    } cases[] = {{200, ConfirmationOutcome::confirmed}, {201, ConfirmationOutcome::refused}, {500, ConfirmationOutcome::refused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusCode);
        FakeConfirmationSource socket;
        Json error = Json::object();
        error["message"] = "no such shift";
        socket.preload(QStringLiteral("c-1"), c.statusCode, error);
        ConfirmationWaiter waiter(&socket);
        auto task = waiter.await(QStringLiteral("c-1"), 10s);
        // Settled without any event-loop turn: nothing could slip in between.
        EXPECT_TRUE(task.isReady());
        const Confirmation result = test::runTask(std::move(task));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(result.fromCache);
        EXPECT_EQ(result.refusalMessage(), QStringLiteral("no such shift"));
        EXPECT_TRUE(socket.cache.empty());
        EXPECT_EQ(waiter.pendingCount(), 0);
    }
}

TEST(ConfirmationWaiter, AStreamedAnswerSettlesItsOwnIdOnlyAndLeavesNoCacheEntry) {
    FakeConfirmationSource socket;
    ConfirmationWaiter waiter(&socket);
    std::optional<Confirmation> first, second;
    // The waiter and the result come in as parameters, not captures, because a coroutine lambda's
    // captures die with the lambda object. The returned task is dropped, and the coroutine runs on
    // until its wait ends.
    auto run = [](ConfirmationWaiter& w, QString id, std::optional<Confirmation>& out) -> QCoro::Task<void> {
        auto waiting = w.await(id, 10s);
        out = co_await std::move(waiting);
    };
    run(waiter, QStringLiteral("a"), first);
    run(waiter, QStringLiteral("b"), second);
    socket.deliver(FakeConfirmationSource::answer(QStringLiteral("other"), 200));
    socket.deliver(FakeConfirmationSource::answer(QStringLiteral("b"), 200, Json{{"shop_id", "s-2"}}));
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(first.has_value());
    EXPECT_TRUE(second->ok());
    EXPECT_FALSE(second->fromCache);
    EXPECT_EQ(second->statusCode, Json(200));
    // The entry for "b" is written after the waiter heard the message, so its removal needs a turn
    // of the event loop.
    test::pumpEvents(5ms);
    EXPECT_EQ(socket.cache.count(QStringLiteral("b")), 0u);
    EXPECT_EQ(socket.cache.count(QStringLiteral("other")), 1u) << "answers of others stay for their owners";
    EXPECT_TRUE(waiter.isPending(QStringLiteral("a")));
    // Ends the ten-second wait for "a" while the locals its coroutine refers to still exist.
    waiter.cancelAll();
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->outcome, ConfirmationOutcome::cancelled);
}

TEST(ConfirmationWaiter, TimeOutsAndReplacedWaits) {
    FakeConfirmationSource socket;
    ConfirmationWaiter waiter(&socket);
    // An empty id never gets an answer.
    EXPECT_EQ(test::runTask(waiter.await(QString(), 20ms)).outcome, ConfirmationOutcome::timedOut);
    std::optional<Confirmation> older;
    auto run = [](ConfirmationWaiter& w, std::optional<Confirmation>& out) -> QCoro::Task<void> {
        auto waiting = w.await(QStringLiteral("x"), 10s);
        out = co_await std::move(waiting);
    };
    run(waiter, older);
    // A second wait for the same id takes the place of the first, which ends as cancelled long
    // before its ten seconds are up.
    const Confirmation newer = test::runTask(waiter.await(QStringLiteral("x"), 20ms));
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(older->outcome, ConfirmationOutcome::cancelled);
    EXPECT_EQ(newer.outcome, ConfirmationOutcome::timedOut);
    // An answer after the time-out finds nobody waiting.
    socket.deliver(FakeConfirmationSource::answer(QStringLiteral("x"), 200));
    EXPECT_EQ(waiter.pendingCount(), 0);
}

TEST(ConfirmationWaiter, DestroyingTheWaiterEndsItsWaits) {
    FakeConfirmationSource socket;
    std::optional<Confirmation> out;
    {
        ConfirmationWaiter waiter(&socket);
        auto run = [](ConfirmationWaiter& w, std::optional<Confirmation>& o) -> QCoro::Task<void> {
            // The 30 ms limit is shorter than the 60 ms pumped at the end, so a timer that
            // outlived the waiter would have time to fire.
            auto waiting = w.await(QStringLiteral("gone"), 30ms);
            o = co_await std::move(waiting);
        };
        run(waiter, out);
    }
    ASSERT_TRUE(test::waitUntil([&] { return out.has_value(); }));
    EXPECT_EQ(out->outcome, ConfirmationOutcome::cancelled);
    test::pumpEvents(60ms);  // no timer of the gone waiter fires
}

}  // namespace
}  // namespace tovix
