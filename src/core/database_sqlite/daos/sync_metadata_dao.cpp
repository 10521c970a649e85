/*
 * Keeps sync cursors in one table and global sync flags in a single row of another. Own-cursor
 * resources are stored under a prefixed key, so a bare row with the same name can sit beside them
 * without being taken for a cursor. The static functions do the SQL on a session; the member
 * functions queue them through db_.run. Flag writes go through writeFlag, and the boolean readers
 * through flagOf.
 */
#include "core/database_sqlite/daos/sync_metadata_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {

const QString kGlobalId = QStringLiteral("default");
const QString kOwnPrefix = QStringLiteral("sqlite.");

// Upserts the global row with the id and one column set, so writers of different flags do not
// overwrite each other. M is deduced from both the member pointer and the value, so the two types
// must match exactly.
template <class M>
void writeFlag(sql::Session& s, M SyncGlobalStateTableData::*member, M value) {
    SyncGlobalStateTableCompanion c;
    c.set(&SyncGlobalStateTableData::id, kGlobalId);
    c.set(member, value);
    SyncGlobalStateTable::upsert(s, c);
}

// The given names that are own-cursor resources, in the constant's order.
QStringList ownAmong(const QSet<QString>& resources) {
    QStringList out;
    for (const auto& r : SyncMetadataDao::ownCursorResources()) {
        if (resources.contains(r)) out.push_back(r);
    }
    return out;
}

// `"resource" NOT IN (?, ...)` over the bare own-cursor names, which are not cursors here.
std::string notBareOwnName() { return "\"resource\" NOT IN (" + sqlPlaceholders(SyncMetadataDao::ownCursorResources().size()) + ")"; }

// Fills the placeholders made by notBareOwnName, starting at first. With eight names and first = 2
// it uses parameters 2 to 9, and the next free one is 10.
void bindOwnNames(sql::Statement& stmt, int first) {
    for (const auto& r : SyncMetadataDao::ownCursorResources()) stmt.bind(first++, r);
}

// A missing global row reads as false, so a flag that was never written needs no special handling
// by callers.
bool flagOf(const std::optional<SyncGlobalStateTableData>& row, bool SyncGlobalStateTableData::*member) { return row && (*row).*member; }

}  // namespace

// The single source for both the placeholder count and the bound names, so the SQL follows when
// the list changes. A name added here also changes its key in keyOf, and its bare row stops
// counting as a cursor.
const QStringList& SyncMetadataDao::ownCursorResources() {
    static const QStringList names{
        QStringLiteral("productsBootstrap"), QStringLiteral("productsDelta"), QStringLiteral("ordersBootstrap"),
        QStringLiteral("ordersDelta"), QStringLiteral("customersBootstrap"), QStringLiteral("customersDelta"),
        QStringLiteral("deletedProductsReconcile"), QStringLiteral("clientDebts")};
    return names;
}

// Maps "ordersDelta" to "sqlite.ordersDelta" and leaves a name outside the list as it is.
QString SyncMetadataDao::keyOf(const QString& resource) {
    return ownCursorResources().contains(resource) ? kOwnPrefix + resource : resource;
}

// Reverses keyOf and rejects keys that keyOf cannot yield for a listed resource.
// "sqlite.ordersDelta" gives "ordersDelta"; the bare "ordersDelta" gives nothing, and so does the
// prefix followed by an unlisted name.
std::optional<QString> SyncMetadataDao::resourceOfKey(const QString& key) {
    if (key.startsWith(kOwnPrefix)) {
        const QString name = key.mid(kOwnPrefix.size());
        if (ownCursorResources().contains(name)) return name;
        return std::nullopt;
    }
    if (ownCursorResources().contains(key)) return std::nullopt;
    return key;
}

void SyncMetadataDao::writeLegacyRowAdoptionPending(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::legacyRowAdoptionPending, value);
}
void SyncMetadataDao::writeCustomersRepullPending(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::customersRepullPending, value);
}
void SyncMetadataDao::writeLegacyReferencesCopied(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::legacyReferencesCopied, value);
}

// Touches rows with an in-progress marker whose start lies strictly before the cutoff. A row with
// a null last_started_at matches neither statement, since a comparison with NULL is not true in
// SQL.
void SyncMetadataDao::resetStaleLocks(sql::Session& s, const QDateTime& cutoff) {
    const QString cut = sql::dateTimeToSql(cutoff);
    {
        // Must run before the marker is cleared, because the marker is what picks out the stale
        // rows. An error already recorded is kept.
        auto stmt = s.prepare("UPDATE \"sync_metadata\" SET \"last_error\" = ? WHERE " + notBareOwnName() +
                              " AND \"in_progress_watermark_utc\" IS NOT NULL AND \"last_started_at\" < ? AND \"last_error\" IS NULL");
        stmt->bind(1, QStringLiteral("the run was killed mid-flight; its in-progress marker went stale"));
        bindOwnNames(*stmt, 2);
        // The cutoff follows the names: parameter 1 is the message, 2 to 9 are the eight names, 10
        // is the cutoff. The second statement has no message, so its cutoff is parameter 9.
        stmt->bind(2 + int(ownCursorResources().size()), cut);
        stmt->run();
    }
    {
        auto stmt = s.prepare("UPDATE \"sync_metadata\" SET \"in_progress_watermark_utc\" = NULL WHERE " + notBareOwnName() +
                              " AND \"in_progress_watermark_utc\" IS NOT NULL AND \"last_started_at\" < ?");
        bindOwnNames(*stmt, 1);
        stmt->bind(1 + int(ownCursorResources().size()), cut);
        stmt->run();
    }
    s.noteWrite(SyncMetadataTable::kName);
}

void SyncMetadataDao::clearForLogout(sql::Session& s) {
    SyncMetadataTable::deleteAll(s);
    // The global row is upserted, not deleted, and only the columns set here are given; the
    // pending flags are not among them.
    SyncGlobalStateTableCompanion c;
    c.set(&SyncGlobalStateTableData::id, kGlobalId);
    c.set(&SyncGlobalStateTableData::initialSyncCompleted, false);
    c.set(&SyncGlobalStateTableData::legacyCursorsMigrated, true);
    SyncGlobalStateTable::upsert(s, c);
}

// Copies the bare rows of the requested resources to their prefixed keys, so an own cursor starts
// from the position stored there. The bare rows stay in place.
void SyncMetadataDao::seedOwnCursors(sql::Session& s, const QSet<QString>& resources) {
    const QStringList names = ownAmong(resources);
    if (names.isEmpty()) return;
    s.transaction([&](sql::Session& tx) {
        auto rows = SyncMetadataTable::select(tx, {});
        QList<SyncMetadataTableData> seeded;
        for (auto row : rows) {
            if (!names.contains(row.resource)) continue;
            row.resource = kOwnPrefix + row.resource;
            seeded.push_back(row);
        }
        // InsertOrIgnore lets an existing own cursor win over the copy, so seeding again does not
        // move it back.
        SyncMetadataTable::insertAll(tx, seeded, sql::InsertMode::InsertOrIgnore);
    });
}

// Deletes the prefixed rows alone. The bare rows remain, so a later seedOwnCursors can copy them
// again.
void SyncMetadataDao::forgetOwnCursors(sql::Session& s, const QSet<QString>& resources) {
    const QStringList names = ownAmong(resources);
    if (names.isEmpty()) return;
    auto stmt = s.prepare("DELETE FROM \"sync_metadata\" WHERE \"resource\" IN (" + sqlPlaceholders(names.size()) + ")");
    int i = 1;
    for (const auto& n : names) stmt->bind(i++, keyOf(n));
    stmt->run();
    s.noteWrite(SyncMetadataTable::kName);
}

// Gives nullopt until something has written the row "default".
std::optional<SyncGlobalStateTableData> SyncMetadataDao::readGlobalState(sql::Session& s) {
    return SyncGlobalStateTable::selectOne(s, "WHERE \"id\" = ?", kGlobalId);
}

// Closures stay out of co_await expressions (GCC 12 destroys their captures twice there), so
// these return the database's task rather than awaiting it.
QCoro::Task<std::optional<SyncMetadataTableData>> SyncMetadataDao::read(QString key) {
    // The key is matched as stored, with no mapping: for an own cursor the caller passes
    // keyOf(resource).
    return db_.run([key = std::move(key)](sql::Session& s) { return SyncMetadataTable::selectOne(s, "WHERE \"resource\" = ?", key); });
}
QCoro::Task<QList<SyncMetadataTableData>> SyncMetadataDao::readAll() {
    return db_.run([](sql::Session& s) { return SyncMetadataTable::select(s); });
}
QCoro::Task<void> SyncMetadataDao::upsert(SyncMetadataTableCompanion row) {
    return db_.run([row = std::move(row)](sql::Session& s) { SyncMetadataTable::upsert(s, row); });
}
QCoro::Task<void> SyncMetadataDao::resetStaleLocks(QDateTime cutoff) {
    return db_.run([cutoff](sql::Session& s) { resetStaleLocks(s, cutoff); });
}
QCoro::Task<void> SyncMetadataDao::clear() {
    // Drops the cursors alone; the global flags stay, unlike in clearForLogout.
    return db_.run([](sql::Session& s) { SyncMetadataTable::deleteAll(s); });
}
QCoro::Task<void> SyncMetadataDao::clearForLogout() {
    return db_.run([](sql::Session& s) { clearForLogout(s); });
}
QCoro::Task<void> SyncMetadataDao::seedOwnCursors(QSet<QString> resources) {
    return db_.run([resources = std::move(resources)](sql::Session& s) { seedOwnCursors(s, resources); });
}
QCoro::Task<void> SyncMetadataDao::forgetOwnCursors(QSet<QString> resources) {
    return db_.run([resources = std::move(resources)](sql::Session& s) { forgetOwnCursors(s, resources); });
}
QCoro::Task<std::optional<SyncGlobalStateTableData>> SyncMetadataDao::readGlobalState() {
    return db_.run([](sql::Session& s) { return readGlobalState(s); });
}
QCoro::Task<bool> SyncMetadataDao::readLegacyRowAdoptionPending() {
    return db_.run([](sql::Session& s) { return flagOf(readGlobalState(s), &SyncGlobalStateTableData::legacyRowAdoptionPending); });
}
QCoro::Task<bool> SyncMetadataDao::readCustomersRepullPending() {
    return db_.run([](sql::Session& s) { return flagOf(readGlobalState(s), &SyncGlobalStateTableData::customersRepullPending); });
}
QCoro::Task<bool> SyncMetadataDao::readLegacyReferencesCopied() {
    return db_.run([](sql::Session& s) { return flagOf(readGlobalState(s), &SyncGlobalStateTableData::legacyReferencesCopied); });
}
QCoro::Task<void> SyncMetadataDao::writeInitialSyncCompleted() {
    // Takes no value because this call can only set the flag; clearForLogout is what sets it back
    // to false.
    return db_.run([](sql::Session& s) { writeFlag(s, &SyncGlobalStateTableData::initialSyncCompleted, true); });
}
QCoro::Task<void> SyncMetadataDao::writeLegacyCursorsMigrated() {
    return db_.run([](sql::Session& s) { writeFlag(s, &SyncGlobalStateTableData::legacyCursorsMigrated, true); });
}
QCoro::Task<void> SyncMetadataDao::writeServerUtcOffsetSeconds(qint64 seconds) {
    return db_.run([seconds](sql::Session& s) {
        // The column is optional, so the value is wrapped explicitly; a plain qint64 would make
        // the deduction of M in writeFlag fail.
        writeFlag(s, &SyncGlobalStateTableData::serverUtcOffsetSeconds, std::optional<qint64>(seconds));
    });
}
QCoro::Task<void> SyncMetadataDao::writeLegacyRowAdoptionPending(bool value) {
    return db_.run([value](sql::Session& s) { writeLegacyRowAdoptionPending(s, value); });
}
QCoro::Task<void> SyncMetadataDao::writeCustomersRepullPending(bool value) {
    return db_.run([value](sql::Session& s) { writeCustomersRepullPending(s, value); });
}
QCoro::Task<void> SyncMetadataDao::writeLegacyReferencesCopied(bool value) {
    return db_.run([value](sql::Session& s) { writeLegacyReferencesCopied(s, value); });
}

}  // namespace tovix
