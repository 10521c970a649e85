// Reading and writing a wide value class through the value facility, against a hand-written
// reader of the same record.
#include "core/value/value.h"

#include <benchmark/benchmark.h>

namespace {

// Compares the value facility with a hand-written loop on one record of sixteen optional fields,
// all of them filled. sample() builds the record once per benchmark, outside the timed loop, and
// the two readers start from the same JSON. The write benchmarks first read that JSON back into a
// Wide, so they depend on the facility's reader as well.
struct Wide {
    std::optional<QString> id, name, sku, barcode, unit, category, brand, supplier;
    std::optional<double> price, supplyPrice, wholesalePrice, stock;
    std::optional<qint64> createdAt, updatedAt;
    std::optional<bool> active, marked;
    bool operator==(const Wide&) const = default;
};
// A field added to Wide also needs a place in this list, in sample() and in BM_HandRead, or the
// two readers no longer do the same work. The Snake style makes supplyPrice the key
// "supply_price", which is the spelling the hand-written reader compares with.
TOVIX_VALUE(Wide, id, name, sku, barcode, unit, category, brand, supplier, price, supplyPrice, wholesalePrice, stock,
            createdAt, updatedAt, active, marked)
TOVIX_JSON_STYLE(Wide, Snake)

tovix::Json sample() {
    // Values are matched to fields by position, so they must follow the declaration order of Wide.
    Wide w{QStringLiteral("0b5c1a8e-1f7e-4b6a-9e1d-6a7c2f3b4d5e"), QStringLiteral("Milk 3.2% 1 l"), QStringLiteral("SKU-1"),
           QStringLiteral("4780000000017"), QStringLiteral("pcs"), QStringLiteral("Dairy"), QStringLiteral("Brand"),
           QStringLiteral("Supplier"), 12500.0, 9800.5, 11000.0, 42.0, 1700000000000, 1700000100000, true, false};
    return tovix::toJson(w);
}

void BM_FacilityRead(benchmark::State& state) {
    const auto j = sample();
    for (auto _ : state) benchmark::DoNotOptimize(tovix::fromJson<Wide>(j));
}
BENCHMARK(BM_FacilityRead);

// Walks the keys present in the record and tests each against the names in turn: "id" matches at
// the first comparison, "marked" only at the sixteenth. A key it does not know is passed over.
void BM_HandRead(benchmark::State& state) {
    const auto j = sample();
    auto text = [](const tovix::Json& v) { return std::optional<QString>(QString::fromStdString(v.get<std::string>())); };
    for (auto _ : state) {
        Wide w;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const auto& k = it.key();
            const auto& v = it.value();
            if (k == "id") w.id = text(v);
            else if (k == "name") w.name = text(v);
            else if (k == "sku") w.sku = text(v);
            else if (k == "barcode") w.barcode = text(v);
            else if (k == "unit") w.unit = text(v);
            else if (k == "category") w.category = text(v);
            else if (k == "brand") w.brand = text(v);
            else if (k == "supplier") w.supplier = text(v);
            else if (k == "price") w.price = v.get<double>();
            else if (k == "supply_price") w.supplyPrice = v.get<double>();
            else if (k == "wholesale_price") w.wholesalePrice = v.get<double>();
            else if (k == "stock") w.stock = v.get<double>();
            else if (k == "created_at") w.createdAt = v.get<qint64>();
            else if (k == "updated_at") w.updatedAt = v.get<qint64>();
            else if (k == "active") w.active = v.get<bool>();
            else if (k == "marked") w.marked = v.get<bool>();
        }
        // Keeps the compiler from dropping the filled record, which nothing else reads.
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_HandRead);

void BM_FacilityWrite(benchmark::State& state) {
    const auto w = tovix::fromJson<Wide>(sample());
    for (auto _ : state) benchmark::DoNotOptimize(tovix::toJson(w));
}
BENCHMARK(BM_FacilityWrite);

// Same input as BM_FacilityWrite, but ending in toText instead of toJson, so the two results can
// be set side by side.
void BM_FacilityText(benchmark::State& state) {
    const auto w = tovix::fromJson<Wide>(sample());
    for (auto _ : state) benchmark::DoNotOptimize(tovix::toText(w));
}
BENCHMARK(BM_FacilityText);

}  // namespace
