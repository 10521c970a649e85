#pragma once

// The steps of the opening that belong to the sync bookkeeping and goods-receipt stores: the
// flag writes of creation and upgrade, and the back-fills and queue reconciliation that run
// before every open.

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix::sql {

MigrationHooks defaultMigrationHooks();

}  // namespace tovix::sql
