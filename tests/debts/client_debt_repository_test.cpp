/*
 * Runs the client debt repository against a real SQLite store and checks what a reader of debts
 * sees after writes. The fixture builds the repository over DAOs that share one database, so a
 * test can write through a DAO and read back through the repository. Filters, paging and search
 * are checked as lists of ids, while the statistics computed by the store are compared with the
 * same figures computed in memory from the full list. Two tests put a bloc on top and wait for its
 * state to follow writes it was not told about. The rest cover paired debt and order edits, entity
 * mapping, and the record of debt payments kept until they are settled. Time comes from a clock
 * field in the fixture, so results that depend on today are repeatable.
 */
#include "core/database/debt/debt_fixture.h"

#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "features/clients_debt_module/data/client_debt_mappers.h"
#include "features/clients_debt_module/data/client_debt_repository_impl.h"
#include "features/clients_debt_module/presentation/client_debts_bloc.h"

#include "support/coro_test.h"

namespace tovix::clients_debt::repository_tests {

using test::runTask;

// Adds a wired repository to the base debt fixture. The repository gets the same debt and order
// DAOs that the tests hold, so a write through either side is visible to the other.
class ClientDebtRepositoryTest : public test::ClientDebtDaoTest {
protected:
    void SetUp() override {
        // The base setup has to come first, because the DAOs below are built by dereferencing db,
        // which belongs to the base fixture.
        ClientDebtDaoTest::SetUp();
        debts = std::make_shared<ClientDebtDao>(*db);
        orders = std::make_shared<OrderDao>(*db);
        ClientDebtsLocalSource local;
        local.db = db;
        local.debts = debts;
        local.orders = orders;
        local.shops = std::make_shared<ShopDao>(*db);
        local.users = std::make_shared<UserDao>(*db);
        local.paymentTypes = std::make_shared<CompanyPaymentTypeDao>(*db);
        // Orders stored by the tests carry this same company id, "c1".
        local.companyId = [] { return QStringLiteral("c1"); };
        // Reads the field at call time instead of copying its value, so a test can move time
        // forward by assigning to now after the repository is built.
        local.now = [this] { return now; };
        repository = std::make_shared<ClientDebtRepositoryImpl>(local, nullptr);
    }
    void TearDown() override {
        // The objects built on the database are released before the base class tears it down,
        // starting with the repository, which shares ownership of the DAOs.
        repository.reset();
        debts.reset();
        orders.reset();
        ClientDebtDaoTest::TearDown();
    }
    // Builds a debt from the base fixture's one and overwrites the fields that filters and sorting
    // depend on. A null paid amount is kept apart from 0, since debts of both kinds have to be
    // treated alike by the repository. Dates go in as raw text, which lets a test store unreadable
    // ones.
    static ClientDebtSnapshot made(const QString& id, double amount, std::optional<double> paid, const QString& createdAt,
                                   std::optional<QString> repayment = std::nullopt) {
        auto d = debt(id, amount);
        d.paidAmount = paid;
        d.createdAt = createdAt;
        d.repaymentDate = std::move(repayment);
        return d;
    }
    // Reduces a result to its ids in the order returned, so one comparison checks both which debts
    // match and how they are sorted.
    QStringList ids(const ClientDebtsFilterEntity& filter, std::optional<QDateTime> start = std::nullopt,
                    std::optional<QDateTime> end = std::nullopt, int limit = 100, int page = 1) {
        QStringList out;
        // The end of the period is the first argument and the start is the last. Both are optional
        // date-times, so swapping them would still compile. Pages are counted from 1.
        const auto found = runTask(repository->getClientDebts(end, filter, false, limit, page, start));
        for (const auto& d : found.debts) out.push_back(d.id.value_or("-"));
        return out;
    }

    // Noon on 10 March 2025, the today of the overdue checks. An open debt due on 2025-03-10
    // already counts as overdue, while one due on 2025-03-20 does not.
    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(12, 0));
    std::shared_ptr<ClientDebtDao> debts;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<ClientDebtRepositoryImpl> repository;
};

TEST_F(ClientDebtRepositoryTest, SearchRulesPickAndOrderTheDebts) {
    // The stored repayment date is year first, while the filter case below asks for it day first,
    // as 20.03.2025; the two must meet on the same day.
    auto unpaid = made("unpaid", 100, 0, "2025-03-01 10:00:00", "2025-03-20");
    unpaid.shop = ClientDebtShopRecord{"s1", "North"};
    auto noPaid = made("nopaid", 100, std::nullopt, "2025-03-02 10:00:00");  // no paid amount: counts as 0
    // This creation time is in UTC and the others name no zone. The nearest other debt is almost
    // two days older, so this one sorts first in any time zone. It is due today, which makes it
    // both partly paid and overdue.
    auto partial = made("partial", 100, 40, "2025-03-05T08:00:00Z", "2025-03-10");
    partial.shop = ClientDebtShopRecord{"s2", "South 50%"};
    // Its repayment date is long past, yet 100 paid of 100 keeps it out of the overdue list.
    auto full = made("full", 100, 100, "2025-03-03 09:00:00", "2025-01-01");
    full.status = "unpaid";  // the word plays no part here
    // Shows that the status filters overlap: 10 paid of 200 lists it as partly paid, and the date
    // of 9 March lists it as overdue as well. Its amount of 200 also sits exactly on the upper
    // bound of the amount case, so that bound is inclusive.
    auto overdue = made("overdue", 200, 10, "2025-02-01 09:00:00", "2025-03-09 18:00:00");
    overdue.customer = ClientDebtCustomerRecord{"cu1", "Ann Lee", {}, {}};
    // Neither date can be read. The debt must still be listed, after the dated ones. It also has a
    // repayment text, so the filter for debts without a repayment date must not pick it.
    auto badDates = made("bad", 100, 0, "yesterday", "soon");
    ASSERT_TRUE(runTask(debts->addBulk({unpaid, noPaid, partial, full, overdue, badDates})));

    struct Case {
        const char* name;
        ClientDebtsFilterEntity filter;
        QStringList expected;
    };
    // Starts from a default filter and changes just what the case is about, so an unexpected
    // result points at that one rule.
    auto f = [](auto&& tweak) {
        ClientDebtsFilterEntity out;
        tweak(out);
        return out;
    };
    const Case cases[] = {
        {"newest first, unreadable last", {}, {"partial", "full", "nopaid", "unpaid", "overdue", "bad"}},
        {"not paid counts a missing paid amount as 0", f([](auto& x) { x.status = ClientDebtStatus::notPaid; }), {"nopaid", "unpaid", "bad"}},
        {"partly paid", f([](auto& x) { x.status = ClientDebtStatus::partialPaid; }), {"partial", "overdue"}},
        {"fully paid by amounts", f([](auto& x) { x.status = ClientDebtStatus::fullyPaid; }), {"full"}},
        {"overdue: today's date counts, unreadable never", f([](auto& x) { x.status = ClientDebtStatus::overdue; }), {"partial", "overdue"}},
        {"all", f([](auto& x) { x.status = ClientDebtStatus::all; }), {"partial", "full", "nopaid", "unpaid", "overdue", "bad"}},
        {"repayment date", f([](auto& x) { x.redumptionDate = "20.03.2025"; }), {"unpaid"}},
        {"empty repayment date: debts without one", f([](auto& x) { x.redumptionDate = ""; }), {"nopaid"}},
        {"any chosen shop", f([](auto& x) { x.selectedShops = {Option{"s2", {}, {}}, Option{"s1", {}, {}}}; }), {"partial", "unpaid"}},
        {"text is literal", f([](auto& x) { x.search = "50%"; }), {"partial"}},
        {"text lower-cased", f([](auto& x) { x.search = "ANN"; }), {"overdue"}},
        {"blank text is not trimmed", f([](auto& x) { x.search = " "; }), {"partial", "overdue"}},
        {"customer", f([](auto& x) { x.selectedClient = Option{"cu1", {}, {}}; }), {"overdue"}},
        {"amount bounds", f([](auto& x) { x.sumFrom = 150; x.sumTo = 200; }), {"overdue"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(c.filter), c.expected) << c.name;

    // The 15:00 matters. "nopaid" was created at 10:00 on 2 March, before the start passed in, and
    // is still expected, so the period begins with the whole first day and not at the given hour.
    const auto day = [](int d) { return QDateTime(QDate(2025, 3, d), QTime(15, 0)); };
    EXPECT_EQ(ids({}, day(2), day(3)), (QStringList{"full", "nopaid"})) << "both ends included, unreadable excluded";
    EXPECT_EQ(ids({}, day(2)).size(), 6) << "a start without an end sets no period";
}

// A record that names its customer and seller by first and last name alone still shows and is
// found by those names; a record's own name comes first.
TEST_F(ClientDebtRepositoryTest, ACustomerNamedByFirstAndLastNameIsShownAndFoundByThem) {
    // The own name and the name parts differ on purpose: "leeson" occurs in the parts alone, so a
    // search that looked at the parts despite an own name would find this debt.
    auto named = made("named", 100, 0, "2025-03-01 10:00:00");
    named.customer = ClientDebtCustomerRecord{"cu1", "Ann Lee", "Anna", "Leeson"};
    auto parts = made("parts", 100, 0, "2025-03-02 10:00:00");
    // The stray spaces must not survive: the name shown is "Otabek Nazarov", with a single space
    // between the parts.
    parts.customer = ClientDebtCustomerRecord{"cu2", std::nullopt, " Otabek", "Nazarov "};
    parts.createdBy = ClientDebtCreatedByRecord{"u1", std::nullopt, "Dilnoza", "Rahimova"};
    ASSERT_TRUE(runTask(debts->addBulk({named, parts})));
    auto f = [](const char* text) {
        ClientDebtsFilterEntity out;
        out.search = QString::fromUtf8(text);
        return out;
    };
    EXPECT_EQ(ids(f("otabek")), QStringList{"parts"});
    // Matches across the two fields, so the search has to run over the joined name and not over
    // first and last name separately. Case is ignored too.
    EXPECT_EQ(ids(f("OTABEK NAZ")), QStringList{"parts"});
    EXPECT_EQ(ids(f("ann l")), QStringList{"named"});
    EXPECT_TRUE(ids(f("leeson")).isEmpty()) << "the record's own name is the one shown and searched";
    const auto found = runTask(repository->getClientDebts(std::nullopt, {}, false, 10, 1, std::nullopt)).debts;
    ASSERT_EQ(found.size(), 2);
    // "parts" was created a day after "named", so it comes first.
    EXPECT_EQ(found[0].customerName(), "Otabek Nazarov");
    EXPECT_EQ(found[0].sellerName(), "Dilnoza Rahimova");
    EXPECT_EQ(found[1].customerName(), "Ann Lee");

    // A customer replaced on the debts keeps them findable by the new one's name.
    runTask(debts->reassignCustomer("cu2", ClientDebtCustomerRecord{"cu3", std::nullopt, "Jasur", "Nazarov"}));
    // The debt was stored with the name Otabek, so whatever text the search uses has to change
    // along with the customer.
    EXPECT_EQ(ids(f("jasur")), QStringList{"parts"});
}

TEST_F(ClientDebtRepositoryTest, PagesCountEveryMatchAndHydrateOnlyThePage) {
    QList<ClientDebtSnapshot> all;
    // Makes d00 to d24, created on 1 to 25 January. The zero padding keeps the dates valid, and
    // the newest debt is d24.
    for (int i = 0; i < 25; ++i) {
        auto d = made(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')), 100, 0,
                      QStringLiteral("2025-01-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0')));
        auto t = transaction(QStringLiteral("t%1").arg(i), "2025-02-01 10:00:00");
        t.payments = {{"p", 10, ClientDebtPaymentTypeRecord{"cash", "Cash", {}}}};
        d.transactions = {t};
        d.orderId = QStringLiteral("o%1").arg(i);
        all.push_back(d);
    }
    ASSERT_TRUE(runTask(debts->addBulk(all)));
    // Just one of the 25 orders is stored, the one belonging to d24. Being created offline and
    // having a server confirmation time is what makes its debt report as synced further down.
    OrderSnapshot order;
    order.id = "o24";
    order.companyId = "c1";
    order.createdOffline = true;
    order.serverConfirmedAtMs = 5;
    runTask(orders->put(order));

    // With 20 to a page, page 1 holds d24 to d05 and page 2 the remaining five, d04 to d00. The
    // count must cover all 25 matches and not the five rows on the page.
    auto page = runTask(repository->getClientDebts(std::nullopt, {}, false, 20, 2, std::nullopt));
    EXPECT_EQ(page.maxCount, 25);
    ASSERT_EQ(page.debts.size(), 5);
    EXPECT_EQ(page.debts.front().id, "d04");
    EXPECT_EQ(runTask(repository->getClientDebts(std::nullopt, {}, false, 20, 3, std::nullopt)).debts.size(), 0) << "past the end";
    EXPECT_EQ(runTask(repository->getClientDebts(std::nullopt, {}, false, 30, 1, std::nullopt)).debts.size(), 25);

    // Reads one row to check that a page's debts come with their transactions, payments and order
    // origin filled in.
    const auto first = runTask(repository->getClientDebts(std::nullopt, {}, false, 1, 1, std::nullopt)).debts.value(0);
    EXPECT_EQ(first.id, "d24");
    EXPECT_EQ(first.recordedOutboundStatus(), OutboundEntityStatus::synced) << "the order's origin is attached";
    ASSERT_TRUE(first.transactions && first.transactions->size() == 1);
    EXPECT_EQ(first.transactions->front().payments.value(0).paymentType->name, "Cash");

    // With the third argument true the limit of 1 is ignored. The order's origin is left unset in
    // this form, though the order of d24 is in the store, so callers must not read the outbound
    // status from it.
    const auto stats = runTask(repository->getClientDebts(std::nullopt, {}, true, 1, 1, std::nullopt));
    EXPECT_EQ(stats.debts.size(), 25) << "the statistics form reads every match";
    EXPECT_FALSE(stats.debts.front().orderCreatedOffline.has_value());
    EXPECT_TRUE(runTask(repository->getDebtsByIds({})).isEmpty());
    // Four ids go in and two debts come out: the empty id and the unknown one are left out without
    // failing the call.
    EXPECT_EQ(runTask(repository->getDebtsByIds({"d03", "", "d01", "missing"})).size(), 2);
}

TEST_F(ClientDebtRepositoryTest, OfflineEditWritesTheDebtAndItsOrderTogether) {
    auto stored = made("d1", 100, 0, "2025-03-01 10:00:00", "2025-03-20");
    stored.orderId = "o1";
    stored.comment = "old";
    ASSERT_TRUE(runTask(debts->addBulk({stored})));
    // The edit starts from the stored debt, so fields that are not changed here go back as they
    // were.
    auto edited = toEntity(stored);
    edited.comment = "new comment";
    edited.repaymentDate = "2025-04-01";
    edited.createdBy = ClientDebtCreatedBy{"u9", "Seller", "Seller", {}};

    // The debt exists but its order does not, so the whole edit is turned down. The debt's comment
    // must still be "old" afterwards: writing the debt first and then failing on the order would
    // leave the two disagreeing.
    EXPECT_FALSE(runTask(repository->updateDebtTransaction(edited, "o1"))) << "the order is not stored";
    EXPECT_EQ(runTask(debts->find("d1"))->comment, "old");

    OrderSnapshot order;
    order.id = "o1";
    order.companyId = "c1";
    // The order keeps its own copy of the debt's comment, repayment date and seller, and the
    // seller's id once more in its detail. The edit has to reach all of them.
    order.orderDetail = OrderDetailRecord{};
    order.orderDetail->userId = "u1";
    order.debt = OrderDebtRecord{};
    order.debt->comment = "old";
    order.debt->createdBy = OrderCreatedByRecord{"u1", "First", {}, {}};
    runTask(orders->put(order));
    EXPECT_TRUE(runTask(repository->updateDebtTransaction(edited, "o1")));
    const auto debt = runTask(debts->find("d1"));
    EXPECT_EQ(debt->comment, "new comment");
    EXPECT_EQ(debt->createdBy->id, "u9");
    const auto after = runTask(orders->get(QStringLiteral("o1")));
    EXPECT_EQ(after->orderDetail->userId, "u9");
    EXPECT_EQ(after->debt->comment, "new comment");
    EXPECT_EQ(after->debt->repaymentDate, "2025-04-01");
    EXPECT_EQ(after->debt->createdBy->id, "u9");
    // The edit brings the seller name "Seller", but in the order just the id moves from u1 to u9.
    EXPECT_EQ(after->debt->createdBy->name, "First") << "the names stay";
    // With nothing to change the call reports success.
    EXPECT_TRUE(runTask(repository->updateLastDebtChanges({})));
}

// The store's one-query figures against the same figures over the debts read back in full.
TEST_F(ClientDebtRepositoryTest, StatisticsFromTheStoreEqualTheFiguresOverTheDebts) {
    // Leaves the payment without a type record when neither id nor name is given, which is a
    // different case from a type whose id or name is an empty string.
    const auto pay = [](const QString& id, double amount, std::optional<QString> typeId, std::optional<QString> name) {
        ClientDebtPaymentRecord p{id, amount, std::nullopt};
        if (typeId || name) p.paymentType = ClientDebtPaymentTypeRecord{typeId, name, {}};
        return p;
    };
    auto a = made("a", 100, 0, "2025-03-01 10:00:00", "2025-03-10");
    a.orderId = "o1";
    a.customer = ClientDebtCustomerRecord{"cu1", "Ann Lee", {}, {}};
    a.shop = ClientDebtShopRecord{"s1", "North"};
    auto b = made("b", 50.5, 0, "2025-03-05T08:00:00Z", "2025-04-01");
    // Shares order o1 with debt a, and both are unpaid, so a figure that counts orders differs
    // here from one that counts debts.
    b.orderId = "o1";
    b.customer = ClientDebtCustomerRecord{"cu1", "Ann Lee", {}, {}};
    auto c = made("c", 80, 80, "2025-03-03 09:00:00", "2025-01-01");
    c.shop = ClientDebtShopRecord{"s2", "South"};
    auto t1 = transaction("t1", "2025-03-04 10:00:00");
    // Covers the incomplete payment types: no type at all, a name with an empty id, and an id with
    // an empty name. The totals by type go by name, so p3 adds 10 to Cash, while p2 and p4 appear
    // under no name.
    t1.payments = {pay("p1", 30, "card", "Card"), pay("p2", 20, std::nullopt, std::nullopt), pay("p3", 10, "", "Cash"), pay("p4", 5, "x", "")};
    auto t2 = transaction("t2", "2025-03-04 11:00:00");
    t2.payments = {pay("p5", 15, "cash", "Cash")};
    c.transactions = {t1, t2};
    auto d = made("d", 10, std::nullopt, "yesterday", "never");
    d.customer = ClientDebtCustomerRecord{"cu2", "Bob", {}, {}};
    auto e = made("e", 200, 50.25, "2025-02-01 09:00:00", "2025-03-09 18:00:00");
    e.customer = ClientDebtCustomerRecord{"cu2", "Bob", {}, {}};
    e.orderId = "o2";
    auto t3 = transaction("t3", "2025-02-02 10:00:00");
    t3.payments = {pay("p6", 50.25, "cash", "Cash"), pay("p7", 0.5, "qr", "QR")};
    e.transactions = {t3};
    auto g = made("g", 70, 0, "2025-03-05 13:00:00");
    g.orderId = "o3";
    auto t4 = transaction("t4", "2025-03-06 10:00:00");
    t4.payments = {pay("p8", 1, "qr", "QR"), pay("p9", 2, "card", "Card")};
    g.transactions = {t4};
    ASSERT_TRUE(runTask(debts->addBulk({a, b, c, d, e, g})));

    struct Case {
        const char* name;
        ClientDebtsFilterEntity filter;
        std::optional<QDateTime> start, end;
    };
    auto f = [](auto&& tweak) {
        ClientDebtsFilterEntity out;
        tweak(out);
        return out;
    };
    // Fixes the hour at 15:00, so the period cases also check that both readers treat the first
    // and last day alike.
    const auto day = [](int m, int d) { return QDateTime(QDate(2025, m, d), QTime(15, 0)); };
    const Case cases[] = {
        {"everything", {}, {}, {}},
        {"nothing matches", f([](auto& x) { x.search = "nobody"; }), {}, {}},
        {"text", f([](auto& x) { x.search = "ann"; }), {}, {}},
        {"not paid", f([](auto& x) { x.status = ClientDebtStatus::notPaid; }), {}, {}},
        {"overdue", f([](auto& x) { x.status = ClientDebtStatus::overdue; }), {}, {}},
        {"fully paid", f([](auto& x) { x.status = ClientDebtStatus::fullyPaid; }), {}, {}},
        {"partly paid", f([](auto& x) { x.status = ClientDebtStatus::partialPaid; }), {}, {}},
        {"repayment date", f([](auto& x) { x.redumptionDate = "01.01.2025"; }), {}, {}},
        {"shop", f([](auto& x) { x.selectedShops = {Option{"s2", {}, {}}}; }), {}, {}},
        {"payment type", f([](auto& x) { x.selectedPayments = {Option{"qr", {}, {}}}; }), {}, {}},
        {"amounts", f([](auto& x) { x.sumFrom = 60; x.sumTo = 100; }), {}, {}},
        {"period", {}, day(3, 1), day(3, 4)},
        {"customer and period", f([](auto& x) { x.selectedClient = Option{"cu2", {}, {}}; }), day(1, 1), day(12, 31)},
    };
    // Each filter is answered in two ways: by the store's own query, and by computeDebtStats over
    // the full list for the same filter and clock. The limit of 10 does not matter, as the list is
    // read in its statistics form. A change to the rules on one side has to be made on the other
    // too.
    for (const auto& c : cases) {
        const auto all = runTask(repository->getClientDebts(c.end, c.filter, true, 10, 1, c.start));
        EXPECT_EQ(runTask(repository->getClientDebtStats(c.end, c.filter, c.start)), computeDebtStats(all.debts, now)) << c.name;
    }
    const auto everything = runTask(repository->getClientDebtStats(std::nullopt, {}, std::nullopt));
    // Types stand in the order they are first met. Debt g gives QR 1 and Card 2, then c gives Card
    // 30 and Cash 10 and 15, then e gives Cash 50.25 and QR 0.5. That makes QR 1.5, Card 32 and
    // Cash 75.25.
    EXPECT_EQ(everything.totalRepaymentAmountByType, (QList<NamedAmount>{{"QR", 1.5}, {"Card", 32}, {"Cash", 75.25}}))
        << "newest debt first, then the stored order of repayments and payments";
    // These are a and e, both still open and due by 10 March. Debt c is past its date but paid in
    // full, and d has a date that cannot be read.
    EXPECT_EQ(everything.totalOverdueClientsCount, 2);
}

// Sums whose result depends on the order of adding: the statistics add up as the list runs,
// newest debt first and each debt's payments as stored (not by payment id or by type), with the
// payments index and, should it be lost, without it.
TEST_F(ClientDebtRepositoryTest, StatisticsAddUpInTheListsOrderWithOrWithoutThePaymentsIndex) {
    const auto pay = [](const QString& id, std::optional<double> amount, std::optional<QString> typeId, std::optional<QString> name) {
        ClientDebtPaymentRecord p{id, amount, std::nullopt};
        if (typeId || name) p.paymentType = ClientDebtPaymentTypeRecord{typeId, name, {}};
        return p;
    };
    constexpr double kBig = 1e16;  // above 2^53: adding 1 to it alone is lost
    auto newest = made("n", 2 * kBig, kBig, "2025-03-06T08:00:00Z", "2025-03-01");
    newest.customer = ClientDebtCustomerRecord{"cu1", "Ann Lee", {}, {}};
    auto t1 = transaction("t1", "2025-03-06 10:00:00");
    // In stored order this is 1e16 - 1e16 + 1 = 1. Sorted by payment id it would be -1e16 + 1 +
    // 1e16 = 0, because the 1 is lost against the large number.
    t1.payments = {pay("p3", kBig, "cash", "Cash"), pay("p1", -kBig, "cash", "Cash"), pay("p2", 1, "cash", "Cash")};
    auto t0 = transaction("t0", "2025-03-06 11:00:00");
    // The Card parts give (0.1 + 0.2) + 0.3, which in doubles differs from 0.1 + (0.2 + 0.3). The
    // payments with a missing or empty type id, 0.2 and 0.7, make up the system repayment amount,
    // and the 0.2 counts under Card as well because it has that name. One payment has no amount
    // and must add nothing.
    t0.payments = {pay("q2", 0.1, "card", "Card"), pay("q1", 0.2, std::nullopt, "Card"), pay("q0", std::nullopt, "qr", "QR"), pay("q9", 0.7, "", "")};
    newest.transactions = {t1, t0};
    // Has the same creation time as the debt below, so the time alone does not settle which comes
    // first; the variable names give the id as the tie-breaker.
    auto sameTimeLaterId = made("x", 5, 1, "2025-03-05 09:00:00");
    auto sameTimeFirstId = made("m", 5, 1, "2025-03-05 09:00:00");
    auto t2 = transaction("t2", "2025-03-05 10:00:00");
    t2.payments = {pay("r1", 0.3, "card", "Card"), pay("r2", 1, "cash", "Cash")};
    sameTimeFirstId.transactions = {t2};
    auto unreadable = made("u", 7, 0, "soon", "2025-01-01");
    auto t3 = transaction("t3", "2025-03-01 10:00:00");
    t3.payments = {pay("s1", 2, "qr", "QR")};
    unreadable.transactions = {t3};
    auto noTime = made("v", 9, std::nullopt, {});
    // The helper takes plain text and can store an empty creation time but not a missing one,
    // hence the reset.
    noTime.createdAt.reset();
    // Added in an order unlike the expected one, so a query that added up rows as they were
    // inserted would give other sums.
    ASSERT_TRUE(runTask(debts->addBulk({unreadable, sameTimeLaterId, noTime, newest, sameTimeFirstId})));

    const auto check = [&](const char* stage) {
        for (const char* search : {"", "ann"}) {
            ClientDebtsFilterEntity filter;
            // An empty word leaves the search unset, so the loop covers both the unfiltered
            // statistics and those narrowed by text.
            if (*search) filter.search = QString::fromUtf8(search);
            const auto all = runTask(repository->getClientDebts(std::nullopt, filter, true, 10, 1, std::nullopt));
            EXPECT_EQ(runTask(repository->getClientDebtStats(std::nullopt, filter, std::nullopt)), computeDebtStats(all.debts, now))
                << stage << " '" << search << "'";
        }
        const auto stats = runTask(repository->getClientDebtStats(std::nullopt, {}, std::nullopt));
        // The order shows here as well: adding the two 1s first would give 1e16 + 2, which a
        // double can hold.
        EXPECT_EQ(stats.totalPaidAmount, kBig) << stage << ": 1e16, then 1 and 1, each lost";
        ASSERT_EQ(stats.totalRepaymentAmountByType.size(), 3) << stage;
        EXPECT_EQ(stats.totalRepaymentAmountByType[0], (NamedAmount{"Cash", 2})) << stage << ": 1e16 - 1e16 + 1, then 1";
        EXPECT_EQ(stats.totalRepaymentAmountByType[1].name, "Card") << stage;
        EXPECT_EQ(stats.totalRepaymentAmountByType[1].amount, (0.1 + 0.2) + 0.3) << stage;
        EXPECT_EQ(stats.totalRepaymentAmountByType[2], (NamedAmount{"QR", 2})) << stage;
        EXPECT_EQ(stats.totalSystemRepaymentAmount, 0.2 + 0.7) << stage;
        EXPECT_EQ(stats.totalOverdueClientsCount, 2) << stage;
    };
    check("with the index");
    // Dropped by name between two runs of the same checks. The index may make the query faster,
    // but the figures must stay the same to the last bit without it.
    runTask(db->run([](sql::Session& s) { s.exec("DROP INDEX \"search_index_debt_payment_sums\""); }));
    check("without it");
}

// The page opens on an empty store; the download then writes debts, one of them changed again.
TEST_F(ClientDebtRepositoryTest, APageOpenedBeforeTheDownloadShowsTheDebtsItStores) {
    ClientDebtsBloc bloc(repository);
    // Asks for page 1 with a limit of 2, small enough that the later writes push a debt off the
    // page.
    bloc.add(GetClientDebtsWithFilterEvent{{}, {}, {}, 1, 2, true});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().getDebtsStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(bloc.state().debtsGroups.isEmpty());

    // No event is sent to the bloc after this write. It has to notice the change in the store and
    // reload by itself.
    ASSERT_TRUE(runTask(debts->addBulk({made("old", 100, 0, "2025-03-01 10:00:00"), made("new", 50, 0, "2025-03-02 10:00:00")})));
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().statsEntity.totalDebtAmount == 150; }));
    // Nothing is waited for between the figures and the list, so the list must already be current
    // when the new total of 150 shows.
    ASSERT_EQ(bloc.state().debtsGroups.size(), 2);
    EXPECT_EQ(bloc.state().debtsGroups.front().id, "new");
    EXPECT_EQ(bloc.state().maxOrdersCount, 2);

    // "old" is written again under its own id and replaces the first record, so the count rises to
    // 3 and not 4. The paid amounts become 10 + 60 = 70, the value waited for below.
    ASSERT_TRUE(runTask(debts->addBulk({made("newest", 10, 10, "2025-03-03 10:00:00"), made("old", 100, 60, "2025-03-01 10:00:00")})));
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().statsEntity.totalPaidAmount == 70; }));
    const auto& s = bloc.state();
    EXPECT_EQ(s.maxOrdersCount, 3);
    ASSERT_EQ(s.debtsGroups.size(), 2) << "the page keeps its limit";
    EXPECT_EQ(s.debtsGroups[0].id, "newest");
    EXPECT_EQ(s.debtsGroups[1].id, "new");
    bloc.close();
}

// The tiles beside the list count what the status tabs list, at once after each write: a debt
// this till wrote at a sale (no paid amount yet), a new one, and a repayment. One debt an order,
// as at the till; the not-paid tile counts orders.
TEST_F(ClientDebtRepositoryTest, TheTilesCountWhatTheStatusTabsListAfterEveryWrite) {
    // Gives each debt an order of its own; with shared orders the not-paid tile and the not-paid
    // tab would rightly differ.
    const auto ofOrder = [](ClientDebtSnapshot d) {
        d.orderId = "order-" + d.id.value_or(QString());
        return d;
    };
    // As the sale writes it: nothing about payments.
    const auto tills = [&](const QString& id, double amount, const QString& createdAt, const QString& due) {
        auto d = ofOrder(made(id, amount, std::nullopt, createdAt, due));
        d.status = "unpaid";
        return d;
    };
    // The amounts come to 490. Three debts have nothing paid, one is paid in full, and
    // "server-part" and "till-2" are open past their date of 9 March.
    ASSERT_TRUE(runTask(debts->addBulk({ofOrder(made("server-open", 100, 0, "2025-03-01 10:00:00", "2025-04-01")),
                                        ofOrder(made("server-part", 100, 40, "2025-03-02 10:00:00", "2025-03-09")),
                                        ofOrder(made("server-paid", 80, 80, "2025-03-03 10:00:00", "2025-03-01")),
                                        tills("till-1", 150, "2025-03-08 10:00:00", "2025-04-01"),
                                        tills("till-2", 60, "2025-03-08 11:00:00", "2025-03-09")})));
    ClientDebtsBloc bloc(repository);
    bloc.add(GetClientDebtsWithFilterEvent{{}, {}, {}, 1, 10, true});

    // Counts what a tab would list by reading the store again, independently of the bloc's state.
    const auto tabCount = [&](ClientDebtStatus status) {
        ClientDebtsFilterEntity f;
        f.status = status;
        return int(ids(f).size());
    };
    // Compares the bloc's current figures with lists read at this moment. It is therefore called
    // after a wait has shown that the bloc caught up with the last write. The totals can be
    // compared exactly because the amounts are whole numbers.
    const auto agrees = [&] {
        const auto& t = bloc.state().statsEntity;
        return t.notPaidDebtsAmount == tabCount(ClientDebtStatus::notPaid) && t.totalPaidDebts == tabCount(ClientDebtStatus::fullyPaid) &&
               t.totalOverdueClientsCount == tabCount(ClientDebtStatus::overdue) && t.totalDebtAmount == [&] {
                   double sum = 0;
                   for (const auto& d : runTask(repository->getClientDebts(std::nullopt, {}, true, 100, 1, std::nullopt)).debts) sum += *d.amount;
                   return sum;
               }();
    };
    const auto tiles = [&] {
        const auto& t = bloc.state().statsEntity;
        return QStringLiteral("not paid %1, paid %2, overdue %3, total %4")
            .arg(t.notPaidDebtsAmount)
            .arg(t.totalPaidDebts)
            .arg(t.totalOverdueClientsCount)
            .arg(t.totalDebtAmount)
            .toStdString();
    };
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().statsEntity.totalDebtAmount == 490; })) << "the first figures; " << tiles();
    EXPECT_EQ(tabCount(ClientDebtStatus::notPaid), 3) << "the two debts of this till and the open one";
    EXPECT_TRUE(agrees()) << "after the first load: " << tiles();

    // Raises the total from 490 to 781, a value that cannot be mistaken for the earlier state.
    ASSERT_TRUE(runTask(debts->addBulk({tills("till-3", 291, "2025-03-10 09:00:00", "2025-04-10")})));
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().statsEntity.totalDebtAmount == 781; })) << "a new debt; " << tiles();
    EXPECT_EQ(bloc.state().maxOrdersCount, 6);
    EXPECT_TRUE(agrees()) << "after a new debt: " << tiles();

    auto repaid = runTask(repository->getDebtById("till-1"));
    ASSERT_TRUE(repaid);
    // Pays the debt in full, which must move it from the not-paid tile to the paid one. The paid
    // amounts become 40 + 80 + 150 = 270.
    repaid->paidAmount = 150;
    ASSERT_TRUE(runTask(repository->updateCurrentDebt(*repaid)));
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().statsEntity.totalPaidAmount == 270; })) << "a repayment; " << tiles();
    EXPECT_TRUE(agrees()) << "after a repayment: " << tiles();

    // A new page reads the same figures, as after a restart.
    ClientDebtsBloc reopened(repository);
    reopened.add(GetClientDebtsWithFilterEvent{{}, {}, {}, 1, 10, true});
    ASSERT_TRUE(test::waitUntil([&] { return reopened.state().statsEntity.totalPaidAmount == 270; }));
    // The second bloc has seen none of the writes, so equal figures mean the first one kept no
    // drift from following them step by step.
    EXPECT_EQ(reopened.state().statsEntity, bloc.state().statsEntity);
    reopened.close();
    bloc.close();
}

TEST(ClientDebtMappers, StatusWordsAndStoreRoundTrip) {
    // The words are matched exactly, including case, and whatever is not recognised, be it empty,
    // null or "FULLY_PAID", reads as partly paid. This is the status word alone; the repository's
    // status filters go by amounts and dates.
    const std::pair<std::optional<QString>, ClientDebtStatus> words[] = {
        {"fully_paid", ClientDebtStatus::fullyPaid},
        {"overdue", ClientDebtStatus::overdue},
        {"unpaid", ClientDebtStatus::notPaid},
        {"FULLY_PAID", ClientDebtStatus::partialPaid},
        {"", ClientDebtStatus::partialPaid},
        {std::nullopt, ClientDebtStatus::partialPaid},
    };
    for (const auto& [word, status] : words) {
        ClientDebtEntity d;
        d.status = word;
        EXPECT_EQ(d.getStatus(), status) << word.value_or("null").toStdString();
    }

    ClientDebtEntity d;
    d.id = "d1";
    d.amount = 5000;
    d.customer = ClientDebtCustomerEntity{"cu", "Ann", {}, {}};
    // The company id comes from the caller, as the entity built above sets none.
    const auto snapshot = toSqliteSnapshot(d, "c1");
    EXPECT_EQ(snapshot.companyId, "c1");
    EXPECT_TRUE(snapshot.payments.isEmpty() && snapshot.transactions.isEmpty());
    const auto back = toEntity(snapshot);
    EXPECT_EQ(back.amount, 5000.0);
    EXPECT_EQ(back.customer, d.customer);
    EXPECT_TRUE(back.payments && back.payments->isEmpty()) << "null lists come back empty";
    // With no order origin attached, the debt reports that it is not queued.
    EXPECT_EQ(back.recordedOutboundStatus(), OutboundEntityStatus::notQueued);

    api::debts::ClientDebtItemDto dto;
    dto.id = "d2";
    dto.amount = Number(300);
    // The first transaction has no payments and the second has one, so a mapping that mixed up
    // positions or dropped the empty transaction would show.
    api::debts::ClientDebtTransactionDto t1, t2;
    t1.id = "t1";
    t2.id = "t2";
    api::debts::ClientDebtPaymentDto p;
    p.amount = Number(7);
    p.paymentType = api::debts::ClientDebtPaymentTypeDto{"pt", "Card", "g"};
    t2.payments = {p};
    dto.transactions = {t1, t2};
    const auto server = toEntity(dto);
    ASSERT_EQ(server.transactions->size(), 2);
    EXPECT_EQ(server.transactions->at(1).id, "t2");
    EXPECT_EQ(server.transactions->at(1).payments.value(0).paymentType->name, "Card");
    EXPECT_EQ(server.amount, 300.0);

    UpdateClientDebtEntity update;
    update.amount = 10;
    // A list that was never set stays unset, unlike the trip through the store above, where
    // missing lists come back empty.
    EXPECT_FALSE(toDto(update).transactions.has_value()) << "no transaction list is sent as null";
}

// Debt writes recorded before they leave: read back whole while open or while a confirmation
// found in the background waits to be shown, settled only from open, and gone a month after.
TEST_F(ClientDebtRepositoryTest, DebtWritesStayOpenUntilSettledAndAreKeptAMonthAfter) {
    PendingDebtPaymentEntity payment;
    payment.id = "w1";
    payment.debtId = "d1";
    payment.customerId = "cu1";
    payment.amount = 1000;
    // The parts add up to the amount: 700 + 300 = 1000.
    payment.parts = {{700, "cash"}, {300, "card"}};
    payment.known = {KnownDebtPosition{"d1", 200, QString("t0")}};
    payment.userId = "u1";
    // The time is marked as UTC because the record is later compared as a whole with what the
    // store returns.
    payment.sentAt = QDateTime(QDate(2025, 3, 10), QTime(11, 59, 30), Qt::UTC);
    // Covers the optional fields the other way round: no single debt id, several known positions,
    // one of them without its last value, and a known total.
    auto bulk = payment;
    bulk.id = "w2";
    bulk.kind = PendingDebtPaymentKind::bulkRepayment;
    bulk.debtId.reset();
    bulk.known = {KnownDebtPosition{"d1", 200, QString("t0")}, KnownDebtPosition{"d2", 0, std::nullopt}};
    bulk.knownActiveTotal = 5000;
    auto edit = payment;
    edit.id = "w3";
    edit.kind = PendingDebtPaymentKind::edit;
    edit.parts.clear();
    // The edit carries a nested change with a transaction and a payment inside, so reading it back
    // equal proves that the whole tree is stored.
    UpdateClientDebtEntity change;
    change.comment = "second";
    change.transactions = QList<UpdatedTransactionEntity>{{"t0", {{QString("p1"), 200.0, QString("cash")}}}};
    edit.edit = change;
    for (const auto& w : {payment, bulk, edit}) runTask(repository->recordDebtPayment(w));
    EXPECT_EQ(runTask(repository->getDebtPayments()), (QList<PendingDebtPaymentEntity>{payment, bulk, edit})) << "read back whole";

    // Reads the table directly, because getDebtPayments no longer returns a write once it is
    // settled and shown.
    auto state = [&](const char* id) { return one(std::string("SELECT state FROM pending_debt_payments WHERE id = '") + id + "'"); };
    runTask(repository->settleDebtPayment("w1", PendingDebtPaymentState::answered, true));
    runTask(repository->settleDebtPayment("w3", PendingDebtPaymentState::refused, true));
    // Found made with nobody looking: listed until it has been shown.
    runTask(repository->settleDebtPayment("w2", PendingDebtPaymentState::confirmed, false));
    auto left = runTask(repository->getDebtPayments());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, "w2");
    EXPECT_EQ(left[0].state, PendingDebtPaymentState::confirmed);
    EXPECT_FALSE(left[0].noticeShown);
    // Repeats the state already stored and changes just the shown flag, which is what takes the
    // write off the list.
    runTask(repository->settleDebtPayment("w2", PendingDebtPaymentState::confirmed, true));
    EXPECT_TRUE(runTask(repository->getDebtPayments()).isEmpty());
    // A settled write stays as it was settled.
    runTask(repository->settleDebtPayment("w1", PendingDebtPaymentState::notReceived, true));
    // The attempt to turn "answered" into "notReceived" had no effect, so a late result cannot
    // overwrite an earlier one.
    EXPECT_EQ(state("w1"), "answered");
    EXPECT_EQ(state("w2"), "confirmed");
    EXPECT_EQ(state("w3"), "refused");

    // Recorded a month on, the next write takes the settled ones away; an open one stays.
    now = now.addDays(31);
    // The copy keeps the sending time of 10 March, so it is its open state and not its age that
    // lets it stay when the clock moves on again.
    auto open = payment;
    open.id = "w4";
    runTask(repository->recordDebtPayment(open));
    auto later = payment;
    later.id = "w5";
    now = now.addDays(31);
    // By now 62 days have passed since the first three were settled, and 31 since w4 was recorded.
    // Those three are gone, and w4 stays because it was never settled.
    runTask(repository->recordDebtPayment(later));
    // The inner query sorts the ids first, so the joined text does not depend on the order of rows
    // in the table.
    EXPECT_EQ(one("SELECT group_concat(id) FROM (SELECT id FROM pending_debt_payments ORDER BY id)"), "w4,w5");
}

}  // namespace tovix::clients_debt::repository_tests
