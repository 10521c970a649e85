#pragma once

// The legacy store as the diagnostic archive carries it: a copy of the whole store without the
// users' passwords and the payment types' tokens.

#include "database/legacy_object_store.h"

#include <QString>

namespace tovix::legacy {

// Writes the copy to `targetPath` (replacing a file there); the store's own errors propagate.
void copyLegacyStoreForSupport(LegacyObjectStore& store, const QString& targetPath);

}  // namespace tovix::legacy
