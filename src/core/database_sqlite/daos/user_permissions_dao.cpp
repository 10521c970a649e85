/*
 * Flattens permission trees into rows of three tables (users, sections, nodes) and builds them up
 * again. The static functions work on a session they are given, and the coroutines hand them to
 * the database and await the result. Writing walks each section depth first through `addTree`;
 * reading groups the node rows by section and parent, and `nodes` descends from group to group. No
 * sibling position is stored as such: reads order by rowid, so the order in which rows are
 * inserted is the order in which they come back.
 */
#include "core/database_sqlite/daos/user_permissions_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <map>

namespace tovix {

namespace {

using Group = std::pair<std::optional<QString>, std::optional<QString>>;  // (section, parent)

// Builds the list under one key, then asks again with each row's own id as the parent. With rows A
// (no parent), B and C (both under A) in section S, the key (S, none) gives A, and (S, A) gives B
// and C as its children. A key without a group ends the descent with an empty list.
QList<PermissionNodeSnapshot> nodes(const std::map<Group, QList<const PermissionTableData*>>& groups, const Group& key, int depth) {
    QList<PermissionNodeSnapshot> out;
    auto it = groups.find(key);
    if (it == groups.end()) return out;
    for (const auto* row : it->second) {
        PermissionNodeSnapshot node{row->permissionId, row->name, row->route, row->description, row->sequenceNumber, {}, row->isActive, row->slug};
        // The stored layout has no cycles; the depth bound keeps a hand-edited file from looping.
        if (row->permissionId && depth < 256) {
            // A row without an id is not descended into: its key would be (section, none), which
            // is the group of the section's top nodes.
            for (auto& child : nodes(groups, Group{key.first, row->permissionId}, depth + 1)) node.children.push_back(std::move(child));
        }
        out.push_back(std::move(node));
    }
    return out;
}

// Runs inside the transaction of `first` or `forUser`, so the sections and nodes belong to the
// same state as the user row.
std::optional<UserPermissionsSnapshot> treeOf(sql::Session& tx, const UserPermissionsTableData& user) {
    const auto sections = PermissionSectionTable::select(tx, "WHERE \"user_id\" = ? ORDER BY rowid", user.userId);
    const auto permissions = PermissionTable::select(tx, "WHERE \"user_id\" = ? ORDER BY rowid", user.userId);
    // The groups point into `permissions`, which must stay alive and unchanged until the last
    // `nodes` call.
    std::map<Group, QList<const PermissionTableData*>> groups;
    // A row whose parent id no node of its section carries lands in a group that is never asked
    // for, so it is left out of the tree.
    for (const auto& p : permissions) groups[Group{p.sectionId, p.nestedUnderId}].push_back(&p);
    UserPermissionsSnapshot out;
    // The empty id is how `putAll` stores a tree without a user; it turns back into a missing id
    // here.
    if (!user.userId.isEmpty()) out.userId = user.userId;
    for (const auto& section : sections) {
        out.sections.push_back(PermissionSectionSnapshot{section.sectionId, section.key, section.sequenceNumber,
                                                         nodes(groups, Group{section.sectionId, std::nullopt}, 0)});
    }
    return out;
}

// Depth first, each node before its children; a node id already met in this section drops
// that node with its subtree, and a node without an id keeps no children.
void addTree(QList<PermissionTableData>& out, const QList<PermissionNodeSnapshot>& nodes, const std::optional<QString>& sectionId,
             QSet<QString>& seen, const std::optional<QString>& parentId, const QString& userId) {
    for (const auto& node : nodes) {
        if (node.id) {
            // `seen` is shared by all depths of the section. For A[B], C[B] the rows are A, B, C,
            // and the second B is skipped.
            if (seen.contains(*node.id)) continue;
            seen.insert(*node.id);
        }
        out.push_back(PermissionTableData{userId, sectionId, parentId, node.id, node.name, node.route, node.description,
                                          node.sequenceNumber, node.isActive, node.slug});
        // Children stored with no parent id would read back as top nodes of the section.
        if (!node.id) continue;
        QList<PermissionNodeSnapshot> children;
        children.reserve(node.children.size());
        for (const auto& c : node.children) children.push_back(*c);
        addTree(out, children, sectionId, seen, node.id, userId);
    }
}

}  // namespace

std::optional<UserPermissionsSnapshot> UserPermissionsDao::first(sql::Session& s) {
    return s.transaction([](sql::Session& tx) -> std::optional<UserPermissionsSnapshot> {
        const auto user = UserPermissionsTable::selectOne(tx, "ORDER BY rowid LIMIT 1");
        if (!user) return std::nullopt;
        return treeOf(tx, *user);
    });
}

std::optional<UserPermissionsSnapshot> UserPermissionsDao::forUser(sql::Session& s, const QString& userId) {
    return s.transaction([&](sql::Session& tx) -> std::optional<UserPermissionsSnapshot> {
        const auto user = UserPermissionsTable::selectOne(tx, "WHERE \"user_id\" = ?", userId);
        if (!user) return std::nullopt;
        return treeOf(tx, *user);
    });
}

void UserPermissionsDao::putAll(sql::Session& s, const QList<UserPermissionsSnapshot>& trees) {
    // A missing user id and an empty one count as the same key, since both are stored as the empty
    // text.
    const auto kept = keepFirstPerKey(trees, [](const UserPermissionsSnapshot& t) { return std::optional<QString>(t.userId.value_or(QString())); });
    if (kept.isEmpty()) return;
    QStringList users;
    for (const auto& t : kept) users.push_back(t.userId.value_or(QString()));
    // The users' former nodes and sections go first; inserting alone would leave behind those that
    // the new tree no longer has. This needs the caller's transaction, or a failed insert would
    // leave the users without their trees.
    company_store::deleteIn<PermissionTable>(s, "user_id", users);
    company_store::deleteIn<PermissionSectionTable>(s, "user_id", users);
    QList<PermissionSectionTableData> sectionRows;
    QList<PermissionTableData> nodeRows;
    for (const auto& t : kept) {
        const QString userId = t.userId.value_or(QString());
        for (const auto& section : keepFirstPerKeyOrMissing(t.sections, [](const PermissionSectionSnapshot& x) { return x.id; })) {
            sectionRows.push_back(PermissionSectionTableData{userId, section.id, section.key, section.sequenceNumber});
            // A new set for each section, so one node id may stand in two sections of the same
            // tree.
            QSet<QString> seen;
            addTree(nodeRows, section.permissions, section.id, seen, std::nullopt, userId);
        }
    }
    QList<UserPermissionsTableData> userRows;
    for (const auto& u : users) userRows.push_back(UserPermissionsTableData{u});
    // Ignoring a stored user leaves its row and rowid alone, and `first` picks by rowid: with U1
    // stored before U2, writing U1 again still leaves U1 first. A replace would delete and insert
    // the row anew.
    UserPermissionsTable::insertAll(s, userRows, sql::InsertMode::InsertOrIgnore);
    PermissionSectionTable::insertAll(s, sectionRows, sql::InsertMode::InsertOrReplace);
    PermissionTable::insertAll(s, nodeRows, sql::InsertMode::InsertOrReplace);
}

void UserPermissionsDao::deleteAll(sql::Session& s) {
    PermissionTable::deleteAll(s);
    PermissionSectionTable::deleteAll(s);
    UserPermissionsTable::deleteAll(s);
}

// The returned function holds the database pointer and a copy of the id source, not the DAO. The
// database must outlive it, and a source set later reaches only readers made after that.
std::function<QCoro::Task<std::optional<UserPermissionsSnapshot>>()> UserPermissionsDao::reader() {
    TovixSqliteDatabase* db = &db_;
    auto signedIn = signedInUser_;
    return [db, signedIn]() {
        if (!signedIn) return db->run([](sql::Session& s) { return first(s); });
        // The id is asked for at each read, before the body is handed to the database, so a watch
        // follows a change of user from its next read on.
        return db->run([userId = signedIn()](sql::Session& s) { return forUser(s, userId); });
    };
}

QCoro::Task<std::optional<UserPermissionsSnapshot>> UserPermissionsDao::get() {
    try {
        // Inside the try, so that a throwing id source is logged like a failed read.
        auto reading = reader()();
        co_return co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("get userPermissions error"), std::current_exception());
    }
    co_return std::nullopt;
}

Stream<UserPermissionsSnapshot> UserPermissionsDao::watch() {
    // Each of the three tables can alter the tree, so all three are named.
    auto reads = watchReads<std::optional<UserPermissionsSnapshot>>(
        db_, {QStringLiteral("user_permissions"), QStringLiteral("permission_sections"), QStringLiteral("permissions")}, reader());
    return Stream<UserPermissionsSnapshot>([reads](StreamHandlers<UserPermissionsSnapshot> h) {
        auto onValue = std::move(h.onValue);
        return reads.listen(
            [onValue](const std::optional<UserPermissionsSnapshot>& v) {
                if (v && onValue) onValue(*v);
            },
            [](std::exception_ptr e) { Log::e(QStringLiteral("watch userPermissions error"), e); }, std::move(h.onDone));
    });
}

QCoro::Task<bool> UserPermissionsDao::replace(UserPermissionsSnapshot tree) {
    std::exception_ptr failure;
    try {
        // Delete and write share one transaction: when `putAll` throws, the deleted rows come back
        // with the rollback.
        auto writing = db_.transaction([tree](sql::Session& s) {
            deleteAll(s);
            putAll(s, {tree});
        });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("replace userPermissions error"), failure);
    co_return false;
}

QCoro::Task<void> UserPermissionsDao::putAll(QList<UserPermissionsSnapshot> trees) {
    // Unlike in `replace`, a failure here is not caught and reaches the awaiting caller.
    auto writing = db_.transaction([trees](sql::Session& s) { putAll(s, trees); });
    co_await std::move(writing);
}

QCoro::Task<void> UserPermissionsDao::clear() {
    auto clearing = db_.transaction([](sql::Session& s) { deleteAll(s); });
    co_await std::move(clearing);
}

QCoro::Task<qint64> UserPermissionsDao::count() {
    auto counting = db_.run([](sql::Session& s) { return company_store::countRows<UserPermissionsTable>(s); });
    co_return co_await std::move(counting);
}

}  // namespace tovix
