#pragma once

// Reads the stored permission tree back into one snapshot.

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/permission_tables.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class UserPermissionsDao {
public:
    explicit UserPermissionsDao(TovixSqliteDatabase& db) : db_(db) {}

    // The tree of the first-stored user, or nothing when none is stored; in one transaction.
    static std::optional<UserPermissionsSnapshot> first(sql::Session& s);

    // first(), a failure logged as "get userPermissions error" and read as nothing.
    QCoro::Task<std::optional<UserPermissionsSnapshot>> get();
    // first() now and after each change of the three tables; failures are logged and skipped,
    // absent results are not emitted.
    Stream<UserPermissionsSnapshot> watch();

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
