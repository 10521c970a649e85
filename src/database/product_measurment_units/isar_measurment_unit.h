#pragma once

// The company's units of measure as earlier releases kept them. Every field reads a value:
// texts "" and the flags their usual state when a record does not hold them.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarMeasurementUnit {
    QString id;
    QString name;
    QString companyId;
    QString shortName;
    QString precision;
    bool isEditable = true;
    bool isDefault = false;

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarMeasurementUnit&) const = default;
};
TOVIX_LEGACY_VALUE(IsarMeasurementUnit, id, name, companyId, shortName, precision, isEditable, isDefault)

inline LegacyCollection<IsarMeasurementUnit> isarMeasurementUnits(LegacyObjectStore& store) {
    return LegacyCollection<IsarMeasurementUnit>(store);
}

}  // namespace tovix::legacy
