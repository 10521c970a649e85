#include "core/database_sqlite/daos/user_permissions_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <map>

namespace tovix {

namespace {

using Group = std::pair<std::optional<QString>, std::optional<QString>>;  // (section, parent)

QList<PermissionNodeSnapshot> nodes(const std::map<Group, QList<const PermissionTableData*>>& groups, const Group& key, int depth) {
    QList<PermissionNodeSnapshot> out;
    auto it = groups.find(key);
    if (it == groups.end()) return out;
    for (const auto* row : it->second) {
        PermissionNodeSnapshot node{row->permissionId, row->name, row->route, row->description, row->sequenceNumber, {}, row->isActive, row->slug};
        // The stored layout has no cycles; the depth bound keeps a hand-edited file from looping.
        if (row->permissionId && depth < 256) {
            for (auto& child : nodes(groups, Group{key.first, row->permissionId}, depth + 1)) node.children.push_back(std::move(child));
        }
        out.push_back(std::move(node));
    }
    return out;
}

}  // namespace

std::optional<UserPermissionsSnapshot> UserPermissionsDao::first(sql::Session& s) {
    return s.transaction([](sql::Session& tx) -> std::optional<UserPermissionsSnapshot> {
        const auto user = UserPermissionsTable::selectOne(tx, "ORDER BY rowid LIMIT 1");
        if (!user) return std::nullopt;
        const auto sections = PermissionSectionTable::select(tx, "WHERE \"user_id\" = ? ORDER BY rowid", user->userId);
        const auto permissions = PermissionTable::select(tx, "WHERE \"user_id\" = ? ORDER BY rowid", user->userId);
        std::map<Group, QList<const PermissionTableData*>> groups;
        for (const auto& p : permissions) groups[Group{p.sectionId, p.nestedUnderId}].push_back(&p);
        UserPermissionsSnapshot out;
        if (!user->userId.isEmpty()) out.userId = user->userId;
        for (const auto& section : sections) {
            out.sections.push_back(PermissionSectionSnapshot{section.sectionId, section.key, section.sequenceNumber,
                                                             nodes(groups, Group{section.sectionId, std::nullopt}, 0)});
        }
        return out;
    });
}

QCoro::Task<std::optional<UserPermissionsSnapshot>> UserPermissionsDao::get() {
    auto body = [](sql::Session& s) { return first(s); };
    try {
        auto reading = db_.run(std::move(body));
        co_return co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("get userPermissions error"), std::current_exception());
    }
    co_return std::nullopt;
}

Stream<UserPermissionsSnapshot> UserPermissionsDao::watch() {
    TovixSqliteDatabase* db = &db_;
    auto reads = watchReads<std::optional<UserPermissionsSnapshot>>(
        db_, {QStringLiteral("user_permissions"), QStringLiteral("permission_sections"), QStringLiteral("permissions")},
        [db]() { return db->run([](sql::Session& s) { return first(s); }); });
    return Stream<UserPermissionsSnapshot>([reads](StreamHandlers<UserPermissionsSnapshot> h) {
        auto onValue = std::move(h.onValue);
        return reads.listen(
            [onValue](const std::optional<UserPermissionsSnapshot>& v) {
                if (v && onValue) onValue(*v);
            },
            [](std::exception_ptr e) { Log::e(QStringLiteral("watch userPermissions error"), e); }, std::move(h.onDone));
    });
}

}  // namespace tovix
