// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/debug_proxy_settings_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"

namespace tovix {

TOVIX_TABLE_INSTANTIATE(AppSettingsTable);
TOVIX_TABLE_INSTANTIATE(ApplicationTable);
TOVIX_TABLE_INSTANTIATE(DebugProxySettingsTable);
TOVIX_TABLE_INSTANTIATE(HydratedStateTable);
TOVIX_TABLE_INSTANTIATE(LocalStorageTable);

}  // namespace tovix
