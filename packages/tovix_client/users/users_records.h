#pragma once

// Records of the users area: the full user, the company's users and the permission tree.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::users {

// The users area's one-field shop reference (not the shops area's full shop).
struct ShopDto {
    std::optional<QString> name;
    TOVIX_API_RECORD(ShopDto)
};

struct ShopsDto {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<ShopDto> shop;  // left out when null
    TOVIX_API_RECORD(ShopsDto)
};

struct RoleDto {
    std::optional<QString> name;
    TOVIX_API_RECORD(RoleDto)
};

struct RolesDto {
    std::optional<QString> id;
    std::optional<QString> roleId;
    std::optional<RoleDto> role;  // left out when null
    TOVIX_API_RECORD(RolesDto)
};

struct UserDto {
    std::optional<QString> id;
    std::optional<Number> externalId;
    std::optional<QString> companyId;
    std::optional<QString> phoneNumber;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<bool> canLoginFromMobileApp;
    std::optional<bool> canLoginFromMultipleDevices;
    std::optional<Number> numOfDevices;
    std::optional<QString> statusId;
    std::optional<QString> password;
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    std::optional<QString> currentCashboxId;
    std::optional<QString> currentShopId;
    std::optional<QList<ShopsDto>> shops;  // left out when null
    std::optional<QList<RolesDto>> roles;  // left out when null
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<Number> deletedAt;
    std::optional<Number> telegramId;
    TOVIX_API_RECORD(UserDto)
};

struct UsersResponse {
    std::optional<Number> currentUsersCount;
    std::optional<Number> blockedUsersCount;
    std::optional<Number> deletedUsersCount;
    std::optional<Number> count;
    std::optional<QList<UserDto>> users;
    TOVIX_API_ANSWER(UsersResponse)
};

// One node of the permission tree; nodes nest through children to any depth.
struct PermissionDto {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> sectionId;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<Number> sequenceNumber;
    std::optional<QList<PermissionDto>> children;  // left out when null
    std::optional<bool> isActive;
    std::optional<QString> slug;
    TOVIX_API_RECORD(PermissionDto)
};

struct SectionDto {
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<Number> sequenceNumber;
    std::optional<QList<PermissionDto>> permissions;  // left out when null
    TOVIX_API_RECORD(SectionDto)
};

struct UserPermissionsResponse {
    std::optional<QList<SectionDto>> sections;
    std::optional<QString> userId;
    TOVIX_API_ANSWER(UserPermissionsResponse)
};

UserDto deserializeUserDto(const Json& json);
UsersResponse deserializeUsersResponse(const Json& json);
UserPermissionsResponse deserializeUserPermissionsResponse(const Json& json);

}  // namespace tovix::api::users
