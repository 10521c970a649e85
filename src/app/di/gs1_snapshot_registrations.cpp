/*
 * Wires the product classifier into two scopes and hands its start to the session. The root part
 * resolves the files and opens the database before anything else can use them, then registers the
 * DAO and importer lazily. The session part registers the sync service and its collaborators,
 * which reach back to the root objects when first resolved. So the root registration must have
 * completed before the sync service is looked up, and that lookup is what actually builds it.
 */
#include "app/di/gs1_snapshot_registrations.h"

#include "app/session/session_services.h"
#include "core/config/server_environment.h"
#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"
#include "core/database_veviza/veviza_files.h"
#include "core/debugging/log.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/connectivity_service.h"
#include "core/services/feature_flags.h"
#include "features/gs1_snapshot/data/gs1_snapshot_file_downloader.h"
#include "features/gs1_snapshot/data/gs1_snapshot_importer.h"
#include "features/gs1_snapshot/data/gs1_snapshot_sources.h"
#include "features/gs1_snapshot/data/gs1_snapshot_sync_service.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "tovix_client/products/products_api_client.h"

namespace tovix::app {

using di::Container;

namespace {

QCoro::Task<std::shared_ptr<VevizaFiles>> resolveVevizaFiles(Container&) {
    auto resolving = VevizaFiles::resolve();
    VevizaFiles files = co_await std::move(resolving);
    co_return std::make_shared<VevizaFiles>(std::move(files));
}

QCoro::Task<std::shared_ptr<VevizaDatabase>> openVevizaDatabase(Container& c) {
    // Takes the path from the VevizaFiles already in the container, so the files must have been
    // resolved before this runs.
    auto opening = VevizaDatabase::open(c.get<VevizaFiles>()->databaseFile());
    co_return co_await std::move(opening);
}

// Collects the service's dependencies at its first lookup. A dependency that cannot be resolved
// makes that lookup throw, which lookUpGs1SnapshotService catches.
std::shared_ptr<gs1::Gs1SnapshotSyncService> gs1SnapshotSyncService(Container& c) {
    gs1::Gs1SnapshotServiceDeps d;
    d.meta = c.get<gs1::Gs1SnapshotMetaDataSource>();
    d.downloader = c.get<gs1::Gs1SnapshotFileDownloader>();
    d.importer = c.get<gs1::Gs1SnapshotImporter>();
    d.dao = c.get<VevizaProductDao>();
    // Copies the resolved paths out of the shared object instead of sharing the pointer.
    d.files = *c.get<VevizaFiles>();
    d.initialSync = c.get<gs1::InitialSyncStatus>();
    d.availability = c.get<gs1::Gs1SnapshotAvailability>();
    auto connectivity = c.get<ConnectivityService>();
    d.isOnline = [connectivity] { return connectivity->isOnline(); };
    d.onlineChanges = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
    auto config = c.get<ServerConfig>();
    // Asks the configuration at each call, so the service sees the environment in force at that
    // moment and not the one at construction.
    d.environment = [config] { return server_environment::name(config->environment()); };
    return std::make_shared<gs1::Gs1SnapshotSyncService>(std::move(d));
}

// A failed disposal is logged and not rethrown, so it does not reach whoever is tearing down the
// scope.
QCoro::Task<void> disposeGs1SnapshotSyncService(std::shared_ptr<gs1::Gs1SnapshotSyncService> service) {
    std::exception_ptr failure;
    try {
        auto disposing = service->dispose();
        co_await std::move(disposing);
    } catch (...) {
        // The exception is kept and logged after the handler, outside the catch block.
        failure = std::current_exception();
    }
    if (failure) Log::e(QStringLiteral("Session scope: disposing the gs1 snapshot sync failed"), LogError(failure));
}

}  // namespace

QCoro::Task<void> registerRootGs1Snapshot(Container& c) {
    auto files = c.awaited<VevizaFiles>(&resolveVevizaFiles);
    // The files must be in place before the next registration, since opening the database looks
    // them up.
    co_await std::move(files);
    auto database = c.awaited<VevizaDatabase>(&openVevizaDatabase, {.dispose = &closeVevizaDatabase});
    co_await std::move(database);
    c.lazy<VevizaProductDao>([](Container& c) {
        auto db = c.get<VevizaDatabase>();
        VevizaProductDao& dao = db->vevizaProductDao();
        // An aliasing pointer: it points at the DAO, which is a member of the database, but shares
        // ownership of the database. Whoever holds the DAO therefore keeps the database object
        // alive, and no separate deletion of the DAO takes place. The reference was taken before
        // db is moved from.
        return std::shared_ptr<VevizaProductDao>(std::move(db), &dao);
    });
    // Root-scoped, so that imports stay one at a time across sessions.
    c.lazy<gs1::Gs1SnapshotImporter>([](Container&) { return std::make_shared<gs1::Gs1SnapshotImporter>(); });
}

void registerSessionGs1Snapshot(Container& c) {
    c.lazy<gs1::Gs1SnapshotMetaDataSource>(
        [](Container& c) { return std::make_shared<gs1::ApiGs1SnapshotMetaDataSource>(c.get<api::products::ProductsApiClient>()); });
    c.lazy<gs1::Gs1SnapshotFileDownloader>([](Container&) { return std::make_shared<gs1::HttpGs1SnapshotFileDownloader>(); });
    c.lazy<gs1::InitialSyncStatus>(
        [](Container& c) { return std::make_shared<gs1::InboundInitialSyncStatus>(c.get<sync::InboundSyncEngine>()); });
    c.lazy<gs1::Gs1SnapshotAvailability>([](Container& c) {
        return std::make_shared<gs1::SettingsGs1SnapshotAvailability>(c.get<LocalStorage>(), c.get<CompanyFeatureFlags>());
    });
    c.lazy<gs1::Gs1SnapshotSyncService>(&gs1SnapshotSyncService, {.dispose = &disposeGs1SnapshotSyncService});
    c.lazy<gs1::Gs1SnapshotRepository>([](Container& c) {
        // Resolves to the same service instance under its repository interface, so readers and the
        // sync share one state. Disposal is registered on the service alone, which keeps it from
        // running twice.
        std::shared_ptr<gs1::Gs1SnapshotRepository> repository = c.get<gs1::Gs1SnapshotSyncService>();
        return repository;
    });
}

void lookUpGs1SnapshotService(Container& c, SessionServices& services) {
    std::shared_ptr<gs1::Gs1SnapshotSyncService> service;
    try {
        service = c.get<gs1::Gs1SnapshotSyncService>();
    } catch (...) {
        // A scope without the engine or the clients (some tests) runs without it.
        Log::e(QStringLiteral("gs1 snapshot: the sync service could not be built"), LogError(std::current_exception()));
        // Returning here leaves startGs1SnapshotSync as it was, so the session's begin has no new
        // start to call.
        return;
    }
    // Looking the service up only builds it; the sync begins when the session calls this closure,
    // which also holds a reference to the service.
    services.startGs1SnapshotSync = [service] { return service->start(); };
}

}  // namespace tovix::app
