#include "core/network/http/http_client.h"

#include "core/async/background_worker.h"
#include "core/async/completer.h"
#include "core/debugging/debug_proxy_service.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

#include <vector>

#include <algorithm>
#include <string_view>
#include <vector>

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

// A request body the network stack can read once only. Qt sends a request again by itself when
// the line is cut after it was written; for a write (a payment, an order) that is a second one
// the server may apply, so the stack is refused the rewind and the cut reaches the caller.
class OnceOnlyBody : public QIODevice {
public:
    OnceOnlyBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return data_.size(); }
    bool reset() override { return pos() == 0; }
    bool seek(qint64 to) override { return to == pos() && QIODevice::seek(to); }

protected:
    qint64 readData(char* out, qint64 most) override {
        const qint64 n = std::min<qint64>(most, data_.size() - pos());
        if (n <= 0) return 0;
        std::copy_n(data_.constData() + pos(), n, out);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
};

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

namespace {
thread_local std::vector<std::pair<QString, std::any>> openExtras;
}  // namespace

RequestExtrasScope::RequestExtrasScope(QString key, std::any value) { openExtras.emplace_back(std::move(key), std::move(value)); }

RequestExtrasScope::~RequestExtrasScope() { openExtras.pop_back(); }

void RequestExtrasScope::stamp(RequestOptions& request) {
    for (const auto& [key, value] : openExtras) request.extra.try_emplace(key, value);
}

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions request) {
    auto self = shared_from_this();  // the client outlives every request it runs
    RequestExtrasScope::stamp(request);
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
    if (closed_) {
        HttpError error(HttpErrorType::Cancel, request, std::nullopt, QStringLiteral("The client was closed"));
        error.notSent = true;
        throw error;
    }
    if (!request.url.isValid() || request.url.scheme().isEmpty()) {
        HttpError error(HttpErrorType::Unknown, request, std::nullopt, QStringLiteral("Invalid address"));
        error.notSent = true;
        throw error;
    }

    QNetworkRequest req(request.url);
    // An empty value is still sent (a null one would drop the header).
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value.isNull() ? QByteArray("") : value);
    const QByteArray verb = request.method.toUpper().toLatin1();
    QNetworkReply* reply = nullptr;
    if (request.body.isEmpty()) {
        reply = verb == "GET" ? manager_->get(req) : manager_->sendCustomRequest(req, verb, request.body);
    } else {
        if (!hasHeader(request.headers, "Content-Length")) req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        auto* body = new OnceOnlyBody(request.body, nullptr);
        reply = manager_->sendCustomRequest(req, verb, body);
        body->setParent(reply);
    }
    inFlight_.insert(reply);

    std::optional<HttpErrorType> timedOut;
    bool leftTheTill = false;  // some of the request was written or the server stirred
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
        if (sent > 0) leftTheTill = true;
        connectTimer.stop();
        if (total > 0 && sent >= total) {
            startReceive();
        } else if (request.sendTimeout) {
            sendTimer.start(*request.sendTimeout);
        }
    });
    auto stirred = [&] {
        leftTheTill = true;
        startReceive();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &context, stirred);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, stirred);
    // A reply that ends, even one refused at the door, reports a last progress of nothing.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &context, [&](qint64 received, qint64) {
        if (received > 0) stirred();
    });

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
                             : *timedOut == HttpErrorType::SendTimeout     ? QStringLiteral("Send timeout")
                                                                           : QStringLiteral("Receive timeout");
        HttpError error(*timedOut, request, std::nullopt, what);
        error.notSent = !leftTheTill;
        throw error;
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
    HttpError error(typeOf(code), request, std::nullopt, reply->errorString());
    error.notSent = !leftTheTill;
    throw error;
}

namespace {

// Builds what Json::parse builds, with the same errors. That one looks each key up among the
// members before it and grows each object member by member; here an object's members are
// gathered in a list kept per depth and the object made once at its end. A repeated key keeps
// its first place and its last value, as there.
class JsonBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
    bool string(string_t& v) { return put(Json(v)); }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(true); }
    bool key(string_t& k) {
        frame().members.emplace_back(k, Json());
        return true;
    }
    bool end_object() {
        auto& members = frame().members;
        Json out(Json::value_t::object);
        auto& object = out.get_ref<Json::object_t&>();
        if (hasRepeatedKey(members)) {
            for (auto& [k, v] : members) object[k] = std::move(v);
        } else {
            object.reserve(members.size());
            for (auto& [k, v] : members) object.Json::object_t::Container::emplace_back(std::move(k), std::move(v));
        }
        members.clear();
        --depth_;
        return put(std::move(out));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        auto& items = frame().items;
        Json out(Json::value_t::array);
        auto& array = out.get_ref<Json::array_t&>();
        array.reserve(items.size());
        for (auto& v : items) array.push_back(std::move(v));
        items.clear();
        --depth_;
        return put(std::move(out));
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    Json take() { return std::move(root_); }

private:
    struct Frame {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> items;
    };

    Frame& frame() { return frames_[depth_ - 1]; }
    bool open(bool object) {
        if (frames_.size() == depth_) frames_.emplace_back();
        frames_[depth_++].object = object;
        return true;
    }
    bool put(Json value) {
        if (depth_ == 0) root_ = std::move(value);
        else if (frame().object) frame().members.back().second = std::move(value);
        else frame().items.push_back(std::move(value));
        return true;
    }
    static bool hasRepeatedKey(const std::vector<std::pair<std::string, Json>>& members) {
        if (members.size() < 2) return false;
        std::vector<std::string_view> keys;
        keys.reserve(members.size());
        for (const auto& m : members) keys.push_back(m.first);
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }

    std::vector<Frame> frames_;  // by depth, kept with their room from one object to the next
    std::size_t depth_ = 0;
    Json root_;
};

Json parseJson(const QByteArray& bytes) {
    JsonBuilder builder;
    Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
    return builder.take();
}

}  // namespace

Json decodeJsonHere(const QByteArray& body) { return parseJson(body); }

QCoro::Task<Json> decodeJson(QByteArray body) {
    if (body.size() < kBackgroundDecodeThreshold) co_return parseJson(body);
    auto parse = [bytes = body] { return parseJson(bytes); };
    auto task = async::BackgroundWorker::execute(std::move(parse));
    Json value = co_await std::move(task);
    co_return value;
}

}  // namespace tovix::net
