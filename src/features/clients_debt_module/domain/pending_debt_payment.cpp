/*
 * Judges from the server's copy of a debt whether a write with no known answer was applied. For
 * payments the evidence is what lies beyond the position recorded before sending: knownPositionOf
 * takes that position, newRepayments cuts the server's list at it, and debtHoldsPayment and
 * bulkShareOn weigh what is left. An edit is compared by its content, with no position involved.
 * Splits are compared in whole cents, and no state is kept between calls.
 */
#include "features/clients_debt_module/domain/pending_debt_payment.h"

#include "core/utils/extensions/parse_extensions.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tovix::clients_debt {

namespace {

// Amounts are doubles, so equal means less than half a cent apart: 10.10 and 10.1000001 match,
// 10.10 and 10.11 do not.
constexpr double kHalfCent = 0.005;

bool sameAmount(double a, double b) {
    return std::abs(a - b) < kHalfCent;
}

// Rounds, since 0.29 * 100 comes out just under 29 in doubles and truncation would give 28.
qint64 cents(double amount) {
    return std::llround(amount * 100);
}

double amountOf(const ClientDebtTransactionEntity& t) {
    // The repayment's own amount wins; its parts are summed only when it has none.
    if (t.amount) return *t.amount;
    double sum = 0;
    for (const auto& p : t.payments) sum += p.amount.value_or(0);
    return sum;
}

// A split by payment type as sorted (type, cents) pairs; parts of nothing do not count.
using Split = QList<std::pair<QString, qint64>>;

// Sorting lets == compare two splits whatever order their parts were listed in.
Split sorted(Split split) {
    std::sort(split.begin(), split.end());
    return split;
}

Split splitOf(const QList<DebtPaymentEntity>& parts) {
    Split out;
    for (const auto& p : parts) {
        if (cents(p.amount) != 0) out.push_back({p.companyPaymentTypeId, cents(p.amount)});
    }
    return sorted(out);
}

Split splitOf(const QList<ClientDebtPaymentEntity>& payments) {
    Split out;
    for (const auto& p : payments) {
        const qint64 c = cents(p.amount.value_or(0));
        // A payment without a type keeps its cents under an empty id, so it still counts in the
        // comparison.
        if (c != 0) out.push_back({p.paymentType ? p.paymentType->id.value_or(QString()) : QString(), c});
    }
    return sorted(out);
}

Split splitOf(const QList<UpdatedPaymentEntity>& payments) {
    Split out;
    for (const auto& p : payments) {
        const qint64 c = cents(p.amount.value_or(0));
        if (c != 0) out.push_back({p.companyPaymentTypeId.value_or(QString()), c});
    }
    return sorted(out);
}

// The result points into write.known and is valid only as long as the write is.
const KnownDebtPosition* knownOf(const PendingDebtPaymentEntity& write, const std::optional<QString>& debtId) {
    for (const auto& k : write.known) {
        if (debtId && k.debtId == *debtId) return &k;
    }
    return nullptr;
}

// The repayments after the last one the till knew of.
QList<ClientDebtTransactionEntity> newRepayments(const ClientDebtEntity& server, const KnownDebtPosition* known, const QDateTime& sentAt) {
    const auto all = server.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    // With no repayment to cut at, the whole list counts as new.
    if (!known || !known->lastTransactionId) return all;
    // Relies on the list running from oldest to newest: with r2 known, [r1, r2, r3] leaves [r3].
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (all[i].id == known->lastTransactionId) return all.mid(i + 1);
    }
    // The one it knew is gone (edited away): the day before the write on, and any of no readable time.
    const QDateTime from = sentAt.addDays(-1);
    QList<ClientDebtTransactionEntity> out;
    for (const auto& t : all) {
        const auto at = parseDateTime(t.createdAt);
        if (!at || *at >= from) out.push_back(t);
    }
    return out;
}

QString trimmedOr(const std::optional<QString>& text) {
    return text.value_or(QString()).trimmed();
}

bool sameDay(const std::optional<QString>& a, const std::optional<QString>& b) {
    const QString x = trimmedOr(a), y = trimmedOr(b);
    // Equal first ten characters settle it without parsing, which also makes two missing dates
    // equal. Otherwise both must parse and fall on the same local day.
    if (x.left(10) == y.left(10)) return true;
    const auto dx = parseDateTime(x), dy = parseDateTime(y);
    return dx && dy && dx->toLocalTime().date() == dy->toLocalTime().date();
}

}  // namespace

KnownDebtPosition knownPositionOf(const ClientDebtEntity& debt) {
    KnownDebtPosition k;
    k.debtId = debt.id.value_or(QString());
    k.paidAmount = debt.paidAmount.value_or(0);
    // The last element is taken as the newest, the same order newRepayments relies on.
    if (debt.transactions && !debt.transactions->isEmpty()) k.lastTransactionId = debt.transactions->back().id;
    return k;
}

// A payment on debt A of customer C touches A, and C asked about with an empty debt id, but not
// C's debt B; a bulk repayment of C touches B too.
bool PendingDebtPaymentEntity::touches(const QString& otherDebtId, const QString& otherCustomerId) const {
    if (!otherDebtId.isEmpty() && debtId == otherDebtId) return true;
    if (otherCustomerId.isEmpty() || customerId != otherCustomerId) return false;
    // A bulk repayment may reach any debt of its customer; looking at the customer, every write counts.
    return kind == PendingDebtPaymentKind::bulkRepayment || otherDebtId.isEmpty();
}

bool debtHoldsPayment(const PendingDebtPaymentEntity& payment, const ClientDebtEntity& server) {
    const KnownDebtPosition* known = knownOf(payment, server.id);
    // Known as 40 paid, a payment of 25 needs at least 65 here; without a known position the count
    // starts from zero.
    if (!server.transactions) return server.paidAmount.value_or(0) + kHalfCent >= (known ? known->paidAmount : 0) + payment.amount;
    const Split sent = splitOf(payment.parts);
    for (const auto& t : newRepayments(server, known, payment.sentAt)) {
        if (!sameAmount(amountOf(t), payment.amount)) continue;
        // A repayment listed without its payments is accepted on the amount alone.
        if (t.payments.isEmpty() || splitOf(t.payments) == sent) return true;
    }
    return false;
}

double bulkShareOn(const PendingDebtPaymentEntity& bulk, const ClientDebtEntity& server) {
    QSet<QString> types;
    for (const auto& p : bulk.parts) types.insert(p.companyPaymentTypeId);
    double share = 0;
    for (const auto& t : newRepayments(server, knownOf(bulk, server.id), bulk.sentAt)) {
        // One payment in a foreign type excludes the whole repayment: for a bulk in types a and b,
        // a new 30 in a counts, a 20 split over a and c does not. A repayment without payments
        // passes and counts.
        const bool ours = std::all_of(t.payments.begin(), t.payments.end(), [&](const ClientDebtPaymentEntity& p) {
            return p.paymentType && p.paymentType->id && types.contains(*p.paymentType->id);
        });
        if (ours) share += amountOf(t);
    }
    return share;
}

bool debtHoldsEdit(const UpdateClientDebtEntity& edit, const ClientDebtEntity& server) {
    if (trimmedOr(edit.comment) != trimmedOr(server.comment)) return false;
    if (!sameDay(edit.repaymentDate, server.repaymentDate)) return false;
    const auto held = server.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    // Only the repayments the edit names are compared; others on the server do not matter.
    for (const auto& sent : edit.transactions.value_or(QList<UpdatedTransactionEntity>{})) {
        const auto it = std::find_if(held.begin(), held.end(), [&](const ClientDebtTransactionEntity& t) { return t.id == sent.transactionId; });
        if (it == held.end() || splitOf(it->payments) != splitOf(sent.payments)) return false;
    }
    return true;
}

}  // namespace tovix::clients_debt
