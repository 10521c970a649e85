#include "tovix_client/company/company_api_client.h"

namespace tovix::api::company {

namespace {
const QString kGet = QStringLiteral("GET");
}

CompanyApiClientImpl::CompanyApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                           std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<CompanyResponse> CompanyApiClientImpl::getCompany() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/company")), &deserializeCompanyResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CompanyCurrenciesResponse> CompanyApiClientImpl::getCompanyCurrencies() {
    auto fetching = fetch(request(kGet, QStringLiteral("/v2/company-currencies")), &deserializeCompanyCurrenciesResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CompanyPaymentTypeResponse> CompanyApiClientImpl::getCompanyPaymentTypes(QString companyId, qint64 limit) {
    ApiQuery query;
    query.add(QStringLiteral("company_id"), companyId).add(QStringLiteral("limit"), limit);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/company-payment-type"), std::move(query)),
                          &deserializeCompanyPaymentTypeResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::company
