// The statements, companions and row forms of these tables, compiled once for the program.

#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

namespace tovix {

// Nine lines for the nine headers included above; a new table in this group needs both. Operation
// and dependency tables appear twice, once for the general queue and once for product import,
// because each is a C++ type of its own even where the column definitions are shared.
TOVIX_TABLE_INSTANTIATE(OutboundOperationDependencyTable);
TOVIX_TABLE_INSTANTIATE(OutboundOperationTable);
TOVIX_TABLE_INSTANTIATE(ProductImportHiddenColumnTable);
TOVIX_TABLE_INSTANTIATE(ProductImportItemTable);
TOVIX_TABLE_INSTANTIATE(ProductImportOutboundDependencyTable);
TOVIX_TABLE_INSTANTIATE(ProductImportOutboundOperationTable);
TOVIX_TABLE_INSTANTIATE(ProductImportTable);
// The two sync tables are compiled here along with the queue; their place in the list has no
// effect on the others.
TOVIX_TABLE_INSTANTIATE(SyncGlobalStateTable);
TOVIX_TABLE_INSTANTIATE(SyncMetadataTable);

}  // namespace tovix
