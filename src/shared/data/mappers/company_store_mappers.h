#pragma once

// The server's shop, cash box and user records as the company store's snapshots, and back: a
// stored shop as the shop entity, a stored user in the server's record shape. A record without
// the ids it is stored under fails with a StateError.

#include <QString>

namespace tovix {
struct ShopSnapshot;
struct CashboxSnapshot;
struct UserSnapshot;
struct UserShopSnapshot;
struct UserRoleSnapshot;
struct ShopEntity;
namespace api::shops {
struct ShopDto;
}
namespace api::cashbox {
struct CashBoxDto;
}
namespace api::users {
struct UserDto;
struct ShopsDto;
struct RolesDto;
}

namespace ShopDtoTableMapper {
// The shop's own company id, else the signed-in company's; repeated phone numbers once.
ShopSnapshot toSqliteSnapshot(const api::shops::ShopDto& dto, const QString& companyId);
}
namespace ShopTableMapper {
// Every list present, empty without rows; a fiscal channel is active only for the number 1.
ShopEntity toEntity(const ShopSnapshot& snapshot);
}
namespace CashboxDtoTableMapper {
CashboxSnapshot toSqliteSnapshot(const api::cashbox::CashBoxDto& dto, const QString& companyId);
}
namespace UserDtoSnapshotMapper {
// The password and the ids of the shop and role entries are not kept.
UserSnapshot toSnapshot(const api::users::UserDto& dto);
}
namespace UserShopsDtoSnapshotMapper {
UserShopSnapshot toSnapshot(const api::users::ShopsDto& dto);
}
namespace UserRolesDtoSnapshotMapper {
UserRoleSnapshot toSnapshot(const api::users::RolesDto& dto);
}
// The local record in the server's shape; the password and the entries' own ids stay absent.
namespace UserSnapshotDtoMapper {
api::users::UserDto toDto(const UserSnapshot& snapshot);
}
namespace UserShopSnapshotDtoMapper {
api::users::ShopsDto toDto(const UserShopSnapshot& snapshot);
}
namespace UserRoleSnapshotDtoMapper {
api::users::RolesDto toDto(const UserRoleSnapshot& snapshot);
}

}  // namespace tovix
