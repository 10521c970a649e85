/*
 * Derives a debt's states from its stored fields: a payment status from the server's word, an
 * outbound status from its order's origin, and an overdue flag from a date and two amounts.
 */
#include "features/clients_debt_module/domain/client_debt_entities.h"

#include "core/utils/extensions/parse_extensions.h"

namespace tovix::clients_debt {

ClientDebtStatus ClientDebtEntity::getStatus() const {
    if (status == QStringLiteral("fully_paid")) return ClientDebtStatus::fullyPaid;
    if (status == QStringLiteral("overdue")) return ClientDebtStatus::overdue;
    if (status == QStringLiteral("unpaid")) return ClientDebtStatus::notPaid;
    // Also reached when the status is missing or unrecognised, so "Overdue" with a capital letter
    // gives partialPaid.
    return ClientDebtStatus::partialPaid;
}

OutboundEntityStatus ClientDebtEntity::recordedOutboundStatus() const {
    return outboundStatusFromOrderOrigin(orderCreatedOffline.value_or(false), orderServerConfirmedAtMs);
}

OutboundEntityStatus ClientDebtEntity::resolveOutboundStatus(const OutboundStatusSnapshot& snapshot) const {
    const auto recorded = recordedOutboundStatus();
    // Without an order id there is nothing to look up in the snapshot, so the recorded status
    // stands.
    if (!orderId || orderId->isEmpty()) return recorded;
    return snapshot.of(orderId, OutboundEntityKind::order, recorded);
}

bool isOverdueAt(const std::optional<QString>& repaymentDate, double amount, double paid, const QDateTime& now) {
    if (!repaymentDate || repaymentDate->trimmed().isEmpty()) return false;
    const auto due = parseDateTime(repaymentDate);
    // A due time equal to now already counts. Due 10:00, now 10:00, amount 100 and paid 40 gives
    // true; paid 100 gives false.
    return due && *due <= now && paid < amount;
}

}  // namespace tovix::clients_debt
