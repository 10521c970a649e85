// The cost the traffic capture adds to every HTTP call: capturing a large body, and recording
// one call (start and completion) into the list and the file worker's queue.
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "core/services/logging/network_log_sanitizer.h"

#include <benchmark/benchmark.h>

namespace {

using tovix::Json;

Json largeBody() {
    Json items = Json::array();
    for (int i = 0; i < 2000; ++i) {
        items.push_back({{"id", i}, {"name", "Milk 3.2% 1 l"}, {"price", 12500.5}, {"barcode", "4780000000017"}});
    }
    return Json{{"access_token", "abc"}, {"items", items}};
}

void BM_CaptureLargeBody(benchmark::State& state) {
    const tovix::CaptureValue body = largeBody();
    for (auto _ : state) benchmark::DoNotOptimize(tovix::NetworkLogSanitizer::snapshot(body));
}
BENCHMARK(BM_CaptureLargeBody);

void BM_RecordHttpCall(benchmark::State& state) {
    tovix::network_debugger::FileLogWorker worker{QString()};
    tovix::network_debugger::NetworkLogService service(&worker);
    const QUrl url(QStringLiteral("https://api.example.test/v1/products?page=1&access_token=abc"));
    const Json headers = {{"Authorization", "Bearer abc"}, {"Accept", "application/json"}};
    const tovix::CaptureValue body = largeBody();
    for (auto _ : state) {
        auto call = service.begin(QStringLiteral("GET"), url, headers);
        service.finish(call, 200, Json{{"content-type", {"application/json"}}}, body);
    }
}
BENCHMARK(BM_RecordHttpCall);

}  // namespace
