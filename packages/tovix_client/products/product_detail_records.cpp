#include "tovix_client/products/product_detail_records.h"

#include "tovix_client/products/products_fields.h"

namespace tovix::api::products {


API_DEFINE_RECORD(PricesDto)
API_DEFINE_RECORD(MeasurementValuesDto)
API_DEFINE_RECORD(ArchivedByDto)
API_DEFINE_PLAIN_RECORD(ImageDto)
API_DEFINE_RECORD(ProductAttributesDto)
API_DEFINE_PLAIN_RECORD(SetProductDto)
API_DEFINE_RECORD(ProductSupplierStockDto)
API_DEFINE_WRITER(ProductAdditionalBarcodeDto)
API_DEFINE_VALUE(ProductAdditionalBarcodeDto)
API_DEFINE_PLAIN_RECORD(CurrencyPricesDto)
API_DEFINE_PLAIN_RECORD(ProductPromoDto)
API_DEFINE_PLAIN_RECORD(ProductCustomFieldValueDto)
API_DEFINE_PLAIN_WRITER(ShopFreePriceDto)
API_DEFINE_WRITER_OMITTING_NULLS(ProductShipmentDto, "supplier_id")
API_DEFINE_PLAIN_WRITER(ShipmentsDto)
API_DEFINE_PLAIN_WRITER(ProductCustomFieldDto)

ProductAdditionalBarcodeDto ProductAdditionalBarcodeDto::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonReadError("ProductAdditionalBarcodeDto: expected object");
    records::requireKeys(json, {"barcode"});
    return ::tovix::fromJson<ProductAdditionalBarcodeDto>(json);
}

}  // namespace tovix::api::products
