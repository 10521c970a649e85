/*
 * Registers no routes with QHttpServer itself, so each request ends in the missing handler, which
 * records it, looks up a handler by method and path, and writes the answer at once or after a
 * delay. One mutex guards the routes, the fallback and the recorded requests. The port is known
 * only after a successful start(), so URLs have to be built after it.
 */
#include "fake_http_server.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>

namespace tovix::test {

// Returns the first match when a header is repeated. An empty result can also mean a header sent
// without a value; hasHeader() tells the two apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

nlohmann::ordered_json RecordedRequest::json() const {
    // The last argument turns exceptions off: a body that is not valid JSON gives a discarded
    // value, which the caller can test with is_discarded().
    return nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
}

FakeResponse FakeResponse::json(const nlohmann::ordered_json& body, int status) {
    FakeResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

QByteArray pngBytes(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeResponse FakeResponse::png(QSize size, QColor color) {
    return text(pngBytes(size, color), 200, "image/png");
}

FakeResponse FakeResponse::text(const QByteArray& body, int status, QByteArray contentType) {
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.contentType = std::move(contentType);
    return r;
}

namespace {

QString methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
    }
}

// Upper-casing the method here makes registration indifferent to case: "post" and "/a" give "POST
// /a", the same key an incoming POST produces. The path stays case-sensitive.
QString routeKey(const QString& method, const QString& path) {
    return method.toUpper() + QLatin1Char(' ') + path;
}

void respond(QHttpServerResponder& responder, const FakeResponse& r) {
    // The cast lets a test answer with any number, including one the enum does not name.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(r.status));
    responder.writeHeader("Content-Type", r.contentType);
    for (const auto& [k, v] : r.headers) responder.writeHeader(k, v);
    responder.writeHeader("Content-Length", QByteArray::number(r.body.size()));
    responder.writeBody(r.body);
}

}  // namespace

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent), server_(new QHttpServer(this)) {
    fallback_ = [](const RecordedRequest&) { return FakeResponse::text("not found", 404); };
    server_->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        RecordedRequest rec;
        rec.method = methodName(request.method());
        // The decoded path is what routes are matched against, without the query: a request for
        // "/a%20b?x=1" finds the route "/a b".
        rec.path = request.url().path();
        rec.encodedPath = request.url().path(QUrl::FullyEncoded).toUtf8();
        rec.query = request.query();
        rec.headers = request.headers();
        rec.body = request.body();
        Handler handler;
        {
            // The lock covers only the recording and the lookup, and the handler is copied out.
            // The mutex is not recursive, so a handler or a slot that calls on() or requests() on
            // this thread would deadlock if it were still held.
            std::lock_guard lock(mutex_);
            requests_.push_back(rec);
            handler = routes_.value(routeKey(rec.method, rec.path), fallback_);
        }
        // Emitted after the request is stored, so a directly connected slot already finds it in
        // requests(), but before the handler has run.
        Q_EMIT requestReceived();
        FakeResponse response = handler(rec);
        if (response.delay.count() > 0) {
            // The responder can only be moved, so a shared pointer keeps it alive in the timer's
            // lambda after this handler returns. The answer is already computed; only its writing
            // waits. With the server as context object, the timer does not fire once the server is
            // destroyed.
            auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
            QTimer::singleShot(response.delay, this, [held, response] { respond(*held, response); });
            return;
        }
        respond(responder, response);
    });
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::start() {
    // Port 0 lets the system choose a free port, so several servers can run side by side.
    port_ = server_->listen(QHostAddress::LocalHost, 0);
    return port_ != 0;
}

QUrl FakeHttpServer::url(const QString& path) const {
    return QUrl(baseUrl() + path);
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(port_);
}

void FakeHttpServer::on(const QString& method, const QString& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.insert(routeKey(method, path), std::move(handler));
}

void FakeHttpServer::onJson(const QString& method, const QString& path, const nlohmann::ordered_json& body, int status) {
    on(method, path, [body, status](const RecordedRequest&) { return FakeResponse::json(body, status); });
}

void FakeHttpServer::setFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

QList<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Returns copies in order of arrival. The method may be given in any case, but the path must equal
// the decoded one.
QList<RecordedRequest> FakeHttpServer::requestsTo(const QString& method, const QString& path) const {
    std::lock_guard lock(mutex_);
    QList<RecordedRequest> out;
    for (const auto& r : requests_) {
        if (r.method == method.toUpper() && r.path == path) out.push_back(r);
    }
    return out;
}

int FakeHttpServer::countOf(const QString& method, const QString& path) const {
    // Takes no lock of its own, since requestsTo() locks the same mutex.
    return int(requestsTo(method, path).size());
}

// Forgets the recorded requests only; routes and fallback stay, so a test can count afresh between
// steps.
void FakeHttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace tovix::test
