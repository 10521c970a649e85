/*
 * Gives the routes lenient access to a request and builds the JSON answers they return. Reading
 * never fails loudly: absent or malformed input turns into an empty text, a null, a zero or the
 * caller's fallback. The error helpers share one object shape and end in DemoResponse::json(),
 * which serialises the body. The free functions at the end read single fields of a JSON object in
 * the same forgiving way.
 */
#include "server/http_types.h"

namespace tovix::demo {

QByteArray DemoRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        // Names compare without regard to case, and the first of several headers with the same
        // name wins.
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

QString DemoRequest::queryValue(const QString& key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' '));
}

int DemoRequest::queryInt(const QString& key, int fallback) const {
    bool ok = false;
    // ok stays false for an absent key, for text such as "12a" and for a number too large for int;
    // each gives the fallback. A present "0" is returned as 0.
    const int v = query.queryItemValue(key).toInt(&ok);
    return ok ? v : fallback;
}

Json DemoRequest::json() const {
    if (body.isEmpty()) return nullptr;
    // The last argument turns exceptions off: bad input comes back as a discarded value, which the
    // next line turns into null.
    Json j = Json::parse(body.begin(), body.end(), nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

QString DemoRequest::bearer() const {
    const QByteArray value = header("Authorization");
    // The scheme has to be spelled exactly like this, with one space; mid(7) then cuts off those
    // seven characters.
    if (!value.startsWith("Bearer ")) return {};
    return QString::fromUtf8(value.mid(7)).trimmed();
}

DemoResponse DemoResponse::json(const Json& body, int status) {
    DemoResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

DemoResponse DemoResponse::text(const QByteArray& body, int status) {
    DemoResponse r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

DemoResponse DemoResponse::error(int status, const QString& message, const Json& code) {
    Json err = Json::object();
    err["message"] = message.toStdString();
    // Without a code of its own the error repeats the status as a number, so error(401, ...)
    // carries "code": 401.
    err["code"] = code.is_null() ? Json(status) : code;
    Json body = Json::object();
    body["error"] = err;
    return json(body, status);
}

DemoResponse DemoResponse::validation(const QString& message, const Json& fields, int errorCode) {
    Json err = Json::object();
    err["message"] = message.toStdString();
    // The code is a text here, while the numeric one goes under "data" as "error_code". The
    // message appears in both objects.
    err["code"] = "VALIDATION_ERROR";
    Json data = Json::object();
    data["error_code"] = errorCode;
    data["message"] = message.toStdString();
    data["data"] = fields;
    Json body = Json::object();
    body["error"] = err;
    body["data"] = data;
    return json(body, 422);
}

DemoResponse DemoResponse::notFound(const QString& what) {
    return error(404, what + QStringLiteral(" not found"));
}

DemoResponse DemoResponse::unauthorized() {
    return error(401, QStringLiteral("Unauthorized"));
}

DemoResponse DemoResponse::message(const QString& text) {
    Json body = Json::object();
    body["message"] = text.toStdString();
    return json(body);
}

QString textOf(const Json& j, const char* key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    // A number is not converted: {"id": 5} gives an empty text for "id", the same as a missing
    // key.
    if (it == j.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

double numberOf(const Json& j, const char* key) {
    if (!j.is_object()) return 0;
    auto it = j.find(key);
    // Integers are widened to double; a number sent as text, such as "12", counts as 0.
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

Json jsonText(const QString& s) {
    return s.toStdString();
}

}  // namespace tovix::demo
