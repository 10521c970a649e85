#include "shared/domain/models/order_tovix_pay_coverage.h"

#include <algorithm>

namespace tovix {

bool isFullyPaidByTovixPay(const OrderEntity& order) {
    static const QString qrPaymentType = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");
    if (order.debt && order.debt->amount.value_or(0) > 0) return false;
    if (!order.orderDetail || order.orderDetail->loyaltyPayment.value_or(0) > 0) return false;
    const auto payments = order.orderDetail->orderPayments.value_or(QList<OrderPaymentEntity>{});
    if (payments.isEmpty()) return false;
    return std::all_of(payments.begin(), payments.end(),
                       [](const OrderPaymentEntity& p) { return p.companyPaymentType && p.companyPaymentType->paymentTypeId == qrPaymentType; });
}

}  // namespace tovix
