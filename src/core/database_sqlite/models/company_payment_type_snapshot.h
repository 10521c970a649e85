#pragma once

// A company's own payment type and the base payment type it points at.

#include "core/value/value.h"

#include <QString>

#include <optional>

namespace tovix {

struct PaymentTypeSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const PaymentTypeSnapshot&) const = default;
};
TOVIX_VALUE(PaymentTypeSnapshot, id, name)

struct CompanyPaymentTypeSnapshot {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<PaymentTypeSnapshot> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
    bool operator==(const CompanyPaymentTypeSnapshot&) const = default;
};
TOVIX_VALUE(CompanyPaymentTypeSnapshot, id, companyId, paymentType, token, name, isCashPaymentType, sequence, dontShowInMakePayment,
            isEditable)

}  // namespace tovix
