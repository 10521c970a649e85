#pragma once

// The key-value rows as earlier releases kept them, one object per key. Every settings write of
// the present system is repeated here after SQLite.

#include "database/legacy_collection.h"

namespace tovix::legacy {

struct IsarStorage {
    QString data;
    QString id;

    qint64 isarId() const { return fastHash(id); }
    bool operator==(const IsarStorage&) const = default;
};
TOVIX_LEGACY_VALUE(IsarStorage, data, id)

inline LegacyCollection<IsarStorage> isarStorages(LegacyObjectStore& store) { return LegacyCollection<IsarStorage>(store); }

}  // namespace tovix::legacy
