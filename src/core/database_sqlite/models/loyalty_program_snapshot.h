#pragma once

// The company's loyalty program with its levels, as the sale screen applies it offline.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix {

struct LoyaltyProgramLevelSnapshot {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<double> purchasePrice;
    std::optional<double> discount;
    std::optional<qint64> sequenceNumber;
    bool operator==(const LoyaltyProgramLevelSnapshot&) const = default;
};
TOVIX_VALUE(LoyaltyProgramLevelSnapshot, id, name, purchasePrice, discount, sequenceNumber)

struct LoyaltyProgramSnapshot {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> loyaltyProgramType;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<double> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<double> cashbackPaymentPercent;
    std::optional<double> bonusExpirePeriod;
    std::optional<double> joiningPoint;
    QList<LoyaltyProgramLevelSnapshot> loyaltyProgramLevels;
    bool operator==(const LoyaltyProgramSnapshot&) const = default;
};
TOVIX_VALUE(LoyaltyProgramSnapshot, id, companyId, loyaltyProgramType, isAddedByOneTimePurchase, oneTimePurchaseAmount, notifyOnEntrance,
            notifyOnNewLevel, cashbackPaymentPercent, bonusExpirePeriod, joiningPoint, loyaltyProgramLevels)

}  // namespace tovix
