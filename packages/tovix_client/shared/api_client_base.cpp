#include "tovix_client/shared/api_client_base.h"

#include "core/debugging/log.h"

namespace tovix::api {

void ApiParseErrorLogger::logParseError(std::exception_ptr error, const QString& stackTrace, const net::RequestOptions&) const {
    Log::e(QString::fromLatin1(kApiParseErrorMessage), LogError(std::move(error)), stackTrace);
}

std::shared_ptr<const ApiErrorLogger> apiParseErrorLogger() {
    static const auto logger = std::make_shared<const ApiParseErrorLogger>();
    return logger;
}

QString pathSegment(const QString& value, const char* what) {
    if (value.isEmpty()) throw ApiArgumentError(std::string("an empty ") + what + " is refused");
    // "." and ".." stay as they are when encoded and would move the request to another path.
    if (value == QLatin1String(".") || value == QLatin1String("..")) {
        throw ApiArgumentError(std::string("a ") + what + " of dots only is refused");
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

namespace {

QByteArray formEncode(const std::string& text) {
    QByteArray out = QUrl::toPercentEncoding(QString::fromStdString(text));
    out.replace("%20", "+");
    return out;
}

QByteArray scalarText(const Json& v) {
    if (v.is_string()) return formEncode(v.get_ref<const std::string&>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    return formEncode(v.dump());
}

bool isExpected(const Json& v, AnswerShape shape) {
    return v.is_null() || (shape == AnswerShape::object ? v.is_object() : v.is_array());
}

}  // namespace

ApiQuery& ApiQuery::add(const QString& key, Json value) {
    items_.push_back({key, std::move(value)});
    return *this;
}

QByteArray ApiQuery::encoded() const {
    QByteArray out;
    auto pair = [&out](const QByteArray& key, const Json* value) {
        if (!out.isEmpty()) out += '&';
        out += key;
        if (value) out += '=' + scalarText(*value);
    };
    for (const auto& [key, value] : items_) {
        const QByteArray k = formEncode(key.toStdString());
        if (value.is_null()) {
            pair(k, nullptr);
        } else if (value.is_array()) {
            for (const auto& e : value) pair(k, e.is_null() ? nullptr : &e);
        } else {
            pair(k, &value);
        }
    }
    return out;
}

ApiClientBase::ApiClientBase(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl)), logger_(logger ? std::move(logger) : apiParseErrorLogger()) {}

QString ApiClientBase::combineBaseUrls(const QString& httpBase, const QString& own) {
    if (own.trimmed().isEmpty()) return httpBase;
    const QUrl ownUrl(own);
    if (!ownUrl.scheme().isEmpty()) return ownUrl.toString();
    return QUrl(httpBase).resolved(ownUrl).toString();
}

QUrl ApiClientBase::urlFor(const ApiRequest& request) const {
    // Our HTTP clients carry no base address of their own: the client's is the one used.
    const QString base = combineBaseUrls(QString(), baseUrl_);
    QString text = base + request.path;
    // Collapse doubled slashes after the scheme's "://" (in the path only, never in the query).
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    qsizetype end = text.indexOf(QLatin1Char('?'));
    if (end < 0) end = text.size();
    qsizetype from = start < 0 ? 0 : start + 3;
    QString head = text.left(from);
    QString path = text.mid(from, end - from);
    while (path.contains(QStringLiteral("//"))) path.replace(QStringLiteral("//"), QStringLiteral("/"));
    text = head + path + text.mid(end);
    QByteArray encoded = text.toUtf8();
    if (!request.query.isEmpty()) {
        encoded += text.contains(QLatin1Char('?')) ? '&' : '?';
        encoded += request.query.encoded();
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

ApiRequest ApiClientBase::request(QString method, QString path, ApiQuery query) {
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.query = std::move(query);
    return r;
}

ApiRequest ApiClientBase::jsonRequest(QString method, QString path, const Json& body, ApiQuery query) {
    ApiRequest r = request(std::move(method), std::move(path), std::move(query));
    r.body = QByteArray::fromStdString(body.dump());
    r.contentType = "application/json";
    return r;
}

net::RequestOptions ApiClientBase::describe(const ApiRequest& request) const {
    net::RequestOptions options;
    options.method = request.method.toUpper();
    options.url = urlFor(request);
    return options;
}

QCoro::Task<net::HttpResponse> ApiClientBase::send(ApiRequest request) const {
    net::RequestOptions options = describe(request);
    if (request.body) options.body = *request.body;
    if (!request.contentType.isEmpty()) net::setHeader(options.headers, "Content-Type", request.contentType);
    auto http = http_;
    if (!http) throw ApiArgumentError("this client has no HTTP client");
    auto sending = http->send(std::move(options));
    net::HttpResponse response = co_await std::move(sending);
    co_return response;
}

namespace {

// The decoded answer, where it has the expected shape; otherwise the HTTP client's error.
Json expectedAnswer(std::optional<Json> decoded, const net::HttpResponse& response, AnswerShape shape) {
    if (!decoded || !isExpected(*decoded, shape)) {
        const QString what = shape == AnswerShape::object ? QStringLiteral("The answer is not a JSON object")
                                                          : QStringLiteral("The answer is not a JSON list");
        throw net::HttpError(net::HttpErrorType::Unknown, response.request, response, what);
    }
    return std::move(*decoded);
}

}  // namespace

QCoro::Task<Json> ApiClientBase::fetchJson(ApiRequest request, AnswerShape shape) const {
    auto sending = send(std::move(request));
    net::HttpResponse response = co_await std::move(sending);
    if (response.body.trimmed().isEmpty()) co_return Json(nullptr);
    std::optional<Json> decoded;
    try {
        auto decoding = net::decodeJson(response.body);
        decoded = co_await std::move(decoding);
    } catch (const Json::exception&) {
    }
    co_return expectedAnswer(std::move(decoded), response, shape);
}

Json ApiClientBase::answerOf(const net::HttpResponse& response, AnswerShape shape) {
    if (response.body.trimmed().isEmpty()) return Json(nullptr);
    std::optional<Json> decoded;
    try {
        decoded = net::decodeJsonHere(response.body);
    } catch (const Json::exception&) {
    }
    return expectedAnswer(std::move(decoded), response, shape);
}

QCoro::Task<void> ApiClientBase::sendIgnoringAnswer(ApiRequest request) const {
    auto sending = send(std::move(request));
    co_await std::move(sending);
}

}  // namespace tovix::api
