#pragma once

// Gift cards as earlier releases kept them. Only cleared now; keyed by the decimal text of the
// number id, "null" without one.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarGiftCards {
    std::optional<QString> soldAt;
    std::optional<QString> saleOrderNumber;
    std::optional<QString> lastUsedAt;
    std::optional<QString> lastUseOrderNumber;
    std::optional<double> leftAmount;
    std::optional<bool> withNominal;
    std::optional<qint64> id;
    std::optional<QString> giftCardType;
    std::optional<QString> code;
    std::optional<double> amount;
    std::optional<QString> saleOrderId;
    std::optional<QString> sellerId;
    std::optional<QString> activatedAt;
    std::optional<QString> expireType;
    std::optional<QString> expirePeriod;
    std::optional<QString> expiredAt;
    std::optional<QString> status;
    std::optional<QString> createdAt;
    std::optional<qint64> deletedAt;
    std::optional<QString> userId;
    std::optional<QString> useType;
    std::optional<QString> lastUseDate;
    std::optional<qint64> listId;
    std::optional<QString> errorMsg;
    std::optional<QString> companyId;

    qint64 isarId() const { return fastHash(id ? QString::number(*id) : QStringLiteral("null")); }
    bool operator==(const IsarGiftCards&) const = default;
};
TOVIX_LEGACY_VALUE(IsarGiftCards, soldAt, saleOrderNumber, lastUsedAt, lastUseOrderNumber, leftAmount, withNominal, id,
                   giftCardType, code, amount, saleOrderId, sellerId, activatedAt, expireType, expirePeriod, expiredAt, status,
                   createdAt, deletedAt, userId, useType, lastUseDate, listId, errorMsg, companyId)

inline LegacyCollection<IsarGiftCards> isarGiftCards(LegacyObjectStore& store) { return LegacyCollection<IsarGiftCards>(store); }

}  // namespace tovix::legacy
