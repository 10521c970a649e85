#include "tovix_client/products/catalogue_reference_records.h"

#include "tovix_client/products/products_fields.h"

namespace tovix::api::products {


ProductCategoryDto ProductCategoryDto::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductCategoryDto: expected object");
    records::requireKeys(json, {"id", "name", "parent_id", "product_count", "company_id", "is_open", "level_number", "from_parent",
                                "super_parent_id", "deleted_at"});
    return ::tovix::fromJson<ProductCategoryDto>(json);
}
API_DEFINE_PLAIN_WRITER(ProductCategoryDto)

BrandDto BrandDto::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("BrandDto: expected object");
    records::requireKeys(json, {"id", "name", "company_id", "logo"});
    return ::tovix::fromJson<BrandDto>(json);
}
API_DEFINE_PLAIN_WRITER(BrandDto)

API_DEFINE_PLAIN_RECORD(SupplierDto)
API_DEFINE_PLAIN_RECORD(ProductCharacteristicDto)
API_DEFINE_PLAIN_RECORD(ProductMeasurementUnitDto)
API_DEFINE_PLAIN_READER(ProductSettingDiscountDto)
API_DEFINE_PLAIN_RECORD(ProductCacheDto)
API_DEFINE_RECORD(CategoriesDto)
API_DEFINE_RECORD(SuppliersDto)

bool CategoriesDto::operator==(const CategoriesDto& other) const { return valueEquals(*this, other); }

}  // namespace tovix::api::products
