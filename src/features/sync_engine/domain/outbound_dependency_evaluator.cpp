/*
 * Works out what holds queued operations back, finds dependency loops among them, and lays them
 * out as a graph. The evaluator judges each dependency against a snapshot supplied by the caller
 * and returns readiness keyed by operation id; the graph builder takes such a map and attaches the
 * block reasons to its nodes. The methods change none of their inputs and keep nothing between
 * calls, so a result is only as current as the snapshot behind it.
 */
#include "features/sync_engine/domain/outbound_dependency_evaluator.h"

#include <QSet>

#include <algorithm>

namespace tovix {

QString outboundBlockKindName(OutboundBlockKind kind) {
    switch (kind) {
    case OutboundBlockKind::danglingDependency: return QStringLiteral("danglingDependency");
    case OutboundBlockKind::waitingForCustomer: return QStringLiteral("waitingForCustomer");
    case OutboundBlockKind::waitingForProduct: return QStringLiteral("waitingForProduct");
    case OutboundBlockKind::waitingForEposLog: return QStringLiteral("waitingForEposLog");
    case OutboundBlockKind::waitingForPreviousOperation: return QStringLiteral("waitingForPreviousOperation");
    }
    return {};
}

QString outboundBlockKindText(OutboundBlockKind kind) { return QStringLiteral("OutboundBlockKind.") + outboundBlockKindName(kind); }

QString outboundGraphNodeTypeText(OutboundGraphNodeType type) {
    switch (type) {
    case OutboundGraphNodeType::operation: return QStringLiteral("OutboundGraphNodeType.operation");
    case OutboundGraphNodeType::product: return QStringLiteral("OutboundGraphNodeType.product");
    case OutboundGraphNodeType::customer: return QStringLiteral("OutboundGraphNodeType.customer");
    }
    return {};
}

QString OutboundBlockReason::text() const {
    // Prefers the entity id, then the operation id, then nothing, for example
    // "waitingForCustomer(c1)" or "waitingForEposLog(op7)".
    return outboundBlockKindName(kind) + QLatin1Char('(') + entityId.value_or(operationId.value_or(QString())) + QLatin1Char(')');
}

OutboundReadiness OutboundDependencyEvaluator::evaluate(const OutboundOperation& op, const OutboundDependencySnapshot& snapshot) const {
    OutboundReadiness out;
    // The loop never stops at the first obstacle, so the reasons name each unmet dependency, in
    // dependency order. An operation without dependencies gets no reasons.
    for (const auto& dep : op.dependencies) {
        if (const auto* e = dep.asEntity()) {
            // An entity with no entry in the snapshot is treated like one recorded as missing.
            const auto c = snapshot.confirmations.value(e->key(), OutboundEntityConfirmation::missing);
            if (c == OutboundEntityConfirmation::confirmed) continue;
            if (c == OutboundEntityConfirmation::missing) {
                out.blockReasons.push_back({dep, OutboundBlockKind::danglingDependency, e->entityId, std::nullopt});
                out.isDangling = true;
            } else {
                // Any state other than confirmed or missing means waiting, and any entity type
                // other than customer is reported as a product.
                const auto kind = e->entityType == OutboundEntityType::customer ? OutboundBlockKind::waitingForCustomer : OutboundBlockKind::waitingForProduct;
                out.blockReasons.push_back({dep, kind, e->entityId, std::nullopt});
            }
            continue;
        }
        const QString& id = dep.asOperation()->operationId;
        const auto it = snapshot.operations.constFind(id);
        // The snapshot must also contain prerequisites that have already succeeded; one left out
        // is reported as dangling, not as met.
        if (it == snapshot.operations.cend()) {
            out.blockReasons.push_back({dep, OutboundBlockKind::danglingDependency, std::nullopt, id});
            out.isDangling = true;
        } else if (it->status == OutboundOperationStatus::succeeded) {
            continue;
        } else if (it->status == OutboundOperationStatus::cancelled) {
            // A cancelled prerequisite counts like an absent one. Every other unfinished status,
            // failedPermanent included, falls to the last branch and only waits.
            out.blockReasons.push_back({dep, OutboundBlockKind::danglingDependency, std::nullopt, it->operationId});
            out.isDangling = true;
        } else {
            const auto kind = it->kind == OutboundOperationKind::eposLogUpload ? OutboundBlockKind::waitingForEposLog
                                                                               : OutboundBlockKind::waitingForPreviousOperation;
            out.blockReasons.push_back({dep, kind, std::nullopt, it->operationId});
        }
    }
    return out;
}

QHash<QString, OutboundReadiness> OutboundDependencyEvaluator::evaluateAll(const QList<OutboundOperation>& operations,
                                                                           const OutboundDependencySnapshot& snapshot) const {
    QHash<QString, OutboundReadiness> out;
    // When an id occurs twice, the later operation's readiness replaces the earlier one.
    for (const auto& op : operations) out.insert(op.operationId, evaluate(op, snapshot));
    return out;
}

QStringList OutboundDependencyEvaluator::findCycles(const QList<OutboundOperation>& operations) const {
    QHash<QString, const OutboundOperation*> byId;
    // The pointers refer to elements of the caller's list, which must stay unchanged while the
    // search runs.
    for (const auto& op : operations) byId.insert(op.operationId, &op);
    // Marks start at 1 because an id not yet visited reads as 0.
    enum Mark { onPath = 1,
                finished = 2 };
    QHash<QString, int> marks;
    QStringList path;
    QSet<QString> members;
    // Iterative depth-first search: each frame is an id and the next dependency to look at.
    struct Frame {
        QString id;
        int next = 0;
    };
    for (const auto& root : operations) {
        if (marks.contains(root.operationId)) continue;
        std::vector<Frame> stack;
        // Either pushes the id on both path and stack or leaves both alone; the caller tells which
        // by comparing stack sizes.
        auto enter = [&](const QString& id) {
            const int m = marks.value(id, 0);
            if (m == finished) return;
            if (m == onPath) {
                const auto at = path.indexOf(id);
                // Everything from the id's first place on the path to the end forms the loop. With
                // path A, B, C and C depending on B, the index is 1, so B and C are recorded and
                // A, which only leads into the loop, is not.
                if (at >= 0)
                    for (auto i = at; i < path.size(); ++i) members.insert(path[i]);
                return;
            }
            marks.insert(id, onPath);
            path.push_back(id);
            stack.push_back({id, 0});
        };
        enter(root.operationId);
        while (!stack.empty()) {
            Frame& top = stack.back();
            // An id that is not in the list has no known dependencies and is finished at once as a
            // leaf.
            const OutboundOperation* op = byId.value(top.id, nullptr);
            const int count = op ? int(op->dependencies.size()) : 0;
            bool descended = false;
            while (top.next < count) {
                // The position advances before descending, so the frame goes on with the following
                // dependency when the search returns to it.
                const auto& dep = op->dependencies[top.next++];
                const auto* o = dep.asOperation();
                if (!o) continue;
                if (o->operationId == top.id) {
                    members.insert(top.id);
                    continue;
                }
                const std::size_t before = stack.size();
                enter(o->operationId);
                if (stack.size() > before) {
                    descended = true;
                    // Pushing may have moved the vector's storage, leaving top invalid, so it must
                    // not be used again before the outer loop fetches it anew.
                    break;
                }
            }
            if (descended) continue;
            // The mark is set while the frame still holds the id; path and stack then shrink
            // together to stay in step.
            marks.insert(stack.back().id, finished);
            path.removeLast();
            stack.pop_back();
        }
    }
    QStringList out(members.begin(), members.end());
    // QSet has no defined iteration order; sorting makes the answer the same for the same input.
    std::sort(out.begin(), out.end());
    return out;
}

OutboundDependencyGraphSnapshot OutboundGraphBuilder::build(const OutboundConfirmations&, const QDateTime& now,
                                                            const QList<OutboundOperation>& unresolved,
                                                            const QHash<QString, OutboundReadiness>& readiness) const {
    OutboundDependencyGraphSnapshot out;
    out.takenAtUtc = now;
    QSet<QString> seen;
    // Operations come before dependencies because the first node for an id wins. If op1 waits for
    // op2 and both are in the list, op2 keeps its full node with attention flag and reasons; in
    // the reverse order a bare one could take its place.
    for (const auto& op : unresolved) {
        const QString id = OutboundGraphNode::operationNode(op.operationId);
        if (seen.contains(id)) continue;
        seen.insert(id);
        out.nodes.push_back({id, OutboundGraphNodeType::operation, op.entityId, op.needsAttention(now), readiness.value(op.operationId).blockReasons});
    }
    for (const auto& op : unresolved) {
        for (const auto& dep : op.dependencies) {
            if (const auto* e = dep.asEntity()) {
                const QString id = e->key();
                if (seen.contains(id)) continue;
                seen.insert(id);
                const auto type = e->entityType == OutboundEntityType::customer ? OutboundGraphNodeType::customer : OutboundGraphNodeType::product;
                out.nodes.push_back({id, type, e->entityId, false, {}});
            } else {
                const QString& opId = dep.asOperation()->operationId;
                const QString id = OutboundGraphNode::operationNode(opId);
                if (seen.contains(id)) continue;
                seen.insert(id);
                // This prerequisite is not in the unresolved list, so its entity is unknown here
                // and the operation id stands in its place, with no attention flag and no reasons.
                out.nodes.push_back({id, OutboundGraphNodeType::operation, opId, false, {}});
            }
        }
    }
    return out;
}

}  // namespace tovix
