#pragma once

// The goods-receipt side of the outbound engine, and the results of the upload endpoint that
// goods receipts and offline-created products share.

#include "features/sync_engine/domain/models/outbound_operation.h"

#include <QCoroTask>

#include <variant>

namespace tovix {

// One product an answer names; never without an id.
struct ProductImportItem {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool operator==(const ProductImportItem&) const = default;
};

// One refused row of the request.
struct ProductImportLineError {
    std::optional<qint64> line;  // zero-based row of the request
    QString errorCode;           // decimal text, empty when none
    QString message;
    std::optional<Json> data;  // an object
    // "id" of the data, else the "id" of its "existing_product"; non-empty text only.
    std::optional<QString> conflictingProductId() const;
    bool operator==(const ProductImportLineError&) const = default;
};

struct ProductImportCompleted {
    QList<ProductImportItem> products;
    QList<ProductImportItem> serviceProducts;
    QList<ProductImportItem> skipped;
    QList<ProductImportLineError> lineErrors;
    QList<ProductImportItem> accepted() const { return products + serviceProducts; }
    bool operator==(const ProductImportCompleted&) const = default;
};

struct ProductImportRejected {
    OutboundError error;
    bool operator==(const ProductImportRejected&) const = default;
};

struct ProductImportUnknown {
    OutboundError error;
    bool operator==(const ProductImportUnknown&) const = default;
};

using ProductImportResult = std::variant<ProductImportCompleted, ProductImportRejected, ProductImportUnknown>;

class ProductImportOutboundRepository {
public:
    virtual ~ProductImportOutboundRepository() = default;
    virtual QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) = 0;
    virtual QCoro::Task<OutboundResult> sendAccept(OutboundOperation operation) = 0;
};

}  // namespace tovix
