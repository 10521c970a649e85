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

}  // namespace tovix
