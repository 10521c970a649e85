#pragma once

// The store side of the outbound intents: each step runs on the database thread inside the
// transaction of its caller, re-reading every operation it changes, so the engine cannot slip
// a claim or a settlement between the check and the write.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include <QStringList>

#include <stdexcept>

namespace tovix {

class OrderStockAdjuster;
namespace sql {
class Session;
}

// A change the queue cannot take in its present state; nothing was written.
class OutboundIntentStateError : public std::logic_error {
public:
    explicit OutboundIntentStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

struct OfflineDeletion {
    QList<OutboundOperationRecord> operations;
    QStringList orderIds;  // highest sequence first
};

namespace OutboundIntentStore {

struct History {
    std::optional<QString> parentOperationId;
    QString rootId;
    qint64 sequence = 0;
};

// ---- reads ----
std::pair<QString, qint64> rootOf(sql::Session& s, const QString& orderId, const std::optional<QString>& parentId);
History historyOf(sql::Session& s, const OrderSnapshot& order);
bool isUnconfirmedCustomer(sql::Session& s, const QString& customerId);
// The ids with a stored product that the server has not confirmed, first appearance first.
QStringList getUnconfirmedProductIds(sql::Session& s, const QStringList& productIds);
QStringList unconfirmedProductIdsOf(sql::Session& s, const OrderSnapshot& order);
std::optional<QString> unconfirmedCustomerIdOf(sql::Session& s, const OrderSnapshot& order);
QList<OutboundDependencyRecord> entityEdgesOf(sql::Session& s, const OrderSnapshot& order);
// The order's receipt went to the fiscal service and the order was written without its answer.
bool fiscalAnswerLost(sql::Session& s, const OrderSnapshot& order);
bool isInDoubt(const OutboundOperationRecord& r);
// Stored and waiting (unresolved, not running).
std::optional<OutboundOperationRecord> waiting(sql::Session& s, const QString& key);

// ---- order writes ----
void saveOrderWithIntents(sql::Session& s, const QList<OutboundOperationRecord>& operations, const OrderSnapshot& order);
bool replacePendingMutation(sql::Session& s, const OutboundOperationRecord& record);
bool collapseUnsentCreate(sql::Session& s, const QString& createKey, const QString& logKey);
bool abandonRefusedCreate(sql::Session& s, const QString& createKey, const QString& logKey, qint64 nowMs);
void refreshOrderDependencies(sql::Session& s, const QString& orderId);
void enqueueMutation(sql::Session& s, const OutboundIntentFactory& factory, const QString& deviceId, const QString& companyId,
                     OutboundOperationKind kind, const QString& orderId);
void settle(sql::Session& s, OutboundOperationRecord record, OutboundOperationStatus status, qint64 nowMs);
void resolveOrderMutations(sql::Session& s, const QString& orderId, bool deletesOnly, qint64 nowMs);

// ---- legacy migration helpers ----
void holdOrderMutationsBehindCreates(sql::Session& s, const QStringList& orderIds);
void enqueueAll(sql::Session& s, const QList<OutboundOperationRecord>& records);
bool isKnownToQueue(sql::Session& s, const QString& entityId);
bool hasOrderCreate(sql::Session& s, const QString& orderId);

// ---- offline products and customers ----
std::optional<OutboundOperationRecord> productCreateOf(sql::Session& s, const QString& productId);
std::optional<OfflineDeletion> offlineProductDeletionOf(sql::Session& s, const QString& productId);
struct CustomerDeletion {
    OfflineDeletion deletion;
    bool hasOrders = false;  // orderIds stand for a stored, parked customer
    int verdict = 0;         // 0 deleted, 1 held by the server, 2 locked
};
CustomerDeletion offlineCustomerDeletionOf(sql::Session& s, const QString& customerId);
// Deletes the stranded operations and orders; answers the debt ids noted on the way.
QStringList deleteStranded(sql::Session& s, const OfflineDeletion& deletion);
// Soft-deletes each stored, live order of the list (stock given back).
void softDeleteOrders(sql::Session& s, const QStringList& orderIds, OrderStockAdjuster& stock);

}  // namespace OutboundIntentStore

}  // namespace tovix
