/*
 * Checks the customer list: word search, the filters of the customers page, paging, the group list
 * and the saved column settings. Customers are written through the base fixture's CustomerDao and
 * read back through CustomerListDao, mostly as ids in display order, so one comparison covers both
 * which customers match and how they are sorted. Newest registration comes first, customers
 * without a date last, and equal dates go by id descending; nearly every expected list relies on
 * that.
 */
#include "customer_fixture.h"

#include "core/database_sqlite/daos/customer_list_dao.h"

namespace tovix::test {
namespace {

class CustomerListDaoTest : public CustomerDaoTest {
protected:
    void SetUp() override {
        CustomerDaoTest::SetUp();
        list = std::make_unique<CustomerListDao>(*db);
    }
    // Reverse order of SetUp: the list DAO uses the database that the base class closes.
    void TearDown() override {
        list.reset();
        CustomerDaoTest::TearDown();
    }
    CustomerSnapshot person(const QString& id, const QString& first, const QString& createdAt = {}) {
        auto c = customer(id, first);
        if (!createdAt.isEmpty()) c.createdAt = createdAt;
        return c;
    }
    // Starts from company c1 with no filter set. An empty tweak is allowed and leaves it that way,
    // which the "all" case of the filter test uses.
    CustomerListQuery query(std::function<void(CustomerListQuery&)> tweak = {}) {
        CustomerListQuery q;
        q.companyId = "c1";
        if (tweak) tweak(q);
        return q;
    }
    QStringList ids(const CustomerListQuery& q) { return runTask(list->searchIds(q)); }

    std::unique_ptr<CustomerListDao> list;
};

TEST_F(CustomerListDaoTest, WordsMatchNamesExternalIdsPhonesAndCards) {
    auto alisher = person("1", "Alisher");
    alisher.phoneNumbers = QList<QString>{"+99890111"};
    auto khalil = person("2", "Khalil");
    khalil.externalId = "EXT-7";
    auto bob = person("3", "Bob");
    bob.cards = QList<CustomerCardRecord>{{"k", "Gold", "CARD42", true}};
    bob.phoneNumbers = QList<QString>{"+99890"};
    auto deleted = person("4", "Ali");
    deleted.deletedAt = 5;
    auto kept = person("5", "Alim");
    // A deletedAt of 0 counts as not deleted, so "Alim" is found while "Ali", with 5, is not.
    kept.deletedAt = 0;
    auto foreign = person("6", "Ali");
    // Same name as a match, but in another company; together with the customer that has no company
    // it shows that the company filter holds for word matches too.
    foreign.companyId = "c2";
    auto noCompany = person("7", "Ali");
    noCompany.companyId.reset();
    auto written = person("8", "Dilnoza");
    written.phoneNumbers = QList<QString>{"+998 (90) 123-45-68", "tel. 91 555 44 33"};
    runTask(dao->addBulk({alisher, khalil, bob, deleted, kept, foreign, noCompany, written}));

    struct Case {
        QList<QString> words;
        QStringList expected;
    };
    // Names match in any case and anywhere inside, so "ali" finds Khalil. For phones just the
    // word's digits count: "bob90" looks for 90, and "(90) 123-45" for 9012345, which is inside
    // 998901234568. With several words each must match, but not in the same field: "ali" is in
    // Alisher's name, "111" in his phone. % and _ are plain characters, not wildcards.
    const Case cases[] = {
        {{"ali"}, {"5", "2", "1"}},
        {{"ALI"}, {"5", "2", "1"}},
        {{"ext-7"}, {}},  // external ids and card codes keep their case
        {{"EXT-7"}, {"2"}},
        {{"card42"}, {}},
        {{"CARD42"}, {"3"}},
        {{"+998-90"}, {"8", "3", "1"}},
        {{"bob90"}, {"8", "3", "1"}},  // digits alone reach the phones
        {{"901234"}, {"8"}},           // a phone is compared by its digits, whatever stands between them
        {{"(90) 123-45"}, {"8"}},
        {{"915554433"}, {"8"}},
        {{"45-68-"}, {"8"}},
        {{"ali", "111"}, {"1"}},
        {{"%"}, {}},
        {{"_"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(query([&](auto& q) { q.words = c.words; })), c.expected) << c.words.join(' ').toStdString();

    // The export's read: the same matches with their children, and none of another customer's.
    const auto all = runTask(list->searchAll(query([](auto& q) { q.words = {"90"}; })));
    ASSERT_EQ(idsOf(all), (QStringList{"8", "3", "1"}));
    EXPECT_EQ(all[0].phoneNumbers, written.phoneNumbers) << "kept as written";
    EXPECT_EQ(all[1].cards, bob.cards);
    EXPECT_EQ(all[1].phoneNumbers, bob.phoneNumbers);
    EXPECT_EQ(all[2].phoneNumbers, alisher.phoneNumbers);
    // Absent cards and an empty list are both accepted; what matters is that Bob's card did not
    // slip over to the next customer.
    EXPECT_EQ(all[2].cards.value_or(QList<CustomerCardRecord>{}).size(), 0);
}

TEST_F(CustomerListDaoTest, FiltersOfTheCustomersPage) {
    auto a = person("a", "A", "2025-01-10 10:00:00");
    a.dateOfBirth = "1990-12-25";
    a.gender = "MALE";
    a.purchaseAmount = 150;
    a.lastPurchaseDate = "2025-03-01 12:00:00";
    a.registeredShop = CustomerRegisteredShopRecord{"s1", {}};
    a.groups = QList<CustomerGroupRecord>{{"g1", "VIP", {}}};
    auto b = person("b", "B", "2025-02-10");
    b.dateOfBirth = "1985-01-05";
    b.gender = "FEMALE";
    b.lastPurchaseDate = "";
    auto c = person("c", "C", "2024-12-31");
    c.dateOfBirth = "1990-01-15";
    // A value that is neither MALE nor FEMALE is found under unspecified, together with customers
    // that have no gender at all.
    c.gender = "other";
    c.purchaseAmount = 50;
    c.lastPurchaseDate = "2024-06-01";
    c.registeredShop = CustomerRegisteredShopRecord{"s2", {}};
    auto d = person("d", "D");
    // Month and day are not padded to two digits, so the birthday filters pass this customer by,
    // even the one for the whole year.
    d.dateOfBirth = "1990-5-3";
    runTask(dao->addBulk({a, b, c, d}));

    struct Case {
        const char* name;
        std::function<void(CustomerListQuery&)> tweak;
        QStringList expected;
    };
    // A missing amount counts as 0, so it passes "from 0" and "up to 100". Birthdays compare as
    // month and day; when the first bound is the later one the range wraps: 12-20 to 01-10 takes
    // 12-25 and 01-05 but not 01-15. An upper bound given as a day includes that whole day, so a
    // purchase on 2025-03-01 at 12:00 is still in.
    const Case cases[] = {
        {"all, newest first, no date last", {}, {"b", "a", "c", "d"}},
        {"group", [](auto& q) { q.groupIds = {"g9", "g1"}; }, {"a"}},
        {"shops", [](auto& q) { q.registeredShopIds = {"s1", "s2"}; }, {"a", "c"}},
        {"male", [](auto& q) { q.gender = CustomerListGender::male; }, {"a"}},
        {"female", [](auto& q) { q.gender = CustomerListGender::female; }, {"b"}},
        {"unspecified", [](auto& q) { q.gender = CustomerListGender::unspecified; }, {"c", "d"}},
        {"amount from 0 keeps those without", [](auto& q) { q.purchaseAmountFrom = 0; }, {"b", "a", "c", "d"}},
        {"amount up to 100", [](auto& q) { q.purchaseAmountTo = 100; }, {"b", "c", "d"}},
        {"amount bounds inclusive", [](auto& q) { q.purchaseAmountFrom = 150; q.purchaseAmountTo = 150; }, {"a"}},
        {"birthday across the year end", [](auto& q) { q.birthdayFrom = "12-20"; q.birthdayTo = "01-10"; }, {"b", "a"}},
        {"birthday whole year", [](auto& q) { q.birthdayFrom = "01-01"; q.birthdayTo = "12-31"; }, {"b", "a", "c"}},
        {"birthday first bound only", [](auto& q) { q.birthdayFrom = "03-01"; }, {"a"}},
        {"birthday one day", [](auto& q) { q.birthdayFrom = "01-15"; q.birthdayTo = "01-15"; }, {"c"}},
        {"last purchase days inclusive", [](auto& q) { q.lastPurchaseFrom = "2024-06-01"; q.lastPurchaseTo = "2025-03-01"; }, {"a", "c"}},
        {"registered from", [](auto& q) { q.registeredFrom = "2025-01-10"; }, {"b", "a"}},
        {"registered to", [](auto& q) { q.registeredTo = "2024-12-31"; }, {"c"}},
        {"no purchase since", [](auto& q) { q.noPurchaseSince = "2025-01-01 00:00:00"; }, {"b", "c", "d"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(query(c.tweak)), c.expected) << c.name;

    // One customer for each counter: a has its birthday on 12-25, b registered after 2025-02-01,
    // and c bought last in June 2024, before 2025.
    const auto counters = runTask(list->readCounters("12-25", "c1", "2025-01-01 00:00:00", "2025-02-01 00:00:00"));
    EXPECT_EQ(counters, (CustomerListCounters{1, 1, 1}));  // never bought is not "not returned"
}

TEST_F(CustomerListDaoTest, PagesShareOneTotalAndTheOrder) {
    QList<CustomerSnapshot> all;
    // The ids are padded to two digits, 00 to 64, so their order as text is also their order as
    // numbers.
    for (int i = 0; i < 65; ++i) all.push_back(person(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), "X", "2025-01-01"));
    runTask(dao->addBulk(all));
    const auto everything = ids(query());
    ASSERT_EQ(everything.size(), 65);
    EXPECT_EQ(everything.front(), "64");  // equal times: id descending
    const auto page = runTask(list->searchPage(query(), 20, 40));
    EXPECT_EQ(page.total, 65);
    EXPECT_EQ(idsOf(page.customers), everything.mid(40, 20));
    // Only 5 customers are left from offset 60 on, yet the total still counts all 65.
    EXPECT_EQ(runTask(list->searchPage(query(), 20, 60)).total, 65);

    EXPECT_EQ(idsOf(runTask(list->searchAll(query()))), everything);
    EXPECT_TRUE(runTask(list->searchAll(query([](auto& q) { q.companyId = "c2"; }))).isEmpty());
}

// A one-word page among dense matches tests cards and phones row by row, among sparse ones by
// their lists first: either way it is the same slice of all matches, with the same total.
TEST_F(CustomerListDaoTest, OneWordPagesMatchByNamePhoneOrCardWhateverTheDensity) {
    QList<CustomerSnapshot> all;
    for (int i = 0; i < 3000; ++i) {
        // Spreads the word "7" over the fields: 1000 names (i % 3 == 0), 1000 phones (i % 3 == 1)
        // and 600 cards (i % 5 == 2), of which 200 belong to customers matched by neither name nor
        // phone. With "other", stored below, that makes 2201 matches. Fifty customers share each
        // minute, so pages also cut through ties that the id decides.
        auto c = person(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), i % 3 == 0 ? "Vali 7" : "Bob",
                        QStringLiteral("2025-01-01 00:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
        if (i % 3 == 1) c.phoneNumbers = QList<QString>{"+99890700", "+998 91"};
        if (i % 5 == 2) c.cards = QList<CustomerCardRecord>{{"k", "Gold", QStringLiteral("K7-%1").arg(i), true}};
        // Customer 2999 is a Bob without a phone or another card, which makes this code the one
        // sparse match among 3000.
        if (i == 2999) c.cards = QList<CustomerCardRecord>{{"k", "Gold", "ONLY-ONE", true}};
        all.push_back(c);
    }
    auto gone = person("gone", "Vali 7");
    gone.deletedAt = 1;
    all.push_back(gone);
    runTask(dao->addBulk(all));
    runTask(dao->put(person("other", "Vali 7")));

    for (const QString word : {"7", "vali", "K7-", "only-one", "ONLY-ONE", "nobody"}) {
        const auto q = query([&](auto& x) { x.words = {word}; });
        // The unpaged search is the yardstick: a page must be exactly its slice, whichever way the
        // matches were found.
        const auto everything = ids(q);
        // Covers a page in the middle, offsets past the last match, where the slice is empty, and
        // size 0, which returns no customers but still the full total.
        for (const auto& [size, offset] : std::vector<std::pair<int, int>>{{10, 0}, {10, 990}, {50, 1500}, {20, 2990}, {0, 0}}) {
            const auto page = runTask(list->searchPage(q, size, offset));
            EXPECT_EQ(page.total, everything.size()) << word.toStdString();
            EXPECT_EQ(idsOf(page.customers), everything.mid(offset, size)) << word.toStdString() << " at " << offset;
        }
    }
    EXPECT_EQ(ids(query([](auto& x) { x.words = {"ONLY-ONE"}; })), QStringList{"2999"});
}

TEST_F(CustomerListDaoTest, GroupsOfLiveCustomersWithTheGreatestName) {
    auto a = person("a", "A");
    a.groups = QList<CustomerGroupRecord>{{"g1", "Alpha", "t"}, {"g2", "Two", {}}};
    auto b = person("b", "B");
    b.groups = QList<CustomerGroupRecord>{{"g1", "Beta", {}}};
    auto gone = person("z", "Z");
    gone.deletedAt = 1;
    gone.groups = QList<CustomerGroupRecord>{{"g3", "Gone", {}}};
    runTask(dao->addBulk({a, b, gone}));
    auto groups = runTask(list->readGroups("c1"));
    // The test does not rely on an order of the groups, so it sorts them by id before comparing.
    std::sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
    // The fields of a group are merged one by one: g1 takes the name "Beta" from b, being greater
    // than "Alpha", but keeps "t" from a, as b has no value there. g3 is missing because its only
    // customer is deleted.
    EXPECT_EQ(groups, (QList<CustomerGroupRecord>{{"g1", "Beta", "t"}, {"g2", "Two", std::nullopt}}));
}

TEST_F(CustomerListDaoTest, ColumnSettingsAreReplacedPerCompany) {
    CustomerListColumnDao columns(*db);
    // Stored first, so that the replacements for c1 below can show that they leave another
    // company's settings alone.
    runTask(columns.replaceAll("c2", {{"name", true}}));
    runTask(columns.replaceAll("c1", {{"name", true}, {"phone", false}, {"name", false}}));
    // "name" was given twice: the last entry counts, with its value and its place, so it comes
    // after "phone" and is false.
    EXPECT_EQ(runTask(columns.read("c1")), (QList<CustomerListColumnTableData>{{"c1", "phone", false}, {"c1", "name", false}}));
    // An empty list removes the company's settings instead of being ignored.
    runTask(columns.replaceAll("c1", {}));
    EXPECT_TRUE(runTask(columns.read("c1")).isEmpty());
    EXPECT_EQ(runTask(columns.read("c2")).size(), 1);
}

}  // namespace
}  // namespace tovix::test
