/*
 * Joins queue rows with the engine's dependency graph and holds the result as a filterable state.
 * A start subscribes to the engine's summary and graph streams, whose callbacks only add a refresh
 * event. Reloading reads the queue, builds the items and emits them, while filter and search
 * changes are emitted at once. Retry, cancel and conflict handlers await the engine and report a
 * failure, but emit no state. Reloads may overlap and share one counter, so that only the newest
 * one emits.
 */
#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <QHash>

namespace tovix {

namespace {

using S = OutboundOperationStatus;

QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Sorted because a QSet has no fixed iteration order: equal sets then give equal text. An empty
// set gives "{}".
QString kindsText(const QSet<OutboundOperationKind>& kinds) {
    QStringList names;
    for (const auto k : kinds) names.push_back(outboundKindName(k));
    names.sort();
    return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// A progress field added to the operation must be added here too, or two items that differ only in
// it compare equal.
bool sameProgress(const OutboundOperation& a, const OutboundOperation& b) {
    return a.operationId == b.operationId && a.kind == b.kind && a.entityId == b.entityId && a.status == b.status &&
           a.attemptCount == b.attemptCount && a.backoffAttempt == b.backoffAttempt && a.nextAttemptAtUtc == b.nextAttemptAtUtc &&
           a.leaseOwner == b.leaseOwner && a.leaseUntilUtc == b.leaseUntilUtc && a.lastErrorCode == b.lastErrorCode &&
           a.lastErrorMessage == b.lastErrorMessage && a.lastFailureClass == b.lastFailureClass && a.updatedAtUtc == b.updatedAtUtc &&
           a.completedAtUtc == b.completedAtUtc && a.dependencies == b.dependencies;
}

}  // namespace

// The defaulted equality of OutboundSyncState compares its items with this operator, so it also
// decides whether two states are equal.
bool OutboundQueueItem::operator==(const OutboundQueueItem& o) const {
    return sameProgress(operation, o.operation) && title == o.title && blockReasons == o.blockReasons && needsAttention == o.needsAttention &&
           hasDependents == o.hasDependents && heldByProductImport == o.heldByProductImport;
}

QString OutboundQueueItem::text() const {
    QStringList reasons;
    for (const auto& r : blockReasons) reasons.push_back(r.text());
    return QStringLiteral("OutboundQueueItem(operation: ") + operation.text() + QStringLiteral(", title: ") + title +
           QStringLiteral(", blockReasons: [") + reasons.join(QStringLiteral(", ")) + QStringLiteral("], needsAttention: ") + flag(needsAttention) +
           QStringLiteral(", hasDependents: ") + flag(hasDependents) + QStringLiteral(", heldByProductImport: ") + flag(heldByProductImport) +
           QLatin1Char(')');
}

// Filters the rows already loaded, in their existing order; the three tests must all pass. It
// reads nothing new, which is why a search change needs no reload.
QList<OutboundQueueItem> OutboundSyncState::visibleItems() const {
    // Trimming makes a query of spaces count as no search.
    const QString q = query.trimmed().toLower();
    QList<OutboundQueueItem> out;
    for (const auto& item : items) {
        const auto& op = item.operation;
        // Hides terminal rows that are still in items, so switching them off works before the
        // reload ends. Switching them on shows them only once a reload has read them.
        if (!showTerminal && op.isTerminal()) continue;
        if (!kinds.isEmpty() && !kinds.contains(op.kind)) continue;
        // One match in title, entity id or operation id is enough: the query " AB " becomes "ab"
        // and finds the title "Cable".
        if (!q.isEmpty() && !item.title.toLower().contains(q) && !op.entityId.toLower().contains(q) && !op.operationId.toLower().contains(q)) continue;
        out.push_back(item);
    }
    return out;
}

QString OutboundSyncState::text() const {
    return QStringLiteral("OutboundSyncState(items: %1, unresolved: %2, nodes: %3, kinds: %4, query: %5, showTerminal: %6)")
        .arg(items.size())
        .arg(summary.unresolvedCount())
        .arg(graph.nodes.size())
        .arg(kindsText(kinds), query, flag(showTerminal));
}

// "null" stands for a setting the event leaves alone, while "{}" is an empty set that lifts the
// kind filter.
QString OutboundSyncFilterChanged::text() const {
    return QStringLiteral("OutboundSyncEvent.filterChanged(kinds: ") + (kinds ? kindsText(*kinds) : QStringLiteral("null")) +
           QStringLiteral(", showTerminal: ") + (showTerminal ? flag(*showTerminal) : QStringLiteral("null")) + QLatin1Char(')');
}

QString OutboundSyncConflictResolved::text() const {
    return QStringLiteral("OutboundSyncEvent.conflictResolved(operationId: ") + operationId + QStringLiteral(", resolution: ") +
           productConflictResolutionText(resolution) + QStringLiteral(", cancelDependentTransactions: ") + flag(cancelDependentTransactions) +
           QLatin1Char(')');
}

// Gives one item per operation, in the order given, also for an operation the graph does not know.
// The graph and the import operations are indexed first, because an item depends on other nodes
// and operations as well as its own.
QList<OutboundQueueItem> OutboundSyncBloc::buildItems(const QList<OutboundOperation>& operations, const OutboundDependencyGraphSnapshot& graph) {
    // The pointers lead into graph.nodes, so they are valid only while the caller's graph is.
    QHash<QString, const OutboundGraphNode*> nodes;
    QSet<QString> named;  // operation and entity ids some block reason waits on
    // The prefix is what operationNode makes of an empty id. Were it "op:", the node "op:7" would
    // be filed under "7", the plain operation id looked up below.
    const QString prefix = OutboundGraphNode::operationNode(QString());
    for (const auto& node : graph.nodes) {
        if (node.type == OutboundGraphNodeType::operation && node.id.startsWith(prefix)) nodes.insert(node.id.mid(prefix.size()), &node);
        for (const auto& r : node.blockReasons) {
            if (r.operationId) named.insert(*r.operationId);
            if (r.entityId) named.insert(*r.entityId);
        }
    }
    QSet<QString> heldProducts;
    for (const auto& op : operations) {
        // Only an unresolved acceptance holds its products; once it is resolved, they are free at
        // the next build.
        if (op.kind != OutboundOperationKind::productImportAccept || !op.isUnresolved()) continue;
        for (const auto& d : op.dependencies) {
            if (const auto* e = d.asEntity(); e && e->entityType == OutboundEntityType::product) heldProducts.insert(e->entityId);
        }
    }
    QList<OutboundQueueItem> items;
    items.reserve(operations.size());
    for (const auto& op : operations) {
        // The entity id is the title until a node with a non-empty label replaces it.
        OutboundQueueItem item{op, op.entityId, {}, false, false, false};
        if (const auto* node = nodes.value(op.operationId, nullptr)) {
            if (!node->label.isEmpty()) item.title = node->label;
            item.blockReasons = node->blockReasons;
            item.needsAttention = node->needsAttention;
        }
        // A reason may name the operation or its entity, so every operation on an awaited entity
        // is marked.
        item.hasDependents = named.contains(op.operationId) || named.contains(op.entityId);
        item.heldByProductImport = op.kind == OutboundOperationKind::productCreate && heldProducts.contains(op.entityId);
        items.push_back(std::move(item));
    }
    return items;
}

OutboundSyncBloc::OutboundSyncBloc(std::shared_ptr<OutboundSyncEngine> engine, std::shared_ptr<OutboundQueueRepository> queue,
                                   CompanyIdProvider companyId, QObject* parent)
    : Bloc(QStringLiteral("OutboundSyncBloc"), OutboundSyncState{}, parent),
      engine_(std::move(engine)),
      queue_(std::move(queue)),
      companyId_(std::move(companyId)) {
    on<OutboundSyncStarted>([this](OutboundSyncStarted, Emitter emit) -> QCoro::Task<void> {
        // Starting again is allowed: subscribe replaces the earlier subscriptions instead of
        // adding to them.
        subscribe();
        auto reloading = reload(emit);
        co_await std::move(reloading);
    });
    on<OutboundSyncRefreshRequested>([this](OutboundSyncRefreshRequested, Emitter emit) -> QCoro::Task<void> {
        auto reloading = reload(emit);
        co_await std::move(reloading);
    });
    on<OutboundSyncFilterChanged>([this](OutboundSyncFilterChanged e, Emitter emit) -> QCoro::Task<void> {
        OutboundSyncState next = emit.state();
        // An absent value keeps the present setting, so one event can change the kinds, the switch
        // or both.
        if (e.kinds) next.kinds = *e.kinds;
        if (e.showTerminal) next.showTerminal = *e.showTerminal;
        // Must come before the reload, which reads showTerminal from the state to decide whether
        // to load terminal rows.
        emit(std::move(next));
        auto reloading = reload(emit);
        co_await std::move(reloading);
    });
    on<OutboundSyncSearchChanged>([](OutboundSyncSearchChanged e, Emitter emit) -> QCoro::Task<void> {
        OutboundSyncState next = emit.state();
        next.query = e.query;
        emit(std::move(next));
        co_return;
    });
    // Commands do not reload: the engine's next summary or graph does.
    on<OutboundSyncRetryRequested>([this](OutboundSyncRetryRequested e, Emitter emit) -> QCoro::Task<void> {
        // The local copy keeps the engine alive while the call is suspended, even if the
        // controller goes away.
        auto engine = engine_;
        std::exception_ptr failure;
        try {
            auto retrying = engine->retry(e.operationId);
            co_await std::move(retrying);
        } catch (...) {
            failure = std::current_exception();
        }
        // A handler that is already done reports nothing, so the controller is not touched then.
        if (failure && !emit.isDone()) reportError(failure);
    });
    on<OutboundSyncCancelRequested>([this](OutboundSyncCancelRequested e, Emitter emit) -> QCoro::Task<void> {
        auto engine = engine_;
        std::exception_ptr failure;
        try {
            auto cancelling = engine->cancel(e.operationId);
            co_await std::move(cancelling);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !emit.isDone()) reportError(failure);
    });
    on<OutboundSyncConflictResolved>([this](OutboundSyncConflictResolved e, Emitter emit) -> QCoro::Task<void> {
        auto engine = engine_;
        std::exception_ptr failure;
        try {
            auto resolving = engine->resolveProductConflict(e.operationId, e.resolution, e.name, e.sku, e.barcode, e.cancelDependentTransactions);
            co_await std::move(resolving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !emit.isDone()) reportError(failure);
    });
}

// Closing here, not in the base destructor, lets a virtual call still reach this class's
// onClosing.
OutboundSyncBloc::~OutboundSyncBloc() { close(); }

void OutboundSyncBloc::onClosing() {
    summarySubscription_.reset();
    graphSubscription_.reset();
}

void OutboundSyncBloc::subscribe() {
    summarySubscription_.reset();
    graphSubscription_.reset();
    // Both streams answer their current value at once; each value asks for one reload.
    QPointer<OutboundSyncBloc> self(this);
    // The value is ignored because reload asks the engine for its last summary and graph. The
    // QPointer turns null when the controller is destroyed, so a late callback does nothing.
    summarySubscription_.emplace(engine_->summary([self](const OutboundQueueSummary&) {
        if (self && !self->isClosed()) self->add(OutboundSyncRefreshRequested{});
    }));
    graphSubscription_.emplace(engine_->dependencyGraph([self](const OutboundDependencyGraphSnapshot&) {
        if (self && !self->isClosed()) self->add(OutboundSyncRefreshRequested{});
    }));
}

QCoro::Task<void> OutboundSyncBloc::reload(Emitter emit) {
    auto engine = engine_;
    auto queue = queue_;
    // The graph is taken before the queue is read and the summary after it. If either changes
    // meanwhile, its stream asks for another reload.
    const OutboundDependencyGraphSnapshot graph = engine->lastDependencyGraph();
    const QString companyId = companyId_ ? companyId_() : QString();
    const bool withTerminal = emit.state().showTerminal;
    // Reloads overlap; one that a later reload overtook must not bring back older rows.
    const quint64 generation = ++reloads_;
    QList<OutboundOperation> operations;
    std::exception_ptr failure;
    try {
        auto loading = queue->loadUnresolved(companyId);
        operations = co_await std::move(loading);
        if (withTerminal) {
            auto loadingTerminal = queue->loadTerminal(companyId);
            operations.append(co_await std::move(loadingTerminal));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With reloads 1 and 2 under way the counter is 2, so reload 1 leaves here whenever it ends,
    // with its failure unreported as well.
    if (emit.isDone() || generation != reloads_) co_return;
    if (failure) {
        reportError(failure);
        // After a failed read the earlier rows stay in the state.
        emit(emit.state());
        co_return;
    }
    // Taken anew after the reads, so a filter or search changed meanwhile is not overwritten.
    OutboundSyncState next = emit.state();
    next.items = buildItems(operations, graph);
    next.summary = engine->lastSummary();
    next.graph = graph;
    emit(std::move(next));
}

}  // namespace tovix
