#pragma once

// The bodies of an order edit and of a payment precheck. Every key is written, nulls included.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::orders {

// The orders area's payment-type name (the cash-box area has another record of this name).
struct EditOrderCompanyPaymentTypeDto {
    std::optional<QString> name;
    TOVIX_API_REQUEST(EditOrderCompanyPaymentTypeDto)
};

struct EditOrderPaymentsDto {
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> id;
    std::optional<bool> isGiftCard;  // the key is "isGiftCard"
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    std::optional<QString> name;
    EditOrderCompanyPaymentTypeDto companyPaymentType;
    TOVIX_API_REQUEST(EditOrderPaymentsDto)
};

struct EditOrderRequest {
    std::optional<QString> cashboxId;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QString> customerId;
    std::optional<QList<QString>> sellers;
    QList<EditOrderPaymentsDto> orderPayments;
    std::optional<QString> userId;
    std::optional<double> withCashback;
    std::optional<QString> lastUpdate;  // null for a forced edit
    TOVIX_API_REQUEST(EditOrderRequest)
};

struct OrderPrecheckPaymentRequest {
    std::optional<QString> companyPaymentTypeId;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    TOVIX_API_REQUEST(OrderPrecheckPaymentRequest)
};

struct OrderPrecheckParamsRequest {
    QList<OrderPrecheckPaymentRequest> payments;
    std::optional<double> withCashback;
    std::optional<bool> skipOfd;
    std::optional<bool> withoutCashback;
    std::optional<QString> comment;
    TOVIX_API_REQUEST(OrderPrecheckParamsRequest)
};

struct OrderPrecheckRequest {
    OrderPrecheckParamsRequest params;
    TOVIX_API_REQUEST(OrderPrecheckRequest)
};

Json serializeOrderPrecheckRequest(const OrderPrecheckRequest& request);

}  // namespace tovix::api::orders
