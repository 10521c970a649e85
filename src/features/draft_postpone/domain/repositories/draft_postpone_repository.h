#pragma once

// The parked-orders feature's way into the local store: the two lists (open drafts and parked
// orders, whose park statuses each list request brings up to date), the orders of the page
// shown followed as the store changes, one order, its customer and its deletion.

#include "core/database_sqlite/stream.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/models/orders_response_entity.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tovix::draft_postpone {

inline const QString kParkActive = QStringLiteral("active");
inline const QString kParkExpired = QStringLiteral("expired");
inline const QString kParkCompleted = QStringLiteral("completed");

struct DraftPostponeQuery {
    int page = 1;
    int limit = 10;
    QString customerId;  // empty: any customer
    bool drafts = true;  // false: the parked orders
    QStringList parkStatuses;
    std::optional<QString> shopId;
    bool operator==(const DraftPostponeQuery&) const = default;
};

class DraftPostponeRepository {
public:
    virtual ~DraftPostponeRepository() = default;
    // The orders named by `pageIds` (read again at every change), after each change of the
    // order tables; nothing before the first change. A burst of changes during a read costs
    // one more read.
    virtual Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> pageIds) = 0;
    // Any failure of the store is raised; a page past the last row is an empty page.
    virtual QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) = 0;
    // The order with its lines' characteristics refreshed from the catalogue (and stored so);
    // the empty order when it is not stored.
    virtual QCoro::Task<OrderEntity> getOrder(QString orderId) = 0;
    // Raises when the customer is not stored.
    virtual QCoro::Task<CustomerEntity> getCustomer(QString customerId) = 0;
    virtual QCoro::Task<void> deleteOrder(QString orderId) = 0;
};

}  // namespace tovix::draft_postpone
