#pragma once

// The small answers of the orders endpoints: the order-number prefix, the order search page
// grouped by day, and the order cache bootstrap with its chunks.

#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/shared/api_record.h"
#include "tovix_client/shared/skipped_records.h"

namespace tovix::api::orders {

struct PrefixResponse {
    std::optional<QString> companyId;
    std::optional<QString> macAddress;
    std::optional<QString> prefix;
    std::optional<qint64> sequence;
    TOVIX_API_ANSWER(PrefixResponse)
};

struct OrdersSortedByDateListDto {
    std::optional<QString> date;
    std::optional<QList<OrderDto>> orders;
    TOVIX_API_PLAIN_ANSWER(OrdersSortedByDateListDto)
};

struct OrderSearchResponse {
    std::optional<qint64> count;
    std::optional<QList<OrdersSortedByDateListDto>> ordersSortedByDateList;
    // Records of the page that could not be read and were left out (not part of the JSON).
    QList<SkippedRecord> skipped;
    TOVIX_API_PLAIN_ANSWER(OrderSearchResponse)
};

// Text form "OrderCache{companyId: ..., url: ...}".
struct OrderCacheDto {
    std::optional<QString> companyId;
    std::optional<QString> createdAt;
    std::optional<Number> currentRecords;
    std::optional<Number> id;
    std::optional<QString> method;
    std::optional<Number> totalRecords;
    std::optional<QString> unionId;
    std::optional<QString> updatedAt;
    std::optional<QString> url;  // a JSON array of order objects
    TOVIX_API_RECORD(OrderCacheDto)
};

// The data of the websocket answer that completes the order cache bootstrap.
struct OrderCacheResponse {
    std::optional<Number> currentRecords;
    std::optional<QList<OrderCacheDto>> orderCache;
    std::optional<Number> totalRecords;
    std::optional<QString> unionId;
    TOVIX_API_ANSWER(OrderCacheResponse)
};

PrefixResponse deserializePrefixResponse(const Json& json);
OrderSearchResponse deserializeOrderSearchResponse(const Json& json);

}  // namespace tovix::api::orders
