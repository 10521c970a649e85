#include "tovix_client/tovix_pay/tovix_pay_api_client.h"

namespace tovix::api::tovix_pay {

namespace {
const QString kInvoice = QStringLiteral("/v1/tovix-pay/invoice");
const QString kChannel = QStringLiteral("?Tovix-Response-Channel=HTTP");
Json serializeInvoice(const TovixPayInvoiceRequest& r) { return r.toJson(); }
Json serializeScan(const TovixPayScanPayRequest& r) { return r.toJson(); }
Json serializeOnboarding(const TovixPayOnboardingRequest& r) { return r.toJson(); }
}  // namespace

TovixPayApiClientImpl::TovixPayApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                             std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<TovixPayInvoiceResponse> TovixPayApiClientImpl::createInvoice(TovixPayInvoiceRequest invoice) {
    auto encoding = encode(std::move(invoice), &serializeInvoice, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), kInvoice + kChannel, body), &TovixPayInvoiceResponse::fromJson,
                          Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<TovixPayInvoiceStatusResponse> TovixPayApiClientImpl::getInvoiceStatus(QString id) {
    const QString path = kInvoice + QLatin1Char('/') + pathSegment(id, "invoice id");
    auto fetching = fetch(request(QStringLiteral("GET"), path), &TovixPayInvoiceStatusResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> TovixPayApiClientImpl::startSync(QString id) {
    const QString path = kInvoice + QLatin1Char('/') + pathSegment(id, "invoice id") + QStringLiteral("/start-sync") + kChannel;
    auto sending = sendIgnoringAnswer(request(QStringLiteral("POST"), path));
    co_await std::move(sending);
}

QCoro::Task<TovixPayScanPayResponse> TovixPayApiClientImpl::scanPay(TovixPayScanPayRequest scan) {
    auto encoding = encode(std::move(scan), &serializeScan, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), kInvoice + QStringLiteral("/scanpay") + kChannel, body),
                          &TovixPayScanPayResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<TovixPayShopsResponse> TovixPayApiClientImpl::getTovixPayShops() {
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/tovix-pay/onboarding")),
                          &TovixPayShopsResponse::fromJson, Conversion::callerFlow);
    co_return co_await std::move(fetching);
}

QCoro::Task<void> TovixPayApiClientImpl::putTovixPayOnboarding(TovixPayOnboardingRequest onboarding) {
    auto encoding = encode(std::move(onboarding), &serializeOnboarding, Conversion::callerFlow);
    const Json body = co_await std::move(encoding);
    auto sending = sendIgnoringAnswer(jsonRequest(QStringLiteral("PUT"), QStringLiteral("/v1/tovix-pay/onboarding"), body));
    co_await std::move(sending);
}

}  // namespace tovix::api::tovix_pay
