#pragma once

// The company's loyalty programs as earlier releases kept them, with their levels and the two
// kinds of customer notification.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct LoyaltyProgramLevel {
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> name;
    std::optional<double> purchasePrice;
    std::optional<double> discount;
    std::optional<qint64> sequenceNumber;
    bool operator==(const LoyaltyProgramLevel&) const = default;
};
TOVIX_LEGACY_VALUE(LoyaltyProgramLevel, id, loyaltyProgramId, name, purchasePrice, discount, sequenceNumber)

// The one property table of both notification types: equal values give equal records.
struct LoyaltyNotificationFields {
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> notificationTypeId;
    std::optional<QString> notificationSenderId;
    std::optional<QString> message;
    std::optional<QString> image;
    std::optional<QString> preview;
    bool operator==(const LoyaltyNotificationFields&) const = default;
};
TOVIX_VALUE(LoyaltyNotificationFields, id, loyaltyProgramId, notificationTypeId, notificationSenderId, message, image,
            preview)

struct LoyaltyEntranceNotification : LoyaltyNotificationFields {
    bool operator==(const LoyaltyEntranceNotification&) const = default;
};
TOVIX_LEGACY_VALUE_EXTENDS(LoyaltyEntranceNotification, LoyaltyNotificationFields)

struct NewLevelNotification : LoyaltyNotificationFields {
    bool operator==(const NewLevelNotification&) const = default;
};
TOVIX_LEGACY_VALUE_EXTENDS(NewLevelNotification, LoyaltyNotificationFields)

struct IsarLoyaltyProgram {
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
    std::optional<QList<LoyaltyEntranceNotification>> loyaltyEntranceNotification;
    std::optional<QList<NewLevelNotification>> newLevelNotification;
    std::optional<QList<LoyaltyProgramLevel>> loyaltyProgramLevels;

    qint64 isarId() const { return textKey(id); }
    bool operator==(const IsarLoyaltyProgram&) const = default;
};
TOVIX_LEGACY_VALUE(IsarLoyaltyProgram, id, companyId, loyaltyProgramType, isAddedByOneTimePurchase, oneTimePurchaseAmount,
                   notifyOnEntrance, notifyOnNewLevel, cashbackPaymentPercent, bonusExpirePeriod, joiningPoint,
                   loyaltyEntranceNotification, newLevelNotification, loyaltyProgramLevels)

inline LegacyCollection<IsarLoyaltyProgram> isarLoyaltyPrograms(LegacyObjectStore& store) {
    return LegacyCollection<IsarLoyaltyProgram>(store);
}

}  // namespace tovix::legacy
