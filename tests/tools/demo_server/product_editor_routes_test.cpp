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
