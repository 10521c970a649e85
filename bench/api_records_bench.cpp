// Decoding a products page (1 000 catalogue products) and an orders page (200 orders with 10
// lines each): the JSON tree alone against the tree read into the records. The ratio of the
// two is the cost of the record layer.

#include "tovix_client/orders/orders_records.h"
#include "tovix_client/products/products_responses.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tovix::Json;

// Times repeated decoding of two synthetic response texts, each built from nested loops and kept
// as one string for the whole run. Within each pair of benchmarks both parse the same string, and
// the second also hands the tree to a deserializer, so subtracting the first time from the second
// leaves the cost of that extra step. Varying values come from loop indices alone, so runs decode
// identical input. The page sizes are written out again in the count fields and in the item
// counters, so they have to change together.
std::string productsPage() {
    Json products = Json::array();
    for (int i = 0; i < 1000; ++i) {
        const std::string id = "p" + std::to_string(i);
        // Both arrays start afresh for each product because their rows depend on i: product 7 gets
        // a retail price of 12007 and a stock of 47 in both shops.
        Json shopPrices = Json::array();
        Json stocks = Json::array();
        for (int s = 0; s < 2; ++s) {
            // One shop id feeds a price row and a stock row, so the two arrays describe the same
            // shops, s0 and s1, in the same order.
            const std::string shop = "s" + std::to_string(s);
            // clang-format off
            shopPrices.push_back({{"shop_id", shop}, {"retail_price", 12000 + i}, {"supply_price", 9000.5}, {"retail_currency", "UZS"},
                                  {"supply_currency", "USD"}, {"wholesale_price", 11000}, {"min_price", 10000}, {"max_price", 13000},
                                  {"currency_prices", Json::array({{{"currency", "UZS"}, {"retail_price", 12000}, {"max_supply_price", 9000}}})},
                                  {"promos", Json::array()}});
            stocks.push_back({{"shop_id", shop}, {"has_trigger", true}, {"total_measurement_value", 40 + i},
                              {"small_left_measurement_value", 5}, {"total_active_measurement_value", 40.5},
                              {"total_supply_sum", 360000.25}, {"total_inactive_min_supply_price", nullptr}, {"is_small_left", false}});
            // clang-format on
        }
        // clang-format off
        products.push_back({{"id", id}, {"company_id", "c1"}, {"name", "Product " + std::to_string(i)}, {"sku", "SKU" + std::to_string(i)},
                            {"barcode", "478" + std::to_string(1000000 + i)},
                            {"additional_barcodes", Json::array({{{"barcode", "x" + id}, {"deleted_at", 0}}})},
                            {"categories", Json::array({{{"id", "cat1"}, {"name", "Tea"}, {"all_parent_ids", Json::array({"root"})}}})},
                            {"retail_price", 12000 + i}, {"supply_price", 9000.5}, {"measurement_type", "piece"},
                            {"measurement_unit", {{"id", "mu1"}, {"name", "piece"}, {"short_name", "pc"}, {"precision", "1"}}},
                            {"supplier_ids", Json::array({"sup1"})}, {"shop_measurement_values", stocks}, {"shop_prices", shopPrices},
                            {"prices", {{"total_supply_price", 100}, {"total_retail_price", 200}}}, {"created_at", "2024-01-01"},
                            {"updated_at", "2024-01-02"}, {"is_marked", false}, {"brand_id", "b1"}, {"is_archived", false},
                            {"deleted", false}, {"suppliers", Json::array({{{"id", "sup1"}, {"name", "North"}}})},
                            {"images", Json::array({{{"id", "i" + id}, {"is_main", true}, {"image_url", "https://cdn.example/i.png"}}})},
                            {"scale_plu", nullptr}});
        // clang-format on
    }
    // The count is a literal, not taken from the array, and must equal the loop bound above.
    // Dumping to text makes the benchmarks start from characters, as a received body would.
    return Json{{"products", products}, {"count", 1000}}.dump();
}

std::string ordersPage() {
    Json orders = Json::array();
    for (int o = 0; o < 200; ++o) {
        const std::string id = "o" + std::to_string(o);
        // Rebuilt for each order since line ids carry the order id: "o3-4" is the fifth line of
        // the fourth order. Product ids p0 to p9 repeat in every order.
        Json items = Json::array();
        // The bound is tied to the order total below: a line is 2 x 7500 = 15000, and ten lines
        // make the 150000 used for both the total and the payment.
        for (int l = 0; l < 10; ++l) {
            // clang-format off
            items.push_back({{"id", id + "-" + std::to_string(l)}, {"product_id", "p" + std::to_string(l)}, {"name", "Tea"},
                             {"sku", "T"}, {"barcode", "478"}, {"retail_price", 7500}, {"supply_price", 5000.5}, {"total_price", 15000},
                             {"price", 7500}, {"sale_price", 7500}, {"discount_value", 0}, {"discount_unit", "CURRENCY"},
                             {"measurement_value", 2}, {"returned_measurement_value", 0}, {"sequence_number", l},
                             {"is_returned", false}, {"marking_codes", Json::array()},
                             {"sellers", Json::array({{{"id", "s"}, {"seller_id", "u2"}, {"seller", {{"name", "Cy"}}}}})},
                             {"product", {{"id", "p" + std::to_string(l)}, {"name", "Tea"}, {"retail_price", 7500},
                                          {"measurement_unit", {{"id", "mu1"}, {"precision", "1"}}},
                                          {"shop_prices", Json::array({{{"shop_id", "s1"}, {"retail_price", 7500}}})},
                                          {"shop_measurement_values", Json::array({{{"shop_id", "s1"}, {"total_measurement_value", 40}}})}}}});
            // clang-format on
        }
        // clang-format off
        orders.push_back({{"id", id}, {"company_id", "c1"}, {"order_number", "AB-" + std::to_string(o)}, {"order_type", "SALE"},
                          {"created_at", "2024-01-02 10:00:00"}, {"deleted", false}, {"epos_log_qty", 1},
                          {"order_detail", {{"id", "d" + id}, {"order_id", id}, {"customer_id", "cu1"}, {"shift_id", 9},
                                            {"total_price", 150000}, {"order_items", items},
                                            {"order_payments", Json::array({{{"id", "pay"}, {"paid_amount", 150000},
                                                                             {"company_payment_type", {{"id", "t1"}, {"name", "Cash"}}}}})}}},
                          {"epos_logs", Json::array({{{"qr_code", "q"}, {"created_at", "2024-01-02"}}})}});
        // clang-format on
    }
    // All 200 orders sit in a single date group, so the decoder goes through one group level
    // before it reaches them.
    return Json{{"count", 200}, {"orders_sorted_by_date_list", Json::array({{{"date", "2024-01-02"}, {"orders", orders}}})}}.dump();
}

// The static is filled on the first call and returned by reference afterwards, so callers share
// one string without copying it.
const std::string& products() {
    static const std::string text = productsPage();
    return text;
}

// Kept apart from the products text, so a run filtered to the products benchmarks never builds
// this page.
const std::string& orders() {
    static const std::string text = ordersPage();
    return text;
}

void BM_ProductsPageJsonTreeOnly(benchmark::State& state) {
    // The tree is a temporary that dies at the end of the statement, so freeing it is part of each
    // timed iteration. DoNotOptimize keeps the compiler from discarding the unused result.
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(products()));
    // Turns the time into a rate per product: 50 iterations report 50000 items.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ProductsPageRecords(benchmark::State& state) {
    // Parsing is repeated inside the timed loop, so this figure includes the whole tree-only cost.
    for (auto _ : state) benchmark::DoNotOptimize(tovix::api::products::deserializeProductsResponse(Json::parse(products())));
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_OrdersPageJsonTreeOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(orders()));
    // Counts orders, not their lines: 50 iterations report 10000 items, though 100000 lines were
    // parsed.
    state.SetItemsProcessed(state.iterations() * 200);
}

void BM_OrdersPageRecords(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tovix::api::orders::deserializeOrderSearchResponse(Json::parse(orders())));
    state.SetItemsProcessed(state.iterations() * 200);
}

// The unit changes only how times are printed. Each tree-only benchmark is registered just before
// its records counterpart.
BENCHMARK(BM_ProductsPageJsonTreeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsPageRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdersPageJsonTreeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdersPageRecords)->Unit(benchmark::kMillisecond);

}  // namespace
