/*
 * Describes the users table and two child tables that link a user to shops and to roles. The
 * children hang on the user alone: deleting a user removes its links, while the shop and role ids
 * are plain texts without a foreign key. SQLite carries out these cascades only on a connection
 * with foreign key enforcement switched on.
 */
#pragma once

// The company's staff with the shops they may work in and the roles they hold.

#include "core/database_sqlite/table.h"

namespace tovix {

// Everything but id may be NULL, and an empty optional differs from false or 0, so a permission
// that was not given can be told from one that was refused.
struct UserTableData {
    QString id;
    std::optional<qint64> externalId;
    // Unlike the company of a shop, this has no foreign key: deleting a company does not remove
    // its users through the schema.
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
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    std::optional<QString> currentCashboxId;
    std::optional<QString> currentShopId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // An integer, whereas createdAt and updatedAt are texts; the three cannot be compared with one
    // another directly.
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;
    bool operator==(const UserTableData&) const = default;
};
TOVIX_VALUE(UserTableData, id, externalId, companyId, phoneNumber, firstName, lastName, birthDate, gender, canLoginFromMobileApp, canLoginFromMultipleDevices, numOfDevices, statusId, isActive, image, imageUrl, isImageAvatar, language, theme, currentCashboxId, currentShopId, createdAt, updatedAt, deletedAt, telegramId)

struct UserTable : sql::Table<UserTable, UserTableData> {
    static constexpr const char* kName = "users";
    // Here id is the whole key, so the child tables can reference it without a further unique
    // index. Replacing a user with INSERT OR REPLACE deletes the old row first, which also
    // cascades to its shops and roles; an update in place keeps them.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::phoneNumber>("phone_number"),
        sql::col<&Row::firstName>("first_name"),
        sql::col<&Row::lastName>("last_name"),
        sql::col<&Row::birthDate>("birth_date"),
        sql::col<&Row::gender>("gender"),
        sql::col<&Row::canLoginFromMobileApp>("can_login_from_mobile_app"),
        sql::col<&Row::canLoginFromMultipleDevices>("can_login_from_multiple_devices"),
        sql::col<&Row::numOfDevices>("num_of_devices"),
        sql::col<&Row::statusId>("status_id"),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::image>("image"),
        sql::col<&Row::imageUrl>("image_url"),
        sql::col<&Row::isImageAvatar>("is_image_avatar"),
        sql::col<&Row::language>("language"),
        sql::col<&Row::theme>("theme"),
        sql::col<&Row::currentCashboxId>("current_cashbox_id"),
        sql::col<&Row::currentShopId>("current_shop_id"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::deletedAt>("deleted_at"),
        sql::col<&Row::telegramId>("telegram_id"));
};
TOVIX_TABLE_EXTERN(UserTable);
using UserTableCompanion = sql::Companion<UserTable>;

struct UserShopTableData {
    QString userId;
    std::optional<QString> shopId;
    // A copy of the name kept with the link; a rename in shops does not reach it by itself.
    std::optional<QString> shopName;
    bool operator==(const UserShopTableData&) const = default;
};
TOVIX_VALUE(UserShopTableData, userId, shopId, shopName)

struct UserShopTable : sql::Table<UserShopTable, UserShopTableData> {
    static constexpr const char* kName = "user_shops";
    // The pair is the key: a user may be linked to many shops, but only once to each shop id. A
    // link outlives the deletion of its shop.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::userId>("user_id").primaryKey().references("users", "id", sql::FkAction::Cascade),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::shopName>("shop_name"));
};
TOVIX_TABLE_EXTERN(UserShopTable);

struct UserRoleTableData {
    QString userId;
    std::optional<QString> roleId;
    std::optional<QString> roleName;
    bool operator==(const UserRoleTableData&) const = default;
};
TOVIX_VALUE(UserRoleTableData, userId, roleId, roleName)

struct UserRoleTable : sql::Table<UserRoleTable, UserRoleTableData> {
    static constexpr const char* kName = "user_roles";
    // Built like user_shops, with the role in place of the shop: the user must exist before a role
    // row is added, and one role id may belong to many users.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::userId>("user_id").primaryKey().references("users", "id", sql::FkAction::Cascade),
        sql::col<&Row::roleId>("role_id").primaryKey(),
        sql::col<&Row::roleName>("role_name"));
};
TOVIX_TABLE_EXTERN(UserRoleTable);

}  // namespace tovix
