// 200 000 legacy products (three shop prices, two promotions, categories and custom fields
// each) written through the legacy store in batches of 2 000, read back in pages of 2 000 and
// through the unsent filter, against the same record bytes in one bare SQLite table. Figures
// are per 1 000 products; the aim is within 2x of the bare reads.
//   - store_read: each page a fresh list of fresh objects (page()), dropped apart (page_drop);
//   - store_reused_read: each page read into the list of the page before (pageInto()), as the
//     migration's paged copy reads;
//   - store_scan: the engine's pages with no decoding, each record's bytes only measured;
//   - bare_read: each record's bytes copied out of SQLite into a byte array of their own, through
//     SQLite's defaults (the yardstick) and again over the mapped file (bare_mapped, shown beside).

#include "database/product/isar_product.h"
#include "legacy_bench_support.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

namespace lg = tovix::legacy;

// TOVIX_BENCH_PRODUCTS sets a smaller run.
const int kProducts =
    qEnvironmentVariableIsSet("TOVIX_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("TOVIX_BENCH_PRODUCTS") : 200000;
constexpr int kProductPage = 2000;

lg::IsarProduct legacyBenchProduct(int n) {
    lg::IsarProduct p;
    p.id = QStringLiteral("product-%1").arg(n);
    p.companyId = QStringLiteral("company-1");
    p.name = QStringLiteral("Product %1").arg(n);
    p.sku = QString::number(100000 + n);
    p.barcode = QStringLiteral("4780000%1").arg(n, 6, 10, QLatin1Char('0'));
    p.retailPrice = 1000 + n % 500;
    p.supplyPrice = 800 + n % 400;
    p.createdAt = QStringLiteral("2026-12-16T04:00:00.000");
    p.measurementUnit = lg::MeasurementUnit{QStringLiteral("u"), QStringLiteral("piece"), {}, QStringLiteral("pc"), QStringLiteral("0"), true};
    lg::Category category;
    category.id = QStringLiteral("cat-%1").arg(n % 40);
    category.name = QStringLiteral("Category %1").arg(n % 40);
    category.allParentIds = QList<QString>{QStringLiteral("root")};
    p.categories = QList<lg::Category>{category};
    lg::CustomField colour;
    colour.customFieldId = QStringLiteral("colour");
    colour.customFieldName = QStringLiteral("Colour");
    colour.customFieldValue = QStringLiteral("red");
    p.customFields = QList<lg::CustomField>{colour, colour};
    QList<lg::ShopPrice> prices;
    for (int s = 0; s < 3; ++s) {
        lg::ShopPrice price;
        price.shopId = QStringLiteral("shop-%1").arg(s);
        price.retailPrice = 1000 + n % 500;
        price.supplyPrice = 800;
        price.retailCurrency = QStringLiteral("UZS");
        prices << price;
    }
    for (int k = 0; k < 2; ++k) {
        lg::IsarProductPromo promo;
        promo.id = QStringLiteral("promo-%1").arg(k);
        promo.name = QStringLiteral("Promotion %1").arg(k);
        promo.discountValue = 10;
        promo.discountType = QStringLiteral("percent");
        promo.shopIds = QList<QString>{QStringLiteral("shop-0"), QStringLiteral("shop-1")};
        prices[0].promos = prices[0].promos.value_or(QList<lg::IsarProductPromo>{}) << promo;
    }
    p.shopPrices = prices;
    // One product in ten still on its way to the server.
    p.createdOffline = n % 10 == 0;
    p.outboundSyncState = n % 10 == 0 ? lg::OutboundProductSyncState::pending : lg::OutboundProductSyncState::synced;
    return p;
}

void BM_LegacyStoreProductsAgainstBareBlobs(benchmark::State& state) {
    QList<lg::IsarProduct> products;
    products.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) products << legacyBenchProduct(i);
    double storeWrite = 0, unsentRead = 0, bareWrite = 0, bareRead = 0;
    double unsentReadCpu = 0, bareReadCpu = 0, bareMappedReadCpu = 0;
    legacy_bench::StoreReadTotals totals;
    for (auto _ : state) {
        QTemporaryDir dir;
        std::vector<std::pair<std::int64_t, QByteArray>> blobs;
        {
            auto store = lg::LegacyObjectStore::open({.directory = dir.path()}, {&lg::schemaOf<lg::IsarProduct>()});
            auto collection = lg::isarProducts(*store);
            auto t = std::chrono::steady_clock::now();
            for (int at = 0; at < kProducts; at += kProductPage)
                collection.putAll(std::span<const lg::IsarProduct>(products.constData() + at,
                                                                   std::size_t(std::min(kProductPage, kProducts - at))));
            storeWrite += legacy_bench::msSince(t);
            const auto reads =
                legacy_bench::timeStoreReads<lg::IsarProduct>(collection, *store, lg::schemaOf<lg::IsarProduct>(), kProducts, kProductPage);
            totals.add(reads);
            if (reads.fresh.objects != kProducts) state.SkipWithError("products missing");
            if (reads.reused.objects != kProducts) state.SkipWithError("products missing from the reused pages");

            t = std::chrono::steady_clock::now();
            const double cpu = legacy_bench::cpuMsNow();
            const auto unsent = collection.find(lg::IsarProductQueryFilter::unsent());
            unsentRead += legacy_bench::msSince(t);
            unsentReadCpu += legacy_bench::cpuMsNow() - cpu;
            if (unsent.size() != (kProducts + 9) / 10) state.SkipWithError("unsent products missing");
            store->forEach(lg::schemaOf<lg::IsarProduct>(), 0, -1, [&](std::int64_t id, std::span<const std::uint8_t> b) {
                blobs.emplace_back(id, QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
            });
        }
        std::vector<std::int64_t> putOrder;
        putOrder.reserve(std::size_t(products.size()));
        for (const auto& o : products) putOrder.push_back(o.isarId());
        const auto bare = legacy_bench::timeBareBlobs(dir.path() + "/bare.sqlite", legacy_bench::inPutOrder(std::move(blobs), putOrder), kProductPage);
        bareWrite += bare.writeMs;
        bareRead += bare.readMs;
        bareReadCpu += bare.readCpuMs;
        bareMappedReadCpu += bare.mappedReadCpuMs;
    }
    const double per1000 = double(state.iterations()) * kProducts / 1000.0;
    state.counters["store_write_ms_per_1000"] = storeWrite / per1000;
    state.counters["store_read_ms_per_1000"] = totals.read / per1000;
    state.counters["unsent_filter_ms_per_1000"] = unsentRead / per1000;
    state.counters["bare_write_ms_per_1000"] = bareWrite / per1000;
    state.counters["bare_read_ms_per_1000"] = bareRead / per1000;
    state.counters["read_ratio"] = totals.read / bareRead;
    state.counters["store_reused_read_ms_per_1000"] = totals.reused / per1000;
    state.counters["reused_read_ratio"] = totals.reused / bareRead;
    state.counters["page_drop_ms_per_1000"] = totals.drop / per1000;
    state.counters["read_ratio_with_drop"] = (totals.read + totals.drop) / bareRead;
    // The same in processor time, steady when other work shares the machine.
    state.counters["store_read_cpu_ms_per_1000"] = totals.readCpu / per1000;
    state.counters["unsent_filter_cpu_ms_per_1000"] = unsentReadCpu / per1000;
    state.counters["bare_read_cpu_ms_per_1000"] = bareReadCpu / per1000;
    state.counters["read_ratio_cpu"] = totals.readCpu / bareReadCpu;
    state.counters["store_reused_read_cpu_ms_per_1000"] = totals.reusedCpu / per1000;
    state.counters["reused_read_ratio_cpu"] = totals.reusedCpu / bareReadCpu;
    state.counters["store_scan_cpu_ms_per_1000"] = totals.scanCpu / per1000;
    state.counters["scan_ratio_cpu"] = totals.scanCpu / bareReadCpu;
    // Against the bare table read over its mapped file too, as the store reads its own.
    state.counters["read_ratio_mapped_cpu"] = totals.readCpu / bareMappedReadCpu;
    state.counters["reused_read_ratio_mapped_cpu"] = totals.reusedCpu / bareMappedReadCpu;
    state.counters["unsent_ratio"] = unsentRead / bareRead;
    state.counters["write_ratio"] = storeWrite / bareWrite;
}
BENCHMARK(BM_LegacyStoreProductsAgainstBareBlobs)->Unit(benchmark::kMillisecond)->Iterations(1);

// The codec alone: one product encoded and decoded.
void BM_LegacyProductCodec(benchmark::State& state) {
    const lg::IsarProduct product = legacyBenchProduct(7);
    const lg::OffsetsMap map = lg::sequentialOffsets(lg::schemaOf<lg::IsarProduct>());
    const lg::OffsetsTable& table = map.of(lg::schemaOf<lg::IsarProduct>());
    const QByteArray bytes = lg::encodeRecord(product, table, map);
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(lg::encodeRecord(product, table, map));
        else benchmark::DoNotOptimize(lg::decodeRecord<lg::IsarProduct>(lg::byteView(bytes), table, map));
    }
    state.counters["record_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LegacyProductCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
