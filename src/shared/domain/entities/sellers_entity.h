#pragma once

#include "core/value/value.h"

namespace tovix {

struct SellerEntity {
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<QList<QString>> roles;

    bool operator==(const SellerEntity&) const = default;
};
TOVIX_VALUE(SellerEntity, name, firstName, lastName, phoneNumber, roles)

// One seller credited with an order line.
struct SellersEntity {
    std::optional<QString> id;
    std::optional<QString> sellerId;
    std::optional<SellerEntity> seller;

    bool operator==(const SellersEntity&) const = default;
};
TOVIX_VALUE(SellersEntity, id, sellerId, seller)

}  // namespace tovix
