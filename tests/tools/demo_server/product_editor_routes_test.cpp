// What the product editor needs of the demo server: the switch that refuses product creates
// with a chosen code (an offline product's create line parks), and characteristics with values.

#include "demo_fixture.h"

namespace tovix::test {
namespace {

class DemoProductEditorTest : public DemoServerTest {};

TEST_F(DemoProductEditorTest, TheRefusalSwitchRefusesTheNextCreateLinesWithItsCodeAndIsThenSpent) {
    signInAsAdmin();
    EXPECT_TRUE(demoCall("POST", "/demo/faults/refuse-product-create", {{"code", "135"}, {"count", 1}}).is_object());
    const std::string shop = server->store().cashBoxes.first()["shop_id"];
    auto createLine = [](const char* id, const char* barcode) {
        return Json{{"operation", "create"}, {"id", id}, {"name", "New"}, {"sku", "N-1"}, {"barcode", barcode}, {"measurement_value", 1}};
    };
    const Json body = {{"shop_id", shop}, {"products", Json::array({createLine("np-1", "111"), createLine("np-2", "222")})}};
    const auto answer = runTask(sendApi("POST", "v2/product-import/create-with-products", body));
    const Json data = Json::parse(answer.body.toStdString())["data"];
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
    const Json* made = nullptr;
    for (const auto& p : store.products)
        if (p["id"] == answer["id"]) made = &p;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((*made)["brand_id"], brand["id"]);
    EXPECT_EQ((*made)["brand_name"], brand["name"]);
    EXPECT_TRUE((*made)["categories"].empty());
    EXPECT_TRUE((*made)["category_id"].is_null());
    ASSERT_EQ((*made)["custom_fields"].size(), 1u);
    EXPECT_EQ((*made)["custom_fields"][0]["custom_field_system_name"], "CLASS_CODE");
    EXPECT_EQ((*made)["custom_fields"][0]["custom_field_value"], "10100000000000042");
    for (const auto& st : (*made)["shop_measurement_values"]) {
        const bool first = st["shop_id"] == here;
        EXPECT_EQ(st["total_measurement_value"], first ? 5.0 : 0.0);
        EXPECT_EQ(st["has_trigger"], first);
    }
    EXPECT_EQ((*made)["shop_measurement_values"].size(), store.shops.size());
}

// The company buys in the currency its first rate converts: that is its first supply currency,
// and every shop price carries its supply price in it too, as the catalogue shows supply prices
// and mark-ups at a rate other than 1 from those.
TEST_F(DemoProductEditorTest, ShopPricesCarryTheSupplyPriceInTheCompanysSupplyCurrency) {
    const auto& store = server->store();
    const Json& rate = store.currencies["currency_rates"][0];
    ASSERT_EQ(store.currencies["supply_currencies"][0]["code"], rate["source_currency"]);
    const double factor = rate["rate"].get<double>();
    ASSERT_GT(factor, 1);
    for (const auto& p : store.products) {
        for (const auto& sp : p["shop_prices"]) {
            ASSERT_EQ(sp["currency_prices"].size(), 1u) << p["id"];
            const Json& in = sp["currency_prices"][0];
            EXPECT_EQ(in["currency"], rate["source_currency"]);
            EXPECT_EQ(in["min_supply_price"], in["max_supply_price"]);
            EXPECT_NEAR(in["supply_price"].get<double>() * factor, sp["supply_price"].get<double>(), factor / 100) << p["id"];
        }
    }
}

TEST_F(DemoProductEditorTest, CharacteristicsCarryValuesAndTheSystemField) {
    signInAsAdmin();
    const Json list = Json::parse(runTask(sendApi("GET", "v2/product-characteristic?limit=1000")).body.toStdString())["product_characteristics"];
    bool ntin = false;
    std::string withValues;
    for (const auto& ch : list) {
        ntin = ntin || ch["system_name"] == "NTIN";
        if (!ch["values"].empty() && withValues.empty()) withValues = ch["id"];
        EXPECT_EQ(ch["is_dynamic"], true);
    }
    EXPECT_TRUE(ntin);
    ASSERT_FALSE(withValues.empty());
    const Json values = Json::parse(
        runTask(sendApi("GET", QString::fromStdString("v2/product-custom-field-value?custom_field_id=" + withValues + "&limit=100"))).body.toStdString());
    ASSERT_FALSE(values["product_custom_fields"].empty());
    EXPECT_TRUE(values["product_custom_fields"][0]["id"].is_string());
}

}  // namespace
}  // namespace tovix::test
