/*
 * Runs the classifier's SQL in two layers. The static functions work on whatever session the
 * caller passes in, and each coroutine method wraps one of them in a lambda that db_.run executes
 * on the database thread. An import fills the staging table in batches, then promoteStaging swaps
 * those rows into the installed table and stores the matching state in the same transaction.
 */
#include "core/database_veviza/daos/veviza_product_dao.h"

#include "core/database_veviza/veviza_database.h"
#include "core/value/copy_same_named.h"

namespace tovix {

TOVIX_VALUE_INSTANTIATE(VevizaSnapshotState);

namespace {
// Names the columns on both sides, so the copy does not depend on their order in either table. It
// is a plain INSERT, so a barcode still present in the installed table would break its primary
// key; promoteStaging empties that table first.
constexpr const char* kPromoteSql =
    "INSERT INTO \"veviza_products\" (\"barcode\", \"name\", \"ikpu\", \"package_code\", \"brand_name\", \"category_name\") "
    "SELECT \"barcode\", \"name\", \"ikpu\", \"package_code\", \"brand_name\", \"category_name\" FROM \"veviza_products_staging\"";
}  // namespace

QString vevizaIsoText(const QDateTime& value) {
    // UTC gives for example 2024-03-05T07:08:09.120Z. A local time is written by the other branch
    // without an offset, so it also reads back as local time.
    if (value.timeSpec() == Qt::UTC) return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return value.toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> vevizaIsoDate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QDateTime d = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(*text, Qt::ISODate);
    // Text that neither format parses ends up absent, the same as a NULL column, so a malformed
    // created-at does not make readState fail.
    if (!d.isValid()) return std::nullopt;
    return d;
}

VevizaSnapshotStateTableData VevizaProductSql::rowOf(const VevizaSnapshotState& state) {
    VevizaSnapshotStateTableData row;
    // The two created-at fields have the same names but different types, QDateTime in the state
    // and text in the row, so they are converted by hand below.
    copySameNamed(row, state);
    // The key is fixed so that each upsert hits the same row and readState can find it again.
    row.id = 1;
    row.installedCreatedAt = state.installedCreatedAt ? std::optional<QString>(vevizaIsoText(*state.installedCreatedAt)) : std::nullopt;
    row.pendingCreatedAt = state.pendingCreatedAt ? std::optional<QString>(vevizaIsoText(*state.pendingCreatedAt)) : std::nullopt;
    return row;
}

VevizaSnapshotState VevizaProductSql::stateOf(const VevizaSnapshotStateTableData& row) {
    VevizaSnapshotState state;
    copySameNamed(state, row);
    state.installedCreatedAt = vevizaIsoDate(row.installedCreatedAt);
    state.pendingCreatedAt = vevizaIsoDate(row.pendingCreatedAt);
    return state;
}

std::optional<VevizaProductTableData> VevizaProductSql::findByBarcode(sql::Session& s, const QString& barcode) {
    return VevizaProductTableTable::selectOne(s, "WHERE \"barcode\" = ?", barcode);
}

VevizaSnapshotState VevizaProductSql::readState(sql::Session& s) {
    const auto row = VevizaSnapshotStateTableTable::selectOne(s, "WHERE \"id\" = 1");
    // With no row stored, as after clearAll, the result is a state whose fields are all absent.
    return row ? stateOf(*row) : VevizaSnapshotState{};
}

void VevizaProductSql::writeState(sql::Session& s, const VevizaSnapshotState& state) {
    VevizaSnapshotStateTableTable::upsert(s, VevizaSnapshotStateTableTable::toCompanion(rowOf(state)));
}

void VevizaProductSql::insertStagingBatch(sql::Session& s, const QList<VevizaProductStagingTableCompanion>& rows) {
    // Goes through the whole batch before the transaction opens. The binding below dereferences
    // the value of each column, so a row needs all six set, which is what stagingInsert does.
    for (const auto& row : rows) row.checkInsert();
    // One statement for the whole batch: the import writes a million rows through here.
    static const std::string upsertSql = sql::table_detail::insertSql(VevizaProductStagingTableTable::info(), sql::InsertMode::Upsert,
                                                                      {0, 1, 2, 3, 4, 5});
    s.transaction([&rows](sql::Session& t) {
        auto stmt = t.prepare(upsertSql);
        for (const auto& row : rows) {
            // Columns count from 0 and SQL parameters from 1: barcode, column 0, binds to
            // parameter 1 and categoryName, column 5, to parameter 6.
            for (std::size_t i = 0; i < VevizaProductStagingTableCompanion::N; ++i) stmt->bind(int(i) + 1, *row.valueAt(i));
            stmt->run();
            // The statement is prepared once per batch, so it has to be reset before the next row
            // can be bound and run.
            stmt->reset();
        }
        // Noted once per batch instead of once per row, and also when the batch is empty.
        t.noteWrite(VevizaProductStagingTableTable::kName);
    });
}

qint64 VevizaProductSql::countStaging(sql::Session& s) {
    const auto count = s.scalar("SELECT COUNT(*) FROM \"veviza_products_staging\"");
    return count && std::holds_alternative<qint64>(*count) ? std::get<qint64>(*count) : 0;
}

void VevizaProductSql::clearStaging(sql::Session& s) { VevizaProductStagingTableTable::deleteAll(s); }

void VevizaProductSql::promoteStaging(sql::Session& s, const VevizaSnapshotState& state) {
    s.transaction([&state](sql::Session& t) {
        // The order matters: installed rows out, staging rows copied, and only then staging
        // emptied.
        VevizaProductTableTable::deleteAll(t);
        t.execute(kPromoteSql);
        t.noteWrite(VevizaProductTableTable::kName);
        VevizaProductStagingTableTable::deleteAll(t);
        // Stored in the same transaction as the rows, so the recorded version cannot differ from
        // the table contents if a step throws.
        writeState(t, state);
    });
}

void VevizaProductSql::clearAll(sql::Session& s) {
    s.transaction([](sql::Session& t) {
        VevizaProductTableTable::deleteAll(t);
        VevizaProductStagingTableTable::deleteAll(t);
        VevizaSnapshotStateTableTable::deleteAll(t);
    });
}

QCoro::Task<std::optional<VevizaProductTableData>> VevizaProductDao::findByBarcode(QString barcode) {
    // The body runs later on another thread, so it holds its own copy of the barcode.
    auto body = [barcode](sql::Session& s) { return VevizaProductSql::findByBarcode(s, barcode); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<VevizaSnapshotState> VevizaProductDao::readState() {
    auto body = [](sql::Session& s) { return VevizaProductSql::readState(s); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> VevizaProductDao::writeState(VevizaSnapshotState state) {
    auto body = [state](sql::Session& s) { VevizaProductSql::writeState(s, state); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> VevizaProductDao::insertStagingBatch(QList<VevizaProductStagingTableCompanion> rows) {
    auto body = [rows](sql::Session& s) { VevizaProductSql::insertStagingBatch(s, rows); };
    co_await db_.run(std::move(body));
}

QCoro::Task<qint64> VevizaProductDao::countStaging() {
    auto body = [](sql::Session& s) { return VevizaProductSql::countStaging(s); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<void> VevizaProductDao::clearStaging() {
    auto body = [](sql::Session& s) { VevizaProductSql::clearStaging(s); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> VevizaProductDao::promoteStaging(VevizaSnapshotState state) {
    // The whole promote is a single job on the database thread; calls submitted after it wait
    // until it has finished.
    auto body = [state](sql::Session& s) { VevizaProductSql::promoteStaging(s, state); };
    co_await db_.run(std::move(body));
}

QCoro::Task<void> VevizaProductDao::clearAll() {
    auto body = [](sql::Session& s) { VevizaProductSql::clearAll(s); };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
