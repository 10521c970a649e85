#pragma once

// What every runner shares: the run context, the outcome of one attempt, the run frame with
// its cursor bookkeeping, attempts, retry delays, time limits and abandoned attempts, and the
// classification of failures into reasons the progress view can show.

#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <QCoroTask>

#include <memory>

namespace tovix::net {
class HttpError;
}

namespace tovix::sync {

class SyncMetadataRepository;

enum class SyncBootstrapEvent { progress,
                                awaitingServerStarted,
                                awaitingServerEnded,
                                logCopyStarted };

struct SyncRunContext {
    QString passId;
    SyncLimits limits;
    SyncCancellationToken cancellationToken;
    Seconds serverUtcOffset{0};
    std::function<void()> onProgress = [] {};
    std::function<void(bool)> onAwaitingServer = [](bool) {};
    // Rows written so far by this attempt and the rows it expects in all (0: not known).
    std::function<void(qint64 done, qint64 total)> onRows = [](qint64, qint64) {};
    // A build of what reads the rows (indexes, search texts) follows them: 0 of 0 before the
    // rows (the bar keeps room for it), then its parts done and their number.
    std::function<void(int done, int total)> onBuild = [](int, int) {};
    // The rows reported are in and the database copies its log into the file (seconds at a
    // shop's size); the next report of rows or of the build ends it.
    std::function<void()> onLogCopy = [] {};
};

struct ResourceRunOutcome {
    std::optional<QDateTime> watermark;
    std::optional<QString> lastSuccessfulRowId;
    qint64 fetched = 0;
    qint64 persisted = 0;
    qint64 removed = 0;
    // Records received but left out because they could not be read.
    qint64 skipped = 0;
    std::map<SyncResource, QDateTime> seeds;
};

class ResourceRunner {
public:
    virtual ~ResourceRunner() = default;
    // Throws only SyncCancelledException.
    virtual QCoro::Task<InboundSyncResult> run(SyncResourceDescriptor descriptor, SyncRunContext context) = 0;
    // Ends every attempt that was abandoned after its time ran out.
    virtual QCoro::Task<void> cancelAbandonedAttempts() = 0;
};

using RetryDelay = std::function<std::chrono::milliseconds(int attempt)>;
std::chrono::milliseconds defaultRetryDelay(int attempt);

class BaseResourceRunner : public ResourceRunner, public std::enable_shared_from_this<BaseResourceRunner> {
public:
    BaseResourceRunner(std::shared_ptr<SyncMetadataRepository> cursors, std::shared_ptr<const SyncClock> clock, RetryDelay retryDelay = defaultRetryDelay);
    ~BaseResourceRunner() override;

    QCoro::Task<InboundSyncResult> run(SyncResourceDescriptor descriptor, SyncRunContext context) override;
    QCoro::Task<void> cancelAbandonedAttempts() override;

    // One attempt. Throws on failure; tests the token between its steps.
    virtual QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context, InboundSyncCursor cursor,
                                                    QDateTime passStart) = 0;

protected:
    std::shared_ptr<SyncMetadataRepository> cursors_;
    std::shared_ptr<const SyncClock> clock_;

private:
    struct Abandoned;
    QCoro::Task<ResourceRunOutcome> attempt(const SyncResourceDescriptor& descriptor, const SyncRunContext& context,
                                            const InboundSyncCursor& cursor, const QDateTime& passStart);

    RetryDelay retryDelay_;
    std::map<SyncResource, std::shared_ptr<Abandoned>> abandoned_;
};

// Failure reasons.
using ResourceNamer = std::function<QString(SyncResource)>;
InboundSyncFailureReason classifyError(const std::exception_ptr& error);
InboundSyncFailureReason classifyResult(const InboundSyncResult* result, const ResourceNamer& name);

// An error of the HTTP client as the inbound transport failure.
InboundSyncTransportException toInboundSyncTransportException(const net::HttpError& error);
// Rethrows an HTTP client error converted; every other error unchanged.
[[noreturn]] void rethrowConverted(std::exception_ptr error);

}  // namespace tovix::sync
