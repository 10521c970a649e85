/*
 * Checks the writes of ClientDebtDao by reading back what they leave: whole debts through find and
 * getAll, single columns and child tables through SQL. A debt is stored as one row plus rows in
 * child tables for payment ids, phones, transactions and their payments, so most tests look at
 * whether those rows follow their debt when it is replaced, renamed or deleted. Bulk writes answer
 * false and log when they fail, while put throws. The last test covers the change notices, which
 * arrive later through the event loop.
 */
#include "debt_fixture.h"

#include "support/log_capture.h"

namespace tovix::test {
namespace {

// A debt with nearly every field set, each to a value that would show if two columns were mixed
// up. Some nested records are partly filled on purpose, and the second transaction has only an id.
ClientDebtSnapshot fullDebt() {
    ClientDebtSnapshot d;
    d.id = "d1";
    d.companyId = "c1";
    d.orderId = "o1";
    d.orderNumber = "AB-12";
    d.externalId = "x1";
    d.amount = 250.5;
    d.paidAmount = 50;
    d.comment = "note";
    d.repaymentDate = "2025-02-01";
    d.createdAt = "2025-01-01T10:00:00Z";
    d.status = "active";
    d.updatedAt = "2025-01-02T00:00:00Z";
    d.createdAtTz = "tz1";
    d.repaymentAtTz = "tz2";
    // The accented capital matters: SQLite's built-in lower() folds ASCII letters only, and the
    // round-trip test expects "ånna lee" in the search column.
    d.customer = ClientDebtCustomerRecord{"cu1", "Ånna LEE", "Ånna", "Lee"};
    d.shop = ClientDebtShopRecord{"s1", "Main SHOP"};
    d.createdBy = ClientDebtCreatedByRecord{"u1", "Bob", std::nullopt, "B"};
    d.payments = {"p1", "p2"};
    d.contactPhones = {"+998 1", "+998 2"};
    ClientDebtTransactionRecord t;
    t.id = "t1";
    t.externalId = "tx";
    // Differs from the debt's own id on purpose: this value must come back as it was, apart from
    // the key that ties the row to its debt, and changeId must leave it alone.
    t.debtId = "server-d1";
    t.comment = "first";
    t.shop = ClientDebtShopRecord{"s2", std::nullopt};
    // A record with a name but no id has to survive; one set field is enough to keep it.
    t.createdBy = ClientDebtCreatedByRecord{std::nullopt, "Kim", std::nullopt, std::nullopt};
    t.createdAt = "2025-01-05";
    t.amount = 50;
    t.customer = ClientDebtTransactionCustomerRecord{"cu1", "Anna", "person", std::nullopt, std::nullopt, {"+1", "+2"}};
    t.sourceType = "order";
    t.sourceId = "o1";
    t.cashboxId = "cb";
    t.payments = {{"tp1", 30, ClientDebtPaymentTypeRecord{"cpt1", "Cash", "cash"}}, {"tp2", 20, std::nullopt}};
    d.transactions = {t, ClientDebtTransactionRecord{}};
    d.transactions[1].id = "t2";
    return d;
}

TEST_F(ClientDebtDaoTest, AnAggregateRoundTripsWithItsChildRowsInOrder) {
    const auto d = fullDebt();
    runTask(dao->put(d));
    EXPECT_EQ(runTask(dao->find("d1")), d);
    EXPECT_EQ(one("SELECT order_number_lower || '|' || customer_name_lower || '|' || shop_name_lower FROM client_debts"), "ab-12|ånna lee|main shop");

    // The light read keeps the transactions and their payments only.
    auto light = runTask(dao->getWithRepayments({"d1"}));
    ASSERT_EQ(light.size(), 1);
    auto expected = d;
    // These three lists are what getWithRepayments leaves empty. The transaction's customer itself
    // is still expected, just without its phones.
    expected.payments.clear();
    expected.contactPhones.clear();
    expected.transactions[0].customer->phoneNumbers.clear();
    EXPECT_EQ(light.front(), expected);

    // Records whose fields are all absent come back absent.
    auto bare = debt("d2");
    // A record that is present but empty leaves nothing in its columns to tell it from a missing
    // one, so it reads back as nullopt.
    bare.customer = ClientDebtCustomerRecord{};
    bare.shop = ClientDebtShopRecord{};
    bare.createdBy = ClientDebtCreatedByRecord{};
    auto t = transaction("t");
    t.customer = ClientDebtTransactionCustomerRecord{};
    t.payments = {{"p", std::nullopt, ClientDebtPaymentTypeRecord{}}};
    bare.transactions = {t};
    runTask(dao->put(bare));
    auto back = runTask(dao->find("d2"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->customer, std::nullopt);
    EXPECT_EQ(back->shop, std::nullopt);
    EXPECT_EQ(back->createdBy, std::nullopt);
    ASSERT_EQ(back->transactions.size(), 1);
    EXPECT_EQ(back->transactions[0].customer, std::nullopt);
    EXPECT_EQ(back->transactions[0].payments[0].paymentType, std::nullopt);
    // A customer without fields but with phones stays.
    t.customer->phoneNumbers = {"+7"};
    // The debt holds its own copy of t, so the changed transaction has to be assigned again.
    bare.transactions = {t};
    runTask(dao->put(bare));
    back = runTask(dao->find("d2"));
    ASSERT_TRUE(back && back->transactions[0].customer);
    EXPECT_EQ(back->transactions[0].customer->phoneNumbers, QList<QString>{"+7"});
}

TEST_F(ClientDebtDaoTest, RepeatedEntriesAreStoredOnce) {
    auto d = debt("d1");
    d.payments = {"p1", "p2", "p1"};
    d.contactPhones = {"a", "a", "b"};
    auto t1 = transaction("t1");
    // Of the two payments with id x the first is kept, while the two without an id are separate
    // payments and both stay: 1, 3, 4.
    t1.payments = {{"x", 1, std::nullopt}, {"x", 2, std::nullopt}, {std::nullopt, 3, std::nullopt}, {std::nullopt, 4, std::nullopt}};
    t1.customer = ClientDebtTransactionCustomerRecord{"c", {}, {}, {}, {}, {"1", "1", "2"}};
    auto t1Again = transaction("t1");
    t1Again.comment = "second t1";
    // Unlike payments, transactions without an id count as the same entry, so just the first of
    // these two is stored.
    auto noId1 = transaction(std::nullopt);
    noId1.comment = "first without id";
    auto noId2 = transaction(std::nullopt);
    noId2.comment = "second without id";
    d.transactions = {t1, noId1, t1Again, noId2};
    auto other = debt("d1", 999);
    // A debt with an empty or a missing id is skipped without failing the list; the count of 1 at
    // the end shows it.
    runTask(dao->addBulk({d, other, debt(""), ClientDebtSnapshot{}}));

    auto back = runTask(dao->find("d1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->amount, 100);  // the first of an id wins
    EXPECT_EQ(back->payments, (QList<QString>{"p1", "p2"}));
    EXPECT_EQ(back->contactPhones, (QList<QString>{"a", "b"}));
    ASSERT_EQ(back->transactions.size(), 2);
    EXPECT_EQ(back->transactions[0].id, "t1");
    EXPECT_EQ(back->transactions[1].comment, "first without id");
    QList<std::optional<double>> amounts;
    for (const auto& p : back->transactions[0].payments) amounts.push_back(p.amount);
    EXPECT_EQ(amounts, (QList<std::optional<double>>{1.0, 3.0, 4.0}));
    EXPECT_EQ(back->transactions[0].customer->phoneNumbers, (QList<QString>{"1", "2"}));
    EXPECT_EQ(one("SELECT count(*) FROM client_debts"), "1");
}

TEST_F(ClientDebtDaoTest, RewritingADebtLeavesNoRowOfARemovedTransaction) {
    auto d = debt("d1");
    auto t1 = transaction("t1");
    t1.payments = {{"p", 1, std::nullopt}};
    t1.customer = ClientDebtTransactionCustomerRecord{"c", {}, {}, {}, {}, {"1"}};
    // t2 repeats the payment id and the phone of t1, so rows of one transaction must neither
    // overwrite nor remove those of the other.
    auto t2 = t1;
    t2.id = "t2";
    d.transactions = {t1, t2};
    runTask(dao->put(d));
    d.transactions = {t2};
    runTask(dao->put(d));
    // UNION ALL keeps repeats, so three times t2 means exactly one row in each of the three
    // tables. A row left behind by the first write would show as t1.
    EXPECT_EQ(rows("SELECT transaction_id FROM client_debt_transactions UNION ALL SELECT transaction_id FROM client_debt_transaction_payments "
                   "UNION ALL SELECT transaction_id FROM client_debt_transaction_customer_phones"),
              (std::vector<std::string>{"t2", "t2", "t2"}));
}

TEST_F(ClientDebtDaoTest, ReadsFollowTheDistinctIdsAndSkipMissingOnes) {
    runTask(dao->addBulk({debt("a"), debt("b")}));
    struct Case {
        QStringList ids;
        QStringList expected;
    };
    // The answer follows the order of asking with repeats dropped: b, a, b and an empty id give b,
    // a. Empty and unknown ids are passed over without an error.
    const Case cases[] = {
        {{"b", "a", "b", ""}, {"b", "a"}},
        {{"zz", "a"}, {"a"}},
        {{""}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(runTask(dao->getAll(c.ids))), c.expected) << c.ids.join(',').toStdString();
        EXPECT_EQ(idsOf(runTask(dao->getWithRepayments(c.ids))), c.expected);
    }
    EXPECT_EQ(runTask(dao->find("")), std::nullopt);

    // More ids than one IN list holds.
    QList<ClientDebtSnapshot> many;
    QStringList ids;
    for (int i = 0; i < 1203; ++i) {
        ids.push_back(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')));
        auto d = debt(ids.back());
        // A different phone for each debt, so the check on the last one shows that child rows read
        // in a later batch still reach the right debt.
        d.contactPhones = {QString::number(i)};
        many.push_back(d);
    }
    ASSERT_TRUE(runTask(dao->addBulk(many)));
    const auto back = runTask(dao->getAll(ids));
    EXPECT_EQ(idsOf(back), ids);
    EXPECT_EQ(back.last().contactPhones, QList<QString>{"1202"});
    // The 1203 new debts plus a and b. Deleting by the same long list must then leave just those
    // two.
    EXPECT_EQ(runTask(dao->getIds()).size(), 1205);
    runTask(dao->deleteByIds(ids));
    EXPECT_EQ(runTask(dao->getIds()), (QSet<QString>{"a", "b"}));
}

TEST_F(ClientDebtDaoTest, CountIsPerCompany) {
    runTask(dao->addBulk({debt("a"), debt("b"), debt("c", 1, "c2")}));
    EXPECT_EQ(runTask(dao->count("c1")), 2);
    EXPECT_EQ(runTask(dao->count("c2")), 1);
    EXPECT_EQ(runTask(dao->count("none")), 0);
}

TEST_F(ClientDebtDaoTest, DeltaPagesDeleteFirstThenWriteTheLiveDebts) {
    auto withChild = debt("a");
    withChild.contactPhones = {"1"};
    runTask(dao->addBulk({withChild, debt("b"), debt("c")}));
    // Without phones, so the comparison with find also shows that the old child row of a is gone.
    auto fresh = debt("a", 7);
    // a is on both lists: it is deleted first and then written, so it remains with amount 7. In
    // the other order it would be lost. The repeated b and the empty id do no harm, and c is on
    // neither list and stays.
    EXPECT_TRUE(runTask(dao->applyDeltaPage({fresh}, {"a", "b", "b", ""})));
    EXPECT_EQ(runTask(dao->getIds()), (QSet<QString>{"a", "c"}));
    EXPECT_EQ(runTask(dao->find("a")), fresh);
    EXPECT_TRUE(runTask(dao->applyDeltaPage({}, {})));
}

TEST_F(ClientDebtDaoTest, FailedListWritesAreLoggedAndLeaveNoTrace) {
    LogCapture log;
    // The temporary connection closes at the end of this statement. Losing this table breaks a
    // write partway, and only for a debt that has a phone to store, which is why d gets one.
    RawDb(dbPath()).exec("DROP TABLE client_debt_contact_phones");
    auto d = debt("a");
    d.contactPhones = {"1"};
    // The write is held as a function so that it starts inside the loop, one at a time, and each
    // log count belongs to its own case.
    struct Case {
        const char* message;
        std::function<QCoro::Task<bool>()> write;
    };
    const Case cases[] = {
        {"add client debts error", [&] { return dao->addBulk({d}); }},
        {"import client debts error", [&] { return dao->importAll({d}); }},
        {"apply client debts page error", [&] { return dao->applyDeltaPage({d}, {"x"}); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(runTask(c.write())) << c.message;
        EXPECT_EQ(log.count("ERROR", c.message), 1) << log.all().join('\n').toStdString();
    }
    // No row in the main table although the failure came from a child table: the write is undone
    // as a whole.
    EXPECT_EQ(one("SELECT count(*) FROM client_debts"), "0");
    // An empty list succeeds even with the table gone, while put has no bool to answer with and
    // lets the error through.
    EXPECT_TRUE(runTask(dao->addBulk({})));
    EXPECT_THROW(runTask(dao->put(d)), std::exception);
}

TEST_F(ClientDebtDaoTest, ChangeIdMovesEveryChildRowAndReplacesTheCustomer) {
    auto d = fullDebt();
    runTask(dao->put(d));
    const ClientDebtCustomerRecord newcomer{"cu9", "New One", "New", "One"};
    EXPECT_TRUE(runTask(dao->changeId("d1", "d9", newcomer)));
    EXPECT_EQ(runTask(dao->find("d1")), std::nullopt);
    // Only the id and the debt's customer may differ. The transaction keeps its own customer cu1
    // and its debtId "server-d1".
    auto expected = d;
    expected.id = "d9";
    expected.customer = newcomer;
    EXPECT_EQ(runTask(dao->find("d9")), expected);
    // Collects the debt id from all five child tables; a table forgotten by changeId would add d1
    // to the result.
    EXPECT_EQ(rows("SELECT DISTINCT debt_id FROM (SELECT debt_id FROM client_debt_payment_ids UNION ALL SELECT debt_id FROM "
                   "client_debt_contact_phones UNION ALL SELECT debt_id FROM client_debt_transactions UNION ALL SELECT debt_id FROM "
                   "client_debt_transaction_payments UNION ALL SELECT debt_id FROM client_debt_transaction_customer_phones)"),
              std::vector<std::string>{"d9"});
    // The lower-case column must follow the new name, or a search would still find the debt under
    // the old one.
    EXPECT_EQ(one("SELECT customer_name_lower FROM client_debts"), "new one");

    // The same id only replaces the customer; an unknown id changes nothing.
    EXPECT_TRUE(runTask(dao->changeId("d9", "d9", ClientDebtCustomerRecord{"cu1", {}, {}, {}})));
    EXPECT_EQ(runTask(dao->find("d9"))->customer, (ClientDebtCustomerRecord{"cu1", {}, {}, {}}));
    EXPECT_EQ(runTask(dao->find("d9"))->transactions, d.transactions);
    EXPECT_FALSE(runTask(dao->changeId("nope", "d10", newcomer)));
    EXPECT_EQ(runTask(dao->getIds()), QSet<QString>{"d9"});
}

TEST_F(ClientDebtDaoTest, ReassignCustomerRewritesOnlyTheDebtColumns) {
    auto d = fullDebt();
    auto other = debt("d2");
    other.customer = ClientDebtCustomerRecord{"cu2", "Other", {}, {}};
    runTask(dao->addBulk({d, other}));
    runTask(dao->reassignCustomer("cu1", ClientDebtCustomerRecord{"srv1", "Server NAME", std::nullopt, "Last"}));
    // The new record replaces the old one field by field and is not merged with it: the first name
    // was set before and is NULL now. d2 belongs to cu2 and is untouched.
    EXPECT_EQ(rows("SELECT id, customer_id, customer_name, customer_name_lower, ifnull(customer_first_name, 'NULL'), customer_last_name FROM "
                   "client_debts ORDER BY id"),
              (std::vector<std::string>{"d1|srv1|Server NAME|server name|NULL|Last", "d2|cu2|Other|other|NULL|NULL"}));
    // The transaction's customer is a copy of its own and keeps the old id and name.
    EXPECT_EQ(one("SELECT customer_id || '|' || customer_name FROM client_debt_transactions WHERE transaction_id = 't1'"), "cu1|Anna");
    // Assigning a record with no fields takes the customer off the debt.
    runTask(dao->reassignCustomer("cu2", ClientDebtCustomerRecord{}));
    EXPECT_EQ(runTask(dao->find("d2"))->customer, std::nullopt);
}

TEST_F(ClientDebtDaoTest, DeleteByOrderIdAnswersWhatItRemoved) {
    auto a = debt("a");
    a.orderId = "o1";
    a.transactions = {transaction("t")};
    auto b = debt("b");
    b.orderId = "o1";
    auto c = debt("c");
    c.orderId = "o2";
    runTask(dao->addBulk({a, b, c}));
    auto removed = runTask(dao->deleteByOrderId("o1"));
    // The test relies on which ids are returned, not on their order.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (QStringList{"a", "b"}));
    // Nothing is left for that order, so a repeated call answers with an empty list and not an
    // error.
    EXPECT_EQ(runTask(dao->deleteByOrderId("o1")), QStringList{});
    EXPECT_EQ(runTask(dao->getIds()), QSet<QString>{"c"});
    EXPECT_EQ(one("SELECT count(*) FROM client_debt_transactions"), "0");

    runTask(dao->clear());
    EXPECT_EQ(one("SELECT count(*) FROM client_debts"), "0");
}

TEST_F(ClientDebtDaoTest, ChangesFireForDebtTablesAndOrders) {
    QList<QSet<QString>> seen;
    auto sub = dao->watchChanges().listen([&](const QSet<QString>& t) { seen.push_back(t); });
    auto d = debt("a");
    d.contactPhones = {"1"};
    runTask(dao->put(d));
    // Notices reach listeners through the event loop, after the write's task has finished.
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // Each notice is a set of table names. The write touched a debt and a phone, so the last
    // notice must name both tables.
    EXPECT_TRUE(seen.last().contains("client_debts"));
    EXPECT_TRUE(seen.last().contains("client_debt_contact_phones"));
    seen.clear();
    // Marks the table as written without changing a row, which is enough for a notice; the DAO
    // listens to orders as well as to its own tables.
    onDb(*db, [](sql::Session& s) { s.noteWrite("orders"); });
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // A task that writes nothing must add no notice, so the count stays at one.
    runTask(db->run([](sql::Session&) {}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first(), QSet<QString>{"orders"});
}

}  // namespace
}  // namespace tovix::test
