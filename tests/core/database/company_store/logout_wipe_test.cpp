/*
 * Fills the company store through its DAOs, runs clearForLogout and counts what is left in each
 * table. The rule checked is that cached company data goes, while bookmarks not yet sent and the
 * table layout stay. A second test makes one table refuse its delete and expects the failure to be
 * logged and the users to be cleared all the same.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/company_store_logout.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"

namespace tovix::test {
namespace {

class LogoutWipeTest : public CompanyStoreTest {};

// Apart from the id, only the sync state varies, so that state alone decides which bookmarks
// survive the wipe.
CompanyBookmarkSnapshot bookmark(const char* id, BookmarkSync sync) {
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    return CompanyBookmarkSnapshot{id, "c1", "product", "p", 0, std::nullopt, std::nullopt, std::nullopt, sync, BookmarkOp::create, at, at};
}

TEST_F(LogoutWipeTest, TheCompanyStoreIsEmptiedExceptUnsentBookmarksAndTheTableLayout) {
    // The company is stored first because the shop and the cashbox below refer to c1.
    runTask(db->companyDao().add(CompanyTableData{.id = "c1"}));
    ShopSnapshot shop;
    shop.shop.id = "s1";
    shop.shop.companyId = "c1";
    shop.phoneNumbers = {{"s1", "+1"}};
    runTask(db->shopDao().replaceAll({shop}));
    CashboxSnapshot box{CashboxTableData{"b1", "c1", "s1"}, {{.cashboxId = "b1", .id = "p"}}};
    runTask(db->cashboxDao().replaceAll({box}));
    UserSnapshot user;
    user.id = "u1";
    runTask(db->userDao().putAll({user}));
    runTask(db->userPermissionsDao().replace(UserPermissionsSnapshot{{}, QString("u1")}));
    CompanyPaymentTypeSnapshot cash;
    cash.id = "cash";
    runTask(db->companyPaymentTypeDao().replaceAll({cash}));
    runTask(db->companyCurrencyDao().replace(CompanyCurrencySnapshot{QString("c1"), {}, {}, {}}));
    ChequeSnapshot cheque;
    cheque.id = "t1";
    // One default item is enough to put a row into cheque_items, so the count of zero afterwards
    // means something.
    cheque.chequeItems = {ChequeItemSnapshot{}};
    runTask(db->chequeDao().replaceAll({cheque}));
    runTask(db->applicationDao().replaceAll({ApplicationTableData{.id = "app"}}));
    // Of the three states only success is wiped; process and fail both count as unsent.
    runTask(db->companyBookmarkDao().replaceAll(
        {bookmark("sent", BookmarkSync::success), bookmark("waiting", BookmarkSync::process), bookmark("failed", BookmarkSync::fail)}));
    exec("INSERT INTO catalog_table_settings (company_id, shop_id, columns_json, updated_at) VALUES ('c1', 's1', '[]', '2024-01-01T00:00:00.000Z');");

    // The watch starts and its first delivery is awaited before the wipe, so the second delivery
    // must come from the wipe.
    Recorder<QList<ShopSnapshot>> shops(db->shopDao().watchAll());
    ASSERT_TRUE(shops.waitFor(1));
    runTask(company_store::clearForLogout(db));
    ASSERT_TRUE(shops.waitFor(2)) << "watchers of the shops see the cascade";
    EXPECT_TRUE(shops.values.back().isEmpty());

    // Child tables are counted on their own, because a leftover detail row would not show when
    // reading through an emptied parent.
    for (const char* table : {"company", "shops", "shop_phone_numbers", "cashboxes", "cashbox_payment_types", "users", "user_permissions",
                              "company_payment_types", "company_currencies", "cheques", "cheque_items", "applications"}) {
        EXPECT_EQ(rows(std::string("SELECT count(*) FROM ") + table), std::vector<std::string>{"0"}) << table;
    }
    QStringList kept;
    for (const auto& b : runTask(db->companyBookmarkDao().getAll())) kept << b.localId;
    EXPECT_EQ(kept, (QStringList{"waiting", "failed"}));
    EXPECT_EQ(rows("SELECT count(*) FROM catalog_table_settings"), std::vector<std::string>{"1"});
}

TEST_F(LogoutWipeTest, AFailingCacheIsLoggedAndTheRestIsStillCleared) {
    LogCapture log;
    runTask(db->applicationDao().replaceAll({ApplicationTableData{.id = "app"}}));
    UserSnapshot user;
    user.id = "u1";
    runTask(db->userDao().putAll({user}));
    // A delete trigger fires per row, so it refuses only because an application row was stored
    // beforehand.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON applications BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The call still finishes normally; the refusal shows only in the log and in the application
    // row that remains.
    runTask(company_store::clearForLogout(db));
    EXPECT_TRUE(log.contains("AppDB: clearing the application SQLite cache failed"));
    EXPECT_EQ(rows("SELECT count(*) FROM applications"), std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT count(*) FROM users"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tovix::test
