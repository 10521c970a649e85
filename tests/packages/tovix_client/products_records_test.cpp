/*
 * Checks the catalogue records: products, categories, brands, suppliers, settings, snapshots and
 * the requests that create or update a product. Literal JSON goes through fromJson, the fields or
 * derived answers are checked, and toJson is compared by key count, order or dumped text. Requests
 * are filled in code and only written. Other tests cover equality, hashing and toString, where
 * some parts compare by content and others by identity. The one shared value is kCategory, a
 * complete category node that tests copy before changing.
 */
#include "tovix_client/products/products_responses.h"
#include "record_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovix::test {
namespace products_records {
namespace {

using namespace tovix::api::products;
// The order records have a ProductDto of their own.
using tovix::api::products::ProductDto;

// A category node with no children. The tests parse a fresh copy, then add subRows or erase a key.
// The cases that lack parent_id or deleted_at must fail, so a new mandatory key has to be added
// here too.
const char* kCategory = R"({"id":"c","name":"n","parent_id":"","product_count":12.9,"company_id":"co","is_open":false,
    "level_number":1,"from_parent":false,"super_parent_id":"","deleted_at":0})";

// This product is stricter than the one in the order records: a null inside shop_prices throws
// here, while the order line's product just skips it.
TEST(ProductRecordsTest, ABrokenTypeRuleAnywhereFailsTheWholeRead) {
    // Besides wrong types, the table covers missing mandatory keys and one text of the right type
    // whose content cannot be read, the expiry "soon".
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a null category link", [] { ProductDto::fromJson(parse(R"({"categories":[null]})")); }},
        {"a null supplier id", [] { ProductDto::fromJson(parse(R"({"supplier_ids":["s1",null]})")); }},
        {"a null additional barcode", [] { ProductDto::fromJson(parse(R"({"additional_barcodes":[null]})")); }},
        {"a barcode without its code", [] { ProductDto::fromJson(parse(R"({"additional_barcodes":[{"deleted_at":0}]})")); }},
        {"a text scale PLU", [] { ProductDto::fromJson(parse(R"({"scale_plu":"17"})")); }},
        {"a number as a unit's precision", [] { ProductDto::fromJson(parse(R"({"measurement_unit":{"precision":2}})")); }},
        {"a null shop price", [] { ProductDto::fromJson(parse(R"({"shop_prices":[null]})")); }},
        {"a null promotion", [] { ProductDto::fromJson(parse(R"({"shop_prices":[{"promos":[null]}]})")); }},
        {"a number among a promotion's shops", [] { ProductDto::fromJson(parse(R"({"shop_prices":[{"promos":[{"shop_ids":["s",1]}]}]})")); }},
        {"a text total", [] { ProductDto::fromJson(parse(R"({"prices":{"total_supply_price":"15"}})")); }},
        {"a category node without its parent",
         [] { CategoriesResponse::fromJson(parse(R"({"categories":[{"id":"c","name":"n","product_count":1,"company_id":"co",
              "is_open":false,"level_number":1,"from_parent":false,"super_parent_id":"","deleted_at":0}]})")); }},
        {"a deep node without its deletion mark",
         [] {
             // The root is complete and only its child lacks deleted_at, so the throw shows that
             // nested nodes are held to the same rules as the top one.
             Json tree = Json::parse(kCategory);
             Json child = Json::parse(kCategory);
             child.erase("deleted_at");
             // Json::array is spelled out so that the braces give a list with one node, whatever
             // the node contains.
             tree["subRows"] = Json::array({child});
             CategoriesResponse::fromJson(Json{{"categories", Json::array({tree})}});
         }},
        {"a brand with a null logo",
         [] { BrandsResponse::fromJson(parse(R"({"brands":[{"id":"b","name":"n","company_id":"c","logo":null}]})")); }},
        {"a number as a unit list's precision",
         [] { MeasurementUnitsResponse::fromJson(parse(R"({"measurement_units":[{"id":"u","precision":3}]})")); }},
        {"a text cache chunk id", [] { ProductCacheResponse::fromJson(parse(R"({"product_cache":[{"id":"7"}]})")); }},
        {"a text cache total", [] { ProductCacheResponse::fromJson(parse(R"({"total_records":"7"})")); }},
        {"characteristics without their active count",
         [] { ProductCharacteristicsResponse::fromJson(parse(R"({"product_characteristics":[],"deleted_count":0})")); }},
        {"an unreadable snapshot expiry",
         [] { Gs1SnapshotResponse::fromJson(parse(R"({"version":1,"url":"u","compression":"zstd","size":1,"records":1,
              "sha256":"h","expires_at":"soon"})")); }},
        {"a snapshot without its digest",
         [] { Gs1SnapshotResponse::fromJson(parse(R"({"version":1,"url":"u","compression":"zstd","size":1,"records":1})")); }},
        {"settings that are a list", [] { ProductSettingResponse::fromJson(parse(R"({"settings":[]})")); }},
        {"a text status code", [] { ProductCreateResponse::fromJson(parse(R"({"status_code":"200"})")); }},
        {"a PLU list that is a text", [] { PluCodesResponse::fromJson(parse(R"({"plu_code":"1234"})")); }},
    };
    for (const auto& [name, read] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(read(), JsonReadError);
    }
}

// The catalogue product writes its absent fields as null and leaves none out, unlike the order
// line's product, which omits several. Of the 47 keys, 45 are null and two are empty lists.
TEST(ProductRecordsTest, AnEmptyProductReadsAsNullsWithTwoEmptyListsAndWritesEveryKey) {
    const auto product = ProductDto::fromJson(Json::object());
    EXPECT_TRUE(product.additionalBarcodes.isEmpty());
    EXPECT_TRUE(product.supplierIds.isEmpty());
    EXPECT_FALSE(product.categories);
    const Json out = product.toJson();
    EXPECT_EQ(keysOf(out).size(), 47u);
    int nulls = 0;
    for (const auto& [key, value] : out.items()) nulls += value.is_null() ? 1 : 0;
    EXPECT_EQ(nulls, 45);
    EXPECT_EQ(out.at("additional_barcodes"), Json::array());
    EXPECT_EQ(out.at("supplier_ids"), Json::array());
    // The first and last keys pin the two ends of the written order.
    EXPECT_EQ(keysOf(out).front(), "id");
    EXPECT_EQ(keysOf(out).back(), "scale_plu");
}

TEST(ProductRecordsTest, ACatalogueProductKeepsLiveBarcodesAndNumbersAsReceived) {
    const auto product = ProductDto::fromJson(parse(R"({"id":"p1","retail_price":17.9,"supply_price":15,"scale_plu":17.9,
        "additional_barcodes":[{"barcode":"a"},{"barcode":"b","deleted_at":0.0},{"barcode":"c","deleted_at":1700000000}],
        "categories":[],"shop_measurement_values":[{"total_inactive_min_supply_price":"n/a","total_in_transfer_max_supply_price":{"x":1}}],
        "shop_prices":[{"shop_id":"s1"}]})"));
    // Three barcodes were sent. "a" has no deletion mark and "b" has 0.0, so both stay; "c" has a
    // non-zero mark and is dropped.
    ASSERT_EQ(product.additionalBarcodes.size(), 2);
    EXPECT_EQ(product.additionalBarcodes.at(0).barcode, QStringLiteral("a"));
    EXPECT_EQ(product.additionalBarcodes.at(1).barcode, QStringLiteral("b"));
    EXPECT_EQ(product.scalePlu, 17);
    const Json out = product.toJson();
    EXPECT_EQ(out.at("scale_plu").dump(), "17");
    EXPECT_EQ(out.at("retail_price").dump(), "17.9");
    EXPECT_EQ(out.at("supply_price").dump(), "15");
    EXPECT_EQ(out.at("categories"), Json::array());
    // The mark 0.0 counts as not deleted but keeps its received form, so it is not rewritten as 0.
    EXPECT_EQ(out.at("additional_barcodes").at(1).dump(), R"({"barcode":"b","deleted_at":0.0})");
    const Json stock = out.at("shop_measurement_values").at(0);
    EXPECT_EQ(keysOf(stock).size(), 29u);
    // These stock figures are held as raw JSON, so a text or an object passes through where a
    // number might be expected.
    EXPECT_EQ(stock.at("total_inactive_min_supply_price"), Json("n/a"));
    EXPECT_EQ(stock.at("total_in_transfer_max_supply_price"), parse(R"({"x":1})"));
    // A shop price read without promotions writes an empty list; its currency prices stay out.
    const Json price = out.at("shop_prices").at(0);
    EXPECT_EQ(price.at("promos"), Json::array());
    EXPECT_FALSE(price.contains("currency_prices"));

    // Reading gives an empty promotions list when the key is missing, so the unset state has to be
    // made by hand. Only then is the promos key left out.
    ShopPriceDto built;
    built.shopId = "s1";
    built.promos = std::nullopt;
    const Json b = built.toJson();
    EXPECT_EQ(keysOf(b).size(), 12u);
    EXPECT_FALSE(b.contains("promos"));
}

// Two products read from the same text are equal unless they hold shop prices, pictures or sets,
// which compare by identity. Code that looks for changes by comparing freshly read products will
// see such a product as different each time.
TEST(ProductRecordsTest, ProductsCompareByValueButHoldShopPricesPicturesAndSetsByIdentity) {
    const char* plain = R"({"id":"p1","retail_price":5,"categories":[{"id":"c","all_parent_ids":["a","b"],"sub_rows":1}],
        "suppliers":[{"id":"s"}],"prices":{"total_supply_price":5}})";
    const auto a = ProductDto::fromJson(parse(plain));
    const auto b = ProductDto::fromJson(parse(plain));
    EXPECT_EQ(a, b);
    // Equal products must hash alike, or hashed containers would treat them as separate entries.
    EXPECT_EQ(a.hash(), b.hash());
    auto c = ProductDto::fromJson(parse(R"({"id":"p1","retail_price":5.0,"categories":[{"id":"c","all_parent_ids":["a","b"],"sub_rows":1}],
        "suppliers":[{"id":"s"}],"prices":{"total_supply_price":5.0}})"));
    EXPECT_EQ(a, c);  // numbers by value
    // Changing a single field after the equal comparison shows that the name takes part in it.
    c.name = "other";
    EXPECT_NE(a, c);

    const char* withPrices = R"({"id":"p1","shop_prices":[{"shop_id":"s1"}],"images":[{"id":"i"}]})";
    const auto d = ProductDto::fromJson(parse(withPrices));
    const auto e = ProductDto::fromJson(parse(withPrices));
    // Both products come from the same text, but each read built its own lists, so they differ.
    EXPECT_NE(d, e);
    const auto copy = d;
    // A copy keeps the identity of the lists it was copied from and so still equals its source.
    EXPECT_EQ(copy, d);
    EXPECT_TRUE(d.toString().startsWith(QStringLiteral("ProductDto(id: p1, parentId: null,")));
    EXPECT_TRUE(d.toString().endsWith(QStringLiteral(", scalePlu: null)")));
}

// Absent fields are filled differently from record to record: empty text, false or 0 in a
// characteristic, null for a supplier's phone numbers, and unset optionals in the products answer.
// Code that uses them cannot assume one rule for all.
TEST(ProductRecordsTest, ReferenceRecordsFillTheirDefaults) {
    const auto characteristic = ProductCharacteristicsResponse::fromJson(
        parse(R"({"product_characteristics":[{}],"active_count":3.9,"deleted_count":0})"));
    EXPECT_EQ(characteristic.activeCount, 3);
    EXPECT_EQ(characteristic.productCharacteristics.first().toJson().dump(),
              R"({"id":"","company_id":"","name":"","system_name":"","is_editable":false,"visible_when_deleted":false,)"
              R"("is_deletable":false,"is_dynamic":false,"type":"","deleted_at":0})");

    const auto suppliers = SuppliersResponse::fromJson(parse(R"({"suppliers":[{"id":"s1"},{"id":"s2","debt_value":150.75}]})"));
    EXPECT_EQ(suppliers.count, 0);
    // The default is an integer zero, so it is written as "0" and not "0.0".
    EXPECT_EQ(suppliers.toJson().at("total_debt_value").dump(), "0");
    EXPECT_EQ(suppliers.suppliers.at(0).toJson().at("debt_value").dump(), "0");
    EXPECT_TRUE(suppliers.suppliers.at(0).toJson().at("phone_numbers").is_null());
    EXPECT_EQ(suppliers.suppliers.at(1).toJson().at("debt_value").dump(), "150.75");

    // A generic lambda, so that answers of different types share one way of being written.
    const auto empty = [](auto answer) { return answer.toJson(); };
    EXPECT_EQ(empty(BrandsResponse::fromJson(Json::object())).dump(), R"({"brands":[],"count":0})");
    // The count comes before the list here but after it in the brands answer; the dumped text
    // makes that order part of the check.
    EXPECT_EQ(empty(CategoriesResponse::fromJson(Json::object())).dump(), R"({"count":0,"categories":[]})");
    // Here a missing list and count stay unset, while the brands and categories answers turn them
    // into [] and 0.
    const auto products = ProductsResponse::fromJson(Json::object());
    EXPECT_FALSE(products.products);
    EXPECT_FALSE(products.count);

    const auto settings = ProductSettingResponse::fromJson(Json::object());
    EXPECT_FALSE(settings.gs1);
    // Without a limit in the answer the discount limit is 100, not 0.
    EXPECT_EQ(settings.productDiscountLimit, 100.0);
    EXPECT_TRUE(settings.discounts.isEmpty());
    const char* flags = R"({"gs1":true,"product_discount_limit":30,"discounts":[{"id":"d","value":5,"sequence":2.7}]})";
    const auto top = ProductSettingResponse::fromJson(parse(flags));
    // The settings may sit at the top level or under "settings". When that object is present it
    // wins: the outer gs1 is false, yet the loop below expects true.
    const auto wrapped = ProductSettingResponse::fromJson(Json{{"settings", parse(flags)}, {"gs1", false}});
    for (const auto* s : {&top, &wrapped}) {
        EXPECT_TRUE(s->gs1);
        EXPECT_EQ(s->productDiscountLimit, 30.0);
        ASSERT_EQ(s->discounts.size(), 1);
        EXPECT_EQ(s->discounts.first().value, 5.0);
        EXPECT_EQ(s->discounts.first().sequence, 2);
    }

    // Codes may arrive as numbers or texts. 1234 becomes "1234", null is skipped, and "0055" keeps
    // its leading zeros because it is never turned into a number.
    const auto codes = PluCodesResponse::fromJson(parse(R"({"plu_code":[1234,null,"0055"]})"));
    EXPECT_EQ(codes.pluCode, (QList<QString>{"1234", "0055"}));
    // A null list reads as no codes, whereas a text in its place fails the read, as the first test
    // shows.
    EXPECT_TRUE(PluCodesResponse::fromJson(parse(R"({"plu_code":null})")).pluCode.isEmpty());
}

// The tree is built from the leaf upwards, since each node is copied into its parent's subRows; a
// later change to leaf or middle would not reach the root.
TEST(ProductRecordsTest, TheCategoryTreeReadsToAnyDepthAndWritesTheSameNesting) {
    Json leaf = Json::parse(kCategory);
    Json middle = Json::parse(kCategory);
    middle["subRows"] = Json::array({leaf});
    Json root = Json::parse(kCategory);
    root["subRows"] = Json::array({middle});
    const auto tree = CategoriesResponse::fromJson(Json{{"count", 3}, {"categories", Json::array({root})}});
    const auto& top = tree.categories.first();
    EXPECT_EQ(top.productCount, 12);
    const auto& deepest = top.subRows->first().subRows->first();
    // The leaf had no subRows key, so the optional is unset, which also ends the recursion.
    EXPECT_FALSE(deepest.subRows);
    const Json written = tree.toJson().at("categories").at(0);
    // On writing, the leaf gets an explicit null for subRows instead of losing the key.
    EXPECT_TRUE(written.at("subRows").at(0).at("subRows").at(0).at("subRows").is_null());
    EXPECT_EQ(written.at("product_count").dump(), "12");

    // The product's category link keeps its numbers and its own children as received.
    const auto link = CategoriesDto::fromJson(parse(R"({"product_count":12.9,"subRows":{"any":[1]}})"));
    EXPECT_EQ(link.toJson().at("product_count").dump(), "12.9");
    EXPECT_EQ(link.toJson().at("all_parent_ids"), Json::array());
    EXPECT_EQ(link.toJson().at("subRows"), parse(R"({"any":[1]})"));
    // The order of parent ids matters for equality: a, b and b, a are different paths.
    EXPECT_NE(CategoriesDto::fromJson(parse(R"({"all_parent_ids":["a","b"]})")),
              CategoriesDto::fromJson(parse(R"({"all_parent_ids":["b","a"]})")));
    // For raw children the order of keys inside an object does not matter, only their values.
    EXPECT_EQ(CategoriesDto::fromJson(parse(R"({"subRows":{"a":1,"b":2}})")), CategoriesDto::fromJson(parse(R"({"subRows":{"b":2,"a":1}})")));
    const auto s1 = SuppliersDto::fromJson(parse(R"({"id":"s","company_id":"c","name":"n"})"));
    EXPECT_EQ(s1, SuppliersDto::fromJson(parse(R"({"name":"n","id":"s","company_id":"c"})")));
    EXPECT_EQ(s1.toString(), QStringLiteral("SuppliersDto(id: s, companyId: c, name: n)"));
}

// An error object counts only if its code is not empty; a message alone leaves the answer a
// success.
TEST(ProductRecordsTest, CreateAnswersCountAnErrorOnlyWithACode) {
    struct Case {
        const char* body;
        // The id expected from createdId(). A non-empty id inside data is used; otherwise the
        // top-level one, and an empty text counts as none. In the second case data.id is "" and so
        // "top" is taken.
        std::optional<QString> createdId;
        std::optional<QString> createdName;
        bool hasError;
    };
    const std::vector<Case> cases = {
        {R"({"data":{"id":"b1","name":"Acme"}})", QString("b1"), QString("Acme"), false},
        {R"({"data":{"id":"","name":""},"id":"top"})", QString("top"), std::nullopt, false},
        {R"({"id":""})", std::nullopt, std::nullopt, false},
        {R"({"id":"b1","error":{"code":"","message":"x"}})", QString("b1"), std::nullopt, false},
        {R"({"id":"b1","error":{"code":"E1","message":"taken"}})", QString("b1"), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto answer = CreateOptionResponse::fromJson(Json::parse(c.body));
        EXPECT_EQ(answer.createdId(), c.createdId);
        EXPECT_EQ(answer.createdName(), c.createdName);
        EXPECT_EQ(answer.hasError(), c.hasError);
        // The same body is read again as a product answer, so both answer types are held to the
        // same idea of an error.
        const auto created = ProductCreateResponse::fromJson(Json::parse(c.body));
        // Success needs a non-empty id and no error. The id comes from the record just read, so
        // the table needs no extra column: for {"id":""} there is no error, but still no success.
        EXPECT_EQ(created.isSuccess(), created.id && !created.id->isEmpty() && !c.hasError);
    }
    const auto snapshot = Gs1SnapshotResponse::fromJson(parse(R"({"version":3.0,"url":"u","compression":"zstd","size":10,"records":2,
        "sha256":"h","expires_at":"2024-05-01T10:00:00Z","created_at":"yesterday"})"));
    EXPECT_EQ(snapshot.version, 3);
    // Stops the test if the expiry is unset, because the next line dereferences it.
    ASSERT_TRUE(snapshot.expiresAt);
    EXPECT_EQ(snapshot.expiresAt->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    // An unreadable created_at just becomes unset, while an unreadable expires_at fails the whole
    // read, as the first test shows.
    EXPECT_FALSE(snapshot.createdAt);
}

// Some values in these bodies do not come from the caller: toJson adds constants, writes one list
// under two keys and holds back the PLU unless the product is scalable.
TEST(ProductRecordsTest, WriteRequestsCarryTheirFixedValues) {
    CreateProductRequest create;
    create.name = "Tea";
    create.isScalable = false;
    // The PLU is set while isScalable is false, so scale_plu must be written as null below. Once
    // the flag is true, the same 42 appears.
    create.scalePlu = 42;
    ProductShipmentDto shipment;
    shipment.shopId = "s1";
    shipment.measurementValue = Number(0);
    create.shipments.push_back(shipment);
    const Json c = create.toJson();
    EXPECT_EQ(keysOf(c).size(), 40u);
    for (const char* key : {"brand_id", "supplier_ids", "category_ids", "scale_plu", "delivery_tariff_id"}) {
        EXPECT_TRUE(c.at(key).is_null()) << key;
    }
    // Nothing in this test sets the product type, the automatic delivery flag or the modificator
    // count; they are what a request carries by default.
    EXPECT_EQ(c.at("product_type_id"), Json("69e939aa-9b8f-46a9-b605-8b2675475b7b"));
    EXPECT_EQ(c.at("is_auto_delivery"), Json(true));
    EXPECT_EQ(c.at("max_modificators_count").dump(), "0");
    EXPECT_EQ(c.at("variants"), Json::array());
    // The shipments are written twice, under both keys, and the two lists must stay identical.
    EXPECT_EQ(c.at("shipments"), c.at("shop_measurement_values"));
    // Within one shipment an unset supplier_id is left out, but an unset supply_price is written
    // as null.
    EXPECT_FALSE(c.at("shipments").at(0).contains("supplier_id"));
    EXPECT_TRUE(c.at("shipments").at(0).at("supply_price").is_null());
    create.isScalable = true;
    EXPECT_EQ(create.toJson().at("scale_plu").dump(), "42");

    UpdateProductRequest update;
    update.id = "p1";
    const Json u = update.toJson();
    EXPECT_EQ(keysOf(u).size(), 28u);
    // These three lists are left out while unset, whereas shipments is written as [] even when
    // there are none.
    for (const char* key : {"images", "set_products", "shop_prices"}) EXPECT_FALSE(u.contains(key)) << key;
    EXPECT_EQ(u.at("shipments"), Json::array());
    for (const char* key : {"stocktaking_id", "delivery_tariff_id", "has_expiration_date", "tax_tariff_id"}) {
        EXPECT_TRUE(u.at(key).is_null()) << key;
    }
    ImageDto image;
    // A sequence number of 0 is a real value and is written as 0, unlike the unset ids around it,
    // which become null.
    image.sequenceNumber = Number(0);
    image.isMain = true;
    update.images = QList<ImageDto>{image};
    const Json withImage = update.toJson();
    EXPECT_EQ(withImage.at("images").at(0).dump(),
              R"({"id":null,"product_detail_id":null,"sequence_number":0,"is_main":true,"image":null,"image_url":null})");

    // Read by itself, a barcode with a deletion mark is kept along with its 1.5; dropping deleted
    // ones happens only when a product's list is read.
    const auto barcode = ProductAdditionalBarcodeDto::fromJson(parse(R"({"barcode":"x","deleted_at":1.5})"));
    EXPECT_EQ(barcode.toJson().dump(), R"({"barcode":"x","deleted_at":1.5})");
    EXPECT_EQ(barcode.toString(), QStringLiteral("ProductAdditionalBarcodeDto(barcode: x, deletedAt: 1.5)"));
    const auto archived = ArchivedByDto::fromJson(parse(R"({"id":"u","name":"Ann"})"));
    // The order of keys in the input affects neither equality nor the hash.
    EXPECT_EQ(archived, ArchivedByDto::fromJson(parse(R"({"name":"Ann","id":"u"})")));
    EXPECT_EQ(archived.hash(), ArchivedByDto::fromJson(parse(R"({"name":"Ann","id":"u"})")).hash());
    EXPECT_EQ(PricesDto::fromJson(Json::object()).toJson().size(), 6u);
}

}  // namespace
}  // namespace products_records
}  // namespace tovix::test
