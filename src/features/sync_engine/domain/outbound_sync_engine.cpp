/*
 * Sends the queued operations to the backend in passes and writes each outcome back to the queue.
 * A pass frees expired leases, settles which operations are ready, runs the product, entity and
 * transaction lanes, then publishes a report and sets a timer for the next retry. Queue changes,
 * connectivity, timers and user commands all end in wake(), and passLock_ lets one pass run at a
 * time. An operation is claimed under a lease before it is sent, and saving its outcome gives that
 * lease up. The owner calls start() once and dispose() at the end.
 */
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include "core/debugging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace tovix {

namespace {

const QString kOwner = QStringLiteral("OutboundSyncEngine: ");

// Runs work that nobody awaits. The coroutine frame owns both the engine reference and the
// function object: a lambda coroutine reads its captures from the closure, which must therefore
// outlive it. Exceptions are logged here because no caller is left to receive them.
QCoro::Task<void> guarded(std::shared_ptr<OutboundSyncEngine> keepAlive, std::function<QCoro::Task<void>()> work) {
    std::exception_ptr failure;
    try {
        auto running = work();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(kOwner + QStringLiteral("background work failed"), LogError(failure));
    keepAlive.reset();
}

bool isTransaction(OutboundOperationKind k) { return laneOf(k) == OutboundLane::transactions; }

}  // namespace

OutboundSyncEngine::OutboundSyncEngine(std::shared_ptr<SyncClock> clock, CompanyIdProvider companyId, std::shared_ptr<SyncConnectivity> connectivity,
                                       std::shared_ptr<CustomerOutboundRepository> customers, std::shared_ptr<OrderOutboundRepository> orders,
                                       OrderRemoteDeletion deleteOrder, std::shared_ptr<ProductImportOutboundRepository> productImports,
                                       std::shared_ptr<ProductOutboundRepository> products, std::shared_ptr<OutboundQueueRepository> queue,
                                       OutboundRetryPolicy policy, OutboundEngineSettings settings,
                                       std::shared_ptr<const OutboundLeaseOwners> leaseOwners)
    : clock_(std::move(clock)),
      companyId_(std::move(companyId)),
      connectivity_(std::move(connectivity)),
      customers_(std::move(customers)),
      orders_(std::move(orders)),
      deleteOrder_(std::move(deleteOrder)),
      productImports_(std::move(productImports)),
      products_(std::move(products)),
      queue_(std::move(queue)),
      policy_(std::move(policy)),
      leaseOwners_(std::move(leaseOwners)),
      settings_(settings),
      scheduler_(settings.productBatchSize) {}

// Only the timers are dropped here. Giving leases back needs awaits, which a destructor cannot do,
// so that is the work of dispose().
OutboundSyncEngine::~OutboundSyncEngine() { stopTimers(); }

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle. The engine must be owned by a shared_ptr, or nothing keeps it alive meanwhile.
void OutboundSyncEngine::runInBackground(std::function<QCoro::Task<void>()> work) {
    guarded(weak_from_this().lock(), std::move(work));
}

// Each timer is also the context object of its connection, so deleting it ends the callbacks that
// capture this.
void OutboundSyncEngine::stopTimers() {
    delete heartbeat_;
    heartbeat_ = nullptr;
    delete deadline_;
    deadline_ = nullptr;
    deadlineDelay_.reset();
}

// ---- lifecycle ----

QCoro::Task<void> OutboundSyncEngine::start() {
    if (started_ || disposed_) co_return;
    // Set before the first await, so a second start() during the lease work returns instead of
    // subscribing twice.
    started_ = true;
    if (leaseOwners_) {
        // A killed or crashed instance never hands its leases back: waiting them out would hold
        // its sales back for the whole lease.
        const QString company = companyId_ ? companyId_() : QString();
        // Copied into the lambdas so that the check does not depend on the member while the
        // release is suspended.
        auto owners = leaseOwners_;
        auto takeBack = [this, company, owners]() -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                auto releasing = releaseLeasesPicked(company, [owners](const QString& owner) { return owners->hasEnded(owner); });
                const int released = co_await std::move(releasing);
                if (released > 0) Log::i(kOwner + QStringLiteral("took back ") + QString::number(released) + QStringLiteral(" lease(s) of ended instances"));
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) Log::e(kOwner + QStringLiteral("taking back the leases of ended instances failed"), LogError(failure));
        };
        // Taken under the pass lock so that no pass of this engine claims operations while old
        // leases are being handed back. A failure is only logged, and start-up goes on.
        auto locked = passLock_.withPermit(takeBack);
        co_await std::move(locked);
        // dispose() may have run during the await. Going on would create a timer and subscriptions
        // after the clean-up that should have removed them.
        if (disposed_) co_return;
    }
    if (connectivity_) {
        connectivitySubscription_ = connectivity_->onChange([this](bool online) {
            // Only the change to online needs work. Going offline is noticed by the next pass,
            // which then sends nothing.
            if (!online || disposed_) return;
            runInBackground([this]() { return onBackOnline(); });
        });
    }
    queueSubscription_ = queue_->changes([this] { wake(QStringLiteral("queue changed")); });
    heartbeat_ = new QTimer();
    heartbeat_->setInterval(int(settings_.heartbeat.count()));
    QObject::connect(heartbeat_, &QTimer::timeout, heartbeat_, [this] { wake(QStringLiteral("heartbeat")); });
    heartbeat_->start();
    // Runs after the subscriptions are in place, so a change that arrives during this first pass
    // is kept as a pending wake.
    auto first = runPass();
    co_await std::move(first);
}

// Requests a pass without waiting for it. Before start() and after dispose() it does nothing, so a
// command given too early is saved to the queue and picked up by the first pass. Three wakes
// during one pass lead to a single pass after it, not three.
void OutboundSyncEngine::wake(QString reason) {
    if (!started_ || disposed_) return;
    if (passRunning_) {
        wakePending_ = true;
        return;
    }
    runInBackground([this, reason]() -> QCoro::Task<void> {
        auto running = runPass(reason);
        co_await std::move(running);
    });
}

// The order matters. disposed_ keeps new passes out, the token asks running lanes to stop before
// their next claim or batch, and the lease release then queues behind the running pass, so
// outcomes still being saved are not overtaken.
QCoro::Task<void> OutboundSyncEngine::dispose() {
    if (disposed_) co_return;
    disposed_ = true;
    token_.cancel();
    stopTimers();
    connectivitySubscription_.reset();
    queueSubscription_.reset();
    const QString company = companyId_ ? companyId_() : QString();
    auto release = [this, company]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (!company.isEmpty() && leaseOwners_) {
                // Only this instance's leases: another instance on the same files may be sending.
                auto owners = leaseOwners_;
                auto releasing = releaseLeasesPicked(
                    company, [owners](const QString& owner) { return owners->isOwn(owner) || owners->hasEnded(owner); });
                co_await std::move(releasing);
            } else if (!company.isEmpty()) {
                // Without lease owners, this instance's leases cannot be told from those of
                // others, so the release goes by company.
                auto releasing = queue_->releaseExpiredLeases(company, clock_->nowUtc(), true);
                co_await std::move(releasing);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::e(kOwner + QStringLiteral("releasing leases on dispose failed"), LogError(failure));
    };
    auto locked = passLock_.withPermit(release);
    co_await std::move(locked);
    // Closed only after the lock has been held, so a pass that was still finishing could publish
    // its last summary and graph.
    channelsClosed_ = true;
    summaries_ = {};
    graphs_ = {};
    notices_ = {};
}

// Looks at the unresolved operations to learn which owners hold leases, lets the predicate choose
// among those names and releases by owner. An operation that is not running, or has no owner, adds
// no name. Returns the number the queue reports, or 0 without a company.
QCoro::Task<int> OutboundSyncEngine::releaseLeasesPicked(QString companyId, std::function<bool(const QString& owner)> take) {
    if (companyId.isEmpty()) co_return 0;
    auto loading = queue_->loadUnresolved(companyId);
    const auto unresolved = co_await std::move(loading);
    QSet<QString> owners;
    for (const auto& op : unresolved) {
        if (op.status == OutboundOperationStatus::running && op.leaseOwner && take(*op.leaseOwner)) owners.insert(*op.leaseOwner);
    }
    auto releasing = queue_->releaseLeasesOf(companyId, clock_->nowUtc(), owners);
    const int released = co_await std::move(releasing);
    co_return released;
}

// ---- streams ----

Subscription OutboundSyncEngine::summary(std::function<void(const OutboundQueueSummary&)> fn) {
    // The last value is delivered at once, so a new view need not wait for the next pass. This
    // also happens once the channels are closed, but then no subscription follows.
    fn(summary_);
    if (channelsClosed_) return {};
    return summaries_.subscribe(std::move(fn));
}

Subscription OutboundSyncEngine::dependencyGraph(std::function<void(const OutboundDependencyGraphSnapshot&)> fn) {
    fn(graph_);
    if (channelsClosed_) return {};
    return graphs_.subscribe(std::move(fn));
}

Subscription OutboundSyncEngine::notices(std::function<void(const OutboundEngineNotice&)> fn) {
    // Nothing is replayed here: notices tell of single events, and one raised before the
    // subscription is not delivered later.
    if (channelsClosed_) return {};
    return notices_.subscribe(std::move(fn));
}

// ---- the pass ----

QCoro::Task<std::optional<OutboundPassReport>> OutboundSyncEngine::runPass(QString reason) {
    if (disposed_) co_return std::nullopt;
    // The body handed to the lock returns no value, so the report travels through this shared
    // slot. It stays empty when the pass failed, was disposed or had no company.
    auto result = std::make_shared<std::optional<OutboundPassReport>>();
    auto body = [this, reason, result]() -> QCoro::Task<void> {
        auto running = pass(reason);
        auto report = co_await std::move(running);
        *result = report;
    };
    auto locked = passLock_.withPermit(body);
    co_await std::move(locked);
    std::optional<OutboundPassReport> out = *result;
    co_return out;
}

QCoro::Task<std::optional<OutboundPassReport>> OutboundSyncEngine::pass(QString reason) {
    // Checked again because dispose() may have come while this call waited for the lock.
    if (disposed_) co_return std::nullopt;
    // From here until the end of the pass, wake() only sets wakePending_.
    passRunning_ = true;
    // A fresh token for each pass, as a cancelled one would stop the lanes of the next.
    token_ = SyncCancellationToken();
    const SyncCancellationToken token = token_;
    ++passCounter_;
    const QString passId = QStringLiteral("outbound-") + QString::number(passCounter_);
    const QDateTime startedAt = clock_->nowUtc();
    // Read once for the whole pass. The senders ask the provider again for each operation and turn
    // back work of another company.
    const QString company = companyId_ ? companyId_() : QString();
    std::optional<OutboundPassReport> report;
    std::exception_ptr failure;
    if (!company.isEmpty()) {
        try {
            // Comes before the load so that operations freed from an expired lease can take part
            // in this pass.
            auto releasing = queue_->releaseExpiredLeases(company, startedAt);
            co_await std::move(releasing);
            auto loading = queue_->loadSchedulable(company);
            auto schedulable = co_await std::move(loading);
            // Cycle members wait on each other and could never become ready, so they are taken out
            // before readiness is judged.
            auto parking = parkCycles(schedulable, startedAt);
            auto considered = co_await std::move(parking);
            // Runs offline as well, so blocked and dangling states are stored and published even
            // when nothing can be sent.
            auto evaluating = evaluateAndPersist(considered, startedAt);
            Evaluation evaluation = co_await std::move(evaluating);
            int consideredCount = int(considered.size());
            OutboundLaneOutcome total;
            // Without a connectivity source the engine counts as offline and sends nothing.
            if (connectivity_ && connectivity_->isOnline() && !token.isCancelled()) {
                QList<OutboundOperation> productOps;
                QList<OutboundOperation> due;
                for (const auto& op : evaluation.ready) {
                    // Ready means the dependencies are met, due means the retry time has come. An
                    // operation needs both to be sent.
                    if (!policy_.isDue(op, startedAt)) continue;
                    due.push_back(op);
                    if (op.kind == OutboundOperationKind::productCreate) productOps.push_back(op);
                }
                auto birthsLoading = queue_->historyRootBirths(company);
                const auto births = co_await std::move(birthsLoading);
                // QCoro tasks start when called, so all three lanes are under way before the first
                // is awaited. Their requests overlap, while the work within one lane stays
                // sequential.
                auto productLane = runProductLane(passId, productOps, token);
                auto entityLane = runEntityLane(passId, scheduler_.orderEntities(due), token);
                auto transactionLane = runTransactionLane(passId, scheduler_.orderTransactions(due, births), token);
                const auto productOutcome = co_await std::move(productLane);
                const auto entityOutcome = co_await std::move(entityLane);
                const auto transactionOutcome = co_await std::move(transactionLane);
                total += productOutcome;
                total += entityOutcome;
                total += transactionOutcome;

                // The lanes may have just confirmed what a transaction was waiting for. An order
                // blocked on a new customer is not in the first list; once the customer is
                // created, the evaluation below finds it ready and it leaves in this pass.
                // followUpRuns bounds the rounds, and a round with nothing due or nothing claimed
                // ends them early.
                for (int runs = 0; !token.isCancelled() && runs < settings_.followUpRuns; ++runs) {
                    auto reloading = queue_->loadSchedulable(company);
                    auto again = co_await std::move(reloading);
                    const QDateTime now = clock_->nowUtc();
                    auto reevaluating = evaluateAndPersist(again, now);
                    auto reevaluated = co_await std::move(reevaluating);
                    evaluation = reevaluated;
                    // The report describes the latest evaluation, so this replaces the earlier
                    // count, while the totals of sent work add up over the rounds.
                    consideredCount = int(again.size());
                    QList<OutboundOperation> txs;
                    for (const auto& op : evaluation.ready)
                        if (isTransaction(op.kind) && policy_.isDue(op, now)) txs.push_back(op);
                    txs = scheduler_.orderTransactions(txs, births);
                    if (txs.isEmpty()) break;
                    auto followUp = runTransactionLane(passId, txs, token);
                    const auto outcome = co_await std::move(followUp);
                    if (outcome.sent == 0) break;
                    total += outcome;
                }
            }
            const QDateTime finishedAt = clock_->nowUtc();
            // Loaded after the lanes so that the report, the graph and the deadline reflect the
            // outcomes just saved.
            auto unresolvedLoading = queue_->loadUnresolved(company);
            const auto unresolved = co_await std::move(unresolvedLoading);
            auto retaining = retention(company, finishedAt);
            co_await std::move(retaining);
            OutboundPassReport r = buildReport(passId, startedAt, finishedAt, unresolved);
            r.considered = consideredCount;
            r.blocked = evaluation.blocked;
            r.sent = total.sent;
            r.ok = total.ok;
            r.retry = total.retry;
            r.parked = total.parked;
            publish(r, evaluation, unresolved);
            scheduleDeadline(finishedAt, unresolved);
            report = r;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A failed pass publishes nothing and leaves any earlier deadline timer as it was. The
    // heartbeat or another wake brings the next attempt.
    if (failure) {
        report.reset();
        Log::e(kOwner + QStringLiteral("pass ") + passId + QStringLiteral(" failed [reason=") + reason + QLatin1Char(']'), LogError(failure));
    }
    passRunning_ = false;
    // Also reached after a failure, since the exception was caught above. The new pass is started
    // while this one still holds the lock, so it waits there until this one has ended.
    if (wakePending_ && !disposed_) {
        wakePending_ = false;
        runInBackground([this]() -> QCoro::Task<void> {
            auto running = runPass(QStringLiteral("coalesced wake"));
            co_await std::move(running);
        });
    }
    co_return report;
}

// Summarises the unresolved operations as of finishedAt. The counters of the pass itself, such as
// sent and blocked, are filled in by pass().
OutboundPassReport OutboundSyncEngine::buildReport(const QString& passId, const QDateTime& startedAt, const QDateTime& finishedAt,
                                                   const QList<OutboundOperation>& unresolved) const {
    OutboundPassReport r;
    r.passId = passId;
    r.startedAtUtc = startedAt;
    r.finishedAtUtc = finishedAt;
    for (const auto& op : unresolved) {
        r.unresolvedByKind[op.kind] += 1;
        r.unresolvedByStatus[op.status] += 1;
        if (op.needsAttention(finishedAt)) r.needsAttentionCount += 1;
        // Whole seconds: an age of 90,500 ms gives 90. With no unresolved operations the oldest
        // age stays unset.
        const qint64 age = op.createdAtUtc.msecsTo(finishedAt) / 1000;
        if (!r.oldestAgeSeconds || age > *r.oldestAgeSeconds) r.oldestAgeSeconds = age;
        // Only a warning for the log, repeated in each pass. The operation keeps its status and
        // its retries.
        if (op.attemptCount >= 200)
            Log::w(kOwner + QStringLiteral("suspectedPoisonPill [operationId=") + op.operationId + QStringLiteral(", kind=") + outboundKindName(op.kind) +
                   QStringLiteral(", attempts=") + QString::number(op.attemptCount) + QLatin1Char(']'));
    }
    return r;
}

// The members are updated first, so whoever subscribes later gets these values at once. Listeners
// receive copies, which stay unchanged even if the members are replaced while they are being
// notified.
void OutboundSyncEngine::publish(const OutboundPassReport& report, const Evaluation& evaluation, const QList<OutboundOperation>& unresolved) {
    summary_ = OutboundQueueSummary::fromReport(report);
    graph_ = graphBuilder_.build(evaluation.confirmations, report.finishedAtUtc, unresolved, evaluation.readiness);
    if (!channelsClosed_) {
        const auto s = summary_;
        const auto g = graph_;
        summaries_.notify(s);
        graphs_.notify(g);
    }
    Log::i(kOwner + report.text());
}

// Sets one timer for the earliest retry still ahead. If a pass ends at 12:00:00 with retries at
// 12:00:30 and 12:10:00, it fires after 30 seconds.
void OutboundSyncEngine::scheduleDeadline(const QDateTime& finishedAt, const QList<OutboundOperation>& unresolved) {
    delete deadline_;
    deadline_ = nullptr;
    deadlineDelay_.reset();
    if (disposed_) return;
    const QDateTime cap = finishedAt.addMSecs(settings_.deadlineCap.count());
    std::optional<QDateTime> earliest;
    for (const auto& op : unresolved) {
        if (!op.nextAttemptAtUtc) continue;
        // A retry beyond the cap wakes the engine at the cap. That pass finds the operation not
        // yet due and sets the timer again, so long waits are covered in steps.
        const QDateTime at = std::min(*op.nextAttemptAtUtc, cap);
        // Retry times already past set no timer, because a delay of zero or less would start
        // passes back to back.
        if (at <= finishedAt) continue;
        if (!earliest || at < *earliest) earliest = at;
    }
    if (!earliest) return;
    deadlineDelay_ = std::chrono::milliseconds(finishedAt.msecsTo(*earliest));
    deadline_ = new QTimer();
    deadline_->setSingleShot(true);
    QObject::connect(deadline_, &QTimer::timeout, deadline_, [this] { wake(QStringLiteral("backoff deadline")); });
    deadline_->start(int(deadlineDelay_->count()));
}

// Deletes old finished operations, at most once per retentionEvery. A failure is logged and does
// not fail the pass.
QCoro::Task<void> OutboundSyncEngine::retention(QString companyId, QDateTime now) {
    if (lastRetention_ && lastRetention_->msecsTo(now) < settings_.retentionEvery.count()) co_return;
    // Noted before the purge, so a failing purge is also not tried again until the interval has
    // gone by.
    lastRetention_ = now;
    std::exception_ptr failure;
    try {
        auto purging = queue_->purgeTerminalBefore(companyId, now.addMSecs(-settings_.retention.count()));
        co_await std::move(purging);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) Log::e(kOwner + QStringLiteral("retention failed"), LogError(failure));
}

// ---- dependencies ----

QCoro::Task<QList<OutboundOperation>> OutboundSyncEngine::parkCycles(QList<OutboundOperation> operations, QDateTime now) {
    // Returns the operations that may go on to evaluation. With no cycle the list comes back
    // unchanged and nothing is written.
    const QStringList cycle = evaluator_.findCycles(operations);
    if (cycle.isEmpty()) co_return operations;
    Log::e(kOwner + QStringLiteral("dependency cycle among ") + cycle.join(QStringLiteral(", ")));
    const QSet<QString> members(cycle.begin(), cycle.end());
    QList<OutboundOperation> parked;
    QList<OutboundOperation> rest;
    for (const auto& op : operations) {
        if (members.contains(op.operationId)) {
            // The members are failed for good, without lease or next attempt. Operations that
            // merely wait on a member are not changed here.
            parked.push_back(op.copyWith({.status = OutboundOperationStatus::failedPermanent,
                                          .lastErrorCode = QStringLiteral("dependency_cycle"),
                                          .lastErrorMessage = QStringLiteral("the operation takes part in a dependency cycle"),
                                          .updatedAtUtc = now,
                                          .clearNextAttempt = true,
                                          .clearLease = true}));
        } else {
            rest.push_back(op);
        }
    }
    auto saving = queue_->saveAll(parked);
    co_await std::move(saving);
    co_return rest;
}

// Builds the lookup by id that the evaluation needs. An operation may wait on one that is not in
// the schedulable list, so those are fetched separately. An id the queue no longer finds is absent
// from the result.
QCoro::Task<QHash<QString, OutboundOperation>> OutboundSyncEngine::resolveHistoryParents(QList<OutboundOperation> operations) {
    QHash<QString, OutboundOperation> byId;
    for (const auto& op : operations) byId.insert(op.operationId, op);
    QSet<QString> missing;
    for (const auto& op : operations)
        for (const auto& dep : op.dependencies)
            if (const auto* o = dep.asOperation(); o && !byId.contains(o->operationId)) missing.insert(o->operationId);
    if (!missing.isEmpty()) {
        auto loading = queue_->loadByIds(missing);
        const auto found = co_await std::move(loading);
        for (const auto& op : found) byId.insert(op.operationId, op);
    }
    co_return byId;
}

// Judges each operation against its dependencies, saves the statuses that changed and returns the
// ready ones. The caller must use the returned list, as the one passed in still carries the old
// statuses.
QCoro::Task<OutboundSyncEngine::Evaluation> OutboundSyncEngine::evaluateAndPersist(QList<OutboundOperation> operations, QDateTime now) {
    QList<EntityExistsDependency> entities;
    for (const auto& op : operations)
        for (const auto& dep : op.dependencies)
            if (const auto* e = dep.asEntity()) entities.push_back(*e);
    Evaluation out;
    if (!entities.isEmpty()) {
        // Asked once for all operations together, not once for each dependency.
        auto asking = queue_->entityConfirmations(entities);
        auto confirmations = co_await std::move(asking);
        out.confirmations = confirmations;
    }
    auto resolving = resolveHistoryParents(operations);
    auto awaited = co_await std::move(resolving);
    OutboundDependencySnapshot snapshot{out.confirmations, awaited};
    out.readiness = evaluator_.evaluateAll(operations, snapshot);
    QList<OutboundOperation> changed;
    for (const auto& op : operations) {
        const auto& r = out.readiness[op.operationId];
        // Tested first: a dependency whose row is gone cannot be met by waiting, so the operation
        // fails for good instead of staying blocked.
        if (r.isDangling) {
            changed.push_back(op.copyWith({.status = OutboundOperationStatus::failedPermanent,
                                           .lastErrorCode = QStringLiteral("dangling_source"),
                                           .lastErrorMessage = QStringLiteral("a row this operation depends on no longer exists"),
                                           .updatedAtUtc = now,
                                           .clearNextAttempt = true,
                                           .clearLease = true}));
        } else if (r.isReady()) {
            // Only a blocked operation has to change status here. One that waits for a retry stays
            // as it is, and its due time is checked by the caller.
            if (op.status == OutboundOperationStatus::blocked) {
                auto next = op.copyWith({.status = OutboundOperationStatus::pending, .updatedAtUtc = now});
                changed.push_back(next);
                out.ready.push_back(next);
            } else {
                out.ready.push_back(op);
            }
        } else {
            // Counts all operations that are held back, while the write below is limited to those
            // not yet marked as blocked.
            out.blocked += 1;
            if (op.status != OutboundOperationStatus::blocked)
                changed.push_back(op.copyWith({.status = OutboundOperationStatus::blocked, .updatedAtUtc = now}));
        }
    }
    if (!changed.isEmpty()) {
        auto saving = queue_->saveAll(changed);
        co_await std::move(saving);
    }
    co_return out;
}

// ---- lanes ----

QCoro::Task<OutboundLaneOutcome> OutboundSyncEngine::runEntityLane(QString passId, QList<OutboundOperation> operations, SyncCancellationToken token) {
    // Sends one operation after another, in the order given. A failure is recorded on its own
    // operation and the loop goes on with the next.
    OutboundLaneOutcome outcome;
    for (const auto& candidate : operations) {
        // Checked before the claim, so a cancelled lane does not leave a claimed operation unsent.
        if (token.isCancelled()) break;
        auto claiming = queue_->claim(settings_.lease, clock_->nowUtc(), candidate.operationId, leaseOwner(passId));
        auto claimed = co_await std::move(claiming);
        // An empty answer means the claim was not granted, so the operation is neither sent nor
        // counted.
        if (!claimed) continue;
        // Counts granted claims, including operations that are then refused by validation or
        // returned to their company.
        outcome.sent += 1;
        std::exception_ptr failure;
        try {
            auto sending = sendEntity(*claimed, &outcome);
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        // The language forbids co_await inside a catch handler, so the exception is kept and
        // handled here. Without this save the operation would stay running until its lease ran
        // out.
        if (failure) {
            Log::e(kOwner + QStringLiteral("entity lane failed on ") + claimed->operationId, LogError(failure));
            auto failing = failWithTransport(*claimed, NetworkLogSanitizer::safeError(failure), &outcome);
            co_await std::move(failing);
        }
    }
    co_return outcome;
}

// Sends the claimed operation by its kind and saves the result. Each path through the switch
// either saves a new state or throws, and a throw is turned into a failure by the lane.
QCoro::Task<void> OutboundSyncEngine::sendEntity(OutboundOperation op, OutboundLaneOutcome* outcome) {
    if (op.companyId != (companyId_ ? companyId_() : QString())) {
        // Signed into another company since the pass began: the work waits for its own company.
        auto saving = queue_->save(op.copyWith({.status = OutboundOperationStatus::pending, .updatedAtUtc = clock_->nowUtc(), .clearLease = true}));
        co_await std::move(saving);
        co_return;
    }
    switch (op.kind) {
    case OutboundOperationKind::productImportAccept: {
        auto validating = productImports_->validate(op);
        const auto refusal = co_await std::move(validating);
        // A refusal by the local check is stored as a failure without any request to the backend.
        if (refusal) {
            outcome->parked += 1;
            auto saving = queue_->save(policy_.applyFailure(*refusal, clock_->nowUtc(), op));
            co_await std::move(saving);
            co_return;
        }
        auto sending = productImports_->sendAccept(op);
        const auto result = co_await std::move(sending);
        auto applying = applySimpleResult(op, result, outcome);
        co_await std::move(applying);
        co_return;
    }
    case OutboundOperationKind::eposLogUpload: {
        // Log uploads go through the order repository and get the order classification, but
        // without a validation step before them.
        auto sending = orders_->uploadEposLog(op);
        const auto answer = co_await std::move(sending);
        const auto cls = classifier_.classifyOrder(answer);
        auto applying = applySimpleResult(op, cls.result, outcome);
        co_await std::move(applying);
        co_return;
    }
    case OutboundOperationKind::customerCreate: {
        auto validating = customers_->validate(op);
        const auto refusal = co_await std::move(validating);
        if (refusal) {
            outcome->parked += 1;
            auto saving = queue_->save(policy_.applyFailure(*refusal, clock_->nowUtc(), op));
            co_await std::move(saving);
            co_return;
        }
        auto sending = customers_->sendCreate(op);
        const auto result = co_await std::move(sending);
        auto applying = applySimpleResult(op, result, outcome);
        co_await std::move(applying);
        co_return;
    }
    // Kinds of the other lanes do not belong here. The lane catches this and stores it as a failed
    // attempt.
    default: throw std::logic_error(outboundKindName(op.kind).toStdString() + " is not an entity");
    }
}

QCoro::Task<OutboundLaneOutcome> OutboundSyncEngine::runTransactionLane(QString passId, QList<OutboundOperation> operations,
                                                                        SyncCancellationToken token) {
    OutboundLaneOutcome outcome;
    // One at a time, because the scheduler's order follows the birth of each history and its
    // sequence. Sending in parallel would lose that order.
    for (const auto& candidate : operations) {
        if (token.isCancelled()) break;
        auto claiming = queue_->claim(settings_.lease, clock_->nowUtc(), candidate.operationId, leaseOwner(passId));
        auto claimed = co_await std::move(claiming);
        if (!claimed) continue;
        outcome.sent += 1;
        std::exception_ptr failure;
        try {
            auto sending = sendTransaction(*claimed, &outcome);
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::e(kOwner + QStringLiteral("transaction lane failed on ") + claimed->operationId, LogError(failure));
            auto failing = failWithTransport(*claimed, NetworkLogSanitizer::safeError(failure), &outcome);
            co_await std::move(failing);
        }
    }
    co_return outcome;
}

// Validates, sends and classifies one order operation. Edits get an extra check against the stored
// row before the answer is applied, since the order may have changed while the request was out.
QCoro::Task<void> OutboundSyncEngine::sendTransaction(OutboundOperation op, OutboundLaneOutcome* outcome) {
    if (op.companyId != (companyId_ ? companyId_() : QString())) {
        auto saving = queue_->save(op.copyWith({.status = OutboundOperationStatus::pending, .updatedAtUtc = clock_->nowUtc(), .clearLease = true}));
        co_await std::move(saving);
        co_return;
    }
    auto validating = orders_->validate(op);
    const auto refusal = co_await std::move(validating);
    if (refusal) {
        outcome->parked += 1;
        auto saving = queue_->save(policy_.applyFailure(*refusal, clock_->nowUtc(), op));
        co_await std::move(saving);
        co_return;
    }
    OrderOfflineResult answer;
    if (op.kind == OutboundOperationKind::orderCreate) {
        auto sending = orders_->sendCreate(op);
        answer = co_await std::move(sending);
    } else if (op.kind == OutboundOperationKind::orderEdit) {
        auto sending = orders_->sendEdit(op);
        answer = co_await std::move(sending);
    } else if (op.kind == OutboundOperationKind::orderDelete) {
        // An unset deletion callback throws, which the lane stores as a failed attempt, so the
        // delete stays in the queue.
        if (!deleteOrder_) throw std::logic_error("no remote deletion of orders");
        auto sending = deleteOrder_(op.entityId);
        answer = co_await std::move(sending);
    } else {
        throw std::logic_error(outboundKindName(op.kind).toStdString() + " is not a transaction");
    }
    const QDateTime now = clock_->nowUtc();
    // How long this operation has been failing while online, for the classifier to weigh. Failing
    // since 12:00:00 and answered at 12:00:45 gives 45,000 ms; without a recorded start it is 0.
    const auto failingFor = std::chrono::milliseconds(op.onlineFailureSinceUtc ? op.onlineFailureSinceUtc->msecsTo(now) : 0);
    const auto cls = classifier_.classifyOrder(answer, failingFor);
    if (op.kind == OutboundOperationKind::orderEdit) {
        // op is the copy made at the claim, so the stored row must be read again to notice a
        // change.
        auto rereading = queue_->byId(op.operationId);
        const auto stored = co_await std::move(rereading);
        if (stored && stored->sourceRevision != op.sourceRevision) {
            Log::i(kOwner + op.operationId + QStringLiteral(" landed over a row that changed under it — the newer version goes out on the next pass"));
            // The answer belongs to the older revision, so it is not applied, whether success or
            // refusal. The stored row is the base of the save because op would overwrite the newer
            // revision. The attempt is counted, but backoff, error and correlation id start
            // afresh.
            auto saving = queue_->save(stored->copyWith({.status = OutboundOperationStatus::pending,
                                                         .attemptCount = stored->attemptCount + 1,
                                                         .backoffAttempt = 0,
                                                         .updatedAtUtc = clock_->nowUtc(),
                                                         .clearNextAttempt = true,
                                                         .clearLease = true,
                                                         .clearCorrelationId = true,
                                                         .clearError = true}));
            co_await std::move(saving);
            co_return;
        }
    }
    // Only raises a notice. The refusal itself is still stored by applySimpleResult() at the end.
    if (cls.unknownCustomer) {
        Log::e(kOwner + QStringLiteral("the backend refused order ") + op.entityId +
               QStringLiteral(" over an unknown customer — the entityExists(customer) edge was not built"));
        if (!channelsClosed_) notices_.notify(OutboundEngineNotice{OutboundInvariantViolationNotice{}});
    }
    if (cls.historyClosed) {
        auto asking = orders_->shiftOf(op);
        const auto shift = co_await std::move(asking);
        // The channels are tested after the await, as they may have been closed during it. Without
        // a shift there is nothing to report.
        if (shift && !channelsClosed_) notices_.notify(OutboundEngineNotice{OutboundHistoryClosedNotice{*shift}});
    }
    auto applying = applySimpleResult(op, cls.result, outcome, cls.rawErrorJson);
    co_await std::move(applying);
}

// Prepares all products first, then claims and sends them batch by batch. Refused lines and
// duplicates are settled without being claimed or sent.
QCoro::Task<OutboundLaneOutcome> OutboundSyncEngine::runProductLane(QString passId, QList<OutboundOperation> operations, SyncCancellationToken token) {
    OutboundLaneOutcome outcome;
    if (operations.isEmpty()) co_return outcome;
    std::exception_ptr failure;
    try {
        auto preparing = products_->prepare(operations);
        const auto preparation = co_await std::move(preparing);
        for (const auto& op : operations) {
            const auto it = preparation.refused.constFind(op.operationId);
            if (it == preparation.refused.cend()) continue;
            outcome.parked += 1;
            auto saving = queue_->save(policy_.applyFailure(*it, clock_->nowUtc(), op));
            co_await std::move(saving);
        }
        const auto plans = scheduler_.planProductBatches(preparation.lines);
        // Given to each line that shares its SKU and barcode, the oldest included, so none of them
        // is sent as the rightful one.
        const OutboundError duplicate{OutboundFailureClass::terminal, QStringLiteral("local_duplicate_sku_barcode"),
                                      QStringLiteral("another local product already carries this SKU and barcode"), std::nullopt, std::nullopt};
        // A break inside the batch loop leaves only that loop, so this flag ends the loop over the
        // plans too.
        bool stop = false;
        for (const auto& [key, plan] : plans) {
            for (const auto& line : plan.heldOut) {
                auto saving = queue_->save(policy_.applyFailure(duplicate, clock_->nowUtc(), line.operation));
                co_await std::move(saving);
            }
            for (const auto& batch : plan.batches) {
                if (token.isCancelled()) {
                    stop = true;
                    break;
                }
                QList<OutboundProductLine> claimedLines;
                // Lines are claimed singly, and those not granted or of another company drop out.
                // A planned batch of 100 with 3 such lines goes out with 97, and the gap is not
                // filled.
                for (const auto& line : batch) {
                    auto claiming = queue_->claim(settings_.lease, clock_->nowUtc(), line.operation.operationId, leaseOwner(passId));
                    auto claimed = co_await std::move(claiming);
                    if (!claimed) continue;
                    if (claimed->companyId != (companyId_ ? companyId_() : QString())) {
                        auto saving = queue_->save(
                            claimed->copyWith({.status = OutboundOperationStatus::pending, .updatedAtUtc = clock_->nowUtc(), .clearLease = true}));
                        co_await std::move(saving);
                        continue;
                    }
                    // The planned line holds the operation as it was before the claim. It is
                    // replaced by the claimed one, so that the later save builds on the current
                    // state.
                    OutboundProductLine l = line;
                    l.operation = *claimed;
                    claimedLines.push_back(l);
                }
                if (claimedLines.isEmpty()) continue;
                // Counts products, not requests.
                outcome.sent += int(claimedLines.size());
                auto sending = products_->send(claimedLines);
                const auto answer = co_await std::move(sending);
                auto applying = applyProductClassification(claimedLines, classifier_.classifyProductBatch(answer, claimedLines), &outcome);
                co_await std::move(applying);
            }
            if (stop) break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // One exception ends the whole lane, including groups not yet reached. Whatever is still
    // claimed is handed back, so the products need not wait for their leases to expire.
    if (failure) {
        Log::e(kOwner + QStringLiteral("product lane failed"), LogError(failure));
        auto releasing = releaseClaims(operations);
        co_await std::move(releasing);
    }
    co_return outcome;
}

// Matches the outcomes to the sent lines by operation id, as one answer covers the whole batch. An
// outcome for an id that was not sent is skipped.
QCoro::Task<void> OutboundSyncEngine::applyProductClassification(QList<OutboundProductLine> lines, ProductBatchClassification classification,
                                                                 OutboundLaneOutcome* outcome) {
    QHash<QString, OutboundOperation> sent;
    for (const auto& l : lines) sent.insert(l.operation.operationId, l.operation);
    for (const auto& o : classification.outcomes) {
        const auto it = sent.constFind(o.operationId);
        if (it == sent.cend()) continue;
        const QDateTime now = clock_->nowUtc();
        OutboundOperation next;
        switch (o.verdict) {
        case ProductSyncVerdict::synced:
            outcome->ok += 1;
            next = policy_.applySuccess(now, *it);
            break;
        // Both verdicts need a person to decide, so they count as parked. The stand-by error fills
        // in when the answer gives no reason.
        case ProductSyncVerdict::conflict:
        case ProductSyncVerdict::terminal:
            outcome->parked += 1;
            next = policy_.applyFailure(o.error.value_or(OutboundError{OutboundFailureClass::terminal, QStringLiteral("unknown_response"),
                                                                       QStringLiteral("the import refused this row without a stated reason"),
                                                                       std::nullopt, std::nullopt}),
                                        now, *it);
            break;
        // A retry without a stated error is treated as having had no network.
        case ProductSyncVerdict::retry:
            outcome->retry += 1;
            next = policy_.applyFailure(
                o.error.value_or(OutboundError{OutboundFailureClass::offline, QStringLiteral("no_network"), QStringLiteral("no network"), std::nullopt, std::nullopt}),
                now, *it);
            break;
        // Goes back to pending with no wait, and counts neither as success, retry nor parked. The
        // backoff counters stay as they were.
        case ProductSyncVerdict::requeue:
            next = it->copyWith(
                {.status = OutboundOperationStatus::pending, .updatedAtUtc = now, .clearNextAttempt = true, .clearLease = true, .clearCorrelationId = true});
            break;
        }
        auto saving = queue_->save(next);
        co_await std::move(saving);
    }
}

// Reads the stored rows again, because the list passed in predates the claims and does not show
// which were granted.
QCoro::Task<void> OutboundSyncEngine::releaseClaims(QList<OutboundOperation> operations) {
    QSet<QString> ids;
    for (const auto& op : operations) ids.insert(op.operationId);
    auto loading = queue_->loadByIds(ids);
    const auto stored = co_await std::move(loading);
    QList<OutboundOperation> released;
    const QDateTime now = clock_->nowUtc();
    // Operations whose outcome was saved before the failure are no longer running and keep that
    // outcome.
    for (const auto& op : stored)
        if (op.status == OutboundOperationStatus::running)
            released.push_back(op.copyWith({.status = OutboundOperationStatus::pending, .updatedAtUtc = now, .clearLease = true}));
    if (!released.isEmpty()) {
        auto saving = queue_->saveAll(released);
        co_await std::move(saving);
    }
}

// Turns one send result into the next stored state, with the policy deciding the status and the
// retry time. The counters here serve the report only.
QCoro::Task<void> OutboundSyncEngine::applySimpleResult(OutboundOperation op, OutboundResult result, OutboundLaneOutcome* outcome,
                                                        std::optional<QString> rawErrorJson) {
    const QDateTime now = clock_->nowUtc();
    OutboundOperation next;
    if (result.isSuccess()) {
        outcome->ok += 1;
        next = policy_.applySuccess(now, op);
    } else {
        const OutboundError& error = *result.error();
        // A failure classed as offline raises neither counter, so ok, retry and parked together
        // may be less than sent.
        if (error.failureClass == OutboundFailureClass::terminal) outcome->parked += 1;
        if (error.failureClass == OutboundFailureClass::retryable || error.failureClass == OutboundFailureClass::unknownOutcome) outcome->retry += 1;
        next = policy_.applyFailure(error, now, op);
        // The raw error is kept beside the classified one for failures other than offline.
        if (rawErrorJson && error.failureClass != OutboundFailureClass::offline) next = next.copyWith({.lastErrorData = *rawErrorJson});
    }
    auto saving = queue_->save(next);
    co_await std::move(saving);
}

// The exception may have come after the request reached the backend, so the outcome is recorded as
// unknown rather than refused.
QCoro::Task<void> OutboundSyncEngine::failWithTransport(OutboundOperation op, QString message, OutboundLaneOutcome* outcome) {
    outcome->retry += 1;
    const OutboundError error{OutboundFailureClass::unknownOutcome, QStringLiteral("transport"), message, std::nullopt, std::nullopt};
    auto saving = queue_->save(policy_.applyFailure(error, clock_->nowUtc(), op));
    co_await std::move(saving);
}

// ---- connectivity and commands ----

QCoro::Task<void> OutboundSyncEngine::onBackOnline() {
    // Waits that built up while offline say nothing about the backend now. Clearing them makes the
    // operations due at once instead of at their old retry time.
    const QDateTime now = clock_->nowUtc();
    const QString company = companyId_ ? companyId_() : QString();
    if (!company.isEmpty()) {
        auto loading = queue_->loadSchedulable(company);
        const auto schedulable = co_await std::move(loading);
        QList<OutboundOperation> reset;
        for (const auto& op : schedulable)
            if (op.backoffAttempt >= 1 || op.nextAttemptAtUtc) reset.push_back(policy_.resetBackoff(now, op, false));
        if (!reset.isEmpty()) {
            auto saving = queue_->saveAll(reset);
            co_await std::move(saving);
        }
    }
    // Wakes even when nothing was reset, since operations that never tried may be waiting for the
    // connection.
    wake(QStringLiteral("back online"));
}

// Clears the backoff of one operation and asks for a pass. An unknown id is ignored without a log
// entry.
QCoro::Task<void> OutboundSyncEngine::retry(QString operationId) {
    auto loading = queue_->byId(operationId);
    const auto op = co_await std::move(loading);
    if (!op) co_return;
    if (op->isTerminal()) {
        Log::i(kOwner + QStringLiteral("retry ignored for ") + operationId + QStringLiteral(" — it is already ") + outboundStatusName(op->status));
        co_return;
    }
    const QDateTime now = clock_->nowUtc();
    // A running operation whose lease has run out is not in flight any more and may be retried.
    // With a live lease, the reset would overwrite a row whose answer is still to come.
    if (op->status == OutboundOperationStatus::running && op->hasLease(now)) {
        Log::i(kOwner + QStringLiteral("retry ignored for ") + operationId + QStringLiteral(" — it is in flight"));
        co_return;
    }
    auto saving = queue_->save(policy_.resetBackoff(now, *op, true));
    co_await std::move(saving);
    wake(QStringLiteral("manual retry"));
}

// Finds the unfinished operations that would be stranded without the given one. A dependency may
// name the operation itself or the entity it creates: an order that needs customer X depends on
// the customerCreate of X.
QCoro::Task<QList<OutboundOperation>> OutboundSyncEngine::unresolvedDependentsOf(OutboundOperation operation) {
    auto loading = queue_->loadUnresolved(operation.companyId);
    const auto unresolved = co_await std::move(loading);
    QList<OutboundOperation> out;
    std::optional<EntityExistsDependency> entity;
    if (operation.kind == OutboundOperationKind::productCreate) entity = EntityExistsDependency{OutboundEntityType::product, operation.entityId};
    if (operation.kind == OutboundOperationKind::customerCreate) entity = EntityExistsDependency{OutboundEntityType::customer, operation.entityId};
    for (const auto& op : unresolved) {
        if (op.operationId == operation.operationId) continue;
        for (const auto& dep : op.dependencies) {
            const auto* o = dep.asOperation();
            const auto* e = dep.asEntity();
            if ((o && o->operationId == operation.operationId) || (e && entity && *e == *entity)) {
                out.push_back(op);
                // One matching dependency is enough, and going on could list the same operation
                // twice.
                break;
            }
        }
    }
    co_return out;
}

// Withdraws an edit or a delete that has not been sent. Creates and uploads are refused, as are
// operations in flight and those others wait on. Each refusal leaves the queue unchanged.
QCoro::Task<void> OutboundSyncEngine::cancel(QString operationId) {
    auto loading = queue_->byId(operationId);
    const auto op = co_await std::move(loading);
    if (!op || op->isTerminal()) co_return;
    if (op->kind != OutboundOperationKind::orderEdit && op->kind != OutboundOperationKind::orderDelete) {
        Log::i(kOwner + QStringLiteral("cancel refused for ") + operationId + QStringLiteral(" — a ") + outboundKindName(op->kind) +
               QStringLiteral(" is never a queue action"));
        co_return;
    }
    const QDateTime now = clock_->nowUtc();
    if (op->status == OutboundOperationStatus::running && op->hasLease(now)) {
        Log::i(kOwner + QStringLiteral("cancel ignored for ") + operationId + QStringLiteral(" — it is in flight"));
        co_return;
    }
    auto finding = unresolvedDependentsOf(*op);
    const auto dependents = co_await std::move(finding);
    // A cancelled operation will not be sent, so whatever waits on it could be held up for good.
    if (!dependents.isEmpty()) {
        Log::i(kOwner + QStringLiteral("cancel refused for ") + operationId + QStringLiteral(" — ") + QString::number(dependents.size()) +
               QStringLiteral(" unfinished operation(s) wait on it"));
        co_return;
    }
    auto saving = queue_->save(op->copyWith(
        {.status = OutboundOperationStatus::cancelled, .updatedAtUtc = now, .completedAtUtc = now, .clearNextAttempt = true, .clearLease = true}));
    co_await std::move(saving);
    wake(QStringLiteral("cancelled"));
}

// Hands the refused create and the user's choice to the customer repository, which returns the
// operation's next state. It is saved here and followed by a wake. Exceptions go to the caller,
// and then nothing is saved here.
QCoro::Task<void> OutboundSyncEngine::resolveCustomerConflict(QString operationId, CustomerConflictResolution resolution) {
    auto loading = queue_->byId(operationId);
    const auto op = co_await std::move(loading);
    if (!op) co_return;
    // Only a refused create is a conflict; a running or waiting one is left to its pass.
    if (op->status != OutboundOperationStatus::failedPermanent) {
        Log::i(kOwner + QStringLiteral("conflict resolution ignored for ") + operationId + QStringLiteral(" — it is ") + outboundStatusName(op->status));
        co_return;
    }
    auto resolving = customers_->resolveConflict(*op, resolution);
    const auto next = co_await std::move(resolving);
    auto saving = queue_->save(next);
    co_await std::move(saving);
    wake(QStringLiteral("customer conflict resolved"));
}

// Works like the customer variant, with the new name, SKU and barcode passed on as optional
// values. The repository also receives the choice about dependent transactions; this method does
// not touch them.
QCoro::Task<void> OutboundSyncEngine::resolveProductConflict(QString operationId, ProductConflictResolution resolution, std::optional<QString> name,
                                                             std::optional<QString> sku, std::optional<QString> barcode, bool cancelDependentTransactions) {
    auto loading = queue_->byId(operationId);
    const auto op = co_await std::move(loading);
    if (!op) co_return;
    // Only a permanently failed operation has a conflict to resolve. The check also stops a second
    // answer to the same conflict once the first has moved the operation on.
    if (op->status != OutboundOperationStatus::failedPermanent) {
        Log::i(kOwner + QStringLiteral("conflict resolution ignored for ") + operationId + QStringLiteral(" — it is ") + outboundStatusName(op->status));
        co_return;
    }
    ProductConflictAnswer answer{resolution, std::move(name), std::move(sku), std::move(barcode), cancelDependentTransactions};
    auto resolving = products_->resolveConflict(*op, answer);
    const auto next = co_await std::move(resolving);
    auto saving = queue_->save(next);
    co_await std::move(saving);
    wake(QStringLiteral("conflict resolved"));
}

}  // namespace tovix
