#include "database/product_measurment_units/isar_measurment_unit.h"

namespace tovix::legacy {

// Unit ids are unique: a second unit with a stored id is refused.
TOVIX_LEGACY_COLLECTION(IsarMeasurementUnit, -6851408109331094858,
                        LegacyIndexSchema{"id", true, false, {{"id", IndexType::Hash, true}}})

}  // namespace tovix::legacy
