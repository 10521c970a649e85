#pragma once

// The upload of orders made at the cash desk (written only) and the server's verdict on each
// (read and written).

#include "tovix_client/shared/api_record.h"

#include <QByteArray>

namespace tovix::api::orders {

// ---- request ----

struct OfflineOrderDebtDto {
    std::optional<QString> orderId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<QString> id;
    TOVIX_API_REQUEST(OfflineOrderDebtDto)
};

struct OfflineOrderSellerDto {
    std::optional<QString> sellerId;
    std::optional<QString> name;
    TOVIX_API_REQUEST(OfflineOrderSellerDto)
};

struct OfflineOrderPaymentDto {
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> id;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;
    TOVIX_API_REQUEST(OfflineOrderPaymentDto)
};

// Each key names one server check; a list holds the texts it skips, a flag skips it whole.
struct OfflineOrderSkipFieldsValidationDto {
    std::optional<QList<QString>> measurementValue;
    std::optional<QList<QString>> price;
    std::optional<QList<QString>> archive;
    std::optional<QList<QString>> sellerAccessToShop;
    std::optional<QList<QString>> deletedUser;
    std::optional<bool> deletedCustomer;
    std::optional<QList<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
    TOVIX_API_REQUEST(OfflineOrderSkipFieldsValidationDto)
};

struct OfflineOrderItemDto {
    std::optional<QString> id;
    std::optional<QString> productId;
    std::optional<QString> productTypeId;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> retailPrice;
    std::optional<double> totalPrice;
    std::optional<double> price;
    std::optional<double> salePrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;  // "PERCENTAGE" or "CURRENCY"
    std::optional<double> discountPercent;
    std::optional<double> measurementValue;
    std::optional<double> returnedMeasurementValue;
    std::optional<double> delta;
    std::optional<bool> hasManualDiscount;
    std::optional<bool> usedWholesalePrice;
    std::optional<QList<OfflineOrderSellerDto>> sellers;  // omitted when null
    std::optional<bool> freePrice;
    std::optional<bool> isReturned;
    std::optional<QList<QString>> markingCodes;
    TOVIX_API_REQUEST(OfflineOrderItemDto)
};

// One order. The debt is written only when the order has a customer and the debt an amount,
// as the last key, with the order's user as its author.
struct OfflineOrderDto {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    OfflineOrderDebtDto debt;
    std::optional<QString> customerId;
    std::optional<bool> deleted;
    std::optional<QString> returnOrderId;
    std::optional<QString> cashboxId;
    std::optional<QList<OfflineOrderItemDto>> orderItems;        // omitted when null
    std::optional<QList<OfflineOrderPaymentDto>> orderPayments;  // omitted when null
    std::optional<double> totalPrice;
    std::optional<QString> shopId;
    std::optional<QString> userId;
    std::optional<double> withCashback;
    std::optional<QString> soldAt;
    OfflineOrderSkipFieldsValidationDto skipFieldsValidation;
    std::optional<QString> futureTime;
    std::optional<QString> parkStatus;
    std::optional<QString> comment;
    std::optional<QString> parentId;
    std::optional<QString> cashboxHistoryId;
    std::optional<bool> skipOfd;
    TOVIX_API_REQUEST(OfflineOrderDto)
};

struct OfflineOrderRequest {
    QList<OfflineOrderDto> orders;
    std::optional<QString> macAddress;
    TOVIX_API_REQUEST(OfflineOrderRequest)
};

// ---- answer ----

enum class CreateOfflineOrderType { success,
                                    fail };
TOVIX_ENUM(CreateOfflineOrderType, success, fail)

struct ErrorDto {
    std::optional<QString> code;
    std::optional<QString> message;
    TOVIX_API_RECORD(ErrorDto)
};

struct ValidateErrorDto {
    Json data;  // as received; for product errors a list of objects with "product_id"
    std::optional<qint64> errorCode;
    std::optional<QString> message;
    TOVIX_API_RECORD(ValidateErrorDto)
};

struct CreateOfflineOrderItemDto {
    std::optional<Number> measurementValue;
    std::optional<QString> productBarcode;
    std::optional<QString> productId;
    std::optional<QString> productName;
    std::optional<QString> productSku;
    std::optional<Number> returnedMeasurementValue;
    TOVIX_API_RECORD(CreateOfflineOrderItemDto)
};

struct CompanyPaymentTypeDetailDto {
    std::optional<QString> name;
    TOVIX_API_RECORD(CompanyPaymentTypeDetailDto)
};

struct CreateOfflineOrderPaymentDto {
    std::optional<QString> cardNumber;
    std::optional<QString> cardRrn;
    std::optional<QString> cardType;
    std::optional<CompanyPaymentTypeDetailDto> companyPaymentType;
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> documentNumber;
    std::optional<QString> id;
    std::optional<QString> operationId;
    std::optional<Number> paidAmount;
    std::optional<Number> returnedAmount;
    std::optional<QString> stan;
    TOVIX_API_RECORD(CreateOfflineOrderPaymentDto)
};

struct CreateOfflineOrderDto {
    std::optional<QList<ValidateErrorDto>> errors;  // the key is "Errors"
    std::optional<QList<CreateOfflineOrderItemDto>> items;
    std::optional<QString> message;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QList<CreateOfflineOrderPaymentDto>> orderPayments;
    std::optional<CreateOfflineOrderType> type;  // null for any value but "success" and "fail"
    std::optional<bool> userHaveAuthRole;
    TOVIX_API_RECORD(CreateOfflineOrderDto)
};

struct CreateOfflineOrdersDataDto {
    std::optional<QList<CreateOfflineOrderDto>> orders;
    TOVIX_API_RECORD(CreateOfflineOrdersDataDto)
};

struct CreateOfflineOrdersResponse {
    std::optional<QString> correlationId;
    std::optional<CreateOfflineOrdersDataDto> data;
    std::optional<ErrorDto> error;
    std::optional<QString> message;
    std::optional<QString> sessionId;
    std::optional<qint64> statusCode;
    TOVIX_API_RECORD(CreateOfflineOrdersResponse)
};

// The answer read from the body of an error answer: a JSON object, or a JSON text that holds
// one. Null when the body holds neither or does not read.
std::optional<CreateOfflineOrdersResponse> offlineOrdersAnswerFromErrorBody(const QByteArray& body);

// The same, taken as the verdict on the uploaded order only when its first order entry has a
// type and carries that order's id.
std::optional<CreateOfflineOrdersResponse> offlineOrderVerdictFromErrorBody(const QByteArray& body, const QString& orderId);

CreateOfflineOrdersResponse deserializeCreateOfflineOrdersResponse(const Json& json);
Json serializeOfflineOrderRequest(const OfflineOrderRequest& request);

}  // namespace tovix::api::orders
