#pragma once

#include "core/value/value.h"
#include "shared/domain/entities/shop_entity.h"

namespace tovix {

// A staff member: the signed-in user, a seller on a sale, a user copied onto an order.
struct UserEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    QString currentCashboxId;  // empty when the user is bound to no cash box
    std::optional<QString> currentShopId;
    std::optional<QString> companyId;
    std::optional<QString> shopName;
    std::optional<QString> imageUrl;
    QList<ShopEntity> shops;  // only each shop's id and name are filled

    bool operator==(const UserEntity&) const = default;
};
TOVIX_VALUE(UserEntity, id, name, firstName, lastName, phoneNumber, currentCashboxId, currentShopId, companyId, shopName,
            imageUrl, shops)

}  // namespace tovix
