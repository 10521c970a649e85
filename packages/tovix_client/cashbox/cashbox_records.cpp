#include "tovix_client/cashbox/cashbox_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::cashbox {

API_DESCRIBE(PaymentTypeDto, id, name)
API_DESCRIBE(EditOrderCompanyPaymentTypeDto, id, companyId, paymentType, token, name, isEditable, dontShowInMakePayment,
             dontShowInSettings, isCashPaymentType)
API_DESCRIBE(PaymentTypesDto, id, companyPaymentType, isActive)
API_DESCRIBE(CashBoxDto, id, companyId, shopId, name, chequeId, ePos, paymentTypes, localPaymentTypes)
API_DESCRIBE(CashBoxesResponse, cashBoxes, count)
API_DESCRIBE(BalancesDto, currencyId, currencyName, cashAmount, cashlessAmount, frozenAmount, frozenCashAmount, frozenCashlessAmount)
API_DESCRIBE(HistoryDto, id, cashboxId, companyId, userId, actionType, comment, createdAt, amount)
API_DESCRIBE(CashboxStatusDto, balances, history)
API_DESCRIBE(HistoryDeviceDto, id, isClosable, skipClosableValidation, deviceId, deviceName, createdAt, updatedAt)
API_TRUNC(HistoryDeviceDto, deviceId)
API_DESCRIBE(AmountDto, type, amount, currencyId)
API_DESCRIBE(CashboxActionRequest, actionType, amount, cashboxId, comment, companyId, userId)
API_VIA(PaymentTypesDto, companyPaymentType, EditOrderCompanyPaymentTypeDto)
API_VIA_LIST(CashBoxDto, paymentTypes, PaymentTypesDto)
API_VIA(CashboxStatusDto, history, HistoryDto)

API_DEFINE_RECORD(PaymentTypeDto)
API_DEFINE_READER(EditOrderCompanyPaymentTypeDto)
API_DEFINE_WRITER_OMITTING_NULLS(EditOrderCompanyPaymentTypeDto, "payment_type")
API_DEFINE_VALUE(EditOrderCompanyPaymentTypeDto)
API_DEFINE_READER(PaymentTypesDto)
API_DEFINE_WRITER_OMITTING_NULLS(PaymentTypesDto, "company_payment_type")
API_DEFINE_VALUE(PaymentTypesDto)
API_DEFINE_READER(CashBoxDto)
API_DEFINE_WRITER_OMITTING_NULLS(CashBoxDto, "payment_types")
API_DEFINE_VALUE(CashBoxDto)
API_DEFINE_ANSWER(CashBoxesResponse)
API_DEFINE_RECORD(BalancesDto)
API_DEFINE_READER(HistoryDto)
API_DEFINE_VALUE(HistoryDto)
// The amounts are read but never written.
Json HistoryDto::toJson() const { return records::without(::tovix::toJson(*this), {"amount"}); }
API_DEFINE_READER(CashboxStatusDto)
API_DEFINE_WRITER_OMITTING_NULLS(CashboxStatusDto, "balances", "history")
API_DEFINE_VALUE(CashboxStatusDto)
API_DEFINE_ANSWER(HistoryDeviceDto)
API_DEFINE_REQUEST(AmountDto)
API_DEFINE_REQUEST(CashboxActionRequest)

CashBoxesResponse deserializeCashBoxesResponse(const Json& json) { return CashBoxesResponse::fromJson(json); }
CashboxStatusDto deserializeCashboxStatusDto(const Json& json) { return CashboxStatusDto::fromJson(json); }
QList<HistoryDeviceDto> deserializeHistoryDeviceDtoList(const Json& json) { return ::tovix::fromJson<QList<HistoryDeviceDto>>(json); }
Json serializeCashboxActionRequest(const CashboxActionRequest& request) { return request.toJson(); }

}  // namespace tovix::api::cashbox
