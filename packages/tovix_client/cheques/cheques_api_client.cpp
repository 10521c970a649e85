#include "tovix_client/cheques/cheques_api_client.h"

namespace tovix::api::cheques {

ChequesApiClientImpl::ChequesApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                           std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ChequeResponse> ChequesApiClientImpl::getCheques(QString companyId, qint64 limit) {
    ApiQuery query;
    query.add(QStringLiteral("company_id"), companyId).add(QStringLiteral("limit"), limit);
    auto fetching = fetch(request(QStringLiteral("GET"), QStringLiteral("/v1/cheque"), std::move(query)), &deserializeChequeResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::cheques
