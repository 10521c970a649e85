/*
 * Declares the outbound operations for product import documents: validation and sending of an
 * accepted receipt, both built on one private row builder.
 */
#pragma once

#include "features/sync_engine/data/datasources/product_import_remote_data_source.h"

#include <memory>

namespace tovix {

class ProductImportDao;
class ProductDao;

class ProductImportOutboundRepositoryImpl final : public ProductImportOutboundRepository {
public:
    ProductImportOutboundRepositoryImpl(ProductImportDao& imports, ProductDao& products, std::shared_ptr<ProductImportRemoteDataSource> remote);

    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundResult> sendAccept(OutboundOperation operation) override;

private:
    // An empty list means there is nothing to receive, which both public methods treat as a
    // failure.
    QCoro::Task<QList<api::product_import::ProductImportItemDto>> receiptRows(QString documentId);

    // Both DAOs are borrowed and must outlive this object and its tasks.
    ProductImportDao& imports_;
    ProductDao& products_;
    std::shared_ptr<ProductImportRemoteDataSource> remote_;
};

}  // namespace tovix
