#pragma once

// Uploads one batch of goods-receipt lines for one shop; body and answer convert in the caller's flow.

#include "tovix_client/product_import/product_import_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::product_import {

class ProductImportApiClient {
public:
    virtual ~ProductImportApiClient() = default;
    // POST "/v2/product-import/create-with-products?Tovix-Response-Channel=<channel>"; callers pass "HTTP"
    virtual QCoro::Task<ProductImportAcceptResponse> createWithProducts(ProductImportRequest batch, QString responseChannel) = 0;
};

class ProductImportApiClientImpl final : public ProductImportApiClient, private ApiClientBase {
public:
    ProductImportApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ProductImportAcceptResponse> createWithProducts(ProductImportRequest batch, QString responseChannel) override;
};

}  // namespace tovix::api::product_import
