/*
 * Checks a customer store's text search, its paging and its two phone lookups against the five
 * customers that SetUp imports before each test. The seeds overlap on purpose in names and digits,
 * so a lookup that matches too widely returns an extra id. The paging test adds further rows on
 * top of the seeds and searches by a name that none of them carries.
 */
#include "customer_fixture.h"

namespace tovix::test {
namespace {

class CustomerSearchTest : public CustomerDaoTest {
protected:
    void SetUp() override {
        CustomerDaoTest::SetUp();
        auto ann = customer("01", "Ann", {"+998 (90) 123-45-67"});
        ann.lastName = "Smith";
        ann.cards = QList<CustomerCardRecord>{{"k", "card", "CARD-77", true}};
        // The same number is stored in two spellings, and the card code is the start of the first,
        // so several matches must still give one row. Ann's number has the same digits, but ") "
        // splits "90123", so a plain text search for it misses her.
        auto bob = customer("02", "Bob", {"901234567", "+998 90 123 45 67"});
        bob.cards = QList<CustomerCardRecord>{{"k", "card", "90123", true}};
        auto deleted = customer("03", "Anna");
        deleted.deletedAt = 99;
        auto foreign = customer("04", "Annette");
        foreign.companyId = "c2";
        runTask(dao->importAll({ann, bob, deleted, foreign, customer("05", "ирина")}));
    }
};

TEST_F(CustomerSearchTest, TextFindsNamesPhonesAndCardsButNotDeletedOrForeignCustomers) {
    struct Case {
        const char* text;
        QStringList ids;
    };
    const Case cases[] = {
        {"ANN", {"01"}},    // case-insensitive on names; "Anna" is deleted, "Annette" elsewhere
        {"smith", {"01"}},  // the last name counts too
        {"ИРИНА", {"05"}},  // full Unicode lower-casing
        {"90123", {"02"}},  // phone and card fragment of one customer, answered once
        {"CARD-77", {"01"}},
        {"card-77", {}},  // codes match only as stored
        {"%", {}},        // no wildcards
        {"", {"01", "02", "05"}},
    };
    for (const auto& c : cases) {
        const auto [total, page] = runTask(dao->fullTextSearch(c.text, 1, QString("c1")));
        EXPECT_EQ(idsOf(page), c.ids) << c.text;
        EXPECT_EQ(total, c.ids.size()) << c.text;
    }
    // Anna ("03") stays out even without a company, because she is marked deleted.
    EXPECT_EQ(idsOf(runTask(dao->fullTextSearch("ann", 1)).second), (QStringList{"01", "04"}));  // no company: every company
}

TEST_F(CustomerSearchTest, MoreThanTenMatchesArePagedByTen) {
    QList<CustomerSnapshot> many;
    for (int i = 0; i < 9; ++i) many.push_back(customer("z" + QString::number(i), "Zed"));
    runTask(dao->importAll(many));
    auto [total, page] = runTask(dao->fullTextSearch("zed", 3, QString("c1")));
    EXPECT_EQ(total, 9);
    EXPECT_EQ(page.size(), 9);  // ten or fewer: every page answers all
    // Nine plus two gives eleven matches, so page 1 holds ten. "za" comes last both by id and by
    // import order, which leaves it alone on page 2.
    runTask(dao->importAll({customer("z9", "Zed"), customer("za", "Zed")}));
    std::tie(total, page) = runTask(dao->fullTextSearch("zed", 1, QString("c1")));
    EXPECT_EQ(total, 11);
    EXPECT_EQ(page.size(), 10);
    std::tie(total, page) = runTask(dao->fullTextSearch("zed", 2, QString("c1")));
    EXPECT_EQ(idsOf(page), QStringList{"za"});
}

TEST_F(CustomerSearchTest, PhonePatternsMatchTheDigitsWhateverStandsBetweenThem) {
    // The pattern is given twice and fits both of Bob's spellings, yet each customer comes back
    // once.
    EXPECT_EQ(sortedIds(runTask(dao->searchByPhonePatterns({"*9*0*1*2*3*4*5*6*7*", "*9*0*1*2*3*4*5*6*7*"}))), (QStringList{"01", "02"}));
    EXPECT_EQ(sortedIds(runTask(dao->searchByPhonePatterns({"*1*2*3*4*5*6*7*"}))), (QStringList{"01", "02"}));
    // Only digit patterns are used: a class or a bare wildcard would widen the match.
    EXPECT_TRUE(runTask(dao->searchByPhonePatterns({"*", "[0-9]*", "?*"})).isEmpty());
    EXPECT_TRUE(runTask(dao->searchByPhonePatterns({})).isEmpty());
    QStringList many;
    // None of these 500 patterns fits Ann's or Bob's numbers; the one that does is added last, so
    // a long list must be applied to its end.
    for (int i = 0; i < 500; ++i) many.push_back("*" + QString::number(100000 + i) + "*");
    many.push_back("*9*0*1*");
    EXPECT_EQ(sortedIds(runTask(dao->searchByPhonePatterns(many))), (QStringList{"01", "02"}));
}

TEST_F(CustomerSearchTest, ExactPhonesAnswerEachCustomerOnce) {
    EXPECT_EQ(idsOf(runTask(dao->searchByPhoneNumber({"901234567", "+998 90 123 45 67"}))), QStringList{"02"});
    EXPECT_EQ(sortedIds(runTask(dao->searchByPhoneNumber({"+998 (90) 123-45-67", "901234567"}))), (QStringList{"01", "02"}));
    // Exact lookup needs the whole stored number; this fragment finds Bob only through the text
    // search.
    EXPECT_TRUE(runTask(dao->searchByPhoneNumber({"90123"})).isEmpty());
    EXPECT_TRUE(runTask(dao->searchByPhoneNumber({})).isEmpty());
}

}  // namespace
}  // namespace tovix::test
