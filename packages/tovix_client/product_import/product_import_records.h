#pragma once

// Records of the goods-receipt upload: a batch of lines for one shop and the server's verdict.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::product_import {

struct ProductImportCustomFieldDto {
    std::optional<QString> productCharacteristicId;
    std::optional<QString> value;
    TOVIX_API_REQUEST(ProductImportCustomFieldDto)
};

struct ProductImportItemDto {
    std::optional<QString> importItemId;
    std::optional<QString> id;
    std::optional<QString> operation;  // "create" or "attach"
    std::optional<QString> productTypeId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> description;
    std::optional<QString> brandId;
    QList<QString> categoryIds;
    std::optional<QString> measurementUnitId;
    std::optional<QString> supplierId;
    std::optional<Number> supplyPrice;     // left out when null
    std::optional<Number> retailPrice;     // left out when null
    std::optional<Number> wholesalePrice;  // left out when null
    std::optional<bool> freePrice;         // left out when null
    std::optional<Number> measurementValue;
    QList<ProductImportCustomFieldDto> productCustomFields;
    TOVIX_API_REQUEST(ProductImportItemDto)

    // A line that attaches received stock to an existing product.
    static ProductImportItemDto attach(QString importItemId, QString id, std::optional<QString> name, std::optional<QString> sku,
                                       std::optional<QString> barcode, double measurementValue,
                                       std::optional<Number> retailPrice, std::optional<Number> supplyPrice,
                                       std::optional<QString> supplierId);
};

struct ProductImportRequest {
    std::optional<QString> shopId;
    QList<ProductImportItemDto> products;
    TOVIX_API_REQUEST(ProductImportRequest)
};

struct ProductImportProductDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    TOVIX_API_ANSWER(ProductImportProductDto)
};

struct ProductImportSkippedDto {
    std::optional<qint64> line;
    std::optional<QString> importItemId;
    std::optional<ProductImportProductDto> existingProduct;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    TOVIX_API_ANSWER(ProductImportSkippedDto)
};

struct ProductImportErrorInfoDto {
    std::optional<qint64> errorCode;
    std::optional<QString> message;
    std::optional<qint64> line;
    std::optional<Json> data;  // a JSON object
    TOVIX_API_ANSWER(ProductImportErrorInfoDto)
};

struct ProductImportLineErrorDto {
    std::optional<qint64> line;
    std::optional<QString> message;
    std::optional<ProductImportErrorInfoDto> errorInfo;
    std::optional<qint64> errorCode;
    std::optional<Json> data;  // a JSON object
    TOVIX_API_ANSWER(ProductImportLineErrorDto)
};

// Each list: null when its key is absent, empty when the key holds null.
struct ProductImportVerdictDto {
    std::optional<QList<ProductImportProductDto>> products;
    std::optional<QList<ProductImportProductDto>> serviceProducts;
    std::optional<QList<ProductImportSkippedDto>> skipped;
    std::optional<QList<ProductImportLineErrorDto>> errors;
    TOVIX_API_ANSWER(ProductImportVerdictDto)
};

struct ProductImportErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QList<ProductImportLineErrorDto>> errors;
    TOVIX_API_ANSWER(ProductImportErrorDto)
};

struct ProductImportAcceptResponse {
    std::optional<QString> correlationId;
    std::optional<qint64> statusCode;
    std::optional<ProductImportVerdictDto> data;
    std::optional<ProductImportErrorDto> error;
    TOVIX_API_ANSWER(ProductImportAcceptResponse)

    // A stated list (even an empty one) in the verdict, or stated line errors in the refusal.
    bool hasVerdict() const;
};

}  // namespace tovix::api::product_import
