#pragma once

// The one way for features to queue work for the server: each entry point saves the local
// change together with the outbound operations that carry it, in one transaction, and
// re-points, replaces, collapses or settles the entity's queued operations when it changes
// again before the server has seen it. Nothing here sends or wakes the engine: every write to
// the queue tables does.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/data/datasources/outbound_intent_local_data_source.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <variant>

namespace tovix {

class TovixSqliteDatabase;
class OrderDao;

struct OfflineProductCreateResult {
    std::optional<ProductSnapshot> createdProduct;
    std::optional<QString> existingProductId;
};

struct OfflineProductResubmitted {
    bool operator==(const OfflineProductResubmitted&) const = default;
};
struct OfflineProductPairTaken {
    QString ownerProductId;
    bool operator==(const OfflineProductPairTaken&) const = default;
};
struct OfflineProductLocked {
    bool operator==(const OfflineProductLocked&) const = default;
};
using OfflineProductResubmission = std::variant<OfflineProductResubmitted, OfflineProductPairTaken, OfflineProductLocked>;

enum class OfflineCustomerDeletion { OfflineCustomerDeleted,
                                     OfflineCustomerHeldByBackend,
                                     OfflineCustomerLocked };
QString offlineCustomerDeletionName(OfflineCustomerDeletion verdict);

// What the legacy store must forget after a deletion; unset hooks do nothing.
struct LegacyStoreHooks {
    std::function<QCoro::Task<void>(QStringList)> forgetLegacyClientDebts;
    std::function<QCoro::Task<void>(QStringList)> forgetLegacyCustomers;
};

class OutboundIntentService {
public:
    OutboundIntentService(TovixSqliteDatabase& db, OrderDao& orders, std::shared_ptr<OutboundIntentFactory> factory,
                          OutboundSessionValues session, LegacyStoreHooks legacy = {});

    // ---- orders ----
    QCoro::Task<OutboundOperation> completeOrder(QString companyId, OrderSnapshot order);
    // The same inside the caller's transaction, for writes that must land with the order's
    // other changes (the paid-order write).
    static OutboundOperation completeOrder(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                           const QString& companyId, const OrderSnapshot& order);
    QCoro::Task<void> orderChanged(QString orderId);
    QCoro::Task<void> orderEdited(QString orderId);
    QCoro::Task<void> enqueueOrderEdit(QString companyId, QString orderId);
    QCoro::Task<void> orderDeleted(QString orderId);
    QCoro::Task<void> enqueueOrderDelete(QString companyId, QString orderId);
    // Fails with OutboundIntentStateError while the deletion awaits a verdict.
    QCoro::Task<void> cancelOrderDeletion(QString orderId);
    QCoro::Task<void> acceptServerOrder(QString orderId);
    QCoro::Task<void> refreshOrderDependencies(QString orderId);
    // The order intents inside the caller's transaction, so that an order write and its queued
    // operations commit or roll back together.
    static void orderChanged(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session, const QString& orderId,
                             qint64 nowMs);
    static void enqueueOrderEdit(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                 const QString& companyId, const QString& orderId);
    static void enqueueOrderDelete(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                   const QString& companyId, const QString& orderId, qint64 nowMs);
    static void cancelOrderDeletion(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                    const QString& orderId, qint64 nowMs);
    static void acceptServerOrder(sql::Session& s, const QString& orderId, qint64 nowMs);

    // ---- products, customers, goods receipts ----
    QCoro::Task<OfflineProductCreateResult> createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId);
    QCoro::Task<OfflineProductResubmission> resubmitOfflineProduct(std::function<ProductSnapshot(const ProductSnapshot&)> edit, QString productId);
    QCoro::Task<bool> deleteOfflineProduct(QString productId);
    QCoro::Task<int> getOfflineProductOrderCount(QString productId);
    // The id of the customer that already holds one of the phone numbers; none when saved.
    QCoro::Task<std::optional<QString>> createOfflineCustomer(QString companyId, bool createdOffline, CustomerSnapshot customer);
    QCoro::Task<OfflineCustomerDeletion> deleteOfflineCustomer(QString customerId);
    QCoro::Task<int> getOfflineCustomerOrderCount(QString customerId);
    // Inside the caller's acceptance transaction; throws OutboundIntentStateError when the
    // document is gone.
    static void productImportAccepted(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                      const QString& documentId);
    QCoro::Task<void> productImportAccepted(QString documentId);

    // ---- legacy migration helpers ----
    QCoro::Task<void> holdOrderMutationsBehindCreates(QStringList orderIds);
    QCoro::Task<void> enqueueAll(QList<OutboundOperationRecord> records);
    QCoro::Task<bool> isUnconfirmedCustomer(QString customerId);
    QCoro::Task<QStringList> getUnconfirmedProductIds(QStringList productIds);
    QCoro::Task<bool> isKnownToQueue(QString entityId);
    QCoro::Task<bool> hasOrderCreate(QString orderId);

private:
    qint64 nowMs() const;

    TovixSqliteDatabase& db_;
    OrderDao& orders_;
    std::shared_ptr<OutboundIntentFactory> factory_;
    OutboundSessionValues session_;
    LegacyStoreHooks legacy_;
};

}  // namespace tovix
