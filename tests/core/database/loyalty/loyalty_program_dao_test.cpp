/*
 * Stores loyalty programs and their levels through the DAO on a database file and checks what
 * comes back. Writes run as tasks on the DAO, and reads go through a database session or through a
 * separate raw SQL connection to the same file, which also shows rows that first() would not
 * return. Each test opens its own database in SetUp and closes it in TearDown.
 */
#include "../database_fixture.h"

#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "support/log_capture.h"

namespace tovix::test {
namespace {

class LoyaltyProgramDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<LoyaltyProgramDao>(*db);
    }
    void TearDown() override {
        // The DAO was built on *db, so it has to go before the database is closed.
        dao.reset();
        closeDb(db);
    }
    static LoyaltyProgramSnapshot program(std::optional<QString> id, QList<LoyaltyProgramLevelSnapshot> levels = {}) {
        LoyaltyProgramSnapshot p;
        p.id = std::move(id);
        p.companyId = QStringLiteral("c1");
        p.cashbackPaymentPercent = 2.5;
        p.loyaltyProgramLevels = std::move(levels);
        return p;
    }
    static LoyaltyProgramLevelSnapshot level(std::optional<QString> id, qint64 seq) { return {std::move(id), QStringLiteral("L"), 100.0, 5.0, seq}; }
    std::optional<LoyaltyProgramSnapshot> first() {
        return onDb(*db, [](sql::Session& s) { return LoyaltyProgramDao::first(s); });
    }
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<LoyaltyProgramDao> dao;
};

TEST_F(LoyaltyProgramDaoTest, ReplaceKeepsOneProgramWithItsDistinctLevelsInStoredOrder) {
    EXPECT_EQ(first(), std::nullopt);
    runTask(dao->putAll({program("old"), program("older")}));
    // The second "b" (9) is dropped because its id is already taken, while both levels without an
    // id stay, since a missing id is no duplicate. The result keeps list order, not the order of
    // the last number: b with 2 comes before a with 1.
    ASSERT_TRUE(runTask(dao->replace(program("p", {level("b", 2), level("a", 1), level("b", 9), level(std::nullopt, 3), level(std::nullopt, 4)}))));
    const auto p = first();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, QString("p"));
    EXPECT_EQ(p->loyaltyProgramLevels, (QList<LoyaltyProgramLevelSnapshot>{level("b", 2), level("a", 1), level(std::nullopt, 3), level(std::nullopt, 4)}));
    EXPECT_EQ(RawDb(dbPath()).one("SELECT count(*) FROM loyalty_programs"), "1");
}

TEST_F(LoyaltyProgramDaoTest, PutAllOverwritesAStoredProgramInPlaceAndKeepsOthers) {
    auto a = program("a", {level("1", 1)});
    a.notifyOnEntrance = true;
    runTask(dao->putAll({a, program("b", {level("x", 1)}), program("a")}));  // the second "a" is dropped
    EXPECT_EQ(first(), a);
    auto again = program("a", {level("2", 2)});
    runTask(dao->putAll({again}));
    EXPECT_EQ(first(), again);  // still first in order; the absent flag is now null
    // Program a has lost level 1 and gained level 2, so its levels are replaced and not merged; b
    // keeps x.
    EXPECT_EQ(RawDb(dbPath()).one("SELECT group_concat(x) FROM (SELECT program_id || ':' || level_id AS x FROM loyalty_program_levels ORDER BY x)"), "a:2,b:x");
    runTask(dao->putAll({}));
}

TEST_F(LoyaltyProgramDaoTest, AProgramWithoutIdReadsBackWithoutOne) {
    runTask(dao->replace(program(std::nullopt, {level("l", 1)})));
    const auto p = first();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, std::nullopt);
    EXPECT_EQ(p->loyaltyProgramLevels.size(), 1);
}

TEST_F(LoyaltyProgramDaoTest, AFailedReplaceLeavesTheOldProgram) {
    LogCapture log;
    runTask(dao->replace(program("old", {level("l", 1)})));
    // ABORT undoes just the failing insert. Whatever the replace changed before it comes back only
    // when the whole replace is one transaction.
    RawDb(dbPath()).exec("CREATE TRIGGER refuse AFTER INSERT ON loyalty_programs WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(runTask(dao->replace(program("bad"))));
    EXPECT_EQ(first()->id, QString("old"));
    EXPECT_EQ(first()->loyaltyProgramLevels.size(), 1);
    EXPECT_EQ(log.count("ERROR", "replace loyaltyProgram error"), 1);
}

TEST_F(LoyaltyProgramDaoTest, WatchYieldsTheStoredProgramAndNothingWhileNoneIsStored) {
    QList<LoyaltyProgramSnapshot> seen;
    auto sub = dao->watch().listen([&](const LoyaltyProgramSnapshot& p) { seen.push_back(p); });
    runTask(dao->replace(program("p")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.front().loyaltyProgramLevels, QList<LoyaltyProgramLevelSnapshot>{});
    runTask(dao->clear());
    // If clearing had produced an event of its own, the second entry seen would not be q.
    runTask(dao->replace(program("q")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back().id, QString("q"));
}

}  // namespace
}  // namespace tovix::test
