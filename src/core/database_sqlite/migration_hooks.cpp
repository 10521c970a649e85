#include "core/database_sqlite/migration_hooks.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"

namespace tovix::sql {

MigrationHooks defaultMigrationHooks() {
    MigrationHooks h;
    h.writeLegacyRowAdoptionPending = [](Session& s, bool v) { SyncMetadataDao::writeLegacyRowAdoptionPending(s, v); };
    h.writeCustomersRepullPending = [](Session& s, bool v) { SyncMetadataDao::writeCustomersRepullPending(s, v); };
    h.writeLegacyReferencesCopied = [](Session& s, bool v) { SyncMetadataDao::writeLegacyReferencesCopied(s, v); };
    h.backfillNumbers = &ProductImportDao::backfillNumbers;
    h.backfillLineSearch = &ProductImportDao::backfillLineSearch;
    h.restoreProductImportIntents = &OutboundOperationDao::restoreProductImportIntents;
    return h;
}

}  // namespace tovix::sql
