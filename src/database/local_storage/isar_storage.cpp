#include "database/local_storage/isar_storage.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarStorage, 4667489625651239821)

}  // namespace tovix::legacy
