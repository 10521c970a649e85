#pragma once

// The settings store of the process: the legacy reference import first (it may replace the
// whole key-value table, which is allowed only before the table is loaded), then the table
// loaded, then every write mirrored into the legacy store.

#include <QCoroTask>

#include <memory>

namespace tovix {
class KeyValueStore;
class TovixSqliteDatabase;
}  // namespace tovix

namespace tovix::legacy {

class LegacyObjectStore;

// `store` may be null (no legacy store): nothing is imported and nothing mirrored.
QCoro::Task<std::shared_ptr<KeyValueStore>> bindKeyValueStore(std::shared_ptr<TovixSqliteDatabase> database,
                                                              std::shared_ptr<LegacyObjectStore> store);

}  // namespace tovix::legacy
