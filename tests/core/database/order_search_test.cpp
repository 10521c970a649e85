// The list searches and lookups over the orders table, the watch of one order and the store of
// pending QR payments.

#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/order_table.h"
#include "order_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// Adds two short cuts to the order store fixture: one builds a sale with a number and a time, the
// other runs a history search and reduces the rows to their ids in the order returned.
class OrderSearchTest : public OrderStoreTest {
protected:
    // Builds an order with one line. The product id is "p-" followed by the order id, which the
    // barcode search below relies on, and the same text goes into both the sale time and the
    // creation time. A test about the difference between the two has to set them afterwards.
    OrderSnapshot sold(const QString& id, const QString& number, const char* soldAt = "01.12.2026") {
        auto o = simpleOrder(id, {simpleLine(QStringLiteral("l"), QStringLiteral("p-") + id, 1)});
        o.orderNumber = number;
        o.displaySoldAt = QString::fromUtf8(soldAt);
        o.createdAt = QString::fromUtf8(soldAt);
        return o;
    }
    // The query is taken by value so that the company can be filled in here, and callers name only
    // the filters they care about. The order of the ids is part of what the tests compare.
    QStringList history(OrderHistoryQuery q) {
        q.companyId = QStringLiteral("company-1");
        QStringList ids;
        for (const auto& r : runTask(dao().searchOrderRows(q))) ids.push_back(r.id);
        return ids;
    }
};

// The percent sign, the underscore and the backslash mean something in a LIKE pattern, so the
// search text has to be escaped. Unescaped, "5%" would become "%5%%" and find a5xb as well as
// A5%B, and "_" would find any order whose number has at least one character.
TEST_F(OrderSearchTest, SearchTextMatchesLiterallyAndIgnoresCase) {
    auto named = sold(QStringLiteral("c"), QStringLiteral("Z-1"));
    named.orderDetail->customer = OrderCustomerRecord{};
    named.orderDetail->customer->name = QStringLiteral("Big Client");
    write({sold(QStringLiteral("a"), QStringLiteral("A5%B")), sold(QStringLiteral("b"), QStringLiteral("a5xb")), named,
           sold(QStringLiteral("d"), QStringLiteral("back\\slash"))});
    EXPECT_EQ(history({.searchText = QStringLiteral("5%")}), QStringList{QStringLiteral("a")});
    EXPECT_EQ(history({.searchText = QStringLiteral("A5X")}), QStringList{QStringLiteral("b")});
    // The text is also compared with the name of the customer, so the order is found although its
    // number Z-1 has nothing in common with it.
    EXPECT_EQ(history({.searchText = QStringLiteral("CLIENT")}), QStringList{QStringLiteral("c")});
    EXPECT_EQ(history({.searchText = QStringLiteral("k\\s")}), QStringList{QStringLiteral("d")});
    EXPECT_EQ(history({.searchText = QStringLiteral("_")}), QStringList{});
    // A scanned number takes the place of the typed text: "nothing" matches no order, yet the scan
    // still finds Z-1, and without regard to case.
    EXPECT_EQ(history({.scannedNumber = QStringLiteral("z-1"), .searchText = QStringLiteral("nothing")}), QStringList{QStringLiteral("c")});
    // The input is a, backslash, percent, underscore. Each of the last three gets a backslash in
    // front, and a bare percent sign is put at both ends, which gives %a\\\%\_% as the pattern.
    EXPECT_EQ(OrderDao::likeContains(QStringLiteral("a\\%_")), QStringLiteral("%a\\\\\\%\\_%"));
}

// The return search lists the sales newest first by the time each row shows, the sale's: a sale
// of this till begun before another and paid after it comes before it, beside the server's.
TEST_F(OrderSearchTest, TheReturnSearchListsTheSalesByTheTimeTheyShow) {
    // The parameter named sold hides the method of the same name, so the method has to be called
    // through this.
    const auto at = [&](const char* id, const char* begun, const char* sold) {
        auto o = this->sold(QString::fromLatin1(id), QStringLiteral("TX-") + QString::fromLatin1(id));
        o.createdAt = QString::fromLatin1(begun);
        o.displaySoldAt = QString::fromLatin1(sold);
        return o;
    };
    // The start and sale times are chosen to disagree. By sale time the order is a (48), b (43), d
    // (38), c (34), then server. By start it would be b (40), d (38), a (30), c (20), then server,
    // so sorting on the wrong column shows at once.
    write({at("a", "2026-12-31 16:38:30", "2026-12-31 16:38:48"), at("b", "2026-12-31 16:38:40", "2026-12-31 16:38:43"),
           at("c", "2026-12-31 16:38:20", "2026-12-31 16:38:34"), at("d", "2026-12-31 16:38:38", "2026-12-31 16:38:38"),
           at("server", "2026-12-31 11:38:00", "2026-12-31 16:38:00")});
    const QStringList newestFirst{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("server")};
    EXPECT_EQ(runTask(dao().returnExchangeIds(std::nullopt, QString(), QString(), {})), newestFirst);
    // All five numbers begin with TX-, so the lower-case text keeps every order and only the
    // sorting is under test.
    EXPECT_EQ(runTask(dao().returnExchangeIds(std::nullopt, QString(), QStringLiteral("tx-"), {})), newestFirst) << "a searched text keeps the order";
}

// The index of the orders' texts only narrows the rows the history and the return search look
// at: for texts of every kind (short, symbols, other scripts and cases, the scanned form) both
// answer exactly what the plain conditions answer with the index gone.
TEST_F(OrderSearchTest, TheSearchIndexNarrowsTheSearchesWithoutChangingTheirAnswers) {
    // The numbers come in near pairs, such as TX-1005 with tx-10050 and DEMO-13 with demo-130, so
    // that a prefix or a part of a number finds more than one order and a scanned form can be told
    // from its longer neighbour.
    const QStringList numbers = {QStringLiteral("TX-1005"), QStringLiteral("tx-10050"), QString::fromUtf8("\xd0\x97\xd0\x90\xd0\x9a-777"),
                                 QStringLiteral("A5%B"), QStringLiteral("Ab_cD"), QStringLiteral("DEMO-13"),
                                 QStringLiteral("demo-130"), QString()};
    const QStringList customers = {QString::fromUtf8("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2"),
                                   QStringLiteral("Big Client"), QString(), QStringLiteral("tx-1 friend")};
    QList<OrderSnapshot> list;
    // Each of the 8 numbers is used twice, giving 16 orders. The remainder by 3 varies the form of
    // the date and the shop, so the two copies are not alike: TX-1005 is o0 with the long date
    // form and o8 with the short one in shop-2.
    for (int i = 0; i < numbers.size() * 2; ++i) {
        auto o = sold(QStringLiteral("o%1").arg(i), numbers[i % numbers.size()], i % 3 ? "01.12.2026" : "2026-12-01 10:00:00");
        // An empty entry stands for an order with no number at all, not for one whose number is an
        // empty text.
        if (numbers[i % numbers.size()].isEmpty()) o.orderNumber.reset();
        if (i % 3 == 2) o.orderDetail->shopId = QStringLiteral("shop-2");
        const QString customer = customers[i % customers.size()];
        if (!customer.isEmpty()) {
            o.orderDetail->customer = OrderCustomerRecord{};
            o.orderDetail->customer->name = customer;
        }
        list.push_back(o);
    }
    write(list);
    // Without this check the test could pass for nothing: if the index were not in use, both
    // rounds would take the plain path and agree.
    ASSERT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));

    // One search as a user could make it: the typed text and the scanned number, of which either
    // may be empty.
    struct Text {
        QString search, scanned;
    };
    // clang-format off
    const QList<Text> texts = {{QStringLiteral("tx-1"), {}},       {QStringLiteral("TX-1005"), {}},  {QStringLiteral("0050"), {}},
                               {QString::fromUtf8("\xd0\xb7\xd0\xb0\xd0\xba"), {}}, {QStringLiteral("k-7"), {}},
                               {QString::fromUtf8("\xd0\x9f\xd0\x95\xd0\xa2\xd0\xa0"), {}}, {QStringLiteral("big"), {}},
                               {QStringLiteral("b_c"), {}},        {QStringLiteral("5%b"), {}},      {QStringLiteral("5%"), {}},
                               {QStringLiteral("_"), {}},          {QStringLiteral("xyz"), {}},      {QStringLiteral("\"quoted\""), {}},
                               {QStringLiteral("nothing"), QStringLiteral("demo-13")},              {QStringLiteral("de"), QStringLiteral("demo-130")},
                               {QString(), {}}};
    // clang-format on
    const auto answers = [&] {
        // Adds three answers per text in a fixed order: history, return search, return search of
        // one shop. The comparison below finds the text and the kind again from the position
        // alone, so a fourth search here means changing the divisor 3 and the list of kinds.
        QList<QStringList> out;
        for (const auto& t : texts) {
            out.push_back(history({.scannedNumber = t.scanned, .searchText = t.search}));
            out.push_back(runTask(dao().returnExchangeIds(std::nullopt, t.scanned, t.search, {})));
            out.push_back(runTask(dao().returnExchangeIds(std::nullopt, t.scanned, t.search, {.shopId = QStringLiteral("shop-2")})));
        }
        return out;
    };
    // The indexed round has to come first, since suspending the index is not undone within this
    // test.
    const QList<QStringList> indexed = answers();
    runTask(db->run([](sql::Session& s) { sql::search_index::suspend(s); }));
    // Confirms that the second round really runs without the index, for the same reason that its
    // presence was checked before the first.
    ASSERT_FALSE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
    const QList<QStringList> plain = answers();
    ASSERT_EQ(indexed.size(), plain.size());
    int found = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        static const char* const kinds[] = {" (history)", " (return search)", " (return search of one shop)"};
        // Position 40, for example, is text 13, the one with "nothing" typed and demo-13 scanned,
        // and kind 1, the return search.
        EXPECT_EQ(indexed[i], plain[i]) << texts[i / 3].search.toStdString() << kinds[i % 3];
        found += int(plain[i].size());
    }
    // Two rounds of empty lists would also be equal, so the total number of ids found has to pass
    // a floor.
    EXPECT_GT(found, 20) << "the texts find orders, not only empty answers";
}

// The parked list and the park-status refresh read the parked orders through the index of
// their times: for every kind of stored time (none, empty, blank, a text, a blob), payment and
// shop they answer, in the same order, what the conditions they were written with answer, with
// the index there and gone.
TEST_F(OrderSearchTest, TheParkedReadsAnswerWhatTheirFormerConditionsAnswered) {
    // Six times, three payment states and three shops give 54 orders, o00 to o53. Absent, empty
    // and blank are separate entries because the conditions tell them apart: NULL and the empty
    // text mean not parked, while a single space is already a value.
    const QList<std::optional<QString>> times = {std::nullopt, QString(), QStringLiteral(" "), QStringLiteral("later"),
                                                 QStringLiteral("2030-01-01 10:00:00"), QStringLiteral("2020-01-01T00:00:00Z")};
    const QList<std::optional<bool>> paid = {std::nullopt, false, true};
    const QStringList statuses = {QStringLiteral("active"), QStringLiteral("expired"), QStringLiteral("completed")};
    QList<OrderSnapshot> list;
    int n = 0;
    for (const auto& time : times) {
        for (const auto& isPaid : paid) {
            // The counter n runs on through all three loops, and since the shops come in threes, n
            // modulo 3 equals shop. Orders of shop-1 are therefore active, those of shop-2
            // expired, and those without a shop completed.
            for (int shop = 0; shop < 3; ++shop, ++n) {
                // The id is padded to two digits so that sorting ids as text follows the counter.
                // Only two creation times are used, so many orders tie on the time and the id has
                // to decide between them.
                auto o = sold(QStringLiteral("o%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("P-%1").arg(n),
                              n % 2 ? "2026-12-01 10:00:00" : "2026-12-02 10:00:00");
                o.futureTime = time;
                o.isPaid = isPaid;
                o.parkStatus = statuses[n % statuses.size()];
                if (shop == 2) o.orderDetail->shopId.reset();
                else o.orderDetail->shopId = QStringLiteral("shop-%1").arg(shop + 1);
                list.push_back(o);
            }
        }
    }
    write(list);
    // A snapshot holds its time as text, so the blob has to be put in with SQL. Both orders had no
    // time before. Their payment states differ: o00 has none and o04 is unpaid, so of the two only
    // o04 becomes a candidate for the park-status refresh.
    exec("UPDATE orders SET future_time = x'00' WHERE id IN ('o00', 'o04')");
    // Runs a statement given as text and collects the first column, which serves as the yardstick
    // for the answers of the store. The inner function copies the text because it is moved into
    // the task and should not depend on a reference to the caller.
    const auto selected = [&](const std::string& text) {
        auto body = [text](sql::Session& s) {
            QStringList ids;
            auto stmt = s.prepare(text);
            while (stmt->step()) ids.push_back(stmt->text(0));
            return ids;
        };
        return runTask(db->run(std::move(body)));
    };
    // The reference conditions. The pattern '%%' matches any text but not NULL, so it quietly
    // demands that an order has a number.
    const std::string parked = "select o.id from orders o where (o.deleted = 0 or o.deleted is null) and o.order_number_lower like '%%' and "
                               "o.future_time is not null and o.future_time <> ''";
    const std::string order = " order by o.created_at desc, o.id";
    const QStringList active{QStringLiteral("active"), QStringLiteral("expired")};
    // Compares three reads with their reference statements in the current state of the index: the
    // candidates, the whole parked list, and the list narrowed by status and shop. It gives back
    // the number of candidates so that the caller can make sure there were some.
    const auto compare = [&](const char* state) {
        QStringList candidates;
        for (const auto& row : runTask(dao().getParkStatusCandidates())) candidates << row.id;
        // A payment state is required here, unlike in the parked list, and the sequence is that of
        // the row ids.
        EXPECT_EQ(candidates, selected("select id from orders where is_paid is not null and future_time is not null and future_time <> '' "
                                       "order by rowid"))
            << state;
        EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), false, {}, QString(), std::nullopt)), selected(parked + order)) << state;
        EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), false, active, QString(), QStringLiteral("shop-1"))),
                  selected(parked + " and o.park_status in ('active', 'expired') and o.shop_id = 'shop-1'" + order))
            << state;
        return candidates.size();
    };
    ASSERT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
    // Four times that are neither absent nor empty, two known payment states and three shops make
    // 24 orders, and o04 with its blob makes 25, so the floor of 10 leaves room.
    EXPECT_GT(compare("with the index"), 10) << "the rows hold candidates, not only empty answers";
    // The same rows are read again with the index gone, and the reference statements run anew as
    // well, so both states are held to one standard.
    runTask(db->run([](sql::Session& s) { sql::search_index::suspend(s); }));
    compare("without the index");
}

// The short times "03" to "00" only fix the sequence, newest first, so the expected lists can be
// written down in order. Orders left out of the history keep the default time, as their place does
// not matter.
TEST_F(OrderSearchTest, HistoryFiltersTotalsStatesShopsAndSellers) {
    auto cheap = sold(QStringLiteral("cheap"), QStringLiteral("1"), "03");
    // This total and the one of edge lie on both sides of the tolerance used when totals are
    // compared. It is 0.0001 below 100 and counts as less, while edge is 0.000005 below and counts
    // as 100.
    cheap.orderDetail->totalPrice = 99.9999;
    auto edge = sold(QStringLiteral("edge"), QStringLiteral("2"), "02");
    edge.orderDetail->totalPrice = 99.999995;
    auto noTotal = sold(QStringLiteral("nototal"), QStringLiteral("3"), "01");
    noTotal.orderDetail->shopId.reset();
    // A parked order that is not paid stays out of the history. The draft after it has the same
    // text as its time but no payment state, and it is listed.
    auto parkedUnpaid = sold(QStringLiteral("parked"), QStringLiteral("4"));
    parkedUnpaid.futureTime = QStringLiteral("later");
    parkedUnpaid.isPaid = false;
    auto draft = sold(QStringLiteral("draft"), QStringLiteral("5"), "00");
    draft.futureTime = QStringLiteral("later");
    draft.parkStatus = QStringLiteral("draft");
    draft.isPaid.reset();
    auto gone = sold(QStringLiteral("gone"), QStringLiteral("6"));
    gone.deleted = true;
    // An order without a number is left out of the history as well, although it is neither parked
    // nor deleted.
    auto anonymous = sold(QStringLiteral("anon"), QStringLiteral("7"));
    anonymous.orderNumber.reset();
    write({cheap, edge, noTotal, parkedUnpaid, draft, gone, anonymous});

    EXPECT_EQ(history({}), (QStringList{QStringLiteral("cheap"), QStringLiteral("edge"), QStringLiteral("nototal"), QStringLiteral("draft")}));
    // An order with no total is not taken for one of 0 or more here: with a lower bound only edge
    // is left, though nototal and draft pass the upper bound in the next check.
    EXPECT_EQ(history({.minTotal = 100}), QStringList{QStringLiteral("edge")});
    EXPECT_EQ(history({.maxTotal = 100}), (QStringList{QStringLiteral("cheap"), QStringLiteral("edge"), QStringLiteral("nototal"), QStringLiteral("draft")}));
    EXPECT_EQ(history({.deleted = true}), QStringList{QStringLiteral("gone")});
    // The list is split at the commas and the empty entry between them stands for orders without a
    // shop. Neither x nor y exists, so nototal is found through that entry alone.
    EXPECT_EQ(history({.shopIds = QStringLiteral("x,,y")}), QStringList{QStringLiteral("nototal")});
    // Three orders remain for shop-1: cheap, edge and draft. The one without a shop drops out.
    EXPECT_EQ(history({.shopIds = QStringLiteral("shop-1")}).size(), 3);
    EXPECT_EQ(history({.fiscal = true}), QStringList{});
}

// A seller is the first credited seller of a line, beside a payment type too: each filter narrows.
TEST_F(OrderSearchTest, SellerFilterIsTheFirstSellerOfALineBesidePaymentTypesToo) {
    auto first = fullOrder(QStringLiteral("first"), 1);
    auto second = fullOrder(QStringLiteral("second"), 1);
    // A new credit is put in front of the existing ones, which makes seller-0 the first seller of
    // that line and moves the others down. The change goes through a reference into the snapshot,
    // so it has to happen before the write.
    auto& credits = *(*second.orderDetail->orderItems)[0].sellers;
    credits.push_front(OrderSellersRecord{QStringLiteral("c0"), QStringLiteral("seller-0"), std::nullopt});
    write({first, second});
    EXPECT_EQ(history({.sellerId = QStringLiteral("seller-1")}), QStringList{QStringLiteral("first")});
    // The payment type alone fits both orders, as the next check shows, so the single answer here
    // proves that the seller filter still applies next to it.
    EXPECT_EQ(history({.paymentTypeIds = QStringLiteral("cpt-cash"), .sellerId = QStringLiteral("seller-1")}), QStringList{QStringLiteral("first")});
    EXPECT_EQ(history({.paymentTypeIds = QStringLiteral("cpt-cash")}).size(), 2);
    EXPECT_EQ(history({.paymentTypeIds = QStringLiteral("nope")}), QStringList{});
}

// The flag passed second chooses between the two lists: true gives drafts, false gives parked
// orders. The order called empty has no lines and turns up in neither.
TEST_F(OrderSearchTest, ParkedListAndDraftsAndReturnsCandidates) {
    auto parked = sold(QStringLiteral("parked"), QStringLiteral("P-1"));
    parked.futureTime = QStringLiteral("later");
    parked.parkStatus = QStringLiteral("active");
    parked.isPaid = false;
    auto draft = sold(QStringLiteral("draft"), QStringLiteral("D-1"), "");
    draft.isPaid = false;
    auto emptyDraft = simpleOrder(QStringLiteral("empty"));
    emptyDraft.isPaid = false;
    auto sale = sold(QStringLiteral("sale"), QStringLiteral("S-1"));
    write({parked, draft, emptyDraft, sale});
    EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), true, {}, QString(), std::nullopt)), QStringList{QStringLiteral("draft")});
    EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), false, {}, QString(), std::nullopt)), QStringList{QStringLiteral("parked")});
    EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), false, {QStringLiteral("completed")}, QString(), std::nullopt)), QStringList{});
    EXPECT_EQ(runTask(dao().draftPostponeIds(QString(), false, {}, QString(), QStringLiteral("shop-9"))), QStringList{});

    // The barcode belongs to the product and not to the order. The search gets from 4780001 to the
    // sale through the product p-sale, the id that the fixture gave to its line.
    exec("INSERT INTO products (id, barcode_lower) VALUES ('p-sale', '4780001')");
    EXPECT_EQ(runTask(dao().returnExchangeIds(std::nullopt, QString(), QStringLiteral("4780001"))), QStringList{QStringLiteral("sale")});
    EXPECT_EQ(runTask(dao().returnExchangeIds(std::nullopt, QString(), QStringLiteral("s-1"))), QStringList{QStringLiteral("sale")});
    EXPECT_EQ(runTask(dao().returnExchangeIds(QStringLiteral("other"), QString(), QStringLiteral("s-1"))), QStringList{});
}

// Small differences between five orders decide each answer. The two children of one parent differ
// in the payment state, and basket and parkednull share the same time but only basket has a
// payment state.
TEST_F(OrderSearchTest, LookupsOverTheOrdersTable) {
    auto child = sold(QStringLiteral("child"), QStringLiteral("C"));
    child.parentId = QStringLiteral("parent");
    child.isPaid.reset();
    auto ret = sold(QStringLiteral("ret"), QStringLiteral("R"));
    ret.parentId = QStringLiteral("parent");
    auto basket = sold(QStringLiteral("basket"), QStringLiteral("B"));
    basket.futureTime = QStringLiteral("later");
    basket.isPaid = false;
    basket.orderDetail->cashboxHistoryId = QStringLiteral("h1");
    auto failing = sold(QStringLiteral("failing"), QStringLiteral("F"));
    failing.errorType = QStringLiteral("retry limit reached");
    failing.orderDetail->customerId = QStringLiteral("cust");
    auto parkedNull = sold(QStringLiteral("parkednull"), QStringLiteral("N"));
    parkedNull.futureTime = QStringLiteral("later");
    parkedNull.isPaid.reset();
    write({child, ret, basket, failing, parkedNull});

    EXPECT_EQ(runTask(dao().getChildIds(QStringLiteral("parent"))).size(), 2);
    // Both child and ret name the parent, but child has no payment state and does not count as a
    // return.
    EXPECT_EQ(runTask(dao().getReturnsByParentId(QStringLiteral("parent"))).size(), 1);
    EXPECT_EQ(runTask(dao().getParkedBasketIds()), QStringList{QStringLiteral("basket")});
    // Sorted before the comparison because the sequence is not part of what is checked. The order
    // with an error is included although it has no time, and parkednull is not, although it has
    // one.
    auto parked = runTask(dao().getParkedIds());
    parked.sort();
    EXPECT_EQ(parked, (QStringList{QStringLiteral("basket"), QStringLiteral("failing")}));
    EXPECT_EQ(runTask(dao().getOrdersWithErrorType(QStringLiteral("company-1"))).size(), 1);
    EXPECT_EQ(runTask(dao().getParkStatusCandidates()).size(), 1);
    // An order without a customer adds nothing to the set, and an empty order id is passed over. A
    // list of nothing but empty ids gives an empty set.
    EXPECT_EQ(runTask(dao().getCustomerIdsOf({QStringLiteral("failing"), QStringLiteral("child"), QString()})), QSet<QString>{QStringLiteral("cust")});
    EXPECT_TRUE(runTask(dao().getCustomerIdsOf({QString()})).isEmpty());
    EXPECT_EQ(runTask(dao().getUnsentOfShift(QStringLiteral("h1"), {QStringLiteral("ret")})).size(), 1);
    EXPECT_EQ(runTask(dao().getUnsentOfShift(std::nullopt, {QStringLiteral("ret")})).size(), 1);
    // An id given twice yields one origin, and an unknown id yields none instead of an error.
    const auto origins = runTask(dao().getOriginsOf({QStringLiteral("ret"), QStringLiteral("ret"), QStringLiteral("x")}));
    ASSERT_EQ(origins.size(), 1);
    EXPECT_FALSE(origins[0].createdOffline);
    EXPECT_EQ(runTask(dao().getOrigins(QStringLiteral("company-1"), QStringLiteral("shop-1"))).size(), 4);
    EXPECT_EQ(runTask(dao().getSoldLines()).size(), 5);
}

// The sync figures count the selection in the statement and list only the orders asked for: what
// they say is what the origins of every order of the selection say.
TEST_F(OrderSearchTest, TheOriginFiguresCountWhatTheOriginsOfTheSelectionSay) {
    // Orders count as made offline unless told otherwise. A missing confirmation time means that
    // the server has not confirmed the order yet.
    const auto made = [&](const char* id, std::optional<qint64> confirmedAt, bool offline = true) {
        auto o = sold(QString::fromLatin1(id), QString::fromLatin1(id));
        o.createdOffline = offline;
        o.serverConfirmedAtMs = confirmedAt;
        return o;
    };
    auto elsewhere = made("elsewhere", 900);
    elsewhere.orderDetail->shopId = QStringLiteral("shop-2");
    auto unpaid = made("unpaid", 800);
    unpaid.isPaid = false;
    auto gone = made("gone", 950);
    gone.deleted = true;
    // Each order outside the selection has a time above 300, the latest one that should count for
    // shop-1. If downloaded (500), unpaid (800), elsewhere (900) or gone (950) slipped in, the
    // latest time would give it away.
    write({made("sent", 100), made("sent-late", 300), made("unsent", std::nullopt), made("downloaded", 500, false), elsewhere, unpaid, gone});

    for (const std::optional<QString>& shop : {std::optional<QString>(QStringLiteral("shop-1")), std::optional<QString>()}) {
        const auto origins = runTask(dao().getOrigins(QStringLiteral("company-1"), shop));
        int confirmed = 0;
        std::optional<qint64> last;
        for (const auto& o : origins) {
            // The expected figures are worked out from the full list of origins: only orders made
            // offline and already confirmed count. For shop-1 these are sent and sent-late, so the
            // count is 2 and the latest time 300.
            if (!o.createdOffline || !o.serverConfirmedAtMs) continue;
            ++confirmed;
            // The first confirmed order is compared with itself through value_or, so last stays
            // empty when there is none and no made-up start value such as 0 can appear.
            last = std::max(last.value_or(*o.serverConfirmedAtMs), *o.serverConfirmedAtMs);
        }
        // The ids asked for affect only the list, not the count. They include one from another
        // shop, one unpaid, one that does not exist and an empty one, which have to be dropped
        // without an error.
        const auto figures = runTask(dao().getOriginFigures(QStringLiteral("company-1"), shop,
                                                            {QStringLiteral("sent-late"), QStringLiteral("unsent"), QStringLiteral("elsewhere"),
                                                             QStringLiteral("unpaid"), QStringLiteral("missing"), QString()}));
        EXPECT_EQ(figures.confirmedOffline, confirmed);
        EXPECT_EQ(figures.lastConfirmedAtMs, last);
        QStringList listed;
        for (const auto& o : figures.listed) {
            listed.push_back(o.orderId);
            EXPECT_TRUE(origins.contains(o)) << o.orderId.toStdString();
        }
        listed.sort();
        EXPECT_EQ(listed, shop ? (QStringList{QStringLiteral("sent-late"), QStringLiteral("unsent")})
                               : (QStringList{QStringLiteral("elsewhere"), QStringLiteral("sent-late"), QStringLiteral("unsent")}));
    }
    // With no ids asked for, the count is unchanged. The fixed number also guards against both
    // reads going wrong in the same way, which the comparison above would not notice.
    EXPECT_EQ(runTask(dao().getOriginFigures(QStringLiteral("company-1"), QStringLiteral("shop-1"), {})).confirmedOffline, 2);
}

// The list seen grows with each notice, so its size tells which step caused one. The steps depend
// on each other and cannot be reordered.
TEST_F(OrderSearchTest, WatchingAnOrderEmitsOnlyRealChanges) {
    QList<std::optional<OrderSnapshot>> seen;
    auto sub = dao().watchOrder(QStringLiteral("o")).listen([&](const std::optional<OrderSnapshot>& o) { seen.push_back(o); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // The first notice arrives although the order does not exist yet, and it carries an empty
    // value.
    EXPECT_FALSE(seen[0].has_value());
    const auto o = fullOrder(QStringLiteral("o"), 1);
    write({o});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], o);
    // Four steps that must stay silent: the same order stored again unchanged, another order
    // stored, an outbound operation for that other order, and a change to it.
    write({o});
    write({fullOrder(QStringLiteral("other"), 1)});
    exec("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('k2', 'orderCreate', 'other', 'pending')");
    write({fullOrder(QStringLiteral("other"), 2)});
    // There is nothing to wait for when no notice is expected, so events are pumped for a fixed
    // time before the count is checked. A late notice would otherwise be mistaken for the next
    // step.
    pumpEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(seen.size(), 2);
    // The operation belongs to the watched order this time. It is inserted with plain SQL, so the
    // watch learns of it only when it looks again after the write that follows.
    exec("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('k1', 'orderCreate', 'o', 'pending')");
    write({fullOrder(QStringLiteral("other"), 1)});  // the notice that makes the watch look again
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    // The snapshot itself is the same as before, so the third notice comes from the pending
    // operation and not from a change in the order.
    EXPECT_EQ(seen[2], o);
    runTask(dao().deleteById(QStringLiteral("o")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    // Deleting the order ends in an empty value, the same form as before it was stored.
    EXPECT_FALSE(seen[3].has_value());
}

// Reading or deleting an order that has no row is not an error: the answers are an empty list, an
// empty value and a count of 0.
TEST_F(OrderSearchTest, PendingQrPaymentsKeepOneRowPerOrder) {
    TovixPayPendingPaymentDao qr(*db);
    EXPECT_TRUE(runTask(qr.readAll()).isEmpty());
    EXPECT_FALSE(runTask(qr.readByOrderId(QStringLiteral("o"))).has_value());
    EXPECT_EQ(runTask(qr.deleteByOrderId(QStringLiteral("o"))), 0);
    runTask(qr.insertIfAbsent(QStringLiteral("o")));
    // The row exists before there is an invoice, so a missing invoice id is different from a
    // missing row.
    EXPECT_EQ(runTask(qr.readByOrderId(QStringLiteral("o")))->invoiceId, std::nullopt);
    runTask(qr.upsert(QStringLiteral("o"), QStringLiteral("inv-1")));
    // A second insert for the same order must leave the row alone. If it replaced the row, inv-1
    // would be lost and the next check would find no invoice.
    runTask(qr.insertIfAbsent(QStringLiteral("o")));
    EXPECT_EQ(runTask(qr.readByOrderId(QStringLiteral("o")))->invoiceId, QStringLiteral("inv-1"));
    // An upsert, unlike the insert, does overwrite the invoice, and it does so in the existing
    // row, so the table still holds one.
    runTask(qr.upsert(QStringLiteral("o"), QStringLiteral("inv-2")));
    const auto all = runTask(qr.readAll());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].invoiceId, QStringLiteral("inv-2"));
    EXPECT_EQ(runTask(qr.deleteByOrderId(QStringLiteral("o"))), 1);
}

}  // namespace
}  // namespace tovix::test
