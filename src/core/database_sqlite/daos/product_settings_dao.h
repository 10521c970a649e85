#pragma once

// The discount limits and quick discounts of one company at a time: writing a company's
// settings removes every other company's.

#include "core/database_sqlite/models/product_settings_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>

#include <optional>

namespace tovix {

class TovixSqliteDatabase;

class ProductSettingsDao {
public:
    explicit ProductSettingsDao(TovixSqliteDatabase& db) : db_(db) {}

    // The company's settings with its discounts by ascending sequence; none without a row.
    QCoro::Task<std::optional<ProductSettingsSnapshot>> get(QString companyId);
    // get() now and after every committed change of the settings or discounts of any company.
    Stream<std::optional<ProductSettingsSnapshot>> watch(QString companyId);
    // Throws StateError, before touching the file, for an empty company id or a discount of
    // another company. A discount id given twice keeps its first entry (logged).
    QCoro::Task<void> replace(ProductSettingsSnapshot snapshot);
    QCoro::Task<void> clear();

    static std::optional<ProductSettingsSnapshot> get(sql::Session& s, const QString& companyId);
    // The checks, then the replacement inside the caller's transaction.
    static void replace(sql::Session& s, const ProductSettingsSnapshot& snapshot);
    static void clear(sql::Session& s);
    // The state errors of replace() and the first entry of each discount id.
    static ProductSettingsSnapshot checked(const ProductSettingsSnapshot& snapshot);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
