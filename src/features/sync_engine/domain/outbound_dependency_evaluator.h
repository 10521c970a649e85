/*
 * Declares the value types and two classes that carry a blocked operation from check to display.
 * Confirmations and operations go into the evaluator as one snapshot, readiness comes back with
 * its block reasons, and the graph builder takes that readiness together with the confirmations,
 * the unresolved operations and a time. Readiness therefore has to be worked out before a graph
 * can be built. Neither class declares data members, so they keep nothing between calls.
 */
#pragma once

// Whether an operation may be sent: what it waits on, whether that can ever be met, dependency
// cycles, and the graph the queue dialog shows.

#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/repositories/outbound_queue_repository.h"

#include <QHash>
#include <QStringList>

namespace tovix {

enum class OutboundBlockKind { danglingDependency,
                               waitingForCustomer,
                               waitingForProduct,
                               waitingForEposLog,
                               waitingForPreviousOperation };
QString outboundBlockKindName(OutboundBlockKind kind);
// "OutboundBlockKind.waitingForProduct".
QString outboundBlockKindText(OutboundBlockKind kind);

struct OutboundBlockReason {
    OutboundDependency dependency;
    OutboundBlockKind kind = OutboundBlockKind::danglingDependency;
    std::optional<QString> entityId;
    std::optional<QString> operationId;
    // "<kind>(<entity id or operation id>)".
    QString text() const;
    bool operator==(const OutboundBlockReason&) const = default;
};

struct OutboundReadiness {
    QList<OutboundBlockReason> blockReasons;
    bool isDangling = false;
    // Rests on the list alone: isDangling is a separate flag that this test does not read, so code
    // that sets the flag must also add a reason, or the operation counts as ready.
    bool isReady() const { return blockReasons.isEmpty(); }
    bool operator==(const OutboundReadiness&) const = default;
};

struct OutboundDependencySnapshot {
    OutboundConfirmations confirmations;
    QHash<QString, OutboundOperation> operations;
};

class OutboundDependencyEvaluator {
public:
    OutboundReadiness evaluate(const OutboundOperation& operation, const OutboundDependencySnapshot& snapshot) const;
    QHash<QString, OutboundReadiness> evaluateAll(const QList<OutboundOperation>& operations, const OutboundDependencySnapshot& snapshot) const;
    // Ids of the operations in a cycle of operation dependencies, sorted.
    QStringList findCycles(const QList<OutboundOperation>& operations) const;
};

enum class OutboundGraphNodeType { operation,
                                   product,
                                   customer };
QString outboundGraphNodeTypeText(OutboundGraphNodeType type);

struct OutboundGraphNode {
    QString id;
    OutboundGraphNodeType type = OutboundGraphNodeType::operation;
    QString label;
    bool needsAttention = false;
    QList<OutboundBlockReason> blockReasons;
    // The prefix keeps an operation apart from an entity with the same id: operation "42" becomes
    // node "op:42".
    static QString operationNode(const QString& operationId) { return QStringLiteral("op:") + operationId; }
    bool operator==(const OutboundGraphNode&) const = default;
};

struct OutboundDependencyGraphSnapshot {
    // Takes part in the comparison below, so two snapshots with equal nodes but different times
    // are unequal.
    std::optional<QDateTime> takenAtUtc;
    QList<OutboundGraphNode> nodes;
    bool operator==(const OutboundDependencyGraphSnapshot&) const = default;
};

class OutboundGraphBuilder {
public:
    OutboundDependencyGraphSnapshot build(const OutboundConfirmations& confirmations, const QDateTime& now,
                                          const QList<OutboundOperation>& unresolved, const QHash<QString, OutboundReadiness>& readiness) const;
};

}  // namespace tovix
