#include "features/shared/gcc_workarounds.h"

#include "sale_shift_fixture.h"

#include "core/database_sqlite/daos/company_dao.h"
#include "features/dashboard/dashboard_fakes.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// The picker over the stored shops and cash boxes of a database file, changing the cash box on a
// local server and hearing the answer on the websocket stand-in.
class CashBoxBlocTest : public SaleShiftTest {
protected:
    void SetUp() override {
        SaleShiftTest::SetUp();
        putShops({{QStringLiteral("s1"), QStringLiteral("Main")}, {QStringLiteral("s2"), QStringLiteral("Mall")}});
        putCashBoxes({{QStringLiteral("cb1"), QStringLiteral("s1")}, {QStringLiteral("cb2"), QStringLiteral("s1")}, {QStringLiteral("cb3"), QStringLiteral("s2")}});
    }
    void TearDown() override {
        // The picker holds a plain pointer to the base fixture's socket, so it must be gone before
        // the base class tears down.
        picker.reset();
        SaleShiftTest::TearDown();
    }
    // Stores the list in place of the former shops, all under company c1. An empty list leaves no
    // shops at all, which WithoutStoredShopsNothingHappens relies on.
    void putShops(QList<std::pair<QString, QString>> shops) {
        QList<ShopSnapshot> rows;
        for (const auto& [id, name] : shops) {
            ShopSnapshot s;
            s.shop.id = id;
            s.shop.companyId = QStringLiteral("c1");
            s.shop.name = name;
            rows << s;
        }
        // The rows are captured by value, so the transaction body owns its data. The company row
        // goes in before the shops that name it in companyId.
        auto body = [rows](sql::Session& s) {
            CompanyTableData company;
            company.id = QStringLiteral("c1");
            CompanyDao::replace(s, company);
            ShopDao::replaceAll(s, rows);
        };
        runTask(db->transaction(std::move(body)));
    }
    // Names are derived from the id, so cb1 is stored as "Till cb1".
    void putCashBoxes(QList<std::pair<QString, QString>> boxes) {
        QList<CashboxSnapshot> rows;
        for (const auto& [id, shopId] : boxes) {
            CashboxSnapshot c;
            c.cashbox.id = id;
            c.cashbox.companyId = QStringLiteral("c1");
            c.cashbox.shopId = shopId;
            c.cashbox.name = QStringLiteral("Till ") + id;
            rows << c;
        }
        runTask(cashboxes->replaceAll(rows));
    }
    // May be called again within one test: the new picker is built first, then the assignment
    // destroys the earlier one.
    void makePicker(const QString& cashBoxId, const QString& shopId) {
        picker = std::make_unique<CashBoxBloc>(cashBoxId, shopId, repository, &socket);
    }
    // Needs makePicker() first, because picker is null until then.
    const CashBoxState& picked() const { return picker->state(); }
    // A list not yet loaded and a loaded empty list both give an empty result, so a test that must
    // tell them apart has to check has_value() itself. A box without an id shows up as an empty
    // string.
    static QStringList idsOf(const std::optional<QList<CashboxEntity>>& boxes) {
        QStringList ids;
        if (boxes) {
            for (const auto& b : *boxes) ids << b.id.value_or(QString());
        }
        return ids;
    }
    std::unique_ptr<CashBoxBloc> picker;
};

TEST_F(CashBoxBlocTest, OpensOnTheUsersShopAndCashBox) {
    makePicker(QStringLiteral("cb2"), QStringLiteral("s1"));
    // The cash box is the value to wait for, because the checks below read the shops and the
    // selected shop as already set.
    ASSERT_TRUE(waitUntil([&] { return picked().selectedCashBox.has_value(); }));
    ASSERT_TRUE(picked().shops.has_value());
    EXPECT_EQ(picked().shops->size(), 2);
    EXPECT_EQ(picked().selectedShop->id, QStringLiteral("s1"));
    EXPECT_EQ(idsOf(picked().cashBoxes), (QStringList{QStringLiteral("cb1"), QStringLiteral("cb2")}));
    EXPECT_EQ(picked().selectedCashBox->id, QStringLiteral("cb2"));
    EXPECT_EQ(picked().getCashBoxesStatus, SubmissionStatus::initial);

    // Another shop: its cash boxes, none chosen.
    picker->add(ShopSelectedEvent{std::nullopt, QStringLiteral("s2")});
    // Waits for the content and not for has_value(): the list of s1 already has a value, so that
    // check could pass before the boxes of s2 arrive.
    ASSERT_TRUE(waitUntil([&] { return idsOf(picked().cashBoxes) == QStringList{QStringLiteral("cb3")}; }));
    EXPECT_EQ(picked().selectedShop->id, QStringLiteral("s2"));
    EXPECT_FALSE(picked().selectedCashBox.has_value());
}

TEST_F(CashBoxBlocTest, AnUnknownShopOrCashBoxLeavesNothingChosen) {
    // Shop "gone" falls back to s1, and cb1 stays unchosen although it belongs to s1. In the
    // second case s1 is found, but cb3 belongs to s2 and so is not among its boxes.
    const struct {
        const char* name;
        QString cashBox;
        QString shop;
        QString expectedShop;
    } cases[] = {
        {"unknown shop", QStringLiteral("cb1"), QStringLiteral("gone"), QStringLiteral("s1")},
        {"cash box of another shop", QStringLiteral("cb3"), QStringLiteral("s1"), QStringLiteral("s1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePicker(c.cashBox, c.shop);
        ASSERT_TRUE(waitUntil([&] { return picked().cashBoxes.has_value(); }));
        // A choice that must not happen cannot be waited for, so events run a little longer to let
        // a late one show up before the check.
        tovix::test::pumpEvents(std::chrono::milliseconds(30));
        EXPECT_EQ(picked().selectedShop->id, c.expectedShop);
        EXPECT_FALSE(picked().selectedCashBox.has_value());
    }
}

TEST_F(CashBoxBlocTest, WithoutStoredShopsNothingHappens) {
    // SetUp() has already stored two shops, and this replaces them with none.
    putShops({});
    makePicker(QStringLiteral("cb1"), QStringLiteral("s1"));
    tovix::test::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(picked(), CashBoxState{});
}

TEST_F(CashBoxBlocTest, TheChangeEndsWithTheWebsocketAnswer) {
    // The cases share one picker and their order matters. "200" as text is a failure, since only
    // the number 200 counts as success, and it leaves the message "odd". The last case has the
    // plain string "boom" as its error, with no message to take, so "odd" must still stand there.
    const struct {
        const char* name;
        Json statusCode;
        Json error;
        SubmissionStatus expected;
        QString message;
    } cases[] = {
        {"accepted", 200, nullptr, SubmissionStatus::success, QString()},
        {"refused", 400, {{"message", "cashbox is closed"}}, SubmissionStatus::failure, QStringLiteral("cashbox is closed")},
        {"200 as text", "200", {{"message", "odd"}}, SubmissionStatus::failure, QStringLiteral("odd")},
        {"error not an object", 500, "boom", SubmissionStatus::failure, QStringLiteral("odd")},
    };
    makePicker(QStringLiteral("cb1"), QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return picked().selectedCashBox.has_value(); }));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets its own id, corr-1 to corr-4, so an answer can only belong to the change
        // of its own round.
        const QString id = QStringLiteral("corr-%1").arg(++n);
        server.onJson(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2"), {{"message", id.toStdString()}});
        // Three of the four rounds end in failure, so the status goes back to initial before the
        // next change and a leftover failure is not taken for a new one.
        picker->add(CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::initial, std::nullopt});
        picker->add(ChangeCashBoxEvent{QStringLiteral("cb2")});
        // The answer may be delivered only once the picker waits for this id; an answer that comes
        // earlier is the subject of AnAnswerAlreadyCachedEndsTheChangeAtOnce.
        ASSERT_TRUE(waitUntil([&] { return picker->isPending(id); }));
        EXPECT_EQ(picked().changeCashBoxStatus, SubmissionStatus::inProgress);
        socket.deliver([&] {
            // The status 0 is only a placeholder, overwritten on the next line with a Json value
            // so that a case can send text instead of a number.
            Json m = tovix::test::FakeConfirmationSource::answer(id, 0, nullptr, c.error);
            m["status_code"] = c.statusCode;
            return m;
        }());
        ASSERT_TRUE(waitUntil([&] { return picked().changeCashBoxStatus == c.expected; }));
        EXPECT_EQ(picked().errorMessage, c.message) << "an error without a message keeps the previous text";
        EXPECT_FALSE(picker->isPending(id));
        // Lets remaining events run before checking that no answer with this id is left in the
        // cache.
        tovix::test::pumpEvents(std::chrono::milliseconds(10));
        EXPECT_EQ(socket.cache.count(id), 0u);
    }
}

TEST_F(CashBoxBlocTest, AnAnswerAlreadyCachedEndsTheChangeAtOnce) {
    makePicker(QStringLiteral("cb1"), QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return picked().shops.has_value(); }));
    server.onJson(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2"), {{"message", "corr-early"}});
    // The answer lies in the cache before the change is requested and nothing is delivered later,
    // so the picker has to find it there. The empty cache at the end shows that it was also taken
    // out.
    socket.preload(QStringLiteral("corr-early"), 400, {{"message", "cashbox is closed"}});
    picker->add(ChangeCashBoxEvent{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return picked().changeCashBoxStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(picked().errorMessage, QStringLiteral("cashbox is closed"));
    EXPECT_FALSE(picker->isPending(QStringLiteral("corr-early")));
    EXPECT_TRUE(socket.cache.empty());
}

TEST_F(CashBoxBlocTest, ARefusedRequestFailsWithTheServersMessage) {
    makePicker(QStringLiteral("cb1"), QStringLiteral("s1"));
    ASSERT_TRUE(waitUntil([&] { return picked().shops.has_value(); }));
    // The PUT itself is answered with 403, so there is no correlation id to wait for and the
    // change must end without any websocket answer.
    server.onJson(QStringLiteral("PUT"), QStringLiteral("/api/v1/change-cashbox/cb2"), {{"error", "no rights"}}, 403);
    picker->add(ChangeCashBoxEvent{QStringLiteral("cb2")});
    ASSERT_TRUE(waitUntil([&] { return picked().changeCashBoxStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(picked().errorMessage.isEmpty());
}

TEST(OrderSyncCountsFrom, CountsTheWholeCompanyFieldByField) {
    auto dashboard = std::make_shared<dashboard::test::FakeDashboardRepository>();
    // Four different numbers, so that two swapped fields would break the comparison.
    dashboard->orders = {1, 2, 3, 4};
    // orderSyncCountsFrom() returns a callable; the second pair of parentheses starts the count.
    const auto counts = runTask(new_sale::orderSyncCountsFrom(dashboard)());
    EXPECT_EQ(counts, (OrderSyncCounts{1, 2, 3, 4}));
    ASSERT_EQ(dashboard->orderShops.size(), 1);
    // No shop is passed on, which makes the count cover the whole company.
    EXPECT_EQ(dashboard->orderShops.first(), std::nullopt);
}

}  // namespace
}  // namespace tovix::sale::test
