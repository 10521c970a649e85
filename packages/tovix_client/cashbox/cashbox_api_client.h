#pragma once

// Cash boxes and their shifts: listing, status, opening a shift, joining or leaving it, the joined
// devices and the rebinding of the user's current cash box. Every answer and the shift-action
// body convert on the background worker.

#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::cashbox {

class CashboxApiClient {
public:
    virtual ~CashboxApiClient() = default;
    // GET "/v1/cash-box": "shop_id" unless null, then "limit"
    virtual QCoro::Task<CashBoxesResponse> getCashBoxes(qint64 limit, std::optional<QString> shopId = std::nullopt) = 0;
    // GET "/v1/cashbox-current-status": "cashbox_id" unless null
    virtual QCoro::Task<CashboxStatusDto> getCashBoxStatus(std::optional<QString> cashboxId) = 0;
    // POST "/v1/cashbox-history"
    virtual QCoro::Task<BaseResponse> cashBoxAction(CashboxActionRequest action) = 0;
    // POST "/v1/cashbox-history-device" with the given object as it is
    virtual QCoro::Task<BaseResponse> joinCashboxShift(Json body) = 0;
    // GET "/v1/cashbox-history/{historyId}/device": "device_id" unless null
    virtual QCoro::Task<QList<HistoryDeviceDto>> getHistoryDevices(QString historyId, std::optional<qint64> deviceId) = 0;
    // PUT "/v1/change-cashbox/{cashboxId}"
    virtual QCoro::Task<BaseResponse> changeCashBox(QString cashboxId) = 0;
};

class CashboxApiClientImpl final : public CashboxApiClient, private ApiClientBase {
public:
    CashboxApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;

    QCoro::Task<CashBoxesResponse> getCashBoxes(qint64 limit, std::optional<QString> shopId = std::nullopt) override;
    QCoro::Task<CashboxStatusDto> getCashBoxStatus(std::optional<QString> cashboxId) override;
    QCoro::Task<BaseResponse> cashBoxAction(CashboxActionRequest action) override;
    QCoro::Task<BaseResponse> joinCashboxShift(Json body) override;
    QCoro::Task<QList<HistoryDeviceDto>> getHistoryDevices(QString historyId, std::optional<qint64> deviceId) override;
    QCoro::Task<BaseResponse> changeCashBox(QString cashboxId) override;
};

}  // namespace tovix::api::cashbox
