/*
 * Keeps a local product base in step with the server's snapshot: fetch the descriptor, download
 * the file, compare its hash, import it and record the outcome in a stored state row. Timer,
 * online, settings and first-load events lead to one check at a time, held in run_, and later
 * callers join it. Events are ignored until the first-check delay after the first load has passed.
 * The steps are coroutines, so cancellation and disposal are tested again after waits. A failure
 * is retried later, while a rejected version is left until the server offers another.
 */
#include "features/gs1_snapshot/data/gs1_snapshot_sync_service.h"

#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"
#include "core/debugging/log.h"
#include "core/network/http/http_types.h"
#include "core/utils/exception_text.h"
#include "core/utils/state_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <array>

namespace tovix::gs1 {

namespace {

// The check was stopped (dispose, or the local base deleted).
struct CheckCancelledException : std::runtime_error {
    CheckCancelledException() : std::runtime_error("the gs1 snapshot check was stopped") {}
};
// The version no longer exists on the server.
struct SnapshotGoneException : std::runtime_error {
    SnapshotGoneException() : std::runtime_error("the snapshot version is gone from the server") {}
};
// The server or the storage contradicts the descriptor.
struct InconsistentSnapshotException : std::runtime_error {
    explicit InconsistentSnapshotException(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    // Kept beside what() so that install can use the text as the rejection reason without
    // converting it back.
    QString message;
};

// A null completer means there is nothing to wait for. The parameter is a copy of the pointer, so
// the completer stays alive after the service has dropped its run.
QCoro::Task<void> awaitGs1Done(std::shared_ptr<async::Completer<void>> done) {
    if (done) co_await done->wait();
}

// A missing file counts as length 0, the same as an empty one, which suits a download that has not
// begun.
qint64 gs1FileLength(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

}  // namespace

QDateTime SystemGs1SnapshotClock::now() const { return QDateTime::currentDateTime(); }

// The timer has no parent object; the function inside the returned subscription holds it.
Subscription SystemGs1SnapshotClock::after(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [fn] { fn(); });
    timer->start(delay);
    return Subscription([timer] { timer->stop(); });
}

Subscription SystemGs1SnapshotClock::every(std::chrono::milliseconds period, std::function<void()> fn) {
    auto timer = std::make_shared<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [fn] { fn(); });
    timer->start(period);
    return Subscription([timer] { timer->stop(); });
}

// The record of one check, shared by the steps and by whoever wants to stop or await it. importRun
// is set only while an import runs and sleeper only during a retry pause; cancelled covers the
// moments in between.
struct Gs1SnapshotSyncService::CheckRun {
    async::CancelToken token;
    std::shared_ptr<async::Completer<void>> done = std::make_shared<async::Completer<void>>();
    std::shared_ptr<Gs1SnapshotImport> importRun;
    std::shared_ptr<async::Completer<void>> sleeper;
    bool cancelled = false;

    void cancel() {
        // Set before the rest, because stopping the download or waking the sleeper can let the
        // steps go on, and they look at this flag to tell a stop from a failure.
        cancelled = true;
        token.cancel();
        if (importRun) importRun->cancel();
        if (sleeper) sleeper->complete();
    }
    void throwIfCancelled() const {
        if (cancelled) throw CheckCancelledException();
    }
};

// The coroutine steps; each holds the service alive while it runs.
struct Gs1SnapshotServiceSteps {
    using Self = std::shared_ptr<Gs1SnapshotSyncService>;
    using Run = std::shared_ptr<Gs1SnapshotSyncService::CheckRun>;

    // Stores first and publishes after, so listeners do not see a state that failed to be written.
    // status_ is read after the wait because it may have changed meanwhile.
    static QCoro::Task<VevizaSnapshotState> writeState(Self self, VevizaSnapshotState state) {
        auto writing = self->d_.dao->writeState(state);
        co_await std::move(writing);
        Gs1SnapshotStatusEntity next = self->status_;
        next.state = state;
        self->publish(next);
        co_return state;
    }

    static QCoro::Task<VevizaSnapshotState> readState(Self self) {
        auto reading = self->d_.dao->readState();
        co_return co_await std::move(reading);
    }

    // Ends early when the run is cancelled: cancel completes the same completer as the timer, and
    // the test at the end then turns that wake-up into an exception.
    static QCoro::Task<void> sleep(Self self, Run run, std::chrono::seconds delay) {
        auto sleeper = std::make_shared<async::Completer<void>>();
        run->sleeper = sleeper;
        Subscription timer = self->d_.clock->after(delay, [sleeper] { sleeper->complete(); });
        co_await sleeper->wait();
        timer.cancel();
        run->sleeper.reset();
        run->throwIfCancelled();
    }

    static QCoro::Task<void> start(Self self) {
        if (self->disposed_) co_return;
        // The callbacks hold weak pointers, so the timer and the subscriptions do not keep the
        // service alive. Until the service is armed, their triggers do nothing.
        std::weak_ptr<Gs1SnapshotSyncService> weak = self;
        self->periodicTimer_ = self->d_.clock->every(Gs1SnapshotSyncService::kPeriod, [weak] {
            if (auto s = weak.lock()) s->trigger(QStringLiteral("timer"));
        });
        if (self->d_.onlineChanges) {
            self->subscriptions_.push_back(self->d_.onlineChanges([weak](bool online) {
                if (auto s = weak.lock(); s && online) s->trigger(QStringLiteral("back online"));
            }));
        }
        self->subscriptions_.push_back(self->d_.availability->onChange([weak] {
            if (auto s = weak.lock()) s->trigger(QStringLiteral("settings changed"));
        }));
        VevizaSnapshotState state;
        try {
            auto reading = readState(self);
            state = co_await std::move(reading);
            Gs1SnapshotStatusEntity next = self->status_;
            next.state = state;
            self->publish(next);
            self->d_.files.deletePartsNow(state.pendingVersion);
        } catch (...) {
            // Start goes on after a failed read, since each check reads the state again for
            // itself.
            Log::e(QStringLiteral("gs1 snapshot: reading the state failed"), LogError(std::current_exception()));
        }
        // dispose may have run during the wait and has then already cleared the subscriptions; one
        // added now would stay behind.
        if (self->disposed_) co_return;
        // Subscribed before the flag is read, so a first load that completes between the two is
        // not missed. If both report it, the second call does nothing.
        self->subscriptions_.push_back(self->d_.initialSync->onCompleted([weak] {
            if (auto s = weak.lock()) s->onInitialSyncCompleted();
        }));
        bool completed = false;
        try {
            auto reading = self->d_.initialSync->read();
            completed = co_await std::move(reading);
        } catch (...) {
            // The subscription above is in place, so a later completed pass can still set the
            // checks going.
            Log::e(QStringLiteral("gs1 snapshot: reading the first-load flag failed"), LogError(std::current_exception()));
            co_return;
        }
        if (self->disposed_) co_return;
        if (completed) self->onInitialSyncCompleted();
        else if (!self->initialSyncSeen_) self->show(Gs1SnapshotPhase::waitingInitialSync);
    }

    static QCoro::Task<void> checkBody(Self self, Run run, bool force, QString reason) {
        // The error is carried out of the handler because a coroutine cannot co_await inside a
        // catch block, and recording the failure has to wait for the database.
        std::exception_ptr error;
        try {
            auto checking = check(self, run, force, reason);
            co_await std::move(checking);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            bool quiet = false;
            try {
                std::rethrow_exception(error);
            } catch (const CheckCancelledException&) {
                Log::i(QStringLiteral("gs1 snapshot: the check was stopped"));
                quiet = true;
            } catch (const Gs1SnapshotImportCancelledException&) {
                Log::i(QStringLiteral("gs1 snapshot: the import was stopped"));
                quiet = true;
            } catch (const net::HttpError& e) {
                // A cancelled request is an expected end only if this run was stopped. Any other
                // cancellation is recorded as a failure.
                if (e.type == net::HttpErrorType::Cancel && run->cancelled) {
                    Log::i(QStringLiteral("gs1 snapshot: the download was stopped"));
                    quiet = true;
                }
            } catch (...) {
            }
            if (!quiet) {
                Log::w(QStringLiteral("gs1 snapshot: the check failed"), LogError(error));
                auto recording = recordFailure(self, exceptionText(error));
                co_await std::move(recording);
            }
        }
        // The run is removed before its waiters are released, so that they find the place free.
        // The loop in shiftLastCheckBack would otherwise meet the finished run again.
        if (self->run_ == run) self->run_.reset();
        run->done->complete();
    }

    // The conditions are tested from the most basic on, and each unmet one ends the check with its
    // own phase, without an error and without a write. force skips the due test only; the other
    // conditions hold for a forced check too.
    static QCoro::Task<void> check(Self self, Run run, bool force, QString reason) {
        if (!self->initialSyncSeen_) co_return self->show(Gs1SnapshotPhase::waitingInitialSync);
        if (!self->d_.availability->isEnabled()) co_return self->show(Gs1SnapshotPhase::disabled);
        const std::optional<QString> file = self->d_.dao->database().file();
        // The importer opens a connection of its own by file path, so a database without a file
        // cannot be filled.
        if (!file) co_return self->show(Gs1SnapshotPhase::unavailable);
        // Without an isOnline function the device is taken to be online.
        if (self->d_.isOnline && !self->d_.isOnline()) co_return self->show(Gs1SnapshotPhase::offline);
        auto reading = readState(self);
        VevizaSnapshotState state = co_await std::move(reading);
        const QString env = self->d_.environment ? self->d_.environment() : QString();
        if (!force && !isDue(*self, state, env)) {
            Gs1SnapshotStatusEntity next = self->status_;
            next.phase = restingPhase(state);
            next.state = state;
            co_return self->publish(next);
        }
        Log::i(QStringLiteral("gs1 snapshot: checking (") + reason + QStringLiteral(")"));
        // Stored before the first request, so that an attempt that fails or is broken off by a
        // restart also counts for the waiting time.
        state.lastAttemptAt = self->now();
        auto writing = writeState(self, state);
        state = co_await std::move(writing);
        self->show(Gs1SnapshotPhase::checking);
        auto syncing = sync(self, run, state, env, *file);
        co_await std::move(syncing);
    }

    // True when no time is stored and when the stored time lies in the future, so a clock set back
    // cannot block checks. For 12:00:00 and 3600 seconds it is false at 12:59:59, true at
    // 13:00:00, and true at 11:00:00.
    static bool hasPassed(const Gs1SnapshotSyncService& self, const std::optional<QDateTime>& time, qint64 seconds) {
        if (!time) return true;
        const QDateTime now = self.now();
        return *time > now || now >= time->addSecs(seconds);
    }

    // An unfinished version is due at once. A base installed from the same environment with no
    // error waits by its last successful check; everything else, such as no base or a stored
    // error, waits by the last attempt.
    static bool isDue(const Gs1SnapshotSyncService& self, const VevizaSnapshotState& s, const QString& env) {
        if (s.pendingVersion) return true;
        if (s.installedVersion && s.environment == env && !s.lastError) {
            return hasPassed(self, s.lastCheckedAt, Gs1SnapshotSyncService::kInstalledRecheckSeconds);
        }
        return hasPassed(self, s.lastAttemptAt, Gs1SnapshotSyncService::kRecheckSeconds);
    }

    // An error outranks an installed version, so a base that is still present is shown as failed
    // after a failed check.
    static Gs1SnapshotPhase restingPhase(const VevizaSnapshotState& s) {
        if (s.lastError) return Gs1SnapshotPhase::failed;
        if (!s.installedVersion) return Gs1SnapshotPhase::idle;
        return Gs1SnapshotPhase::upToDate;
    }

    static QCoro::Task<void> sync(Self self, Run run, VevizaSnapshotState state, QString env, QString databaseFile) {
        // A version can vanish between the descriptor and the download. The first time, the loop
        // asks for a new descriptor; the second time, the exception ends the check and is recorded
        // as a failure.
        int gone = 0;
        for (;;) {
            auto fetching = self->d_.meta->fetchMeta(std::nullopt);
            const std::optional<Gs1SnapshotMetaEntity> meta = co_await std::move(fetching);
            run->throwIfCancelled();
            if (!meta) {
                // Stored as an error, so the next check is timed by the last attempt even when a
                // base is installed.
                state.lastError = QStringLiteral("the server has no snapshot");
                auto writing = writeState(self, state);
                co_await std::move(writing);
                Log::i(QStringLiteral("gs1 snapshot: the server has no snapshot"));
                co_return self->show(Gs1SnapshotPhase::noSnapshot);
            }
            const QString version = QString::number(meta->version);
            // The number counts only together with its environment: version 7 installed from one
            // environment does not stand for version 7 of another.
            if (state.installedVersion == meta->version && state.environment == env) {
                // A download begun for another version is of no use once the offered one turns out
                // to be installed.
                if (state.pendingVersion) self->d_.files.deletePartsNow();
                VevizaSnapshotState next = state.withoutPending();
                next.lastCheckedAt = self->now();
                next.lastError.reset();
                auto writing = writeState(self, next);
                co_await std::move(writing);
                Log::i(QStringLiteral("gs1 snapshot: version ") + version + QStringLiteral(" is installed"));
                co_return self->show(Gs1SnapshotPhase::upToDate);
            }
            // The same file would fail again, so it is not downloaded until the server offers a
            // different number. The earlier reason is shown again.
            if (state.rejectedVersion == meta->version) {
                VevizaSnapshotState next = state;
                next.lastCheckedAt = self->now();
                next.lastError.reset();
                auto writing = writeState(self, next);
                co_await std::move(writing);
                Log::i(QStringLiteral("gs1 snapshot: version ") + version + QStringLiteral(" was rejected, waiting for the next one"));
                co_return self->show(Gs1SnapshotPhase::rejected, 0, next.rejectedReason);
            }
            if (meta->compression != QLatin1String("zstd")) {
                auto rejecting = reject(self, *meta, QStringLiteral("compression ") + meta->compression);
                co_return co_await std::move(rejecting);
            }
            // Both ends of the range are allowed, from 1 byte to kMaxSize. The test comes before
            // any download, so a bad size costs no traffic.
            if (meta->size < 1 || meta->size > Gs1SnapshotSyncService::kMaxSize) {
                auto rejecting = reject(self, *meta, QStringLiteral("size ") + QString::number(meta->size));
                co_return co_await std::move(rejecting);
            }
            // With version 7 pending and 8 offered, the parts are deleted and 8 becomes pending;
            // with 7 offered again, its part file stays and the download can resume. The state is
            // written before the download, so after a restart the version is still known as
            // pending.
            if (state.pendingVersion != meta->version) {
                self->d_.files.deletePartsNow();
                state.pendingVersion = meta->version;
                state.pendingSha256 = meta->sha256;
                state.pendingSize = meta->size;
                state.pendingRecords = meta->records;
                state.pendingCreatedAt = meta->createdAt;
                auto writing = writeState(self, state);
                state = co_await std::move(writing);
            }
            try {
                auto installing = install(self, run, *meta, state, env, databaseFile);
                // Returns normally after a rejection as well, since reject has by then stored the
                // result and shown the phase.
                co_await std::move(installing);
                co_return;
            } catch (const SnapshotGoneException&) {
                // gone: below, outside the handler (no waiting inside one)
            }
            Log::w(QStringLiteral("gs1 snapshot: version ") + version + QStringLiteral(" is gone from the server"));
            self->d_.files.deletePartsNow();
            // The pending fields have to go, so that the next round treats the offered version as
            // new and stores its descriptor.
            state = state.withoutPending();
            auto writing = writeState(self, state);
            state = co_await std::move(writing);
            if (gone == 1) throw SnapshotGoneException();
            gone = 1;
        }
    }

    // Downloads and verifies the file, with one repeat on a mismatch, then imports it. A
    // descriptor contradiction, a second mismatch or bad content rejects the version; other errors
    // leave it pending, with its part file in place for the next check.
    static QCoro::Task<void> install(Self self, Run run, Gs1SnapshotMetaEntity meta, VevizaSnapshotState state, QString env,
                                     QString databaseFile) {
        const QString part = self->d_.files.partOf(meta.version);
        const QString version = QString::number(meta.version);
        for (int attempt = 1;; ++attempt) {
            // Holds the message until the handler has ended, because reject has to be awaited
            // outside it.
            std::optional<QString> inconsistency;
            try {
                auto downloading = download(self, run, meta, part);
                co_await std::move(downloading);
            } catch (const InconsistentSnapshotException& e) {
                inconsistency = e.message;
            }
            if (inconsistency) {
                auto rejecting = reject(self, meta, *inconsistency);
                co_return co_await std::move(rejecting);
            }
            self->show(Gs1SnapshotPhase::checking, 0, QStringLiteral("sha256"));
            auto hashing = self->d_.sha256(part);
            const QString digest = co_await std::move(hashing);
            // The hashing takes no cancel token, so a stop during it takes effect here.
            run->throwIfCancelled();
            // The computed digest is in lower case, while the server's may not be. The length is
            // compared with the descriptor too.
            if (digest == meta.sha256.toLower() && gs1FileLength(part) == meta.size) break;
            Log::w(QStringLiteral("gs1 snapshot: version ") + version + QStringLiteral(" does not match its sha256 (attempt ") +
                   QString::number(attempt) + QStringLiteral(")"));
            // A full-length file with wrong content has no missing bytes to resume, so the second
            // attempt must start from nothing.
            if (QFileInfo::exists(part)) QFile::remove(part);
            if (attempt == 2) {
                auto rejecting = reject(self, meta, QStringLiteral("sha256 mismatch"));
                co_return co_await std::move(rejecting);
            }
        }
        self->show(Gs1SnapshotPhase::importing);
        const QDateTime now = self->now();
        // The complete state after success is prepared here because the importer stores it within
        // the promote. Dropping the pending fields at that point means an installed version cannot
        // be left marked as pending.
        VevizaSnapshotState installState = state.withoutPending();
        installState.installedVersion = meta.version;
        installState.installedSha256 = meta.sha256;
        installState.installedCreatedAt = meta.createdAt;
        installState.installedAt = now;
        installState.environment = env;
        installState.lastCheckedAt = now;
        installState.lastError.reset();
        std::weak_ptr<Gs1SnapshotSyncService> weak = self;
        auto importing = self->d_.importer->start(
            databaseFile, meta.records, installState, [weak](qint64 lines) {
                if (auto s = weak.lock(); s && !s->disposed_) s->show(Gs1SnapshotPhase::importing, lines);
            },
            part);
        run->importRun = importing;
        // Listeners called by show may have stopped the run before importRun was set, in which
        // case cancel could not reach the import.
        if (run->cancelled) importing->cancel();
        std::optional<QString> formatError;
        std::exception_ptr failure;
        Gs1SnapshotImportReport report;
        try {
            auto reporting = importing->report();
            report = co_await std::move(reporting);
        } catch (const Gs1SnapshotFormatException& e) {
            formatError = e.message();
        } catch (...) {
            failure = std::current_exception();
        }
        run->importRun.reset();
        if (failure) std::rethrow_exception(failure);
        if (formatError) {
            auto rejecting = reject(self, meta, *formatError);
            co_return co_await std::move(rejecting);
        }
        self->d_.files.deletePartsNow();
        // Read back from the database because the import wrote the state itself, with record and
        // row counts this coroutine's copy lacks.
        auto reading = readState(self);
        const VevizaSnapshotState installed = co_await std::move(reading);
        Gs1SnapshotStatusEntity next = self->status_;
        next.state = installed;
        self->publish(next);
        self->show(Gs1SnapshotPhase::upToDate);
        Log::i(QStringLiteral("gs1 snapshot: installed version %1: records=%2, rows=%3, duplicates=%4")
                   .arg(version)
                   .arg(report.records)
                   .arg(report.rows)
                   .arg(report.duplicates));
    }

    // Returns when the part file is complete; other outcomes leave as exceptions. Broken
    // connections and refused links have separate counters, since the first need a pause and the
    // second a new link.
    static QCoro::Task<void> download(Self self, Run run, Gs1SnapshotMetaEntity meta, QString part) {
        // Pauses before the first, second and third retry. The count is kept for the whole call
        // and not reset by progress, so a fourth HTTP error is passed on to the caller.
        static constexpr std::array<std::chrono::seconds, 3> kDelays{std::chrono::seconds(5), std::chrono::seconds(30),
                                                                     std::chrono::seconds(120)};
        Gs1SnapshotMetaEntity d = meta;
        int refusals = 0;
        int retries = 0;
        // No file has length -1, so the first refusal starts a new count.
        qint64 lengthAtRefusal = -1;
        std::weak_ptr<Gs1SnapshotSyncService> weak = self;
        for (;;) {
            run->throwIfCancelled();
            // A link with 45 seconds left gives 45000 and is renewed before use; an expired one
            // gives a negative number and is renewed too. A link without an expiry time is used as
            // it is.
            if (d.expiresAt && self->now().msecsTo(*d.expiresAt) < 60000) {
                auto signing = signAgain(self, d);
                d = co_await std::move(signing);
            }
            const qint64 total = d.size;
            std::function<void(qint64)> progress = [weak, total](qint64 received) {
                if (auto s = weak.lock(); s && !s->disposed_) s->showDownload(received, total);
            };
            std::optional<Gs1SnapshotDownloadResult> result;
            std::optional<QString> retryMessage;
            try {
                auto downloading = self->d_.downloader->download(run->token, progress, part, d.size, d.url);
                result = co_await std::move(downloading);
            } catch (const net::HttpError& e) {
                // A cancelled request is not retried. The bound also keeps the index into kDelays
                // within 0 to 2.
                if (e.type == net::HttpErrorType::Cancel || retries >= 3) throw;
                retryMessage = e.message.isEmpty() ? QString::fromUtf8(e.what()) : e.message;
            }
            if (retryMessage) {
                const auto delay = kDelays[std::size_t(retries)];
                Log::w(QStringLiteral("gs1 snapshot: the download broke off, resuming in %1 s: ").arg(delay.count()) + *retryMessage);
                auto sleeping = sleep(self, run, delay);
                co_await std::move(sleeping);
                ++retries;
                continue;
            }
            switch (*result) {
            case Gs1SnapshotDownloadResult::completed: co_return;
            // Caught in sync, which asks for a new descriptor.
            case Gs1SnapshotDownloadResult::notFound: throw SnapshotGoneException();
            case Gs1SnapshotDownloadResult::oversized:
                // Caught in install, which rejects the version.
                throw InconsistentSnapshotException(QStringLiteral("the storage sent more than %1 bytes").arg(d.size));
            case Gs1SnapshotDownloadResult::linkRefused: {
                const qint64 length = gs1FileLength(part);
                // The count restarts when the file has changed in length since the last refusal,
                // so a long download may renew its link many times. With no progress, three
                // refusals each bring a new link and the fourth ends the check. That is a failure
                // and not a rejection, so the version stays pending.
                if (length != lengthAtRefusal) refusals = 0;
                ++refusals;
                if (refusals > 3) throw StateError("the storage refuses the signed link");
                auto signing = signAgain(self, d);
                d = co_await std::move(signing);
                lengthAtRefusal = length;
                break;
            }
            }
        }
    }

    // Asks for the same version again and takes over just the link and its expiry. The other
    // fields must be unchanged, or the bytes already in the part file could belong to different
    // content; the hash is compared without regard to case.
    static QCoro::Task<Gs1SnapshotMetaEntity> signAgain(Self self, Gs1SnapshotMetaEntity d) {
        auto fetching = self->d_.meta->fetchMeta(d.version);
        const std::optional<Gs1SnapshotMetaEntity> fresh = co_await std::move(fetching);
        if (!fresh || fresh->version != d.version) throw SnapshotGoneException();
        if (fresh->compression == d.compression && fresh->size == d.size && fresh->records == d.records &&
            fresh->sha256.compare(d.sha256, Qt::CaseInsensitive) == 0) {
            d.url = fresh->url;
            d.expiresAt = fresh->expiresAt;
            co_return d;
        }
        throw InconsistentSnapshotException(QStringLiteral("the server described version %1 otherwise when signing it again").arg(d.version));
    }

    // Marks the version so that later checks skip it, and returns normally: the check then ends
    // without a recorded failure. The fields of an installed base are not touched here.
    static QCoro::Task<void> reject(Self self, Gs1SnapshotMetaEntity meta, QString reason) {
        Log::e(QStringLiteral("gs1 snapshot: version %1 rejected: ").arg(meta.version) + reason);
        self->d_.files.deletePartsNow();
        // Read afresh rather than passed in, so that the write builds on what the database holds
        // now.
        auto reading = readState(self);
        VevizaSnapshotState state = co_await std::move(reading);
        state = state.withoutPending();
        state.rejectedVersion = meta.version;
        state.rejectedReason = reason;
        state.lastCheckedAt = self->now();
        state.lastError.reset();
        auto writing = writeState(self, state);
        co_await std::move(writing);
        self->show(Gs1SnapshotPhase::rejected, 0, reason);
    }

    // Its own database errors are logged and go no further, so that checkBody still gets to
    // release its waiters. The failed phase is shown in either case.
    static QCoro::Task<void> recordFailure(Self self, QString text) {
        try {
            auto reading = readState(self);
            VevizaSnapshotState state = co_await std::move(reading);
            state.lastError = text;
            auto writing = writeState(self, state);
            co_await std::move(writing);
        } catch (...) {
            Log::e(QStringLiteral("gs1 snapshot: recording the failure failed"), LogError(std::current_exception()));
        }
        self->show(Gs1SnapshotPhase::failed, 0, text);
    }

    static QCoro::Task<void> deleteLocalBase(Self self) {
        // Makes runCheck refuse new work until the deletion is over, since a check started in
        // between could write into the tables being cleared.
        self->deleting_ = true;
        std::exception_ptr failure;
        try {
            if (auto run = self->run_) {
                run->cancel();
                // Cancelling only asks for a stop. The tables are cleared after the run has really
                // ended, so a promote already under way cannot bring rows back afterwards.
                co_await run->done->wait();
            }
            auto clearing = self->d_.dao->clearAll();
            co_await std::move(clearing);
            self->d_.files.deletePartsNow();
            Gs1SnapshotStatusEntity next = self->status_;
            next.phase = Gs1SnapshotPhase::idle;
            next.state = VevizaSnapshotState{};
            next.message.reset();
            self->publish(next);
            Log::i(QStringLiteral("gs1 snapshot: the local base deleted"));
        } catch (...) {
            failure = std::current_exception();
        }
        // Reset before the error is passed on; otherwise a failed deletion would block checks for
        // the rest of the session.
        self->deleting_ = false;
        if (failure) std::rethrow_exception(failure);
    }

    static QCoro::Task<void> shiftLastCheckBack(Self self) {
        // Joins the checks' single flight, so that neither write of the state row is lost.
        while (auto running = self->run_) co_await running->done->wait();
        if (self->disposed_) co_return;
        auto run = std::make_shared<Gs1SnapshotSyncService::CheckRun>();
        // Takes the place of a check, so triggers that arrive during the read and the write join
        // this run instead of starting one.
        self->run_ = run;
        std::exception_ptr failure;
        try {
            auto reading = readState(self);
            VevizaSnapshotState state = co_await std::move(reading);
            // Without a stored time the shift is taken from the present moment.
            state.lastCheckedAt = state.lastCheckedAt.value_or(self->now()).addSecs(-Gs1SnapshotSyncService::kShiftSeconds);
            auto writing = writeState(self, state);
            state = co_await std::move(writing);
            Log::i(QStringLiteral("gs1 snapshot: the last check moved back to ") + state.lastCheckedAt->toString(Qt::ISODate));
        } catch (...) {
            failure = std::current_exception();
        }
        if (self->run_ == run) self->run_.reset();
        run->done->complete();
        if (failure) std::rethrow_exception(failure);
        // Comes after run_ has been freed, because a trigger would otherwise just join this run.
        // The check is not forced, so it contacts the server only if it is now due.
        self->trigger(QStringLiteral("debug menu"));
    }
};

// The clock and the hash function are optional and get the real ones by default; the other
// dependencies are taken as given.
Gs1SnapshotSyncService::Gs1SnapshotSyncService(Gs1SnapshotServiceDeps deps) : d_(std::move(deps)) {
    if (!d_.clock) d_.clock = std::make_shared<SystemGs1SnapshotClock>();
    if (!d_.sha256) d_.sha256 = &gs1Sha256OfFile;
    status_.directoryPath = d_.files.directory().value_or(QString());
}

Gs1SnapshotSyncService::~Gs1SnapshotSyncService() = default;

QDateTime Gs1SnapshotSyncService::now() const { return d_.clock->now(); }

// Repeated calls start nothing new and wait for the same completion. The service must be owned by
// a shared_ptr, since the steps keep it alive through shared_from_this.
QCoro::Task<void> Gs1SnapshotSyncService::start() {
    if (!started_) {
        started_ = std::make_shared<async::Completer<void>>();
        auto done = started_;
        // The lambda is a coroutine without captures on purpose: parameters are copied into the
        // coroutine and survive a suspension, while captures would be gone with the lambda object.
        auto body = [](Gs1SnapshotServiceSteps::Self self, std::shared_ptr<async::Completer<void>> finished) -> QCoro::Task<void> {
            auto starting = Gs1SnapshotServiceSteps::start(self);
            co_await std::move(starting);
            finished->complete();
        };
        body(shared_from_this(), done);
    }
    return awaitGs1Done(started_);
}

QCoro::Task<void> Gs1SnapshotSyncService::dispose() {
    if (disposed_) co_return;
    // Set first, so that whatever the calls below set off already finds the service closed. The
    // running check is asked to stop but not awaited.
    disposed_ = true;
    try {
        firstCheckTimer_.cancel();
        periodicTimer_.cancel();
        subscriptions_.clear();
        if (run_) run_->cancel();
        doneListeners_.notify();
    } catch (...) {
        Log::e(QStringLiteral("gs1 snapshot: disposing failed"), LogError(std::current_exception()));
    }
}

Subscription Gs1SnapshotSyncService::watchStatus(std::function<void(const Gs1SnapshotStatusEntity&)> onStatus, std::function<void()> onDone) {
    // A new listener gets the current status at once and need not wait for a change. After dispose
    // it gets the last status followed by the end signal, with no subscription.
    if (onStatus) onStatus(status_);
    if (disposed_) {
        if (onDone) onDone();
        return {};
    }
    auto status = statusListeners_.subscribe(onStatus);
    auto done = std::make_shared<Subscription>(doneListeners_.subscribe([onDone] {
        if (onDone) onDone();
    }));
    auto statusHolder = std::make_shared<Subscription>(std::move(status));
    return Subscription([statusHolder, done] {
        statusHolder->cancel();
        done->cancel();
    });
}

// Works before the service is armed. If a check is running already, it joins that one, even if
// that one was not forced.
QCoro::Task<void> Gs1SnapshotSyncService::checkNow() { return runCheck(true, QStringLiteral("debug menu")); }

QCoro::Task<void> Gs1SnapshotSyncService::deleteLocalBase() { return Gs1SnapshotServiceSteps::deleteLocalBase(shared_from_this()); }

QCoro::Task<void> Gs1SnapshotSyncService::shiftLastCheckBack() { return Gs1SnapshotServiceSteps::shiftLastCheckBack(shared_from_this()); }

// Keeps checks single: a second caller waits for the run in progress, and its force and reason are
// dropped. When disposed or deleting, the returned task has nothing to wait for.
QCoro::Task<void> Gs1SnapshotSyncService::runCheck(bool force, QString reason) {
    if (run_) return awaitGs1Done(run_->done);
    if (disposed_ || deleting_) return awaitGs1Done(nullptr);
    auto run = std::make_shared<CheckRun>();
    // Set before the steps begin, because they may run to their end within the call and clear run_
    // themselves. For the same reason the return uses the local run.
    run_ = run;
    Gs1SnapshotServiceSteps::checkBody(shared_from_this(), run, force, std::move(reason));
    return awaitGs1Done(run->done);
}

void Gs1SnapshotSyncService::trigger(const QString& reason) {
    // armed_ is set when the first-check delay ends, which keeps events during startup from
    // starting a check early.
    if (!armed_ || disposed_) return;
    runCheck(false, reason);
}

void Gs1SnapshotSyncService::onInitialSyncCompleted() {
    if (initialSyncSeen_ || disposed_) return;
    // Lets the first-load work happen once, however many completed passes are reported.
    initialSyncSeen_ = true;
    show(Gs1SnapshotPhase::idle);
    std::weak_ptr<Gs1SnapshotSyncService> weak = weak_from_this();
    // The weak pointer lets the service go away during the delay; the timer then finds nothing to
    // do.
    firstCheckTimer_ = d_.clock->after(kFirstCheckDelay, [weak] {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        self->armed_ = true;
        self->trigger(QStringLiteral("session start"));
    });
}

// Moves to a phase with clean counters: byte counts go to zero, and the line count and message do
// too unless given. The stored state and the directory path are carried over.
void Gs1SnapshotSyncService::show(Gs1SnapshotPhase phase, qint64 importedLines, std::optional<QString> message) {
    Gs1SnapshotStatusEntity next = status_;
    next.phase = phase;
    next.receivedBytes = 0;
    next.totalBytes = 0;
    next.importedLines = importedLines;
    next.message = std::move(message);
    publish(std::move(next));
}

void Gs1SnapshotSyncService::publish(Gs1SnapshotStatusEntity status) {
    // The status is kept up to date even after dispose, while listeners are no longer called.
    status_ = std::move(status);
    if (!disposed_) statusListeners_.notify(status_);
}

void Gs1SnapshotSyncService::showDownload(qint64 received, qint64 total) {
    // Publishes only when the whole percentage changes, since progress may come with each chunk.
    // Of 1000000 bytes, 15000 and 19999 both give 1, so the second is dropped; 20000 gives 2 and
    // is shown. With no total yet, current is -1 and matches no percentage.
    const qint64 percent = total == 0 ? 0 : received * 100 / total;
    const qint64 current = status_.totalBytes == 0 ? -1 : status_.receivedBytes * 100 / status_.totalBytes;
    if (status_.phase == Gs1SnapshotPhase::downloading && percent == current) return;
    Gs1SnapshotStatusEntity next = status_;
    next.phase = Gs1SnapshotPhase::downloading;
    next.receivedBytes = received;
    next.totalBytes = total;
    next.message.reset();
    publish(std::move(next));
}

}  // namespace tovix::gs1
