/*
 * Declares the user record and its link types: a Shops entry wraps a Shop from the shared payment
 * types, a Roles entry wraps a Role, and IsarUser holds a list of each. The value, the field
 * written as absent, the text form and the schema are declared on separate lines for IsarUser,
 * because its password needs handling of its own both in writing and in text. isarUsers() gives
 * the typed collection over a store.
 */
#pragma once

// The company's users as earlier releases kept them, with their links to shops and roles. The
// password is never stored again and no text form shows it.

#include "database/legacy_collection.h"
#include "database/shared/payment_type.h"

namespace tovix::legacy {

struct Role {
    std::optional<QString> name;
    bool operator==(const Role&) const = default;
};
TOVIX_LEGACY_VALUE(Role, name)

struct Roles {
    std::optional<QString> id;
    std::optional<QString> roleId;
    std::optional<Role> role;
    bool operator==(const Roles&) const = default;
};
TOVIX_LEGACY_VALUE(Roles, id, roleId, role)

struct Shops {
    // Separate from shopId and from the id inside shop; equality compares all three.
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<Shop> shop;
    bool operator==(const Shops&) const = default;
};
TOVIX_LEGACY_VALUE(Shops, id, shopId, shop)

struct IsarUser {
    std::optional<QString> id;
    std::optional<qint64> externalId;
    std::optional<QString> companyId;
    std::optional<QString> phoneNumber;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<bool> canLoginFromMobileApp;
    std::optional<bool> canLoginFromMultipleDevices;
    std::optional<qint64> numOfDevices;
    std::optional<QString> statusId;
    // Read from records earlier releases wrote; written as absent.
    std::optional<QString> password;
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    std::optional<QString> currentCashboxId;
    std::optional<QString> currentShopId;
    std::optional<QList<Shops>> shops;
    std::optional<QList<Roles>> roles;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // A number, where createdAt and updatedAt are text, so it cannot be compared with them
    // directly.
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;

    qint64 isarId() const { return textKey(id); }
    // Compares the password too: a user that holds one is unequal to the same user read back after
    // a write, which returns without it.
    bool operator==(const IsarUser&) const = default;
};
TOVIX_VALUE(IsarUser, id, externalId, companyId, phoneNumber, firstName, lastName, birthDate, gender,
            canLoginFromMobileApp, canLoginFromMultipleDevices, numOfDevices, statusId, password, isActive, image,
            imageUrl, isImageAvatar, language, theme, currentCashboxId, currentShopId, shops, roles, createdAt,
            updatedAt, deletedAt, telegramId)
TOVIX_LEGACY_WRITE_ABSENT(IsarUser, password)
TOVIX_TEXT_FORM(IsarUser, [](const IsarUser& u) { return textFormWithout(u, {"password"}); })
TOVIX_LEGACY_SCHEMA(IsarUser)

inline LegacyCollection<IsarUser> isarUsers(LegacyObjectStore& store) { return LegacyCollection<IsarUser>(store); }

}  // namespace tovix::legacy

// Stands outside the namespace, hence the full name.
TOVIX_VALUE_EXTERN(tovix::legacy::IsarUser);
