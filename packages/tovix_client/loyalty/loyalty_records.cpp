#include "tovix_client/loyalty/loyalty_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::loyalty {

API_DESCRIBE(LoyaltyProgramLevelsDto, id, loyaltyProgramId, name, purchasePrice, discount, sequenceNumber)
API_DESCRIBE(LoyaltyEntranceNotificationDto, id, loyaltyProgramId, notificationTypeId, notificationSenderId, message, image, preview)
API_DESCRIBE(NewLevelNotificationDto, id, loyaltyProgramId, notificationTypeId, notificationSenderId, message, image, preview)
API_DESCRIBE(LoyaltyProgramResponse, id, companyId, loyaltyProgramType, isAddedByOneTimePurchase, oneTimePurchaseAmount,
             notifyOnEntrance, notifyOnNewLevel, cashbackPaymentPercent, bonusExpirePeriod, joiningPoint,
             loyaltyEntranceNotification, newLevelNotification, loyaltyProgramLevels)

API_DEFINE_RECORD(LoyaltyProgramLevelsDto)
API_DEFINE_RECORD(LoyaltyEntranceNotificationDto)
API_DEFINE_RECORD(NewLevelNotificationDto)
API_DEFINE_ANSWER(LoyaltyProgramResponse)

LoyaltyProgramResponse deserializeLoyaltyProgramResponse(const Json& json) { return LoyaltyProgramResponse::fromJson(json); }

}  // namespace tovix::api::loyalty
