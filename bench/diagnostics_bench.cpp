// The diagnostics pages' per-keystroke work: filtering and sorting the traffic list (300
// entries, one connection holding 1 000 websocket messages) and searching a queue of 10 000
// operations, each beside a bare loop over the same records. The aim is one frame (16 ms).

#include "features/sync_engine/presentation/outbound_sync_bloc.h"
#include "network_debugger/features/inspection/network_traffic_view.h"

#include <benchmark/benchmark.h>

namespace {

using tovix::Json;
using namespace tovix::network_debugger;

// Builds two in-memory data sets, traffic records and a sync queue, and times the program's own
// filter over each next to a hand-written loop that looks for the same text. Both halves of a pair
// call the same builder ahead of their timing loop, so building the data stays out of the figures.
// The values follow from the loop index alone, so every run works on identical records.
QList<NetworkLogRecord> benchTraffic() {
    QList<NetworkLogRecord> out;
    for (int i = 0; i < 299; ++i) {
        // 7919 shares no factor with 1000, so the 299 item ids are distinct and out of order: i =
        // 1 gives 919, i = 2 gives 838. The minute runs from 10 to 59 and so needs no padding, and
        // status 404 falls on the same records as failed = true, every tenth one.
        Json j{{"transport", "http"},
               {"attemptId", "a" + std::to_string(i)},
               {"requestId", "r" + std::to_string(i)},
               {"method", i % 3 ? "GET" : "POST"},
               {"url", "https://api.example/v1/items/" + std::to_string(i * 7919 % 1000)},
               {"status", i % 10 ? 200 : 404},
               {"startedAt", "2025-03-01T10:" + std::to_string(10 + i % 50) + ":00.000Z"},
               {"finishedAt", "2025-03-01T10:59:00.000Z"},
               {"durationMicros", (i * 104729) % 900000},
               {"failed", i % 10 == 0}};
        out.append(std::make_shared<const Json>(std::move(j)));
    }
    Json messages = Json::array();
    for (int m = 0; m < 1000; ++m) messages.push_back(Json{{"eventId", m}, {"sequence", m}, {"event", "received"}, {"body", {{"value", "{\"n\":1}"}}}});
    // clang-format off
    out.append(std::make_shared<const Json>(Json{{"transport", "websocket"}, {"connectionId", "c1"}, {"event", "message"},
                                                 {"url", "wss://ws.example/ws"}, {"startedAt", "2025-03-01T10:00:00.000Z"},
                                                 {"messages", std::move(messages)}}));
    // clang-format on
    return out;
}

void TrafficFilterAndSort(benchmark::State& state) {
    const auto records = benchTraffic();
    NetworkTrafficFilter filter;
    filter.query = QStringLiteral("items/1");
    filter.sortKey = QStringLiteral("Time");
    for (auto _ : state) {
        // Both calls belong to the timed work, and the range is taken over all 300 records, not
        // over the filtered rows.
        auto rows = traffic::visibleRows(records, filter);
        auto range = traffic::rangeOf(records);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(range);
    }
}
BENCHMARK(TrafficFilterAndSort)->Unit(benchmark::kMillisecond);

void TrafficBareLoop(benchmark::State& state) {
    const auto records = benchTraffic();
    for (auto _ : state) {
        std::vector<const Json*> rows;
        for (const auto& r : records) {
            auto it = r->find("url");
            // Keeps ids that begin with 1, such as 1, 10 to 19 and 100 to 199; the websocket
            // record's url has no such part. Only pointers are kept, which stay valid because
            // records outlives the loop.
            if (it != r->end() && it->get<std::string>().find("items/1") != std::string::npos) rows.push_back(r.get());
        }
        std::sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) { return a->value("durationMicros", 0) < b->value("durationMicros", 0); });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(TrafficBareLoop)->Unit(benchmark::kMillisecond);

tovix::OutboundSyncState benchQueue() {
    tovix::OutboundSyncState state;
    for (int i = 0; i < 10000; ++i) {
        tovix::OutboundQueueItem item;
        item.operation.operationId = QStringLiteral("op-order:create:ORD-%1").arg(i);
        item.operation.entityId = QStringLiteral("ORD-%1").arg(i);
        item.operation.kind = tovix::OutboundOperationKind::orderCreate;
        // Every fifth operation has failed for good: 2 000 of the 10 000, the rest are pending.
        item.operation.status = i % 5 ? tovix::OutboundOperationStatus::pending : tovix::OutboundOperationStatus::failedPermanent;
        item.title = item.operation.entityId;
        state.items.append(item);
    }
    // Lower case on purpose of the match: the titles read "ORD-…", so only a search that ignores
    // case finds them. By title it hits 111 items: ORD-99, ORD-990 to ORD-999 and ORD-9900 to
    // ORD-9999.
    state.query = QStringLiteral("ord-99");
    return state;
}

void QueueSearch(benchmark::State& state) {
    const auto queue = benchQueue();
    for (auto _ : state) {
        auto visible = queue.visibleItems();
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(QueueSearch)->Unit(benchmark::kMillisecond);

void QueueBareLoop(benchmark::State& state) {
    const auto queue = benchQueue();
    for (auto _ : state) {
        QList<const tovix::OutboundQueueItem*> visible;
        // queue is const, so iterating does not detach the list and the stored addresses stay
        // valid.
        for (const auto& item : queue.items) {
            if (item.title.contains(QStringLiteral("ord-99"), Qt::CaseInsensitive)) visible.append(&item);
        }
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(QueueBareLoop)->Unit(benchmark::kMillisecond);

}  // namespace
