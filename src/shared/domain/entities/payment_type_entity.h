#pragma once

#include "core/value/value.h"

namespace tovix {

// A way of paying at the till, with the working amounts the payment screens attach to it.
// Equal, and hashed, by `id` alone: the payment screens key their chosen amounts by it.
struct PaymentTypeEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> paymentTypeId;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isEditable;
    std::optional<bool> isCashPaymentType;
    std::optional<Number> returnedAmount;
    Number balance = 0;
    Number initialAmount = 0;
    std::optional<qint64> giftCardId;
    std::optional<bool> isRemovable;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isActive;

    bool operator==(const PaymentTypeEntity& other) const { return id == other.id; }
};
TOVIX_VALUE(PaymentTypeEntity, id, companyId, paymentTypeId, token, name, isEditable, isCashPaymentType, returnedAmount,
            balance, initialAmount, giftCardId, isRemovable, dontShowInMakePayment, isActive)
TOVIX_JSON_CONVERTER(PaymentTypeEntity, giftCardId, TruncatingIntConverter<qint64>)

inline std::size_t paymentTypeHash(const PaymentTypeEntity& p) {
    return hashOfMembers(p, &PaymentTypeEntity::id);
}
TOVIX_HASH(PaymentTypeEntity, paymentTypeHash)

inline size_t qHash(const PaymentTypeEntity& p, size_t seed = 0) noexcept {
    return hashOf(p) ^ seed;
}

// The payment types the payment rules know by identity, whichever screen or store tests them:
// the QR payment service's base type, the two base types no payment screen offers, and cash,
// known by its name (it carries the change).
inline const QString kTovixPayPaymentTypeId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");
inline const QString kCashPaymentTypeName = QStringLiteral("Наличные");

inline bool isTovixPayPaymentTypeId(const std::optional<QString>& paymentTypeId) {
    return paymentTypeId == kTovixPayPaymentTypeId;
}
inline bool isHiddenBasePaymentTypeId(const std::optional<QString>& paymentTypeId) {
    return paymentTypeId == QLatin1String("86eb2a13-0a4e-410f-8bfd-759427b11a80") || paymentTypeId == QLatin1String("5070b973-97a7-4400-8263-edf5f8b224e2");
}
inline bool isCashPaymentTypeName(const std::optional<QString>& name) {
    return name == kCashPaymentTypeName;
}

}  // namespace tovix
