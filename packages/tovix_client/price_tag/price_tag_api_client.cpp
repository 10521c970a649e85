/*
 * Fetches price tags with GET requests, either the list or one tag by id, and hands each answer to
 * the fromJson of its record.
 */
#include "tovix_client/price_tag/price_tag_api_client.h"

namespace tovix::api::price_tag {

PriceTagApiClientImpl::PriceTagApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                             std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<PriceTagsResponse> PriceTagApiClientImpl::getPriceTags() {
    // With callerFlow the parsing time of a large answer falls on the caller, unlike the
    // background conversion in the orders client.
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/price-tag")), &PriceTagsResponse::fromJson,
                          Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<PriceTagDto> PriceTagApiClientImpl::getPriceTag(QString id) {
    // An id "a b" becomes the single segment "a%20b".
    const QString path = QStringLiteral("/v1/price-tag/") + pathSegment(id, "price tag id");
    auto fetching = fetch(request(QStringLiteral("GET"), path), &PriceTagDto::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::price_tag
