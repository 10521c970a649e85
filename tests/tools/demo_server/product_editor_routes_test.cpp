// What the product editor needs of the demo server: the switch that refuses product creates
// with a chosen code (an offline product's create line parks), and characteristics with values.

#include "demo_fixture.h"

namespace tovix::test {
namespace {

// Adds nothing to DemoServerTest; it gives these tests a suite name of their own.
class DemoProductEditorTest : public DemoServerTest {};

TEST_F(DemoProductEditorTest, TheRefusalSwitchRefusesTheNextCreateLinesWithItsCodeAndIsThenSpent) {
    signInAsAdmin();
    // With a count of 1 and two create lines in one request, the first line uses the refusal up
    // and the second must go through.
    EXPECT_TRUE(demoCall("POST", "/demo/faults/refuse-product-create", {{"code", "135"}, {"count", 1}}).is_object());
    const std::string shop = server->store().cashBoxes.first()["shop_id"];
    auto createLine = [](const char* id, const char* barcode) {
        return Json{{"operation", "create"}, {"id", id}, {"name", "New"}, {"sku", "N-1"}, {"barcode", barcode}, {"measurement_value", 1}};
    };
    const Json body = {{"shop_id", shop}, {"products", Json::array({createLine("np-1", "111"), createLine("np-2", "222")})}};
    const auto answer = runTask(sendApi("POST", "v2/product-import/create-with-products", body));
    const Json data = Json::parse(answer.body.toStdString())["data"];
    // One refused line does not fail the request: the answer lists errors and made products side
    // by side, and "line" is the zero-based place in the request, here 0 for np-1. The code was
    // set as the text "135" but comes back as a number.
    ASSERT_EQ(data["errors"].size(), 1u);
    EXPECT_EQ(data["errors"][0]["error_code"], 135);
    EXPECT_EQ(data["errors"][0]["line"], 0);
    ASSERT_EQ(data["products"].size(), 1u);
    EXPECT_EQ(data["products"][0]["id"], "np-2");
    EXPECT_EQ(server->store().refuseProductCreates, 0);
}

// A created product is the request's own: nothing of the seeded product it is shaped after.
TEST_F(DemoProductEditorTest, ACreatedProductHoldsTheRequestsBrandCodesCategoriesAndStockPerShop) {
    signInAsAdmin();
    const auto& store = server->store();
    const Json& brand = store.brands.back();
    // The characteristic is found by its system name, and its id is what the request must carry;
    // the stored product is then checked for the system name again, so the server has to translate
    // one into the other.
    QString classCode;
    for (const auto& ch : store.characteristics)
        if (ch["system_name"] == "CLASS_CODE") classCode = QString::fromStdString(ch["id"].get<std::string>());
    ASSERT_FALSE(classCode.isEmpty()) << "the fiscal classifier code is a field of the company";
    const Json& here = store.shops[0]["id"];
    const Json& there = store.shops[1]["id"];
    // clang-format off
    const Json body = {{"name", "Orzu yogurt"}, {"sku", "ORZ-1"}, {"barcode", "4781000000005"}, {"brand_id", brand["id"]},
                       {"category_ids", nullptr}, {"retail_price", 10000}, {"supply_price", 8000},
                       {"product_custom_fields", Json::array({{{"product_characteristic_id", classCode.toStdString()}, {"value", "10100000000000042"}}})},
                       {"shipments", Json::array({{{"shop_id", here}, {"quantity", 5}, {"small_left_measurement_value", 2}, {"has_trigger", true}},
                                                  {{"shop_id", there}, {"quantity", 0}, {"small_left_measurement_value", 0}, {"has_trigger", false}}})}};
    // clang-format on
    const Json answer = Json::parse(runTask(sendApi("POST", "v2/product?Tovix-Response-Channel=HTTP", body)).body.toStdString());
    ASSERT_TRUE(answer["id"].is_string());
    // Looked up only after the create call, because a list that grows may move its elements and
    // leave an earlier pointer dangling.
    const Json* made = nullptr;
    for (const auto& p : store.products)
        if (p["id"] == answer["id"]) made = &p;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((*made)["brand_id"], brand["id"]);
    EXPECT_EQ((*made)["brand_name"], brand["name"]);
    // The request sent null for the categories, which must come out as an empty list and a null
    // id, not as categories left over from the template.
    EXPECT_TRUE((*made)["categories"].empty());
    EXPECT_TRUE((*made)["category_id"].is_null());
    ASSERT_EQ((*made)["custom_fields"].size(), 1u);
    EXPECT_EQ((*made)["custom_fields"][0]["custom_field_system_name"], "CLASS_CODE");
    EXPECT_EQ((*made)["custom_fields"][0]["custom_field_value"], "10100000000000042");
    for (const auto& st : (*made)["shop_measurement_values"]) {
        // Only the first shop was sent a stock of 5 with a trigger; every other row must read 0
        // without one.
        const bool first = st["shop_id"] == here;
        EXPECT_EQ(st["total_measurement_value"], first ? 5.0 : 0.0);
        EXPECT_EQ(st["has_trigger"], first);
    }
    // The loop above would pass on an empty list, so the row count is checked too: one row for
    // each shop of the store.
    EXPECT_EQ((*made)["shop_measurement_values"].size(), store.shops.size());
}

// The company buys in the currency its first rate converts: that is its first supply currency,
// and every shop price carries its supply price in it too, as the catalogue shows supply prices
// and mark-ups at a rate other than 1 from those.
TEST_F(DemoProductEditorTest, ShopPricesCarryTheSupplyPriceInTheCompanysSupplyCurrency) {
    // Reads the seeded store directly, so no sign-in is needed.
    const auto& store = server->store();
    const Json& rate = store.currencies["currency_rates"][0];
    ASSERT_EQ(store.currencies["supply_currencies"][0]["code"], rate["source_currency"]);
    const double factor = rate["rate"].get<double>();
    // At a rate of 1 the two supply prices would be equal and the comparison below would prove
    // nothing.
    ASSERT_GT(factor, 1);
    for (const auto& p : store.products) {
        for (const auto& sp : p["shop_prices"]) {
            ASSERT_EQ(sp["currency_prices"].size(), 1u) << p["id"];
            const Json& in = sp["currency_prices"][0];
            EXPECT_EQ(in["currency"], rate["source_currency"]);
            EXPECT_EQ(in["min_supply_price"], in["max_supply_price"]);
            // A figure rounded to the cent is off by at most 0.005, which grows to factor / 200
            // once converted back; the tolerance is twice that.
            EXPECT_NEAR(in["supply_price"].get<double>() * factor, sp["supply_price"].get<double>(), factor / 100) << p["id"];
        }
    }
}

// A supply price keeps the currency it was typed in, as the service keeps it: the editor's
// dollars stay dollars with their figures in dollars, a goods receipt's sums are taken at the
// company's rate into the price's own currency, and a product a receipt creates holds nothing
// of the seeded product it is shaped after (no promotion, no dollar figures of its own).
TEST_F(DemoProductEditorTest, SupplyPricesKeepTheirCurrencyThroughTheEditorAndGoodsReceipts) {
    signInAsAdmin();
    auto& store = server->store();
    const double rate = store.currencies["currency_rates"][0]["rate"].get<double>();
    const std::string shop = store.shops.first()["id"];
    // Fetches the product's price row for the first shop through the search route, so the checks
    // see what a client gets rather than the store's inner state. A product without a row for that
    // shop gives a null value.
    const auto rowOf = [&](const Json& id) -> Json {
        const auto page = Json::parse(runTask(sendApi("POST", "v2/product-search-with-filters", {{"ids", Json::array({id})}})).body.toStdString());
        for (const auto& sp : page["products"][0]["shop_prices"]) {
            if (sp["shop_id"] == shop) return sp;
        }
        return Json();
    };
    // Picks the dollar entry out of a row's prices per currency. A row without that list counts as
    // having none, and the result is then null.
    const auto dollarsOf = [](const Json& row) {
        for (const auto& cp : row.value("currency_prices", Json::array())) {
            if (cp["currency"] == "USD") return cp;
        }
        return Json();
    };
    // Posts a goods receipt with one "attach" line for a product that already exists. The supply
    // price is given in sums whatever currency the product keeps, and the answer is not looked at:
    // the tests read the effect back with rowOf.
    const auto receive = [&](const Json& id, double supply, double retail) {
        const Json line = {{"operation", "attach"}, {"import_item_id", "line-" + id.get<std::string>()}, {"id", id}, {"supply_price", supply}, {"retail_price", retail}, {"measurement_value", 1}};
        runTask(sendApi("POST", "v2/product-import/create-with-products", {{"shop_id", shop}, {"products", Json::array({line})}}));
    };

    // clang-format off
    const Json typed = {{"name", "Kofe"}, {"sku", "KF-1"}, {"barcode", "4781000000012"}, {"retail_price", 150000}, {"supply_price", 10},
                        {"shop_prices", Json::array({{{"shop_id", shop}, {"retail_price", 150000}, {"retail_currency", "UZS"}, {"supply_currency", "USD"},
                                                      {"min_supply_price", nullptr}, {"max_supply_price", nullptr}, {"supply_price", 10},
                                                      {"wholesale_price", nullptr}, {"promo_price", nullptr}}})}};
    // clang-format on
    const Json made = Json::parse(runTask(sendApi("POST", "v2/product?Tovix-Response-Channel=HTTP", typed)).body.toStdString())["id"];
    // The minimum supply price was sent as null, yet the row must show 10: it is filled from the
    // supply price. The retail price stays in sums, and its dollar figure is 150000 divided by the
    // rate, to within a cent.
    Json row = rowOf(made);
    EXPECT_EQ(row["supply_currency"], "USD");
    EXPECT_EQ(row["supply_price"], 10);
    EXPECT_EQ(row["min_supply_price"], 10);
    EXPECT_EQ(dollarsOf(row)["supply_price"], 10);
    EXPECT_NEAR(dollarsOf(row)["retail_price"].get<double>(), 150000 / rate, 0.01);

    // The row's own supply price is the unrounded quotient, while the figure in the dollar entry
    // is rounded to the cent. The 3.16 depends on the seeded rate: 40000 / rate rounds to it only
    // for rates between about 12638 and 12678, so a new seeded rate outside that range needs new
    // numbers here.
    receive(made, 40000, 56000);
    row = rowOf(made);
    EXPECT_EQ(row["supply_currency"], "USD") << "still in dollars";
    EXPECT_NEAR(row["supply_price"].get<double>(), 40000 / rate, 1e-9);
    EXPECT_NEAR(dollarsOf(row)["supply_price"].get<double>(), 3.16, 1e-9);
    EXPECT_EQ(row["retail_price"], 56000);

    // A seeded product on promotion, kept in sums.
    const Json* promoted = nullptr;
    // The seed must hold at least one product with a promotion price in the first shop, or the
    // assertion after the loop stops the test.
    for (const auto& p : store.products) {
        for (const auto& sp : p["shop_prices"]) {
            if (sp["shop_id"] == shop && !sp["promo_price"].is_null()) promoted = &p;
        }
        if (promoted) break;
    }
    ASSERT_NE(promoted, nullptr);
    // The id is copied out because the receipt changes the store that the pointer looks into.
    const Json promotedId = (*promoted)["id"];
    receive(promotedId, 40000, 56000);
    row = rowOf(promotedId);
    // This product is kept in sums, so the receipt's 40000 is stored as it came and only the
    // dollar entry is converted.
    EXPECT_EQ(row["supply_currency"], "UZS");
    EXPECT_EQ(row["supply_price"], 40000);
    EXPECT_NEAR(dollarsOf(row)["supply_price"].get<double>(), 3.16, 1e-9) << "its dollar figure follows";
    // 47600 is 56000 less 15 percent, so the promotion is applied again to the new retail price
    // rather than kept as a fixed sum.
    EXPECT_EQ(row["promo_price"], 47600) << "the promotion's price follows the new retail price";

    // A product a receipt creates, typed in dollars in the editor.
    const Json created = {{"operation", "create"}, {"id", "rc-1"}, {"name", "Choy"}, {"sku", "CH-1"}, {"barcode", "4781000000029"}, {"supply_price", 10}, {"retail_price", 150000}, {"measurement_value", 2}};
    runTask(sendApi("POST", "v2/product-import/create-with-products", {{"shop_id", shop}, {"products", Json::array({created})}}));
    // The create line names no currency, and its 10 is expected back as 10 dollars, unlike the
    // supply price of an attach line, which is converted from sums. The product is found under the
    // id the line brought along.
    row = rowOf(Json("rc-1"));
    EXPECT_EQ(row["supply_currency"], "USD");
    EXPECT_EQ(row["supply_price"], 10);
    EXPECT_EQ(dollarsOf(row)["supply_price"], 10) << "not the template's dollar figures";
    EXPECT_TRUE(row["promo_price"].is_null()) << "nor its promotion";
    EXPECT_TRUE(row["promos"].empty());
}

TEST_F(DemoProductEditorTest, CharacteristicsCarryValuesAndTheSystemField) {
    signInAsAdmin();
    const Json list = Json::parse(runTask(sendApi("GET", "v2/product-characteristic?limit=1000")).body.toStdString())["product_characteristics"];
    bool ntin = false;
    std::string withValues;
    for (const auto& ch : list) {
        ntin = ntin || ch["system_name"] == "NTIN";
        // Keeps the first characteristic that has values; its id is needed for the request that
        // lists them.
        if (!ch["values"].empty() && withValues.empty()) withValues = ch["id"];
        EXPECT_EQ(ch["is_dynamic"], true);
    }
    EXPECT_TRUE(ntin);
    // Stops here when none was found, since the next request would otherwise go out with an empty
    // id.
    ASSERT_FALSE(withValues.empty());
    const Json values = Json::parse(
        runTask(sendApi("GET", QString::fromStdString("v2/product-custom-field-value?custom_field_id=" + withValues + "&limit=100"))).body.toStdString());
    ASSERT_FALSE(values["product_custom_fields"].empty());
    EXPECT_TRUE(values["product_custom_fields"][0]["id"].is_string());
}

}  // namespace
}  // namespace tovix::test
