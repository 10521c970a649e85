#include "customer_fixture.h"

#include "support/log_capture.h"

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

}  // namespace
}  // namespace tovix::test
