#pragma once

// The body of the offline-order upload for one stored order. A pure mapping: it reads the
// order and fills the request records; the fiscal data travel separately as the fiscal log.

#include "core/database_sqlite/models/order_snapshot.h"
#include "tovix_client/orders/offline_order_records.h"

#include <stdexcept>

namespace tovix {

// An order that owes a debt names no customer; nothing can be sent for it.
class OrderDebtWithoutCustomer : public std::runtime_error {
public:
    OrderDebtWithoutCustomer() : std::runtime_error("OrderDebtWithoutCustomer") {}
};

// Half away from zero at `places` decimals; a value that is not finite once scaled gives 0.
double roundUpTo(double value, int places);

// Throws OrderDebtWithoutCustomer for a debt with an amount and no customer.
api::orders::OfflineOrderRequest offlineOrderRequest(const OrderSnapshot& order, bool skipOfd, const QString& deviceId);

}  // namespace tovix
