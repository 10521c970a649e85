#pragma once

// The company's receipt templates; the answer converts on the background worker.

#include "tovix_client/cheques/cheques_records.h"
#include "tovix_client/shared/api_client_base.h"

namespace tovix::api::cheques {

class ChequesApiClient {
public:
    virtual ~ChequesApiClient() = default;
    // GET "/v1/cheque": "company_id", then "limit", both always sent
    virtual QCoro::Task<ChequeResponse> getCheques(QString companyId, qint64 limit) = 0;
};

class ChequesApiClientImpl final : public ChequesApiClient, private ApiClientBase {
public:
    ChequesApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ChequeResponse> getCheques(QString companyId, qint64 limit) override;
};

}  // namespace tovix::api::cheques
