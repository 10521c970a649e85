#include "shared/domain/models/order_tovix_pay_coverage.h"
#include "shared/domain/entities/payment_type_entity.h"

#include <algorithm>

namespace tovix {

bool isFullyPaidByTovixPay(const OrderEntity& order) {
    if (order.debt && order.debt->amount.value_or(0) > 0) return false;
    if (!order.orderDetail || order.orderDetail->loyaltyPayment.value_or(0) > 0) return false;
    const auto payments = order.orderDetail->orderPayments.value_or(QList<OrderPaymentEntity>{});
    if (payments.isEmpty()) return false;
    return std::all_of(payments.begin(), payments.end(),
                       [](const OrderPaymentEntity& p) { return p.companyPaymentType && isTovixPayPaymentTypeId(p.companyPaymentType->paymentTypeId); });
}

}  // namespace tovix
