/*
 * Describes the fields of the user, shop, role and permission records and defines how they are
 * read and written. Nested lists are tied to their element type, and PermissionDto names itself as
 * the element of children, which is what lets the tree recurse. The keys given to the omitting
 * writers are the ones holding nested records. The free functions at the end are the entry points
 * the users client passes to its fetch calls.
 */
#include "tovix_client/users/users_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::users {

API_DESCRIBE(ShopDto, name)
API_DESCRIBE(ShopsDto, id, shopId, shop)
API_DESCRIBE(RoleDto, name)
API_DESCRIBE(RolesDto, id, roleId, role)
API_DESCRIBE(UserDto, id, externalId, companyId, phoneNumber, firstName, lastName, birthDate, gender, canLoginFromMobileApp,
             canLoginFromMultipleDevices, numOfDevices, statusId, password, isActive, image, imageUrl, isImageAvatar, language,
             theme, currentCashboxId, currentShopId, shops, roles, createdAt, updatedAt, deletedAt, telegramId)
API_DESCRIBE(UsersResponse, currentUsersCount, blockedUsersCount, deletedUsersCount, count, users)
API_DESCRIBE(PermissionDto, id, parentId, sectionId, name, route, description, sequenceNumber, children, isActive, slug)
API_DESCRIBE(SectionDto, id, key, sequenceNumber, permissions)
API_DESCRIBE(UserPermissionsResponse, sections, userId)
API_VIA_LIST(UserDto, shops, ShopsDto)
API_VIA_LIST(UserDto, roles, RolesDto)
API_VIA_LIST(PermissionDto, children, PermissionDto)
API_VIA_LIST(SectionDto, permissions, PermissionDto)

namespace {
// Masks by member name, so renaming password in UserDto means changing the string here too.
QString userText(const UserDto& v) { return records::maskedText(v, {"password"}); }
}  // namespace
// Has to follow userText, which it names as the text form of UserDto.
TOVIX_TEXT_FORM(UserDto, userText)

API_DEFINE_RECORD(ShopDto)
API_DEFINE_READER(ShopsDto)
API_DEFINE_WRITER_OMITTING_NULLS(ShopsDto, "shop")
API_DEFINE_VALUE(ShopsDto)
API_DEFINE_RECORD(RoleDto)
API_DEFINE_READER(RolesDto)
API_DEFINE_WRITER_OMITTING_NULLS(RolesDto, "role")
API_DEFINE_VALUE(RolesDto)
API_DEFINE_READER(UserDto)
API_DEFINE_WRITER_OMITTING_NULLS(UserDto, "shops", "roles")
API_DEFINE_VALUE(UserDto)
API_DEFINE_ANSWER(UsersResponse)
API_DEFINE_READER(PermissionDto)
API_DEFINE_WRITER_OMITTING_NULLS(PermissionDto, "children")
API_DEFINE_VALUE(PermissionDto)
API_DEFINE_READER(SectionDto)
API_DEFINE_WRITER_OMITTING_NULLS(SectionDto, "permissions")
API_DEFINE_VALUE(SectionDto)
API_DEFINE_ANSWER(UserPermissionsResponse)

UserDto deserializeUserDto(const Json& json) { return UserDto::fromJson(json); }
// A plain function whose address can be passed as a converter; it adds no checks to those of
// UsersResponse::fromJson.
UsersResponse deserializeUsersResponse(const Json& json) { return UsersResponse::fromJson(json); }
UserPermissionsResponse deserializeUserPermissionsResponse(const Json& json) { return UserPermissionsResponse::fromJson(json); }

}  // namespace tovix::api::users
