#pragma once

// Every collection of the legacy store, for opening it whole.

#include "database/legacy_schema.h"

#include <vector>

namespace tovix::legacy {

std::vector<const LegacySchema*> legacyCollectionSchemas();

}  // namespace tovix::legacy
