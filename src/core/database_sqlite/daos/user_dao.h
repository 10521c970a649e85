#pragma once

// The company's users with their shop and role links, stored and read as whole snapshots.

#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/user_tables.h"

#include <QCoroTask>

#include <functional>

namespace tovix {

class TovixSqliteDatabase;

class UserDao {
public:
    explicit UserDao(TovixSqliteDatabase& db) : db_(db) {}

    // Nothing for the empty id, without a query.
    QCoro::Task<std::optional<UserSnapshot>> find(QString id);
    // Every user in stored order; a failure is logged and reads as empty.
    QCoro::Task<QList<UserSnapshot>> getAll();
    // The user now and after each change; failures and absent users are skipped, repeats dropped.
    Stream<UserSnapshot> watch(QString id);
    // Every user now and after each change; failures reach the listener.
    Stream<QList<UserSnapshot>> watchAll();
    QCoro::Task<bool> put(UserSnapshot user);
    QCoro::Task<void> putAll(QList<UserSnapshot> users);
    // Rewrites one stored user with `change` in one transaction; false when the user is not
    // stored, or (logged) when the change gives another id or the write fails.
    QCoro::Task<bool> updateUser(QString id, std::function<UserSnapshot(const UserSnapshot&)> change);
    // Replaces every user; the stored record of `keptUserId` survives in place of the list's copy.
    QCoro::Task<bool> replaceAll(QList<UserSnapshot> users, QString keptUserId);
    QCoro::Task<void> clear();
    QCoro::Task<qint64> count();

    // On the database thread, inside the caller's transaction.
    static std::optional<UserSnapshot> find(sql::Session& s, const QString& id);
    static QList<UserSnapshot> readAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<UserSnapshot>& users);
    static void deleteAll(sql::Session& s);
    static QList<UserSnapshot> withRecord(const QList<UserSnapshot>& users, const UserSnapshot& record);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
