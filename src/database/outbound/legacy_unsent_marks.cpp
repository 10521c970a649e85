#include "database/outbound/legacy_unsent_marks.h"

#include "database/customer/isar_customer.h"
#include "database/order/isar_order.h"

namespace tovix::legacy {

namespace {

QList<std::int64_t> objectIdsOf(const QSet<QString>& ids) {
    QList<std::int64_t> keys;
    for (const QString& id : ids)
        if (!id.isEmpty()) keys.push_back(fastHash(id));
    return keys;
}

}  // namespace

void markLegacyOrdersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& orderIds) {
    const QList<std::int64_t> keys = objectIdsOf(orderIds);
    if (keys.isEmpty()) return;
    auto orders = isarOrders(store);
    QList<IsarOrder> changed;
    for (auto& found : orders.getAll(keys)) {
        if (!found || !found->id || !orderIds.contains(*found->id)) continue;
        if (!isLegacyUnsent(found->syncStatus) && !isLegacyUnsent(found->editStatus) && !isLegacyUnsent(found->deleteStatus)) continue;
        found->syncStatus = settledLegacyStatus(found->syncStatus);
        found->editStatus = settledLegacyStatus(found->editStatus);
        found->deleteStatus = settledLegacyStatus(found->deleteStatus);
        changed.push_back(std::move(*found));
    }
    orders.putAll(changed);
}

void markLegacyCustomersQueuedInTxn(LegacyObjectStore& store, const QSet<QString>& customerIds) {
    const QList<std::int64_t> keys = objectIdsOf(customerIds);
    if (keys.isEmpty()) return;
    auto customers = isarCustomers(store);
    QList<IsarCustomer> changed;
    for (auto& found : customers.getAll(keys)) {
        if (!found || !found->id || !customerIds.contains(*found->id) || !isLegacyUnsent(found->syncStatus)) continue;
        found->syncStatus = settledLegacyStatus(found->syncStatus);
        found->syncError.reset();
        changed.push_back(std::move(*found));
    }
    customers.putAll(changed);
}

}  // namespace tovix::legacy
