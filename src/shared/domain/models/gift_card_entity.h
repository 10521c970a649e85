#pragma once

#include "core/value/value.h"

namespace tovix {

// The result of a gift-card lookup for payment. No lookup has a local implementation yet, so
// nothing fills one; only value equality is asked of it.
struct GiftCardEntity {
    std::optional<qint64> id;
    std::optional<QString> code;
    std::optional<double> amount;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<double> balance;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> currencyId;
    std::optional<QString> useType;
    std::optional<QString> expiresAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<double> usedAmount;

    bool operator==(const GiftCardEntity&) const = default;
};
TOVIX_VALUE(GiftCardEntity, id, code, amount, name, status, balance, companyId, shopId, currencyId, useType, expiresAt,
            createdAt, updatedAt, usedAmount)

}  // namespace tovix
