#pragma once

// An HTTP server on 127.0.0.1 with an ephemeral port. A test sets routes (method and path) and
// inspects every request received: method, path, query, headers and body.

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QHttpServer;

namespace tovix::test {
// The PNG file of a picture of `size` filled with `color`.
QByteArray pngBytes(QSize size, QColor color);
}  // namespace tovix::test

namespace tovix::test {

struct RecordedRequest {
    QString method;  // "GET", "POST", ...
    QString path;
    QByteArray encodedPath;  // the path as sent, percent-encoding kept ("%2F" stays)
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    nlohmann::ordered_json json() const;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};

    static FakeResponse json(const nlohmann::ordered_json& body, int status = 200);
    static FakeResponse text(const QByteArray& body, int status = 200, QByteArray contentType = "text/plain");
    // A picture of `size` filled with `color`, as an "image/png" answer.
    static FakeResponse png(QSize size, QColor color);
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 with an ephemeral port.
    bool start();
    quint16 port() const { return port_; }
    QUrl url(const QString& path = QStringLiteral("/")) const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Exact method and path; a later route for the same pair replaces the earlier one.
    void on(const QString& method, const QString& path, Handler handler);
    void onJson(const QString& method, const QString& path, const nlohmann::ordered_json& body, int status = 200);
    // Answer for any unmatched request; 404 by default.
    void setFallback(Handler handler);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
    int countOf(const QString& method, const QString& path) const;
    void clearRequests();

Q_SIGNALS:
    void requestReceived();

private:
    QHttpServer* server_;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QHash<QString, Handler> routes_;
    Handler fallback_;
    QList<RecordedRequest> requests_;
};

}  // namespace tovix::test
