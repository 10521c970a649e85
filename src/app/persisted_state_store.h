#pragma once

// The process-wide store of persisted controller state, opened at start-up over the main
// database's table. It keeps the table's DAO (and with it the database object) alive for as long
// as it is installed, so a controller writing late never reaches a destroyed database.

#include "core/bloc/controller.h"

#include <QCoroTask>

#include <memory>

namespace tovix {
class HydratedStateDao;
class SqliteHydratedStorage;
}  // namespace tovix

namespace tovix::app {

class PersistedStateStore : public bloc::HydratedStorage {
public:
    // Reads every stored state once.
    static QCoro::Task<std::shared_ptr<PersistedStateStore>> open(std::shared_ptr<HydratedStateDao> dao);

    std::optional<Json> read(const QString& key) override;
    void write(const QString& key, const Json& value) override;
    void remove(const QString& key) override;
    void clear() override;

    // Empties the cache and waits until every stored state is deleted; a failure reaches the caller.
    QCoro::Task<void> clearAll();

private:
    PersistedStateStore(std::shared_ptr<HydratedStateDao> dao, std::shared_ptr<SqliteHydratedStorage> storage);
    std::shared_ptr<HydratedStateDao> dao_;
    std::shared_ptr<SqliteHydratedStorage> storage_;
};

// Opens the store and installs it for every persisted controller.
QCoro::Task<void> installPersistedStateStore(std::shared_ptr<HydratedStateDao> dao);

}  // namespace tovix::app
