#pragma once

// The signed-in user's permission tree, stored flat and read back into one snapshot.

#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/permission_tables.h"

#include <QCoroTask>

#include <functional>

namespace tovix {

class TovixSqliteDatabase;

class UserPermissionsDao {
public:
    explicit UserPermissionsDao(TovixSqliteDatabase& db) : db_(db) {}

    // The tree of the first-stored user, or nothing when none is stored; in one transaction.
    static std::optional<UserPermissionsSnapshot> first(sql::Session& s);
    // The tree stored under `userId` (the empty text for a tree without user), or nothing.
    static std::optional<UserPermissionsSnapshot> forUser(sql::Session& s, const QString& userId);
    static void putAll(sql::Session& s, const QList<UserPermissionsSnapshot>& trees);
    static void deleteAll(sql::Session& s);

    // Where the signed-in user's id comes from (the settings store). Once set, reads give that
    // user's tree only, never another user's; without it they give the first-stored tree.
    void setSignedInUser(std::function<QString()> userId) { signedInUser_ = std::move(userId); }

    // The tree, a failure logged as "get userPermissions error" and read as nothing.
    QCoro::Task<std::optional<UserPermissionsSnapshot>> get();
    // The tree now and after each change of the three tables; failures are logged and skipped,
    // absent results are not emitted.
    Stream<UserPermissionsSnapshot> watch();
    // Only this tree remains; false (logged) when the write failed, the former tree stays.
    QCoro::Task<bool> replace(UserPermissionsSnapshot tree);
    // Writes these users' trees; a stored user keeps its row, its sections and nodes are replaced.
    QCoro::Task<void> putAll(QList<UserPermissionsSnapshot> trees);
    QCoro::Task<void> clear();
    // Stored users.
    QCoro::Task<qint64> count();

private:
    std::function<QCoro::Task<std::optional<UserPermissionsSnapshot>>()> reader();

    TovixSqliteDatabase& db_;
    std::function<QString()> signedInUser_;
};

}  // namespace tovix
