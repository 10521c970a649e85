#pragma once

// The goods-receipt upload endpoint, shared by accepted goods receipts ("attach" rows) and by
// batches of products created offline ("create" rows), and the reading of its answers.

#include "core/network/http/http_types.h"
#include "features/sync_engine/domain/repositories/product_import_outbound_repository.h"
#include "tovix_client/product_import/product_import_records.h"

#include <memory>

namespace tovix {

namespace api::products {
class ProductsApiClient;
}
namespace api::product_import {
class ProductImportApiClient;
}

class ProductImportRemoteDataSource {
public:
    ProductImportRemoteDataSource(std::shared_ptr<api::product_import::ProductImportApiClient> imports,
                                  std::shared_ptr<api::products::ProductsApiClient> products);
    virtual ~ProductImportRemoteDataSource() = default;

    // A goods receipt; a connection time-out counts as offline.
    virtual QCoro::Task<ProductImportResult> sendReceipt(api::product_import::ProductImportRequest request);
    // A product batch; rows the answer leaves unnamed are looked up by id.
    virtual QCoro::Task<ProductImportResult> send(api::product_import::ProductImportRequest request);

    // The answer with the word ("import" or "receipt") for its log and error texts.
    static ProductImportResult answerOf(const api::product_import::ProductImportAcceptResponse& answer, const QString& word);
    // The refused rows named in an HTTP error answer, or nothing.
    static std::optional<ProductImportCompleted> refusalsIn(const net::HttpError& error);
    static QString summary(const ProductImportResult& result);

private:
    QCoro::Task<ProductImportResult> exchange(api::product_import::ProductImportRequest request, bool receipt);
    QCoro::Task<ProductImportResult> confirmUnnamed(ProductImportCompleted result, QStringList requestIds);

    std::shared_ptr<api::product_import::ProductImportApiClient> imports_;
    std::shared_ptr<api::products::ProductsApiClient> products_;
};

}  // namespace tovix
