/*
 * Declares the inputs and results for building outbound operations, with structs for the two order
 * calls and plain arguments for the others. orderCreate() returns a set that all() flattens into a
 * list, while the other builders return a single operation. The operation id of an earlier create
 * can be passed to a later mutation as createOperationId, which is how an edit or delete comes to
 * wait on that create.
 */
#pragma once

// Builds new outbound operations in their initial state from values the caller looked up: a
// fresh operation id, one clock reading per call, the caller's dependencies. Reads and writes
// nothing.

#include "features/sync_engine/domain/models/outbound_operation.h"
#include "features/sync_engine/domain/outbound_session_values.h"

#include <QStringList>

namespace tovix {

struct OutboundOrderIntents {
    OutboundOperation create;
    std::optional<OutboundOperation> eposLog;
    // In queue order: the fiscal log first.
    QList<OutboundOperation> all() const;
};

struct OrderCreateInput {
    QString companyId;
    QString deviceId;
    // When true, a log upload is built as well, and the order waits on it.
    bool fiscalised = false;
    QString historyRootId;
    std::optional<QString> unconfirmedCustomerId;
    QStringList unconfirmedProductIds;
    QString orderId;
    qint64 sequence = 0;
    std::optional<QString> shopId;
    bool skipOfd = true;
    qint64 sourceRevision = 0;
    std::optional<QString> userId;
    // Another operation the new order must wait for, given by operation id, not by order id.
    std::optional<QString> parentOperationId;
};

struct OrderMutationInput {
    QString companyId;
    QString deviceId;
    OutboundOperationKind kind = OutboundOperationKind::orderEdit;  // orderEdit or orderDelete
    QString orderId;
    std::optional<QString> shopId;
    qint64 sourceRevision = 0;
    std::optional<QString> userId;
    std::optional<QString> createOperationId;
    QList<OutboundDependency> entityDependencies;
    std::optional<QString> historyRootId;
    qint64 sequence = 0;
};

class OutboundIntentFactory {
public:
    // The clock may be empty, but the id generator has no such fallback and must be callable.
    OutboundIntentFactory(OutboundClock clock, OutboundIdGenerator ids = &newOutboundOperationId);

    OutboundOperation productCreate(QString companyId, QString deviceId, QString productId, std::optional<QString> shopId,
                                    QString userId) const;
    // The customer id comes before the device id here, whereas productCreate() takes the device id
    // first. Both are QString, so the compiler does not notice a swap.
    OutboundOperation customerCreate(QString companyId, QString customerId, QString deviceId, std::optional<QString> shopId,
                                     QString userId) const;
    OutboundOrderIntents orderCreate(const OrderCreateInput& in) const;
    OutboundOperation orderMutation(const OrderMutationInput& in) const;
    OutboundOperation productImportAccept(QString companyId, QString deviceId, QString documentId, QStringList unconfirmedProductIds,
                                          QString shopId, qint64 sourceRevision, QString userId) const;
    QDateTime nowUtc() const;

private:
    OutboundOperation base(const QDateTime& now, QString key, QString companyId, std::optional<QString> shopId,
                           std::optional<QString> userId, QString deviceId, OutboundOperationKind kind, QString entityId) const;

    OutboundClock clock_;
    OutboundIdGenerator ids_;
};

}  // namespace tovix
