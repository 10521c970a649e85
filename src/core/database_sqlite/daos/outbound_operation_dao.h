#pragma once

// The durable outbound queue and its goods-receipt twin tables. For now the reconciliation of
// the two that the opening of the database runs.

#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"

#include <QStringList>

namespace tovix {

class TovixSqliteDatabase;

class OutboundOperationDao {
public:
    explicit OutboundOperationDao(TovixSqliteDatabase& db) : db_(db) {}

    // Makes the queue and its twin tables agree on goods-receipt acceptance operations: one
    // missing from the queue is restored from the twins (less the product dependencies that are
    // settled), one missing from the twins is copied there. Runs in one transaction.
    static void restoreProductImportIntents(sql::Session& s);

    // Replaces the twin copies of these operations (those of kind productImportAccept) with
    // their rows as the queue holds them now.
    static void copyProductImportIntents(sql::Session& s, const QStringList& deduplicationKeys);

    // The condition that a row of outbound_operations (alias "o") is one this build can read:
    // known kind, status, failure class and dependency types.
    static const std::string& readableCondition();

private:
    [[maybe_unused]] TovixSqliteDatabase& db_;
};

}  // namespace tovix
