/*
 * Checks a guard around the platform's credential store that limits how long a call may wait and
 * decides what a failure means. ScriptedStore plays the platform and takes one scripted answer per
 * call, while quick() shortens the waits so that silence ends within a test. As long as the store
 * has neither kept nor given back a value, a refusal or silence moves the run to memory; once it
 * has given one back, failures go to the caller. The tests read this from inMemory(), the store's
 * contents and call count, and the log.
 */
#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/local_source/guarded_secure_storage.h"

#include "coro_test.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <deque>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// The late answer takes 150 ms, between the patience of 30 ms and the limit of 600 ms set by
// quick(): long enough to be announced, short enough to succeed.
enum class Answer { atOnce,
                    late,
                    refusal,
                    never };

// A credential store that answers each call as the test scripts it (at once when the script has
// run out) and keeps what it is given.
class ScriptedStore : public SecureStorage {
public:
    explicit ScriptedStore(std::deque<Answer> script) : script_(std::move(script)) {}

    QCoro::Task<std::optional<QString>> read(QString name) override {
        // Awaited before the map is touched, here and in the other calls, so a refused or
        // unanswered call changes nothing and returns nothing.
        co_await answer();
        const auto it = kept.find(name);
        if (it == kept.end()) co_return std::nullopt;
        co_return std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(QString name, QString value) override {
        co_await answer();
        kept[name] = value;
    }
    QCoro::Task<void> remove(QString name) override {
        co_await answer();
        kept.erase(name);
    }

    std::map<QString, QString> kept;
    int calls = 0;

private:
    QCoro::Task<void> answer() {
        // Counted before anything can throw or suspend, so calls without an answer are included.
        ++calls;
        const Answer a = script_.empty() ? Answer::atOnce : script_.front();
        // Taken off before the switch, because a branch that throws or stays suspended would
        // otherwise leave its answer to the next call.
        if (!script_.empty()) script_.pop_front();
        switch (a) {
        case Answer::atOnce:
            break;
        case Answer::late:
            co_await async::delay(150ms);
            break;
        case Answer::refusal:
            throw SecureStorageError("the user dismissed the prompt");
        case Answer::never:
            // Nothing completes silence_, so the call stays suspended here until the guard's limit
            // ends the wait.
            co_await silence_.wait();
            break;
        }
    }

    std::deque<Answer> script_;
    async::Completer<void> silence_;
};

// Without a list no callback is set. With one, the callback keeps the raw pointer, so the list
// must outlive the storage built with these options.
GuardedSecureStorage::Options quick(std::vector<bool>* announcements = nullptr) {
    GuardedSecureStorage::Options o;
    o.patience = 30ms;
    o.limit = 600ms;
    if (announcements) o.waiting = [announcements](bool waiting) { announcements->push_back(waiting); };
    return o;
}

const QString kInMemory = QStringLiteral("Secure storage unavailable: credentials are kept in memory for this run only");

// Start-up asks for the device GUID, then writes one; a keyring that was never set up prompts
// for a new password at that write.
TEST(GuardedSecureStorage, ARefusalOrSilenceBeforeTheStoreHasKeptAnythingKeepsTheRunInMemory) {
    // In the rows with two answers the first read succeeds but finds nothing. Such an empty answer
    // does not count as the store holding credentials, so the failing write that follows still
    // leads to memory.
    struct Row {
        const char* situation;
        std::deque<Answer> script;
        const char* why;
    };
    const Row rows[] = {
        {"the first read is refused", {Answer::refusal}, "the user dismissed the prompt"},
        {"the first read gets no answer", {Answer::never}, "no answer within 600 ms"},
        {"the new keyring's prompt is dismissed at the first write", {Answer::atOnce, Answer::refusal}, "the user dismissed the prompt"},
        {"the new keyring's prompt is left alone", {Answer::atOnce, Answer::never}, "no answer within 600 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        test::LogCapture log;
        auto platform = std::make_shared<ScriptedStore>(row.script);
        GuardedSecureStorage guarded(platform, quick());

        EXPECT_EQ(runTask(guarded.read(QStringLiteral("device_guid"))), std::nullopt);
        // The value is not lost when the store fails at this very write: it goes to memory, and
        // the next read finds it there.
        EXPECT_NO_THROW(runTask(guarded.write(QStringLiteral("device_guid"), QStringLiteral("guid-1"))));
        EXPECT_TRUE(guarded.inMemory());
        // The rest of the run keeps its credentials, in memory, without asking the store again.
        EXPECT_EQ(runTask(guarded.read(QStringLiteral("device_guid"))), QStringLiteral("guid-1"));
        EXPECT_NO_THROW(runTask(guarded.remove(QStringLiteral("device_guid"))));
        EXPECT_EQ(runTask(guarded.read(QStringLiteral("device_guid"))), std::nullopt);
        // Five operations are made, but the store sees only as many as the script has answers, one
        // or two. After the switch it is left alone.
        EXPECT_EQ(platform->calls, int(row.script.size()));
        EXPECT_TRUE(platform->kept.empty());

        // Exactly one warning, although several calls follow the switch.
        ASSERT_EQ(log.count(QStringLiteral("WARNING"), kInMemory), 1) << log.all().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QString::fromLatin1(row.why))) << log.all().join(QLatin1Char('\n')).toStdString();
    }
}

// A token that could not be removed must never look removed, and one that could not be written
// must not seem kept: once the store holds the run's credentials, it is the one to answer.
TEST(GuardedSecureStorage, OnceTheStoreHasGivenBackAValueItsFailuresArePassedOn) {
    test::LogCapture log;
    auto platform = std::make_shared<ScriptedStore>(std::deque<Answer>{Answer::atOnce, Answer::refusal, Answer::never, Answer::atOnce});
    // Put in directly, past the script, so that the first read has something to give back.
    platform->kept[QStringLiteral("tovixAccessToken")] = QStringLiteral("token-1");
    GuardedSecureStorage guarded(platform, quick());

    EXPECT_EQ(runTask(guarded.read(QStringLiteral("tovixAccessToken"))), QStringLiteral("token-1"));
    EXPECT_THROW(runTask(guarded.remove(QStringLiteral("tovixAccessToken"))), SecureStorageError);
    try {
        runTask(guarded.write(QStringLiteral("tovixAccessToken"), QStringLiteral("token-2")));
        ADD_FAILURE() << "a write without an answer was taken as kept";
    } catch (const SecureStorageError& e) {
        EXPECT_STREQ(e.what(), "the credential service gave no answer within 600 ms");
    }
    EXPECT_FALSE(guarded.inMemory());
    // Neither failed call changed the stored token, and the guard does not answer with the token-2
    // it could not write.
    EXPECT_EQ(runTask(guarded.read(QStringLiteral("tovixAccessToken"))), QStringLiteral("token-1"));
    EXPECT_FALSE(log.contains(QStringLiteral("kept in memory")));
}

// The first read is answered at once and finds nothing, so the write is the call under test and
// its failure may still lead to memory. A wait past 30 ms announces true, and the end of the call
// announces false, whether an answer came or not.
TEST(GuardedSecureStorage, AWaitLongerThanAMomentIsAnnouncedUntilTheCallEnds) {
    struct Row {
        const char* situation;
        Answer answer;
        std::vector<bool> announcements;
        bool inMemory;
    };
    const Row rows[] = {
        {"an answer at once", Answer::atOnce, {}, false},
        {"a refusal at once", Answer::refusal, {}, true},
        {"a late answer", Answer::late, {true, false}, false},
        {"no answer", Answer::never, {true, false}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        auto platform = std::make_shared<ScriptedStore>(std::deque<Answer>{Answer::atOnce, row.answer});
        std::vector<bool> announcements;
        GuardedSecureStorage guarded(platform, quick(&announcements));
        runTask(guarded.read(QStringLiteral("device_guid")));
        EXPECT_TRUE(announcements.empty());

        // Stays empty unless the coroutine gets past the write, so the later comparison with false
        // also proves that the write returned normally.
        std::optional<bool> waitingWhenTheCallEnded;
        // Takes references as parameters and captures nothing, so the coroutine does not depend on
        // the lifetime of its closure.
        auto writing = [](GuardedSecureStorage& g, std::vector<bool>& seen, std::optional<bool>& atEnd) -> QCoro::Task<void> {
            co_await g.write(QStringLiteral("device_guid"), QStringLiteral("guid-1"));
            // Read straight after the write resumes its caller, before other events can run; a
            // notice withdrawn later would be seen here as true. An empty list counts as not
            // waiting.
            atEnd = !seen.empty() && seen.back();
        };
        runTask(writing(guarded, announcements, waitingWhenTheCallEnded));
        EXPECT_EQ(announcements, row.announcements);
        // The notice is gone by the time the caller goes on.
        EXPECT_EQ(waitingWhenTheCallEnded, false);
        EXPECT_EQ(guarded.inMemory(), row.inMemory);
        // Holds in all four rows: the value comes from the store or from memory, depending on
        // where the write ended.
        EXPECT_EQ(runTask(guarded.read(QStringLiteral("device_guid"))), QStringLiteral("guid-1"));
    }
}

}  // namespace
}  // namespace tovix
