/*
 * Gives the order edit and precheck bodies their JSON field lists and generates their conversions.
 * OrdersApiClientImpl hands serializeOrderPrecheckRequest to its background encoding, while an
 * edit body reaches that client already as Json.
 */
#include "tovix_client/orders/order_edit_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::orders {

// Nested records are described before the records that hold them. The isGiftCard rename pins that
// key's camel case, where a key such as measurement_unit for measurementUnit is snake case.
API_DESCRIBE(EditOrderCompanyPaymentTypeDto, name)
API_DESCRIBE(EditOrderPaymentsDto, companyPaymentTypeId, id, isGiftCard, paidAmount, returnedAmount, name, companyPaymentType)
TOVIX_JSON_RENAME(EditOrderPaymentsDto, {"isGiftCard", "isGiftCard"})
API_DESCRIBE(EditOrderRequest, cashboxId, comment, createdAt, customerId, sellers, orderPayments, userId, withCashback, lastUpdate)
API_DESCRIBE(OrderPrecheckPaymentRequest, companyPaymentTypeId, paidAmount, returnedAmount)
API_DESCRIBE(OrderPrecheckParamsRequest, payments, withCashback, skipOfd, withoutCashback, comment)
API_DESCRIBE(OrderPrecheckRequest, params)

API_DEFINE_REQUEST(EditOrderCompanyPaymentTypeDto)
API_DEFINE_REQUEST(EditOrderPaymentsDto)
API_DEFINE_REQUEST(EditOrderRequest)
API_DEFINE_REQUEST(OrderPrecheckPaymentRequest)
API_DEFINE_REQUEST(OrderPrecheckParamsRequest)
API_DEFINE_REQUEST(OrderPrecheckRequest)

Json serializeOrderPrecheckRequest(const OrderPrecheckRequest& request) { return request.toJson(); }

}  // namespace tovix::api::orders
