/*
 * Runs a resource's download as a series of timed attempts and keeps its cursor in step with the
 * outcome. A run first refuses if an earlier attempt on the same resource is still going, then
 * marks the cursor as started, loops over attempts, and finally writes a success, skipped or
 * failed cursor. Each attempt races a timer; one that loses stays registered in abandoned_ until
 * it really ends, and this is what later runs and the shutdown wait consult. The remaining
 * functions turn thrown errors and HTTP failures into the failure reasons that results are
 * reported with.
 */
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"

#include "core/async/async.h"
#include "core/debugging/log.h"
#include "core/network/http/http_types.h"
#include "core/value/value.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"

#include <QTimer>

#include <nlohmann/json.hpp>

namespace tovix::sync {

// Grows linearly with the retry number: 2000 ms before the first retry, 4000 ms before the second.
std::chrono::milliseconds defaultRetryDelay(int attempt) { return std::chrono::milliseconds(2000LL * attempt); }

// An attempt that overran its limit while still working. While its entry is unfinished, run()
// answers blocked for that resource, so two attempts never write the same data side by side.
struct BaseResourceRunner::Abandoned {
    async::Completer<void> finished;
    // Taken from the run's context, so cancelAbandonedAttempts() can still ask the attempt to stop
    // after the run has returned.
    SyncCancellationToken token;
};

namespace {

// One attempt racing its time limit. The attempt keeps running after the race is lost.
struct Race {
    async::Completer<ResourceRunOutcome> decided;
    std::unique_ptr<QTimer> timer;
    // Set once the race is settled, so that late progress from the attempt cannot start the timer
    // again.
    bool closed = false;
    // Completes when the attempt itself has ended, which can be long after decided. Held by its
    // own pointer so that a watcher can wait on it without holding the race and its timer.
    std::shared_ptr<async::Completer<void>> finished = std::make_shared<async::Completer<void>>();
};

// Hours are unpadded, minutes and seconds take two digits: 90 seconds gives 0:01:30.000000.
QString durationText(Seconds s) {
    const qint64 total = s.count();
    return QStringLiteral("%1:%2:%3.000000").arg(total / 3600).arg((total / 60) % 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Everything is taken by value because the coroutine can outlive the caller's frame; self likewise
// keeps the runner alive until execute() returns.
QCoro::Task<void> runAttempt(std::shared_ptr<BaseResourceRunner> self, std::shared_ptr<Race> race, SyncResourceDescriptor d, SyncRunContext c,
                             InboundSyncCursor cursor, QDateTime passStart) {
    try {
        auto running = self->execute(d, c, cursor, passStart);
        ResourceRunOutcome out = co_await std::move(running);
        race->decided.complete(out);
    } catch (...) {
        // The exception is handed over instead of escaping, since nobody awaits this task.
        // finished is then completed on this path too; otherwise an abandoned resource would stay
        // blocked.
        race->decided.completeError(std::current_exception());
    }
    race->finished->complete();
}

}  // namespace

BaseResourceRunner::BaseResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock, RetryDelay retryDelay)
    : cursors_(std::move(cursors)), clock_(std::move(clock)), retryDelay_(std::move(retryDelay)) {}

BaseResourceRunner::~BaseResourceRunner() = default;

// Resolves with whichever comes first, the outcome of execute() or the time limit. The descriptor
// and context are references used again after the wait, so the caller must keep them alive until
// this ends; run() does so with its own by-value parameters.
QCoro::Task<ResourceRunOutcome> BaseResourceRunner::attempt(const SyncResourceDescriptor& d, const SyncRunContext& context,
                                                            const InboundSyncCursor& cursor, const QDateTime& passStart) {
    auto race = std::make_shared<Race>();
    race->timer = std::make_unique<QTimer>();
    race->timer->setSingleShot(true);
    const Seconds limit = d.timeout;
    const QString what = d.timeoutResetsOnProgress ? QStringLiteral("no progress reported for ") + durationText(limit)
                                                   : QStringLiteral("the attempt took longer than ") + durationText(limit);
    // The race owns the timer and the timer owns the handler, so a strong pointer in the handler
    // would form a cycle and neither would be freed.
    std::weak_ptr<Race> weak = race;
    QObject::connect(race->timer.get(), &QTimer::timeout, [weak, what] {
        if (auto r = weak.lock()) r->decided.completeError(std::make_exception_ptr(SyncTimeoutException(what)));
    });
    SyncRunContext c = context;
    // Here the limit measures silence, not total time: with a limit of 30 seconds, progress at
    // second 25 moves the deadline to second 55. The caller's own callback is still invoked
    // afterwards.
    if (d.timeoutResetsOnProgress) {
        auto outer = context.onProgress;
        c.onProgress = [weak, limit, outer] {
            if (auto r = weak.lock(); r && !r->closed) r->timer->start(std::chrono::milliseconds(limit));
            if (outer) outer();
        };
    }
    // Started before the attempt, because a QCoro task runs at once up to its first suspension and
    // may already report progress or finish in that stretch.
    race->timer->start(std::chrono::milliseconds(limit));
    auto self = shared_from_this();
    runAttempt(self, race, d, c, cursor, passStart);  // detached: it may outlive a lost race
    std::exception_ptr failure;
    ResourceRunOutcome out;
    try {
        out = co_await race->decided.wait();
    } catch (...) {
        failure = std::current_exception();
    }
    race->closed = true;
    race->timer->stop();
    if (failure) {
        bool timedOut = false;
        try {
            std::rethrow_exception(failure);
        } catch (const SyncTimeoutException&) {
            timedOut = true;
        } catch (...) {
        }
        // Only a timeout can leave the attempt running. Any other failure came out of the attempt
        // itself, so there is nothing left to track.
        if (timedOut && !race->finished->isCompleted()) {
            auto entry = std::make_shared<Abandoned>();
            entry->token = context.cancellationToken;
            abandoned_[d.resource] = entry;
            auto finished = race->finished;
            std::weak_ptr<BaseResourceRunner> owner = weak_from_this();
            const auto resource = d.resource;
            // The lambda captures nothing and takes its values as parameters: parameters are
            // copied into the coroutine frame, whereas captures would vanish with the temporary
            // lambda at the first suspension. The weak owner lets the runner be destroyed while
            // the wait goes on.
            [](std::shared_ptr<async::Completer<void>> f, std::shared_ptr<Abandoned> e, std::weak_ptr<BaseResourceRunner> o, SyncResource r) -> QCoro::Task<void> {
                co_await f->wait();
                e->finished.complete();
                if (auto runner = o.lock()) {
                    auto it = runner->abandoned_.find(r);
                    // The identity check ensures that only this attempt's own entry is removed,
                    // not one registered later for the same resource.
                    if (it != runner->abandoned_.end() && it->second == e) runner->abandoned_.erase(it);
                }
            }(finished, entry, owner, resource);
        }
        std::rethrow_exception(failure);
    }
    co_return out;
}

// Cancellation leaves as an exception; other errors thrown by an attempt end up in the returned
// result and in the cursor.
QCoro::Task<InboundSyncResult> BaseResourceRunner::run(SyncResourceDescriptor d, SyncRunContext context) {
    // The run reads and writes the runner's state after every step: its last owner may let go
    // meanwhile (an engine ended while a pass is under way), so the run holds the runner itself.
    const auto self = shared_from_this();
    context.cancellationToken.throwIfCancelled();
    if (auto it = abandoned_.find(d.resource); it != abandoned_.end() && !it->second->finished.isCompleted()) {
        // A resource blocked by itself is the signal for "still running", which classifyResult()
        // recognises. The cursor is left untouched.
        co_return InboundSyncResult::blocked(d.resource, d.resource);
    }
    const QDateTime start = clock_->nowUtc();
    // Local clock moved to server time: 12:00:00 with an offset of -5 seconds gives 11:59:55. The
    // attempts receive this value, while durations and the started and finished times use the
    // local clock.
    const QDateTime serverStart = start.addSecs(context.serverUtcOffset.count());

    const InboundSyncCursor before = co_await cursors_->read(d.resource);
    InboundSyncCursor started = before;
    started.lastStartedAt = start;
    started.lastAttemptAt = start;
    started.inProgressWatermarkUtc = serverStart;
    started.lastPassId = context.passId;
    started.lastError.reset();
    started.lastSkipReason.reset();
    // Written before any download, so an interrupted run leaves its start and in-progress
    // watermark behind. The last successful watermark is still the old one.
    co_await cursors_->write(started);

    std::optional<SyncResource> resetTarget;
    std::exception_ptr lastError;
    int attempts = 0;
    // maxRetries counts the repeats, so 2 allows three attempts, with retryDelay_(1) and
    // retryDelay_(2) waited in between.
    for (int k = 0; k <= d.maxRetries; ++k) {
        context.cancellationToken.throwIfCancelled();
        if (k > 0) {
            co_await async::delay(retryDelay_(k));
            // Checked again because cancellation may have arrived during the delay.
            context.cancellationToken.throwIfCancelled();
        }
        ++attempts;
        bool stop = false;
        try {
            auto attempting = attempt(d, context, started, serverStart);
            ResourceRunOutcome outcome = co_await std::move(attempting);
            const QDateTime now = clock_->nowUtc();
            // Built afresh rather than copied from started, so the in-progress watermark is not
            // carried over. Where the outcome names no watermark or row id, the previous one is
            // kept, so that progress is not lost.
            InboundSyncCursor done;
            done.resource = d.resource;
            done.lastSuccessfulWatermarkUtc = outcome.watermark ? outcome.watermark : before.lastSuccessfulWatermarkUtc;
            done.lastSuccessfulRowId = outcome.lastSuccessfulRowId ? outcome.lastSuccessfulRowId : before.lastSuccessfulRowId;
            done.lastStartedAt = start;
            done.lastFinishedAt = now;
            done.lastAttemptAt = start;
            done.consecutiveFailures = 0;
            done.lastPassId = context.passId;
            done.lastDurationMs = start.msecsTo(now);
            done.lastSkippedRecords = outcome.skipped;
            co_await cursors_->write(done);
            // Seeds fill in the starting watermark of other resources, but only where none exists;
            // a cursor that has already advanced must not be moved. These writes are inside the
            // try, so an ordinary error here counts as a failed attempt and is retried.
            for (const auto& [seeded, watermark] : outcome.seeds) {
                auto cursor = co_await cursors_->read(seeded);
                if (cursor.lastSuccessfulWatermarkUtc) continue;
                cursor.lastSuccessfulWatermarkUtc = watermark;
                co_await cursors_->write(cursor);
            }
            if (outcome.skipped > 0) {
                Log::w(QStringLiteral("%1: %2 of %3 record(s) could not be read and were skipped")
                           .arg(resourceName(d.resource))
                           .arg(outcome.skipped)
                           .arg(outcome.fetched));
            }
            auto result = InboundSyncResult::success(d.resource, outcome.watermark, outcome.fetched, outcome.persisted);
            result.skippedRecords = outcome.skipped;
            co_return result;
        } catch (const SyncCancelledException&) {
            // Not a failure: it is neither retried nor counted, and the cursor stays as the write
            // at the start left it.
            throw;
        } catch (const InboundSyncPreconditionException&) {
            lastError = std::current_exception();
            stop = true;
            // The value -1 marks a skip, even if earlier attempts of this run had failed. The
            // cursor is written after the loop because C++ does not allow co_await inside a catch
            // handler.
            attempts = -1;
        } catch (const InboundSyncPaginationCeilingException&) {
            lastError = std::current_exception();
            // Only the delta resource drags another one along: both cursors lose their successful
            // watermark below, and an empty delta cursor can then be seeded again.
            if (d.resource == SyncResource::ordersDelta) resetTarget = SyncResource::ordersBootstrap;
            stop = true;
        } catch (const SyncTimeoutException&) {
            lastError = std::current_exception();
            // No retry after a timeout, since the timed-out attempt may still be running and a
            // second one would work alongside it.
            stop = true;
        } catch (...) {
            lastError = std::current_exception();
        }
        if (attempts < 0) break;
        if (stop) break;
    }
    if (attempts < 0) {
        // Starts from the cursor as it was before the run, so the watermark and the failure count
        // survive: a missing prerequisite is not held against the resource.
        InboundSyncCursor skipped = before;
        skipped.lastStartedAt = start;
        skipped.lastPassId = context.passId;
        skipped.lastSkipReason = SyncSkipReason::prerequisiteMissing;
        skipped.inProgressWatermarkUtc.reset();
        skipped.lastError.reset();
        co_await cursors_->write(skipped);
        co_return InboundSyncResult::skipped(d.resource, SyncSkipReason::prerequisiteMissing);
    }
    const QDateTime now = clock_->nowUtc();
    // Cut to 1000 characters to bound what is stored in the cursor.
    const QString message = errorText(lastError).left(1000);
    if (resetTarget) {
        auto target = co_await cursors_->read(*resetTarget);
        co_await cursors_->write(target.withoutSuccessfulWatermark());
    }
    InboundSyncCursor failed = resetTarget ? before.withoutSuccessfulWatermark() : before;
    failed.lastStartedAt = start;
    failed.lastAttemptAt = start;
    failed.lastPassId = context.passId;
    failed.lastError = message;
    // Counts runs, not attempts: a run that fails three times raises 2 to 3. The attempt count
    // goes into the result instead.
    failed.consecutiveFailures = before.consecutiveFailures + 1;
    failed.lastDurationMs = start.msecsTo(now);
    failed.inProgressWatermarkUtc.reset();
    co_await cursors_->write(failed);
    co_return InboundSyncResult::failure(d.resource, message, attempts, lastError);
}

QCoro::Task<void> BaseResourceRunner::cancelAbandonedAttempts() {
    // Works on a copy, as entries erase themselves from abandoned_ while this waits. All are
    // cancelled before the first wait so that they wind down together; an attempt that ignores its
    // token holds this up until it ends.
    auto entries = abandoned_;
    for (auto& [r, e] : entries) e->token.cancel();
    for (auto& [r, e] : entries) co_await e->finished.wait();
}

namespace {

// The specific codes must precede the ranges: 408 is a timeout and not rejected(408), while 404
// gives rejected(404) and 503 gives serverError(503).
InboundSyncFailureReason byStatus(std::optional<int> status) {
    using K = InboundSyncFailureKind;
    if (!status) return InboundSyncFailureReason::ofKind(K::noResponse);
    if (*status == 408) return InboundSyncFailureReason::ofKind(K::timeout);
    if (*status == 429) return InboundSyncFailureReason::ofKind(K::rateLimited);
    if (*status < 500) return InboundSyncFailureReason::rejected(*status);
    return InboundSyncFailureReason::serverError(*status);
}

InboundSyncFailureReason classifyTransport(const InboundSyncTransportException& e) {
    using F = InboundSyncTransportFailure;
    using K = InboundSyncFailureKind;
    switch (e.failure) {
    case F::noResponse: return InboundSyncFailureReason::ofKind(K::noResponse);
    case F::timeout: return InboundSyncFailureReason::ofKind(K::timeout);
    case F::unauthorized: return InboundSyncFailureReason::ofKind(K::unauthorized);
    case F::forbidden: return InboundSyncFailureReason::ofKind(K::forbidden);
    case F::rateLimited: return InboundSyncFailureReason::ofKind(K::rateLimited);
    case F::badData: return InboundSyncFailureReason::ofKind(K::badData);
    case F::cancelled:
    case F::certificate:
    case F::unexpectedStatus: return InboundSyncFailureReason::ofKind(K::internal);
    case F::rejected:
        // A rejection or server error is only reported as such with its status; without one it
        // falls back to internal.
        return e.statusCode ? InboundSyncFailureReason::rejected(*e.statusCode) : InboundSyncFailureReason::ofKind(K::internal);
    case F::server:
        return e.statusCode ? InboundSyncFailureReason::serverError(*e.statusCode) : InboundSyncFailureReason::ofKind(K::internal);
    }
    return InboundSyncFailureReason::ofKind(K::internal);
}

}  // namespace

// Rethrows to recover the concrete type. Handlers are tried from top to bottom, so a type added
// here must stand before any base class of it. An empty pointer and unlisted types both give
// internal.
InboundSyncFailureReason classifyError(const std::exception_ptr& error) {
    using K = InboundSyncFailureKind;
    if (!error) return InboundSyncFailureReason::ofKind(K::internal);
    try {
        std::rethrow_exception(error);
    } catch (const InboundSyncTransportException& e) {
        return classifyTransport(e);
    } catch (const InboundSyncCacheChunkFormatException&) {
        return InboundSyncFailureReason::ofKind(K::badData);
    } catch (const InboundSyncCacheChunkException& e) {
        return byStatus(e.statusCode);
    } catch (const InboundSyncCacheTimeoutException&) {
        return InboundSyncFailureReason::ofKind(K::timeout);
    } catch (const InboundSyncBadAnswerException&) {
        return InboundSyncFailureReason::ofKind(K::badData);
    } catch (const SyncFormatException&) {
        return InboundSyncFailureReason::ofKind(K::badData);
    } catch (const JsonReadError&) {
        return InboundSyncFailureReason::ofKind(K::badData);
    } catch (const nlohmann::json::exception&) {
        return InboundSyncFailureReason::ofKind(K::badData);
    } catch (const InboundSyncWriteException&) {
        return InboundSyncFailureReason::ofKind(K::localWrite);
    } catch (const SyncTimeoutException&) {
        return InboundSyncFailureReason::ofKind(K::timeout);
    } catch (...) {
        return InboundSyncFailureReason::ofKind(K::internal);
    }
}

InboundSyncFailureReason classifyResult(const InboundSyncResult* result, const ResourceNamer& name) {
    using K = InboundSyncFailureKind;
    if (!result) return InboundSyncFailureReason::ofKind(K::internal);
    if (result->isFailure()) return classifyError(result->error);
    if (result->isBlocked()) {
        // The counterpart of the self-block in run(): an earlier attempt is still going, as
        // opposed to a dependency that is holding the resource back.
        if (result->blockedBy == result->resource) return InboundSyncFailureReason::ofKind(K::stillRunning);
        return InboundSyncFailureReason::blockedBy(name(result->blockedBy));
    }
    // Reached by results that are neither failed nor blocked, such as a skipped one.
    return InboundSyncFailureReason::ofKind(K::internal);
}

// Checks the error type first, then the cause, then the status, and the first match wins.
InboundSyncTransportException toInboundSyncTransportException(const net::HttpError& error) {
    using T = net::HttpErrorType;
    using F = InboundSyncTransportFailure;
    switch (error.type) {
    case T::Cancel: return InboundSyncTransportException(F::cancelled);
    case T::ConnectionTimeout:
    case T::SendTimeout:
    case T::ReceiveTimeout: return InboundSyncTransportException(F::timeout);
    case T::BadCertificate: return InboundSyncTransportException(F::certificate);
    default: break;
    }
    // Looked at before the status, so a JSON error as the cause gives badData even when the answer
    // was a 500. Other causes are swallowed and the response decides.
    if (error.cause) {
        try {
            std::rethrow_exception(error.cause);
        } catch (const nlohmann::json::exception&) {
            return InboundSyncTransportException(F::badData);
        } catch (const JsonReadError&) {
            return InboundSyncTransportException(F::badData);
        } catch (...) {
        }
    }
    if (!error.response) return InboundSyncTransportException(F::noResponse);
    const int status = error.response->statusCode;
    if (status < 400) {
        // A 2xx answer that could not be read is bad data, not an unexpected status.
        if (status >= 200 && status < 300) return InboundSyncTransportException(F::badData);
        // For example a 304, which classifyTransport() then reports as internal.
        return InboundSyncTransportException(F::unexpectedStatus);
    }
    if (status == 401) return InboundSyncTransportException(F::unauthorized);
    if (status == 403) return InboundSyncTransportException(F::forbidden);
    if (status == 408) return InboundSyncTransportException(F::timeout);
    if (status == 429) return InboundSyncTransportException(F::rateLimited);
    if (status < 500) return InboundSyncTransportException(F::rejected, status);
    return InboundSyncTransportException(F::server, status);
}

// Never returns normally: an HTTP error leaves as a transport exception, and anything else passes
// through unchanged. The pointer must not be null, as std::rethrow_exception requires.
void rethrowConverted(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        throw toInboundSyncTransportException(e);
    }
}

}  // namespace tovix::sync
