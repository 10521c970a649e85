/*
 * Fixes what equality means for the domain entities and checks that hashes follow it. Plain fields
 * and lists compare by value and in order, parts held through shared pointers compare by identity,
 * and payment types compare by id alone. The first test runs a table of pairs through both
 * operator== and hashOf, the second uses payment types as hash map keys, and the third shows that
 * a copied entity has its own lists but shares the template items in them.
 */
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/models/orders_response_entity.h"
#include "shared/domain/entity_test_helpers.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>
#include <unordered_map>

namespace tovix {
namespace {

using entity_test::q;

// One table holds pairs of many types, so the typed values are hidden in closures that compare
// them on demand.
struct EqualityCase {
    const char* name;
    std::function<bool()> equal;
    std::function<bool()> hashesEqual;
    bool expectEqual;
};

// The lambdas hold their own copies of both values. A copied shared pointer still points at the
// same object, so pairs compared by identity give the same answer as the originals.
template <class T>
EqualityCase pairOf(const char* name, T a, T b, bool expectEqual) {
    return {name, [a, b] { return a == b; }, [a, b] { return hashOf(a) == hashOf(b); }, expectEqual};
}

OrderItemEntity line(const char* id) {
    OrderItemEntity l;
    l.id = q(id);
    return l;
}

// The total sits inside the nested detail, so telling two such orders apart takes a comparison all
// the way down.
OrderEntity orderWithTotal(double total) {
    OrderDetailEntity detail;
    detail.totalPrice = total;
    OrderEntity o;
    o.orderDetail = detail;
    return o;
}

TEST(EntityEquality, EqualityAndHashAgree) {
    OrderDetailEntity linesAB, linesBA;
    linesAB.orderItems = QList<OrderItemEntity>{line("a"), line("b")};
    linesBA.orderItems = QList<OrderItemEntity>{line("b"), line("a")};

    OrderItemEntity codesAB, codesBA;
    codesAB.markingCodes = QList<QString>{q("1"), q("2")};
    codesBA.markingCodes = QList<QString>{q("2"), q("1")};

    OrderCustomerEntity phonesAB, phonesBA;
    phonesAB.phoneNumbers = QList<QString>{q("1"), q("2")};
    phonesBA.phoneNumbers = QList<QString>{q("2"), q("1")};

    UserEntity shopsAB, shopsBA;
    ShopEntity s1, s2;
    s1.id = q("s1");
    s2.id = q("s2");
    shopsAB.shops = {s1, s2};
    shopsBA.shops = {s2, s1};

    // Both hold a single 1 in different fields, so a hash that ignored the position of a value
    // would make them collide.
    ShopPriceEntity retailOne, supplyOne;
    retailOne.retailPrice = 1;
    supplyOne.supplyPrice = 1;

    OrderDetailEntity absentLines, emptyLines;
    emptyLines.orderItems = QList<OrderItemEntity>{};

    // The first two orders share this object and the third gets another with the same content. The
    // flags compare by pointer, so equal content does not make the orders equal.
    const auto skip = std::make_shared<const SkipFieldsEntity>();
    OrderEntity sameSkip1, sameSkip2, otherSkip;
    sameSkip1.skipFields = skip;
    sameSkip2.skipFields = skip;
    otherSkip.skipFields = std::make_shared<const SkipFieldsEntity>();

    OrderEntity repaid1, repaid2;
    // Same id r and amount 1 as in the next line, but a separate object, so the two orders differ.
    repaid1.debtPayments = QList<Identity<DebtPayment>>{std::make_shared<const DebtPayment>(DebtPayment{q("r"), 1})};
    repaid2.debtPayments = QList<Identity<DebtPayment>>{std::make_shared<const DebtPayment>(DebtPayment{q("r"), 1})};

    ProductEntity emptySets1, emptySets2, sets1, sets2;
    emptySets1.setProducts = QList<Identity<SetProductEntity>>{};
    emptySets2.setProducts = QList<Identity<SetProductEntity>>{};
    sets1.setProducts = QList<Identity<SetProductEntity>>{std::make_shared<const SetProductEntity>()};
    sets2.setProducts = QList<Identity<SetProductEntity>>{std::make_shared<const SetProductEntity>()};

    ChequeEntity noItems1, noItems2, items1, items2;
    items1.chequeItems = {std::make_shared<ChequeItemEntity>()};
    items2.chequeItems = {std::make_shared<ChequeItemEntity>()};

    // Data comes from JSON text so that spelling can vary: reordered map keys and 1 against 1.0
    // must be equal, while list order and the text "1" against the number 1 count as differences.
    auto error = [](const char* data, std::optional<OrderEntity> web = std::nullopt) {
        ErrorEntity e{Json::parse(data), q("m"), std::nullopt};
        // Unlike the parts held by identity, a boxed order compares by content: totals 5 and 5.0
        // are equal in separate boxes, 5 and 6 are not.
        if (web) e.webOrder = Boxed<OrderEntity>(*web);
        return e;
    };

    CustomerEntity wholeBalance, realBalance, otherBalance;
    // The balance must compare and hash by its numeric value, so the integer 5 and the double 5.0
    // match while 5.5 does not.
    wholeBalance.balance = 5;
    realBalance.balance = 5.0;
    otherBalance.balance = 5.5;

    PaymentTypeEntity cash1, cash2, card;
    // cash1 and cash2 share this id and then differ in amount, balance and name, yet must be
    // equal.
    cash1.id = cash2.id = q("cash");
    cash1.initialAmount = 100;
    cash2.balance = 7;
    cash2.name = q("Cash");
    card.id = q("card");

    for (const EqualityCase& c : {
             pairOf("lines in another order", linesAB, linesBA, false),
             pairOf("marking codes in another order", codesAB, codesBA, false),
             pairOf("customer phones in another order", phonesAB, phonesBA, false),
             pairOf("user shops in another order", shopsAB, shopsBA, false),
             pairOf("same number in another field", retailOne, supplyOne, false),
             pairOf("absent list versus empty list", absentLines, emptyLines, false),
             pairOf("the same skip-flag object", sameSkip1, sameSkip2, true),
             pairOf("equal skip flags in two objects", sameSkip1, otherSkip, false),
             pairOf("equal repayments in two objects", repaid1, repaid2, false),
             pairOf("empty set lists", emptySets1, emptySets2, true),
             pairOf("equal set components in two objects", sets1, sets2, false),
             pairOf("templates without items", noItems1, noItems2, true),
             pairOf("templates with distinct items", items1, items2, false),
             pairOf("error data maps in another key order", error(R"({"a": 1, "b": [1, 2]})"),
                    error(R"({"b": [1, 2.0], "a": 1.0})"), true),
             pairOf("error data lists in another order", error("[1, 2]"), error("[2, 1]"), false),
             pairOf("error data text versus number", error(R"("1")"), error("1"), false),
             pairOf("equal web orders", error("{}", orderWithTotal(5)), error("{}", orderWithTotal(5.0)), true),
             pairOf("web orders differing deep inside", error("{}", orderWithTotal(5)), error("{}", orderWithTotal(6)),
                    false),
             pairOf("balance 5 and balance 5.0", wholeBalance, realBalance, true),
             pairOf("balance 5 and balance 5.5", wholeBalance, otherBalance, false),
             pairOf("payment types with one id and other amounts", cash1, cash2, true),
             pairOf("payment types with other ids", cash1, card, false),
             pairOf("empty order pages", OrdersResponseEntity{}, OrdersResponseEntity{0, {}}, true),
             pairOf("options with the same key and name", Option{q("a"), q("A"), {}}, Option{q("a"), q("A"), {}}, true),
             pairOf("options whose names differ in case", Option{q("a"), q("A"), {}}, Option{q("a"), q("a"), {}}, false),
         }) {
        EXPECT_EQ(c.equal(), c.expectEqual) << c.name;
        // Equal values hash alike; the unequal pairs here differ in a field the hash covers.
        EXPECT_EQ(c.hashesEqual(), c.expectEqual) << c.name;
    }
}

TEST(EntityEquality, PaymentTypesKeyMapsByIdAlone) {
    PaymentTypeEntity chosen, again;
    chosen.id = again.id = q("card");
    chosen.initialAmount = 10;
    again.initialAmount = 99;
    QHash<PaymentTypeEntity, double> amounts;
    amounts[chosen] = 10;
    // again equals chosen and hashes alike, so this write lands on the existing entry: the map
    // keeps one key and its value goes from 10 to 99.
    amounts[again] = 99;
    EXPECT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts.value(chosen), 99);

    // ValueHash is named explicitly and has to agree with operator==, or a lookup by an equal key
    // could search the wrong bucket.
    std::unordered_map<PaymentTypeEntity, double, ValueHash> byStd{{chosen, 1}};
    EXPECT_EQ(byStd.count(again), 1u);
}

TEST(EntityEquality, CopiesChangeOnlyWhatIsGivenAndListsStayTheirOwn) {
    OrderEntity order;
    DebtEntity debt;
    debt.id = q("d1");
    order.debt = debt;
    order.orderNumber = q("7");
    // The list must be present before it is copied, because the append below goes through the
    // optional without a check.
    order.errors = QList<ErrorEntity>{};

    OrderEntity cleared = order;
    cleared.debt = std::nullopt;
    EXPECT_FALSE(cleared.debt.has_value());
    EXPECT_EQ(cleared.orderNumber, q("7"));
    EXPECT_EQ(order.debt->id, q("d1"));

    // A list changed on a copy leaves the original's list as it was.
    cleared.errors->append(ErrorEntity{});
    // QList shares its data until a write; the append detached the copy, so this list is still
    // empty.
    EXPECT_TRUE(order.errors->isEmpty());

    // Template items are shared by identity: the text the layout records shows through copies.
    ChequeEntity cheque;
    cheque.chequeItems = {std::make_shared<ChequeItemEntity>()};
    const ChequeEntity copy = cheque;
    // Copying the cheque copied the pointers, so both lists refer to one item and this write shows
    // in both.
    cheque.chequeItems.first()->value = q("Shop 1");
    EXPECT_EQ(copy.chequeItems.first()->value, q("Shop 1"));
    // The cheques stay equal after the write because both still hold the same item object.
    EXPECT_EQ(copy, cheque);
}

}  // namespace
}  // namespace tovix
