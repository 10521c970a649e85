#include "core/network/http/http_client.h"

#include "core/async/background_worker.h"
#include "core/async/completer.h"
#include "core/debugging/debug_proxy_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace tovix::net {

namespace {

bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

HttpResponse responseOf(QNetworkReply* reply, const RequestOptions& request, QByteArray body) {
    HttpResponse r;
    r.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.statusMessage = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& pair : reply->rawHeaderPairs()) r.headers.push_back(pair);
    r.body = std::move(body);
    r.request = request;
    return r;
}

HttpErrorType typeOf(QNetworkReply::NetworkError code) {
    switch (code) {
        case QNetworkReply::OperationCanceledError: return HttpErrorType::Cancel;
        case QNetworkReply::SslHandshakeFailedError: return HttpErrorType::BadCertificate;
        case QNetworkReply::TimeoutError: return HttpErrorType::ReceiveTimeout;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownNetworkError: return HttpErrorType::ConnectionError;
        default: return HttpErrorType::Unknown;
    }
}

}  // namespace

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(options)));
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), manager_(GlobalHttpOverrides::createHttpClient()) {
    // Answers are read as they come; nothing is kept between requests but pooled connections.
    manager_->setCookieJar(nullptr);
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() {
    close(true);
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

void HttpClient::close(bool force) {
    closed_ = true;
    if (!force) return;
    const auto replies = inFlight_;
    for (auto* reply : replies) reply->abort();
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HeaderList headers) {
    RequestOptions r;
    r.method = QStringLiteral("GET");
    r.url = std::move(url);
    r.headers = std::move(headers);
    co_return co_await send(std::move(r));
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, Json body, HeaderList headers) {
    RequestOptions r;
    r.method = QStringLiteral("POST");
    r.url = std::move(url);
    r.headers = std::move(headers);
    setHeader(r.headers, "Content-Type", "application/json");
    r.body = QByteArray::fromStdString(body.dump());
    co_return co_await send(std::move(r));
}

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions request) {
    auto self = shared_from_this();  // the client outlives every request it runs
    for (const auto& [name, value] : options_.defaultHeaders) {
        if (!hasHeader(request.headers, name)) request.headers.push_back({name, value});
    }
    if (!request.connectTimeout) request.connectTimeout = options_.connectTimeout;
    if (!request.receiveTimeout) request.receiveTimeout = options_.receiveTimeout;
    if (!request.sendTimeout) request.sendTimeout = options_.sendTimeout;
    const auto chain = interceptors_;  // an interceptor added meanwhile joins the next request

    std::optional<HttpError> failure;
    try {
        for (const auto& i : chain) {
            auto stamped = i->onRequest(std::move(request));
            request = co_await std::move(stamped);
        }
        auto transmitted = self->transmit(request);
        HttpResponse response = co_await std::move(transmitted);
        for (const auto& i : chain) {
            auto handled = i->onResponse(std::move(response));
            response = co_await std::move(handled);
        }
        co_return response;
    } catch (const HttpError& e) {
        failure = e;
    }
    for (const auto& i : chain) {
        try {
            auto recovered = i->onError(*failure);
            HttpResponse response = co_await std::move(recovered);
            co_return response;
        } catch (const HttpError& e) {
            failure = e;
        }
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::transmit(RequestOptions request) {
    if (closed_) throw HttpError(HttpErrorType::Cancel, request, std::nullopt, QStringLiteral("The client was closed"));
    if (!request.url.isValid() || request.url.scheme().isEmpty()) {
        throw HttpError(HttpErrorType::Unknown, request, std::nullopt, QStringLiteral("Invalid address"));
    }

    QNetworkRequest req(request.url);
    // An empty value is still sent (a null one would drop the header).
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value.isNull() ? QByteArray("") : value);
    const QByteArray verb = request.method.toUpper().toLatin1();
    QNetworkReply* reply = request.body.isEmpty() && verb == "GET" ? manager_->get(req)
                                                                   : manager_->sendCustomRequest(req, verb, request.body);
    inFlight_.insert(reply);

    std::optional<HttpErrorType> timedOut;
    auto done = std::make_shared<async::Completer<void>>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->complete(); });

    // Connect: until the first sign of life. Send: between upload progress steps. Receive:
    // between download progress steps once the request is out.
    QObject context;  // owns our connections to the reply; dies with this frame
    QTimer connectTimer, sendTimer, receiveTimer;
    for (auto* t : {&connectTimer, &sendTimer, &receiveTimer}) t->setSingleShot(true);
    auto expire = [reply, &timedOut](HttpErrorType type) {
        if (!timedOut) timedOut = type;
        reply->abort();
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &context, [&] { expire(HttpErrorType::ConnectionTimeout); });
    QObject::connect(&sendTimer, &QTimer::timeout, &context, [&] { expire(HttpErrorType::SendTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, &context, [&] { expire(HttpErrorType::ReceiveTimeout); });
    auto startReceive = [&] {
        connectTimer.stop();
        sendTimer.stop();
        if (request.receiveTimeout) receiveTimer.start(*request.receiveTimeout);
    };
    if (request.connectTimeout) connectTimer.start(*request.connectTimeout);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &context, [&](qint64 sent, qint64 total) {
        connectTimer.stop();
        if (total > 0 && sent >= total) {
            startReceive();
        } else if (request.sendTimeout) {
            sendTimer.start(*request.sendTimeout);
        }
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &context, startReceive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, startReceive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &context, [&](qint64, qint64) { startReceive(); });

    co_await done->wait();
    connectTimer.stop();
    sendTimer.stop();
    receiveTimer.stop();
    inFlight_.erase(reply);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const auto code = reply->error();
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (timedOut) {
        const QString what = *timedOut == HttpErrorType::ConnectionTimeout ? QStringLiteral("Connection timeout")
                             : *timedOut == HttpErrorType::SendTimeout    ? QStringLiteral("Send timeout")
                                                                          : QStringLiteral("Receive timeout");
        throw HttpError(*timedOut, request, std::nullopt, what);
    }
    if (hasStatus) {
        HttpResponse response = responseOf(reply, request, body);
        if (isSuccessStatus(response.statusCode)) co_return response;
        const QString text = QStringLiteral("The request answered with status ") + QString::number(response.statusCode);
        throw HttpError(HttpErrorType::BadResponse, request, std::move(response), text);
    }
    if (code == QNetworkReply::NoError) {
        throw HttpError(HttpErrorType::Unknown, request, std::nullopt, QStringLiteral("No answer"));
    }
    throw HttpError(typeOf(code), request, std::nullopt, reply->errorString());
}

QCoro::Task<Json> decodeJson(QByteArray body) {
    if (body.size() < kBackgroundDecodeThreshold) co_return Json::parse(body.constBegin(), body.constEnd());
    auto parse = [bytes = body] { return Json::parse(bytes.constBegin(), bytes.constEnd()); };
    auto task = async::BackgroundWorker::execute(std::move(parse));
    Json value = co_await std::move(task);
    co_return value;
}

}  // namespace tovix::net
