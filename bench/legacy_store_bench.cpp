// 100 000 legacy orders of five lines written through the legacy store in batches of 2 000 and
// read back in pages of 2 000, against a bare write and read of the same record bytes in one
// SQLite table. The aim is a ratio within 2.
//   - store_read: each page a fresh list of fresh objects (page()), dropped apart (page_drop);
//   - store_reused_read: each page read into the list of the page before (pageInto()), as the
//     migration's paged copy reads;
//   - store_scan: the engine's pages with no decoding, each record's bytes only measured;
//   - bare_read: each record's bytes copied out of SQLite into a byte array of their own, through
//     SQLite's defaults (the yardstick) and again over the mapped file (bare_mapped, shown beside).

#include "database/order/isar_order.h"
#include "legacy_bench_support.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>


namespace {

namespace lg = tovix::legacy;

// TOVIX_BENCH_ORDERS sets a smaller run.
const int kOrders = qEnvironmentVariableIsSet("TOVIX_BENCH_ORDERS") ? qEnvironmentVariableIntValue("TOVIX_BENCH_ORDERS") : 100000;
constexpr int kPage = 2000;

// A shop's orders: lines of products from a catalogue of 2 000, customers from 500, eight
// cashiers and sellers, three payment types; each order's own ids, numbers and marks.
constexpr int kCatalogue = 2000;
constexpr int kCustomers = 500;
constexpr int kStaff = 8;

lg::OrderItem legacyBenchLine(const QString& order, int line, int i, int staff) {
    lg::Product p;
    p.id = QStringLiteral("product-%1").arg(i);
    p.name = QStringLiteral("Product %1").arg(i);
    p.barcode = QStringLiteral("47800000%1").arg(i);
    p.retailPrice = 1000 + i;
    p.measurementUnit = lg::MeasurementUnit{QStringLiteral("u"), QStringLiteral("piece"), {}, QStringLiteral("pc"), QStringLiteral("0"), true};
    lg::ShopPrice price;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 1000 + i;
    p.shopPrices = QList<lg::ShopPrice>{price};
    lg::OrderItem l;
    l.id = order + QStringLiteral("-l%1").arg(line);
    l.sellers = QList<lg::Sellers>{{QStringLiteral("c%1").arg(staff), QStringLiteral("seller"),
                                    lg::Seller{QStringLiteral("Seller %1").arg(staff), {}, {}, {}, QList<QString>{QStringLiteral("cashier")}}}};
    l.product = p;
    l.productId = p.id;
    l.name = p.name;
    l.price = 1000 + i;
    l.measurementValue = 1;
    l.markingCodes = QList<QString>{order + QStringLiteral("-mark-%1").arg(line)};
    return l;
}

lg::IsarOrder legacyBenchOrder(int n) {
    lg::IsarOrder o;
    o.id = QStringLiteral("order-%1").arg(n);
    o.companyId = QStringLiteral("company-1");
    o.orderNumber = QString::number(n);
    o.createdAt = QStringLiteral("2026-12-16T04:00:00.000");
    o.syncStatus = QStringLiteral("SUCCESS");
    o.isPaid = true;
    lg::OrderDetail d;
    d.orderId = o.id;
    d.shopId = QStringLiteral("shop-1");
    d.totalPrice = 5000;
    const int customer = int((std::uint32_t(n) * 2654435761u) % kCustomers);
    const int staff = n % kStaff;
    // clang-format off
    d.customer = lg::OrderCustomer{QStringLiteral("Customer %1").arg(customer), {}, QStringLiteral("Customer %1").arg(customer), {},
                                   QList<QString>{QStringLiteral("+9989011%1").arg(customer, 5, 10, QLatin1Char('0'))}, 0};
    // clang-format on
    d.user = lg::User{QStringLiteral("u%1").arg(staff), QStringLiteral("Cashier %1").arg(staff)};
    QList<lg::OrderItem> items;
    for (int i = 0; i < 5; ++i) items << legacyBenchLine(*o.id, i, int((std::uint32_t(n * 5 + i) * 7919u) % kCatalogue), staff);
    d.orderItems = items;
    lg::OrderPayment pay;
    pay.id = o.id;
    pay.paidAmount = 5000;
    static const char* const kTypes[] = {"Cash", "Card", "QR"};
    pay.companyPaymentType = lg::CompanyPaymentType{QStringLiteral("type-%1").arg(n % 3), {}, lg::PaymentType{QString::number(n % 3 + 1), QString::fromLatin1(kTypes[n % 3])}};
    d.orderPayments = QList<lg::OrderPayment>{pay};
    o.orderDetail = d;
    return o;
}

void BM_LegacyStoreOrdersAgainstBareBlobs(benchmark::State& state) {
    QList<lg::IsarOrder> orders;
    for (int i = 0; i < kOrders; ++i) orders << legacyBenchOrder(i);
    double storeWrite = 0, bareWrite = 0, bareRead = 0;
    double storeWriteCpu = 0, bareWriteCpu = 0, bareReadCpu = 0, bareMappedReadCpu = 0;
    legacy_bench::StoreReadTotals totals;
    for (auto _ : state) {
        QTemporaryDir dir;
        std::vector<std::pair<std::int64_t, QByteArray>> blobs;
        {
            auto store = lg::LegacyObjectStore::open({.directory = dir.path()}, {&lg::schemaOf<lg::IsarOrder>()});
            auto collection = lg::isarOrders(*store);
            auto t = std::chrono::steady_clock::now();
            double cpu = legacy_bench::cpuMsNow();
            for (int at = 0; at < kOrders; at += kPage)
                collection.putAll(std::span<const lg::IsarOrder>(orders.constData() + at, std::size_t(std::min(kPage, kOrders - at))));
            storeWrite += legacy_bench::msSince(t);
            storeWriteCpu += legacy_bench::cpuMsNow() - cpu;
            const auto reads = legacy_bench::timeStoreReads<lg::IsarOrder>(collection, *store, lg::schemaOf<lg::IsarOrder>(), kOrders, kPage);
            totals.add(reads);
            if (reads.fresh.objects != kOrders) state.SkipWithError("orders missing");
            if (reads.reused.objects != kOrders) state.SkipWithError("orders missing from the reused pages");
            store->forEach(lg::schemaOf<lg::IsarOrder>(), 0, -1, [&](std::int64_t id, std::span<const std::uint8_t> b) {
                blobs.emplace_back(id, QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
            });
        }
        std::vector<std::int64_t> putOrder;
        putOrder.reserve(std::size_t(orders.size()));
        for (const auto& o : orders) putOrder.push_back(o.isarId());
        const auto bare = legacy_bench::timeBareBlobs(dir.path() + "/bare.sqlite", legacy_bench::inPutOrder(std::move(blobs), putOrder), kPage);
        bareWrite += bare.writeMs;
        bareRead += bare.readMs;
        bareWriteCpu += bare.writeCpuMs;
        bareReadCpu += bare.readCpuMs;
        bareMappedReadCpu += bare.mappedReadCpuMs;
    }
    const double n = double(state.iterations());
    state.counters["store_write_ms"] = storeWrite / n;
    state.counters["store_read_ms"] = totals.read / n;
    state.counters["bare_write_ms"] = bareWrite / n;
    state.counters["bare_read_ms"] = bareRead / n;
    state.counters["write_ratio"] = storeWrite / bareWrite;
    state.counters["read_ratio"] = totals.read / bareRead;
    state.counters["store_reused_read_ms"] = totals.reused / n;
    state.counters["reused_read_ratio"] = totals.reused / bareRead;
    state.counters["page_drop_ms"] = totals.drop / n;
    state.counters["read_ratio_with_drop"] = (totals.read + totals.drop) / bareRead;
    // The same in processor time, steady when other work shares the machine.
    state.counters["write_ratio_cpu"] = storeWriteCpu / bareWriteCpu;
    state.counters["read_ratio_cpu"] = totals.readCpu / bareReadCpu;
    state.counters["reused_read_ratio_cpu"] = totals.reusedCpu / bareReadCpu;
    state.counters["scan_ratio_cpu"] = totals.scanCpu / bareReadCpu;
    // Against the bare table read over its mapped file too, as the store reads its own.
    state.counters["read_ratio_mapped_cpu"] = totals.readCpu / bareMappedReadCpu;
    state.counters["reused_read_ratio_mapped_cpu"] = totals.reusedCpu / bareMappedReadCpu;
}
BENCHMARK(BM_LegacyStoreOrdersAgainstBareBlobs)->Unit(benchmark::kMillisecond)->Iterations(1);

// The codec alone: one order of five lines encoded and decoded.
void BM_LegacyOrderCodec(benchmark::State& state) {
    const lg::IsarOrder order = legacyBenchOrder(7);
    const lg::OffsetsMap map = lg::sequentialOffsets(lg::schemaOf<lg::IsarOrder>());
    const lg::OffsetsTable& table = map.of(lg::schemaOf<lg::IsarOrder>());
    const QByteArray bytes = lg::encodeRecord(order, table, map);
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(lg::encodeRecord(order, table, map));
        else benchmark::DoNotOptimize(lg::decodeRecord<lg::IsarOrder>(lg::byteView(bytes), table, map));
    }
    state.counters["record_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LegacyOrderCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
