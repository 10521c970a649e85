#include "database_fixture.h"

#include "core/async/async.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/local_storage_table.h"

#include <thread>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

TEST(QueryHelpers, SplitsIdentifierListsIntoSlicesOf500) {
    struct Case {
        int items;
        std::vector<int> slices;
    };
    for (const Case& c : {Case{1001, {500, 500, 1}}, Case{500, {500}}, Case{0, {}}, Case{1, {1}}}) {
        QList<int> items(c.items);
        std::iota(items.begin(), items.end(), 0);
        std::vector<int> sizes;
        int next = 0;
        for (const QList<int>& slice : splitIntoSqlChunks(items)) {
            sizes.push_back(int(slice.size()));
            for (int v : slice) EXPECT_EQ(v, next++);
        }
        EXPECT_EQ(sizes, c.slices) << c.items;
    }
}

TEST(QueryHelpers, KeepsTheFirstItemPerKey) {
    struct Item {
        int n;
        std::optional<QString> key;
    };
    const QList<Item> items = {{1, "a"}, {2, std::nullopt}, {3, "a"}, {4, std::nullopt}, {5, "b"}};
    auto numbers = [](const QList<Item>& list) {
        std::vector<int> out;
        for (const auto& i : list) out.push_back(i.n);
        return out;
    };
    auto key = [](const Item& i) { return i.key; };
    EXPECT_EQ(numbers(keepFirstPerKey(items, key)), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(numbers(keepFirstPerKeyOrMissing(items, key)), (std::vector<int>{1, 2, 5}));
}

class WatchReadsTest : public DatabaseTest {
protected:
    void SetUp() override { db = openDb(); }
    void TearDown() override { closeDb(db); }

    void touch(const char* table = "local_storage") {
        const std::string sql = std::string("DELETE FROM ") + table;
        const std::string name = table;
        runTask(db->run([sql, name](sql::Session& s) {
            s.execute(sql);
            s.noteWrite(name);
        }));
    }

    // A read that takes `slowness` on this thread and counts its runs; fails while `failing`.
    Stream<int> counting(std::chrono::milliseconds slowness) {
        auto runs = reads;
        auto fail = failing;
        return watchReads<int>(*db, {"local_storage"}, [runs, fail, slowness]() -> QCoro::Task<int> {
            const int mine = ++*runs;
            co_await async::delay(slowness);
            if (*fail) throw std::runtime_error("read failed");
            co_return mine;
        });
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    std::shared_ptr<bool> failing = std::make_shared<bool>(false);
    std::vector<int> values;
    int errors = 0;
    bool done = false;
    Subscription listen(const Stream<int>& stream) {
        return stream.listen([this](const int& v) { values.push_back(v); }, [this](std::exception_ptr) { ++errors; },
                             [this] { done = true; });
    }
};

TEST_F(WatchReadsTest, FirstValueComesWithoutAChangeAndBurstsCoalesce) {
    auto sub = listen(counting(300ms));
    pumpEvents(20ms);  // the first read is running
    touch();
    touch();
    touch();
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    pumpEvents(150ms);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(*reads, 2);
    touch("company");  // another table: no read
    pumpEvents(50ms);
    EXPECT_EQ(*reads, 2);
}

TEST_F(WatchReadsTest, AFailedReadEmitsAnErrorAndTheStreamGoesOn) {
    *failing = true;
    auto sub = listen(counting(1ms));
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    *failing = false;
    touch();
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(values[0], 2);
    EXPECT_FALSE(done);
}

TEST_F(WatchReadsTest, CancellingDuringAReadEmitsNothingMore) {
    auto sub = listen(counting(60ms));
    pumpEvents(10ms);
    sub.cancel();
    touch();
    pumpEvents(150ms);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(*reads, 1);
}

TEST_F(WatchReadsTest, ClosingEndsTheStreamAfterTheReadInProgressWithoutItsValue) {
    auto sub = listen(counting(300ms));
    pumpEvents(10ms);
    runTask(db->close());
    EXPECT_FALSE(done);  // the read is still running
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(values.empty());
}

TEST_F(WatchReadsTest, EachListenerHasItsOwnRun) {
    const auto stream = counting(1ms);
    std::vector<int> first, second;
    auto a = stream.listen([&](const int& v) { first.push_back(v); });
    auto b = stream.listen([&](const int& v) { second.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return first.size() == 1 && second.size() == 1; }));
    EXPECT_EQ(*reads, 2);
}


// A read that is over before it is awaited (a cached value, or the database thread faster than
// the caller) hands its value over after listen() has returned, never inside it: a listener that
// sets itself up after listening would lose it otherwise.
TEST_F(WatchReadsTest, AReadOverBeforeItIsAwaitedIsHandedOverAfterListenReturns) {
    bool listening = true;
    std::vector<bool> duringListen;
    const auto ready = watchReads<int>(*db, {"local_storage"}, []() -> QCoro::Task<int> { co_return 7; });
    auto sub = ready.listen([&](const int& v) {
        duringListen.push_back(listening);
        values.push_back(v);
    });
    listening = false;
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(duringListen, std::vector<bool>{false});
    touch();
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));

    // Cancelled before the hand-over: nothing arrives.
    values.clear();
    auto dropped = ready.listen([&](const int& v) { values.push_back(v); });
    dropped.cancel();
    pumpEvents(20ms);
    EXPECT_TRUE(values.empty());
}

// The first value of a read over at once waits for the next turn; a change noticed before that
// turn reads again at once, and its newer value must not overtake the first, or the listener
// would end on the older one.
TEST_F(WatchReadsTest, AValueWaitingForItsTurnIsNotOvertakenByANewerOne) {
    auto counter = std::make_shared<int>(0);
    const auto ready = watchReads<int>(*db, {"local_storage"}, [counter]() -> QCoro::Task<int> { co_return ++*counter; });
    // A write whose notice is queued, not yet delivered, when the listener subscribes.
    auto writing = db->run([](sql::Session& s) {
        s.execute("DELETE FROM local_storage");
        s.noteWrite("local_storage");
    });
    for (int i = 0; i < 500 && db->jobsInFlight() > 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(db->jobsInFlight(), 0);
    auto sub = ready.listen([&](const int& v) { values.push_back(v); });
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    runTask(std::move(writing));
}

// A stream of a database closed already ends for the listener too after listen() has returned.
TEST_F(WatchReadsTest, TheEndOfAClosedDatabaseComesAfterListenReturns) {
    runTask(db->close());
    auto sub = listen(counting(1ms));
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(*reads, 0);
}

}  // namespace
}  // namespace tovix::test
