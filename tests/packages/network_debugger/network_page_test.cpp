/*
 * Checks the network debugger's traffic list at three levels: the row functions in traffic, the
 * NetworkPage widget and the NetworkRequestDetails panel. The function tests build Json records by
 * hand and compare row keys, so they need neither service nor window. The page tests push calls
 * through a NetworkLogService and read the page's model, labels and buttons; new rows arrive on a
 * throttle, so these tests must let the event loop run. The panel test hands records straight to
 * the panel and compares its tabs as text.
 */
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/inspection/network_page.h"
#include "network_debugger/features/inspection/network_request_details.h"
#include "network_debugger/features/inspection/network_traffic_view.h"

#include "coro_test.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <random>

namespace tovix::network_debugger {
namespace {

NetworkLogRecord trafficRecord(Json j) { return std::make_shared<const Json>(std::move(j)); }

// Absent optional arguments leave their keys out instead of storing null. Without micros the
// record has neither durationMicros nor finishedAt, which makes it a pending call. With micros,
// finishedAt equals the start, so a shown duration can only come from durationMicros.
NetworkLogRecord httpCall(const char* id, const char* method, const char* url, std::optional<int> status, const char* startedAt,
                          std::optional<qint64> micros, bool failed = false) {
    Json j{{"transport", "http"}, {"attemptId", id}, {"requestId", id}, {"method", method}, {"url", url}, {"startedAt", startedAt}, {"failed", failed}};
    if (status) j["status"] = *status;
    if (micros) {
        j["durationMicros"] = *micros;
        j["finishedAt"] = startedAt;
    }
    return trafficRecord(std::move(j));
}

NetworkLogRecord socketEvent(const char* id, const char* event) {
    return trafficRecord(Json{{"transport", "websocket"}, {"connectionId", id}, {"url", "wss://ws.example/ws"}, {"event", event}, {"startedAt", "2025-03-01T10:00:00.000Z"}});
}

QStringList keysOf(const QList<NetworkLogRecord>& rows) {
    QStringList out;
    for (const auto& r : rows) out << traffic::rowKey(*r);
    return out;
}

// The input order a, b, c, w differs from the start order: w starts at 10:00:00 and the calls
// follow at 1, 2 and 3 seconds. Call c is pending; b is both a 404 and marked failed. Tests use
// positions 0, 2 and 3, so reordering the list breaks them.
QList<NetworkLogRecord> sampleTraffic() {
    return {httpCall("a", "GET", "https://api.example/v1/products?page=2", 200, "2025-03-01T10:00:01.000Z", 1234),
            httpCall("b", "POST", "https://api.example/v1/orders", 404, "2025-03-01T10:00:02.000Z", 50000, true),
            httpCall("c", "GET", "https://api.example/v1/shop/", std::nullopt, "2025-03-01T10:00:03.000Z", std::nullopt),
            socketEvent("w", "message")};
}

TEST(NetworkTrafficView, FiltersAndSearchAsTables) {
    const auto records = sampleTraffic();
    struct Case {
        NetworkTrafficFilter filter;
        QStringList keys;
    };
    const auto with = [](auto change) {
        NetworkTrafficFilter f;
        change(f);
        return f;
    };
    // The first case is the default view: all four records, oldest start first, which moves w to
    // the front. Searching ignores case, combines with the other filters, and finds 404 through
    // the numeric status, since b's URL does not contain it.
    const std::vector<Case> cases = {
        {{}, {"w", "a", "b", "c"}},
        {with([](auto& f) { f.status = QStringLiteral("4xx"); }), {"b"}},
        {with([](auto& f) { f.status = QStringLiteral("2xx"); }), {"a"}},
        {with([](auto& f) { f.method = QStringLiteral("GET"); }), {"a", "c"}},
        {with([](auto& f) { f.transport = QStringLiteral("Socket"); }), {"w"}},
        {with([](auto& f) { f.transport = QStringLiteral("HTTP"); }), {"a", "b", "c"}},
        {with([](auto& f) { f.transport = QStringLiteral("Errors"); }), {"b"}},
        // Every record lacks one of the searched values (the calls have no event).
        {with([](auto& f) { f.query = QStringLiteral("null"); }), {"w", "a", "b", "c"}},
        {with([](auto& f) { f.query = QStringLiteral("NULL"); f.method = QStringLiteral("POST"); }), {"b"}},
        {with([](auto& f) { f.query = QStringLiteral("ORDERS"); }), {"b"}},
        {with([](auto& f) { f.query = QStringLiteral("404"); }), {"b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysOf(traffic::visibleRows(records, c.filter)), c.keys) << c.filter.status.toStdString() << c.filter.query.toStdString();
    }
}

TEST(NetworkTrafficView, SortingIsAStrictWeakOrderingWithNumbersBeforeTexts) {
    const auto records = sampleTraffic();
    const auto sorted = [&](const char* key, bool reverse) {
        NetworkTrafficFilter f;
        f.sortKey = QString::fromLatin1(key);
        f.reverse = reverse;
        return keysOf(traffic::visibleRows(records, f));
    };
    EXPECT_EQ(sorted("Status", false), (QStringList{"a", "b", "c", "w"}));  // 200, 404, then the absent ones
    // Only a and b have a duration, 1234 and 50000 microseconds, so just their part of the list is
    // compared. Reversing also moves the rows without a value to the front, which leaves b and a
    // at positions 2 and 3.
    EXPECT_EQ(sorted("Time", false).mid(0, 2), (QStringList{"a", "b"}));
    EXPECT_EQ(sorted("Time", true).mid(2), (QStringList{"b", "a"}));
    // The socket row comes last although its displayed name begins with "message", which is before
    // "orders" in the alphabet. Sorting by the displayed text would fail here.
    EXPECT_EQ(sorted("Name", false), (QStringList{"b", "a", "c", "w"}));
    EXPECT_EQ(sorted("Started", true), (QStringList{"c", "b", "a", "w"}));

    // Numbers, number-like texts and absent values mixed: irreflexive, asymmetric, transitive.
    QList<Json> values;
    // The standard sort functions have undefined behaviour without a strict weak ordering. Mixed
    // types easily make a comparison circular: 9 is less than 10 as a number, but "10" is less
    // than "9" as text. The loops below try all 512 triples of these eight values in both
    // directions.
    for (Json v : {Json(9), Json(10), Json("10"), Json("9"), Json(), Json("abc"), Json(2.5), Json(true)}) values.append(Json{{"status", v}});
    for (const QString& key : {QStringLiteral("Status")}) {
        for (bool reverse : {false, true}) {
            const auto less = [&](const Json& a, const Json& b) { return traffic::sortsBefore(a, b, key, reverse); };
            for (const Json& a : values) {
                EXPECT_FALSE(less(a, a));
                for (const Json& b : values) {
                    EXPECT_FALSE(less(a, b) && less(b, a));
                    for (const Json& c : values) {
                        if (less(a, b) && less(b, c)) {
                            EXPECT_TRUE(less(a, c)) << a.dump() << b.dump() << c.dump();
                        }
                    }
                }
            }
        }
    }
}

TEST(NetworkTrafficView, RowTextsRangeAndBars) {
    const auto records = sampleTraffic();
    // The name is the last non-empty path segment: ?page=2 is dropped after products, and the
    // trailing slash of /v1/shop/ is skipped.
    EXPECT_EQ(traffic::rowName(*records[0]), QStringLiteral("products"));
    EXPECT_EQ(traffic::rowName(*records[2]), QStringLiteral("shop"));
    EXPECT_EQ(traffic::rowName(*records[3]), QStringLiteral("message \u00B7 ws"));
    EXPECT_EQ(traffic::rowTime(*records[0]), QStringLiteral("1.2 ms"));
    EXPECT_EQ(traffic::rowTime(*records[3]), QStringLiteral("\u2014"));
    EXPECT_EQ(traffic::rowStatus(*records[2]), QStringLiteral("Pending"));
    EXPECT_EQ(traffic::rowStatus(*records[3]), QStringLiteral("message"));
    EXPECT_EQ(traffic::rowMethod(*records[3]), QStringLiteral("WS"));
    // An empty list gives a span of 1, not 0, so dividing by the span stays defined.
    EXPECT_EQ(traffic::rangeOf({}), (NetworkTrafficRange{0, 1}));
    const auto range = traffic::rangeOf(records);
    EXPECT_EQ(range.start, traffic::rowStart(*records[3]));
    EXPECT_EQ(range.end, traffic::rowStart(*records[2]));  // the pending call starts last
    // Call c starts exactly at the range end and has no duration, so plain scaling to a width of
    // 70 would give left 70 and width 0. The bar gets a width of 2 and must start at 68 or less to
    // stay inside.
    const auto [left, width] = traffic::waterfallBar(*records[2], range, 70);
    EXPECT_DOUBLE_EQ(width, 2.0);
    EXPECT_LE(left, 68.0);
    // A record without a start puts the range start at 0.
    auto withoutStart = records;
    withoutStart.append(trafficRecord(Json{{"transport", "http"}, {"requestId", "x"}}));
    EXPECT_EQ(traffic::rangeOf(withoutStart).start, 0);
}

class AlwaysGranted : public NetworkAccessPolicy {
public:
    bool isGranted() const override { return true; }
};

// Owns a service and the page that shows its records. service is declared before page because
// members are destroyed in reverse order and the page was given a pointer to the service.
class NetworkPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_unique<NetworkPage>(&service, std::make_shared<AlwaysGranted>());
        // 1200 is well above the 850 limit checked below, so tests start with room for list and
        // details side by side.
        page->resize(1200, 700);
        page->show();
    }
    // Records a finished call without any network traffic; begin returns the handle that finish
    // needs to complete the same record.
    void call(const char* method, const char* url, int status) {
        auto c = service.begin(QString::fromLatin1(method), QUrl(QString::fromLatin1(url)));
        service.finish(c, status, Json::object(), Json{{"items", Json::array({1, 2})}});
    }
    NetworkLogService service{nullptr};
    std::unique_ptr<NetworkPage> page;
};

TEST_F(NetworkPageTest, ListsThrottledPausesClearsAndKeepsTheFooterCounts) {
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("Requests will appear here as you use the app."));
    EXPECT_TRUE(page->footer()->text().startsWith(QStringLiteral("0 / 0 requests")));
    for (int i = 0; i < 20; ++i) call("GET", "http://127.0.0.1/v1/ping", 200);
    EXPECT_EQ(page->model()->rowCount(), 0);  // not before the throttle's tick
    ASSERT_TRUE(test::waitUntil([&] { return page->model()->rowCount() == 20; }));

    page->pauseButton()->click();
    call("POST", "http://127.0.0.1/v1/orders", 500);
    // Waits longer than one refresh period, so a page that was not paused would have listed the
    // new call by now.
    QTest::qWait(NetworkPage::kRefreshMs + 50);
    EXPECT_EQ(page->model()->rowCount(), 20);
    // The search applies at once to the paused rows, which are 20 pings, so nothing matches. After
    // resuming, the same search finds the held-back orders call without another wait.
    QTest::keyClicks(page->searchField(), "orders");
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("No matching requests."));
    page->pauseButton()->click();
    EXPECT_EQ(page->model()->rowCount(), 1);

    page->searchField()->clear();
    page->select(traffic::rowKey(*page->model()->record(0)));
    ASSERT_TRUE(page->details());
    // A filter that hides the selected row keeps its details open.
    page->transportChip(QStringLiteral("Socket"))->click();
    EXPECT_TRUE(page->details());
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->details());
    QTest::keyClick(page.get(), Qt::Key_Escape);
    page->transportChip(QStringLiteral("Socket"))->click();
    EXPECT_TRUE(page->transportChip(QStringLiteral("Socket"))->isChecked());

    // No socket rows exist, so All has to be restored before record(0) can be read. Clearing,
    // unlike filtering, closes the details.
    page->transportChip(QStringLiteral("All"))->click();
    page->select(traffic::rowKey(*page->model()->record(0)));
    page->clearButton()->click();
    EXPECT_FALSE(page->details());
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_TRUE(page->footer()->text().startsWith(QStringLiteral("0 / 0 requests")));
}

TEST_F(NetworkPageTest, TheDetailsTakeTheWholeAreaBelow850AndTheDividerStaysInBounds) {
    call("GET", "http://127.0.0.1/v1/products", 200);
    ASSERT_TRUE(test::waitUntil([&] { return page->model()->rowCount() == 1; }));
    page->searchField()->setFocus();
    QTest::keyClick(page->searchField(), Qt::Key_Down);
    ASSERT_TRUE(page->details());
    // 849 and 850 are the two sides of the limit. processEvents lets the resize take effect before
    // each check.
    page->resize(849, 700);
    QApplication::processEvents();
    EXPECT_FALSE(page->listShown());
    page->resize(850, 700);
    QApplication::processEvents();
    EXPECT_TRUE(page->listShown());
    // Both drags are longer than the page is wide, so the split stops at its limits.
    page->dragDivider(-5000);
    EXPECT_DOUBLE_EQ(page->split(), 0.35);
    page->dragDivider(5000);
    EXPECT_DOUBLE_EQ(page->split(), 0.65);
}

TEST(NetworkRequestDetailsPanel, TabsBodiesAndTheJsonTree) {
    // clang-format off
    Json call{{"transport", "http"}, {"requestId", "r1"}, {"attempt", 1}, {"method", "GET"}, {"url", "http://h/x"},
              {"startedAt", "2025-03-01T10:00:00.000Z"}, {"finishedAt", "2025-03-01T10:00:01.000Z"}, {"failed", false},
              {"responseBody", {{"value", "[1,2]"}, {"truncated", false}}},
              {"requestHeaders", {{"value", {{"Authorization", "[omitted]"}}}, {"truncated", true}}}};
    // clang-format on
    NetworkRequestDetails http(std::make_shared<const Json>(call), {}, {});
    EXPECT_EQ(http.tabNames(), (QStringList{"Headers", "Payload", "Preview", "Response", "Timing"}));
    // The record has no status code; being finished and not failed is enough for Complete.
    EXPECT_TRUE(http.pageText(QStringLiteral("Headers")).contains(QStringLiteral("Status: Complete")));
    EXPECT_TRUE(http.pageText(QStringLiteral("Headers")).contains(QStringLiteral("Request headers (truncated)")));
    EXPECT_FALSE(http.pageText(QStringLiteral("Headers")).contains(QStringLiteral("Response headers (truncated)")));
    // The stored body is the text [1,2]. Response parses and indents it, while Preview draws it as
    // a tree with the array's length and indexes.
    EXPECT_TRUE(http.pageText(QStringLiteral("Response")).contains(QStringLiteral("[\n  1,\n  2\n]")));
    EXPECT_TRUE(http.pageText(QStringLiteral("Preview")).startsWith(QStringLiteral("root [2]\n  0: 1\n  1: 2\n")));
    EXPECT_TRUE(http.pageText(QStringLiteral("Payload")).contains(QStringLiteral("(empty)")));
    // The timestamps are one second apart, but without durationMicros no total is derived from
    // them.
    EXPECT_FALSE(http.pageText(QStringLiteral("Timing")).contains(QStringLiteral("Total duration")));

    // clang-format off
    Json socket{{"transport", "websocket"}, {"connectionId", "c1"}, {"event", "message"}, {"url", "wss://h/ws"},
                {"messages", Json::array({Json{{"eventId", 1}, {"sequence", 1}, {"event", "received"}, {"body", {{"value", "{\"a\":1}"}}}}})},
                {"body", {{"value", 42}}}};
    // clang-format on
    NetworkRequestDetails ws(std::make_shared<const Json>(socket), {}, {});
    EXPECT_EQ(ws.tabNames().size(), 6);
    EXPECT_TRUE(ws.pageText(QStringLiteral("Headers")).contains(QStringLiteral("Request method: WebSocket")));
    EXPECT_FALSE(ws.pageText(QStringLiteral("Headers")).contains(QStringLiteral("Attempt")));
    EXPECT_TRUE(ws.pageText(QStringLiteral("Timing")).contains(QStringLiteral("Connection elapsed: 0.0 ms")));
    EXPECT_TRUE(ws.pageText(QStringLiteral("Preview")).contains(QStringLiteral("42")));
    EXPECT_FALSE(ws.pageText(QStringLiteral("Preview")).contains(QStringLiteral("root")));
    // The counters do not count the list: the record has no count fields, so they read 0 although
    // messages holds one received entry.
    EXPECT_TRUE(ws.pageText(QStringLiteral("Messages")).contains(QStringLiteral("Sent: 0 \u00B7 Received: 0 \u00B7 Evicted: 0")));
}

}  // namespace
}  // namespace tovix::network_debugger
