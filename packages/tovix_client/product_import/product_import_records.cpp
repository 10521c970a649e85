#include "tovix_client/product_import/product_import_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::product_import {

namespace {

// Absent: null; JSON null: an empty list; otherwise a list read element by element.
template <class T>
struct Stated {
    static std::optional<QList<T>> fromJson(const Json& j) {
        if (j.is_null()) return QList<T>{};
        return ::tovix::fromJson<QList<T>>(j);
    }
};

struct JsonObject {
    static std::optional<Json> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_object()) throw JsonReadError(std::string("expected object, got ") + j.type_name());
        return j;
    }
};

}  // namespace

API_DESCRIBE(ProductImportCustomFieldDto, productCharacteristicId, value)
API_DESCRIBE(ProductImportItemDto, importItemId, id, operation, productTypeId, name, sku, barcode, description, brandId, categoryIds,
             measurementUnitId, supplierId, supplyPrice, retailPrice, wholesalePrice, freePrice, measurementValue,
             productCustomFields)
API_DESCRIBE(ProductImportRequest, shopId, products)
API_VIA_ITEMS(ProductImportRequest, products, ProductImportItemDto)
API_DESCRIBE(ProductImportProductDto, id, name, sku, barcode)
API_DESCRIBE(ProductImportSkippedDto, line, importItemId, existingProduct, id, name, sku, barcode)
API_TRUNC(ProductImportSkippedDto, line)
API_DESCRIBE(ProductImportErrorInfoDto, errorCode, message, line, data)
API_TRUNC(ProductImportErrorInfoDto, errorCode)
API_TRUNC(ProductImportErrorInfoDto, line)
TOVIX_JSON_CONVERTER(ProductImportErrorInfoDto, data, JsonObject)
API_DESCRIBE(ProductImportLineErrorDto, line, message, errorInfo, errorCode, data)
API_TRUNC(ProductImportLineErrorDto, line)
API_TRUNC(ProductImportLineErrorDto, errorCode)
TOVIX_JSON_CONVERTER(ProductImportLineErrorDto, data, JsonObject)
API_DESCRIBE(ProductImportVerdictDto, products, serviceProducts, skipped, errors)
TOVIX_JSON_CONVERTER(ProductImportVerdictDto, products, Stated<ProductImportProductDto>)
TOVIX_JSON_CONVERTER(ProductImportVerdictDto, serviceProducts, Stated<ProductImportProductDto>)
TOVIX_JSON_CONVERTER(ProductImportVerdictDto, skipped, Stated<ProductImportSkippedDto>)
TOVIX_JSON_CONVERTER(ProductImportVerdictDto, errors, Stated<ProductImportLineErrorDto>)
API_DESCRIBE(ProductImportErrorDto, code, message, errors)
API_DESCRIBE(ProductImportAcceptResponse, correlationId, statusCode, data, error)
API_TRUNC(ProductImportAcceptResponse, statusCode)

API_DEFINE_REQUEST(ProductImportCustomFieldDto)
API_DEFINE_WRITER_OMITTING_NULLS(ProductImportItemDto, "supply_price", "retail_price", "wholesale_price", "free_price")
API_DEFINE_VALUE(ProductImportItemDto)
API_DEFINE_REQUEST(ProductImportRequest)
API_DEFINE_ANSWER(ProductImportProductDto)
API_DEFINE_ANSWER(ProductImportSkippedDto)
API_DEFINE_ANSWER(ProductImportErrorInfoDto)
API_DEFINE_ANSWER(ProductImportLineErrorDto)
API_DEFINE_ANSWER(ProductImportVerdictDto)
API_DEFINE_ANSWER(ProductImportErrorDto)
API_DEFINE_ANSWER(ProductImportAcceptResponse)

ProductImportItemDto ProductImportItemDto::attach(QString importItemId, QString id, std::optional<QString> name,
                                                  std::optional<QString> sku, std::optional<QString> barcode,
                                                  double measurementValue, std::optional<Number> retailPrice,
                                                  std::optional<Number> supplyPrice, std::optional<QString> supplierId) {
    ProductImportItemDto line;
    line.importItemId = std::move(importItemId);
    line.id = std::move(id);
    line.operation = QStringLiteral("attach");
    line.productTypeId = QString();
    line.name = std::move(name);
    line.sku = std::move(sku);
    line.barcode = std::move(barcode);
    line.description = QString();
    line.brandId = QString();
    line.measurementUnitId = QString();
    line.supplierId = std::move(supplierId);
    line.supplyPrice = supplyPrice;
    line.retailPrice = retailPrice;
    line.measurementValue = Number(measurementValue);
    return line;
}

bool ProductImportAcceptResponse::hasVerdict() const {
    if (data && (data->products || data->serviceProducts || data->skipped || data->errors)) return true;
    return error && error->errors.has_value();
}

}  // namespace tovix::api::product_import
