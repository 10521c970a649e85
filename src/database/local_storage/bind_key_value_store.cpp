#include "database/local_storage/bind_key_value_store.h"

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage_dao_backend.h"
#include "database/local_storage/isar_storage_mirror.h"
#include "database/local_storage/legacy_reference_import.h"

namespace tovix::legacy {

QCoro::Task<std::shared_ptr<KeyValueStore>> bindKeyValueStore(std::shared_ptr<TovixSqliteDatabase> database,
                                                              std::shared_ptr<LegacyObjectStore> store) {
    LegacyReferenceImport import(store, database);
    auto importing = import.run();
    co_await std::move(importing);
    auto loading = database->localStorageDao().initialize();
    co_await std::move(loading);
    std::shared_ptr<LegacyStorageMirror> mirror;
    if (store) mirror = std::make_shared<IsarStorageMirror>(store);
    else mirror = std::make_shared<NoLegacyStorageMirror>();
    co_return std::make_shared<KeyValueStore>(std::make_shared<LocalStorageDaoBackend>(database), std::move(mirror));
}

}  // namespace tovix::legacy
