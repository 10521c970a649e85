// Formatting and parsing of amounts: these run for every price, total and quantity on screen,
// so a sale screen with hundreds of lines must not notice them.
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"

#include <benchmark/benchmark.h>

namespace {

const double kAmounts[] = {12500.5, 0.123456789, 1234567.891, 2.675, 999.5, 42, 1.005, 73000000.25};

void BM_FormatMoney(benchmark::State& state) {
    const QString uzs = QStringLiteral("UZS");
    for (auto _ : state) {
        for (double v : kAmounts) benchmark::DoNotOptimize(tovix::formatMoneyWithCurrency(v, uzs));
    }
}
BENCHMARK(BM_FormatMoney);

void BM_RoundUp(benchmark::State& state) {
    for (auto _ : state) {
        for (double v : kAmounts) benchmark::DoNotOptimize(tovix::roundUp(v, 2));
    }
}
BENCHMARK(BM_RoundUp);

void BM_ParseGroupedAmount(benchmark::State& state) {
    const QString text = QStringLiteral("1 234 567.89");
    for (auto _ : state) benchmark::DoNotOptimize(tovix::toNumNull(text));
}
BENCHMARK(BM_ParseGroupedAmount);

}  // namespace
