#pragma once

// A server order with its body, lines, payments, customer, sellers, debts, debt payments and
// fiscal logs, and the orders area's small people and shop records. Plain records (no value
// equality): the line's product has none either.

#include "tovix_client/orders/order_product_records.h"
#include "tovix_client/shared/api_record.h"

namespace tovix::api::orders {

struct UserDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    TOVIX_API_PLAIN_RECORD(UserDto)
};

struct ShopDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_PLAIN_RECORD(ShopDto)
};

struct CreatedByDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    TOVIX_API_PLAIN_RECORD(CreatedByDto)
};

struct CompanyPaymentTypeDto {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    TOVIX_API_PLAIN_RECORD(CompanyPaymentTypeDto)
};

struct OrderCustomerDto {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> customerType;
    QList<QString> phoneNumbers;  // empty when absent
    std::optional<Number> balance;
    TOVIX_API_PLAIN_RECORD(OrderCustomerDto)
};

struct OrderDebtPaymentDto {
    std::optional<QString> id;
    double amount = 0.0;  // 0.0 when absent
    TOVIX_API_PLAIN_RECORD(OrderDebtPaymentDto)
};

struct DebtDto {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<Number> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedByDto> createdBy;  // omitted when null
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<Number> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    TOVIX_API_PLAIN_RECORD(DebtDto)
};

struct SellerDto {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    QList<QString> roles;  // empty when absent; read, never written
    TOVIX_API_PLAIN_RECORD(SellerDto)
};

struct SellersDto {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    std::optional<SellerDto> seller;  // omitted when null
    TOVIX_API_PLAIN_RECORD(SellersDto)
};

struct MarkingCodeInfoDto {
    std::optional<QString> markingCode;
    std::optional<QString> returnedByOrderId;  // null while not returned
    TOVIX_API_PLAIN_RECORD(MarkingCodeInfoDto)
};

struct EposLogDto {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> orderId;
    std::optional<QString> chequeId;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;  // a text here
    std::optional<QString> shiftId;     // a text here
    std::optional<QString> qrCode;
    std::optional<QString> fiscalSign;
    std::optional<QString> userId;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<QString> createdAtEpos;
    TOVIX_API_PLAIN_RECORD(EposLogDto)
};

struct OrderItemsDto {
    std::optional<QString> id;
    std::optional<QList<SellersDto>> sellers;  // omitted when null
    std::optional<ProductDto> product;         // omitted when null
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> productVariantId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<Number> retailPrice;
    std::optional<Number> supplyPrice;
    std::optional<Number> totalPrice;
    std::optional<Number> price;
    std::optional<Number> salePrice;
    std::optional<Number> roundingPrice;
    std::optional<Number> discountValue;
    std::optional<QString> discountUnit;
    std::optional<Number> discountAmount;
    std::optional<Number> discountPercent;
    std::optional<Number> measurementValue;
    std::optional<Number> returnedMeasurementValue;
    std::optional<QString> measurementType;
    std::optional<Number> sequenceNumber;
    std::optional<bool> isReturned;
    std::optional<bool> hasManualDiscount;
    std::optional<QString> promoId;
    Json promoIds;  // any JSON value, held as received
    std::optional<bool> usedWholesalePrice;
    std::optional<Number> returnDaysWithDiscount;
    std::optional<bool> freePrice;
    std::optional<QList<QString>> markingCodes;
    std::optional<QList<MarkingCodeInfoDto>> markingCodeInfos;  // JSON null when null
    TOVIX_API_PLAIN_RECORD(OrderItemsDto)
};

struct OrderPaymentsDto {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;
    std::optional<CompanyPaymentTypeDto> companyPaymentType;  // omitted when null
    std::optional<Number> paidAmount;
    std::optional<Number> returnedAmount;
    std::optional<Number> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    TOVIX_API_PLAIN_RECORD(OrderPaymentsDto)
};

struct OrderDetailDto {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> customerId;
    std::optional<OrderCustomerDto> customer;  // omitted when null
    std::optional<QString> userId;
    std::optional<UserDto> user;         // omitted when null
    std::optional<QString> cashboxName;  // read, never written
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<QString> chequeId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<ShopDto> shop;  // omitted when null
    std::optional<Number> totalPrice;
    std::optional<Number> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<Number> totalProductsMeasurementValue;
    std::optional<Number> totalSetsMeasurementValue;
    std::optional<Number> totalServicesMeasurementValue;
    std::optional<Number> totalReturnedMeasurementValue;
    std::optional<Number> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QList<OrderItemsDto>> orderItems;        // omitted when null
    std::optional<QList<OrderPaymentsDto>> orderPayments;  // omitted when null
    std::optional<Number> withCashback;
    std::optional<Number> returnedCashback;
    std::optional<Number> loyaltyBalanceIncome;
    std::optional<Number> loyaltyBalanceOutcome;
    std::optional<Number> loyaltyPayment;
    std::optional<Number> notLoyaltyPayment;
    std::optional<Number> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<QList<QString>> promoCodes;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    TOVIX_API_PLAIN_RECORD(OrderDetailDto)
};

// Read only.
struct OrderDto {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderStatus;
    std::optional<OrderDetailDto> orderDetail;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<DebtDto> debt;
    std::optional<DebtDto> parentOrderDebt;
    std::optional<bool> deleted;
    std::optional<Number> webkassaLogQty;
    std::optional<Number> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> updatedAt;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<QList<OrderDebtPaymentDto>> orderDebtPayments;
    std::optional<QList<EposLogDto>> eposLogs;
    TOVIX_API_PLAIN_ANSWER(OrderDto)
};

}  // namespace tovix::api::orders
