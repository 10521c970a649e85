/*
 * Checks what the dashboard reads from the local database: the user's shop name, the count of
 * settings groups, the followed shops and user, and the sync splits of products and customers.
 * SetUp opens only the database, so a fixture test calls make() before it touches the client.
 * Calling make() again replaces the settings and the client but keeps the database, which lets one
 * test compare several settings or rights over the same rows.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "features/dashboard/dashboard_repository.h"
#include "features/session_fixtures.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <gtest/gtest.h>

namespace tovix::dashboard {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// The current shop is the second link, so taking the first would give the wrong name. The third
// link has no detail and therefore no name.
UserSnapshot userWithShops() {
    UserSnapshot user;
    user.id = QStringLiteral("u-1");
    user.firstName = QStringLiteral("Aziza");
    user.currentShopId = QStringLiteral("s-2");
    user.shops = {UserShopSnapshot{QStringLiteral("s-1"), UserShopDetailSnapshot{QStringLiteral("North")}},
                  UserShopSnapshot{QStringLiteral("s-2"), UserShopDetailSnapshot{QStringLiteral("South")}},
                  UserShopSnapshot{QStringLiteral("s-3"), std::nullopt}};
    return user;
}

TEST(DashboardUser, TheCurrentShopsNameComesFromTheUsersOwnLinks) {
    UserSnapshot user = userWithShops();
    UserEntity entity = dashboardUserOf(user);
    EXPECT_EQ(entity.shopName, QStringLiteral("South"));
    // Qt treats a null and an empty QString as equal, so this accepts either for a cash box that
    // was not set.
    EXPECT_EQ(entity.currentCashboxId, QString());
    ASSERT_EQ(entity.shops.size(), 3);
    EXPECT_EQ(entity.shops[2].id, QStringLiteral("s-3"));
    // A link without a name stays in the list with its id instead of being dropped.
    EXPECT_EQ(entity.shops[2].name, std::nullopt);
    // The user has a first name, yet the entity's name stays unset: the one is not copied into the
    // other.
    EXPECT_EQ(entity.name, std::nullopt);

    user.currentShopId = QStringLiteral("s-3");  // linked, but without a name
    EXPECT_EQ(dashboardUserOf(user).shopName, QString());
    user.currentShopId = QStringLiteral("s-9");  // not linked
    EXPECT_EQ(dashboardUserOf(user).shopName, QString());
}

class DashboardDbClientTest : public tovix::test::DatabaseTest {
protected:
    void SetUp() override {
        tovix::test::DatabaseTest::SetUp();
        db = openDb();
    }
    void TearDown() override {
        // The client shares the database, so it is released before closeDb, and the base class
        // tears down last.
        client.reset();
        closeDb(db);
        tovix::test::DatabaseTest::TearDown();
    }
    void make(std::map<QString, QString> settingsRows, std::optional<sync::SyncPermissionSnapshot> rights = std::nullopt) {
        settings = std::make_unique<tovix::test::MemorySettings>(std::move(settingsRows));
        DashboardDbClient::Stores stores;
        stores.db = db;
        stores.storage = settings->storage;
        // Without rights the function stays empty, which is a different case from rights that are
        // given but not loaded yet.
        if (rights) stores.rights = [r = *rights]() -> QCoro::Task<sync::SyncPermissionSnapshot> { co_return r; };
        stores.products = std::make_shared<ProductDao>(*db);
        stores.customers = std::make_shared<CustomerDao>(*db);
        // Reads the member each time it is called, so a test may fill the snapshot after make().
        stores.outboundSnapshot = [this] { return snapshot; };
        client = std::make_unique<DashboardDbClient>(stores);
    }
    // The shops that addShop writes point at company c-1, so tests add this row before them.
    void addCompany() {
        CompanyTableData company;
        company.id = QStringLiteral("c-1");
        runTask(db->companyDao().add(company));
    }
    // replaceAll is handed the full list, so the shops added so far are kept in the member and
    // written again with the new one. Passing only the new shop would leave one row where a test
    // expects two.
    void addShop(const QString& id, const QString& name) {
        ShopSnapshot shop;
        shop.shop.id = id;
        shop.shop.companyId = QStringLiteral("c-1");
        shop.shop.name = name;
        shops << shop;
        runTask(db->shopDao().replaceAll(shops));
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    OutboundStatusSnapshot snapshot;
    std::unique_ptr<tovix::test::MemorySettings> settings;
    std::unique_ptr<DashboardDbClient> client;
    QList<ShopSnapshot> shops;
};

TEST_F(DashboardDbClientTest, SettingsCountTheGroupsPresentAndStopAtAFailedRead) {
    make({});
    EXPECT_EQ(runTask(client->getSettings()), 0);
    make({{QStringLiteral("orderPrefix"), QStringLiteral("A")}});
    EXPECT_EQ(runTask(client->getSettings()), 1);
    addCompany();
    addShop(QStringLiteral("s-1"), QStringLiteral("North"));
    // The stored prefix gives 1, and the company and shop rows bring the count to 3.
    EXPECT_EQ(runTask(client->getSettings()), 3);
    // A prefix that is present but empty does not count, so 3 becomes 2.
    make({{QStringLiteral("orderPrefix"), QString()}});
    EXPECT_EQ(runTask(client->getSettings()), 2);

    // The currency read fails: the groups before it count, the later ones do not.
    make({{QStringLiteral("orderPrefix"), QStringLiteral("A")}});
    // Dropping the table makes the currency read fail. With foreign keys on, SQLite would first
    // delete the table's rows and check what refers to them, so the checks are turned off before
    // the drop.
    onDb(*db, [](sql::Session& s) {
        s.exec("PRAGMA foreign_keys = OFF");
        s.exec("DROP TABLE \"company_currencies\"");
    });
    // The failure does not reach the caller: the count gathered up to that point, 2 instead of 3,
    // is returned.
    EXPECT_EQ(runTask(client->getSettings()), 2);
}

// A group the user's rights keep from the till (a stock keeper gets no cash boxes) counts as in,
// so the sync bar can reach its end; with the right, or rights not read yet, it counts when stored.
TEST_F(DashboardDbClientTest, AGroupTheRightsWithholdCountsAsIn) {
    sync::SyncPermissionSnapshot keeper;
    keeper.loaded = true;
    keeper.slugs = {QStringLiteral("catalog-operations")};
    // Differs from the stock keeper by a single slug, so that slug alone explains the different
    // count.
    sync::SyncPermissionSnapshot cashier = keeper;
    cashier.slugs.insert(QStringLiteral("cashbox-shifts"));
    // Holds no slugs at all: the admin flag by itself must give the right to every group.
    sync::SyncPermissionSnapshot admin;
    admin.loaded = true;
    admin.admin = true;
    addCompany();
    addShop(QStringLiteral("s-1"), QStringLiteral("North"));
    // The same rows give 3 in each case. Only loaded rights that lack the cash box slug add the
    // withheld group, 3 + 1 = 4; rights that are absent or unloaded withhold nothing.
    const struct {
        const char* who;
        std::optional<sync::SyncPermissionSnapshot> rights;
        int count;
    } cases[] = {
        {"no rights given", std::nullopt, 3},
        {"rights not read yet", sync::SyncPermissionSnapshot::unloaded(), 3},
        {"the stock keeper", keeper, 4},
        {"a cashier with shifts", cashier, 3},
        {"an administrator", admin, 3},
    };
    for (const auto& k : cases) {
        make({{QStringLiteral("orderPrefix"), QStringLiteral("A")}}, k.rights);
        // Names the row, as a failure inside the loop would not show which case it was.
        EXPECT_EQ(runTask(client->getSettings()), k.count) << k.who;
    }
}

TEST_F(DashboardDbClientTest, ShopsAndTheSignedInUserFollowTheStore) {
    // The id matches the user that userWithShops() builds, which is stored further down.
    make({{QStringLiteral("userId"), QStringLiteral("u-1")}});
    QList<QList<ShopEntity>> shopLists;
    QList<UserEntity> users;
    auto shopsSub = client->watchShops().listen([&](const QList<ShopEntity>& s) { shopLists << s; });
    auto userSub = client->listenUserSelf().listen([&](const UserEntity& u) { users << u; });
    addCompany();
    addShop(QStringLiteral("s-1"), QStringLiteral("North"));
    addShop(QStringLiteral("s-2"), QStringLiteral("South"));
    // Each write may bring a list of its own, so the test waits for the last one to hold both
    // shops and not for a number of lists.
    ASSERT_TRUE(waitUntil([&] { return !shopLists.isEmpty() && shopLists.last().size() == 2; }));
    EXPECT_EQ(shopLists.last()[1].name, QStringLiteral("South"));
    // Stored after the listener is in place, so the user has to arrive through the stream as a
    // change.
    ASSERT_TRUE(runTask(db->userDao().put(userWithShops())));
    ASSERT_TRUE(waitUntil([&] { return !users.isEmpty(); }));
    EXPECT_EQ(users.last().id, QStringLiteral("u-1"));
    EXPECT_EQ(users.last().shopName, QStringLiteral("South"));
}

// The products and customers made on this till are counted from the one snapshot of the queue
// the dashboard is given: its live status wins over the record's own, for the entity's kind only.
TEST_F(DashboardDbClientTest, TheMadeHereFiguresComeFromTheOneQueueSnapshot) {
    make({{QStringLiteral("companyId"), QStringLiteral("c-1")}});
    // ASSERT_TRUE returns from the lambda only, so a failed write is reported but does not end the
    // test.
    const auto product = [&](const QString& id, std::optional<qint64> confirmed) {
        ProductSnapshot p;
        p.product.id = id;
        p.product.companyId = QStringLiteral("c-1");
        // Marks the product as made on this till. The confirmation time then decides what its
        // record alone says: set means synced, nullopt means not confirmed yet.
        p.product.createdOffline = true;
        p.product.serverConfirmedAtMs = confirmed;
        ASSERT_TRUE(runTask(std::make_shared<ProductDao>(*db)->addUpdate(p)));
    };
    const auto customer = [&](const QString& id, std::optional<qint64> confirmed) {
        CustomerSnapshot c;
        c.id = id;
        c.companyId = QStringLiteral("c-1");
        c.createdOffline = true;
        c.serverConfirmedAtMs = confirmed;
        runTask(std::make_shared<CustomerDao>(*db)->put(c));
    };
    product(QStringLiteral("p-confirmed"), 1000);    // synced by its record
    product(QStringLiteral("p-edit-failed"), 1000);  // confirmed, then its edit failed
    product(QStringLiteral("p-sending"), std::nullopt);
    product(QStringLiteral("p-plain"), std::nullopt);  // nothing queued: in no figure
    customer(QStringLiteral("p-sending"), 2000);       // the product's id, as a customer: its record holds
    customer(QStringLiteral("c-blocked"), std::nullopt);
    using S = OutboundEntityStatus;
    using K = OutboundEntityKind;
    // Entries are keyed by id and kind. For products, p-confirmed is synced, p-edit-failed needs
    // attention although its record is confirmed, and p-sending counts in both beingSent and
    // onItsWay. With p-plain left out, the split is 1, 1, 1, 1.
    snapshot = OutboundStatusSnapshot(QDateTime::currentDateTimeUtc(),
                                      {{{QStringLiteral("p-edit-failed"), K::product}, S::failed},
                                       {{QStringLiteral("p-sending"), K::product}, S::sending},
                                       {{QStringLiteral("c-blocked"), K::customer}, S::blocked}},
                                      {}, {});

    // beingSent, needsAttention, onItsWay, synced
    EXPECT_EQ(runTask(client->getProductSyncCounts()), (SyncSplit{1, 1, 1, 1}));
    // The blocked customer counts in beingSent and onItsWay but not as needing attention. The
    // other has no customer entry in the snapshot, so its confirmed record makes it synced.
    EXPECT_EQ(runTask(client->getCustomerSyncCounts()), (SyncSplit{1, 0, 1, 1}));
}

}  // namespace
}  // namespace tovix::dashboard
