// The customers list through its search index and kept counts against the plain reading of the
// tables: two files get the same random customers and the same writes (bulk puts, deletions,
// child rows and columns written by hand), one with the index and one without it, and every
// random query's total, pages and the counters must agree.

#include "core/database/database_fixture.h"

#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/session.h"

#include <QDate>

#include <algorithm>
#include <random>

namespace tovix::customers_list::index_tests {

using test::runTask;

// Both test cases draw data through one generator, so the order of calls to the helpers decides
// what gets stored and asked. An extra draw anywhere shifts everything after it. Expected results
// are never computed here: the file without the index is the reference, and the test only compares
// the two answers.
class CustomersListIndexTest : public test::TempDirTest {
protected:
    void SetUp() override {
        indexed = runTask(TovixSqliteDatabase::openFile(tempPath(QStringLiteral("indexed.sqlite")), true));
        plain = runTask(TovixSqliteDatabase::openFile(tempPath(QStringLiteral("plain.sqlite")), true));
        // Both files are opened the same way, so the second one also starts with the index and has
        // to lose it here. The two checks below prove the difference; without them the comparison
        // could pass by reading the same path twice.
        runTask(plain->run([](sql::Session& s) { sql::customer_index::drop(s); }));
        ASSERT_TRUE(runTask(indexed->run([](sql::Session& s) { return sql::customer_index::ready(s); })));
        ASSERT_FALSE(runTask(plain->run([](sql::Session& s) { return sql::customer_index::ready(s); })));
    }
    // Runs on a half-built fixture too: a null pointer skips the close, and reset leaves null
    // behind, so a second call does nothing. The random test calls it by hand between its two
    // passes, before it removes the files.
    void TearDown() override {
        for (auto* db : {&indexed, &plain}) {
            if (*db) runTask((*db)->close());
            db->reset();
        }
    }

    // Runs the same callable on the indexed file, then on the plain one. The callable is invoked
    // twice, so random values must be drawn before it and captured; a draw inside it would write
    // different rows to the two files.
    template <class F>
    void onBoth(F fn) {
        for (auto* db : {indexed.get(), plain.get()}) runTask(db->run(fn));
    }
    void putBoth(const QList<CustomerSnapshot>& page) {
        for (auto* db : {indexed.get(), plain.get()}) ASSERT_TRUE(runTask(CustomerDao(*db).addBulk(page)));
    }

    // These three helpers take a plain modulo of the generator's output, which the standard fixes,
    // while the std distributions may differ between libraries. The list given to pick must not be
    // empty, as it is the divisor.
    QString pick(const QStringList& from) { return from.at(int(rng() % quint32(from.size()))); }
    // With 0 this never holds and with 100 it holds each time, since the draw lies in 0..99.
    bool chance(int percent) { return int(rng() % 100) < percent; }
    // Gives 0..n-1, with n itself excluded; n must be above zero.
    int upTo(int n) { return int(rng() % quint32(n)); }

    QString randomDigits(int length) {
        QString out;
        for (int i = 0; i < length; ++i) out += QChar('0' + upTo(10));
        return out;
    }

    // Builds a customer whose optional fields are sometimes unset, sometimes empty and sometimes
    // odd, because those are the values on which an index and a direct reading can part.
    CustomerSnapshot randomCustomer(const QString& id) {
        // The names mix Cyrillic and Latin in several cases, the LIKE wildcards % and _, quotes,
        // one- and two-letter names, and a letter whose lower case takes more characters than the
        // letter itself.
        static const QStringList first{"Алишер", "АЛИЯ", "ali", "Ali", "Olga", "Ольга", "o'Neil", "50%_off", "a_b%c", "Zarina", "ЁЛКА",
                                       "İpek", "Jasur", "\"Quoted\"", "X", "Ab"};
        static const QStringList last{"Aliyev", "алиева", "Karimov", "Ёлкин", "Saidov", "100%", "d'Arc", "", "__", "Nazarov"};
        CustomerSnapshot c;
        c.id = id;
        // With otherCompanyPercent at 0 this is chance(100), so each customer is of c1; at 15
        // about one in seven goes to c2.
        c.companyId = chance(100 - otherCompanyPercent) ? QStringLiteral("c1") : QStringLiteral("c2");
        if (chance(90)) c.firstName = pick(first);
        if (chance(80)) c.lastName = pick(last);
        if (chance(20)) c.middleName = pick(first);
        // Puts a zero character inside the name, even where there was no name. SQLite functions
        // such as length() stop at the first one, so text behind it is easily lost. The words
        // "tail" and "77" in randomWord look for just that text.
        if (chance(5)) c.firstName = c.firstName.value_or(QString()) + QChar(0) + QStringLiteral("tail");
        if (chance(70)) c.externalId = pick({"EXT-", "ext-", "Ab_", "%", "9"}) + randomDigits(upTo(6));
        if (chance(85)) {
            QList<QString> phones;
            // Counting down from 0..2 to zero gives one to three phones; the cards below get one
            // or two in the same way.
            for (int i = upTo(3); i >= 0; --i) {
                // Written plain, with the usual separators, or with other characters between the
                // digits (which the index leaves to the conditions).
                if (chance(50)) phones.push_back(QStringLiteral("99890") + randomDigits(7));
                else if (chance(70)) phones.push_back(QStringLiteral("+7 (9%1) %2-%3").arg(randomDigits(2), randomDigits(3), randomDigits(2)));
                else phones.push_back(QStringLiteral("8·9%1 %2 ext.%3").arg(randomDigits(2), randomDigits(3), randomDigits(2)));
            }
            c.phoneNumbers = phones;
        }
        if (chance(70)) {
            QList<CustomerCardRecord> cards;
            for (int i = upTo(2); i >= 0; --i) {
                std::optional<QString> code;
                if (chance(90)) code = pick({"CARD", "card", "TG", "q'", "%_", "Кар"}) + randomDigits(1 + upTo(5));
                if (chance(3)) code = code.value_or(QString()) + QChar(0) + QStringLiteral("77");
                // Card ids start again at k0 for each customer, so two customers can hold the same
                // card id. The hand-written move of a card in randomRounds relies on this.
                cards.push_back({QStringLiteral("k%1").arg(i), QStringLiteral("Gold"), code, chance(80)});
            }
            c.cards = cards;
        }
        if (chance(60)) {
            QList<CustomerGroupRecord> groups;
            // Each of the four is taken with a chance of 35%, so the list can also be set and
            // empty, which differs from a customer whose groups are unset.
            for (int g = 1; g <= 4; ++g) {
                if (chance(35)) groups.push_back({QStringLiteral("g%1").arg(g), QStringLiteral("G%1").arg(g), g % 2 ? "group" : "tag"});
            }
            c.groups = groups;
        }
        if (chance(70)) c.registeredShop = CustomerRegisteredShopRecord{pick({"s1", "s2"}), QStringLiteral("Shop")};
        if (chance(80)) c.gender = pick({"MALE", "FEMALE", "male", ""});
        if (chance(80)) c.purchaseAmount = double(upTo(5000));
        // Offsets 0..519 run from 2024-01-01 to 2025-06-03, a span that covers the cutoffs the
        // queries and counters use.
        const QDate day = QDate(2024, 1, 1).addDays(upTo(520));
        // About one in ten of the dates given is no proper ISO date: text, an empty string, or a
        // month and day without leading zeros. Both readings must treat these alike in the
        // birthday counters.
        if (chance(85)) c.dateOfBirth = chance(90) ? QDate(1950 + upTo(50), 1, 1).addDays(upTo(366)).toString(Qt::ISODate) : pick({"garbage-xx", "", "1990-2-3"});
        if (chance(85)) {
            c.lastPurchaseDate = chance(85) ? day.toString(Qt::ISODate) + QStringLiteral(" %1:00:00").arg(upTo(24), 2, 10, QLatin1Char('0'))
                                            : pick({"", "soon", "2024-06-01"});
        }
        c.createdAt = day.addDays(-upTo(300)).toString(Qt::ISODate) + QStringLiteral(" 09:%1:00").arg(upTo(60), 2, 10, QLatin1Char('0'));
        // Zero is written as well as a real time, so that a set but zero deletion mark is compared
        // too.
        if (chance(10)) c.deletedAt = chance(70) ? qint64(1700000000000) : qint64(0);
        return c;
    }

    // A word from what is stored: a piece of a name, an external id, phone digits or a card
    // code, in its case or another, or a short or special text.
    QString randomWord(const CustomerSnapshot& c) {
        // Cuts one to six characters from a random place, clipped at the end: "Karimov" from 5
        // with length 4 gives "ov". An empty text must leave early, since upTo(0) would divide by
        // zero.
        const auto piece = [&](const QString& text) {
            if (text.isEmpty()) return QStringLiteral("ali");
            const int from = upTo(int(text.size()));
            return text.mid(from, 1 + upTo(6));
        };
        QString word;
        switch (upTo(8)) {
        // The two names are joined without a space, so a piece can run from the end of one into
        // the start of the other, which also produces words stored in neither.
        case 0: word = piece(c.firstName.value_or(QString()) + c.lastName.value_or(QString())); break;
        case 1: word = piece(c.externalId.value_or(QString())); break;
        case 2: word = piece(c.phoneNumbers && !c.phoneNumbers->isEmpty() ? c.phoneNumbers->first() : QString()); break;
        case 3: word = piece(c.cards && !c.cards->isEmpty() ? c.cards->first().code.value_or(QString()) : QString()); break;
        case 4: word = pick({"%", "_", "'", "\"", "%_o", "9", "90", "ё", "Ал", "ali", "ALI", "aliyev", "Кар", "tail", "77"}); break;
        default: word = piece(c.lastName.value_or(QStringLiteral("aliyev"))); break;
        }
        // A query word holds no blanks, so a phone piece such as "1) 23" becomes "1)23". Removing
        // blanks and zero characters can leave nothing, hence the stand-by letter after it.
        word = word.simplified().remove(QLatin1Char(' '));
        if (word.contains(QChar(0))) word.remove(QChar(0));
        if (word.isEmpty()) word = QStringLiteral("a");
        if (chance(20)) word = word.toUpper();
        return word;
    }

    // Takes zero to three words, each from a customer drawn anew, so several words together may
    // well match nobody. The list passed in must not be empty.
    CustomerListQuery randomQuery(const QList<CustomerSnapshot>& stored) {
        CustomerListQuery q;
        // No customer is ever stored under c3, so this also compares lists that must be empty.
        q.companyId = chance(85) ? QStringLiteral("c1") : pick({"c2", "c3"});
        const int words = upTo(4);
        for (int i = 0; i < words; ++i) q.words.push_back(randomWord(stored.at(upTo(int(stored.size())))));
        if (chance(25)) {
            if (chance(50)) q.groupIds = {pick({"g1", "g2", "g3", "g4"})};
            if (chance(40)) q.registeredShopIds = {pick({"s1", "s2"})};
            if (chance(30)) q.gender = chance(50) ? CustomerListGender::male : CustomerListGender::unspecified;
            if (chance(30)) q.purchaseAmountFrom = double(upTo(2500));
            if (chance(20)) q.noPurchaseSince = QStringLiteral("2024-09-01 00:00:00");
        }
        return q;
    }

    // Totals, the first page, the next one and a deep one must be the plain reading's.
    void expectSameLists(const QList<CustomerSnapshot>& stored, int queries, const std::string& round) {
        for (int i = 0; i < queries; ++i) {
            const CustomerListQuery q = randomQuery(stored);
            const std::string name = round + ", words \"" + q.words.join(QLatin1Char('|')).toStdString() + "\" of " + q.companyId.toStdString() +
                                     (q.groupIds.isEmpty() && q.registeredShopIds.isEmpty() && !q.gender && !q.purchaseAmountFrom && !q.noPurchaseSince
                                          ? ""
                                          : " with filters");
            // Pairs of page size and offset: rows 1 to 10, 8 to 14 and 61 to 65. With 60 matches
            // or fewer the last page is empty in both files.
            for (const auto& [size, offset] : {std::pair{10, 0}, {7, 7}, {5, 60}}) {
                const auto fast = runTask(CustomerListDao(*indexed).searchPage(q, size, offset));
                const auto slow = runTask(CustomerListDao(*plain).searchPage(q, size, offset));
                ASSERT_EQ(fast.total, slow.total) << name;
                // The ids are compared in order, so rows that sort equal must also come out in the
                // same order from both readings.
                ASSERT_EQ(test_ids(fast), test_ids(slow)) << name << ", offset " << offset;
            }
        }
        for (const QString monthDay : {"01-01", "02-29", "06-15", "12-31"}) {
            // The 15 September cutoff falls one hour after the purchase time randomRounds writes
            // by hand, so the hour within the day has to count. The bare date and the empty text
            // check cutoffs without a time.
            for (const QString cutoff : {"2024-03-10 12:00:00", "2024-06-01", "2025-01-01 00:00:00", "2024-09-15 07:00:00", ""}) {
                const auto fast = runTask(CustomerListDao(*indexed).readCounters(monthDay, "c1", cutoff, cutoff));
                const auto slow = runTask(CustomerListDao(*plain).readCounters(monthDay, "c1", cutoff, cutoff));
                ASSERT_EQ(fast, slow) << round << ", counters at " << monthDay.toStdString() << " / " << cutoff.toStdString();
            }
        }
    }
    void randomRounds();
    static QStringList test_ids(const CustomerListPage& page) {
        QStringList out;
        for (const auto& c : page.customers) out.push_back(c.id.value_or(QStringLiteral("-")));
        return out;
    }

    // A fixed seed repeats a failure on the next run. GoogleTest builds a new fixture for each
    // test, so each starts from this seed, while the second pass inside the random test goes on
    // with the sequence.
    std::mt19937 rng{20261216};
    // Where every live customer is the company's the index decides the words it serves; with
    // another company's customers it only narrows.
    int otherCompanyPercent = 15;
    std::shared_ptr<TovixSqliteDatabase> indexed;
    std::shared_ptr<TovixSqliteDatabase> plain;
};

TEST_F(CustomersListIndexTest, RandomQueriesAgreeWithThePlainReadingThroughEveryKindOfWrite) {
    for (const int other : {0, 15}) {
        SCOPED_TRACE(other ? "two companies" : "one company");
        otherCompanyPercent = other;
        // The first pass uses the files the framework's own SetUp opened. The second needs empty
        // ones, so the databases are closed, their files removed and both opened anew.
        if (other) {
            TearDown();
            for (const char* file : {"indexed.sqlite", "plain.sqlite"}) {
                // SQLite keeps its write-ahead log and shared memory beside the database under
                // these endings; they must go with it, or they would lie next to a new file they
                // do not belong to.
                for (const char* tail : {"", "-wal", "-shm"}) QFile::remove(tempPath(QString::fromLatin1(file) + QString::fromLatin1(tail)));
            }
            SetUp();
        }
        randomRounds();
    }
}

void CustomersListIndexTest::randomRounds() {
    // Follows the bulk puts and deletions only to supply words and ids. Columns changed by hand
    // below are not copied back, which does no harm, as results are checked against the plain
    // file.
    QList<CustomerSnapshot> stored;
    for (int i = 0; i < 450; ++i) stored.push_back(randomCustomer(QStringLiteral("id%1").arg(i, 4, 10, QLatin1Char('0'))));
    putBoth(stored);
    expectSameLists(stored, 150, "first load");

    for (int round = 1; round <= 6; ++round) {
        const std::string name = "round " + std::to_string(round);
        // Bulk puts of changed and new customers.
        QList<CustomerSnapshot> page;
        for (int i = 0; i < 40; ++i) {
            // Ten places past the end stand for new customers: with 450 stored, a draw of 450..459
            // appends and a lower one rewrites. The same place can be drawn twice, putting one id
            // twice into the page; stored then keeps the later one.
            const int at = upTo(int(stored.size()) + 10);
            auto c = randomCustomer(at < stored.size() ? *stored.at(at).id : QStringLiteral("new%1-%2").arg(round).arg(i));
            if (at < stored.size()) stored[at] = c;
            else stored.push_back(c);
            page.push_back(c);
        }
        putBoth(page);
        // Deletions, and single columns and child rows written outside the bulk write.
        QStringList doomed;
        for (int i = 0; i < 6; ++i) doomed.push_back(*stored.at(upTo(int(stored.size()))).id);
        for (auto* db : {indexed.get(), plain.get()}) runTask(CustomerDao(*db).deleteByIds(doomed));
        stored.erase(std::remove_if(stored.begin(), stored.end(), [&](const CustomerSnapshot& c) { return doomed.contains(*c.id); }), stored.end());
        // Drawn after the deletions, so both rows still exist. The two may be the same customer,
        // in which case the statements below follow one another on one row.
        const QString a = *stored.at(upTo(int(stored.size()))).id;
        const QString b = *stored.at(upTo(int(stored.size()))).id;
        const QString code = QStringLiteral("ZQ%1").arg(round);
        const QString otherCompany = otherCompanyPercent ? QStringLiteral("c2") : QStringLiteral("c1");
        onBoth([a, b, code, round, otherCompany](sql::Session& s) {
            s.execute("UPDATE customers SET external_id = ?, deleted_at = ? WHERE id = ?", QStringLiteral("R%1xyz").arg(round), qint64(round % 2), a);
            // Moves the customer between companies, or rewrites the same company in the
            // one-company pass. The birthday and the purchase time are ones that the counters in
            // expectSameLists ask about.
            s.execute("UPDATE customers SET company_id = CASE company_id WHEN 'c1' THEN ? ELSE 'c1' END, date_of_birth = '1990-06-15', "
                      "last_purchase_date = '2024-09-15 06:00:00' WHERE id = ?",
                      otherCompany, b);
            s.execute("INSERT OR REPLACE INTO customer_phone_numbers (customer_id, phone_number) VALUES (?, ?)", a, QStringLiteral("555%1321").arg(round));
            s.execute("DELETE FROM customer_phone_numbers WHERE customer_id = ?", b);
            s.execute("UPDATE customer_cards SET code = ? WHERE customer_id = ?", code, b);
            // A moved card replaces the one of the same id there.
            s.execute("UPDATE OR REPLACE customer_cards SET customer_id = ? WHERE customer_id = ? AND card_id = 'k0'", a, b);
        });
        expectSameLists(stored, 80, name);
    }
}

// A damaged index or wrong counts are built again at the next open; clearing the customers
// leaves the index there and empty.
TEST_F(CustomersListIndexTest, TheNextOpenRepairsTheIndexAndClearingEmptiesIt) {
    QList<CustomerSnapshot> stored;
    for (int i = 0; i < 120; ++i) stored.push_back(randomCustomer(QStringLiteral("id%1").arg(i, 4, 10, QLatin1Char('0'))));
    putBoth(stored);
    // Each statement spoils another part: missing day rows, wrong counts, a batch left open, a
    // missing trigger, missing search rows, an emptied column and a missing SQL index. They run in
    // turn on one file, so each starts from what the previous repair left.
    const std::vector<std::string> damages{
        "DELETE FROM search_index_customer_days WHERE kind = 0 AND day IN (SELECT day FROM search_index_customer_days WHERE kind = 0 LIMIT 3)",
        "UPDATE search_index_customer_days SET n = n + 1 WHERE kind = 1",
        "INSERT INTO search_index_customer_batch (open) VALUES (1)",
        "DROP TRIGGER search_index_customer_cards_after_update",
        "DELETE FROM search_index_customers WHERE rowid IN (SELECT rowid FROM customers LIMIT 5)",
        "UPDATE search_index_customers SET scope = NULL",
        "DROP INDEX search_index_customer_bought",
    };
    for (const auto& damage : damages) {
        runTask(indexed->close());
        indexed.reset();
        {
            // The connection lives in its own block, so it is closed before the database is opened
            // again, and the damage is done while the application's own connection is shut.
            test::RawDb raw(tempPath(QStringLiteral("indexed.sqlite")));
            ASSERT_EQ(raw.exec(damage), "") << damage;
        }
        indexed = runTask(TovixSqliteDatabase::openFile(tempPath(QStringLiteral("indexed.sqlite")), true));
        // Being ready right after opening shows that the repair belongs to the open itself. The
        // lists are compared as well, because the plain file was never damaged and still holds the
        // right answers.
        ASSERT_TRUE(runTask(indexed->run([](sql::Session& s) { return sql::customer_index::ready(s); }))) << damage;
        expectSameLists(stored, 25, damage);
    }

    runTask(CustomerDao(*indexed).clear());
    EXPECT_TRUE(runTask(indexed->run([](sql::Session& s) { return sql::customer_index::ready(s); })));
    CustomerListQuery q;
    q.companyId = QStringLiteral("c1");
    q.words = {QStringLiteral("ali")};
    EXPECT_EQ(runTask(CustomerListDao(*indexed).searchPage(q, 10, 0)).total, 0);
    // The first put shows that a cleared index takes writes again. The plain file still has its
    // old customers then, so nothing is compared until both are cleared and filled with the same
    // two.
    putBoth({stored.at(0), stored.at(1)});
    runTask(CustomerDao(*plain).clear());
    runTask(CustomerDao(*indexed).clear());
    putBoth({stored.at(0), stored.at(1)});
    expectSameLists({stored.at(0), stored.at(1)}, 25, "after clearing");
}

}  // namespace tovix::customers_list::index_tests
