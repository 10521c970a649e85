/*
 * Covers shops, cashboxes and companies together, because their rows depend on each other:
 * removing a company takes its shops and cashboxes with it. The three DAOs replace differently.
 * Shops are merged into the stored rows while their details are rewritten, cashboxes are replaced
 * whole, and a company is updated in place if its id is unchanged. Sets that break an id rule
 * throw and leave the store as it was, and watchers must also hear of changes that reach a table
 * only through a cascade.
 */
#include "company_store_fixture.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/sql_errors.h"

namespace tovix::test {
namespace {

// A null name leaves the column absent, which the merge test needs in order to show that the
// stored name is kept.
CompanyTableData company(const char* id, const char* name = "Acme") {
    CompanyTableData c{.id = QString::fromUtf8(id)};
    if (name) c.name = QString::fromUtf8(name);
    return c;
}

// The default company is the one the fixture stores; an empty or unknown company makes a shop that
// the DAO or the database refuses.
ShopSnapshot shop(const char* id, const char* company = "c1", const char* name = "Main") {
    ShopSnapshot s;
    s.shop.id = QString::fromUtf8(id);
    s.shop.companyId = QString::fromUtf8(company);
    if (name) s.shop.name = QString::fromUtf8(name);
    return s;
}

// The parameters run id, shop, company, but the row itself is filled as id, company, shop;
// swapping the two here would mix up the links without a compile error.
CashboxSnapshot cashbox(const char* id, const char* shopId = "s1", const char* company = "c1") {
    CashboxSnapshot c;
    c.cashbox = CashboxTableData{QString::fromUtf8(id), QString::fromUtf8(company), QString::fromUtf8(shopId)};
    return c;
}

QStringList shopIds(const QList<ShopSnapshot>& shops) {
    QStringList out;
    for (const auto& s : shops) out << s.shop.id;
    return out;
}

class ShopCashboxCompanyTest : public CompanyStoreTest {
protected:
    // The base SetUp opens the database and has to run first. Company c1 is then added because
    // shops need an existing company row.
    void SetUp() override {
        CompanyStoreTest::SetUp();
        runTask(db->companyDao().add(company("c1")));
    }
    ShopDao& shops() { return db->shopDao(); }
    CashboxDao& cashboxes() { return db->cashboxDao(); }
    CompanyDao& companies() { return db->companyDao(); }
};

TEST_F(ShopCashboxCompanyTest, ShopReplacementKeepsStoredPlacesAndValuesButRewritesDetails) {
    EXPECT_EQ(runTask(shops().get(std::nullopt)), std::nullopt);
    EXPECT_TRUE(runTask(shops().getAll()).isEmpty());

    auto first = shop("s1");
    first.shop.legalName = "Legal";
    first.phoneNumbers = {{"s1", "+998 1"}, {"s1", "+998 2"}};
    first.workingHours = {{"s1", std::nullopt, 1, "09:00", "18:00", true}, {"s1", std::nullopt, 2, "09:00", "18:00", true}};
    first.cashBoxes = {{"s1", "box", "Till", true, 1, std::nullopt}};
    // s0 is stored ahead of s1, and its removal below must not disturb the place of s1.
    runTask(shops().replaceAll({shop("s0"), first}));
    EXPECT_EQ(runTask(shops().get(QString("s1"))), first);

    // s1 again without a legal name and with fewer details, s0 gone, s2 new.
    auto again = shop("s1", "c1", "Renamed");
    // No legal name, working hours or cash boxes are set here. The missing legal name must keep
    // its stored value, while the missing details must be deleted.
    again.phoneNumbers = {{"s1", "+998 3"}};
    // The list names s2 first, yet the read returns s1 first: the stored place outranks the order
    // of the list.
    runTask(shops().replaceAll({shop("s2"), again}));
    const auto all = runTask(shops().getAll());
    EXPECT_EQ(shopIds(all), (QStringList{"s1", "s2"})) << "a stored shop keeps its place, new ones follow";
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].shop.name, QString("Renamed"));
    EXPECT_EQ(all[0].shop.legalName, QString("Legal")) << "a column the new row leaves empty keeps its value";
    EXPECT_EQ(all[0].phoneNumbers, (QList<ShopPhoneNumberTableData>{{"s1", "+998 3"}}));
    EXPECT_TRUE(all[0].workingHours.isEmpty());
    EXPECT_TRUE(all[0].cashBoxes.isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM shop_working_hours"), std::vector<std::string>{"0"});

    // An empty set is valid input and removes every shop; it is not treated as "nothing to do".
    runTask(shops().replaceAll({}));
    EXPECT_TRUE(runTask(shops().getAll()).isEmpty());
}

TEST_F(ShopCashboxCompanyTest, InvalidShopSetsAreRefusedWithNothingWritten) {
    runTask(shops().replaceAll({shop("kept")}));
    // The phone names s2, and one set below does contain a shop s2. It is still refused, since a
    // detail must name the very shop it is nested in.
    auto foreignPhone = shop("s1");
    foreignPhone.phoneNumbers = {{"s2", "+1"}};
    // These hours name "kept", which is already stored, so an existing shop id is no excuse
    // either.
    auto foreignHours = shop("s1");
    foreignHours.workingHours = {{"kept", "h", 1, {}, {}, {}}};
    // An empty shop id on a detail is not filled in from its shop; it counts as a different shop.
    auto foreignBox = shop("s1");
    foreignBox.cashBoxes = {{"", "b", {}, {}, {}, {}}};
    const struct {
        QList<ShopSnapshot> set;
        const char* message;
    } cases[] = {
        {{shop("s1"), shop("s2", "")}, "shop snapshot has no shop or company id"},
        {{shop("")}, "shop snapshot has no shop or company id"},
        {{foreignPhone, shop("s2")}, "shop detail belongs to a different shop"},
        {{foreignHours}, "shop detail belongs to a different shop"},
        {{foreignBox}, "shop detail belongs to a different shop"},
        {{shop("s1"), shop("s1", "c1", "Twin")}, "duplicate shop id"},
    };
    for (const auto& c : cases) {
        // Only StateError is caught, so any other exception type fails the test instead of passing
        // for a refusal.
        try {
            runTask(shops().replaceAll(c.set));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Some refused sets begin with a valid shop. Finding only "kept" shows that a set is
        // written as a whole or not at all.
        EXPECT_EQ(shopIds(runTask(shops().getAll())), QStringList{"kept"}) << c.message;
    }
    // A database refusal (no company row) rolls back too.
    EXPECT_ANY_THROW(runTask(shops().replaceAll({shop("s9", "missing-company")})));
    EXPECT_EQ(shopIds(runTask(shops().getAll())), QStringList{"kept"});
}

TEST_F(ShopCashboxCompanyTest, ShopWatchersSeeDetailOnlyChanges) {
    Recorder<QList<ShopSnapshot>> watcher(shops().watchAll());
    ASSERT_TRUE(watcher.waitFor(1));
    runTask(shops().replaceAll({shop("s1")}));
    ASSERT_TRUE(watcher.waitFor(2));
    // The shop's own columns are the same as before and only a phone is added, so the third
    // delivery depends on the detail table being watched too.
    auto withPhone = shop("s1");
    withPhone.phoneNumbers = {{"s1", "+7"}};
    runTask(shops().replaceAll({withPhone}));
    ASSERT_TRUE(watcher.waitFor(3));
    EXPECT_EQ(watcher.values.back().front().phoneNumbers.size(), 1);
}

TEST_F(ShopCashboxCompanyTest, CashBoxesAreReplacedWholeAndReadPerShop) {
    EXPECT_TRUE(runTask(cashboxes().getAll()).isEmpty());
    auto a = cashbox("a", "s1");
    a.cashbox.localPaymentTypes = true;
    a.cashbox.ePos = 1;
    // Only the cashbox id is set. The row is added twice on purpose: two equal configurations
    // without an id are both kept, which gives three rows in total.
    CashboxPaymentTypeTableData anonymous{.cashboxId = "a"};
    a.paymentTypes = {{.cashboxId = "a", .id = "p1", .isActive = true, .companyPaymentTypeId = "cash"}, anonymous, anonymous};
    // The second company is there so that cashbox "c" can share shop s1 with "a" while belonging
    // to someone else.
    runTask(db->companyDao().add(company("c2")));
    runTask(cashboxes().replaceAll({a, cashbox("b", "s2"), cashbox("c", "s1", "c2")}));

    // The reads ask for no order, so the configuration rows are compared as a set.
    const auto got = runTask(cashboxes().get("a"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->cashbox, a.cashbox);
    ASSERT_EQ(got->paymentTypes.size(), 3);
    // contains() alone would also pass if only one of the two equal rows had been stored; the size
    // check before it rules that out.
    for (const auto& p : a.paymentTypes) EXPECT_TRUE(got->paymentTypes.contains(p));
    EXPECT_EQ(runTask(cashboxes().get("zz")), std::nullopt);
    EXPECT_EQ(runTask(cashboxes().getCashBoxes(QString("s1"))).size(), 2) << "of any company";
    EXPECT_TRUE(runTask(cashboxes().get("b"))->paymentTypes.isEmpty());

    const struct {
        QList<CashboxSnapshot> set;
        const char* message;
    } refusals[] = {
        {{cashbox("x"), cashbox("y", "")}, "cashbox snapshot has no cashbox, company or shop id"},
        {{cashbox("x", "s1", "")}, "cashbox snapshot has no cashbox, company or shop id"},
        {{[] {
             // Cashbox "x" carries a payment row that names "a", a cashbox that is already stored.
             auto c = cashbox("x");
             c.paymentTypes = {{.cashboxId = "a"}};
             return c;
         }()},
         "payment configuration belongs to a different cashbox"},
    };
    for (const auto& r : refusals) {
        try {
            runTask(cashboxes().replaceAll(r.set));
            ADD_FAILURE() << "accepted: " << r.message;
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
        EXPECT_EQ(runTask(cashboxes().getAll()).size(), 3) << r.message;
    }
    // A repeated id is left to the database to refuse, whereas a repeated shop id is reported with
    // a message of its own. The three stored cashboxes survive either way.
    EXPECT_ANY_THROW(runTask(cashboxes().replaceAll({cashbox("x"), cashbox("x")}))) << "the unique index refuses a repeated id";
    EXPECT_EQ(runTask(cashboxes().getAll()).size(), 3);

    runTask(cashboxes().replaceAll({}));
    EXPECT_TRUE(runTask(cashboxes().getAll()).isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM cashbox_payment_types"), std::vector<std::string>{"0"});
}

TEST_F(ShopCashboxCompanyTest, CompanyAddMergesAndReplaceKeepsOrDropsTheDependentRows) {
    auto full = company("c1", "Acme");
    full.inn = "123";
    full.financesEnabled = true;
    runTask(companies().add(full));
    runTask(shops().replaceAll({shop("s1")}));
    runTask(cashboxes().replaceAll({cashbox("box")}));

    // The name is null and the inn is set, so one call shows both halves of the merge: "Acme"
    // stays and "123" becomes "456".
    auto partial = company("c1", nullptr);
    partial.inn = "456";
    runTask(companies().add(partial));
    auto stored = runTask(companies().get("c1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QString("Acme")) << "a null column keeps the stored value";
    EXPECT_EQ(stored->inn, QString("456"));

    // Deleting and inserting c1 again would take its shop and cashbox along, so the same id has to
    // be updated in place.
    runTask(companies().replace(company("c1", "Same")));
    EXPECT_EQ(runTask(shops().getAll()).size(), 1) << "updated in place: nothing cascades";
    EXPECT_EQ(runTask(cashboxes().getAll()).size(), 1);

    // A different id removes c1, and the shop and cashbox that belonged to it disappear too.
    runTask(companies().replace(company("c2", "Other")));
    EXPECT_EQ(runTask(companies().get("c1")), std::nullopt);
    EXPECT_EQ(runTask(companies().getAll()).size(), 1);
    EXPECT_TRUE(runTask(shops().getAll()).isEmpty());
    EXPECT_TRUE(runTask(cashboxes().getAll()).isEmpty());
    EXPECT_EQ(runTask(companies().clear()), 1);
    EXPECT_TRUE(runTask(companies().getAll()).isEmpty());
}

TEST_F(ShopCashboxCompanyTest, WatchersOfChildTablesSeeTheCompanyCascade) {
    auto withPhone = shop("s1");
    withPhone.phoneNumbers = {{"s1", "+1"}};
    runTask(shops().replaceAll({withPhone}));
    Recorder<QList<ShopSnapshot>> shopWatch(shops().watchAll());
    // c9 is not stored. This watch reports the absence as nullopt instead of staying silent.
    Recorder<std::optional<CompanyTableData>> companyWatch(companies().watchCompany("c9"));
    ASSERT_TRUE(shopWatch.waitFor(1));
    ASSERT_TRUE(companyWatch.waitFor(1));
    EXPECT_EQ(companyWatch.values[0], std::nullopt);
    EXPECT_EQ(shopWatch.values[0].size(), 1);

    // The result is 1 although a shop and its phone go as well: cascaded rows are not counted.
    EXPECT_EQ(runTask(companies().clear()), 1);
    ASSERT_TRUE(shopWatch.waitFor(2)) << "the cascade emptied shops: its watchers read again";
    EXPECT_TRUE(shopWatch.values.back().isEmpty());
    // c9 is absent before and after the wipe, yet the watch delivers again, so equal values are
    // not filtered out here.
    ASSERT_TRUE(companyWatch.waitFor(2));

    runTask(companies().add(company("c9", "Nine")));
    ASSERT_TRUE(companyWatch.waitFor(3));
    ASSERT_TRUE(companyWatch.values.back().has_value());
    EXPECT_EQ(companyWatch.values.back()->name, QString("Nine"));
}

}  // namespace
}  // namespace tovix::test
