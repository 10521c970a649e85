/*
 * Flattens a two-section permission tree into a map from slug to permission and checks key order
 * and conflicts. The tree is read section by section, and a slug met again keeps its first place
 * among the keys but takes the later entity. Top-level nodes join the map when the second argument
 * is true; levels below their children stay out either way.
 */
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

// A null slug leaves the node without one; in the map such a node is found under the empty text.
PermissionNodeSnapshot node(const char* id, const char* slug, bool active, QList<PermissionNodeSnapshot> children = {}) {
    PermissionNodeSnapshot n;
    n.id = QString::fromUtf8(id);
    n.name = QString::fromUtf8(id) + " name";
    if (slug) n.slug = QString::fromUtf8(slug);
    n.isActive = active;
    for (auto& c : children) n.children.push_back(std::move(c));
    return n;
}

UserPermissionsSnapshot tree() {
    // clang-format off
    PermissionSectionSnapshot sales{QString("s1"), QString("sales"), 1,
                                    {node("top-a", "sale", true,
                                          {node("a1", "discount", false, {node("deep", "deep", true)}), node("a2", "sale", false),
                                           node("a3", nullptr, true)}),
                                     node("top-b", "refund", true, {node("b1", "discount", true)})}};
    // clang-format on
    PermissionSectionSnapshot catalog{QString("s2"), QString("catalog"), 2, {node("top-c", "catalog", true, {node("c1", "refund", false)})}};
    return UserPermissionsSnapshot{{sales, catalog}, QString("u")};
}

TEST(PermissionsBySlug, ChildrenOfTopLevelNodesByFirstPlaceWithTheLastEntityWinning) {
    const auto map = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree());
    // Reading order is a1 discount, a2 sale, a3 without slug, b1 discount, c1 refund; b1 takes
    // over the first place from a1.
    EXPECT_EQ(map.keys(), (QStringList{"discount", "sale", "", "refund"})) << "grandchildren are not read";
    EXPECT_EQ(map.value("discount"), (PermissionEntity{"b1", "b1 name", true, "discount"})) << "a later node's entity wins";
    EXPECT_EQ(map.value("refund")->id, QString("c1")) << "across sections too";
    EXPECT_EQ(map.value("")->id, QString("a3")) << "no slug: the empty text";
    EXPECT_FALSE(map.isActive("sale"));
    EXPECT_TRUE(map.isActive("discount"));
    EXPECT_FALSE(map.isActive("deep"));
    // catalog is the slug of a top-level node, which is not read here, so the lookup finds nothing
    // and gives false.
    EXPECT_FALSE(map.isActive("catalog"));
}

TEST(PermissionsBySlug, TopLevelNodesComeAfterTheirChildrenWhenAskedFor) {
    const auto map = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree(), true);
    EXPECT_EQ(map.keys(), (QStringList{"discount", "sale", "", "refund", "catalog"}));
    EXPECT_EQ(map.value("sale")->id, QString("top-a")) << "the top-level node replaces its child of the same slug";
    EXPECT_TRUE(map.isActive("sale"));
    // c1 lies in the second section and is read after top-b, whose refund it replaces.
    EXPECT_EQ(map.value("refund")->id, QString("c1"));
    PermissionNodeSnapshot bare;
    const auto empty = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(
        UserPermissionsSnapshot{{PermissionSectionSnapshot{{}, {}, {}, {bare}}}, std::nullopt}, true);
    EXPECT_EQ(empty.value(""), (PermissionEntity{"", "", false, ""})) << "absent fields become empty texts and false";
}

}  // namespace
}  // namespace tovix
