#pragma once

// The catalogue's SKU values, each with the text shown for it; keyed by the value.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarProductSku {
    QString fieldValue;
    QString fieldValueName;

    qint64 isarId() const { return fastHash(fieldValue); }
    bool operator==(const IsarProductSku&) const = default;
};
TOVIX_LEGACY_VALUE(IsarProductSku, fieldValue, fieldValueName)

inline LegacyCollection<IsarProductSku> isarProductSkus(LegacyObjectStore& store) { return LegacyCollection<IsarProductSku>(store); }

}  // namespace tovix::legacy
