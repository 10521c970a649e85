#include "tovix_client/product_import/product_import_api_client.h"

namespace tovix::api::product_import {

namespace {
Json serializeProductImportRequest(const ProductImportRequest& r) { return r.toJson(); }
}  // namespace

ProductImportApiClientImpl::ProductImportApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                                       std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ProductImportAcceptResponse> ProductImportApiClientImpl::createWithProducts(ProductImportRequest batch,
                                                                                        QString responseChannel) {
    auto encoding = encode(std::move(batch), &serializeProductImportRequest, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    ApiQuery query;
    query.add(QString::fromLatin1(kResponseChannelKey), responseChannel);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v2/product-import/create-with-products"), body,
                                      std::move(query)),
                          &ProductImportAcceptResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::product_import
