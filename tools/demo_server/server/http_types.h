#pragma once

// One request as the routes see it and one answer as they give it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace tovix::demo {

using Json = nlohmann::ordered_json;

struct DemoRequest {
    QString method;       // upper case
    QString path;         // below "/api" for the REST routes
    QString encodedPath;  // the same, as sent: a "%2F" inside an id stays within its segment
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHash<QString, QString> params;  // from "{name}" segments of the route
    QString userId;                  // the signed-in user of an authorised route
    qint64 deviceNumber = 0;         // the device its token was issued for; 0 when none

    QByteArray header(const QByteArray& name) const;
    QString queryValue(const QString& key) const;  // decoded; empty when absent
    bool hasQuery(const QString& key) const { return query.hasQueryItem(key); }
    int queryInt(const QString& key, int fallback) const;
    // The body as a JSON value; null when it is empty or not JSON.
    Json json() const;
    // The bearer token of "Authorization"; empty when none.
    QString bearer() const;
};

struct DemoResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};
    QList<QPair<QByteArray, QByteArray>> headers;  // written after Content-Type
    qint64 cutAfter = -1;                          // >= 0: the connection drops after that many bytes of the body

    static DemoResponse json(const Json& body, int status = 200);
    static DemoResponse text(const QByteArray& body, int status = 200);
    // {"error": {"message": ..., "code": ...}}, the shape every refusal of the service has.
    static DemoResponse error(int status, const QString& message, const Json& code = nullptr);
    // A refused field list: the error object and, under "data", the error code and the fields.
    static DemoResponse validation(const QString& message, const Json& fields, int errorCode = 1001);
    static DemoResponse notFound(const QString& what);
    static DemoResponse unauthorized();
    // {"message": text}: the bare answer of operations that return nothing but a message.
    static DemoResponse message(const QString& text);
};

// Text of a JSON value that should be a text; empty otherwise.
QString textOf(const Json& j, const char* key);
// Number of a JSON value that should be a number; 0 otherwise.
double numberOf(const Json& j, const char* key);
Json jsonText(const QString& s);

}  // namespace tovix::demo
