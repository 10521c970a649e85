/*
 * Describes the tables as compile-time column lists that tie struct members to SQL column names.
 * Both product tables take their columns from one template, so they cannot drift apart, and a
 * single row type serves both. The state table has its own row type, in which some times are
 * stored as epoch seconds and others as text. The extern declarations at the end leave the
 * template code to be compiled once, in the matching source file.
 */
#pragma once

// The three tables of the classifier database "veviza.sqlite": the installed classifier, its
// staging twin that an import fills, and the one bookkeeping row.

#include "core/database_sqlite/table.h"

#include <QDateTime>

namespace tovix {

namespace veviza_sql {
// Date-times of this database are whole seconds since the epoch, read back in local time.
struct EpochSeconds {
    using Stored = qint64;
    // Milliseconds are lost: 12:00:00.750 is stored as 12:00:00 and comes back that way, so a
    // state that was written and reread may not compare equal to the original.
    static qint64 toSql(const QDateTime& v) { return v.toSecsSinceEpoch(); }
    static QDateTime fromSql(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }
};

// The six columns both product tables share, keyed by the barcode.
template <class Row>
constexpr auto productColumns() {
    // The order is relied on elsewhere: the batch insert addresses these columns by the indexes 0
    // to 5. The primary key on the barcode is what makes a repeated barcode a conflict, which the
    // staging upsert resolves by replacing the row.
    return std::make_tuple(sql::col<&Row::barcode>("barcode").primaryKey(), sql::col<&Row::name>("name"), sql::col<&Row::ikpu>("ikpu"),
                           sql::col<&Row::packageCode>("package_code"), sql::col<&Row::brandName>("brand_name"),
                           sql::col<&Row::categoryName>("category_name"));
}
}  // namespace veviza_sql

// None of the six fields is optional, unlike those of the state row. A new field also has to be
// added to the value list below, productColumns, stagingInsert, the column indexes of the batch
// insert and the promote statement.
struct VevizaProductTableData {
    // Kept as text, so leading zeros count: 0123 and 123 are two different products.
    QString barcode;
    QString name;
    QString ikpu;
    QString packageCode;
    QString brandName;
    QString categoryName;
    bool operator==(const VevizaProductTableData&) const = default;
};
TOVIX_VALUE(VevizaProductTableData, barcode, name, ikpu, packageCode, brandName, categoryName)

struct VevizaProductTableTable : sql::Table<VevizaProductTableTable, VevizaProductTableData> {
    // The promote statement in the DAO spells this name out as well, so a rename has to be made in
    // both places.
    static constexpr const char* kName = "veviza_products";
    static constexpr auto kColumns = veviza_sql::productColumns<Row>();
};

// The staging twin has the same row.
using VevizaProductStagingTableData = VevizaProductTableData;

// A separate type although the row is the same, because the table name and the companion hang on
// the table type. Its name is also written out in the DAO's promote and count statements.
struct VevizaProductStagingTableTable : sql::Table<VevizaProductStagingTableTable, VevizaProductStagingTableData> {
    static constexpr const char* kName = "veviza_products_staging";
    static constexpr auto kColumns = veviza_sql::productColumns<Row>();
};
using VevizaProductStagingTableCompanion = sql::Companion<VevizaProductStagingTableTable>;

// A staging row in its insert form, all six columns given.
VevizaProductStagingTableCompanion stagingInsert(QString barcode, QString name, QString ikpu, QString packageCode, QString brandName,
                                                 QString categoryName);

// Has the fields of VevizaSnapshotState under the same names, plus the id. The names must stay
// equal, since rowOf and stateOf copy the fields by name.
struct VevizaSnapshotStateTableData {
    // The default 0 is not the stored key; rowOf sets it to 1 before each write.
    qint64 id = 0;
    std::optional<qint64> installedVersion;
    std::optional<QString> installedSha256;
    std::optional<qint64> installedRecords;
    std::optional<qint64> installedRows;
    // Text made by vevizaIsoText, which keeps the milliseconds and the UTC mark that the epoch
    // columns would lose. The same goes for pendingCreatedAt.
    std::optional<QString> installedCreatedAt;
    std::optional<QDateTime> installedAt;
    std::optional<QString> environment;
    std::optional<qint64> pendingVersion;
    std::optional<QString> pendingSha256;
    std::optional<qint64> pendingSize;
    std::optional<qint64> pendingRecords;
    std::optional<QString> pendingCreatedAt;
    std::optional<qint64> rejectedVersion;
    std::optional<QString> rejectedReason;
    std::optional<QDateTime> lastCheckedAt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QString> lastError;
    bool operator==(const VevizaSnapshotStateTableData&) const = default;
};
TOVIX_VALUE(VevizaSnapshotStateTableData, id, installedVersion, installedSha256, installedRecords, installedRows, installedCreatedAt,
            installedAt, environment, pendingVersion, pendingSha256, pendingSize, pendingRecords, pendingCreatedAt, rejectedVersion,
            rejectedReason, lastCheckedAt, lastAttemptAt, lastError)

struct VevizaSnapshotStateTableTable : sql::Table<VevizaSnapshotStateTableTable, VevizaSnapshotStateTableData> {
    using Seconds = veviza_sql::EpochSeconds;
    static constexpr const char* kName = "veviza_snapshot_state";
    // The three columns given Seconds as second argument convert through EpochSeconds. Changing a
    // column here does not reach existing files unless schemaVersion changes too, because the
    // schema step leaves a file with the current version alone.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(), sql::col<&Row::installedVersion>("installed_version"),
        sql::col<&Row::installedSha256>("installed_sha256"), sql::col<&Row::installedRecords>("installed_records"),
        sql::col<&Row::installedRows>("installed_rows"), sql::col<&Row::installedCreatedAt>("installed_created_at"),
        sql::col<&Row::installedAt, Seconds>("installed_at"), sql::col<&Row::environment>("environment"),
        sql::col<&Row::pendingVersion>("pending_version"), sql::col<&Row::pendingSha256>("pending_sha256"),
        sql::col<&Row::pendingSize>("pending_size"), sql::col<&Row::pendingRecords>("pending_records"),
        sql::col<&Row::pendingCreatedAt>("pending_created_at"), sql::col<&Row::rejectedVersion>("rejected_version"),
        sql::col<&Row::rejectedReason>("rejected_reason"), sql::col<&Row::lastCheckedAt, Seconds>("last_checked_at"),
        sql::col<&Row::lastAttemptAt, Seconds>("last_attempt_at"), sql::col<&Row::lastError>("last_error"));
};
using VevizaSnapshotStateTableCompanion = sql::Companion<VevizaSnapshotStateTableTable>;

namespace sql {
// Declared only, so that files including this header do not pull in the catalogue's own header.
class SchemaCatalogue;
}
namespace veviza_sql {
// The classifier database's schema: the three tables in creation order, no indexes.
const sql::SchemaCatalogue& catalogue();
}  // namespace veviza_sql

}  // namespace tovix

// Keeps each file that includes this header from instantiating the table templates again.
TOVIX_TABLE_EXTERN(tovix::VevizaProductTableTable);
// The row's text form and JSON come with the installed table's.
extern template class tovix::sql::Table<tovix::VevizaProductStagingTableTable, tovix::VevizaProductStagingTableTable::Row>;
extern template class tovix::sql::Companion<tovix::VevizaProductStagingTableTable>;
TOVIX_TABLE_EXTERN(tovix::VevizaSnapshotStateTableTable);
