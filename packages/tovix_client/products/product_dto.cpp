#include "tovix_client/products/product_dto.h"

#include "tovix_client/products/products_fields.h"

namespace tovix::api::products {


API_DEFINE_RECORD(MeasurementUnitDto)
API_DEFINE_RECORD(ShopMeasurementValuesDto)
API_DEFINE_PLAIN_READER(ShopPriceDto)
API_DEFINE_WRITER_OMITTING_NULLS(ShopPriceDto, "currency_prices", "promos")
API_DEFINE_RECORD(CustomFieldDto)
API_DEFINE_RECORD(ProductDto)

bool ShopMeasurementValuesDto::operator==(const ShopMeasurementValuesDto& other) const { return valueEquals(*this, other); }

QList<ProductAdditionalBarcodeDto> parseAdditionalBarcodes(const Json& value) {
    if (value.is_null()) return {};
    QList<ProductAdditionalBarcodeDto> live;
    for (const auto& barcode : records::readItems<ProductAdditionalBarcodeDto>(value)) {
        if (!barcode.deletedAt || *barcode.deletedAt == 0) live.push_back(barcode);
    }
    return live;
}

}  // namespace tovix::api::products
