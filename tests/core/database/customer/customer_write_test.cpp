#include "customer_fixture.h"

#include "support/log_capture.h"

#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/session.h"

namespace tovix::test {
namespace {

TEST_F(CustomerDaoTest, AnAggregateRoundTripsWithItsListsAndPresenceFlags) {
    CustomerSnapshot full = customer("a", "Ann", {"+998 90", "+998 91", "+998 90"});
    full.lastName = "Lee";
    full.registeredShop = CustomerRegisteredShopRecord{"s1", "Main"};
    full.channel = CustomerChannelRecord{"ch", "c1", "Web"};
    full.cards = QList<CustomerCardRecord>{{"k1", "Gold", "111", true}, {"k1", "Dup", "222", false}, {std::nullopt, "n1", "3", {}}, {std::nullopt, "n2", "4", {}}};
    full.groups = QList<CustomerGroupRecord>{{"g1", "VIP", "static"}, {"", "nameless", {}}, {"g1", "dup", {}}};
    full.balance = 12.5;
    full.deletedAt = 0;
    full.localRevision = 4;
    runTask(dao->put(full));

    auto expected = full;
    expected.phoneNumbers = QList<QString>{"+998 90", "+998 91"};
    expected.cards = QList<CustomerCardRecord>{{"k1", "Gold", "111", true}, {std::nullopt, "n1", "3", {}}, {std::nullopt, "n2", "4", {}}};
    expected.groups = QList<CustomerGroupRecord>{{"g1", "VIP", "static"}};
    EXPECT_EQ(runTask(dao->find("a")), expected);

    // Absent lists remove the stored rows and read back absent; empty ones read back empty.
    CustomerSnapshot bare = customer("a");
    bare.phoneNumbers.reset();
    bare.groups = QList<CustomerGroupRecord>{};
    runTask(dao->put(bare));
    auto back = runTask(dao->find("a"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->phoneNumbers, std::nullopt);
    EXPECT_EQ(back->cards, std::nullopt);
    EXPECT_EQ(back->groups, std::nullopt);
    EXPECT_EQ(back->registeredShop, std::nullopt);
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM customer_phone_numbers) + (SELECT count(*) FROM customer_cards)"), "0");
    bare.phoneNumbers = QList<QString>{};
    bare.cards = QList<CustomerCardRecord>{};
    runTask(dao->put(bare));
    back = runTask(dao->find("a"));
    EXPECT_EQ(back->phoneNumbers, QList<QString>{});
    EXPECT_EQ(back->cards, QList<CustomerCardRecord>{});
}

TEST_F(CustomerDaoTest, TheSearchCopiesAreBuiltFromTheNameParts) {
    struct Case {
        std::optional<QString> first, last, middle, lastUpdate;
        const char* lower;
    };
    const Case cases[] = {
        {"  Ann ", std::nullopt, "MARIA", "2024-01-01", "ann maria"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
        {"Анна", "Иванова", std::nullopt, std::nullopt, "анна иванова"},
        {"", "  ", "Öz", std::nullopt, "öz"},
    };
    int i = 0;
    for (const auto& c : cases) {
        auto s = customer(QString::number(i++));
        s.firstName = c.first;
        s.lastName = c.last;
        s.middleName = c.middle;
        s.lastUpdateDate = c.lastUpdate;
        runTask(dao->put(s));
        EXPECT_EQ(QString::fromStdString(one(QStringLiteral("SELECT search_text_lower || '|' || name_lower FROM customers WHERE id = '%1'")
                                                 .arg(*s.id)
                                                 .toStdString())),
                  QString::fromUtf8(c.lower) + "|" + QString::fromUtf8(c.lower));
    }
    // Rows written by older builds are rebuilt by the re-pull's back-fill.
    RawDb(dbPath()).exec("UPDATE customers SET search_text_lower = 'ann 2024-01-01', name_lower = ''");
    runTask(dao->fillNameLower());
    EXPECT_EQ(one("SELECT search_text_lower || '|' || name_lower FROM customers WHERE id = '0'"), "ann maria|ann maria");
}

TEST_F(CustomerDaoTest, OneWriteKeepsTheFirstOfAnIdAndSkipsSnapshotsWithoutOne) {
    CustomerSnapshot noId;
    noId.firstName = "ghost";
    auto empty = customer("");
    EXPECT_TRUE(runTask(dao->importAll({customer("a", "First"), noId, empty, customer("a", "Second")})));
    EXPECT_EQ(runTask(dao->count()), 1);
    EXPECT_EQ(runTask(dao->find("a"))->firstName, QString("First"));
    EXPECT_TRUE(runTask(dao->importAll({})));
}

TEST_F(CustomerDaoTest, ServerMergeKeepsLocalBookkeepingAndInFlightEdits) {
    const qint64 now = 5000;
    CustomerSnapshot server = customer("a", "Server", {"1"});
    server.cards = QList<CustomerCardRecord>{{"k", "server card", {}, {}}};
    // No local row: stamped now, not offline, revision 0.
    auto fresh = CustomerDao::mergeFromServer(false, std::nullopt, server, now);
    EXPECT_EQ(fresh.serverConfirmedAtMs, now);
    EXPECT_FALSE(fresh.createdOffline);
    EXPECT_EQ(fresh.localRevision, 0);

    CustomerSnapshot local = customer("a", "Local", {"2"});
    local.serverConfirmedAtMs = 100;
    local.createdOffline = true;
    local.localRevision = 3;
    local.groups = QList<CustomerGroupRecord>{{"g", "local group", {}}};
    auto over = CustomerDao::mergeFromServer(false, local, server, now);
    EXPECT_EQ(over.firstName, QString("Server"));
    EXPECT_EQ(over.serverConfirmedAtMs, 100);
    EXPECT_TRUE(over.createdOffline);
    EXPECT_EQ(over.localRevision, 3);

    auto pending = CustomerDao::mergeFromServer(true, local, server, now);
    EXPECT_EQ(pending.firstName, QString("Local"));
    EXPECT_EQ(pending.phoneNumbers, QList<QString>{"2"});
    EXPECT_EQ(pending.cards, server.cards);
    EXPECT_EQ(pending.groups, local.groups);  // the server sent no groups
}

TEST_F(CustomerDaoTest, PagesSparePendingCustomersFromChangesAndDeletion) {
    runTask(dao->importAll({customer("pending", "Mine"), customer("plain", "Old"), customer("gone")}));
    dao->pendingMutationsAmong = [](sql::Session&, const QSet<QString>& ids) { return ids & QSet<QString>{"pending"}; };
    EXPECT_TRUE(runTask(dao->addBulk({customer("pending", "Theirs"), customer("plain", "New"), customer("new")})));
    EXPECT_EQ(runTask(dao->find("pending"))->firstName, QString("Mine"));
    EXPECT_EQ(runTask(dao->find("plain"))->firstName, QString("New"));
    EXPECT_TRUE(runTask(dao->find("new"))->serverConfirmedAtMs.has_value());

    const auto deleted = runTask(dao->applyDeltaPage({customer("gone", "Back")}, {"pending", "gone", "plain", "", "plain"}));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(*deleted, (QSet<QString>{"gone", "plain"}));
    EXPECT_EQ(runTask(dao->getIds()), (QSet<QString>{"pending", "gone", "new"}));  // the page's copy of "gone" is stored
    EXPECT_EQ(runTask(dao->applyDeltaPage({}, {})), QSet<QString>{});
}

// A server page is merged in place: a stored customer keeps its own bookkeeping, the page's
// first copy of a repeated id is the one written, and rows without an id are left out.
TEST_F(CustomerDaoTest, AServerPageMergedInPlaceKeepsTheStoredBookkeepingAndTheFirstOfAnId) {
    auto stored = customer("kept", "Old", {"1"});
    stored.createdOffline = true;
    stored.localRevision = 4;
    stored.serverConfirmedAtMs = 77;
    runTask(dao->put(stored));
    CustomerSnapshot noId;
    noId.firstName = "ghost";
    EXPECT_TRUE(runTask(dao->addBulk({customer("kept", "New", {"2"}), customer("twice", "First"), noId, customer("twice", "Second")})));
    const auto kept = runTask(dao->find("kept"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->firstName, QString("New"));
    EXPECT_EQ(kept->phoneNumbers, QList<QString>{"2"});
    EXPECT_TRUE(kept->createdOffline);
    EXPECT_EQ(kept->localRevision, 4);
    EXPECT_EQ(kept->serverConfirmedAtMs, 77);
    EXPECT_EQ(runTask(dao->find("twice"))->firstName, QString("First"));
    EXPECT_EQ(runTask(dao->count()), 2);
}

TEST_F(CustomerDaoTest, TheQueueAnswersWhichCustomersArePending) {
    RawDb(dbPath()).exec("INSERT INTO outbound_operations (deduplication_key, operation_id, kind, entity_id, status) VALUES "
                         "('1', 'o1', 'customerCreate', 'a', 'retryWait'), ('2', 'o2', 'customerCreate', 'b', 'succeeded'),"
                         " ('3', 'o3', 'orderCreate', 'c', 'pending')");
    const auto pending = onDb(*db, [](sql::Session& s) { return CustomerDao::queuedCreates()(s, {"a", "b", "c", "d"}); });
    EXPECT_EQ(pending, QSet<QString>{"a"});
    runTask(dao->importAll({customer("a"), customer("b")}));
    runTask(dao->fillCreatedOffline());
    EXPECT_EQ(one("SELECT group_concat(id) FROM customers WHERE created_offline = 1"), "a,b");
}

TEST_F(CustomerDaoTest, APageThatFailsIsLoggedAndLeavesNothing) {
    LogCapture log;
    RawDb(dbPath()).exec("CREATE TRIGGER refuse AFTER INSERT ON customers WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(runTask(dao->addBulk({customer("ok"), customer("bad")})));
    EXPECT_EQ(runTask(dao->applyDeltaPage({customer("bad")}, {})), std::nullopt);
    EXPECT_FALSE(runTask(dao->importAll({customer("bad")})));
    EXPECT_EQ(runTask(dao->count()), 0);
    EXPECT_EQ(log.count("ERROR", "add customer error"), 1);
    EXPECT_EQ(log.count("ERROR", "apply customer page error"), 1);
    EXPECT_EQ(log.count("ERROR", "import customer error"), 1);
}

TEST_F(CustomerDaoTest, SmallReadsAndDeletes) {
    auto offline = customer("off");
    offline.createdOffline = true;
    auto offlineDeleted = customer("offDel");
    offlineDeleted.createdOffline = true;
    offlineDeleted.deletedAt = 17;
    auto offlineOther = customer("offOther");
    offlineOther.createdOffline = true;
    offlineOther.companyId = "c2";
    runTask(dao->importAll({offline, offlineDeleted, offlineOther, customer("keep", "", {"1"})}));
    EXPECT_EQ(runTask(dao->getCreatedOfflineIds("c1")), QStringList{"off"});
    EXPECT_EQ(runTask(dao->get(QString())), std::nullopt);
    EXPECT_EQ(runTask(dao->get(std::nullopt)), std::nullopt);
    EXPECT_EQ(runTask(dao->putExternalId("off", QString("N-1"))), 1);
    EXPECT_EQ(runTask(dao->putExternalId("unknown", QString("N-2"))), 0);
    EXPECT_EQ(runTask(dao->get(QString("off")))->externalId, QString("N-1"));
    EXPECT_EQ(sortedIds(runTask(dao->getAll({"off", "keep", "unknown", "", "off"}))), (QStringList{"keep", "off"}));

    runTask(dao->clearExcept({"keep"}));
    EXPECT_EQ(runTask(dao->getIds()), QSet<QString>{"keep"});
    EXPECT_EQ(one("SELECT count(*) FROM customer_phone_numbers"), "1");
    runTask(dao->deleteById("keep"));
    EXPECT_EQ(one("SELECT count(*) FROM customer_phone_numbers"), "0");
    runTask(dao->importAll({customer("x")}));
    runTask(dao->clearExcept({}));
    EXPECT_EQ(runTask(dao->count()), 0);
}

TEST_F(CustomerDaoTest, AFirstLoadWritesWithoutTheSecondaryIndexesAndBuildsThemAfter) {
    const std::string secondary = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%' AND tbl_name LIKE "
                                  "'customer%' AND name NOT LIKE 'search_index%'";
    const std::string before = one(secondary);
    EXPECT_NE(before, "0");
    runTask(dao->suspendIndexesForLoad());
    EXPECT_EQ(one(secondary), "0");
    EXPECT_TRUE(runTask(dao->addBulk({customer("01", "Ali", {"998901234567"})})));
    runTask(dao->restoreIndexesAfterLoad());
    EXPECT_EQ(one(secondary), before);
    EXPECT_EQ(idsOf(runTask(dao->searchByPhoneNumber({"998901234567"}))), QStringList{"01"});
}

// A load's write whose commit brings the log to the automatic checkpoint's mark tells so before
// the log is copied into the file (the seconds a shop's load stood still on one count); a write
// below the mark tells nothing; either way the connection's mark stays as it was.
TEST_F(CustomerDaoTest, ALoadWriteThatCrossesTheCheckpointsMarkTellsOfTheLogsCopy) {
    const auto mark = [this] {
        return runTask(db->run([](sql::Session& s) { return sql::sqlValueText(*s.scalar("PRAGMA wal_autocheckpoint")).toStdString(); }));
    };
    const auto setMark = [this](int pages) {
        runTask(db->run([pages](sql::Session& s) { s.exec("PRAGMA wal_autocheckpoint = " + std::to_string(pages) + ";"); }));
    };
    const auto write = [this](const QString& id) {
        auto told = std::make_shared<int>(0);
        EXPECT_TRUE(runTask(dao->addLoadPages({CustomerLoadPage::prepare({customer(id, "Ali", {"99890123" + id})})}, [told] { ++*told; })));
        // Posted from the database thread before the write ended: heard before what is posted now.
        bool heard = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&heard] { heard = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(waitUntil([&] { return heard; }));
        return *told;
    };
    struct Case {
        int mark;
        const char* id;
        bool told;
    };
    for (const Case c : {Case{100000, "0001", false}, Case{1, "0002", true}}) {
        SCOPED_TRACE(c.mark);
        setMark(c.mark);
        EXPECT_EQ(write(QString::fromLatin1(c.id)) > 0, c.told);
        EXPECT_EQ(mark(), std::to_string(c.mark));
    }
    EXPECT_EQ(runTask(dao->count()), 2);
}

// A first load writes the search texts and the kept counts from the tables at its end, and an
// opening does it after a load that stopped midway; either way the file must hold what the
// row-by-row triggers of the ordinary writes give for the same writes: a customer's texts with
// its phones and cards, the counts of the live ones, a customer the load writes twice or that
// was there before it, and the ones it leaves out.
class CustomerFirstLoadTest : public CustomerDaoTest {
protected:
    static CustomerSnapshot loaded(const QString& id, const QString& first, const QString& phone, const QString& card, const QString& birth,
                                   const QString& company = QStringLiteral("c1")) {
        CustomerSnapshot c = customer(id, first, {phone, "+998 (90) 000-00-" + id.right(2)});
        c.companyId = company;
        c.lastName = QStringLiteral("Karimov");
        c.externalId = "EXT-" + id;
        c.dateOfBirth = birth;
        c.lastPurchaseDate = QStringLiteral("2024-03-0%1 10:00:00").arg(id.right(1));
        c.cards = QList<CustomerCardRecord>{{"k" + id, "Gold", card, true}};
        c.groups = QList<CustomerGroupRecord>{{"g1", "VIP", "static"}};
        return c;
    }
    static QList<QList<CustomerSnapshot>> pages() {
        CustomerSnapshot deleted = loaded("05", "Gone", "998900000005", "KX-EEE", "1990-05-05");
        deleted.deletedAt = 1700000000;
        CustomerSnapshot renamed = loaded("01", "Alisher", "998911111111", "KX-ZZZ", "1991-01-02");
        return {{loaded("01", "Ali", "998901111111", "KX-AAA", "1990-01-01"), loaded("02", "Olga", "998902222222", "KX-BBB", "1985-01-01"),
                 loaded("03", "Zarina", "998903333333", "KX-CCC", "2000-12-31", "c2")},
                {renamed, deleted, loaded("04", "Jasur", "998904444444", "KX-DDD", "1985-01-01")}};
    }
    // The index's rows, and the non-zero counts (an ordinary write may leave a zero behind).
    std::vector<std::string> indexRows(const QString& path) {
        RawDb raw(path);
        auto out = raw.rows("SELECT rowid, name, external, phones, cards, hex(scope) FROM search_index_customers ORDER BY rowid");
        for (auto& row : raw.rows("SELECT company_id, kind, day, n FROM search_index_customer_days WHERE n <> 0 ORDER BY 1, 2, 3")) out.push_back(row);
        for (auto& row : raw.rows("SELECT type, name, sql FROM sqlite_master WHERE tbl_name LIKE 'customer%' OR name LIKE 'search_index_customer%' "
                                  "ORDER BY name")) {
            out.push_back(row);
        }
        return out;
    }
    // The same writes the ordinary way (the customer there before, then the pages `loads`
    // times), into a file of its own.
    std::vector<std::string> ordinaryRows(int loads = 1) {
        const QString path = tempPath(QStringLiteral("ordinary%1.sqlite").arg(loads));
        auto other = runTask(TovixSqliteDatabase::openFile(path, true));
        CustomerDao ordinary(*other);
        EXPECT_TRUE(runTask(ordinary.addBulk({customer("00", "Before", {"998900000000"})})));
        for (int i = 0; i < loads; ++i) {
            for (const auto& page : pages()) EXPECT_TRUE(runTask(ordinary.addBulk(page)));
        }
        runTask(other->close());
        return indexRows(path);
    }
    void loadPages() {
        for (const auto& page : pages()) EXPECT_TRUE(runTask(dao->addBulk(page)));
    }
    QStringList found(const QString& word) {
        CustomerListQuery query;
        query.companyId = QStringLiteral("c1");
        query.words = {word};
        auto ids = runTask(db->run([query](sql::Session& s) { return CustomerListDao::searchIds(s, query); }));
        ids.sort();
        return ids;
    }
};

TEST_F(CustomerFirstLoadTest, TheSearchTextsAndCountsAreWrittenAtTheEndAsTheTriggersWriteThem) {
    EXPECT_TRUE(runTask(dao->addBulk({customer("00", "Before", {"998900000000"})})));
    runTask(dao->suspendIndexesForLoad());
    EXPECT_EQ(one("SELECT count(*) FROM sqlite_master WHERE name LIKE 'search_index_customer%'"), "0");
    loadPages();
    runTask(dao->restoreIndexesAfterLoad());
    EXPECT_TRUE(runTask(db->run([](sql::Session& s) { return sql::customer_index::ready(s); })));
    const auto expected = ordinaryRows();
    EXPECT_EQ(indexRows(dbPath()), expected);

    // Found by name, phone digits and card code through the index; the renamed customer by its
    // new texts only, the deleted one and the other company's never.
    EXPECT_EQ(found("alish"), QStringList{"01"});
    EXPECT_EQ(found("ali"), QStringList{"01"});
    EXPECT_EQ(found("90222"), QStringList{"02"});
    EXPECT_EQ(found("901111"), QStringList{});
    EXPECT_EQ(found("KX-DDD"), QStringList{"04"});
    EXPECT_EQ(found("KX-ZZZ"), QStringList{"01"});
    EXPECT_EQ(found("KX-AAA"), QStringList{});
    EXPECT_EQ(found("Gone"), QStringList{});
    EXPECT_EQ(found("Zarina"), QStringList{});
    EXPECT_EQ(found("karimov"), (QStringList{"01", "02", "04"}));
    const auto counters = runTask(CustomerListDao(*db).readCounters("01-01", "c1", "2024-03-03 00:00:00", "2024-03-03 00:00:00"));
    const auto plain = runTask(db->run([](sql::Session& s) {
        sql::customer_index::drop(s);
        return CustomerListDao::readCounters(s, "01-01", "c1", "2024-03-03 00:00:00", "2024-03-03 00:00:00");
    }));
    EXPECT_EQ(counters.birthdays, 2);
    EXPECT_EQ(counters, plain);

    // Later writes go through the triggers again.
    runTask(db->run([](sql::Session& s) { sql::customer_index::ensure(s); }));
    EXPECT_TRUE(runTask(dao->addBulk({loaded("06", "Nodira", "998906666666", "KX-FFF", "1999-01-01")})));
    EXPECT_EQ(found("Nodira"), QStringList{"06"});
}

// A load inserts a customer the store does not hold without clearing rows first, and merges one
// it holds at that customer's place in the page: the four tables must hold, row for row and in
// the same order, what the ordinary merge of the same pages stores, for a customer stored before
// with local bookkeeping and children the server no longer sends, one with changes in flight, an
// id repeated across pages (in one write and in the next) and within one, and a snapshot without
// an id; pages made ready ahead and written together as the download writes them, or one by one.
TEST_F(CustomerFirstLoadTest, ALoadStoresTheRowsTheOrdinaryMergeStores) {
    auto before = [](CustomerDao& to) {
        CustomerSnapshot offline = loaded("00", "Before", "998900000000", "KX-OLD", "1980-02-02");
        offline.createdOffline = true;
        offline.localRevision = 2;
        offline.serverConfirmedAtMs = 11;
        EXPECT_TRUE(runTask(to.importAll({offline, loaded("08", "Mine", "998908888888", "KX-MINE", "1988-08-08")})));
        to.pendingMutationsAmong = [](sql::Session&, const QSet<QString>& ids) { return ids & QSet<QString>{"08"}; };
    };
    QList<QList<CustomerSnapshot>> pages = this->pages();
    CustomerSnapshot server = customer("00", "Server", {"998900000099"});
    server.groups = QList<CustomerGroupRecord>{{"g2", "New", "static"}};
    CustomerSnapshot noId = customer("", "Ghost");
    noId.id.reset();
    // Texts the index marks or orders: phones out of their keys' order, one with more than
    // digits and separators and an empty one, cards without an id or a code, a NUL in a name,
    // no company, no external id, no children at all.
    CustomerSnapshot odd = loaded("09", "Odd", "998909999999", "KX-III", "1999-09-09");
    odd.phoneNumbers = QList<QString>{"+998 (90) 555", "ext. 12", "", "+1 222"};
    odd.cards = QList<CustomerCardRecord>{{"k9", "Nine", "KX-999", true}, {std::nullopt, "Bare", "KX-000", {}}, {"k1", "One", std::nullopt, true}, {"k5", "Five", "KX-555", false}};
    odd.externalId.reset();
    CustomerSnapshot nul = loaded("10", "Nul", "998910101010", "KX-JJJ", "1990-10-10");
    nul.firstName = QStringLiteral("Nu") + QChar(0) + QStringLiteral("l");
    CustomerSnapshot nowhere = loaded("11", "Nowhere", "998911111111", "KX-KKK", "1991-11-11");
    nowhere.companyId.reset();
    CustomerSnapshot empty = customer("12", "Empty");
    empty.phoneNumbers.reset();
    pages.push_back({server, loaded("07", "First", "998907777777", "KX-GGG", "1977-07-07"), loaded("08", "Theirs", "998908000000", "KX-THEIRS", "1988-01-01"),
                     noId, loaded("07", "Second", "998907000000", "KX-HHH", "1977-01-01"), loaded("02", "Olga", "998902000000", "KX-BBB", "1985-01-02"), odd,
                     nul, nowhere, empty});
    // Every row of the four tables, the time a customer was first confirmed only as being there.
    const auto stored = [](const QString& path) {
        RawDb raw(path);
        const std::string columns = raw.one(
            "SELECT group_concat(CASE name WHEN 'server_confirmed_at_ms' THEN 'server_confirmed_at_ms IS NOT NULL' ELSE '\"' || name || '\"' END) FROM "
            "pragma_table_info('customers')");
        auto out = raw.rows("SELECT rowid, " + columns + " FROM customers ORDER BY rowid");
        for (const char* table : {"customer_phone_numbers", "customer_cards", "customer_groups"}) {
            for (auto& row : raw.rows(std::string("SELECT '") + table + "', * FROM " + table + " ORDER BY customer_id, rowid")) out.push_back(row);
        }
        return out;
    };

    const QString path = tempPath(QStringLiteral("merged.sqlite"));
    auto other = runTask(TovixSqliteDatabase::openFile(path, true));
    {
        CustomerDao ordinary(*other);
        before(ordinary);
        for (const auto& page : pages) EXPECT_TRUE(runTask(ordinary.addBulk(page)));
    }
    runTask(other->close());

    before(*dao);
    runTask(dao->suspendIndexesForLoad());
    QList<CustomerLoadPage> ready;
    for (qsizetype i = 0; i + 1 < pages.size(); ++i) ready.push_back(CustomerLoadPage::prepare(pages[i]));
    EXPECT_TRUE(runTask(dao->addLoadPages(std::move(ready))));
    EXPECT_TRUE(runTask(dao->addBulk(pages.back())));
    runTask(dao->restoreIndexesAfterLoad());
    const auto expected = stored(path);
    EXPECT_EQ(stored(dbPath()), expected);
    EXPECT_EQ(indexRows(dbPath()), indexRows(path));
    EXPECT_EQ(runTask(dao->count()), 12);
    EXPECT_EQ(runTask(dao->find("08"))->firstName, QString("Mine"));
    EXPECT_EQ(runTask(dao->find("07"))->firstName, QString("First"));
    EXPECT_EQ(runTask(dao->find("00"))->localRevision, 2);
    // The connection checks child rows' customers again after the load's pages.
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return sql::pragmaInteger(s, "foreign_keys"); }), 1);
}

// A load adds up the kept counts of the customers it writes from their dates as SQLite's substr
// reads them, texts beyond ASCII among them; a text it reads otherwise (a NUL ends it, a character
// beyond the basic plane is one) leaves the counts to the table's recount. Either way they must
// be what the ordinary writes keep.
TEST_F(CustomerFirstLoadTest, TheKeptCountsOfALoadCountEachDateAsTheOrdinaryWritesDo) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* what;
        QList<std::pair<QString, QString>> dates;  // birth, last purchase
    };
    const Case cases[] = {
        {"plain", {{"1990-ёё-01", "2024-03-0ё 10:00:00"}, {"90-1", ""}, {"1990-01-01", "2024-03-01 10:00:00"}, {"1985-01-01", "2024-03-01"}}},
        {"read otherwise", {{"1990-" + emoji + emoji + emoji + "-01", "2024-03-01"}, {QStringLiteral("1990-0") + QChar(0) + "1-01", "2024" + emoji}, {"1985-01-01", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<CustomerSnapshot> page;
        for (qsizetype i = 0; i < c.dates.size(); ++i) {
            CustomerSnapshot one = loaded(QStringLiteral("1%1").arg(i), "Name", "99890000000" + QString::number(i), "KX-" + QString::number(i), c.dates[i].first);
            one.lastPurchaseDate = c.dates[i].second;
            page.push_back(one);
        }
        page.back().dateOfBirth.reset();
        const auto rowsAfter = [&](const QString& name, bool asLoad) {
            const QString path = tempPath(name);
            auto file = runTask(TovixSqliteDatabase::openFile(path, true));
            {
                CustomerDao to(*file);
                EXPECT_TRUE(runTask(to.addBulk({loaded("00", "Before", "998900000000", "KX-OLD", "1980-01-01")})));
                if (asLoad) runTask(to.suspendIndexesForLoad());
                QList<CustomerLoadPage> ready;
                ready.push_back(CustomerLoadPage::prepare(page));
                EXPECT_TRUE(runTask(to.addLoadPages(std::move(ready))));
                if (asLoad) runTask(to.restoreIndexesAfterLoad());
            }
            runTask(file->close());
            return indexRows(path);
        };
        EXPECT_EQ(rowsAfter(QStringLiteral("load-%1.sqlite").arg(c.what), true), rowsAfter(QStringLiteral("ordinary-%1.sqlite").arg(c.what), false));
    }
}

TEST_F(CustomerFirstLoadTest, ALoadStoppedMidwayLeavesAFileTheNextOpeningOrLoadMakesRight) {
    EXPECT_TRUE(runTask(dao->addBulk({customer("00", "Before", {"998900000000"})})));
    runTask(dao->suspendIndexesForLoad());
    loadPages();
    dao.reset();
    closeDb(db);
    db = openDb();
    dao = std::make_unique<CustomerDao>(*db);
    EXPECT_EQ(indexRows(dbPath()), ordinaryRows());
    EXPECT_EQ(found("90222"), QStringList{"02"});

    // A load that starts again over what the stopped one wrote.
    runTask(dao->suspendIndexesForLoad());
    loadPages();
    runTask(dao->restoreIndexesAfterLoad());
    EXPECT_EQ(indexRows(dbPath()), ordinaryRows(2));
}

}  // namespace
}  // namespace tovix::test
