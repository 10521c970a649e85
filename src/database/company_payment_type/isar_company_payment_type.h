#pragma once

// The company's payment types as earlier releases kept them. Unlike the company payment type an
// order or a cash box embeds, it has isEditable and no paymentTypeId. The token stays out of
// every text form.

#include "database/legacy_collection.h"
#include "database/shared/payment_type.h"

namespace tovix::legacy {

struct IsarCompanyPaymentType {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<PaymentType> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarCompanyPaymentType&) const = default;
};
TOVIX_VALUE(IsarCompanyPaymentType, id, companyId, paymentType, token, name, isCashPaymentType, sequence,
            dontShowInMakePayment, isEditable)
TOVIX_TEXT_FORM(IsarCompanyPaymentType, [](const IsarCompanyPaymentType& t) { return textFormWithout(t, {"token"}); })
TOVIX_LEGACY_SCHEMA(IsarCompanyPaymentType)

inline LegacyCollection<IsarCompanyPaymentType> isarCompanyPaymentTypes(LegacyObjectStore& store) {
    return LegacyCollection<IsarCompanyPaymentType>(store);
}

}  // namespace tovix::legacy
