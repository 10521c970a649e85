// The whole sale as a cashier makes it, with 200 000 products in the catalogue: three scans, the
// payment form opened, all paid in cash, the paid order written and its upload queued. The
// application's own composition (root and session scopes, a real database file in a temporary
// home) signs in against the demo server in this process, downloads the demo company, opens a
// shift; the local catalogue is then filled up to 200 000 products. Two cases, 100 sales each,
// median and worst printed as counters:
// - BM_MainRoadSaleUploaded: the outbound engine runs as in the program, woken by the queue's
//   own change signal; each sale's time runs from the first scan until the demo server holds
//   the uploaded order (the time to the payment's success is printed beside it).
// - BM_MainRoadSale: the outbound engine is disposed first, so nothing is uploaded; each sale's
//   time runs from the first scan to the payment's success, and the queued "order:create:"
//   operation is checked after the clock stops. It runs second, since the engine stays gone.
//   The waits a cashier meets one by one are printed too: a scan to its line (median and p95
//   over the 300 scans), the payment form ready, the payment to its success.
//
// Run: build/ci/bin/main_road_bench (one case: --benchmark_filter=BM_MainRoadSale/)

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/sync_engine/domain/repositories/outbound_queue_repository.h"

#include "app_road.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kProducts = 200000;
constexpr int kChunk = 20000;
constexpr int kSales = 100;
const QString kDevice = QStringLiteral("BENCH-DESK");

using bench_road::fail;
using bench_road::run;
using bench_road::waitUntil;

QString ean13(int i) { return bench_road::ean13("471", i); }

QString benchProductId(int i) { return QStringLiteral("bench-p-%1").arg(i, 6, 10, QLatin1Char('0')); }

ProductSnapshot productAt(int i, const QString& companyId, const QString& shopId) {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = benchProductId(i);
    r.companyId = companyId;
    r.name = QStringLiteral("Bench product %1").arg(i);
    r.barcode = ean13(i);
    r.productTypeId = QString::fromLatin1(kProductTypeProduct);
    // Downloaded from the server, as a real catalogue is: a sale of it waits on no product upload.
    r.serverConfirmedAtMs = 1'700'000'000'000;
    ProductShopStockTableData st;
    st.productId = r.id;
    st.shopId = shopId;
    st.totalActiveMeasurementValue = 1e6;
    st.totalInactiveMeasurementValue = 0.0;
    p.shopStocks.push_back(st);
    ProductShopPriceTableData pr;
    pr.productId = r.id;
    pr.shopId = shopId;
    pr.retailPrice = 1000 + i % 500;
    p.shopPrices.push_back(pr);
    return p;
}

const sale::SaleOrderItemEntity* lineOf(const sale::SaleState& s, const QString& productId) {
    for (const auto& [key, line] : s.order.items) {
        if (line.productId == productId) return &line;
    }
    return nullptr;
}

// Signed in, first download made, shift open and joined, catalogue filled.
struct Road : bench_road::AppRoad {
    Road() : AppRoad(demoSeed(), kDevice) {
        firstDownload();
        openShift(kDevice);
        fillCatalogue();
    }

    static demo::SeedOptions demoSeed() {
        demo::SeedOptions seed;
        seed.products = 300;
        return seed;
    }

    // From here on nothing leaves the device.
    void stopUploads() {
        if (uploadsStopped) return;
        run(c.get<OutboundSyncEngine>()->dispose());
        uploadsStopped = true;
    }
    bool uploadsStopped = false;

    bool serverHolds(const QString& orderId) const {
        const auto& held = server->store().uploadedOrders;
        for (auto it = held.crbegin(); it != held.crend(); ++it) {
            const auto id = it->is_object() ? it->find("order_id") : it->end();
            if (id != it->end() && id->is_string() && id->get<std::string>() == orderId.toStdString()) return true;
        }
        return false;
    }

    void fillCatalogue() {
        auto products = c.get<ProductDao>();
        const QString companyId = c.get<LocalStorage>()->companyId();
        const int have = int(run(products->count()));
        auto& dao = productDaoOf(*c.get<TovixSqliteDatabase>());
        for (int start = 0; start < kProducts - have; start += kChunk) {
            QList<ProductSnapshot> chunk;
            const int end = std::min(start + kChunk, kProducts - have);
            chunk.reserve(end - start);
            for (int i = start; i < end; ++i) chunk.push_back(productAt(i, companyId, shopId));
            if (!run(dao.importAll(chunk), 120s)) fail("catalogue import");
        }
        std::printf("catalogue: %lld products\n", static_cast<long long>(run(products->count())));
        // The import leaves the search index to catch up on the database thread, which a shop's
        // day starts with done (the first load builds it at its end); the sales are timed after.
        const auto t = Clock::now();
        auto& db = *c.get<TovixSqliteDatabase>();
        while (run(db.run([](sql::Session& s) { return sql::search_index::pending(s); }))) waitUntil([] { return false; }, 5ms);
        std::printf("search index caught up %.0f ms after the import\n", std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }

    // The queued upload of an order as it stands, for a failure message.
    QString describeUpload(const QString& orderId) {
        const auto op = run(c.get<OutboundQueueRepository>()->byDeduplicationKey(OutboundDeduplicationKeys::orderCreate(orderId)));
        if (!op) return orderId + QStringLiteral(": not queued");
        return QStringLiteral("%1: %2, %3 attempts, %4 dependencies, last error %5 %6")
            .arg(orderId, outboundStatusName(op->status))
            .arg(op->attemptCount)
            .arg(op->dependencies.size())
            .arg(op->lastErrorCode.value_or(QString()), op->lastErrorMessage.value_or(QString()));
    }

    struct Timing {
        double paidMs = 0;  // first scan to the payment's success, the upload queued
        double heldMs = 0;  // first scan until the server holds the order (when awaited)
        // The waits it is made of: each scan to its line, the payment form ready (types read,
        // cash set), the payment to its success.
        std::vector<double> scanMs;
        double formMs = 0, payMs = 0;
    };

    // One sale of the n-th products; with `awaitServer`, timed on until the server holds it.
    Timing sale(int n, bool awaitServer) {
        auto bloc = openSale(30s);

        const auto start = Clock::now();
        std::vector<double> scanMs;
        for (int k = 0; k < 3; ++k) {
            const auto scanStart = Clock::now();
            // Spread over the whole catalogue, a different product each scan.
            const int product = (n * 3 + k) * 7919 % (kProducts - 1000);
            bloc->add(sale::AddByBarcode{ean13(product)});
            const QString id = benchProductId(product);
            if (!waitUntil([&] { return lineOf(bloc->state(), id) != nullptr; }, 15s)) fail("scan", bloc->state().errorMessage);
            scanMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - scanStart).count());
        }
        const auto scanned = Clock::now();
        const sale::SaleState state = bloc->state();
        const Payment payment = payInCash(state);
        const auto formReady = payment.formReady;
        Timing timing;
        const auto paid = payment.paid;
        const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        timing.paidMs = ms(paid - start);
        timing.scanMs = std::move(scanMs);
        timing.formMs = ms(formReady - scanned);
        timing.payMs = ms(paid - formReady);
        if (payment.status != SubmissionStatus::success) fail("payment", payment.error);
        const QString orderId = state.order.orderId.value_or(QString());
        if (awaitServer) {
            if (!waitUntil([&] { return serverHolds(orderId); }, 60s)) fail("the server never held the order", describeUpload(orderId));
            timing.heldMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        bloc->close();

        if (!run(c.get<OutboundQueueRepository>()->byDeduplicationKey(OutboundDeduplicationKeys::orderCreate(orderId))))
            fail("the paid order's upload is not queued", orderId);
        return timing;
    }
};

// Built by the first case that runs; torn down by main after the last one, outside any timing.
Road*& roadSlot() {
    static Road* r = nullptr;
    return r;
}

Road& road() {
    auto& r = roadSlot();
    if (!r) r = new Road;
    return *r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_MainRoadSaleUploaded(benchmark::State& state) {
    auto& r = road();
    if (r.uploadsStopped) {
        state.SkipWithError("the outbound engine was disposed by an earlier case");
        return;
    }
    const int heldBefore = int(r.server->store().uploadedOrders.size());
    std::vector<double> held, paid;
    for (auto _ : state) {
        held.clear();
        paid.clear();
        // Other products than the queued case's.
        for (int n = 0; n < kSales; ++n) {
            const Road::Timing t = r.sale(kSales + n, true);
            held.push_back(t.heldMs);
            paid.push_back(t.paidMs);
        }
    }
    std::printf("%d sales paid and held by the server (%d orders held in all); first sale %.1f ms\n", kSales,
                int(r.server->store().uploadedOrders.size()) - heldBefore, held.front());
    state.counters["paid_median_ms"] = median(paid);
    std::sort(held.begin(), held.end());
    state.counters["median_ms"] = held[held.size() / 2];
    state.counters["p95_ms"] = held[held.size() * 95 / 100];
    state.counters["worst_ms"] = held.back();
    state.counters["best_ms"] = held.front();
}
BENCHMARK(BM_MainRoadSaleUploaded)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MainRoadSale(benchmark::State& state) {
    auto& r = road();
    // Nothing leaves the device while these sales are timed.
    r.stopUploads();
    const int heldBefore = int(r.server->store().uploadedOrders.size());
    std::vector<double> ms, scans, form, pay;
    const auto p95 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() * 95 / 100];
    };
    for (auto _ : state) {
        ms.clear();
        for (int n = 0; n < kSales; ++n) {
            const Road::Timing t = r.sale(n, false);
            ms.push_back(t.paidMs);
            scans.insert(scans.end(), t.scanMs.begin(), t.scanMs.end());
            form.push_back(t.formMs);
            pay.push_back(t.payMs);
        }
    }
    state.counters["scan_median_ms"] = median(scans);
    state.counters["scan_p95_ms"] = p95(scans);
    state.counters["form_median_ms"] = median(form);
    state.counters["pay_median_ms"] = median(pay);
    state.counters["pay_p95_ms"] = p95(pay);
    std::printf("%d sales paid and queued; orders the server received meanwhile: %d; first sale %.1f ms\n", kSales,
                int(r.server->store().uploadedOrders.size()) - heldBefore, ms.front());
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["worst_ms"] = ms.back();
    state.counters["best_ms"] = ms.front();
}
BENCHMARK(BM_MainRoadSale)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete std::exchange(roadSlot(), nullptr);
    return 0;
}
