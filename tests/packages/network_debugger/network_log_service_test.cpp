/*
 * Drives NetworkLogService with a real FileLogWorker behind it and checks both places a record
 * ends up: the in-memory list from requests() and the .jsonl files on disk. A call goes through
 * begin(), which returns a handle, and finish(), which takes that handle back; WebSocket traffic
 * goes through webSocketEvent() and is grouped by connection id. The two places can differ on
 * purpose, since a cleared list still lets responses reach the files. stored() therefore flushes
 * the worker and reads the files back, while the other checks look at the list and its counters.
 */
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "core/network/http/http_types.h"

#include "coro_test.h"
#include "temp_dir.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

namespace tovix::network_debugger {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Returns the keys in iteration order, so comparing with a vector checks the order of the fields
// as well as their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

class NetworkLogServiceTest : public test::TempDirTest {
protected:
    // The service keeps a plain pointer to the worker, so the worker has to exist first.
    void SetUp() override {
        worker_ = std::make_unique<FileLogWorker>(tempPath(QStringLiteral("network_logs")));
        service_ = std::make_unique<NetworkLogService>(worker_.get());
        runTask(worker_->start());
    }

    // Every record the worker stored, oldest first.
    std::vector<Json> stored() {
        // Records may still be queued in the worker; without the flush the files could be read too
        // early.
        EXPECT_TRUE(runTask(worker_->flush()));
        std::vector<Json> records;
        QStringList files;
        QDirIterator it(tempPath(QStringLiteral("network_logs")), {QStringLiteral("*.jsonl")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const auto& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) records.push_back(Json::parse(line.toStdString()));
            }
        }
        // Joining the two times puts a request before its own response: the request has no
        // finishedAt, so its key is a prefix of the response's key and compares smaller. Records
        // with equal keys keep the order of the sorted files.
        std::stable_sort(records.begin(), records.end(), [](const Json& a, const Json& b) {
            return a.value("startedAt", "") + a.value("finishedAt", "") < b.value("startedAt", "") + b.value("finishedAt", "");
        });
        return records;
    }

    QUrl url(const QString& path = QStringLiteral("/v1/x")) const { return QUrl(QStringLiteral("https://api.example.test") + path); }

    // Members are destroyed in reverse order, so the service goes before the worker it points to.
    // Keep this order.
    std::unique_ptr<FileLogWorker> worker_;
    std::unique_ptr<NetworkLogService> service_;
};

TEST_F(NetworkLogServiceTest, AnHttpCallGivesAStartAndACompletionRecord) {
    auto call = service_->begin(QStringLiteral("POST"), url(QStringLiteral("/v1/login?Authorization=abc")),
                                Json{{"Authorization", "Bearer t"}}, Json{{"login", "c"}, {"password", "p"}},
                                QStringLiteral("req-1"), 2);
    ASSERT_EQ(service_->requests().size(), 1);
    // This is a copy of the entry, which finish() is about to replace; the later comparison of
    // attemptId and eventId needs the old values.
    const Json started = *service_->requests()[0];
    EXPECT_EQ(keysOf(started), (std::vector<std::string>{"schemaVersion", "eventId", "sessionId", "requestId", "attempt",
                                                         "attemptId", "event", "transport", "startedAt", "method", "url",
                                                         "requestHeaders", "requestBody", "_recordBytes"}));
    EXPECT_EQ(started["requestId"], "req-1");
    EXPECT_EQ(started["attempt"], 2);
    // Secrets are replaced in the query string, the headers and the body alike, while the
    // parameter or field name stays readable.
    EXPECT_EQ(started["url"], "https://api.example.test/v1/login?Authorization=[omitted]");
    EXPECT_EQ(started["requestHeaders"]["value"]["Authorization"], "[omitted]");
    EXPECT_EQ(started["requestBody"]["value"]["password"], "[omitted]");
    EXPECT_EQ(started["sessionId"], service_->sessionId().toStdString());

    service_->finish(call, 201, Json{{"content-type", {"application/json"}}}, Json{{"access_token", "new"}});
    service_->finish(call, 500);  // a second finish changes nothing
    // Completion takes the place of the start entry instead of adding a second one. The attemptId
    // ties the two together, while each event has an eventId of its own.
    ASSERT_EQ(service_->requests().size(), 1);
    const Json done = *service_->requests()[0];
    EXPECT_EQ(keysOf(done), (std::vector<std::string>{"schemaVersion", "eventId", "sessionId", "requestId", "attempt",
                                                      "attemptId", "event", "transport", "startedAt", "method", "url",
                                                      "requestHeaders", "requestBody", "finishedAt", "day", "status",
                                                      "durationMicros", "failed", "outcome", "responseHeaders",
                                                      "responseBody", "errorType", "error", "_recordBytes"}));
    EXPECT_EQ(done["status"], 201);
    EXPECT_EQ(done["failed"], false);
    EXPECT_EQ(done["outcome"], "success");
    EXPECT_EQ(done["responseBody"]["value"]["access_token"], "[omitted]");
    EXPECT_EQ(done["attemptId"], started["attemptId"]);
    EXPECT_NE(done["eventId"], started["eventId"]);
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(done["finishedAt"]), Qt::ISODateWithMs).isValid());
    // The stored size is that of the serialized record without the size field itself, so the field
    // is removed from a copy before measuring.
    EXPECT_EQ(done["_recordBytes"].get<std::size_t>(), [&] {
        Json copy = done;
        copy.erase("_recordBytes");
        return copy.dump().size();
    }());

    // On disk the start and the completion are two separate lines. The size field is left out
    // there, and the request line already has its day, which the list entry gets only at
    // completion.
    const auto records = stored();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "request");
    EXPECT_TRUE(records[0].contains("day"));
    EXPECT_FALSE(records[0].contains("_recordBytes"));
    EXPECT_EQ(records[1]["event"], "response");
    EXPECT_EQ(records[1]["status"], 201);
}

TEST_F(NetworkLogServiceTest, OutcomeFollowsTheStatusAndTheError) {
    net::RequestOptions request;
    struct Case {
        std::optional<int> status;
        std::exception_ptr error;
        bool failed;
        const char* outcome;
    };
    // A 404 counts as failed although no exception is given. A cancelled call is failed too, but
    // its outcome keeps it apart from a real error.
    const std::vector<Case> cases = {
        {200, nullptr, false, "success"},
        {404, nullptr, true, "httpError"},
        {std::nullopt, std::make_exception_ptr(net::HttpError(net::HttpErrorType::Cancel, request)), true, "cancelled"},
        {std::nullopt, std::make_exception_ptr(net::HttpError(net::HttpErrorType::ConnectionError, request, std::nullopt, QStringLiteral("token=abc refused"))),
         true, "error"},
    };
    for (const auto& c : cases) {
        auto call = service_->begin(QStringLiteral("GET"), url());
        service_->finish(call, c.status, Json(), Json(), c.error);
        const Json done = *service_->requests().back();
        EXPECT_EQ(done["failed"], c.failed) << c.outcome;
        EXPECT_EQ(done["outcome"], c.outcome);
        // errorType is null exactly when no exception was passed, so the 404 case has none.
        EXPECT_EQ(done["errorType"].is_null(), !c.error) << c.outcome;
    }
    const Json last = *service_->requests().back();
    EXPECT_EQ(last["errorType"], "tovix::net::HttpError");
    // Error texts are cleaned like URLs: the value after token= is replaced and the words around
    // it stay.
    EXPECT_EQ(last["error"], "HTTP connectionError (status none): token=[omitted] refused");
    EXPECT_EQ(last["responseHeaders"]["value"], Json::object());

    // A method name of 17 characters is not stored as given; the placeholder takes its place.
    auto longMethod = service_->begin(QString(17, QLatin1Char('M')), url());
    EXPECT_EQ(longMethod->record["method"], "[omitted]");
}

TEST_F(NetworkLogServiceTest, CallsBeyondTheActiveLimitAreNeitherListedNorWritten) {
    std::vector<std::shared_ptr<NetworkLogCall>> calls;
    // None of these calls is finished, so all 300 slots stay taken and the next begin() is the
    // first to be dropped.
    for (int i = 0; i < 300; ++i) calls.push_back(service_->begin(QStringLiteral("GET"), url()));
    auto extra = service_->begin(QStringLiteral("GET"), url(QStringLiteral("/extra")));
    EXPECT_TRUE(extra->dropped);
    EXPECT_EQ(service_->droppedCount(), 1);
    EXPECT_EQ(service_->requests().size(), 300);
    // A dropped call took no slot, so finishing it must not free one: the count stays at 300.
    // Finishing a listed call lowers it to 299, and the next begin() is accepted again.
    service_->finish(extra, 200);
    EXPECT_EQ(service_->activeCount(), 300);
    service_->finish(calls[0], 200);
    EXPECT_EQ(service_->activeCount(), 299);
    EXPECT_FALSE(service_->begin(QStringLiteral("GET"), url())->dropped);
}

TEST_F(NetworkLogServiceTest, ClearedAndResetCallsFinishOutOfTheList) {
    auto cleared = service_->begin(QStringLiteral("GET"), url(QStringLiteral("/cleared")));
    service_->clearRequests();
    // After a clear the response is still written to the files, but the entry does not come back
    // into the list.
    service_->finish(cleared, 200);
    EXPECT_TRUE(service_->requests().isEmpty());

    auto reset = service_->begin(QStringLiteral("GET"), url(QStringLiteral("/reset")));
    const QString oldSession = service_->sessionId();
    service_->resetSession();
    EXPECT_NE(service_->sessionId(), oldSession);
    EXPECT_EQ(service_->activeCount(), 0);
    auto fresh = service_->begin(QStringLiteral("GET"), url(QStringLiteral("/fresh")));
    // This call belongs to the old session. Its finish must not lower the count, which would fall
    // from 1 to 0 although fresh is still running, and no response for /reset is written.
    service_->finish(reset, 200);
    EXPECT_EQ(service_->activeCount(), 1);
    EXPECT_EQ(service_->requests().size(), 1);

    std::vector<std::string> written;
    for (const auto& r : stored()) written.push_back(r["event"].get<std::string>() + " " + r["url"].get<std::string>());
    // Sorted by text, because the calls may share a timestamp and their order in the files is not
    // what is checked.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"request https://api.example.test/cleared",
                                                 "request https://api.example.test/fresh",
                                                 "request https://api.example.test/reset",
                                                 "response https://api.example.test/cleared"}));
}

TEST_F(NetworkLogServiceTest, TheListKeepsItsCountAndEvictsTheOldest) {
    // Each call is finished at once, so the active limit is not reached and only the length of the
    // list matters. The paths run from /0 to /300; the last one pushes out /0 and leaves /1 in
    // front.
    for (int i = 0; i < 301; ++i) service_->finish(service_->begin(QStringLiteral("GET"), url(QStringLiteral("/%1").arg(i))), 200);
    const auto list = service_->requests();
    ASSERT_EQ(list.size(), 300);
    EXPECT_EQ((*list.front())["url"], "https://api.example.test/1");
    EXPECT_EQ(service_->evictedCount(), 1);
}

// Sends one event for a connection. Calls with the same connection id land in the same entry, and
// the number doubles as the body, so a test can tell which messages were kept.
void message(NetworkLogService& service, const QString& connection, int sequence, const char* event = "received") {
    service.webSocketEvent(Json{{"n", sequence}}, std::nullopt, connection, 0, nullptr, QString::fromLatin1(event), sequence,
                           QUrl(QStringLiteral("wss://api.example.test/ws?Authorization=abc")));
}

TEST_F(NetworkLogServiceTest, AConnectionsEventsMergeIntoOneBoundedEntry) {
    const QString connection = QStringLiteral("c-1");
    service_->webSocketEvent(Json(), std::nullopt, connection, 0, nullptr, QStringLiteral("connecting"), 1,
                             QUrl(QStringLiteral("wss://api.example.test/ws")));
    const Json first = *service_->requests()[0];
    // Numbers 2 to 102 are received and 103 is sent, 102 messages in all. The entry keeps 100, so
    // 2 and 3 are evicted and the first one left is 4. The counters still include the evicted
    // ones, and connecting is not counted as a message.
    for (int i = 0; i < 101; ++i) message(*service_, connection, i + 2);
    message(*service_, connection, 103, "sent");
    ASSERT_EQ(service_->requests().size(), 1);
    const Json entry = *service_->requests()[0];
    EXPECT_EQ(entry["startedAt"], first["startedAt"]);
    EXPECT_EQ(entry["event"], "sent");
    EXPECT_EQ(entry["url"], "wss://api.example.test/ws?Authorization=[omitted]");
    EXPECT_EQ(entry["receivedCount"], 101);
    EXPECT_EQ(entry["sentCount"], 1);
    EXPECT_EQ(entry["messages"].size(), 100u);
    EXPECT_EQ(entry["evictedMessages"], 2);
    EXPECT_EQ(entry["messages"][0]["body"]["value"]["n"], 4);
    // The byte total covers only the messages still held, so eviction has to subtract what it
    // removes.
    std::int64_t bytes = 0;
    for (const auto& m : entry["messages"]) bytes += m["_recordBytes"].get<std::int64_t>();
    EXPECT_EQ(entry["_messageBytes"], bytes);

    struct Close {
        std::optional<int> code;
        bool failed;
    };
    // A close without a code counts as normal, like 1000 and 1001. Each case has its own
    // connection id, as a shared one would merge them into one entry.
    for (const Close& c : {Close{1000, false}, Close{1001, false}, Close{std::nullopt, false}, Close{1006, true}}) {
        const QString id = QStringLiteral("close-%1").arg(c.code.value_or(0));
        service_->webSocketEvent(Json(), c.code, id, 0, nullptr, QStringLiteral("closed"), 1, QUrl());
        EXPECT_EQ((*service_->requests().back())["failed"], c.failed) << c.code.value_or(0);
    }
}

TEST_F(NetworkLogServiceTest, TheMessageLimitTakesFromTheEntryNearestTheFront) {
    // Ten entries of 100 messages reach the overall limit of 1000 without passing it. One more for
    // c5 exceeds that entry's own limit first, so c5 loses a message, the total stays at 1000 and
    // c0 is untouched.
    for (int c = 0; c < 10; ++c) {
        for (int i = 0; i < 100; ++i) message(*service_, QStringLiteral("c%1").arg(c), i);
    }
    message(*service_, QStringLiteral("c5"), 100);
    auto find = [&](const QString& id) {
        for (const auto& e : service_->requests()) {
            if ((*e)["connectionId"] == id.toStdString()) return *e;
        }
        return Json();
    };
    EXPECT_EQ(find(QStringLiteral("c5"))["evictedMessages"], 1);
    EXPECT_EQ(find(QStringLiteral("c0"))["evictedMessages"], 0);

    // c10 has room of its own, but this is message 1001 overall, so c0 at the front gives one up
    // and falls to 99.
    message(*service_, QStringLiteral("c10"), 0);
    EXPECT_EQ(find(QStringLiteral("c0"))["evictedMessages"], 1);
    EXPECT_EQ(find(QStringLiteral("c0"))["messages"].size(), 99u);
    EXPECT_EQ(find(QStringLiteral("c10"))["messages"].size(), 1u);
}

TEST_F(NetworkLogServiceTest, ManyQuickChangesGiveOneChangeEvent) {
    QSignalSpy spy(service_.get(), &NetworkLogService::changed);
    // The event loop does not run during these calls, so the changes gather into the one signal
    // that arrives while events are pumped. The counter still takes in each call.
    for (int i = 0; i < 1000; ++i) service_->countFiltered();
    test::pumpEvents(20ms);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(service_->filteredCount(), 1000);
}

}  // namespace
}  // namespace tovix::network_debugger
