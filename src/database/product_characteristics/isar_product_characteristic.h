#pragma once

// The definitions of the custom fields products carry. A record from before the flags reads
// them as editable, deletable and dynamic, not visible once deleted.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarProductCharacteristic {
    QString id;
    QString companyId;
    QString name;
    QString systemName;
    bool isEditable = true;
    bool visibleWhenDeleted = false;
    bool isDeletable = true;
    bool isDynamic = true;
    QString type;
    std::optional<qint64> deletedAt;

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarProductCharacteristic&) const = default;
};
TOVIX_LEGACY_VALUE(IsarProductCharacteristic, id, companyId, name, systemName, isEditable, visibleWhenDeleted, isDeletable,
                   isDynamic, type, deletedAt)

inline LegacyCollection<IsarProductCharacteristic> isarProductCharacteristics(LegacyObjectStore& store) {
    return LegacyCollection<IsarProductCharacteristic>(store);
}

}  // namespace tovix::legacy
