/*
 * Stores users in one table and their shop and role links in two others, and assembles whole
 * snapshots when reading. The session functions do the work: hydrate joins rows into snapshots,
 * and putAll splits them up again. The coroutine functions run these through the database, with
 * transactions around the writes. Some of them log a failure and return false or an empty list,
 * while others let the exception reach the caller. Both watchers follow all three tables, so a
 * change to a link also triggers a read.
 */
#include "core/database_sqlite/daos/user_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

#include <stdexcept>

namespace tovix {

namespace {

const QStringList kTables{QStringLiteral("users"), QStringLiteral("user_shops"), QStringLiteral("user_roles")};

// Loads the links of all given rows with two selects and groups them by user id. With everyChild
// the filter stays empty and the link tables are read whole, which suits a full listing; otherwise
// only links of the given ids are fetched. The result has one snapshot per row, in the order of
// rows.
QList<UserSnapshot> hydrate(sql::Session& s, const QList<UserTableData>& rows, bool everyChild) {
    QList<UserSnapshot> out;
    if (rows.isEmpty()) return out;
    std::optional<QStringList> filter;
    if (!everyChild) {
        filter.emplace();
        for (const auto& r : rows) filter->push_back(r.id);
    }
    const auto shopRows = company_store::selectIn<UserShopTable>(s, "user_id", filter);
    const auto roleRows = company_store::selectIn<UserRoleTable>(s, "user_id", filter);
    QHash<QString, QList<UserShopSnapshot>> shops;
    for (const auto& r : shopRows) {
        // The detail is set only when a name is stored. A link saved with a detail but no name
        // therefore comes back without the detail; roles work the same way.
        UserShopSnapshot link{r.shopId, std::nullopt};
        if (r.shopName) link.shop = UserShopDetailSnapshot{r.shopName};
        shops[r.userId].push_back(std::move(link));
    }
    QHash<QString, QList<UserRoleSnapshot>> roles;
    for (const auto& r : roleRows) {
        UserRoleSnapshot link{r.roleId, std::nullopt};
        if (r.roleName) link.role = UserRoleDetailSnapshot{r.roleName};
        roles[r.userId].push_back(std::move(link));
    }
    out.reserve(rows.size());
    for (const auto& r : rows) {
        out.push_back(UserSnapshot{r.id, r.externalId, r.companyId, r.phoneNumber, r.firstName, r.lastName, r.birthDate, r.gender,
                                   r.canLoginFromMobileApp, r.canLoginFromMultipleDevices, r.numOfDevices, r.statusId, r.isActive,
                                   r.image, r.imageUrl, r.isImageAvatar, r.language, r.theme, r.currentCashboxId, r.currentShopId,
                                   shops.value(r.id), roles.value(r.id), r.createdAt, r.updatedAt, r.deletedAt, r.telegramId});
    }
    return out;
}

// Dereferences the id, so the caller must have ruled out a user without one; putAll does that with
// hasText.
UserTableData rowOf(const UserSnapshot& u) {
    return UserTableData{*u.id, u.externalId, u.companyId, u.phoneNumber, u.firstName, u.lastName, u.birthDate, u.gender,
                         u.canLoginFromMobileApp, u.canLoginFromMultipleDevices, u.numOfDevices, u.statusId, u.isActive, u.image,
                         u.imageUrl, u.isImageAvatar, u.language, u.theme, u.currentCashboxId, u.currentShopId, u.createdAt,
                         u.updatedAt, u.deletedAt, u.telegramId};
}

}  // namespace

std::optional<UserSnapshot> UserDao::find(sql::Session& s, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    // One transaction covers the user row and its links, so a write cannot fall between the
    // selects.
    return s.transaction([&](sql::Session& tx) -> std::optional<UserSnapshot> {
        const auto row = UserTable::selectOne(tx, "WHERE \"id\" = ?", id);
        if (!row) return std::nullopt;
        // One row in gives exactly one snapshot out, so front() has an element.
        return hydrate(tx, {*row}, false).front();
    });
}

QList<UserSnapshot> UserDao::readAll(sql::Session& s) {
    return s.transaction([](sql::Session& tx) { return hydrate(tx, UserTable::select(tx, "ORDER BY rowid"), true); });
}

// Opens no transaction itself: links are deleted and rewritten in separate statements, so the
// caller should hold one, as the member functions do. Users without id text are skipped, and of
// several with the same id the first is written.
void UserDao::putAll(sql::Session& s, const QList<UserSnapshot>& users) {
    QList<UserSnapshot> withId;
    for (const auto& u : users) {
        if (company_store::hasText(u.id)) withId.push_back(u);
    }
    const auto unique = keepFirstPerKey(withId, [](const UserSnapshot& u) { return u.id; });
    if (unique.isEmpty()) return;
    QStringList ids;
    for (const auto& u : unique) ids.push_back(*u.id);
    // Old links are removed for every user being written, so a shop or role missing from the new
    // snapshot disappears: stored shops 1, 2 and given 2 leaves 2.
    for (const auto& chunk : splitIntoSqlChunks(ids)) {
        company_store::deleteIn<UserRoleTable>(s, "user_id", chunk);
        company_store::deleteIn<UserShopTable>(s, "user_id", chunk);
    }
    QList<UserShopTableData> shopRows;
    QList<UserRoleTableData> roleRows;
    for (const auto& u : unique) {
        UserTable::upsert(s, UserTable::toCompanion(rowOf(u)));
        // A shop listed twice for one user gives one row, taken from its first entry.
        for (const auto& link : keepFirstPerKey(u.shops, [](const UserShopSnapshot& l) { return l.shopId; })) {
            shopRows.push_back(UserShopTableData{*u.id, link.shopId, link.shop ? link.shop->name : std::nullopt});
        }
        for (const auto& link : keepFirstPerKey(u.roles, [](const UserRoleSnapshot& l) { return l.roleId; })) {
            roleRows.push_back(UserRoleTableData{*u.id, link.roleId, link.role ? link.role->name : std::nullopt});
        }
    }
    // Link rows are collected in the loop and written last, when the user rows they refer to
    // exist.
    UserShopTable::insertAll(s, shopRows, sql::InsertMode::InsertOrReplace);
    UserRoleTable::insertAll(s, roleRows, sql::InsertMode::InsertOrReplace);
}

void UserDao::deleteAll(sql::Session& s) {
    // Links go before the users they point to.
    UserRoleTable::deleteAll(s);
    UserShopTable::deleteAll(s);
    UserTable::deleteAll(s);
}

// Replaces the first user with the record's id in place, or appends the record. For users A, B a
// new B gives A, B with the new B, and a record C gives A, B, C.
QList<UserSnapshot> UserDao::withRecord(const QList<UserSnapshot>& users, const UserSnapshot& record) {
    QList<UserSnapshot> out = users;
    for (auto& u : out) {
        if (u.id == record.id) {
            u = record;
            return out;
        }
    }
    out.push_back(record);
    return out;
}

QCoro::Task<std::optional<UserSnapshot>> UserDao::find(QString id) {
    if (id.isEmpty()) co_return std::nullopt;
    auto body = [id](sql::Session& s) { return find(s, id); };
    co_return co_await db_.run(std::move(body));
}

// A failed read is logged and returned as an empty list, so the caller cannot tell it from an
// empty table.
QCoro::Task<QList<UserSnapshot>> UserDao::getAll() {
    std::exception_ptr failure;
    try {
        auto reading = db_.run([](sql::Session& s) { return readAll(s); });
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("get users error"), failure);
    co_return QList<UserSnapshot>{};
}

// Emits the user whenever a read finds it. A missing user produces no event, so a listener is not
// told of a deletion, and read errors are logged, not passed on. The tables are watched whole, so
// writes to other users also cause reads; distinct() drops the repeats these would give.
Stream<UserSnapshot> UserDao::watch(QString id) {
    TovixSqliteDatabase* db = &db_;
    auto reads = watchReads<std::optional<UserSnapshot>>(db_, kTables, [db, id]() -> QCoro::Task<std::optional<UserSnapshot>> {
        // The lambda captures nothing, so its coroutine does not depend on the temporary closure,
        // which is gone once this statement ends.
        if (id.isEmpty()) return []() -> QCoro::Task<std::optional<UserSnapshot>> { co_return std::nullopt; }();
        return db->run([id](sql::Session& s) { return find(s, id); });
    });
    return Stream<UserSnapshot>([reads](StreamHandlers<UserSnapshot> h) {
               auto onValue = std::move(h.onValue);
               return reads.listen(
                   [onValue](const std::optional<UserSnapshot>& v) {
                       if (v && onValue) onValue(*v);
                   },
                   [](std::exception_ptr e) { Log::e(QStringLiteral("watch user error"), e); }, std::move(h.onDone));
           })
        .distinct();
}

Stream<QList<UserSnapshot>> UserDao::watchAll() {
    TovixSqliteDatabase* db = &db_;
    return watchReads<QList<UserSnapshot>>(db_, kTables, [db]() { return db->run([](sql::Session& s) { return readAll(s); }); });
}

// True means the transaction did not throw. A user without id text is skipped by putAll and still
// yields true.
QCoro::Task<bool> UserDao::put(UserSnapshot user) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([user](sql::Session& s) { putAll(s, {user}); });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("add user error"), failure);
    co_return false;
}

QCoro::Task<void> UserDao::putAll(QList<UserSnapshot> users) {
    auto writing = db_.transaction([users](sql::Session& s) { putAll(s, users); });
    co_await std::move(writing);
}

// Reads, changes and writes in one transaction, so no other write falls between them. The change
// function runs inside it and should stay short. An unknown id returns false without a log entry;
// an exception is logged and also gives false.
QCoro::Task<bool> UserDao::updateUser(QString id, std::function<UserSnapshot(const UserSnapshot&)> change) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([id, change](sql::Session& s) {
            const auto stored = find(s, id);
            if (!stored) return false;
            UserSnapshot changed = change(*stored);
            // Another id would write a second user and leave the stored one as it was, so the
            // throw comes before putAll. A change that drops the id fails here too.
            if (changed.id != id) {
                throw std::invalid_argument("Invalid argument (change): must keep the id " + id.toStdString() + ": " +
                                            changed.id.value_or(QStringLiteral("null")).toStdString());
            }
            putAll(s, {changed});
            return true;
        });
        co_return co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("update user error"), failure);
    co_return false;
}

QCoro::Task<bool> UserDao::replaceAll(QList<UserSnapshot> users, QString keptUserId) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([users, keptUserId](sql::Session& s) {
            // Must be read before deleteAll, which removes this user as well.
            const auto kept = find(s, keptUserId);
            deleteAll(s);
            // The stored record wins over a given one with the same id. With A and B stored, B and
            // C given and A kept, the result is B, C, A. If the kept id is empty or unknown, the
            // given users are written alone.
            putAll(s, kept ? withRecord(users, *kept) : users);
        });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("replace users error"), failure);
    co_return false;
}

QCoro::Task<void> UserDao::clear() {
    auto clearing = db_.transaction([](sql::Session& s) { deleteAll(s); });
    co_await std::move(clearing);
}

QCoro::Task<qint64> UserDao::count() {
    auto counting = db_.run([](sql::Session& s) { return company_store::countRows<UserTable>(s); });
    co_return co_await std::move(counting);
}

}  // namespace tovix
