#include "core/network/http_service.h"

#include "core/async/async.h"
#include "core/debugging/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace tovix::net {

namespace {

const QString kLogoPrefix = QStringLiteral("cheque_logo_");

struct Decoded {
    std::optional<Json> value;
    std::any captured;  // what the traffic log records of the body
    bool invalid = false;
};

}  // namespace

HttpJsonDownloadException::HttpJsonDownloadException(QString a, int s)
    : std::runtime_error(("HttpJsonDownloadException: " + a + " answered " + QString::number(s)).toStdString()),
      address(std::move(a)), statusCode(s) {}

HttpJsonConnectionException::HttpJsonConnectionException(QString a)
    : std::runtime_error(("HttpJsonConnectionException: " + a + " could not be reached").toStdString()), address(std::move(a)) {}

HttpService::HttpService(std::shared_ptr<FetchTrafficLog> log, QString folder)
    : log_(std::move(log)), client_(HttpClient::create()),
      folder_(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : std::move(folder)) {}

std::optional<quint64> HttpService::beginEntry(const QUrl& url) {
    if (!log_ || !url.isValid()) return std::nullopt;
    try {
        return log_->begin(QStringLiteral("GET"), url);
    } catch (...) {
        return std::nullopt;
    }
}

void HttpService::finishEntry(std::optional<quint64> entry, std::optional<int> status, const HeaderList& headers,
                              const QByteArray& body, const QString& error) {
    if (!log_ || !entry) return;
    try {
        log_->finish(*entry, status, headers, body, error);
    } catch (...) {
    }
}

// Any status is an answer here; only a failure to reach the server throws.
QCoro::Task<HttpResponse> HttpService::fetch(QUrl url, std::optional<quint64> entry) {
    try {
        auto request = client_->get(url);
        HttpResponse response = co_await std::move(request);
        co_return response;
    } catch (const HttpError& e) {
        if (e.response) co_return *e.response;
        finishEntry(entry, std::nullopt, {}, {}, e.message);
        throw;
    }
}

QCoro::Task<Json> HttpService::downloadJson(QString address) {
    const QUrl url(address);
    const auto entry = beginEntry(url);
    HttpResponse response;
    try {
        auto fetched = fetch(url, entry);
        response = co_await std::move(fetched);
    } catch (const HttpError&) {
        throw HttpJsonConnectionException(address);
    }
    Decoded decoded;
    if (response.statusCode == 200) {
        auto decode = [body = response.body, headers = response.headers, log = log_, logged = entry.has_value()]() {
            Decoded d;
            const QString text = QString::fromUtf8(body);
            if (text.toUtf8() != body) {
                d.invalid = true;  // not UTF-8
                return d;
            }
            Json j = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
            if (j.is_discarded()) {
                d.invalid = true;
            } else {
                if (log && logged) d.captured = log->readDecoded(j, body, headers);
                d.value = std::move(j);
            }
            return d;
        };
        auto task = async::runInPool(std::move(decode));
        decoded = co_await std::move(task);
    }
    if (response.statusCode != 200) {
        HttpJsonDownloadException error(address, response.statusCode);
        finishEntry(entry, response.statusCode, response.headers, response.body, QString::fromUtf8(error.what()));
        throw error;
    }
    if (decoded.invalid) {
        JsonFormatException error;
        finishEntry(entry, 200, response.headers, response.body, QString::fromUtf8(error.what()));
        throw error;
    }
    if (log_ && entry) {
        try {
            log_->finishRead(*entry, 200, response.headers, std::move(decoded.captured), {});
        } catch (...) {
        }
    }
    // Moved: a cache file's document is megabytes, and a copy took the event loop's thread.
    co_return std::move(*decoded.value);
}

QString HttpService::safeFileName(const QString& name) {
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1);
    QString out;
    for (const QChar c : base) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                        c == QLatin1Char('_');
        out += ok ? c : QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);  // no hidden files, no ".."
    return out;
}

QCoro::Task<std::optional<QString>> HttpService::downloadImage(QString address, std::function<QString(const QByteArray&)> namer) {
    const QUrl url(address);
    const auto entry = beginEntry(url);
    QString staging;
    std::optional<QString> result;
    try {
        auto fetched = fetch(url, entry);
        const HttpResponse response = co_await std::move(fetched);
        finishEntry(entry, response.statusCode, response.headers, response.body, {});
        if (response.statusCode != 200) {
            Log::d(QStringLiteral("Failed to download image: ") + QString::number(response.statusCode));
        } else {
            const QString name = safeFileName(namer(response.body));
            const QDir dir(folder_);
            const QString target = dir.filePath(name);
            // The resolved path must stay directly inside the folder.
            if (name.isEmpty() || QFileInfo(target).absoluteDir().absolutePath() != QFileInfo(folder_).absoluteFilePath()) {
                Log::w(QStringLiteral("Error downloading image"), LogError(QStringLiteral("the file name is not usable")));
            } else if (QFileInfo::exists(target)) {
                result = target;
            } else {
                dir.mkpath(QStringLiteral("."));
                staging = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
                QFile file(staging);
                if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size()) {
                    throw std::runtime_error("the image could not be written");
                }
                file.close();
                if (!QFile::rename(staging, target)) throw std::runtime_error("the image could not be moved in place");
                staging.clear();
                result = target;
            }
        }
    } catch (...) {
        Log::e(QStringLiteral("Error downloading image"), LogError(std::current_exception()));
        result.reset();
    }
    if (!staging.isEmpty() && QFileInfo::exists(staging) && !QFile::remove(staging)) {
        Log::e(QStringLiteral("Error discarding staged image"));
    }
    co_return result;
}

QCoro::Task<void> HttpService::pruneImages(QStringList pathsInUse) {
    try {
        QSet<QString> keep;
        for (const QString& p : pathsInUse) {
            if (!p.isEmpty()) keep.insert(QFileInfo(p).fileName());
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDir dir(folder_);
        const auto entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo& info : entries) {
            const QString name = info.fileName();
            if (!name.startsWith(kLogoPrefix) || name.endsWith(QLatin1String(".part"))) continue;
            if (keep.contains(name)) {
                QFile file(info.absoluteFilePath());
                if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(now, QFileDevice::FileModificationTime)) {
                    Log::e(QStringLiteral("Error marking downloaded image as in use"));
                }
                continue;
            }
            if (info.lastModified().toUTC().secsTo(now) >= 3600) QFile::remove(info.absoluteFilePath());
        }
    } catch (...) {
        Log::e(QStringLiteral("Error pruning downloaded images"), LogError(std::current_exception()));
    }
    co_return;
}

}  // namespace tovix::net
