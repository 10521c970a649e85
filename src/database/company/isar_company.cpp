#include "database/company/isar_company.h"

namespace tovix::legacy {

TOVIX_LEGACY_COLLECTION(IsarCompany, -7999468420003520160)

}  // namespace tovix::legacy
