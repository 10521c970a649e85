#pragma once

// The company's details, currency settings and payment types. Answers convert on the
// background worker.

#include "tovix_client/company/company_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::company {

class CompanyApiClient {
public:
    virtual ~CompanyApiClient() = default;
    // GET "/v1/company"
    virtual QCoro::Task<CompanyResponse> getCompany() = 0;
    // GET "/v2/company-currencies"
    virtual QCoro::Task<CompanyCurrenciesResponse> getCompanyCurrencies() = 0;
    // GET "/v1/company-payment-type": "company_id", then "limit", both always sent
    virtual QCoro::Task<CompanyPaymentTypeResponse> getCompanyPaymentTypes(QString companyId, qint64 limit) = 0;
};

class CompanyApiClientImpl final : public CompanyApiClient, private ApiClientBase {
public:
    CompanyApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<CompanyResponse> getCompany() override;
    QCoro::Task<CompanyCurrenciesResponse> getCompanyCurrencies() override;
    QCoro::Task<CompanyPaymentTypeResponse> getCompanyPaymentTypes(QString companyId, qint64 limit) override;
};

}  // namespace tovix::api::company
