#pragma once

// The company's cash boxes as earlier releases kept them, each with the payment types offered
// at it (ePos 1: receipts go through the fiscal module).

#include "database/legacy_collection.h"
#include "database/shared/payment_type.h"

namespace tovix::legacy {

struct PaymentTypes {
    std::optional<QString> id;
    std::optional<CompanyPaymentType> companyPaymentType;
    std::optional<bool> isActive;
    bool operator==(const PaymentTypes&) const = default;
};
TOVIX_LEGACY_VALUE(PaymentTypes, id, companyPaymentType, isActive)

struct IsarCashbox {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<qint64> ePos;
    std::optional<QList<PaymentTypes>> paymentTypes;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarCashbox&) const = default;
};
TOVIX_LEGACY_VALUE(IsarCashbox, id, companyId, shopId, name, chequeId, ePos, paymentTypes)

inline LegacyCollection<IsarCashbox> isarCashboxs(LegacyObjectStore& store) { return LegacyCollection<IsarCashbox>(store); }

}  // namespace tovix::legacy
