#pragma once

// The server's shop, cash box and user records as the company store's snapshots. A record
// without the ids it is stored under fails with a StateError.

#include <QString>

namespace tovix {
struct ShopSnapshot;
struct CashboxSnapshot;
struct UserSnapshot;
namespace api::shops {
struct ShopDto;
}
namespace api::cashbox {
struct CashBoxDto;
}
namespace api::users {
struct UserDto;
}

namespace ShopDtoTableMapper {
// The shop's own company id, else the signed-in company's; repeated phone numbers once.
ShopSnapshot toSqliteSnapshot(const api::shops::ShopDto& dto, const QString& companyId);
}
namespace CashboxDtoTableMapper {
CashboxSnapshot toSqliteSnapshot(const api::cashbox::CashBoxDto& dto, const QString& companyId);
}
namespace UserDtoSnapshotMapper {
// The password and the ids of the shop and role entries are not kept.
UserSnapshot toSnapshot(const api::users::UserDto& dto);
}

}  // namespace tovix
