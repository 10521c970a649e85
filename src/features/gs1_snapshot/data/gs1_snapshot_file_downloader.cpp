#include "features/gs1_snapshot/data/gs1_snapshot_file_downloader.h"

#include "core/debugging/debug_proxy_service.h"
#include "core/network/http/http_types.h"
#include "core/utils/state_error.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace tovix::gs1 {

QString gs1LinkForText(const QString& url) {
    QUrl u(url);
    return u.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

void checkGs1Link(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        QHostAddress address(host);
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback())) return;
    }
    throw StateError("the snapshot link is refused: " + gs1LinkForText(url.toString()).toStdString() + " is not https");
}

namespace {

struct DownloadOutcome {
    std::optional<Gs1SnapshotDownloadResult> result;
    bool againFromZero = false;  // the part file is deleted; the same attempt starts over at 0
};

net::RequestOptions describedRequest(const QString& url) {
    net::RequestOptions r;
    r.url = QUrl(gs1LinkForText(url));
    return r;
}

std::optional<qint64> rangeStartOf(const QByteArray& header) {
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d+)-"));
    const auto m = pattern.match(QString::fromLatin1(header));
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 start = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

void removeGs1Part(const QString& path) {
    if (!QFile::remove(path)) throw std::runtime_error("cannot delete " + path.toStdString());
}

// One request, driven by the reply's signals.
class DownloadAttempt : public QObject {
public:
    DownloadAttempt(QNetworkAccessManager& manager, const async::CancelToken& token, std::function<void(qint64)> progress,
                    QString partFile, qint64 have, qint64 expected, QString url, std::chrono::milliseconds connectTimeout,
                    std::chrono::milliseconds transferTimeout)
        : progress_(std::move(progress)), file_(partFile), path_(std::move(partFile)), have_(have), expected_(expected), url_(std::move(url)),
          token_(token) {
        QNetworkRequest request{QUrl(url_)};
        request.setRawHeader("Accept-Encoding", "identity");
        if (have_ > 0) request.setRawHeader("range", "bytes=" + QByteArray::number(have_) + "-");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setTransferTimeout(int(transferTimeout.count()));
        reply_ = manager.get(request);
        connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) { onRedirect(target); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onHeaders(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { onBody(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
        watchdog_.setSingleShot(true);
        connect(&watchdog_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            reply_->abort();
        });
        watchdog_.start(connectTimeout);
        QPointer<DownloadAttempt> self(this);
        cancelId_ = token_.onCancel([self] {
            if (!self) return;
            QMetaObject::invokeMethod(
                self.data(), [self] {
                    if (!self) return;
                    self->cancelled_ = true;
                    self->reply_->abort();
                },
                Qt::QueuedConnection);
        });
    }
    ~DownloadAttempt() override {
        token_.removeCallback(cancelId_);
        if (reply_) {
            reply_->disconnect(this);
            if (!reply_->isFinished()) reply_->abort();
            reply_->deleteLater();
        }
    }

    async::Completer<DownloadOutcome>& done() { return done_; }

private:
    void finish(DownloadOutcome outcome) {
        if (settled_) return;
        settled_ = true;
        watchdog_.stop();
        if (file_.isOpen()) file_.close();
        done_.complete(outcome);
        // The reply goes with the attempt, once the waiter has resumed: aborting it inside its
        // own signal trips the network stack.
    }
    void fail(std::exception_ptr error) {
        if (settled_) return;
        settled_ = true;
        watchdog_.stop();
        if (file_.isOpen()) file_.close();
        done_.completeError(std::move(error));
    }
    template <class F>
    void guarded(F&& f) {
        try {
            f();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void onRedirect(const QUrl& target) {
        guarded([&] {
            if (target.scheme().compare(QUrl(url_).scheme(), Qt::CaseInsensitive) != 0) {
                throw StateError("the snapshot link redirects to another scheme: " + gs1LinkForText(target.toString()).toStdString());
            }
            checkGs1Link(target);
            Q_EMIT reply_->redirectAllowed();
        });
    }

    void onHeaders() {
        if (settled_ || decided_) return;
        const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) return;
        const int status = statusValue.toInt();
        if (status >= 300 && status < 400) return;  // a redirect on its way
        decided_ = true;
        watchdog_.stop();
        guarded([&] {
            bool append = false;
            if (status == 206) {
                const auto start = rangeStartOf(reply_->rawHeader("content-range"));
                if (start && *start == have_) {
                    append = true;
                } else if (start && *start == 0) {
                    have_ = 0;  // the whole file after all
                } else {
                    // Aimed elsewhere: the body is of no use, and the part file may not be either.
                    removeGs1Part(path_);
                    return finish(DownloadOutcome{std::nullopt, true});
                }
            } else if (status == 200) {
                have_ = 0;
            } else if (status == 403) {
                return finish(DownloadOutcome{Gs1SnapshotDownloadResult::linkRefused, false});
            } else if (status == 404) {
                return finish(DownloadOutcome{Gs1SnapshotDownloadResult::notFound, false});
            } else if (status == 416) {
                if (file_.exists() && file_.size() == expected_) return finish(DownloadOutcome{Gs1SnapshotDownloadResult::completed, false});
                removeGs1Part(path_);
                return finish(DownloadOutcome{std::nullopt, true});
            } else {
                net::HttpResponse response;
                response.statusCode = status;
                response.request = describedRequest(url_);
                throw net::HttpError(net::HttpErrorType::BadResponse, describedRequest(url_), response,
                                     QStringLiteral("the storage answered %1 for %2").arg(status).arg(gs1LinkForText(url_)));
            }
            if (!file_.open(append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate))) {
                throw std::runtime_error("cannot write " + path_.toStdString());
            }
            writing_ = true;
            onBody();
        });
    }

    void onBody() {
        if (settled_ || !writing_) return;
        guarded([&] {
            const QByteArray chunk = reply_->readAll();
            if (chunk.isEmpty()) return;
            const qint64 next = have_ + chunk.size();
            if (next > expected_) {
                file_.close();
                removeGs1Part(path_);
                return finish(DownloadOutcome{Gs1SnapshotDownloadResult::oversized, false});
            }
            if (file_.write(chunk) != chunk.size()) throw std::runtime_error("writing " + path_.toStdString() + " failed");
            have_ = next;
            if (progress_) progress_(next);
        });
    }

    void onFinished() {
        if (settled_) return;
        const auto error = reply_->error();
        if (error == QNetworkReply::NoError) {
            if (!decided_) onHeaders();
            onBody();
            if (settled_) return;
            file_.close();
            if (have_ >= expected_) return finish(DownloadOutcome{Gs1SnapshotDownloadResult::completed, false});
            return fail(std::make_exception_ptr(net::HttpError(
                net::HttpErrorType::ConnectionError, describedRequest(url_), std::nullopt,
                QStringLiteral("the body ended at %1 of %2 bytes").arg(have_).arg(expected_))));
        }
        if (!decided_) onHeaders();  // an error status with its headers
        if (settled_) return;
        net::HttpErrorType type = net::HttpErrorType::ConnectionError;
        QString message;
        if (cancelled_ || error == QNetworkReply::OperationCanceledError) {
            type = net::HttpErrorType::Cancel;
            message = QStringLiteral("the download of %1 was cancelled").arg(gs1LinkForText(url_));
        }
        if (timedOut_) {
            type = net::HttpErrorType::ConnectionTimeout;
            message = QStringLiteral("connecting to %1 timed out").arg(gs1LinkForText(url_));
        } else if (!cancelled_ && error == QNetworkReply::OperationCanceledError) {
            type = net::HttpErrorType::ReceiveTimeout;  // the transfer time-out aborts the reply
            message = QStringLiteral("%1 sent nothing for too long").arg(gs1LinkForText(url_));
        }
        if (writing_ && type != net::HttpErrorType::Cancel) {
            message = QStringLiteral("the body broke off at %1 of %2 bytes").arg(have_).arg(expected_);
            if (type != net::HttpErrorType::ReceiveTimeout) type = net::HttpErrorType::ConnectionError;
        }
        if (message.isEmpty()) message = QStringLiteral("network error %1 for %2").arg(int(error)).arg(gs1LinkForText(url_));
        fail(std::make_exception_ptr(net::HttpError(type, describedRequest(url_), std::nullopt, message)));
    }

    std::function<void(qint64)> progress_;
    QFile file_;
    QString path_;
    qint64 have_;
    qint64 expected_;
    QString url_;
    async::CancelToken token_;
    int cancelId_ = 0;
    QNetworkReply* reply_ = nullptr;
    QTimer watchdog_;
    async::Completer<DownloadOutcome> done_;
    bool decided_ = false;
    bool writing_ = false;
    bool settled_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
};

}  // namespace

HttpGs1SnapshotFileDownloader::HttpGs1SnapshotFileDownloader(std::chrono::milliseconds connectTimeout,
                                                             std::chrono::milliseconds transferTimeout)
    : manager_(GlobalHttpOverrides::createHttpClient()), connectTimeout_(connectTimeout), transferTimeout_(transferTimeout) {
    manager_->setCookieJar(nullptr);
}

HttpGs1SnapshotFileDownloader::~HttpGs1SnapshotFileDownloader() = default;

QCoro::Task<Gs1SnapshotDownloadResult> HttpGs1SnapshotFileDownloader::download(async::CancelToken token, std::function<void(qint64)> progress,
                                                                               QString partFile, qint64 expectedSize, QString url) {
    checkGs1Link(QUrl(url));
    for (;;) {
        QFile part(partFile);
        qint64 have = part.exists() ? part.size() : 0;
        if (expectedSize < have) {
            removeGs1Part(partFile);
            have = 0;
        }
        if (expectedSize == have) co_return Gs1SnapshotDownloadResult::completed;
        if (token.isCancelled()) {
            throw net::HttpError(net::HttpErrorType::Cancel, describedRequest(url), std::nullopt,
                                 QStringLiteral("the download of %1 was cancelled").arg(gs1LinkForText(url)));
        }
        auto attempt = std::make_unique<DownloadAttempt>(*manager_, token, progress, partFile, have, expectedSize, url, connectTimeout_,
                                                         transferTimeout_);
        auto waiting = attempt->done().wait();
        const DownloadOutcome outcome = co_await waiting;
        if (outcome.result) co_return *outcome.result;
    }
}

}  // namespace tovix::gs1
