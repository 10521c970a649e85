#pragma once

// The store behind controllers with persisted state: JSON texts in the database's table of
// persisted states and an in-memory copy read synchronously.

#include "core/bloc/controller.h"

#include <QCoroTask>

#include <map>
#include <memory>

namespace tovix {

// What the store needs of the persisted-state table; the database's DAO implements it.
class HydratedStateTable {
public:
    virtual ~HydratedStateTable() = default;
    virtual QCoro::Task<std::map<QString, QString>> readAll() = 0;
    virtual QCoro::Task<void> put(QString key, QString json) = 0;
    virtual QCoro::Task<void> deleteByKey(QString key) = 0;
    virtual QCoro::Task<void> deleteAll() = 0;
};

class MemoryHydratedStateTable : public HydratedStateTable {
public:
    QCoro::Task<std::map<QString, QString>> readAll() override { co_return rows; }
    QCoro::Task<void> put(QString key, QString json) override;
    QCoro::Task<void> deleteByKey(QString key) override;
    QCoro::Task<void> deleteAll() override;

    std::map<QString, QString> rows;
    bool failWrites = false;
};

class DatabaseHydratedStorage : public bloc::HydratedStorage, public std::enable_shared_from_this<DatabaseHydratedStorage> {
public:
    static QCoro::Task<std::shared_ptr<DatabaseHydratedStorage>> build(std::shared_ptr<HydratedStateTable> table);

    // None for no state; a text that is not JSON is dropped (here and in the table).
    std::optional<Json> read(const QString& key) override;
    // The copy holds the new state at once; the row is written behind it (a failure is logged).
    void write(const QString& key, const Json& value) override;
    void remove(const QString& key) override;
    void clear() override;

    // The same operations, awaited.
    QCoro::Task<void> writeAsync(QString key, Json value);
    QCoro::Task<void> clearAsync();

private:
    explicit DatabaseHydratedStorage(std::shared_ptr<HydratedStateTable> table) : table_(std::move(table)) {}

    std::shared_ptr<HydratedStateTable> table_;
    std::map<QString, QString> cache_;
};

}  // namespace tovix
