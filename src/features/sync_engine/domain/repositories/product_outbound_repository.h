#pragma once

// The product side of the outbound engine: products created offline travel as "create" rows of
// the goods-receipt upload, prepared once per lane run and sent in batches; refused products
// are offered to the user as conflicts.

#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/repositories/product_import_outbound_repository.h"

#include <QCoroTask>
#include <QHash>

namespace tovix {

// The pair that makes two local products duplicates: trimmed SKU and barcode.
struct OutboundProductIdentity {
    QString sku;
    QString barcode;
    static OutboundProductIdentity normalize(const std::optional<QString>& barcode, const std::optional<QString>& sku);
    bool isComplete() const { return !sku.isEmpty() && !barcode.isEmpty(); }
    // "sku=<sku> barcode=<barcode>".
    QString text() const { return QStringLiteral("sku=") + sku + QStringLiteral(" barcode=") + barcode; }
    bool operator==(const OutboundProductIdentity&) const = default;
};

struct OutboundProductLine {
    OutboundOperation operation;
    OutboundProductIdentity identity;
    std::optional<QString> name;
};

struct ProductRequestPreparation {
    QList<OutboundProductLine> lines;
    QHash<QString, OutboundError> refused;  // by operation id
};

enum class ProductSyncVerdict { synced,
                                conflict,
                                terminal,
                                retry,
                                requeue };
// "ProductSyncVerdict.synced".
QString productSyncVerdictText(ProductSyncVerdict verdict);

struct ProductConflictOffer {
    QString operationId;
    QString productId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool operator==(const ProductConflictOffer&) const = default;
};

// The server's product as the conflict dialog shows it.
struct ProductConflictServerCard {
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    static std::optional<ProductConflictServerCard> fromErrorData(const std::optional<QString>& errorData);
    bool operator==(const ProductConflictServerCard&) const = default;
};

enum class ProductConflictResolution { retryUnchanged,
                                       editedLocally,
                                       acceptServerProduct,
                                       deleteLocalProduct };
QString productConflictResolutionText(ProductConflictResolution resolution);

struct ProductConflictAnswer {
    ProductConflictResolution resolution = ProductConflictResolution::retryUnchanged;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool cancelDependentTransactions = false;
};

class ProductOutboundRepository {
public:
    virtual ~ProductOutboundRepository() = default;
    virtual QCoro::Task<ProductRequestPreparation> prepare(QList<OutboundOperation> operations) = 0;
    virtual QCoro::Task<ProductImportResult> send(QList<OutboundProductLine> lines) = 0;
    virtual QCoro::Task<std::optional<ProductConflictOffer>> getConflictOffer(OutboundOperation operation) = 0;
    // The operation to save, possibly unchanged.
    virtual QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, ProductConflictAnswer answer) = 0;
    virtual QCoro::Task<QList<OutboundOperation>> dependentOperations(QString productId) = 0;
};

}  // namespace tovix
