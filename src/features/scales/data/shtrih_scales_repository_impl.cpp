#include "features/scales/data/shtrih_scales_repository_impl.h"

#include "core/services/logging/log.h"
#include "shtrih_api/src/config/shtrih_config.h"

#include <QStringList>

namespace tovix::scales {

namespace {

// What one listener of an upload shares with the run: its handlers and whether it left.
struct ShtrihUploadRun {
    StreamHandlers<ShtrihScalesUploadProgress> handlers;
    bool cancelled = false;
};

QString shtrihTrimLogValue(const QString& text) {
    return text.size() > 120 ? text.left(120) + QStringLiteral("...") : text;
}

QString shtrihFormatFailures(const QList<shtrih::ShtrihUploadResult>& failures, qsizetype start) {
    QStringList entries;
    for (const auto& f : failures) {
        entries << QStringLiteral("#%1 plu=%2 scaleCode=%3 price=%4 name=\"%5\" error=\"%6\"")
                       .arg(start + f.index + 1)
                       .arg(f.plu)
                       .arg(f.scaleCode)
                       .arg(f.price)
                       .arg(shtrihTrimLogValue(f.name), shtrihTrimLogValue(f.error));
    }
    return entries.join(QStringLiteral("; "));
}

QString shtrihErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Emits unless the listener left; false tells the run to stop.
bool shtrihEmit(const std::shared_ptr<ShtrihUploadRun>& run, const ShtrihScalesUploadProgress& progress) {
    if (run->cancelled) return false;
    if (run->handlers.onValue) run->handlers.onValue(progress);
    return !run->cancelled;
}

void shtrihFail(const std::shared_ptr<ShtrihUploadRun>& run, ShtrihScalesUploadPhase phase, const QString& message) {
    if (run->cancelled || !run->handlers.onError) return;
    run->handlers.onError(std::make_exception_ptr(ShtrihScalesUploadException(phase, message)));
}

// Owns everything it uses: the repository may be gone while an upload still runs.
QCoro::Task<void> shtrihRunUpload(std::shared_ptr<ScalesLocalSource> local, ShtrihScalesRepositoryImpl::Options options, QString host, QString port,
                                  QList<shtrih::ShtrihProduct> rows, std::shared_ptr<ShtrihUploadRun> run) {
    const qsizetype n = rows.size();
    std::unique_ptr<shtrih::ShtrihClient> client;
    try {
        auto reading = local->getPin();
        const QString pin = co_await std::move(reading);
        bool ok = false;
        const int portNumber = port.toInt(&ok, 10);
        if (!ok || portNumber < 1 || portNumber > 65535) throw std::invalid_argument(("invalid port: " + port).toStdString());
        shtrih::ShtrihConfig config;
        config.host = host;
        config.password = pin;
        config.port = portNumber;
        config.timeout = options.timeout;
        client = shtrih::ShtrihClient::fromConfig(config, options.sleep);
    } catch (...) {
        // A password that cannot be read or a port that is no number reach the listener as they are.
        if (!run->cancelled && run->handlers.onError) run->handlers.onError(std::current_exception());
        co_return;
    }
    const QString where = QStringLiteral("host=%1 port=%2").arg(host, port);
    Log::i(QStringLiteral("Shtrih scales upload started %1 products=%2").arg(where).arg(n));
    Log::i(QStringLiteral("Shtrih scales clear database started %1").arg(where));
    try {
        auto clearing = client->clearDatabase();
        co_await std::move(clearing);
    } catch (...) {
        const auto error = std::current_exception();
        Log::e(QStringLiteral("Shtrih scales clear database failed %1").arg(where), LogError(error));
        shtrihFail(run, ShtrihScalesUploadPhase::connect, shtrihErrorText(error));
        co_return;
    }
    Log::i(QStringLiteral("Shtrih scales clear database finished %1").arg(where));
    if (!shtrihEmit(run, ShtrihScalesUploadStarted{int(n)})) co_return;
    qsizetype uploaded = 0;
    for (qsizetype s = 0; s < n; s += ShtrihScalesRepositoryImpl::kChunkSize) {
        const qsizetype e = std::min(s + ShtrihScalesRepositoryImpl::kChunkSize, n);
        const QString range = QStringLiteral("range=%1-%2 total=%3").arg(s + 1).arg(e).arg(n);
        Log::i(QStringLiteral("Shtrih scales upload chunk started %1 %2").arg(where, range));
        QList<shtrih::ShtrihUploadResult> failures;
        try {
            auto writing = client->uploadPluProducts(rows.mid(s, e - s));
            failures = co_await std::move(writing);
        } catch (...) {
            const auto error = std::current_exception();
            Log::e(QStringLiteral("Shtrih scales upload chunk failed %1 %2").arg(where, range), LogError(error));
            shtrihFail(run, ShtrihScalesUploadPhase::upload, shtrihErrorText(error));
            co_return;
        }
        if (!failures.isEmpty()) {
            Log::e(QStringLiteral("Shtrih scales upload product failures %1 %2 failures=%3").arg(where, range, shtrihFormatFailures(failures, s)));
            shtrihFail(run, ShtrihScalesUploadPhase::upload, failures.front().error);
            co_return;
        }
        uploaded += e - s;
        Log::i(QStringLiteral("Shtrih scales upload chunk finished %1 uploaded=%2 total=%3").arg(where).arg(uploaded).arg(n));
        if (!shtrihEmit(run, ShtrihScalesUploadProgressed{int(uploaded), int(n)})) co_return;
    }
    Log::i(QStringLiteral("Shtrih scales upload finished %1 total=%2").arg(where).arg(n));
    if (!shtrihEmit(run, ShtrihScalesUploadFinished{int(n)})) co_return;
    if (!run->cancelled && run->handlers.onDone) run->handlers.onDone();
}

}  // namespace

Stream<ShtrihScalesUploadProgress> ShtrihScalesRepositoryImpl::uploadProducts(QString host, QString port, QList<shtrih::ShtrihProduct> rows) {
    auto local = local_;
    auto options = options_;
    return Stream<ShtrihScalesUploadProgress>([local, options, host, port, rows](StreamHandlers<ShtrihScalesUploadProgress> handlers) {
        auto run = std::make_shared<ShtrihUploadRun>();
        run->handlers = std::move(handlers);
        shtrihRunUpload(local, options, host, port, rows, run);
        // The handlers stay until the run ends (one may be running now); they are not called again.
        return Subscription([run] { run->cancelled = true; });
    });
}

}  // namespace tovix::scales
