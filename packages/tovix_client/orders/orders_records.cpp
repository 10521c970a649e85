/*
 * Describes and reads the prefix, order search and order cache answers. A search nests days and,
 * within them, orders, whose own fields come from orders_fields.h. OrderCacheDto::toString cuts
 * the 13 characters of "OrderCacheDto" off the generated text and puts "OrderCache" in front, so
 * that text must begin with the full type name.
 */
#include "tovix_client/orders/orders_records.h"

#include "tovix_client/orders/orders_fields.h"

namespace tovix::api::orders {

API_DESCRIBE(PrefixResponse, companyId, macAddress, prefix, sequence)
API_TRUNC(PrefixResponse, sequence)
API_DESCRIBE(OrdersSortedByDateListDto, date, orders)
API_SKIPPING_LIST(OrdersSortedByDateListDto, orders, OrderDto)
API_DESCRIBE(OrderSearchResponse, count, ordersSortedByDateList)
API_TRUNC(OrderSearchResponse, count)
API_VIA_LIST(OrderSearchResponse, ordersSortedByDateList, OrdersSortedByDateListDto)
API_DESCRIBE(OrderCacheDto, companyId, createdAt, currentRecords, id, method, totalRecords, unionId, updatedAt, url)
TOVIX_TEXT_STYLE(OrderCacheDto, Braces)
API_DESCRIBE(OrderCacheResponse, currentRecords, orderCache, totalRecords, unionId)

API_DEFINE_ANSWER(PrefixResponse)
API_DEFINE_PLAIN_READER(OrdersSortedByDateListDto)
API_DEFINE_PLAIN_READER(OrderSearchResponse)
API_DEFINE_READER(OrderCacheDto)
API_DEFINE_WRITER(OrderCacheDto)
API_DEFINE_ANSWER(OrderCacheResponse)

QString OrderCacheDto::toString() const {
    // The record's text form names it without the "Dto".
    return QStringLiteral("OrderCache") + ::tovix::toText(*this).mid(qsizetype(std::string_view("OrderCacheDto").size()));
}
std::size_t OrderCacheDto::hash() const { return ::tovix::hashOf(*this); }

PrefixResponse deserializePrefixResponse(const Json& json) { return PrefixResponse::fromJson(json); }
// Goes through readPageAnswer rather than plain fromJson, so that records that cannot be read end
// up in skipped while the rest of the page is kept.
OrderSearchResponse deserializeOrderSearchResponse(const Json& json) { return records::readPageAnswer<OrderSearchResponse>(json, "order search"); }

}  // namespace tovix::api::orders
