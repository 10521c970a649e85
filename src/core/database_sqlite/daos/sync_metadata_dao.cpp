#include "core/database_sqlite/daos/sync_metadata_dao.h"

#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {
template <class M>
void writeFlag(sql::Session& s, M SyncGlobalStateTableData::* member, bool value) {
    SyncGlobalStateTableCompanion c;
    c.set(&SyncGlobalStateTableData::id, QStringLiteral("default"));
    c.set(member, value);
    SyncGlobalStateTable::upsert(s, c);
}
}  // namespace

void SyncMetadataDao::writeLegacyRowAdoptionPending(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::legacyRowAdoptionPending, value);
}
void SyncMetadataDao::writeCustomersRepullPending(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::customersRepullPending, value);
}
void SyncMetadataDao::writeLegacyReferencesCopied(sql::Session& s, bool value) {
    writeFlag(s, &SyncGlobalStateTableData::legacyReferencesCopied, value);
}

// Closures stay out of co_await expressions (GCC 12 destroys their captures twice there).
QCoro::Task<void> SyncMetadataDao::writeLegacyRowAdoptionPending(bool value) {
    auto body = [value](sql::Session& s) { writeLegacyRowAdoptionPending(s, value); };
    co_await db_.run(std::move(body));
}
QCoro::Task<void> SyncMetadataDao::writeCustomersRepullPending(bool value) {
    auto body = [value](sql::Session& s) { writeCustomersRepullPending(s, value); };
    co_await db_.run(std::move(body));
}
QCoro::Task<void> SyncMetadataDao::writeLegacyReferencesCopied(bool value) {
    auto body = [value](sql::Session& s) { writeLegacyReferencesCopied(s, value); };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
