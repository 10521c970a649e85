#pragma once

// An order paid wholly through the QR payment service can only be returned in full.

#include "shared/domain/entities/order_entity.h"

namespace tovix {

// No debt, no loyalty payment, at least one payment and every payment made through the QR
// payment service.
bool isFullyPaidByTovixPay(const OrderEntity& order);

}  // namespace tovix
