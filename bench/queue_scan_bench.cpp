// A cashier's day at a shop's size while the outbound queue sends: the demo server in a process
// of its own, seeded with 200 000 products, 50 000 customers and 100 000 sales (TOVIX_BENCH_PRODUCTS,
// TOVIX_BENCH_CUSTOMERS, TOVIX_BENCH_ORDERS); the demo cashier signs in, makes the first download
// and opens the shift. Sales of five fast scans (a code every 80 ms, as a scanner sends them,
// none waiting for the line before), each scan timed from its code to its cart line, then paid in
// cash:
// - BM_ScansQuietQueue: the till's internet switched off (and the switch's own work done), so
//   nothing is sent and nothing comes in; the sales it makes are the batch the next case sends.
// - BM_ScansWhileSending: the switch on again: the queue sends the batch, and the server's pages
//   of the products whose stock those sales moved come in after it; sales go on meanwhile until
//   the batch is on the server and the inbound work is done.
// - BM_CashierMemory: the peak resident size of the cashier's first download (VmHWM, from the
//   download's start), and the resident size a minute after the sign-out.
//
// Run: build/ci/bin/queue_scan_bench

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/connectivity_service.h"
#include "core/services/session_scope_controller.h"
#include "core/utils/functions/free_memory.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include "app_road.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using bench_road::fail;
using bench_road::resetPeak;
using bench_road::statusMb;
using bench_road::run;
using bench_road::waitUntil;

constexpr int kBatch = 20;
constexpr int kScans = 5;
constexpr auto kScanGap = 80ms;

int sizeFromEnv(const char* name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// The demo catalogue's n-th product code; marked, weighed and kit products left out.
QString codeOf(int n) {
    int i = n;
    while (i % 100 == 13 || i % 200 == 7 || i == 42) ++i;
    return bench_road::ean13("478", i + 1);
}

struct Day : bench_road::AppRoad {
    int products;
    double downloadPeakMb = 0;
    int nextProduct = 0;

    static demo::SeedOptions seed() {
        demo::SeedOptions s;
        s.products = sizeFromEnv("TOVIX_BENCH_PRODUCTS", 200000);
        s.customers = sizeFromEnv("TOVIX_BENCH_CUSTOMERS", 50000);
        s.orders = sizeFromEnv("TOVIX_BENCH_ORDERS", 100000);
        return s;
    }

    Day() : AppRoad(seed(), QStringLiteral("BENCH-QUEUE"), bench_road::ServerPlace::ownProcess, cashier()), products(seed().products) {
        resetPeak();
        firstDownload(30min);
        downloadPeakMb = statusMb("VmHWM");
        openShift(QStringLiteral("BENCH-QUEUE"));
    }

    void setOnline(bool online) { run(c.get<ConnectivityService>()->setDebugNetworkEnabled(online)); }

    // The work the switch itself sets off done (the engines stopping, their summaries written).
    void settle() {
        auto db = c.get<TovixSqliteDatabase>();
        waitUntil([&] { return db->jobsInFlight() == 0; }, 30s);
        waitUntil([] { return false; }, 300ms);
    }

    // The queue's unsent work after its last pass.
    int unsent() { return c.get<OutboundSyncEngine>()->lastSummary().unresolvedCount(); }

    // One sale: five codes 80 ms apart, each timed to its line; then paid in cash.
    std::vector<double> sale() {
        auto bloc = openSale();
        std::vector<Clock::time_point> sent;
        std::vector<double> ms;
        const auto start = Clock::now();
        const bool done = waitUntil(
            [&] {
                const auto now = Clock::now();
                // Lines come in the scans' order: the cart takes one scan at a time.
                while (ms.size() < sent.size() && std::size_t(bloc->state().order.items.size()) > ms.size())
                    ms.push_back(std::chrono::duration<double, std::milli>(now - sent[ms.size()]).count());
                if (sent.size() < kScans && now >= start + kScanGap * int(sent.size())) {
                    // Spread over the catalogue, a product of its own each scan.
                    nextProduct = (nextProduct + 7919) % (products - 1000);
                    sent.push_back(Clock::now());
                    bloc->add(sale::AddByBarcode{codeOf(nextProduct)});
                }
                return ms.size() == kScans;
            },
            60s);
        if (!done) fail("scan", bloc->state().errorMessage);
        const auto payment = payInCash(bloc->state());
        if (payment.status != SubmissionStatus::success) fail("payment", payment.error);
        bloc->close();
        return ms;
    }
};

Day*& daySlot() {
    static Day* d = nullptr;
    return d;
}

Day& day() {
    auto& d = daySlot();
    if (!d) d = new Day;
    return *d;
}

// The nearest rank: the least scan time that a share `q` of the scans do not exceed (of 100
// scans the 99th for p99, not the worst).
double rankOf(const std::vector<double>& sorted, double q) {
    const auto rank = std::size_t(std::ceil(q * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["scans"] = double(ms.size());
    state.counters["p50_ms"] = rankOf(ms, 0.50);
    state.counters["p99_ms"] = rankOf(ms, 0.99);
    state.counters["worst_ms"] = ms.back();
}

void BM_ScansQuietQueue(benchmark::State& state) {
    auto& d = day();
    d.setOnline(false);
    d.settle();
    std::vector<double> ms;
    for (auto _ : state) {
        for (int n = 0; n < kBatch; ++n) {
            const auto scans = d.sale();
            ms.insert(ms.end(), scans.begin(), scans.end());
        }
    }
    report(state, ms);
}
BENCHMARK(BM_ScansQuietQueue)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScansWhileSending(benchmark::State& state) {
    auto& d = day();
    std::vector<double> ms;
    int sales = 0;
    for (auto _ : state) {
        d.setOnline(true);
        const auto started = Clock::now();
        // At least as many sales as the batch, and on until the queue holds no more than the
        // sale just paid (its own upload and receipt log).
        while ((sales < kBatch || d.unsent() > 2) && Clock::now() - started < 10min) {
            const auto scans = d.sale();
            ms.insert(ms.end(), scans.begin(), scans.end());
            ++sales;
        }
    }
    std::printf("%d sales made while the queue sent the batch of %d\n", sales, kBatch);
    report(state, ms);
}
BENCHMARK(BM_ScansWhileSending)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CashierMemory(benchmark::State& state) {
    auto& d = day();
    double settled = 0;
    for (auto _ : state) {
        // The batch's uploads and the pages they brought in are done before the sign-out.
        auto db = d.c.get<TovixSqliteDatabase>();
        waitUntil([&] { return d.unsent() <= 2 && db->jobsInFlight() == 0; }, 2min);
        auto session = d.c.get<SessionScopeController>();
        run(session->end(session->generation(), true), 5min);
        // As the sign-in page does once it shows.
        releaseKeptMemoryWhenSettled();
        waitUntil([] { return false; }, 60s);
        settled = statusMb("VmRSS");
    }
    std::printf("memory: first download peak %.0f MB, a minute after the sign-out %.0f MB\n", d.downloadPeakMb, settled);
    state.counters["download_peak_mb"] = d.downloadPeakMb;
    state.counters["after_sign_out_mb"] = settled;
}
BENCHMARK(BM_CashierMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete std::exchange(daySlot(), nullptr);
    return 0;
}
