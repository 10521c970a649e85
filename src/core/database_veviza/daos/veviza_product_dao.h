#pragma once

// The one access path to the classifier database: the barcode lookup of the product editor, the
// snapshot-state row of the sync service, the staging writes and the promote of an import, and
// the wipe. Every operation is one statement, one batch or one transaction. The statements are
// also offered on a bare session (VevizaProductSql) for the import's own connection.

#include "core/database_veviza/models/veviza_snapshot_state.h"
#include "core/database_veviza/tables/veviza_tables.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace tovix {

class VevizaDatabase;

struct VevizaProductSql {
    static std::optional<VevizaProductTableData> findByBarcode(sql::Session& s, const QString& barcode);
    static VevizaSnapshotState readState(sql::Session& s);
    static void writeState(sql::Session& s, const VevizaSnapshotState& state);
    // One transaction: a failing row leaves none of the batch. A repeated barcode replaces the row.
    static void insertStagingBatch(sql::Session& s, const QList<VevizaProductStagingTableCompanion>& rows);
    static qint64 countStaging(sql::Session& s);
    static void clearStaging(sql::Session& s);
    // One transaction: the staging rows become the installed table and the state is stored.
    static void promoteStaging(sql::Session& s, const VevizaSnapshotState& state);
    static void clearAll(sql::Session& s);

    // The state record and the row with id 1.
    static VevizaSnapshotStateTableData rowOf(const VevizaSnapshotState& state);
    static VevizaSnapshotState stateOf(const VevizaSnapshotStateTableData& row);
};

class VevizaProductDao {
public:
    explicit VevizaProductDao(VevizaDatabase& db) : db_(db) {}
    virtual ~VevizaProductDao() = default;

    VevizaDatabase& database() const { return db_; }

    // Exact, case-sensitive match of the whole barcode; the caller trims.
    virtual QCoro::Task<std::optional<VevizaProductTableData>> findByBarcode(QString barcode);
    // The row with id 1, or the empty state.
    virtual QCoro::Task<VevizaSnapshotState> readState();
    // Replaces the whole row: an absent field becomes NULL.
    QCoro::Task<void> writeState(VevizaSnapshotState state);
    QCoro::Task<void> insertStagingBatch(QList<VevizaProductStagingTableCompanion> rows);
    QCoro::Task<qint64> countStaging();
    QCoro::Task<void> clearStaging();
    QCoro::Task<void> promoteStaging(VevizaSnapshotState state);
    QCoro::Task<void> clearAll();

private:
    VevizaDatabase& db_;
};

// ISO-8601 text of the created-at times: milliseconds, "Z" for UTC.
QString vevizaIsoText(const QDateTime& value);
// Lenient reading back; absent for text that is no date-time.
std::optional<QDateTime> vevizaIsoDate(const std::optional<QString>& text);

}  // namespace tovix
