#pragma once

// The controllers' persisted-state storage over the hydrated_state table: an in-memory map
// built once at start-up, written first, then stored in the background.

#include "core/bloc/controller.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

namespace tovix {

class HydratedStateDao;

class SqliteHydratedStorage : public bloc::HydratedStorage {
public:
    // Loads every stored state.
    static QCoro::Task<std::shared_ptr<SqliteHydratedStorage>> build(HydratedStateDao& dao);

    std::optional<Json> read(const QString& key) override;
    void write(const QString& key, const Json& value) override;
    void remove(const QString& key) override;
    void clear() override;

private:
    explicit SqliteHydratedStorage(HydratedStateDao& dao) : dao_(dao) {}
    HydratedStateDao& dao_;
    QHash<QString, QString> texts_;
};

}  // namespace tovix
