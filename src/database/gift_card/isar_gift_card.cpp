#include "database/gift_card/isar_gift_card.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarGiftCards, -5981092933719844469)

}  // namespace tovix::legacy
