#include "tovix_client/orders/offline_order_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::orders {

namespace {

// Only the two known texts give a verdict; any other value gives none and never fails.
struct LenientOrderType {
    static std::optional<CreateOfflineOrderType> fromJson(const Json& j) {
        if (!j.is_string()) return std::nullopt;
        const auto& text = j.get_ref<const std::string&>();
        if (text == "success") return CreateOfflineOrderType::success;
        if (text == "fail") return CreateOfflineOrderType::fail;
        return std::nullopt;
    }
    static Json toJson(const std::optional<CreateOfflineOrderType>& v) {
        if (!v) return Json(nullptr);
        return Json(*v == CreateOfflineOrderType::success ? "success" : "fail");
    }
};

}  // namespace

API_DESCRIBE(OfflineOrderDebtDto, orderId, amount, comment, repaymentDate, id)
API_DESCRIBE(OfflineOrderSellerDto, sellerId, name)
API_DESCRIBE(OfflineOrderPaymentDto, companyPaymentTypeId, id, paidAmount, returnedAmount)
API_DESCRIBE(OfflineOrderSkipFieldsValidationDto, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCustomer,
             deletedCompanyPaymentType, finishedDraft)
API_DESCRIBE(OfflineOrderItemDto, id, productId, productTypeId, name, sku, barcode, retailPrice, totalPrice, price, salePrice,
             discountValue, discountUnit, discountPercent, measurementValue, returnedMeasurementValue, delta, hasManualDiscount,
             usedWholesalePrice, sellers, freePrice, isReturned, markingCodes)
API_DESCRIBE(OfflineOrderDto, orderId, orderNumber, orderType, createdAt, debt, customerId, deleted, returnOrderId, cashboxId,
             orderItems, orderPayments, totalPrice, shopId, userId, withCashback, soldAt, skipFieldsValidation, futureTime, parkStatus,
             comment, parentId, cashboxHistoryId, skipOfd)
TOVIX_JSON_OMIT(OfflineOrderDto, debt)
API_VIA_LIST(OfflineOrderDto, orderItems, OfflineOrderItemDto)
API_DESCRIBE(OfflineOrderRequest, orders, macAddress)
API_VIA_ITEMS(OfflineOrderRequest, orders, OfflineOrderDto)

API_DESCRIBE(ErrorDto, code, message)
API_DESCRIBE(ValidateErrorDto, data, errorCode, message)
API_TRUNC(ValidateErrorDto, errorCode)
API_DESCRIBE(CreateOfflineOrderItemDto, measurementValue, productBarcode, productId, productName, productSku, returnedMeasurementValue)
API_DESCRIBE(CompanyPaymentTypeDetailDto, name)
API_DESCRIBE(CreateOfflineOrderPaymentDto, cardNumber, cardRrn, cardType, companyPaymentType, companyPaymentTypeId, documentNumber,
             id, operationId, paidAmount, returnedAmount, stan)
API_DESCRIBE(CreateOfflineOrderDto, errors, items, message, orderId, orderNumber, orderPayments, type, userHaveAuthRole)
TOVIX_JSON_RENAME(CreateOfflineOrderDto, {"errors", "Errors"})
TOVIX_JSON_CONVERTER(CreateOfflineOrderDto, type, LenientOrderType)
API_DESCRIBE(CreateOfflineOrdersDataDto, orders)
API_DESCRIBE(CreateOfflineOrdersResponse, correlationId, data, error, message, sessionId, statusCode)
API_TRUNC(CreateOfflineOrdersResponse, statusCode)

API_DEFINE_REQUEST(OfflineOrderDebtDto)
API_DEFINE_REQUEST(OfflineOrderSellerDto)
API_DEFINE_REQUEST(OfflineOrderPaymentDto)
API_DEFINE_REQUEST(OfflineOrderSkipFieldsValidationDto)
API_DEFINE_WRITER_OMITTING_NULLS(OfflineOrderItemDto, "sellers")
API_DEFINE_VALUE(OfflineOrderItemDto)
API_DEFINE_VALUE(OfflineOrderDto)
API_DEFINE_REQUEST(OfflineOrderRequest)
API_DEFINE_RECORD(ErrorDto)
API_DEFINE_RECORD(ValidateErrorDto)
API_DEFINE_RECORD(CreateOfflineOrderItemDto)
API_DEFINE_RECORD(CompanyPaymentTypeDetailDto)
API_DEFINE_RECORD(CreateOfflineOrderPaymentDto)
API_DEFINE_RECORD(CreateOfflineOrderDto)
API_DEFINE_RECORD(CreateOfflineOrdersDataDto)
API_DEFINE_RECORD(CreateOfflineOrdersResponse)

Json OfflineOrderDto::toJson() const {
    Json out = records::withoutNulls(::tovix::toJson(*this), {"order_items", "order_payments"});
    if (customerId && !customerId->isEmpty() && debt.amount) {
        Json d = debt.toJson();
        Json author = Json::object();
        author["id"] = userId ? Json(userId->toStdString()) : Json(nullptr);
        d["created_by"] = std::move(author);
        out["debt"] = std::move(d);
    }
    return out;
}

std::optional<CreateOfflineOrdersResponse> offlineOrdersAnswerFromErrorBody(const QByteArray& body) {
    try {
        Json j = Json::parse(body.constData(), body.constData() + body.size());
        if (j.is_string()) j = Json::parse(j.get_ref<const std::string&>());
        if (!j.is_object()) return std::nullopt;
        return CreateOfflineOrdersResponse::fromJson(j);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable body gives no verdict
    }
}

std::optional<CreateOfflineOrdersResponse> offlineOrderVerdictFromErrorBody(const QByteArray& body, const QString& orderId) {
    auto answer = offlineOrdersAnswerFromErrorBody(body);
    if (!answer || !answer->data || !answer->data->orders || answer->data->orders->isEmpty()) return std::nullopt;
    const CreateOfflineOrderDto& first = answer->data->orders->first();
    if (!first.type || first.orderId != orderId) return std::nullopt;
    return answer;
}

CreateOfflineOrdersResponse deserializeCreateOfflineOrdersResponse(const Json& json) { return CreateOfflineOrdersResponse::fromJson(json); }
Json serializeOfflineOrderRequest(const OfflineOrderRequest& request) { return request.toJson(); }

}  // namespace tovix::api::orders
