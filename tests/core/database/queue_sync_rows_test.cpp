/*
 * Runs the shared row round trip over the tables of the outbound queue, sync state and goods
 * receipts. The test body lives in the included header, so this code adds a type list and one
 * instantiation.
 */
#include "row_round_trip.h"

#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_hidden_column_table.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "core/database_sqlite/tables/sync_global_state_table.h"
#include "core/database_sqlite/tables/sync_metadata_table.h"

namespace tovix::test::row_round_trip {

// The outbound queue, sync state and goods receipts.
using QueueSyncFamilyTables = ::testing::Types<
    OutboundOperationTable, OutboundOperationDependencyTable, ProductImportOutboundOperationTable,
    ProductImportOutboundDependencyTable, SyncMetadataTable, SyncGlobalStateTable, ProductImportTable, ProductImportItemTable,
    ProductImportHiddenColumnTable>;
// Each type in the list becomes its own test, named by its table. A table added to the list needs
// no further code here.
INSTANTIATE_TYPED_TEST_SUITE_P(QueueSyncFamily, RowRoundTripTest, QueueSyncFamilyTables, TableNames);

}  // namespace tovix::test::row_round_trip
