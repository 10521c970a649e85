/*
 * Separates the price-tag calls, as an abstract interface, from their HTTP implementation, so
 * callers can depend on the interface alone.
 */
#pragma once

// The company's price-tag templates; answers convert in the caller's flow.

#include "tovix_client/price_tag/price_tag_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::price_tag {

class PriceTagApiClient {
public:
    // Virtual so that an implementation can be deleted through an interface pointer.
    virtual ~PriceTagApiClient() = default;
    // GET "/v1/price-tag"
    virtual QCoro::Task<PriceTagsResponse> getPriceTags() = 0;
    // GET "/v1/price-tag/{id}"
    virtual QCoro::Task<PriceTagDto> getPriceTag(QString id) = 0;
};

// Private inheritance keeps the HTTP helpers out of the public interface; only baseUrl is made
// public again.
class PriceTagApiClientImpl final : public PriceTagApiClient, private ApiClientBase {
public:
    PriceTagApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<PriceTagsResponse> getPriceTags() override;
    QCoro::Task<PriceTagDto> getPriceTag(QString id) override;
};

}  // namespace tovix::api::price_tag
