/*
 * Declares a coroutine-driven engine that works through queued outbound operations by way of
 * customer, order, product and product import repositories. Control enters through start, wake or
 * runPass, and the private steps hand lists of operations to one another: an evaluation yields the
 * ready ones, the lane runners return counters, and a report goes to publish. The steps share the
 * repositories, the flags and the latest summary and graph held as members. Callers act on single
 * operations by id and follow the state through subscriptions. Use begins with start and ends with
 * dispose, which is a coroutine to be awaited and not a mere destructor.
 */
#pragma once

// Delivers the durable outbound queue in passes: stale leases released, cycles parked,
// dependencies evaluated, due work sent through three lanes, retention applied, a summary, a
// dependency graph and notices published. One pass at a time; wakes during a pass coalesce into
// one follow-up pass.

#include "core/async/subscription.h"
#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/outbound_dependency_evaluator.h"
#include "features/sync_engine/domain/outbound_lease_owners.h"
#include "features/sync_engine/domain/outbound_response_classifier.h"
#include "features/sync_engine/domain/outbound_retry_policy.h"
#include "features/sync_engine/domain/outbound_scheduler.h"
#include "features/sync_engine/domain/repositories/customer_outbound_repository.h"
#include "features/sync_engine/domain/repositories/order_outbound_repository.h"
#include "features/sync_engine/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/domain/repositories/product_import_outbound_repository.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"
#include "features/sync_engine/domain/sync_support.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// A forward declaration is enough here because the class holds only pointers to timers; code that
// creates or calls one needs the full Qt header.
class QTimer;

namespace tovix {

// The four counters a lane raises.
struct OutboundLaneOutcome {
    // All counters start at zero, so a default-constructed outcome is a neutral starting total for
    // +=.
    int sent = 0;
    int ok = 0;
    int retry = 0;
    int parked = 0;
    // Adds field by field: {3, 2, 1, 0} += {1, 0, 0, 1} gives {4, 2, 1, 1}. A new counter must be
    // added here too, or it drops out of the totals without a compile error.
    OutboundLaneOutcome& operator+=(const OutboundLaneOutcome& o) {
        sent += o.sent;
        ok += o.ok;
        retry += o.retry;
        parked += o.parked;
        return *this;
    }
};

struct OutboundEngineSettings {
    std::chrono::milliseconds heartbeat{30'000};
    // 240,000 ms is four minutes, or eight default heartbeats of 30 seconds.
    std::chrono::milliseconds lease{240'000};
    // Thirty days is 2,592,000,000 ms, more than a 32-bit int can hold (2,147,483,647). The LL
    // suffix on the first factor makes the whole product 64-bit; without it the multiplication
    // would overflow before the conversion.
    std::chrono::milliseconds retention{30LL * 24 * 3600 * 1000};
    // Six hours, 21,600,000 ms.
    std::chrono::milliseconds retentionEvery{6LL * 3600 * 1000};
    // Fifteen minutes.
    std::chrono::milliseconds deadlineCap{900'000};
    int followUpRuns = 8;
    int productBatchSize = 100;
};

// Instances must be owned by a std::shared_ptr: on an object that is not, shared_from_this throws
// std::bad_weak_ptr. The public constructor does not enforce this.
class OutboundSyncEngine : public std::enable_shared_from_this<OutboundSyncEngine> {
public:
    using CompanyIdProvider = std::function<QString()>;
    // The remote deletion of an order, by order id.
    using OrderRemoteDeletion = std::function<QCoro::Task<OrderOfflineResult>(QString orderId)>;

    // The company comes in as a callable, not a fixed string, so its answer may change during the
    // engine's life. Lease owners may be null, and leaseOwner handles that case.
    OutboundSyncEngine(std::shared_ptr<SyncClock> clock, CompanyIdProvider companyId, std::shared_ptr<SyncConnectivity> connectivity,
                       std::shared_ptr<CustomerOutboundRepository> customers, std::shared_ptr<OrderOutboundRepository> orders,
                       OrderRemoteDeletion deleteOrder, std::shared_ptr<ProductImportOutboundRepository> productImports,
                       std::shared_ptr<ProductOutboundRepository> products, std::shared_ptr<OutboundQueueRepository> queue,
                       OutboundRetryPolicy policy = OutboundRetryPolicy(), OutboundEngineSettings settings = {},
                       std::shared_ptr<const OutboundLeaseOwners> leaseOwners = nullptr);
    ~OutboundSyncEngine();
    // A copy would share the queue and the raw timer pointers with the original while keeping its
    // own flags and pass lock, so the one-pass rule would no longer hold.
    OutboundSyncEngine(const OutboundSyncEngine&) = delete;
    OutboundSyncEngine& operator=(const OutboundSyncEngine&) = delete;

    // Takes back the leases of ended instances, subscribes to connectivity and queue changes,
    // starts the heartbeat and runs the first pass.
    QCoro::Task<void> start();
    // Returns nothing to await, so the caller learns neither when a pass ends nor how it went;
    // runPass is the call for that.
    void wake(QString reason);
    // None after dispose, without a company or when the pass failed.
    QCoro::Task<std::optional<OutboundPassReport>> runPass(QString reason = QStringLiteral("manual"));

    QCoro::Task<void> retry(QString operationId);
    QCoro::Task<void> cancel(QString operationId);
    QCoro::Task<void> resolveCustomerConflict(QString operationId, CustomerConflictResolution resolution);
    // An absent name, sku or barcode (nullopt) is distinct from an empty string. Cancelling
    // dependent transactions has to be asked for explicitly.
    QCoro::Task<void> resolveProductConflict(QString operationId, ProductConflictResolution resolution, std::optional<QString> name = std::nullopt,
                                             std::optional<QString> sku = std::nullopt, std::optional<QString> barcode = std::nullopt,
                                             bool cancelDependentTransactions = false);

    // The current value at once, then every published one.
    [[nodiscard]] Subscription summary(std::function<void(const OutboundQueueSummary&)> fn);
    [[nodiscard]] Subscription dependencyGraph(std::function<void(const OutboundDependencyGraphSnapshot&)> fn);
    [[nodiscard]] Subscription notices(std::function<void(const OutboundEngineNotice&)> fn);
    // Returns a reference to the member, which a later pass may overwrite. Copy the value if it is
    // needed across a co_await or beyond the engine's life.
    const OutboundDependencyGraphSnapshot& lastDependencyGraph() const { return graph_; }
    const OutboundQueueSummary& lastSummary() const { return summary_; }
    // The delay of the armed retry-deadline timer, none when no deadline runs.
    std::optional<std::chrono::milliseconds> deadlineDelay() const { return deadlineDelay_; }
    bool isDisposed() const { return disposed_; }

    // Ends the engine: running work stops before its next operation, the leases of the company
    // that this instance holds (every lease without lease owners) are released with one more
    // attempt counted, the streams close.
    QCoro::Task<void> dispose();

private:
    // Result of evaluateAndPersist, also handed to publish along with the report.
    struct Evaluation {
        QHash<QString, OutboundReadiness> readiness;
        QList<OutboundOperation> ready;
        int blocked = 0;
        OutboundConfirmations confirmations;
    };

    // Takes a callable that makes the task, not a running task. If the callable is a coroutine
    // lambda, its captures live in the closure and not in the coroutine frame, so the closure must
    // stay alive until the task has finished.
    void runInBackground(std::function<QCoro::Task<void>()> work);
    QCoro::Task<std::optional<OutboundPassReport>> pass(QString reason);
    // Without lease owners the lease carries the bare pass id, so nothing in it tells one instance
    // from another; that is why dispose then releases every lease.
    QString leaseOwner(const QString& passId) const { return leaseOwners_ ? leaseOwners_->ownerFor(passId) : passId; }
    // Releases the running operations whose lease owner `take` picks; the number released.
    QCoro::Task<int> releaseLeasesPicked(QString companyId, std::function<bool(const QString& owner)> take);
    QCoro::Task<void> onBackOnline();
    // The list arrives by value, so changes reach the caller only through the returned list.
    QCoro::Task<QList<OutboundOperation>> parkCycles(QList<OutboundOperation> operations, QDateTime now);
    QCoro::Task<Evaluation> evaluateAndPersist(QList<OutboundOperation> operations, QDateTime now);
    QCoro::Task<QHash<QString, OutboundOperation>> resolveHistoryParents(QList<OutboundOperation> operations);
    QCoro::Task<OutboundLaneOutcome> runProductLane(QString passId, QList<OutboundOperation> operations, SyncCancellationToken token);
    QCoro::Task<OutboundLaneOutcome> runEntityLane(QString passId, QList<OutboundOperation> operations, SyncCancellationToken token);
    QCoro::Task<OutboundLaneOutcome> runTransactionLane(QString passId, QList<OutboundOperation> operations, SyncCancellationToken token);
    // The outcome is a raw pointer into the caller's counters, so the caller must await this task
    // before that object goes out of scope. The operation is taken by value because a reference
    // could dangle once the coroutine suspends.
    QCoro::Task<void> sendEntity(OutboundOperation operation, OutboundLaneOutcome* outcome);
    QCoro::Task<void> sendTransaction(OutboundOperation operation, OutboundLaneOutcome* outcome);
    QCoro::Task<void> applySimpleResult(OutboundOperation operation, OutboundResult result, OutboundLaneOutcome* outcome,
                                        std::optional<QString> rawErrorJson = std::nullopt);
    QCoro::Task<void> failWithTransport(OutboundOperation operation, QString message, OutboundLaneOutcome* outcome);
    QCoro::Task<void> applyProductClassification(QList<OutboundProductLine> lines, ProductBatchClassification classification,
                                                 OutboundLaneOutcome* outcome);
    QCoro::Task<void> releaseClaims(QList<OutboundOperation> operations);
    QCoro::Task<QList<OutboundOperation>> unresolvedDependentsOf(OutboundOperation operation);
    QCoro::Task<void> retention(QString companyId, QDateTime now);
    OutboundPassReport buildReport(const QString& passId, const QDateTime& startedAt, const QDateTime& finishedAt,
                                   const QList<OutboundOperation>& unresolved) const;
    // An ordinary function, not a coroutine: it cannot suspend midway, which is what makes its
    // reference parameters sound.
    void publish(const OutboundPassReport& report, const Evaluation& evaluation, const QList<OutboundOperation>& unresolved);
    void scheduleDeadline(const QDateTime& finishedAt, const QList<OutboundOperation>& unresolved);
    void stopTimers();

    std::shared_ptr<SyncClock> clock_;
    CompanyIdProvider companyId_;
    std::shared_ptr<SyncConnectivity> connectivity_;
    std::shared_ptr<CustomerOutboundRepository> customers_;
    std::shared_ptr<OrderOutboundRepository> orders_;
    OrderRemoteDeletion deleteOrder_;
    std::shared_ptr<ProductImportOutboundRepository> productImports_;
    std::shared_ptr<ProductOutboundRepository> products_;
    std::shared_ptr<OutboundQueueRepository> queue_;
    OutboundRetryPolicy policy_;
    std::shared_ptr<const OutboundLeaseOwners> leaseOwners_;
    OutboundEngineSettings settings_;
    OutboundScheduler scheduler_;
    OutboundDependencyEvaluator evaluator_;
    OutboundResponseClassifier classifier_;
    OutboundGraphBuilder graphBuilder_;
    // A single permit, so one holder at a time.
    SyncSemaphore passLock_{1};

    // These flags are plain bools without a lock, so the engine has to stay on one thread.
    bool started_ = false;
    bool disposed_ = false;
    bool passRunning_ = false;
    bool wakePending_ = false;
    qint64 passCounter_ = 0;
    // Empty until a first time is recorded, which keeps "not yet" apart from any real date.
    std::optional<QDateTime> lastRetention_;
    SyncCancellationToken token_;
    // Both timers are null until created, so check them before use.
    QTimer* heartbeat_ = nullptr;
    QTimer* deadline_ = nullptr;
    std::optional<std::chrono::milliseconds> deadlineDelay_;
    // Optional because no subscription exists before start makes one.
    std::optional<Subscription> connectivitySubscription_;
    std::optional<Subscription> queueSubscription_;
    OutboundQueueSummary summary_;
    OutboundDependencyGraphSnapshot graph_;
    Listeners<OutboundQueueSummary> summaries_;
    Listeners<OutboundDependencyGraphSnapshot> graphs_;
    Listeners<OutboundEngineNotice> notices_;
    bool channelsClosed_ = false;
};

}  // namespace tovix
