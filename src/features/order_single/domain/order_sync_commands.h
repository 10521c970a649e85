#pragma once

// What the order page asks of the outbound queue: statuses, conflict offers and retries.

#include "core/async/subscription.h"
#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/database_sqlite/models/outbound_operation_kind.h"
#include "core/shared_ui/status/outbound_entity_status.h"
#include "features/sync_engine/domain/repositories/customer_outbound_repository.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <functional>

namespace tovix::order_single {

struct WatchedEntity {
    QString id;
    OutboundEntityKind kind = OutboundEntityKind::order;
    bool operator==(const WatchedEntity&) const = default;
};

class OrderSyncCommands {
public:
    virtual ~OrderSyncCommands() = default;
    // The order's status in the current snapshot, `notQueued` without a record.
    virtual OutboundEntityStatus orderStatus(const QString& orderId) const = 0;
    // The current status first, then every change.
    [[nodiscard]] virtual Subscription customerStatus(QString customerId, std::function<void(OutboundEntityStatus)> fn) = 0;
    [[nodiscard]] virtual Subscription watchStatuses(QList<WatchedEntity> entities,
                                                     std::function<void(const QList<OutboundEntityStatus>&)> fn) = 0;
    virtual QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOf(QString customerId) = 0;
    virtual QCoro::Task<void> resolveCustomerConflict(QString customerId, CustomerConflictResolution resolution) = 0;
    virtual QCoro::Task<QList<ProductConflictOffer>> getProductConflicts(QString orderId) = 0;
    virtual QCoro::Task<int> retryProductConflicts(QString orderId) = 0;
    virtual QCoro::Task<QSet<OutboundOperationKind>> retryOrder(QString orderId) = 0;
};

}  // namespace tovix::order_single
