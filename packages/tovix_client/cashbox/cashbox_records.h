#pragma once

// Records of the cash box area: cash boxes with their payment types, the shift status with its
// balances, shift actions and the devices joined to a shift.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::cashbox {

struct PaymentTypeDto {
    std::optional<QString> id;
    std::optional<QString> name;
    TOVIX_API_RECORD(PaymentTypeDto)
};

// A company payment type inside a cash box's configuration (the orders area has its own).
struct EditOrderCompanyPaymentTypeDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<PaymentTypeDto> paymentType;  // left out when null
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isEditable;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> dontShowInSettings;
    std::optional<bool> isCashPaymentType;
    TOVIX_API_RECORD(EditOrderCompanyPaymentTypeDto)
};

struct PaymentTypesDto {
    std::optional<QString> id;
    std::optional<EditOrderCompanyPaymentTypeDto> companyPaymentType;  // left out when null
    std::optional<bool> isActive;
    TOVIX_API_RECORD(PaymentTypesDto)
};

struct CashBoxDto {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Number> ePos;
    std::optional<QList<PaymentTypesDto>> paymentTypes;  // left out when null
    std::optional<bool> localPaymentTypes;
    TOVIX_API_RECORD(CashBoxDto)
};

struct CashBoxesResponse {
    std::optional<QList<CashBoxDto>> cashBoxes;
    std::optional<Number> count;
    TOVIX_API_ANSWER(CashBoxesResponse)
};

struct BalancesDto {
    std::optional<QString> currencyId;
    std::optional<QString> currencyName;
    std::optional<Number> cashAmount;
    std::optional<Number> cashlessAmount;
    std::optional<Number> frozenAmount;
    std::optional<Number> frozenCashAmount;
    std::optional<Number> frozenCashlessAmount;
    TOVIX_API_RECORD(BalancesDto)
};

// One shift action; "open" in actionType means the shift is open.
struct HistoryDto {
    std::optional<QString> id;
    std::optional<QString> cashboxId;
    std::optional<QString> companyId;
    std::optional<QString> userId;
    std::optional<QString> actionType;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<QList<BalancesDto>> amount;  // read, never written
    TOVIX_API_RECORD(HistoryDto)
};

struct CashboxStatusDto {
    std::optional<QList<BalancesDto>> balances;  // left out when null
    std::optional<HistoryDto> history;           // left out when null
    TOVIX_API_RECORD(CashboxStatusDto)
};

struct HistoryDeviceDto {
    std::optional<QString> id;
    std::optional<bool> isClosable;
    std::optional<bool> skipClosableValidation;
    std::optional<qint64> deviceId;
    std::optional<QString> deviceName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    TOVIX_API_ANSWER(HistoryDeviceDto)
};

struct AmountDto {
    std::optional<QString> type;
    std::optional<Number> amount;
    std::optional<QString> currencyId;
    TOVIX_API_REQUEST(AmountDto)
};

struct CashboxActionRequest {
    std::optional<QString> actionType;
    std::optional<QList<AmountDto>> amount;
    std::optional<QString> cashboxId;
    std::optional<QString> comment;
    std::optional<QString> companyId;
    std::optional<QString> userId;
    TOVIX_API_REQUEST(CashboxActionRequest)
};

CashBoxesResponse deserializeCashBoxesResponse(const Json& json);
CashboxStatusDto deserializeCashboxStatusDto(const Json& json);
// The answer must be a list of objects.
QList<HistoryDeviceDto> deserializeHistoryDeviceDtoList(const Json& json);
Json serializeCashboxActionRequest(const CashboxActionRequest& request);

}  // namespace tovix::api::cashbox
