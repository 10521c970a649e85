#pragma once

// The values of one payment: the identities the payment rules test, the chosen amounts per
// payment type, the debt taken on account, the parent payments of a return and the Tovix Pay
// outcomes.

#include "core/value/value.h"
#include "shared/domain/entities/payment_type_entity.h"

#include <QList>

#include <algorithm>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tovix::payment {

inline const QString kDebtId = QStringLiteral("debt");
inline const QString kBalanceId = QStringLiteral("balance");
inline const QString kGiftCardId = QStringLiteral("gift_card");

bool isTovixPay(const PaymentTypeEntity& type);
bool isDebt(const PaymentTypeEntity& type);
bool isBalance(const PaymentTypeEntity& type);
bool isCash(const PaymentTypeEntity& type);

enum class MakePaymentCustomerAction { initial,
                                       selected,
                                       deleted };
TOVIX_ENUM(MakePaymentCustomerAction, initial, selected, deleted)

enum class TovixPayAvailability { checking,
                                  offline,
                                  notOnboarded,
                                  unknownShop,
                                  unverified,
                                  available };
TOVIX_ENUM(TovixPayAvailability, checking, offline, notOnboarded, unknownShop, unverified, available)

// The message key a tile or a tap shows for an availability other than available.
QString tovixPayAvailabilityKey(TovixPayAvailability availability);

// The chosen payment types with their amounts, in the order chosen. Entries are found by the
// type's id; writing the amount of an id already present keeps its place and its key.
class PaymentSelection {
public:
    using Entry = std::pair<PaymentTypeEntity, double>;

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    bool contains(const std::optional<QString>& id) const { return indexOf(id) >= 0; }
    std::optional<double> amountOf(const std::optional<QString>& id) const;
    const PaymentTypeEntity* find(const std::optional<QString>& id) const;
    void put(const PaymentTypeEntity& type, double amount);
    // Replaces the key object of the entry with the same id, keeping place and amount.
    void replaceKey(const PaymentTypeEntity& type);
    void remove(const std::optional<QString>& id);
    double sum() const;
    const QList<Entry>& entries() const { return entries_; }
    QList<Entry>::const_iterator begin() const { return entries_.begin(); }
    QList<Entry>::const_iterator end() const { return entries_.end(); }
    // Compares every field of every entry, so a changed change amount is a new selection.
    bool operator==(const PaymentSelection& other) const;

private:
    qsizetype indexOf(const std::optional<QString>& id) const;
    QList<Entry> entries_;
};

// The debt put on the customer's account during this payment. `id` is "" until written.
struct CreatedDebtEntity {
    QString orderId;
    double amount = 0;
    QString comment;
    QString repaymentDate;
    QString createdById;
    QString createdByName;
    QString createdAt;
    QString customerId;
    QString customerFirstName;
    QString customerLastName;
    QString shopName;
    QString shopId;
    QString orderNumber;
    QString id;
    bool operator==(const CreatedDebtEntity&) const = default;
};
TOVIX_VALUE(CreatedDebtEntity, orderId, amount, comment, repaymentDate, createdById, createdByName, createdAt, customerId,
            customerFirstName, customerLastName, shopName, shopId, orderNumber, id)

// One payment of the order a return or exchange was made from.
struct ParentPaymentEntity {
    QString companyPaymentTypeId;
    QString paymentTypeId;
    double paidAmount = 0;
    bool operator==(const ParentPaymentEntity&) const = default;

    static ParentPaymentEntity fromJson(const Json& j);
    Json toJson() const;
};
TOVIX_VALUE(ParentPaymentEntity, companyPaymentTypeId, paymentTypeId, paidAmount)
bool isFullyPaidByTovixPay(const QList<ParentPaymentEntity>& payments);

enum class FiscalizationWarning { none,
                                  double_ };

// The outcome of the Tovix Pay check before a payment.
struct TovixPayPaymentNeedsCollection {
    QString orderId;
    QString shopId;
    double amount = 0;
    bool withOfd = false;
};
struct TovixPayPaymentAllowed {
    std::optional<QString> orderId;
};
struct TovixPayPaymentBlockedByFiscalization {
    FiscalizationWarning warning = FiscalizationWarning::none;
};
struct TovixPayPaymentRejected {
    QString message;
};
using TovixPayPaymentGate =
    std::variant<TovixPayPaymentNeedsCollection, TovixPayPaymentAllowed, TovixPayPaymentBlockedByFiscalization, TovixPayPaymentRejected>;

struct TovixPayCollectionResult {
    std::optional<qint64> collectedCoins;
    bool unknown = false;
};

// The result of the invoice dialog.
struct TovixPayResult {
    bool success = false;
    QString invoiceId;
    QString receiptUrl;
};

}  // namespace tovix::payment
