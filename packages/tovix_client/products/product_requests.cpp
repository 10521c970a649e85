#include "tovix_client/products/product_requests.h"

#include "tovix_client/products/products_fields.h"

namespace tovix::api::products {

namespace {

// One key of a body in its place: taken from the record's members, or a fixed value.
struct BodyKey {
    const char* key;
    std::optional<Json> fixed;
};

// The body in the table's order; `drop` lists member keys left out when they hold null.
Json assemble(const Json& members, std::initializer_list<BodyKey> keys, std::initializer_list<const char*> drop = {}) {
    Json out = Json::object();
    for (const auto& k : keys) {
        if (k.fixed) {
            out[k.key] = *k.fixed;
            continue;
        }
        const Json& value = members.at(k.key);
        bool dropped = false;
        for (const char* d : drop) dropped = dropped || (value.is_null() && std::string_view(d) == k.key);
        if (!dropped) out[k.key] = value;
    }
    return out;
}

const Json kNull = Json(nullptr);
const Json kEmptyList = Json::array();

}  // namespace


API_DEFINE_REQUEST(AddAdditionalBarcodeRequest)
API_DEFINE_REQUEST(CreateCharacteristicRequest)
API_DEFINE_REQUEST(CreateOptionRequest)
API_DEFINE_RECORD(ProductCreateErrorDto)
API_DEFINE_RECORD(AdditionalBarcodeErrorDto)
API_DEFINE_RECORD(CreateOptionErrorDto)
API_DEFINE_RECORD(CreateCharacteristicErrorDto)
API_DEFINE_ANSWER(CreatedOptionDto)

Json CreateProductRequest::toJson() const {
    Json m = ::tovix::toJson(*this);
    if (isScalable != true) m["scale_plu"] = nullptr;
    m["shop_measurement_values"] = m["shipments"];
    return assemble(m, {{"name", {}},
                        {"sku", {}},
                        {"barcode", {}},
                        {"company_id", {}},
                        {"measurement_unit_id", {}},
                        {"measurement_type", Json("")},
                        {"product_type_id", Json("69e939aa-9b8f-46a9-b605-8b2675475b7b")},
                        {"supply_price", {}},
                        {"retail_price", {}},
                        {"profit_margin", {}},
                        {"free_price", {}},
                        {"is_marked", Json(false)},
                        {"is_auto_delivery", Json(true)},
                        {"is_auto_tax", Json(true)},
                        {"is_divisible", Json(false)},
                        {"is_variative", Json(false)},
                        {"is_scalable", {}},
                        {"has_expiration_date", Json(false)},
                        {"max_modificators_count", Json(0)},
                        {"required_modificators_count", Json(0)},
                        {"brand_id", {}},
                        {"supplier_ids", {}},
                        {"category_ids", {}},
                        {"description", {}},
                        {"tax_tariff_id", Json("")},
                        {"stocktaking_id", Json("")},
                        {"delivery_tariff_id", kNull},
                        {"scale_plu", {}},
                        {"additional_barcodes", kEmptyList},
                        {"images", {}},
                        {"packages", kEmptyList},
                        {"product_modificators", kEmptyList},
                        {"related_product_ids", kEmptyList},
                        {"selected_attributes", kEmptyList},
                        {"variants", kEmptyList},
                        {"product_custom_fields", {}},
                        {"shop_prices", {}},
                        {"shop_free_prices", {}},
                        {"shipments", {}},
                        {"shop_measurement_values", {}}});
}

Json UpdateProductRequest::toJson() const {
    return assemble(::tovix::toJson(*this),
                    {{"id", {}},
                     {"stocktaking_id", kNull},
                     {"barcode", {}},
                     {"brand_id", {}},
                     {"category_ids", {}},
                     {"company_id", {}},
                     {"delivery_tariff_id", kNull},
                     {"description", {}},
                     {"has_expiration_date", kNull},
                     {"images", {}},
                     {"is_auto_delivery", Json(true)},
                     {"is_auto_tax", Json(true)},
                     {"is_marked", {}},
                     {"is_divisible", Json(false)},
                     {"is_variative", {}},
                     {"free_price", {}},
                     {"max_modificators_count", Json(0)},
                     {"measurement_type", {}},
                     {"measurement_unit_id", {}},
                     {"name", {}},
                     {"product_type_id", {}},
                     {"profit_margin", Json(0)},
                     {"required_modificators_count", Json(0)},
                     {"retail_price", {}},
                     {"set_products", {}},
                     {"shipments", {}},
                     {"shop_prices", {}},
                     {"sku", {}},
                     {"supplier_ids", {}},
                     {"supply_price", {}},
                     {"tax_tariff_id", kNull}},
                    {"images", "set_products", "shop_prices"});
}

Json ProductsByIdsRequest::toJson() const {
    return assemble(::tovix::toJson(*this), {{"product_ids", {}},
                                             {"page", {}},
                                             {"limit", {}},
                                             {"with_deleted", Json(true)},
                                             {"with_archived", Json(true)}});
}

Json serializeProductsByIdsRequest(const ProductsByIdsRequest& request) { return request.toJson(); }
Json serializeCreateProductRequest(const CreateProductRequest& request) { return request.toJson(); }
Json serializeUpdateProductRequest(const UpdateProductRequest& request) { return request.toJson(); }
Json serializeAddAdditionalBarcodeRequest(const AddAdditionalBarcodeRequest& request) { return request.toJson(); }
Json serializeCreateOptionRequest(const CreateOptionRequest& request) { return request.toJson(); }
Json serializeCreateCharacteristicRequest(const CreateCharacteristicRequest& request) { return request.toJson(); }

}  // namespace tovix::api::products
