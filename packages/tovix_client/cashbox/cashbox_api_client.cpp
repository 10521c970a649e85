#include "tovix_client/cashbox/cashbox_api_client.h"

namespace tovix::api::cashbox {

namespace {
const QString kGet = QStringLiteral("GET");
}

CashboxApiClientImpl::CashboxApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                           std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<CashBoxesResponse> CashboxApiClientImpl::getCashBoxes(qint64 limit, std::optional<QString> shopId) {
    ApiQuery query;
    query.addUnlessNull(QStringLiteral("shop_id"), shopId).add(QStringLiteral("limit"), limit);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/cash-box"), std::move(query)), &deserializeCashBoxesResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CashboxStatusDto> CashboxApiClientImpl::getCashBoxStatus(std::optional<QString> cashboxId) {
    ApiQuery query;
    query.addUnlessNull(QStringLiteral("cashbox_id"), cashboxId);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/cashbox-current-status"), std::move(query)),
                          &deserializeCashboxStatusDto, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> CashboxApiClientImpl::cashBoxAction(CashboxActionRequest action) {
    auto encoding = encode(std::move(action), &serializeCashboxActionRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v1/cashbox-history"), body),
                          &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> CashboxApiClientImpl::joinCashboxShift(Json body) {
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v1/cashbox-history-device"), body),
                          &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<HistoryDeviceDto>> CashboxApiClientImpl::getHistoryDevices(QString historyId, std::optional<qint64> deviceId) {
    const QString path = QStringLiteral("/v1/cashbox-history/") + pathSegment(historyId, "cashbox history id") + QStringLiteral("/device");
    ApiQuery query;
    query.addUnlessNull(QStringLiteral("device_id"), deviceId);
    auto fetching = fetch(request(kGet, path, std::move(query)), &deserializeHistoryDeviceDtoList, Conversion::background,
                          AnswerShape::list);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> CashboxApiClientImpl::changeCashBox(QString cashboxId) {
    const QString path = QStringLiteral("/v1/change-cashbox/") + pathSegment(cashboxId, "cash box id");
    auto fetching = fetch(request(QStringLiteral("PUT"), path), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::cashbox
