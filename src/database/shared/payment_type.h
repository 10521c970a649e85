#pragma once

// Payment types as the legacy store embeds them: in an order's payments and a cash box's
// payment types (the company payment type with its payment type), in an order's detail and a
// user's shops (the shop).

#include "core/value/value.h"
#include "database/legacy_schema.h"

#include <optional>

namespace tovix::legacy {

struct PaymentType {
    Maybe<QString> id;
    Maybe<QString> name;
    bool operator==(const PaymentType&) const = default;
};
TOVIX_LEGACY_VALUE(PaymentType, id, name)

struct CompanyPaymentType {
    Maybe<QString> id;
    Maybe<QString> companyId;
    std::optional<PaymentType> paymentType;
    Maybe<QString> token;
    Maybe<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    Maybe<QString> paymentTypeId;
    bool operator==(const CompanyPaymentType&) const = default;
};
TOVIX_VALUE(CompanyPaymentType, id, companyId, paymentType, token, name, isCashPaymentType, sequence,
            dontShowInMakePayment, paymentTypeId)
// The token stays out of logs.
TOVIX_TEXT_FORM(CompanyPaymentType, [](const CompanyPaymentType& t) { return textFormWithout(t, {"token"}); })
TOVIX_LEGACY_SCHEMA(CompanyPaymentType)

struct Shop {
    Maybe<QString> id;
    Maybe<QString> name;
    bool operator==(const Shop&) const = default;
};
TOVIX_LEGACY_VALUE(Shop, id, name)

}  // namespace tovix::legacy
