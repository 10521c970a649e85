#pragma once

// Records of the company's loyalty program.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::loyalty {

struct LoyaltyProgramLevelsDto {
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> name;
    std::optional<Number> purchasePrice;
    std::optional<Number> discount;
    std::optional<Number> sequenceNumber;
    TOVIX_API_RECORD(LoyaltyProgramLevelsDto)
};

struct LoyaltyEntranceNotificationDto {
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> notificationTypeId;
    std::optional<QString> notificationSenderId;
    std::optional<QString> message;
    std::optional<QString> image;
    std::optional<QString> preview;
    TOVIX_API_RECORD(LoyaltyEntranceNotificationDto)
};

struct NewLevelNotificationDto {
    std::optional<QString> id;
    std::optional<QString> loyaltyProgramId;
    std::optional<QString> notificationTypeId;
    std::optional<QString> notificationSenderId;
    std::optional<QString> message;
    std::optional<QString> image;
    std::optional<QString> preview;
    TOVIX_API_RECORD(NewLevelNotificationDto)
};

struct LoyaltyProgramResponse {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> loyaltyProgramType;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<Number> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance;
    std::optional<bool> notifyOnNewLevel;
    std::optional<Number> cashbackPaymentPercent;
    std::optional<Number> bonusExpirePeriod;
    std::optional<Number> joiningPoint;
    std::optional<QList<LoyaltyEntranceNotificationDto>> loyaltyEntranceNotification;
    std::optional<QList<NewLevelNotificationDto>> newLevelNotification;
    std::optional<QList<LoyaltyProgramLevelsDto>> loyaltyProgramLevels;
    TOVIX_API_ANSWER(LoyaltyProgramResponse)
};

LoyaltyProgramResponse deserializeLoyaltyProgramResponse(const Json& json);

}  // namespace tovix::api::loyalty
