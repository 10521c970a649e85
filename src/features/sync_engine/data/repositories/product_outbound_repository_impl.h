/*
 * Declares the two classes that carry product operations between the local database and the remote
 * import source. The local one works on the SQLite database and the product DAO. The repository
 * shares ownership of it and of the remote source, and offers preparing, sending and conflict
 * handling through its base interface. The database and network work is returned as coroutines, so
 * a result can be relied on only once it has been awaited.
 */
#pragma once

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "features/sync_engine/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/domain/outbound_session_values.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"
#include "tovix_client/product_import/product_import_records.h"

#include <QHash>
#include <memory>

namespace tovix {

class TovixSqliteDatabase;
class ProductDao;

// The local side of product conflicts: each resolution in one database transaction.
class ProductOutboundLocalDataSource {
public:
    ProductOutboundLocalDataSource(TovixSqliteDatabase& db, ProductDao& products);
    virtual ~ProductOutboundLocalDataSource() = default;

    ProductDao& products() { return products_; }

    struct EditOutcome {
        std::optional<QString> duplicateProductId;
        qint64 revision = 0;
    };
    // Arguments are passed by value so that the coroutine frame holds its own copies; with
    // references, a caller's string could be gone when the coroutine resumes after a suspension.
    QCoro::Task<EditOutcome> applyUserEdit(OutboundOperationRecord operation, std::optional<QString> name, std::optional<QString> sku,
                                           std::optional<QString> barcode);
    QCoro::Task<void> acceptServerProduct(OutboundOperationRecord resolved, QString localId, QString serverId, std::optional<QString> name,
                                          std::optional<QString> sku, std::optional<QString> barcode);
    QCoro::Task<void> deleteLocalProduct(QString productId, QStringList operationIds, qint64 nowMs);
    QCoro::Task<OutboundRecords> dependents(QString companyId, QString productId);

private:
    // Both members are references, so the database and the DAO must outlive this object and any of
    // its coroutines still running.
    TovixSqliteDatabase& db_;
    ProductDao& products_;
};

class ProductOutboundRepositoryImpl final : public ProductOutboundRepository {
public:
    ProductOutboundRepositoryImpl(std::shared_ptr<ProductOutboundLocalDataSource> local, std::shared_ptr<ProductImportRemoteDataSource> remote,
                                  OutboundClock clock);

    QCoro::Task<ProductRequestPreparation> prepare(QList<OutboundOperation> operations) override;
    QCoro::Task<ProductImportResult> send(QList<OutboundProductLine> lines) override;
    QCoro::Task<std::optional<ProductConflictOffer>> getConflictOffer(OutboundOperation operation) override;
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, ProductConflictAnswer answer) override;
    QCoro::Task<QList<OutboundOperation>> dependentOperations(QString productId) override;

private:
    std::shared_ptr<ProductOutboundLocalDataSource> local_;
    std::shared_ptr<ProductImportRemoteDataSource> remote_;
    OutboundClock clock_;
    // Kept as a member, so rows outlast a single call and are shared by calls that overlap on the
    // same repository.
    QHash<QString, api::product_import::ProductImportItemDto> preparedRows_;
};

}  // namespace tovix
