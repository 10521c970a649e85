#include "core/network/epos/epos_clients.h"

#include "core/config/env_file.h"
#include "core/debugging/log.h"

namespace tovix::net {

namespace {

template <class R>
QCoro::Task<R> postAndRead(std::shared_ptr<HttpClient> client, QUrl address, Json body) {
    RequestOptions request;
    request.method = QStringLiteral("POST");
    request.url = address;
    setHeader(request.headers, "Content-Type", "application/json");
    request.body = QByteArray::fromStdString(body.dump());
    request.extra[QString::fromLatin1(kRedactedBodyKeys)] = QStringList{QStringLiteral("token")};
    const HttpResponse response = co_await client->send(std::move(request));
    try {
        auto decoding = decodeJson(response.body);
        const Json decoded = co_await std::move(decoding);
        co_return R::fromJson(decoded);
    } catch (...) {
        Log::e(QStringLiteral("API parse error (payload omitted)"), LogError(std::current_exception()));
        throw;
    }
}

}  // namespace

QString eposAccessToken() {
    static const QString builtIn = QStringLiteral("QWTRB58LM4073615927K9");
    const QString configured = EnvFile::value(QStringLiteral("EPOS_ACCESS_TOKEN")).value_or(QString()).trimmed();
    return configured.isEmpty() ? builtIn : configured;
}

EposCashboxApiClient::EposCashboxApiClient(std::shared_ptr<HttpClient> client, const ApiUrls& urls)
    : client_(std::move(client)), address_(urls.eposBaseUrl()) {}

QCoro::Task<EposBaseResponse> EposCashboxApiClient::openCashbox(Json body) {
    co_return co_await postAndRead<EposBaseResponse>(client_, address_, std::move(body));
}

EposTransactionsApiClient::EposTransactionsApiClient(std::shared_ptr<HttpClient> client, const ApiUrls& urls)
    : client_(std::move(client)), address_(urls.eposBaseUrl()) {}

QCoro::Task<EposTransactionResponse> EposTransactionsApiClient::sendTransaction(EposTransactionRequest request) {
    Json body = request.toJson(eposAccessToken());
    co_return co_await postAndRead<EposTransactionResponse>(client_, address_, std::move(body));
}

}  // namespace tovix::net
