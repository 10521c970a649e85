/*
 * Supplies the single compiled copy of the table templates that the header declares extern, the
 * builder for staging rows and the schema catalogue that the connection setup walks.
 */
#include "core/database_veviza/tables/veviza_tables.h"

#include "core/database_sqlite/schema_catalogue.h"

TOVIX_TABLE_INSTANTIATE(tovix::VevizaProductTableTable);
// These instantiations pair with the extern declarations at the end of the header; dropping one
// leaves its users without a definition at link time.
template class tovix::sql::Table<tovix::VevizaProductStagingTableTable, tovix::VevizaProductStagingTableTable::Row>;
template class tovix::sql::Companion<tovix::VevizaProductStagingTableTable>;
TOVIX_TABLE_INSTANTIATE(tovix::VevizaSnapshotStateTableTable);

namespace tovix {

VevizaProductStagingTableCompanion stagingInsert(QString barcode, QString name, QString ikpu, QString packageCode, QString brandName,
                                                 QString categoryName) {
    using R = VevizaProductStagingTableData;
    VevizaProductStagingTableCompanion c;
    c.set(&R::barcode, std::move(barcode))
        .set(&R::name, std::move(name))
        .set(&R::ikpu, std::move(ikpu))
        .set(&R::packageCode, std::move(packageCode))
        .set(&R::brandName, std::move(brandName))
        .set(&R::categoryName, std::move(categoryName));
    return c;
}

const sql::SchemaCatalogue& veviza_sql::catalogue() {
    // Built on the first call. Initialization of a local static is thread-safe, which matters
    // because the database thread and an import's thread can both get here first.
    static const sql::SchemaCatalogue catalogue(
        {
            {1, VevizaProductTableTable::kName, &VevizaProductTableTable::info},
            {2, VevizaProductStagingTableTable::kName, &VevizaProductStagingTableTable::info},
            {3, VevizaSnapshotStateTableTable::kName, &VevizaSnapshotStateTableTable::info},
        },
        {});
    return catalogue;
}

}  // namespace tovix
