#include "database/loyalty_program/isar_loyalty_program.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(LoyaltyProgramLevel, 8707552046581494130)
TOVIX_LEGACY_EMBEDDED(LoyaltyEntranceNotification, 145395179339871733)
TOVIX_LEGACY_EMBEDDED(NewLevelNotification, -3332424816434742333)
TOVIX_LEGACY_COLLECTION(IsarLoyaltyProgram, 1612948529004075466)

}  // namespace tovix::legacy
