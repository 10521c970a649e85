#pragma once

// Fetches resources outside the server API: the JSON chunk files of the cache bootstraps and
// the logo images of receipt templates, kept as files for printing.

#include "core/network/http/http_client.h"

#include <QDateTime>
#include <QStringList>

#include <any>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix::net {

// What the traffic capture offers a fetch: one entry opened per fetch, closed once.
class FetchTrafficLog {
public:
    virtual ~FetchTrafficLog() = default;
    virtual quint64 begin(const QString& method, const QUrl& url) = 0;
    virtual void finish(quint64 entry, std::optional<int> status, const HeaderList& headers, const QByteArray& body,
                        const QString& error) = 0;
    // What finish() records of a body, read on any thread: a cache file of megabytes is read on
    // the pool beside its decoding, not on the thread that closes the entry. finishRead() takes it.
    virtual std::any readBody(const QByteArray& body, const HeaderList& headers) const {
        Q_UNUSED(headers);
        return body;
    }
    // The same for a body already decoded as `document`, so that it is not decoded twice.
    virtual std::any readDecoded(const Json& document, const QByteArray& body, const HeaderList& headers) const {
        Q_UNUSED(document);
        return readBody(body, headers);
    }
    virtual void finishRead(quint64 entry, std::optional<int> status, const HeaderList& headers, std::any body, const QString& error) {
        const auto* bytes = std::any_cast<QByteArray>(&body);
        finish(entry, status, headers, bytes ? *bytes : QByteArray(), error);
    }
};

class HttpJsonDownloadException : public std::runtime_error {
public:
    HttpJsonDownloadException(QString address, int statusCode);
    QString address;
    int statusCode;
};

class HttpJsonConnectionException : public std::runtime_error {
public:
    explicit HttpJsonConnectionException(QString address);
    QString address;
};

class JsonFormatException : public std::runtime_error {
public:
    JsonFormatException() : std::runtime_error("Invalid JSON (source omitted)") {}
};

class HttpService {
public:
    // `folder`: where images are kept; the user's documents folder when empty.
    explicit HttpService(std::shared_ptr<FetchTrafficLog> log = nullptr, QString folder = {});

    QCoro::Task<Json> downloadJson(QString address);
    // The stored file's path, or none. Never fails. The name the namer gives is reduced to a
    // plain file name inside the folder; a name that cannot be made safe stores nothing.
    QCoro::Task<std::optional<QString>> downloadImage(QString address, std::function<QString(const QByteArray&)> namer);
    // Touches the listed logos and deletes other "cheque_logo_" files unchanged for an hour.
    QCoro::Task<void> pruneImages(QStringList pathsInUse);

    const QString& folder() const { return folder_; }
    // A name reduced to letters, digits, '.', '-' and '_'; empty when nothing usable remains.
    static QString safeFileName(const QString& name);

private:
    QCoro::Task<HttpResponse> fetch(QUrl url, std::optional<quint64> entry);
    std::optional<quint64> beginEntry(const QUrl& url);
    void finishEntry(std::optional<quint64> entry, std::optional<int> status, const HeaderList& headers, const QByteArray& body,
                     const QString& error);

    std::shared_ptr<FetchTrafficLog> log_;
    std::shared_ptr<HttpClient> client_;
    QString folder_;
};

}  // namespace tovix::net
