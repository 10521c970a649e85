#pragma once

// The payment service: invoices, their status and sync, scan-to-pay, and each shop's settings.
// Answers convert in the caller's flow. Three paths carry the response-channel marker in
// their own text.

#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/tovix_pay/tovix_pay_records.h"

namespace tovix::api::tovix_pay {

class TovixPayApiClient {
public:
    virtual ~TovixPayApiClient() = default;
    // POST "/v1/tovix-pay/invoice?Tovix-Response-Channel=HTTP"
    virtual QCoro::Task<TovixPayInvoiceResponse> createInvoice(TovixPayInvoiceRequest invoice) = 0;
    // GET "/v1/tovix-pay/invoice/{id}"
    virtual QCoro::Task<TovixPayInvoiceStatusResponse> getInvoiceStatus(QString id) = 0;
    // POST "/v1/tovix-pay/invoice/{id}/start-sync?Tovix-Response-Channel=HTTP"; the answer is ignored
    virtual QCoro::Task<void> startSync(QString id) = 0;
    // POST "/v1/tovix-pay/invoice/scanpay?Tovix-Response-Channel=HTTP"
    virtual QCoro::Task<TovixPayScanPayResponse> scanPay(TovixPayScanPayRequest scan) = 0;
    // GET "/v1/tovix-pay/onboarding"
    virtual QCoro::Task<TovixPayShopsResponse> getTovixPayShops() = 0;
    // PUT "/v1/tovix-pay/onboarding"; the answer is ignored
    virtual QCoro::Task<void> putTovixPayOnboarding(TovixPayOnboardingRequest onboarding) = 0;
};

class TovixPayApiClientImpl final : public TovixPayApiClient, private ApiClientBase {
public:
    TovixPayApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<TovixPayInvoiceResponse> createInvoice(TovixPayInvoiceRequest invoice) override;
    QCoro::Task<TovixPayInvoiceStatusResponse> getInvoiceStatus(QString id) override;
    QCoro::Task<void> startSync(QString id) override;
    QCoro::Task<TovixPayScanPayResponse> scanPay(TovixPayScanPayRequest scan) override;
    QCoro::Task<TovixPayShopsResponse> getTovixPayShops() override;
    QCoro::Task<void> putTovixPayOnboarding(TovixPayOnboardingRequest onboarding) override;
};

}  // namespace tovix::api::tovix_pay
