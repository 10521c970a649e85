#pragma once

#include "core/value/value.h"

namespace tovix {

// The server checks an order asks to skip when the server accepts the local order. Not a
// value: orders hold it by identity, so two reads of one stored order are never equal.
struct SkipFieldsEntity {
    std::optional<QList<QString>> measurementValue;
    std::optional<QList<QString>> price;
    std::optional<QList<QString>> archive;
    std::optional<QList<QString>> sellerAccessToShop;
    std::optional<QList<QString>> deletedUser;
    std::optional<bool> deletedCustomer;
    std::optional<QList<QString>> deletedCompanyPaymentType;
    std::optional<bool> finishedDraft;
};
TOVIX_VALUE(SkipFieldsEntity, measurementValue, price, archive, sellerAccessToShop, deletedUser, deletedCustomer,
            deletedCompanyPaymentType, finishedDraft)
TOVIX_TEXT_STYLE(SkipFieldsEntity, Braces)

}  // namespace tovix
