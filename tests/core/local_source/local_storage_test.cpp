/*
 * Checks the typed settings over a table of plain text and a separate credential store, both kept
 * in memory here. Store wires the layers and leaves the two back ends open to the tests, which
 * seed rows, make single keys fail and look at the raw text behind the getters. Settings are
 * encoded as text in the table, tokens go to the credential store, and a restart is played by
 * building a new Store from the old one's rows and credentials.
 */
#include "core/local_source/local_storage.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

namespace keys = storage_keys;

struct Store {
    std::shared_ptr<MemoryKeyValueBackend> backend;
    std::shared_ptr<MemorySecureStorage> secure;
    std::shared_ptr<LocalStorage> storage;

    // The rows are taken by value, so a restarted store works on its own copy of the table. The
    // credential store is shared if one is given, and starts empty otherwise.
    explicit Store(std::map<QString, QString> rows = {}, std::shared_ptr<MemorySecureStorage> s = nullptr)
        : backend(std::make_shared<MemoryKeyValueBackend>(std::move(rows))),
          secure(s ? s : std::make_shared<MemorySecureStorage>()) {
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = runTask(LocalStorage::create(kv, secure));
    }
    // The same table and credential store, read again as after a restart.
    Store restarted() const { return Store(backend->rows(), secure); }
    // Lets a test write s->companyId() for the settings while s.backend and s.secure reach the
    // stores beneath.
    LocalStorage* operator->() const { return storage.get(); }
};

TEST(LocalStorage, EveryEncodingSurvivesARestart) {
    Store first;
    runTask(first->setProfile("acc", "c1", "Shop & Co", "ref", "shop1", "u1"));
    runTask(first->setServerType("DEV"));
    runTask(first->setIsAdmin(true));
    runTask(first->setRetailPrecision(2));
    runTask(first->setServerUtcTimeDifference(-3600));
    runTask(first->setSellerUserIds({"a", "", "b"}));
    runTask(first->setEposCheckBox(false));
    // One call takes text, whole numbers, fractions, flags and lists together. The std::monostate
    // entry stands for no value and writes no row.
    runTask(first->setKeys({{keys::computerName, QString("TILL-1")},
                            {keys::deviceIdBack, qint64(42)},
                            {QStringLiteral("ratio"), 1.5},
                            {QStringLiteral("whole"), 2.0},
                            {keys::wholesale, true},
                            {keys::orderSyncAttempts, QStringList{"o1:3", "o2:x"}},
                            {QStringLiteral("skipped"), std::monostate{}}}));
    runTask(first->setHistoryId("h1"));
    // The second call moves h1 to the previous id, which is why both can be read after the
    // restart.
    runTask(first->setHistoryId("h2"));

    // Only text lives in the table; the tokens never do.
    const auto& rows = first.backend->rows();
    EXPECT_EQ(rows.at("isAdmin"), "true");
    EXPECT_EQ(rows.at("serverUtcTimeDifference"), "-3600");
    // Items are joined with three bars. The empty middle item leaves two separators side by side,
    // hence six bars; the getter drops it and returns a and b.
    EXPECT_EQ(rows.at("sellerUserIds"), "a||||||b");
    EXPECT_EQ(rows.at("ratio"), "1.5");
    EXPECT_EQ(rows.at("whole"), "2.0");
    EXPECT_FALSE(rows.count("skipped"));
    EXPECT_FALSE(rows.count(keys::tovixAccessToken));
    EXPECT_FALSE(rows.count(keys::tovixRefreshToken));

    const Store s = first.restarted();
    EXPECT_EQ(s->tovixAccessToken(), "acc");
    EXPECT_EQ(s->refreshToken(), "ref");
    EXPECT_EQ(s->companyId(), "c1");
    EXPECT_EQ(s->companyName(), "Shop & Co");
    EXPECT_EQ(s->userId(), "u1");
    EXPECT_EQ(s->subDomain(), "shop1");
    EXPECT_EQ(s->serverType(), "DEV");
    EXPECT_TRUE(s->isAdmin());
    EXPECT_EQ(s->retailPrecision(), 2);
    EXPECT_EQ(s->serverUtcTimeDifference(), -3600);
    EXPECT_EQ(s->sellerUserIds(), QStringList({"a", "b"}));
    EXPECT_EQ(s->eposCheckBox(), false);
    EXPECT_EQ(s->computerName(), "TILL-1");
    EXPECT_EQ(s->deviceIdBack(), 42);
    EXPECT_TRUE(s->wholesale());
    // Each entry is an id and a count. "o1:3" gives 3, "o2:x" has no readable number and gives 0,
    // and "o" gives 0 because an id must match in full, not just as a prefix of o1.
    EXPECT_EQ(s->getOrderSyncAttempts("o1"), 3);
    EXPECT_EQ(s->getOrderSyncAttempts("o2"), 0);
    EXPECT_EQ(s->getOrderSyncAttempts("o"), 0);
    EXPECT_EQ(s->historyId(), "h2");
    EXPECT_EQ(s->previousHistoryId(), "h1");
}

TEST(LocalStorage, AbsentAndUndecodableValuesReadAsTheirDefaults) {
    const Store empty;
    EXPECT_EQ(empty->serverType(), "PROD");
    EXPECT_EQ(empty->retailCurrency(), "UZS");
    EXPECT_EQ(empty->supplyCurrency(), "USD");
    EXPECT_EQ(empty->keyboardType(), "cyrillic");
    EXPECT_EQ(empty->country(), "UZ");
    EXPECT_TRUE(empty->internetConnection());
    EXPECT_TRUE(empty->menuExpansion());
    EXPECT_EQ(empty->dbVersion(), 1);
    EXPECT_EQ(empty->paperSize(), 80);
    // paperSize() answers 80 when nothing is stored; this is how a caller tells the default from a
    // stored width.
    EXPECT_FALSE(empty->hasPaperSize());
    EXPECT_FALSE(empty->sellerUserIds());
    EXPECT_FALSE(empty->currentShopId());
    EXPECT_EQ(empty->tovixAccessToken(), "");

    struct Case {
        QString key, stored;
        std::function<void(const LocalStorage&)> check;
    };
    // Sizes may carry a unit: "58 mm" gives 58, while "wide" has no number and gives the default
    // 80. Flags must be spelled exactly, so "True" yields no value and "FALSE" leaves the default
    // true. A number must be clean as a whole: "2a" gives 0, not 2.
    const std::vector<Case> cases = {
        {keys::paperSize, "58 mm", [](const LocalStorage& s) { EXPECT_EQ(s.paperSize(), 58); }},
        {keys::paperSize, "72/80 mm", [](const LocalStorage& s) { EXPECT_EQ(s.paperSize(), 80); }},
        {keys::paperSize, "wide", [](const LocalStorage& s) { EXPECT_EQ(s.paperSize(), 80); }},
        {keys::paperSize, "58", [](const LocalStorage& s) { EXPECT_EQ(s.paperSize(), 58); }},
        {keys::isAdmin, "True", [](const LocalStorage& s) { EXPECT_FALSE(s.store().getBool(keys::isAdmin)); }},
        {keys::retailPrecision, "2a", [](const LocalStorage& s) { EXPECT_EQ(s.retailPrecision(), 0); }},
        {keys::retailPrecision, "", [](const LocalStorage& s) { EXPECT_EQ(s.retailPrecision(), 0); }},
        {keys::internetConnection, "FALSE", [](const LocalStorage& s) { EXPECT_TRUE(s.internetConnection()); }},
        {keys::sellerUserIds, "", [](const LocalStorage& s) {
             // An empty text splits into one empty item. The getter drops it and returns an empty
             // list, which is not the same as the missing value of an absent key.
             EXPECT_EQ(s.store().getStringList(keys::sellerUserIds), QStringList({""}));
             EXPECT_EQ(s.sellerUserIds(), QStringList());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.key + "=" + c.stored).toStdString());
        const Store s(std::map<QString, QString>{{c.key, c.stored}});
        c.check(*s.storage);
    }
}

// The previous id is written only if a non-empty one is replaced by a different one: h1 to h2
// keeps h1, while h1 to h1, an empty id or no id at all keeps nothing.
TEST(LocalStorage, HistoryIdKeepsThePreviousOnlyWhenItChanges) {
    struct Case {
        std::optional<QString> stored;
        QString next;
        std::optional<QString> previous;
    };
    const std::vector<Case> cases = {
        {QString("h1"), "h2", QString("h1")},
        {QString("h1"), "h1", std::nullopt},
        {QString(""), "h2", std::nullopt},
        {std::nullopt, "h2", std::nullopt},
    };
    for (const auto& c : cases) {
        std::map<QString, QString> rows;
        // No row at all and a row with an empty text are separate cases, so the row is added only
        // when there is a value.
        if (c.stored) rows[keys::historyId] = *c.stored;
        const Store s(rows);
        runTask(s->setHistoryId(c.next));
        EXPECT_EQ(s->historyId(), c.next);
        EXPECT_EQ(s->previousHistoryId(), c.previous) << c.stored.value_or("none").toStdString();
    }
}

// Some kept keys carry a company and user suffix and are kept with it. Yet "bookmarks" is removed
// although "bookmarkProducts" is kept, so a similar beginning is not enough.
TEST(LocalStorage, ClearKeepsExactlyTheKeepList) {
    std::map<QString, QString> rows;
    const QStringList kept = {"bookmarkProducts", "subDomain", "deviceID", "computerName", "osVersion",
                              "showScreenKeyboard", "wholesale", "paperSize", "printer", "receiptPrintMode",
                              "priceTagPrinter", "keyboardType", "orderSyncAttempts", "bookmarkProducts_c1_u1",
                              "bookmarksMigratedToBackend_c1", "bookmarksMigratedToBackend_c1_u1"};
    const QStringList removed = {"serverType", "companyId", "companyName", "userId", "internetConnection", "historyId",
                                 "isAdmin", "dbVersion", "sellerUserIds", "bookmarks", "orderPrefix"};
    for (const auto& k : kept + removed) rows[k] = "x";
    Store s(rows);
    // Puts both tokens into the credential store, so that clear() has something to remove there as
    // well.
    runTask(s->setProfile("acc", "c1", "n", "ref", "shop1", "u1"));
    runTask(s->clear());
    QStringList left = s.backend->keys().values();
    // The keys come from a set without a useful order, so both lists are sorted before they are
    // compared.
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(s->tovixAccessToken(), "");
    EXPECT_TRUE(s.secure->entries.empty());
    EXPECT_EQ(s.restarted()->tovixAccessToken(), "");
}

// One token and one table key refuse to be removed. The other entries still have to go, and the
// error lists both failures, the token ahead of the table key.
TEST(LocalStorage, ClearRemovesTheTokensFirstAndGoesOnPastAFailingKey) {
    Store s({{"companyId", "c1"}, {"historyId", "h"}, {"userId", "u"}});
    runTask(s->setProfile("acc", "c1", "n", "ref", "shop1", "u1"));
    s.backend->failingKeys = {"historyId"};
    s.secure->failingNames = {keys::tovixRefreshToken};
    try {
        runTask(s->clear());
        ADD_FAILURE() << "the failure was not reported";
    } catch (const SettingsClearError& e) {
        EXPECT_EQ(e.failedKeys, QStringList({keys::tovixRefreshToken, "historyId"}));
    }
    EXPECT_FALSE(s.secure->entries.count(keys::tovixAccessToken));
    EXPECT_EQ(s->tovixAccessToken(), "");
    // Reads as empty although its removal failed: the running program is signed out in any case.
    EXPECT_EQ(s->refreshToken(), "");
    EXPECT_FALSE(s.backend->rows().count("companyId"));
    EXPECT_FALSE(s.backend->rows().count("userId"));
    EXPECT_TRUE(s.backend->rows().count("historyId"));
}

// The access token is missing in the credential store and is moved there from the table. The
// refresh token exists in both, so the table's copy is discarded. Both rows are gone afterwards.
TEST(LocalStorage, TokensLeftInTheTableMoveToTheCredentialStore) {
    auto secure = std::make_shared<MemorySecureStorage>();
    secure->entries[keys::tovixRefreshToken] = "kept-ref";
    const Store s({{keys::tovixAccessToken, "old-acc"}, {keys::tovixRefreshToken, "old-ref"}}, secure);
    EXPECT_EQ(s->tovixAccessToken(), "old-acc");
    EXPECT_EQ(s->refreshToken(), "kept-ref");  // the credential store wins
    EXPECT_EQ(secure->entries.at(keys::tovixAccessToken), "old-acc");
    EXPECT_TRUE(s.backend->rows().empty());
}

// Starting must not use up the tokens: with an empty table, three starts in a row over one
// credential store find the same pair.
TEST(LocalStorage, TheSignedInSessionSurvivesEveryLaterStart) {
    auto secure = std::make_shared<MemorySecureStorage>();
    secure->entries[keys::tovixAccessToken] = "acc";
    secure->entries[keys::tovixRefreshToken] = "ref";
    for (int start = 0; start < 3; ++start) {
        const Store s({}, secure);
        EXPECT_EQ(s->tovixAccessToken(), "acc") << "start " << start;
        EXPECT_EQ(s->refreshToken(), "ref") << "start " << start;
    }
}

// The typed setter hides the failure and the getter goes on returning A, so no unsaved B is left
// in memory. The general store beneath does throw, as the remove shows.
TEST(LocalStorage, AFailingWriteIsSwallowedAndKeepsTheOldValue) {
    Store s({{keys::orderPrefix, "A"}});
    s.backend->failingKeys = {keys::orderPrefix};
    runTask(s->setOrderPrefix("B"));
    EXPECT_EQ(s->orderPrefix(), "A");
    EXPECT_THROW(runTask(s->store().remove(keys::orderPrefix)), std::runtime_error);
}

TEST(LocalStorage, BookmarksFollowTheSignedInUser) {
    // A list stored without a user in its key. It stays hidden until someone signs in, and then
    // becomes that user's list.
    Store s({{keys::bookmarkProducts, "p1|||p2"}});
    EXPECT_TRUE(s->bookmarkProducts().isEmpty());  // nobody signed in
    EXPECT_FALSE(s->bookmarksMigratedToBackend());
    runTask(s->setProfile("a", "c1", "n", "r", "d", "u1"));
    EXPECT_EQ(s->bookmarkProducts(), QStringList({"p1", "p2"}));
    // The getter returns the list at once, while the copy under the user's own key is written in
    // the background; the events are pumped to let that write finish.
    pumpEvents(std::chrono::milliseconds(5));
    EXPECT_EQ(s.backend->rows().at("bookmarkProducts_c1_u1"), "p1|||p2");

    // With company c1 signed in, the flag under the company's key decides the answer in both
    // directions, until the setter turns it on again.
    runTask(s->store().setBool("bookmarksMigratedToBackend_c1", true));
    EXPECT_TRUE(s->bookmarksMigratedToBackend());
    runTask(s->store().setBool("bookmarksMigratedToBackend_c1", false));
    EXPECT_FALSE(s->bookmarksMigratedToBackend());
    runTask(s->setBookmarksMigratedToBackend());
    EXPECT_TRUE(s->bookmarksMigratedToBackend());
}

TEST(LocalStorage, FlagStreamsStartWithTheCurrentValueAndSkipRepeats) {
    Store s;
    QList<bool> seen;
    auto sub = s->watchGs1Enabled([&](bool v) { seen.push_back(v); });
    runTask(s->setGs1Enabled(true));
    runTask(s->setGs1Enabled(true));
    runTask(s->setGs1Enabled(false));
    // Three calls give two changes: the initial false, then true, then false, with the repeated
    // true left out.
    EXPECT_EQ(seen, QList<bool>({false, true, false}));
}

// What the server's address is made of: its changes reach the connectivity probe.
TEST(LocalStorage, TheServerAddressIsWatchedThroughItsTypeAndSubDomain) {
    Store s;
    int calls = 0;
    auto sub = s->watchServerAddress([&] { ++calls; });
    // Taken after subscribing, so the test holds whether or not the subscription itself makes a
    // first call.
    const int atStart = calls;
    runTask(s->setServerType(QStringLiteral("DEV")));
    EXPECT_EQ(calls, atStart + 1);
    // Writes several keys, but only the sub-domain among them is watched, so the count rises by
    // one.
    runTask(s->setProfile("acc", "c1", "Shop", "ref", "shop2", "u1"));
    EXPECT_EQ(calls, atStart + 2) << "the sub-domain";
    runTask(s->setGs1Enabled(true));
    EXPECT_EQ(calls, atStart + 2) << "an unrelated key";
    // The sub-domain is on the keep list and stays, so the wipe adds a single call, the one for
    // the server type.
    runTask(s->clear());
    EXPECT_EQ(calls, atStart + 3) << "the sign-out's wipe resets the server type";
    sub.cancel();
    // A change that counted before the subscription was cancelled no longer does.
    runTask(s->setServerType(QStringLiteral("QA")));
    EXPECT_EQ(calls, atStart + 3);
}

// The match is exact and case-sensitive. No stored value means production, but any text other than
// the three known ones means quality assurance, so "prod" in lower case does not select
// production.
TEST(LocalStorageServerConfig, MapsTheStoredServerType) {
    const std::vector<std::pair<std::optional<QString>, ServerEnvironment>> cases = {
        {std::nullopt, ServerEnvironment::production},
        {QString("PROD"), ServerEnvironment::production},
        {QString("STAGING"), ServerEnvironment::staging},
        {QString("DEV"), ServerEnvironment::development},
        {QString("QA"), ServerEnvironment::qualityAssurance},
        {QString("prod"), ServerEnvironment::qualityAssurance},
        {QString("anything"), ServerEnvironment::qualityAssurance},
    };
    for (const auto& [stored, env] : cases) {
        std::map<QString, QString> rows;
        if (stored) rows[keys::serverType] = *stored;
        const Store s(rows);
        // Compared as numbers, so that a failing case prints readable values for the enum.
        EXPECT_EQ(int(LocalStorageServerConfig(s.storage).environment()), int(env)) << stored.value_or("none").toStdString();
    }
}

}  // namespace
}  // namespace tovix::test
