#pragma once

// The two clients of the local fiscal service: opening the fiscal day and sending one sale or
// refund. Both post JSON to exactly the fiscal-service address of the environment.

#include "core/network/api_urls.h"
#include "core/network/epos/epos_records.h"
#include "core/network/http/http_client.h"

#include <memory>

namespace tovix::net {

// The access token the fiscal service expects in every body: the environment file's
// "EPOS_ACCESS_TOKEN", or the built-in default. Never logged.
QString eposAccessToken();

class EposCashboxApiClient {
public:
    EposCashboxApiClient(std::shared_ptr<HttpClient> client, const ApiUrls& urls);
    QCoro::Task<EposBaseResponse> openCashbox(Json body);

private:
    std::shared_ptr<HttpClient> client_;
    QUrl address_;
};

class EposTransactionsApiClient {
public:
    EposTransactionsApiClient(std::shared_ptr<HttpClient> client, const ApiUrls& urls);
    QCoro::Task<EposTransactionResponse> sendTransaction(EposTransactionRequest request);

private:
    std::shared_ptr<HttpClient> client_;
    QUrl address_;
};

}  // namespace tovix::net
