/*
 * Runs the customers-list repository and its DAOs against a real SQLite database, with just the
 * deletion gateway faked. A test stores customers through the write DAO, then reads them back as
 * filtered pages, whole lists, statistics, groups, columns or an .xlsx export, and compares the
 * result with literal values or with a second way of reading the same rows. The fixture's company
 * id and clock are plain fields that the repository reads through callbacks, so a test can change
 * them between calls. The last two tests need no database and check month arithmetic, birthday
 * windows and date parsing.
 */
#include "core/database/customer/customer_fixture.h"
#include "customers_list_fakes.h"

#include "core/database_sqlite/daos/customer_list_dao.h"
#include "features/customers_list/data/customers_list_mappers.h"
#include "features/customers_list/data/customers_list_repository_impl.h"
#include "features/customers_list/data/customers_xlsx_exporter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>

namespace tovix::customers_list::repository_tests {

using test::CustomerDaoTest;
using test::FakeCustomerDeletionGateway;
using test::runTask;
using test::shopNamed;

// The result is in local time. Text that doesn't fit the format gives an invalid QDateTime and no
// error, so literals need two-digit months, days and hours.
QDateTime at(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every member of an .xlsx but its creation time.
QMap<QString, QByteArray> xlsxMembers(const QByteArray& bytes) {
    // An empty map is the answer to a failed open, a short write or an unzip that yields nothing.
    // Two failed reads would therefore compare equal, so a caller has to check for some expected
    // content first.
    QMap<QString, QByteArray> out;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return out;
    // Closing flushes the buffered bytes to disk; unzip runs as another process and would
    // otherwise see a cut file.
    file.close();
    // The outcome of the wait isn't looked at: a program that can't start or runs past 20 seconds
    // shows up as missing output.
    const auto unzip = [&](const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("unzip"), arguments);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    };
    for (const QByteArray& member : unzip({QStringLiteral("-Z1"), path}).split('\n')) {
        // The listing ends with a newline, so split leaves an empty last name to skip.
        if (member.isEmpty() || member == "docProps/core.xml") continue;
        out.insert(QString::fromUtf8(member), unzip({QStringLiteral("-p"), path, QString::fromUtf8(member)}));
    }
    return out;
}

class CustomersListRepositoryTest : public CustomerDaoTest {
protected:
    void SetUp() override {
        CustomerDaoTest::SetUp();
        list = std::make_shared<CustomerListDao>(*db);
        columns = std::make_shared<CustomerListColumnDao>(*db);
        gateway = std::make_shared<FakeCustomerDeletionGateway>();
        // The lambdas capture the fixture rather than copies of the two fields, so assigning
        // companyId or now in a test takes effect without a new repository.
        repository = std::make_shared<CustomersListRepositoryImpl>(
            list, columns, gateway, [this] { return companyId; }, [this] { return now; });
    }
    void TearDown() override {
        // The repository shares ownership of the DAOs, which are built on *db, so it goes first,
        // then they do, and the base class takes down the database last.
        repository.reset();
        list.reset();
        columns.reset();
        CustomerDaoTest::TearDown();
    }
    // Sorting by id takes table order out of the comparison, so expected lists are written in id
    // order. Tests of the order itself read the repository directly.
    QStringList idsFor(const CustomersListFilterEntity& filter) {
        QStringList out;
        for (const auto& c : runTask(repository->getAllCustomers(filter))) out.push_back(c.id);
        out.sort();
        return out;
    }
    // Covers whole days, from the first second of one to the last second of the other, so the same
    // date twice means that single day.
    static CustomersDateRangeEntity range(const QString& from, const QString& to) { return {at(from + " 00:00:00"), at(to + " 23:59:59")}; }

    QString companyId = "c1";
    QDateTime now = at("2025-03-31 14:05:09");
    std::shared_ptr<CustomerListDao> list;
    std::shared_ptr<CustomerListColumnDao> columns;
    std::shared_ptr<FakeCustomerDeletionGateway> gateway;
    std::shared_ptr<CustomersListRepositoryImpl> repository;
};

TEST_F(CustomersListRepositoryTest, FilterRulesSelectTheExpectedCustomers) {
    auto a = customer("a", "Alisher", {"+998901112233"});
    a.lastName = "Karimov";
    a.externalId = "EXT-AB";
    a.gender = "MALE";
    a.purchaseAmount = 1500;
    a.dateOfBirth = "1990-12-25";
    // Together with b's purchase this brackets the one-month limit of 2025-02-28 14:05:09: a
    // bought before it and is selected, b bought at 15:00 that day and is not.
    a.lastPurchaseDate = "2025-02-27 10:00:00";
    a.createdAt = "2025-01-10 10:00:00";
    a.registeredShop = CustomerRegisteredShopRecord{"s1", "Main"};
    a.groups = QList<CustomerGroupRecord>{{"g1", "VIP", "group"}};
    // The name holds % and _, the two LIKE wildcards, so a search that passed them on unescaped
    // would match other customers too.
    auto b = customer("b", "Bahrom 50%_off", {"998901234567"});
    b.gender = "FEMALE";
    // The amounts 99.5 here and 1500 on a are exactly the bounds used in the purchase case, which
    // therefore fails if either bound becomes exclusive.
    b.purchaseAmount = 99.5;
    b.dateOfBirth = "1992-01-05";
    b.lastPurchaseDate = "2025-02-28 15:00:00";
    b.createdAt = "2025-02-20 09:00:00";
    b.cards = QList<CustomerCardRecord>{{"k1", "Gold", "CARD42", true}};
    b.groups = QList<CustomerGroupRecord>{{"t1", "Student", "tag"}};
    auto c = customer("c", "O'Neil");
    // Since the match is on the exact stored text, this customer falls under the unspecified
    // filter, along with d.
    c.gender = "male";  // listed as male, never selected by the male filter
    c.dateOfBirth = "1996-02-29";
    c.createdAt = "2025-03-30 12:00:00";
    c.registeredShop = CustomerRegisteredShopRecord{"s2", "Second"};
    auto d = customer("d", "Dilnoza");
    d.dateOfBirth = "garbage-xx";  // unreadable: no birthday filter matches it
    // A last purchase that can't be read keeps d out of the no-purchase cases, whereas c, with
    // none stored, counts as not having bought.
    d.lastPurchaseDate = "soon";
    d.createdAt = "2024-12-31 23:00:00";
    runTask(dao->addBulk({a, b, c, d}));

    // Starts from an empty filter, so a case states just the fields it is about.
    auto with = [](std::function<void(CustomersListFilterEntity&)> f) {
        CustomersListFilterEntity filter;
        f(filter);
        return filter;
    };
    struct Case {
        const char* name;
        CustomersListFilterEntity filter;
        // Must be sorted by id, because it is compared with what idsFor returns; its size also
        // serves as the expected total.
        QStringList expected;
    };
    // Words of a search must each match the same customer, though in different fields: "CARD42
    // 90-1234" finds b by card and by the digits 901234 inside 998901234567, while "CARD42
    // 1112233" finds nobody, since the card is b's and the phone is a's. An empty ShopEntity in
    // the shop list adds no matches. Forty days before the clock is 2025-02-19 14:05:09, which
    // both a and b bought after, leaving c.
    const Case cases[] = {
        {"no filter", {}, {"a", "b", "c", "d"}},
        {"name, any case", with([](auto& f) { f.search = "aLiSh"; }), {"a"}},
        {"two words over two fields", with([](auto& f) { f.search = "alisher  karimov"; }), {"a"}},
        {"external id as typed", with([](auto& f) { f.search = "EXT-AB"; }), {"a"}},
        {"external id in another case", with([](auto& f) { f.search = "ext-ab"; }), {}},
        {"phone digits, written any way", with([](auto& f) { f.search = "90-111"; }), {"a"}},
        {"letters never reach phones", with([](auto& f) { f.search = "bahrom 1234567"; }), {"b"}},
        {"card code", with([](auto& f) { f.search = "CARD42"; }), {"b"}},
        {"card code and phone digits of one customer", with([](auto& f) { f.search = "CARD42 90-1234"; }), {"b"}},
        {"card code of one, phone of another", with([](auto& f) { f.search = "CARD42 1112233"; }), {}},
        {"percent is literal", with([](auto& f) { f.search = "50%"; }), {"b"}},
        {"underscore is literal", with([](auto& f) { f.search = "%_o"; }), {"b"}},
        {"a lone percent matches only a percent", with([](auto& f) { f.search = "%"; }), {"b"}},
        {"quote is literal", with([](auto& f) { f.search = "o'ne"; }), {"c"}},
        {"group", with([](auto& f) { f.groups = {{"g1", "VIP", CustomerGroupType::group}}; }), {"a"}},
        {"group or tag widen",
         with([](auto& f) {
             f.groups = {{"g1", "VIP", CustomerGroupType::group}};
             // Groups and tags are joined by "or": a has just the group and b just the tag, so
             // requiring both would select nobody.
             f.tags = {{"t1", "Student", CustomerGroupType::tag}};
         }),
         {"a", "b"}},
        {"shop", with([](auto& f) { f.registrationShops = {shopNamed("s2", "Second"), ShopEntity{}}; }), {"c"}},
        {"male is exact", with([](auto& f) { f.gender = CustomerGender::male; }), {"a"}},
        {"female", with([](auto& f) { f.gender = CustomerGender::female; }), {"b"}},
        {"unspecified", with([](auto& f) { f.gender = CustomerGender::unspecified; }), {"c", "d"}},
        {"purchase bounds inclusive",
         with([](auto& f) {
             f.purchaseAmountFrom = 99.5;
             f.purchaseAmountTo = 1500;
         }),
         {"a", "b"}},
        {"no amount counts as 0", with([](auto& f) { f.purchaseAmountTo = 0; }), {"c", "d"}},
        {"bounds crossed select nobody",
         with([](auto& f) {
             // Crossed bounds are neither swapped nor ignored. Customers without an amount count
             // as 0 and fail the lower bound of 100.
             f.purchaseAmountFrom = 100;
             f.purchaseAmountTo = 10;
         }),
         {}},
        {"birthday over the year end", with([](auto& f) { f.birthday = range("2024-12-20", "2025-01-10"); }), {"a", "b"}},
        {"birthday a day short of a year wraps to everyone", with([](auto& f) { f.birthday = range("2024-01-05", "2025-01-04"); }), {"a", "b", "c"}},
        {"birthday whole year", with([](auto& f) { f.birthday = range("2024-01-05", "2025-01-05"); }), {"a", "b", "c"}},
        {"29 February", with([](auto& f) { f.birthday = range("2024-02-29", "2024-02-29"); }), {"c"}},
        {"28 February misses 29", with([](auto& f) { f.birthday = range("2025-02-28", "2025-02-28"); }), {}},
        {"last purchase days inclusive", with([](auto& f) { f.lastPurchase = range("2025-02-27", "2025-02-27"); }), {"a"}},
        {"registration days", with([](auto& f) { f.registration = range("2025-02-01", "2025-03-31"); }), {"b", "c"}},
        // One month before 31 March 14:05:09 is 28 February 14:05:09.
        {"no purchase for a month", with([](auto& f) { f.noPurchase = NoPurchasePeriodEntity{1, NoPurchasePeriodUnit::month}; }), {"a", "c"}},
        {"no purchase for 40 days", with([](auto& f) { f.noPurchase = NoPurchasePeriodEntity{40, NoPurchasePeriodUnit::day}; }), {"c"}},
    };
    // With the list index and without it (the plain reading of the table) alike; every page of
    // two, with its count, is the matching list's slice in table order.
    for (const bool indexed : {true, false}) {
        // The drop lasts for the rest of the test, so the indexed round has to come first.
        if (!indexed) runTask(db->run([](sql::Session& s) { s.exec("DROP INDEX \"search_index_customer_list\""); }));
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (indexed ? "" : ", without the index");
            EXPECT_EQ(idsFor(c.filter), c.expected) << name;
            QStringList inOrder;
            for (const auto& row : runTask(repository->getAllCustomers(c.filter))) inOrder.push_back(row.id);
            // Four customers at most fill two pages, so page 3 is past the end in each case: it
            // must have no rows yet still report the full total.
            for (int page = 1; page <= 3; ++page) {
                const auto found = runTask(repository->getCustomers(c.filter, 2, page));
                EXPECT_EQ(found.total, c.expected.size()) << name;
                QStringList ids;
                for (const auto& row : found.customers) ids.push_back(row.id);
                // Page 2 is compared with mid(2, 2), the third and fourth rows. Past the end mid
                // gives an empty list, which is what an empty page should equal.
                EXPECT_EQ(ids, inOrder.mid((page - 1) * 2, 2)) << name << ", page " << page;
            }
        }
    }

    // The four customers are still stored, so the empty answer comes from the missing company id
    // and not from an empty table.
    companyId.clear();
    EXPECT_TRUE(idsFor({}).isEmpty()) << "no company stored matches nobody";
}

// The list index is partial on a condition only the page's queries state: a page's count reads
// the index alone, while another reader of the customers by company keeps its plan.
TEST_F(CustomersListRepositoryTest, OnlyThePageQueriesTakeTheListIndex) {
    // Returns the plan as one line per step; column 3 of EXPLAIN QUERY PLAN is the readable
    // detail. The inner lambda takes its own copy of the statement text.
    const auto plan = [this](const std::string& sql) {
        return runTask(db->run([sql](sql::Session& s) {
            std::string out;
            auto stmt = s.prepare("EXPLAIN QUERY PLAN " + sql);
            while (stmt->step()) out += std::string(stmt->utf8(3)) + "\n";
            return out;
        }));
    };
    const std::string company = "\"company_id\" = 'c1' AND (\"deleted_at\" IS NULL OR \"deleted_at\" = 0)";
    // SQLite uses a partial index only when the WHERE clause implies the index's condition. It
    // writes COVERING INDEX when the index answers the query without a visit to the table, so a
    // column missing from the index would fail this check.
    EXPECT_NE(plan("SELECT count(*) FROM \"customers\" WHERE \"company_id\" = 'c1' AND \"name_lower\" IS NOT NULL AND (\"deleted_at\" IS NULL OR "
                   "\"deleted_at\" = 0) AND instr(\"name_lower\", 'a') > 0")
                  .find("COVERING INDEX search_index_customer_list"),
              std::string::npos);
    // This query leaves out the "name_lower" IS NOT NULL term, so the planner must not pick the
    // list index for it.
    EXPECT_EQ(plan("SELECT count(\"id\") FROM \"customers\" WHERE instr(\"search_text_lower\", 'a') > 0 AND " + company).find("search_index_customer_list"),
              std::string::npos);
}

TEST_F(CustomersListRepositoryTest, RowsCarryTheStoredCustomerWithLenientDates) {
    auto a = customer("a", "  Ali ", {"998901112233", "+7 (912) 345-67-89"});
    a.middleName = "Valiyevich";
    a.dateOfBirth = "1990-3-5";
    // Month 13 is carried over instead of refused: 2024-13-01 is read as 2025-01-01.
    a.firstPurchaseDate = "2024-13-01";
    a.lastPurchaseDate = "2025-02-01T10:20:30Z";
    a.createdAt = "not a date";
    a.registeredShop = CustomerRegisteredShopRecord{"s1", " Main "};
    // A card with neither a name nor a state has to come out with an empty name and as inactive.
    a.cards = QList<CustomerCardRecord>{{"k1", {}, "C1", {}}};
    // The type is matched by exact case: "tag" gives a tag, while "TAG" falls back to group.
    a.groups = QList<CustomerGroupRecord>{{"g1", " VIP ", "tag"}, {"g2", "B", "TAG"}};
    a.createdOffline = true;
    a.serverConfirmedAtMs = 77;
    runTask(dao->put(a));

    const auto page = runTask(repository->getCustomers({}, 10, 1));
    // An assertion rather than an expectation, because at(0) below needs a row to exist.
    ASSERT_EQ(page.total, 1);
    const auto& row = page.customers.at(0);
    EXPECT_EQ(row.firstName, "Ali");
    EXPECT_EQ(row.dateOfBirth->date(), QDate(1990, 3, 5));
    EXPECT_EQ(row.firstPurchaseDate->date(), QDate(2025, 1, 1));
    EXPECT_EQ(row.lastPurchaseDate->date(), QDate(2025, 2, 1));
    // An unreadable date becomes no date at all; the rest of the row is still delivered.
    EXPECT_FALSE(row.registeredAt.has_value());
    EXPECT_EQ(row.registeredShopName, "Main");
    EXPECT_EQ(row.loyaltyCards, (QList<CustomerLoyaltyCardEntity>{{"", "C1", false}}));
    EXPECT_EQ(row.groups, (QList<CustomerGroupEntity>{{"g1", "VIP", CustomerGroupType::tag}, {"g2", "B", CustomerGroupType::group}}));
    EXPECT_TRUE(row.createdOffline);
    EXPECT_EQ(row.serverConfirmedAtMs, 77);
}

TEST_F(CustomersListRepositoryTest, PagesCountAllMatchesAndExportKeepsTableOrderAcrossBatches) {
    QList<CustomerSnapshot> many;
    for (int i = 0; i < 1203; ++i) {
        auto c = customer(QStringLiteral("id%1").arg(i, 4, 10, QLatin1Char('0')), "Person");
        // One second apart per customer, so the order by creation is unambiguous: number 1202 gets
        // 00:20:02 and is the newest.
        c.createdAt = QStringLiteral("2025-01-01 00:%1:%2").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        many.push_back(c);
    }
    runTask(dao->addBulk(many));

    const auto third = runTask(repository->getCustomers({}, 20, 3));
    EXPECT_EQ(third.total, 1203);
    ASSERT_EQ(third.customers.size(), 20);
    // Two pages of 20 come before this one, so its first row is 1202 - 40 = 1162.
    EXPECT_EQ(third.customers.first().id, "id1162");  // newest first
    // Page 100 would begin after 1980 rows, beyond the 1203 stored.
    const auto past = runTask(repository->getCustomers({}, 20, 100));
    EXPECT_EQ(past.total, 1203);
    EXPECT_TRUE(past.customers.isEmpty());

    const auto all = runTask(repository->getAllCustomers({}));
    ASSERT_EQ(all.size(), 1203);
    for (int i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].id, QStringLiteral("id%1").arg(1202 - i, 4, 10, QLatin1Char('0')));
}

// The export reads only what the sheet shows, by slices of ids: every shown figure, each child
// list in stored order (not key order), must be what the full read of the same customers gives.
TEST_F(CustomersListRepositoryTest, ExportsNarrowReadHoldsEveryShownFigureInStoredOrder) {
    QList<CustomerSnapshot> many;
    for (int i = 0; i < 2105; ++i) {
        // The different divisors below mix present, empty and missing fields in many combinations.
        // Here every fifth customer has an empty first name and every fourth has no phones.
        auto c = customer(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), i % 5 ? " Name " : "",
                          i % 4 ? QList<QString>{QStringLiteral("99890%1").arg(9999 - i), QStringLiteral("1%1").arg(i)} : QList<QString>{});
        // With 28 dates for 2105 customers, about 75 share each creation time, so the comparison
        // row by row also requires both reads to break ties alike.
        c.createdAt = QStringLiteral("2025-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        if (i % 3 == 0) c.middleName = "M";
        if (i % 7 == 0) c.lastName = std::nullopt;
        c.gender = i % 3 == 0 ? "male" : i % 3 == 1 ? "FEMALE"
                                                    : "x";
        if (i % 2) c.purchaseAmount = i * 1.5;
        if (i % 5) c.balance = -i;
        if (i % 6) c.debtAmount = i * 0.25;
        if (i % 8 == 0) c.firstPurchaseDate = "2024-13-01";
        if (i % 3) c.lastPurchaseDate = "2025-02-01T10:20:30Z";
        if (i % 9) c.dateOfBirth = "1990-3-5";
        if (i % 4 == 1) c.registeredShop = CustomerRegisteredShopRecord{"s1", " Main "};
        if (i % 4 == 2) c.registeredShop = CustomerRegisteredShopRecord{"s2", std::nullopt};
        if (i % 3 == 1) {
            // "z" is stored ahead of "a", so a read that sorted children by key would be caught.
            c.cards = QList<CustomerCardRecord>{{"z", "Gold", QStringLiteral("Z%1").arg(i), true}, {"a", std::nullopt, "A", std::nullopt}};
        }
        // An empty list is stored for these, while customers with i % 3 == 0 have no list set;
        // both forms have to read the same in the export and in the full read.
        if (i % 3 == 2) c.cards = QList<CustomerCardRecord>{};
        if (i % 2) c.groups = QList<CustomerGroupRecord>{{"gz", "Zed", "tag"}, {"ga", " Alpha ", std::nullopt}};
        c.createdOffline = i % 10 == 0;
        if (i % 11) c.serverConfirmedAtMs = 1000 + i;
        many.push_back(c);
    }
    runTask(dao->addBulk(many));
    runTask(dao->put(customer("other", "Other", {"998901112233"})));

    CustomersListFilterEntity filter;
    for (const QString& search : {QString(), QStringLiteral("name")}) {
        filter.search = search;
        // Built from the same company and clock that the repository gets, so the direct DAO read
        // below selects the same customers.
        const auto query = CustomersListQueryMapper::toQuery(filter, companyId, now);
        QList<CustomerListItemEntity> full;
        for (const auto& c : runTask(list->searchAll(query))) full.push_back(CustomerListItemMapper::toListItemEntity(c));
        // Guards against comparing two short or empty lists. The search "name" has 1684 customers
        // with that first name to find, well above its limit of 1000.
        ASSERT_GT(full.size(), search.isEmpty() ? 2000 : 1000) << search.toStdString();
        const auto exported = runTask(repository->getAllCustomers(filter));
        ASSERT_EQ(exported.size(), full.size()) << search.toStdString();
        for (int i = 0; i < full.size(); ++i) ASSERT_EQ(exported[i], full[i]) << search.toStdString() << " row " << i;

        // The file the export writes slice by slice, while it reads, is the one the whole list makes.
        const CustomersXlsxExporter exporter(nullptr);
        auto sheet = exporter.openSheet(allCustomersListColumns());
        runTask(writeCustomersExport(repository, filter, sheet));
        const auto expected = xlsxMembers(CustomersXlsxExporter::build(full, allCustomersListColumns()).encode());
        // Without this, a failed unzip on both sides would give two empty maps and a passing
        // comparison.
        ASSERT_TRUE(expected.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("Name"));
        EXPECT_EQ(xlsxMembers(CustomersXlsxExporter::encodeSheet(sheet)), expected) << search.toStdString();
    }
    // Stored order, not key order: "z" was stored before "a".
    CustomerExportReadings readings;
    // The answer follows the ids asked for: the unknown one is dropped and the repeated one is
    // returned twice, hence two equal rows. For i = 1 the phones are 99890 followed by 9998, and 1
    // followed by 1.
    const auto one = CustomerListItemMapper::ofExportRows(runTask(list->readExportRows({"n0001", "missing", "n0001"})), readings);
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[0].loyaltyCards.first().code, "Z1");
    EXPECT_EQ(one[0].groups.first().id, "gz");
    EXPECT_EQ(one[0].phoneNumbers, (QList<QString>{"998909998", "11"}));
    EXPECT_EQ(one[1], one[0]);

    // A rowid that no longer holds its customer, moved by a replacing write or taken by another
    // customer, is read by the id instead.
    const auto keys = runTask(list->searchExportKeys(CustomersListQueryMapper::toQuery({}, companyId, now)));
    const QStringList ids = keys.ids.mid(0, 3);
    // The rowids run parallel to the ids, so the first three of each belong together until the
    // swap below.
    std::vector<qint64> rowids(keys.rowids.begin(), keys.rowids.begin() + 3);
    // Both swapped rowids still point at live rows, but of the wrong customer, so a read that
    // trusted them would return the right count with mixed-up data.
    std::swap(rowids[1], rowids[2]);
    auto moved = runTask(dao->getAll({ids[0]})).first();
    moved.firstName = "Moved";
    // Writing the customer again may give its row a new rowid, which leaves the first collected
    // one out of date.
    runTask(dao->put(moved));
    const auto byId = CustomerListItemMapper::ofExportRows(runTask(list->readExportRows(ids)), readings);
    ASSERT_EQ(byId.size(), 3);
    EXPECT_EQ(byId[0].firstName, "Moved");
    // The same ids with outdated rowids must give the rows read purely by id, in the same order.
    EXPECT_EQ(CustomerListItemMapper::ofExportRows(runTask(list->readExportRows(ids, rowids)), readings), byId);
}

// A sheet that fails at one slice's rows or one slice's write: the export throws that failure,
// after writing the slices before it and nothing after.
TEST_F(CustomersListRepositoryTest, ExportStopsAtAFailedSliceAndThrowsIt) {
    QList<CustomerSnapshot> many;
    for (int i = 0; i < 2203; ++i) many.push_back(customer(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')), "Person"));
    runTask(dao->addBulk(many));

    struct FailingSheet : CustomersXlsxSheet {
        // Counted from 0 over the calls to rowsOf, as failWriteAt is over the calls to write; -1
        // never matches, so that step doesn't fail.
        int failRowsAt = -1;
        int failWriteAt = -1;
        // Atomic counters stay exact whichever thread the export makes its calls on.
        std::atomic<int> made = 0;
        std::atomic<int> written = 0;
        QList<QList<XlsxCell>> rowsOf(const QList<CustomerListItemEntity>& customers) override {
            // Compares the count before this call, so 2 fails the third slice.
            if (made++ == failRowsAt) throw std::runtime_error("rows");
            return QList<QList<XlsxCell>>(customers.size(), QList<XlsxCell>{XlsxCell(1)});
        }
        void write(QList<QList<XlsxCell>>) override {
            // The call is counted before it throws, so written includes the failed write.
            if (written++ == failWriteAt) throw std::runtime_error("write");
        }
    };
    // Each case gives the failing rows call, the failing write call, the expected message and the
    // expected writes. With no failure there are five writes. Rows failing at 2 leave the two
    // earlier slices written, and a write failing at 3 is itself the fourth and last.
    const std::tuple<int, int, const char*, int> cases[] = {{-1, -1, "", 5}, {2, -1, "rows", 2}, {-1, 0, "write", 1}, {-1, 3, "write", 4}};
    for (const auto& [rowsAt, writeAt, error, writes] : cases) {
        auto sheet = std::make_shared<FailingSheet>();
        sheet->failRowsAt = rowsAt;
        sheet->failWriteAt = writeAt;
        QString thrown;
        try {
            runTask(writeCustomersExport(repository, {}, sheet));
        } catch (const std::runtime_error& e) {
            // Just runtime_error is caught, so a failure that reached here as another type would
            // fail the test instead of being compared.
            thrown = QString::fromLatin1(e.what());
        }
        EXPECT_EQ(thrown, QString::fromLatin1(error)) << rowsAt << " " << writeAt;
        EXPECT_EQ(sheet->written.load(), writes) << rowsAt << " " << writeAt;
    }
}

TEST_F(CustomersListRepositoryTest, StatisticsCountRecentNotReturnedAndBirthdays) {
    now = at("2024-02-29 12:00:00");
    auto exactlyAWeek = customer("w", "W");
    // Exactly seven days before the clock still counts as recent; the next customer, one second
    // older, does not.
    exactlyAWeek.createdAt = "2024-02-22 12:00:00";
    exactlyAWeek.dateOfBirth = "2000-02-29";
    auto older = customer("o", "O");
    older.createdAt = "2024-02-22 11:59:59";
    older.lastPurchaseDate = "2023-08-28 23:00:00";
    older.dateOfBirth = "2000-02-28";
    auto recentBuyer = customer("r", "R");
    recentBuyer.createdAt = "2020-01-01 00:00:00";
    // Exactly six calendar months before the clock, which is not yet "not returned". The purchase
    // thirteen hours earlier, on 2023-08-28 at 23:00, is.
    recentBuyer.lastPurchaseDate = "2023-08-29 12:00:00";
    auto neverBought = customer("n", "N");
    neverBought.createdAt = "2020-01-01 00:00:00";
    // Someone with no purchase has nothing to return from and stays out of that count.
    neverBought.lastPurchaseDate = "";
    neverBought.dateOfBirth = "02-29";  // too short to be a birthday
    auto gone = customer("g", "G");
    // Created a day ago, so it would raise the recent count to 2 if deleted customers were
    // included.
    gone.deletedAt = 5;
    gone.createdAt = "2024-02-28 00:00:00";
    runTask(dao->addBulk({exactlyAWeek, older, recentBuyer, neverBought, gone}));

    EXPECT_EQ(runTask(repository->getStatistics()), (CustomersStatisticsEntity{1, 1, 1}));
    // On this date the customer born on 28 February is the one counted; treating 29 February as
    // the 28th in a common year would give 2.
    now = at("2025-02-28 12:00:00");
    EXPECT_EQ(runTask(repository->getStatistics()).birthdaysToday, 1) << "a 29 February birthday waits for a 29 February";
}

TEST_F(CustomersListRepositoryTest, GroupsSortedAndColumnsRepairedAndStored) {
    auto a = customer("a", "A");
    // The names are stored against their sorted order, and g2 is on both customers, so the result
    // shows the sorting by name and that a shared group is listed once.
    a.groups = QList<CustomerGroupRecord>{{"g2", "beta", "group"}, {"t1", "Alpha", "tag"}};
    auto b = customer("b", "B");
    b.groups = QList<CustomerGroupRecord>{{"g2", "beta", "group"}};
    runTask(dao->addBulk({a, b}));
    EXPECT_EQ(runTask(repository->getGroups()),
              (QList<CustomerGroupEntity>{{"t1", "Alpha", CustomerGroupType::tag}, {"g2", "beta", CustomerGroupType::group}}));

    EXPECT_EQ(runTask(repository->getColumns()), defaultCustomersListColumns());
    // The repair keeps known columns in their stored order with their visibility, drops the
    // unknown name and appends the missing ones as visible: 2 kept and 12 added make 14.
    runTask(columns->replaceAll("c1", {{"debt", false}, {"nonsense", false}, {"id", false}}));
    const auto repaired = runTask(repository->getColumns());
    ASSERT_EQ(repaired.size(), 14);
    EXPECT_EQ(repaired[0], (CustomersListColumnSettingEntity{CustomersListColumn::debt, false}));
    EXPECT_EQ(repaired[1], (CustomersListColumnSettingEntity{CustomersListColumn::id, false}));
    EXPECT_EQ(repaired[2], (CustomersListColumnSettingEntity{CustomersListColumn::fullName, true}));
    EXPECT_EQ(repaired.last(), (CustomersListColumnSettingEntity{CustomersListColumn::actions, true}));

    // A complete list in an unusual order, with one column hidden, has to come back unchanged, so
    // the repair must not reorder it.
    auto reversed = defaultCustomersListColumns();
    std::reverse(reversed.begin(), reversed.end());
    reversed[0].isVisible = false;
    runTask(repository->saveColumns(reversed));
    EXPECT_EQ(runTask(repository->getColumns()), reversed);
}

TEST_F(CustomersListRepositoryTest, DeletionAnswersMapToDeletedLockedOrNothing) {
    using A = OfflineCustomerDeletionAnswer;
    // A customer held by the backend is reported the same way as a locked one, and an answer of
    // another kind gives no result instead of an error.
    const std::pair<A, std::optional<CustomerDeletionResult>> cases[] = {
        {A::deleted, CustomerDeletionResult::deleted},
        {A::locked, CustomerDeletionResult::locked},
        {A::heldByBackend, CustomerDeletionResult::locked},
        {A::other, std::nullopt},
    };
    for (const auto& [answer, expected] : cases) {
        // The repository holds this same gateway object, so the new answer applies to the next
        // call.
        gateway->answer = answer;
        EXPECT_EQ(runTask(repository->deleteCustomer("x")), expected);
    }
    gateway->orders["x"] = 3;
    EXPECT_EQ(runTask(repository->getOfflineOrderCount("x")), 3);
}

TEST(CustomersListDates, MonthsBeforeAndTheBirthdayWindow) {
    // A day the target month lacks is cut to its last day: 31 May less 3 months is 28 February in
    // 2025 but 29 February in 2024. A negative count goes forward, and the time of day is kept.
    const std::tuple<const char*, int, const char*> months[] = {
        {"2025-05-31 10:11:12", 3, "2025-02-28 10:11:12"},
        {"2024-05-31 10:11:12", 3, "2024-02-29 10:11:12"},
        {"2024-02-29 00:00:00", -12, "2025-02-28 00:00:00"},
        {"2025-01-15 08:00:00", 1, "2024-12-15 08:00:00"},
        {"2025-03-31 14:05:09", 1, "2025-02-28 14:05:09"},
    };
    for (const auto& [from, n, expected] : months) {
        EXPECT_EQ(formatCustomerTimestamp(monthsBefore(at(from), n)), expected) << from << " " << n;
    }

    auto windowOf = [](const QString& from, const QString& to) {
        CustomersListFilterEntity f;
        f.birthday = CustomersDateRangeEntity{at(from + " 00:00:00"), at(to + " 00:00:00")};
        const auto q = CustomersListQueryMapper::toQuery(f, "c1", QDateTime::currentDateTime());
        // A "?" stands for a bound that was not set, so a missing window shows in the failure text
        // instead of throwing.
        return (q.birthdayFrom.value_or("?") + ".." + q.birthdayTo.value_or("?"));
    };
    // A start later than its end, as month and day, means the window runs over the new year.
    // Reaching the same day a year on covers every birthday, so it becomes 01-01..12-31 instead of
    // the single day 01-05..01-05.
    EXPECT_EQ(windowOf("2024-01-05", "2025-01-04"), "01-05..01-04");
    EXPECT_EQ(windowOf("2024-01-05", "2025-01-05"), "01-01..12-31");
    EXPECT_EQ(windowOf("2024-12-20", "2025-01-10"), "12-20..01-10");
}

// The export reads the store's plain date forms in the zone itself; in a zone whose offset has
// changed (a skipped midnight, a repeated hour, an odd offset of old), and in the forms it leaves
// to the general reading, every text must give the instant and time the rows' reading gives.
TEST(CustomersListDates, ExportReadsStoredDatesAsTheRowsDo) {
    const QByteArray savedZone = qgetenv("TZ");
    // Kept apart from the value because qgetenv gives an empty result both for an unset variable
    // and for an empty one, and the two are restored differently.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Tashkent");
    // Makes the C library take up the changed TZ; setting the variable alone may leave the earlier
    // zone in use.
    tzset();
    const char* const texts[] = {"1981-04-01", "1981-04-01 00:30:00", "1981-09-30 23:30:00", "1981-09-30T23:30:00", "1924-05-02",
                                 "1981-03-31 22:00:00", "2024-07-01 12:00:00", "1965-05-23", "1901-12-31", "2038-06-01 10:00:00",
                                 "2025-02-30", "2025-02-28 24:00:00", "2025-1-5", " 2025-01-05", "2025-01-05 10:20", "2025-01-05T10:20:30Z",
                                 "2025-01-05 10:20:30.500", "garbage-xx"};
    CustomerExportReadings readings;
    for (const char* text : texts) {
        const auto rows = parseCustomerDate(QString::fromLatin1(text));
        // The second pass repeats the text on the same readings object, so an answer that changed
        // after an earlier read would show.
        for (int pass = 0; pass < 2; ++pass) {
            const auto exported = readings.date(std::string_view(text));
            ASSERT_EQ(exported.has_value(), rows.has_value()) << text;
            // Both readings agree that there is no date, and dereferencing below would be invalid.
            if (!rows) continue;
            // QDateTime equality compares instants, so the date and time are compared as well: in
            // a repeated hour one wall time belongs to two instants, and a different offset could
            // shift the wall time of an equal instant.
            EXPECT_EQ(*exported, *rows) << text;
            EXPECT_EQ(exported->date(), rows->date()) << text;
            EXPECT_EQ(exported->time(), rows->time()) << text;
        }
    }
    if (hadZone) qputenv("TZ", savedZone);
    else qunsetenv("TZ");
    // Later tests in this process would otherwise go on in the Tashkent zone.
    tzset();
}

}  // namespace tovix::customers_list::repository_tests
