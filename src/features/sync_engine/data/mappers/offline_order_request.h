#pragma once

// The body of the offline-order upload for one stored order. A pure mapping: it reads the
// order and fills the request records; the fiscal data travel separately as the fiscal log.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/network/error/error_model.h"
#include "tovix_client/orders/offline_order_records.h"

namespace tovix {

// Half away from zero at `places` decimals; a value that is not finite once scaled gives 0.
double roundUpTo(double value, int places);

// Throws net::OrderDebtWithoutCustomer for a debt with an amount and no customer: nothing can
// be sent for it.
api::orders::OfflineOrderRequest offlineOrderRequest(const OrderSnapshot& order, bool skipOfd, const QString& deviceId);

}  // namespace tovix
