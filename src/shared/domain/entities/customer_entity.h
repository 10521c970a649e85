#pragma once

#include "core/value/value.h"

namespace tovix {

// The shop where a customer was registered.
struct RegisteredShopEntity {
    std::optional<QString> id;
    std::optional<QString> name;

    bool operator==(const RegisteredShopEntity&) const = default;
};
TOVIX_VALUE(RegisteredShopEntity, id, name)

// A customer in the light form the sale, payment, order and debt screens pass around.
struct CustomerEntity {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QList<QString>> phoneNumbers;
    std::optional<Number> balance;
    std::optional<QString> loyaltyProgramLevelId;
    std::optional<QString> dateOfBirth;
    std::optional<QString> gender;
    std::optional<QString> middleName;
    std::optional<Number> purchaseAmount;
    std::optional<RegisteredShopEntity> registeredShop;

    bool operator==(const CustomerEntity&) const = default;
};
TOVIX_VALUE(CustomerEntity, id, firstName, lastName, phoneNumbers, balance, loyaltyProgramLevelId, dateOfBirth, gender,
            middleName, purchaseAmount, registeredShop)
// The persisted form keeps the seven fields a sale needs.
TOVIX_JSON_OMIT(CustomerEntity, dateOfBirth, gender, middleName, registeredShop)

}  // namespace tovix
