/*
 * Translates between stored rows and the cursors, permissions and connectivity signals that the
 * inbound sync works with. Cursors pass through fromRow on the way in and toCompanion on the way
 * out, with times kept as UTC text. The migration moves older key-value cursors through the same
 * repository, so it must run before a pass reads cursors if those old positions are to count.
 * Permission reading turns the stored tree into a flat set of slugs and separates "nothing stored"
 * from "could not read".
 */
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"

#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/connectivity_service.h"

#include <QTimeZone>

namespace tovix::sync {

namespace {

// The resource comes from the caller, not from the row. A watermark text that cannot be parsed
// becomes an empty one, so the cursor then looks as if it had no watermark. A new cursor field
// must be added both here and in toCompanion, or it is lost on the round trip.
InboundSyncCursor fromRow(SyncResource r, const SyncMetadataTableData& row) {
    InboundSyncCursor c;
    c.resource = r;
    c.lastSuccessfulWatermarkUtc = SyncMetadataRepository::parseWatermark(row.lastSuccessfulWatermarkUtc);
    c.lastSuccessfulRowId = row.lastSuccessfulRowId;
    c.inProgressWatermarkUtc = SyncMetadataRepository::parseWatermark(row.inProgressWatermarkUtc);
    c.lastError = row.lastError;
    c.lastStartedAt = row.lastStartedAt;
    c.lastFinishedAt = row.lastFinishedAt;
    c.lastAttemptAt = row.lastAttemptAt;
    c.consecutiveFailures = row.consecutiveFailures;
    if (row.lastSkipReason) c.lastSkipReason = skipReasonByName(*row.lastSkipReason);
    c.lastPassId = row.lastPassId;
    c.lastDurationMs = row.lastDurationMs;
    c.lastSkippedRecords = row.lastSkippedRecords;
    return c;
}

// Fills the row from the entire cursor, not just from what changed. To alter one field, read the
// cursor first, change it and write it back, as migrateCursor does; writing a fresh cursor would
// carry its defaults into the other fields.
SyncMetadataTableCompanion toCompanion(const InboundSyncCursor& c) {
    auto text = [](const std::optional<QDateTime>& t) -> std::optional<QString> {
        if (!t) return std::nullopt;
        return SyncMetadataRepository::watermarkText(*t);
    };
    SyncMetadataTableData row;
    row.resource = SyncMetadataDao::keyOf(resourceName(c.resource));
    row.lastSuccessfulWatermarkUtc = text(c.lastSuccessfulWatermarkUtc);
    row.inProgressWatermarkUtc = text(c.inProgressWatermarkUtc);
    row.lastError = c.lastError;
    row.lastStartedAt = c.lastStartedAt;
    row.lastFinishedAt = c.lastFinishedAt;
    row.lastAttemptAt = c.lastAttemptAt;
    row.consecutiveFailures = c.consecutiveFailures;
    row.lastSkipReason = c.lastSkipReason ? std::optional<QString>(skipReasonName(*c.lastSkipReason)) : std::nullopt;
    row.lastPassId = c.lastPassId;
    row.lastDurationMs = c.lastDurationMs;
    row.lastSuccessfulRowId = c.lastSuccessfulRowId;
    row.lastSkippedRecords = c.lastSkippedRecords;
    return SyncMetadataTableCompanion::fromRow(row);
}

}  // namespace

QString SyncMetadataRepository::watermarkText(const QDateTime& value) {
    // Converting first makes the appended "Z" true whatever zone the value is in: 10:00 at UTC+2
    // on 1 March 2024 gives "2024-03-01T08:00:00.000Z". The fixed width also means that these
    // texts sort in time order.
    const QDateTime utc = value.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return out + QStringLiteral("Z");
}

// Missing, blank and unreadable text all give an empty result, so callers cannot tell them apart.
// Text without a zone is taken as local time before the conversion to UTC.
std::optional<QDateTime> SyncMetadataRepository::parseWatermark(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(*text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

QCoro::Task<InboundSyncCursor> SyncMetadataRepository::read(SyncResource resource) {
    auto row = co_await dao_->read(SyncMetadataDao::keyOf(resourceName(resource)));
    // A resource without a row gets a fresh cursor, so callers never have to handle absence.
    // Nothing is stored until write is called.
    if (!row) {
        InboundSyncCursor fresh;
        fresh.resource = resource;
        co_return fresh;
    }
    co_return fromRow(resource, *row);
}

// Rows whose key is not a resource key, or whose name is no longer known, are skipped instead of
// failing the whole read. Resources without a row are simply absent from the map, whereas read
// would supply a fresh cursor.
QCoro::Task<CursorMap> SyncMetadataRepository::readAll() {
    const auto rows = co_await dao_->readAll();
    CursorMap out;
    for (const auto& row : rows) {
        const auto name = SyncMetadataDao::resourceOfKey(row.resource);
        if (!name) continue;
        const auto r = resourceByName(*name);
        if (!r) continue;
        out[*r] = fromRow(*r, row);
    }
    co_return out;
}

QCoro::Task<void> SyncMetadataRepository::write(InboundSyncCursor cursor) { co_await dao_->upsert(toCompanion(cursor)); }

QCoro::Task<void> SyncMetadataRepository::clear() { co_await dao_->clearForLogout(); }

QCoro::Task<bool> SyncMetadataRepository::readInitialSyncCompleted() {
    const auto state = co_await dao_->readGlobalState();
    co_return state && state->initialSyncCompleted;
}

QCoro::Task<void> SyncMetadataRepository::writeInitialSyncCompleted() { co_await dao_->writeInitialSyncCompleted(); }

// Empty means the offset is unknown, either because there is no global state or because it holds
// no offset. A stored 0 stays distinct from that.
QCoro::Task<std::optional<qint64>> SyncMetadataRepository::readServerUtcOffsetSeconds() {
    const auto state = co_await dao_->readGlobalState();
    if (!state) co_return std::nullopt;
    std::optional<qint64> out = state->serverUtcOffsetSeconds;
    co_return out;
}

QCoro::Task<void> SyncMetadataRepository::writeServerUtcOffsetSeconds(qint64 seconds) { co_await dao_->writeServerUtcOffsetSeconds(seconds); }

QCoro::Task<void> SyncMetadataRepository::resetStaleLocks(Seconds age) {
    // The age becomes an absolute cutoff: with an age of 600 seconds at 12:00:00 UTC, the DAO
    // receives 11:50:00.
    co_await dao_->resetStaleLocks(clock_->nowUtc().addSecs(-age.count()));
}

QString SyncSessionContext::deviceId() const { return storage_->deviceID(); }
QString SyncSessionContext::lastDateTimeOnline() const { return storage_->lastDateTimeOnline(); }
QString SyncSessionContext::companyId() const { return storage_->companyId(); }
QString SyncSessionContext::userId() const { return storage_->userId(); }
bool SyncSessionContext::isAdmin() const { return storage_->isAdmin(); }
bool SyncSessionContext::isAdminForDownloads() const {
    // A missing flag counts as false. readSnapshot takes its admin value from here, not from the
    // narrower isAdmin.
    return storage_->isAdmin() || storage_->store().getBool(QStringLiteral("syncAdminByRoleName")).value_or(false);
}
qint64 SyncSessionContext::orderSequence() const { return storage_->orderSequence(); }
QString SyncSessionContext::orderPrefix() const { return storage_->orderPrefix(); }

// The migrated flag is checked first and written last, so a run that is interrupted starts over
// next time. Repeating is harmless for the cursors, because both helpers leave an existing
// watermark alone.
QCoro::Task<void> LegacyLocalStorageMigrationAdapter::migrate() {
    auto& dao = cursors_->dao();
    const auto state = co_await dao.readGlobalState();
    if (state && state->legacyCursorsMigrated) co_return;
    auto& kv = storage_->store();
    const auto products = co_await migrateCursor(SyncResource::productsDelta, kv.get(QStringLiteral("lastUpdateDateProduct")));
    const auto orders = co_await migrateCursor(SyncResource::ordersDelta, kv.get(QStringLiteral("lastUpdateDateOrder")));
    const auto customers = co_await migrateCursor(SyncResource::customersDelta, kv.get(QStringLiteral("lastUpdateDateCustomer")));
    co_await migrateCursor(SyncResource::clientDebts, kv.get(QStringLiteral("lastUpdateClientDebts")));
    // Only an installation that had finished its initial download gets bootstrap cursors. Each one
    // is seeded with the watermark its delta cursor ended up with, which is why the results above
    // are kept. Client debts have no bootstrap counterpart here, so that result is dropped.
    if (kv.getBool(QStringLiteral("initialDownload")).value_or(false)) {
        co_await seedBootstrap(SyncResource::productsBootstrap, products);
        co_await seedBootstrap(SyncResource::ordersBootstrap, orders);
        co_await seedBootstrap(SyncResource::customersBootstrap, customers);
        co_await cursors_->writeInitialSyncCompleted();
    }
    // Independent of the initial download. The test is for presence, so an offset of 0 is carried
    // over too.
    if (const auto offset = kv.getInt(QStringLiteral("serverUtcTimeDifference"))) co_await cursors_->writeServerUtcOffsetSeconds(*offset);
    co_await dao.writeLegacyCursorsMigrated();
    Log::i(QStringLiteral("LegacyLocalStorageMigrationAdapter: legacy sync cursors migrated into sync_metadata"));
}

// Returns the watermark now in force for the resource: the existing one if there is any, otherwise
// the migrated one, or empty if the old text is missing or unreadable.
QCoro::Task<std::optional<QDateTime>> LegacyLocalStorageMigrationAdapter::migrateCursor(SyncResource resource, std::optional<QString> text) {
    if (!text || text->isEmpty()) co_return std::nullopt;
    // The first format has no zone, so it is read as local time: "2024-03-01 10:00:00" on a
    // machine at UTC+2 is stored as 08:00 UTC. ISO text is the fallback.
    QDateTime parsed = QDateTime::fromString(*text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid()) parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        Log::e(QStringLiteral("LegacyLocalStorageMigrationAdapter: cannot parse \"%1\" for %2").arg(*text, resourceName(resource)));
        co_return std::nullopt;
    }
    auto cursor = co_await cursors_->read(resource);
    // A watermark already in the store wins over the old text, so a repeated migration cannot move
    // a cursor backwards.
    if (cursor.lastSuccessfulWatermarkUtc) {
        std::optional<QDateTime> kept = cursor.lastSuccessfulWatermarkUtc;
        co_return kept;
    }
    cursor.lastSuccessfulWatermarkUtc = parsed.toUTC();
    co_await cursors_->write(cursor);
    std::optional<QDateTime> out = parsed.toUTC();
    co_return out;
}

QCoro::Task<void> LegacyLocalStorageMigrationAdapter::seedBootstrap(SyncResource resource, std::optional<QDateTime> watermark) {
    if (!watermark) co_return;
    auto cursor = co_await cursors_->read(resource);
    if (cursor.lastSuccessfulWatermarkUtc) co_return;
    cursor.lastSuccessfulWatermarkUtc = watermark;
    co_await cursors_->write(cursor);
}

SyncPermissionSnapshot failedClosedPermissions() {
    SyncPermissionSnapshot s;
    s.loaded = true;  // loaded and empty: every gate answers no
    return s;
}

namespace {
// A node counts only if it is explicitly active and has a non-empty slug; an absent isActive means
// inactive. Children are visited either way, so an active child under an inactive parent is still
// collected.
void collect(const PermissionNodeSnapshot& node, QSet<QString>& out) {
    if (node.isActive.value_or(false) && node.slug && !node.slug->isEmpty()) out.insert(*node.slug);
    for (const auto& child : node.children) collect(*child, out);
}
}  // namespace

QSet<QString> SyncPermissionRepositoryImpl::collectActiveSlugs(const UserPermissionsSnapshot& tree) {
    QSet<QString> out;
    for (const auto& section : tree.sections) {
        for (const auto& node : section.permissions) collect(node, out);
    }
    return out;
}

// Three outcomes: nothing stored gives the unloaded snapshot, a good read gives the active slugs
// plus the admin flag, and an exception gives the closed snapshot. The admin lookup is inside the
// try as well, so a failure there also closes the gates.
QCoro::Task<SyncPermissionSnapshot> SyncPermissionRepositoryImpl::readSnapshot() {
    try {
        auto reading = dao_->get();
        const auto stored = co_await std::move(reading);
        if (!stored) co_return SyncPermissionSnapshot::unloaded();
        SyncPermissionSnapshot s;
        s.slugs = collectActiveSlugs(*stored);
        s.admin = context_->isAdminForDownloads();
        s.loaded = true;
        co_return s;
    } catch (...) {
        Log::e(QStringLiteral("SyncPermissionRepositoryImpl: reading permissions failed — failing closed"), LogError(std::current_exception()));
    }
    co_return failedClosedPermissions();
}

// Without a connectivity service the answer is online, so sync is not blocked. The service health
// is not consulted here; it only feeds onChange.
bool ConnectivitySyncConnectivity::isOnline() const { return !service_ || service_->isOnline(); }

std::shared_ptr<void> ConnectivitySyncConnectivity::onChange(std::function<void(bool)> fn) {
    // Holds both subscriptions under one owner, so releasing the returned pointer ends them
    // together. A caller that discards it stops being notified at once.
    struct Watches {
        Subscription online;
        Subscription answering;
    };
    auto watches = std::make_shared<Watches>();
    if (service_) watches->online = service_->onChange(fn);
    if (health_) {
        watches->answering = health_->onChange([fn](bool answering) {
            // Only recovery is passed on; a service that stops answering does not produce
            // fn(false). Since both sources can report true, fn must tolerate repeated calls with
            // the same value.
            if (answering) fn(true);
        });
    }
    return watches;
}

}  // namespace tovix::sync
