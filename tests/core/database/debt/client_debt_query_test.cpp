/*
 * Checks the read side of ClientDebtDao on a small seeded set of debts: the filtered search and
 * the index behind it, the statistics, the repayments page, the date functions and the customer
 * summary. Debts go in through addBulk and come back through the DAO; where a query plan or the
 * stored schema matters, a RawDb opens the same file and looks at it directly. The date tests go
 * through db->run instead and compare the SQL functions with C++ readings of the same texts. Tests
 * that add debts do so on top of the seed, so their expected values count it in.
 */
#include "debt_fixture.h"

#include "core/database_sqlite/date_functions.h"
#include "core/utils/extensions/parse_extensions.h"

#include "support/scoped_env.h"

#include <ctime>

namespace tovix::test {
namespace {

// Seeds five debts whose differences are what the filters are tested on: a, b, c and z belong to
// c1, y to c2. By creation and then id the order is b, c, a, since b and c share a time and a is a
// day later. Changing a seeded value shifts the expected lists and sums of several tests below.
class ClientDebtQueryTest : public ClientDebtDaoTest {
protected:
    void SetUp() override {
        ClientDebtDaoTest::SetUp();
        auto a = debt("a", 100);
        a.createdAt = "2025-01-02";
        a.orderNumber = "N-1";
        a.shop = ClientDebtShopRecord{"s1", "North Shop"};
        a.customer = ClientDebtCustomerRecord{"cu1", "Ann", {}, {}};
        a.createdBy = ClientDebtCreatedByRecord{"u1", {}, {}, {}};
        auto t = transaction("t1");
        // Two payments of one type in one debt: a search that joined payments without removing
        // repeats would list a twice. The type has an id but no name, which the statistics tests
        // below rely on.
        t.payments = {{"p1", 10, ClientDebtPaymentTypeRecord{"cash", {}, {}}}, {"p2", 5, ClientDebtPaymentTypeRecord{"cash", {}, {}}}};
        a.transactions = {t};
        auto b = debt("b", 50);
        b.createdAt = "2025-01-01";
        b.shop = ClientDebtShopRecord{"s2", "South"};
        b.customer = ClientDebtCustomerRecord{"cu2", "Bob", {}, {}};
        b.createdBy = ClientDebtCreatedByRecord{"u1", {}, {}, {}};
        auto c = debt("c", 50);  // same time as b, later id
        c.createdAt = "2025-01-01";
        // c shares shop s1 and customer cu1 with a but carries no names, so the id filters reach
        // it while a text search for the names does not.
        c.shop = ClientDebtShopRecord{"s1", {}};
        c.customer = ClientDebtCustomerRecord{"cu1", {}, {}, {}};
        c.createdBy = ClientDebtCreatedByRecord{"u2", {}, {}, {}};
        auto noAmount = debt("z", std::nullopt);
        // The same order number as a's but for its case. A search for "n-1" must still answer a
        // alone, and z stands in no expected list.
        noAmount.orderNumber = "n-1";
        auto otherCompany = debt("y", 100, "c2");
        ASSERT_TRUE(runTask(dao->addBulk({a, b, c, noAmount, otherCompany})));
    }
    // Keeps the ids in the order the rows arrive, so a comparison also catches a wrong order or a
    // debt listed twice.
    QStringList search(const ClientDebtSearchFilter& f) {
        QStringList out;
        for (const auto& r : runTask(dao->searchRows(f))) out.push_back(r.id);
        return out;
    }
};

TEST_F(ClientDebtQueryTest, FiltersCombineAndTheOrderIsCreationThenId) {
    struct Case {
        const char* name;
        ClientDebtSearchFilter filter;
        QStringList expected;
    };
    // Each filter starts from company c1 and the tweak runs last, so a case can also replace the
    // company, as "other company" does.
    auto f = [](auto&& tweak) {
        ClientDebtSearchFilter out;
        out.companyId = "c1";
        tweak(out);
        return out;
    };
    // Different fields narrow the result together, while several values in one field widen it: s1
    // with u1 leaves a, but s2 or s1 gives b, c, a, in creation order and not in the order the
    // shops were asked for. Text matches any part of a name without regard to case, so "an" finds
    // Ann. The percent sign and the quote must act as plain characters; as a wildcard, "%" would
    // match every name.
    const Case cases[] = {
        {"company only", f([](auto&) {}), {"b", "c", "a"}},
        {"order number text", f([](auto& x) { x.searchText = "n-1"; }), {"a"}},
        {"shop name text", f([](auto& x) { x.searchText = "south"; }), {"b"}},
        {"customer name text", f([](auto& x) { x.searchText = "an"; }), {"a"}},
        {"no wildcard in text", f([](auto& x) { x.searchText = "%"; }), {}},
        {"text with quote", f([](auto& x) { x.searchText = "'"; }), {}},
        {"shop", f([](auto& x) { x.shopIds = {"s1"}; }), {"c", "a"}},
        {"any of two shops", f([](auto& x) { x.shopIds = {"s2", "s1"}; }), {"b", "c", "a"}},
        {"shop and customer", f([](auto& x) { x.shopIds = {"s1"}; x.customerId = "cu1"; }), {"c", "a"}},
        {"shop and creator", f([](auto& x) { x.shopIds = {"s1"}; x.createdById = "u1"; }), {"a"}},
        {"creator and customer", f([](auto& x) { x.createdById = "u2"; x.customerId = "cu1"; }), {"c"}},
        {"amount bounds inclusive", f([](auto& x) { x.minAmount = 50; x.maxAmount = 50; }), {"b", "c"}},
        {"lowest amount", f([](auto& x) { x.minAmount = 51; }), {"a"}},
        {"payment type used twice", f([](auto& x) { x.paymentTypeIds = {"cash", "card"}; }), {"a"}},
        {"payment type unused", f([](auto& x) { x.paymentTypeIds = {"card"}; }), {}},
        {"other company", f([](auto& x) { x.companyId = "c2"; }), {"y"}},
        {"repaid at least once", f([](auto& x) { x.withRepayments = true; }), {"a"}},
        {"repaid, of another customer", f([](auto& x) { x.withRepayments = true; x.customerId = "cu2"; }), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search(c.filter), c.expected) << c.name;

    // One row is compared whole, because the id lists above would not notice a wrong field. What b
    // does not have must come back as nullopt, not as empty text or zero.
    const auto rows = runTask(dao->searchRows(f([](auto& x) { x.shopIds = {"s2"}; })));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (ClientDebtSearchRowRecord{"b", "2025-01-01", std::nullopt, 50.0, std::nullopt}));
}

TEST_F(ClientDebtQueryTest, OnlyTheMostSelectiveColumnIndexStaysUsable) {
    struct Case {
        bool shop, customer, creator;
        const char* index;
    };
    // The customer index wins over the creator's, and the creator's over the shop's: shop with
    // creator expects the creator index, and all three together expect the customer index.
    const Case cases[] = {
        {true, false, false, "client_debt_shop_id"},
        {true, true, false, "client_debt_customer_id"},
        {true, false, true, "client_debt_created_by_id"},
        {true, true, true, "client_debt_customer_id"},
        {false, true, true, "client_debt_customer_id"},
    };
    RawDb raw(dbPath());
    for (const auto& c : cases) {
        ClientDebtSearchFilter f;
        f.companyId = "c1";
        if (c.shop) f.shopIds = {"s1"};
        if (c.customer) f.customerId = "cu1";
        if (c.creator) f.createdById = "u1";
        std::string sql = ClientDebtDao::searchRowsSql(f);
        std::string plan;
        // EXPLAIN QUERY PLAN describes the plan without running the query; the readable text of
        // each step is in column 3, after three numeric columns.
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
        // An unfinalized statement would make sqlite3_close in RawDb's destructor refuse to close
        // the connection.
        sqlite3_finalize(stmt);
        EXPECT_NE(plan.find(c.index), std::string::npos) << sql << "\n"
                                                         << plan;
    }
}

// The statistics read each debt's payments from their index alone; an index lost or changed in
// the file is built again at the next open.
TEST_F(ClientDebtQueryTest, TheStatisticsReadPaymentsFromTheirIndexRebuiltAtOpen) {
    // Compared letter by letter with sqlite_master, which keeps the statement's text as it was
    // written, so spacing and quoting here must match the declaration exactly.
    const std::string declared = "CREATE INDEX \"search_index_debt_payment_sums\" ON \"client_debt_transaction_payments\" (\"debt_id\", "
                                 "\"company_payment_type_name\", \"company_payment_type_id\", \"amount\")";
    ClientDebtSearchFilter all;
    all.companyId = "c1";
    // Taken while the index is still intact, as the answer the rebuilt database must repeat.
    const auto expected = runTask(dao->searchStats(all));
    EXPECT_EQ(expected.byTypeName, (QList<ClientDebtNamedAmountRecord>{})) << "payment types without names";
    EXPECT_EQ(expected.systemRepaymentAmount, 0);
    // 100 of a plus 50 each of b and c; y is another company's, and z has no amount to add.
    EXPECT_EQ(expected.totalDebtAmount, 200);
    // The second change leaves an index of the right name with too few columns, so a check by name
    // alone would accept it.
    const char* const damage[] = {"DROP INDEX \"search_index_debt_payment_sums\"",
                                  "DROP INDEX \"search_index_debt_payment_sums\"; CREATE INDEX \"search_index_debt_payment_sums\" ON "
                                  "\"client_debt_transaction_payments\" (\"debt_id\")"};
    for (const char* change : damage) {
        // The DAO was built on this database object, so it goes first, and a new one is made after
        // the reopening.
        dao.reset();
        closeDb(db);
        {
            // The inner scope closes this connection before the database opens the file again.
            RawDb raw(dbPath());
            ASSERT_EQ(raw.exec(change), "") << change;
        }
        db = openDb();
        dao = std::make_unique<ClientDebtDao>(*db);
        RawDb raw(dbPath());
        EXPECT_EQ(raw.one("select sql from sqlite_master where name = 'search_index_debt_payment_sums'"), declared) << change;
        std::string plan;
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), ("EXPLAIN QUERY PLAN " + ClientDebtDao::debtPaymentSumsSql()).c_str(), -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("\n");
        sqlite3_finalize(stmt);
        // COVERING means the plan takes its columns from the index and never visits the payments
        // table. The narrow index on debt_id alone could not give this, as it lacks the type and
        // the amount.
        EXPECT_NE(plan.find("COVERING INDEX search_index_debt_payment_sums"), std::string::npos) << plan;
        EXPECT_EQ(runTask(dao->searchStats(all)), expected) << change;
    }
}

// The SQL readings of date texts give what the app's own readers give, the fast forms included.
// The repayments tab's list and tile over two customers' debts, one partly paid in cash and
// card, one paid in full by card: every repayment is listed, and the sums are the payment rows'.
TEST_F(ClientDebtQueryTest, TheRepaymentsOfEveryStatusAddUpToTheirPaymentRows) {
    // 150000 of 200000 is paid: 100000 in cash and 50000 by card, in two transactions. The second
    // debt is paid in full within one transaction, 62000 by card and 18000 in cash, so both ways
    // of splitting a payment are summed.
    auto partly = debt("r1", 200000);
    partly.createdAt = "2025-02-01";
    partly.paidAmount = 150000;
    partly.customer = ClientDebtCustomerRecord{"cu3", "Cy", {}, {}};
    auto cash = transaction("rt1");
    cash.payments = {{"rp1", 100000, ClientDebtPaymentTypeRecord{"cash", "Наличные", {}}}};
    auto card = transaction("rt2");
    card.payments = {{"rp2", 50000, ClientDebtPaymentTypeRecord{"card", "Карта", {}}}};
    partly.transactions = {cash, card};
    auto full = debt("r2", 80000);
    full.createdAt = "2025-02-02";
    full.paidAmount = 80000;
    full.customer = ClientDebtCustomerRecord{"cu4", "Dee", {}, {}};
    auto split = transaction("rt3");
    split.payments = {{"rp3", 62000, ClientDebtPaymentTypeRecord{"card", "Карта", {}}}, {"rp4", 18000, ClientDebtPaymentTypeRecord{"cash", "Наличные", {}}}};
    full.transactions = {split};
    ASSERT_TRUE(runTask(dao->addBulk({partly, full})));

    ClientDebtSearchFilter repaid;
    repaid.companyId = "c1";
    repaid.withRepayments = true;
    const auto page = runTask(dao->searchPage(repaid, 10, 0));
    // The page runs from the newest creation to the oldest, the reverse of searchRows, and the
    // seeded a comes in last with its own repayments.
    EXPECT_EQ(page.ids, (QStringList{"r2", "r1", "a"}));
    EXPECT_EQ(page.count, 3);

    // Summed here from the loaded records, apart from the SQL of the statistics: cash 100000 +
    // 18000 = 118000, card 50000 + 62000 = 112000, named 230000. The 10 and 5 of a stay out, as
    // their type has no name.
    double cashRows = 0, cardRows = 0, named = 0;
    for (const auto& d : runTask(dao->getWithRepayments(page.ids))) {
        for (const auto& t : d.transactions) {
            for (const auto& p : t.payments) {
                const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
                if (name == "Наличные") cashRows += p.amount.value_or(0);
                if (name == "Карта") cardRows += p.amount.value_or(0);
                if (!name.isEmpty()) named += p.amount.value_or(0);
            }
        }
    }
    EXPECT_EQ(cashRows, 118000);
    EXPECT_EQ(cardRows, 112000);
    const auto stats = runTask(dao->searchStats(repaid));
    EXPECT_EQ(stats.namedRepaymentAmount, named);
    EXPECT_EQ(stats.systemRepaymentAmount, 0) << "a type id without its name counts in neither sum";
    QHash<QString, double> byType;
    for (const auto& t : stats.byTypeName) byType.insert(t.name, t.amount);
    EXPECT_EQ(byType.value("Наличные"), cashRows);
    EXPECT_EQ(byType.value("Карта"), cardRows);
}

TEST_F(ClientDebtQueryTest, DateFunctionsReadAsTheAppReads) {
    // Besides the usual forms there are texts with a fraction or an offset, a real and an
    // impossible leap day, hour 25, a leading space, a plain word, an empty text and NULL. What
    // counts is that the readers agree, also on which texts they refuse.
    const std::optional<QString> texts[] = {"2025-03-01 10:00:00", "2025-03-01", "2025-03-05T08:00:00Z", "2025-03-05T08:00:00.123Z",
                                            "2025-03-01T10:00:00+05:00", "2024-02-29", "2025-02-29", "2025-03-01 25:00:00", " 2025-03-01",
                                            "1999-12-31 23:59:59", "yesterday", "", std::nullopt};
    for (const auto& text : texts) {
        // One bound text feeds all four functions. The values are taken out inside the task
        // because the statement exists only there.
        const auto row = runTask(db->run([text](sql::Session& s) {
            auto stmt = s.prepare("SELECT utc_time_ms(?1), iso_time_ms(?1), iso_day(?1), shown_date(?1)");
            stmt->bind(1, text);
            stmt->step();
            return std::make_tuple(stmt->value(0), stmt->value(1), stmt->value(2), stmt->value(3));
        }));
        // A text without a time must give NULL; a 0 would be a real moment, the start of 1970.
        const auto ms = [](const std::optional<QDateTime>& t) { return t ? sql::SqlValue(t->toMSecsSinceEpoch()) : sql::SqlValue(nullptr); };
        const auto iso = parseDateTime(text);
        const auto shown = shownDateOf(text);
        const std::string name = text.value_or("NULL").toStdString();
        EXPECT_EQ(std::get<0>(row), ms(parseDateTimeUtc(text))) << name;
        // The view passed to utcTimeMsOf points into these bytes, so they need a name that
        // outlives the call. NULL is passed as an empty text and must therefore read the same as
        // one.
        const QByteArray bytes = text.value_or(QString()).toUtf8();
        const auto direct = utcTimeMsOf(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        EXPECT_EQ(direct ? sql::SqlValue(*direct) : sql::SqlValue(nullptr), std::get<0>(row)) << name << " read directly";
        EXPECT_EQ(std::get<1>(row), ms(iso)) << name;
        EXPECT_EQ(std::get<2>(row), iso ? sql::SqlValue(iso->date().toString(Qt::ISODate)) : sql::SqlValue(nullptr)) << name;
        EXPECT_EQ(std::get<3>(row), shown ? sql::SqlValue(*shown) : sql::SqlValue(nullptr)) << name;
    }
}

// The overdue test's shortcut answers as the full local reading does: in zones with clock
// changes and a skipped day, for wall times on both sides of the limit, near and far.
TEST_F(ClientDebtQueryTest, TheOverdueShortcutComparesAsTheLocalReading) {
    // Switches the process to a zone for one scope. Members are destroyed in reverse order, so
    // reread must stay declared before tz: its tzset then runs after ScopedEnv's destructor has
    // dealt with TZ. With the order swapped, the C library could keep the test's zone.
    struct LocalZone {
        struct Reread {
            ~Reread() { tzset(); }
        } reread;
        ScopedEnv tz;
        explicit LocalZone(const char* zone) : tz("TZ", zone) { tzset(); }
    };
    struct Case {
        const char* zone;
        QDateTime limit;  // in UTC
    };
    // Each limit sits at an awkward spot. Berlin in March is 03:30 local time, just after the
    // skipped hour; in October it is 02:45, a wall time that occurs twice. In Havana the clock
    // jumps at midnight, so that day has no 00:00, and Apia has no 30 December 2011 at all. The
    // Tashkent limit ends in 7 ms, so the text for 05:00:00 lies just before it.
    const Case cases[] = {
        {"UTC", QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC)},
        {"Europe/Berlin", QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC)},
        {"Europe/Berlin", QDateTime(QDate(2025, 10, 26), QTime(0, 45), Qt::UTC)},
        {"America/Havana", QDateTime(QDate(2025, 3, 9), QTime(5, 0), Qt::UTC)},
        {"Pacific/Apia", QDateTime(QDate(2011, 12, 30), QTime(10, 0), Qt::UTC)},
        {"Asia/Tashkent", QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 7), Qt::UTC)},
    };
    QList<std::optional<QString>> fixed{"2025-03-05T08:00:00Z", "2025-03-01T10:00:00+05:00", "2025-02-29", "2025-03-01 25:00:00", " 2025-03-01",
                                        "yesterday", "", std::nullopt};
    for (const auto& c : cases) {
        // Must come before toLocalTime and the queries, since they all read the zone set here.
        const LocalZone zone(c.zone);
        QList<std::optional<QString>> texts = fixed;
        const QDateTime wall = c.limit.toLocalTime();
        // The local clock fields relabelled as UTC, so the steps below move evenly over wall times
        // and also produce those the zone skips, such as 02:30 on Berlin's March day.
        const QDateTime fields(wall.date(), wall.time(), Qt::UTC);
        // Six days either way in steps of 20 minutes gives 865 texts, plus 13 with the date alone
        // and the 8 fixed ones: 886 rows for each case.
        for (int minutes = -6 * 24 * 60; minutes <= 6 * 24 * 60; minutes += 20) {
            const QDateTime at = fields.addSecs(qint64(minutes) * 60);
            texts.push_back(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            if (minutes % (24 * 60) == 0) texts.push_back(at.toString(QStringLiteral("yyyy-MM-dd")));
        }
        // One statement over every text, as the debts list runs it, so the limit is read once.
        const qint64 limit = c.limit.toMSecsSinceEpoch();
        const auto rows = runTask(db->run([texts, limit](sql::Session& s) {
            // A temporary table lasts as long as its connection, so the next zone finds it there
            // and has to empty it first.
            s.exec("CREATE TEMP TABLE IF NOT EXISTS texts (t TEXT); DELETE FROM texts;");
            for (const auto& text : texts) s.execute("INSERT INTO texts VALUES (?)", text);
            // Ordering by rowid gives the rows in the order of insertion. For an unreadable text
            // the plain comparison yields NULL, and the shortcut must yield NULL too, not 0.
            auto stmt = s.prepare("SELECT t, iso_time_at_most(t, ?1), iso_time_ms(t) <= ?1 FROM texts ORDER BY rowid");
            stmt->bind(1, limit);
            QList<std::tuple<sql::SqlValue, sql::SqlValue, sql::SqlValue>> out;
            while (stmt->step()) out.push_back({stmt->value(0), stmt->value(1), stmt->value(2)});
            return out;
        }));
        ASSERT_EQ(rows.size(), texts.size());
        // The same test made directly, as the statistics make it over the texts they read.
        const IsoTimeAtMost dueBy(limit);
        int overdue = 0;
        for (const auto& [text, shortcut, exact] : rows) {
            const bool isNull = text == sql::SqlValue(nullptr);
            const std::string name = isNull ? "NULL" : std::get<QString>(text).toStdString();
            EXPECT_EQ(shortcut, exact) << c.zone << " " << name;
            // SQL NULL has no text to hand to the direct reader, so it is compared through SQL
            // only.
            if (!isNull) {
                const auto direct = dueBy(name);
                EXPECT_EQ(direct ? sql::SqlValue(qint64(*direct ? 1 : 0)) : sql::SqlValue(nullptr), exact) << c.zone << " " << name << " read directly";
            }
            overdue += exact == sql::SqlValue(qint64(1));
        }
        // Equal answers would prove little if they all fell on one side. The limit is in the
        // middle of the range, so far more than 100 texts must be overdue and far more than 100
        // not.
        EXPECT_GT(overdue, 100) << c.zone;
        EXPECT_LT(overdue, int(texts.size()) - 100) << c.zone;
    }
}

TEST_F(ClientDebtQueryTest, CustomerSummary) {
    struct Debt {
        const char* id;
        std::optional<QString> createdAt;
        std::optional<double> amount, paid;
        std::optional<QString> firstTransactionAt;
    };
    struct Case {
        const char* name;
        QList<Debt> debts;
        ClientDebtCustomerSummaryRecord expected;
    };
    // The expected values are the newest debt's amount, the date of a repayment and what is still
    // owed. Overpaying lowers the sum: (100 - 40) + (50 - 60) = 50. In the next case k1 has a
    // transaction but no paid amount, so the date comes from k2, and 70 + 20 = 90 is owed. A
    // newest debt without an amount gives 0 and is not passed over for an older one. In the last
    // case text order would choose k2, since a space sorts before T.
    const Case cases[] = {
        {"no debts", {}, {0, "", 0}},
        {"overpaid lowers the total", {{"k1", "2025-01-01", 100, 40, {}}, {"k2", "2024-01-01", 50, 60, {}}}, {100, "", 50}},
        {"repayment from an older debt",
         {{"k1", "2025-03-01T10:00:00Z", 70, std::nullopt, "2025-03-02"}, {"k2", "2025-02-01 08:00:00", 30, 10, "2025-02-05"}},
         {70, "2025-02-05", 90}},
        {"paid but no transaction", {{"k1", "2025-01-01", 20, 5, {}}}, {20, "", 15}},
        {"newest without amount", {{"k1", "2025-05-01", std::nullopt, std::nullopt, {}}, {"k2", "2025-01-01", 10, std::nullopt, {}}}, {0, "", 10}},
        {"newest by time, not by text",
         {{"k1", "2025-01-01 23:00:00", 1, std::nullopt, {}}, {"k2", "2025-01-01T22:00:00Z", 2, std::nullopt, {}}},
         {1, "", 3}},
    };
    for (const auto& c : cases) {
        // The cases reuse the ids k1 and k2, and the seeded debts must not mix in either.
        runTask(dao->clear());
        QList<ClientDebtSnapshot> list;
        for (const auto& d : c.debts) {
            auto s = debt(d.id, d.amount);
            s.createdAt = d.createdAt;
            s.paidAmount = d.paid;
            s.customer = ClientDebtCustomerRecord{"cu", {}, {}, {}};
            // The 1999 transaction comes second in the list, so a summary that read the last one
            // would show its date.
            if (d.firstTransactionAt) s.transactions = {transaction("t1", *d.firstTransactionAt), transaction("t0", "1999-01-01")};
            list.push_back(s);
        }
        // The same customer id in another company: its 1000 must not reach any sum. In the "no
        // debts" case it is the only debt stored.
        auto foreign = debt("f", 1000, "c2");
        foreign.customer = ClientDebtCustomerRecord{"cu", {}, {}, {}};
        list.push_back(foreign);
        ASSERT_TRUE(runTask(dao->addBulk(list)));
        EXPECT_EQ(runTask(dao->getCustomerSummary("cu", "c1")), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tovix::test
