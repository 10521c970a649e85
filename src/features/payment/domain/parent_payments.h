#pragma once

// The payments of an order as the payments of the order a return or exchange is made from.

#include "features/payment/domain/payment_entities.h"
#include "shared/domain/entities/order_payment_entity.h"

namespace tovix::payment {

QList<ParentPaymentEntity> toParentPayments(const QList<OrderPaymentEntity>& payments);

}  // namespace tovix::payment
