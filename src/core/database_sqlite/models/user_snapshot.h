/*
 * Holds a staff record as plain values, with its shop and role links nested inside. Each link
 * pairs an id with an optional detail record, so the id can be known while the name is not. Nearly
 * all fields are optional, which lets a reader tell a missing value from an empty or false one.
 */
#pragma once

// One staff member with the shops and roles the server links to them.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct UserShopDetailSnapshot {
    std::optional<QString> name;
    bool operator==(const UserShopDetailSnapshot&) const = default;
};
TOVIX_VALUE(UserShopDetailSnapshot, name)

struct UserShopSnapshot {
    std::optional<QString> shopId;
    // Reading the shop's name takes two checks: the detail may be absent, and a detail that is
    // present may still have no name. The role link below has the same shape.
    std::optional<UserShopDetailSnapshot> shop;
    bool operator==(const UserShopSnapshot&) const = default;
};
TOVIX_VALUE(UserShopSnapshot, shopId, shop)

struct UserRoleDetailSnapshot {
    std::optional<QString> name;
    bool operator==(const UserRoleDetailSnapshot&) const = default;
};
TOVIX_VALUE(UserRoleDetailSnapshot, name)

struct UserRoleSnapshot {
    std::optional<QString> roleId;
    std::optional<UserRoleDetailSnapshot> role;
    bool operator==(const UserRoleSnapshot&) const = default;
};
TOVIX_VALUE(UserRoleSnapshot, roleId, role)

struct UserSnapshot {
    std::optional<QString> id;
    std::optional<qint64> externalId;
    std::optional<QString> companyId;
    std::optional<QString> phoneNumber;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    // Kept as text, like createdAt and updatedAt, and not parsed or checked here; deletedAt is an
    // integer instead.
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<bool> canLoginFromMobileApp;
    std::optional<bool> canLoginFromMultipleDevices;
    std::optional<qint64> numOfDevices;
    std::optional<QString> statusId;
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    std::optional<QString> currentCashboxId;
    // An id on its own: the struct does not tie it to an entry of shops, so a lookup there has to
    // allow for finding none.
    std::optional<QString> currentShopId;
    // Links are kept in list order, and equality depends on that order: the same shops listed
    // differently make two snapshots unequal.
    QList<UserShopSnapshot> shops;
    QList<UserRoleSnapshot> roles;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;
    bool operator==(const UserSnapshot&) const = default;
};
TOVIX_VALUE(UserSnapshot, id, externalId, companyId, phoneNumber, firstName, lastName, birthDate, gender, canLoginFromMobileApp,
            canLoginFromMultipleDevices, numOfDevices, statusId, isActive, image, imageUrl, isImageAvatar, language, theme,
            currentCashboxId, currentShopId, shops, roles, createdAt, updatedAt, deletedAt, telegramId)

}  // namespace tovix
