#pragma once

// The catalogue's brands as earlier releases kept them; a brand may have no logo.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarBrand {
    QString id;
    QString name;
    QString companyId;
    std::optional<QString> logo;

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarBrand&) const = default;
};
TOVIX_LEGACY_VALUE(IsarBrand, id, name, companyId, logo)

inline LegacyCollection<IsarBrand> isarBrands(LegacyObjectStore& store) { return LegacyCollection<IsarBrand>(store); }

}  // namespace tovix::legacy
