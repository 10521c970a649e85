// The sync-error list as data: which card and which buttons each server message gives, the
// conflict cards before the refusals, the fallback card, and error data of odd shapes (the
// message still chooses the card).

#include "features/order_single/presentation/sync_error_cards.h"

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using K = ErrorCardKind;

// Gives one order line for each id, with names and seller ids derived from it: p1 becomes "Name
// p1" and "s-p1". The one payment is of type pt1. Error data below refers to these ids, so a
// changed prefix here would leave cards without their rows. An empty list still gives an order
// detail and the payment, but no lines.
OrderEntity orderOf(QStringList productIds) {
    OrderEntity o;
    o.id = QStringLiteral("o1");
    OrderDetailEntity d;
    QList<OrderItemEntity> items;
    for (const auto& p : productIds) {
        OrderItemEntity item;
        item.productId = p;
        ProductEntity product;
        product.name = QStringLiteral("Name ") + p;
        item.product = product;
        item.measurementValue = 2;
        item.price = 10;
        SellersEntity seller;
        seller.sellerId = QStringLiteral("s-") + p;
        item.sellers = QList<SellersEntity>{seller};
        items.push_back(item);
    }
    d.orderItems = items;
    OrderPaymentEntity payment;
    payment.companyPaymentTypeId = QStringLiteral("pt1");
    d.orderPayments = QList<OrderPaymentEntity>{payment};
    o.orderDetail = d;
    return o;
}

// Without a second argument the data is a Json null, which is how the cases below express a
// refusal that carries no data.
ErrorEntity err(const QString& message, Json data = nullptr) {
    ErrorEntity e;
    e.message = message;
    e.data = std::move(data);
    return e;
}

// Keeps the button order, so comparing the list checks the order of the actions as well as their
// presence.
QStringList labels(const ErrorCard& c) {
    QStringList out;
    for (const auto& b : c.buttons) out.push_back(b.labelKey);
    return out;
}

// Label keys rather than translated texts, so the comparisons hold in whatever language is loaded.
const QString kSkip = QStringLiteral("ORDER_ERROR_SKIP");
const QString kRetry = QStringLiteral("ORDER_PRODUCT_CONFLICT_RETRY");
const QString kDelete = QStringLiteral("ORDER_PRODUCT_CONFLICT_DELETE_SALE");

TEST(SyncErrorCards, EachServerMessageGivesItsCardAndButtons) {
    OrderEntity web;
    web.id = QStringLiteral("o1");
    // The text alone does not make an Edited card. This error also carries an object as data and a
    // web order; the same message with an array and no web order ends in the SomeError case with a
    // lone retry.
    ErrorEntity edited = err(QStringLiteral("order is updated in online"), Json::object());
    edited.webOrder = Boxed<OrderEntity>(web);
    struct Case {
        ErrorEntity error;
        K kind;
        QStringList buttons;
        qsizetype rows;
    };
    // The second entry names a product that is not on the order. The product cards expect one row
    // from these two entries, so an unknown product id gives no row.
    const Json lines = Json::array({{{"product_id", "p1"}, {"active_measurement_value", 1}}, {{"product_id", "missing"}}});
    // Some texts contain others, so the matching has to tell them apart: "not enough product" is
    // also the start of "not enough products for return", and the text with both "wrong payment
    // amount" and "error while creating debt" has a card of its own. Of pt1 and nope, or s-p1 and
    // nobody, just the id found on the order gives a row, while user u9 gets a row from the
    // error's data without being a seller on the order.
    const Case cases[] = {
        {err(QStringLiteral("not enough product"), lines), K::NotEnoughProduct, {kRetry, kDelete}, 1},
        {err(QStringLiteral("product retail price does not match"), lines), K::PriceMissMatch, {kSkip, kRetry, kDelete}, 1},
        {err(QStringLiteral("products archived"), lines), K::Archived, {kSkip, kRetry, kDelete}, 1},
        {err(QStringLiteral("customer deleted")), K::CustomerDeleted, {kSkip, kRetry, kDelete}, 1},
        {err(QStringLiteral("company payment type not found"), Json::array({"pt1", "nope"})), K::PaymentTypeDeleted, {kSkip, kRetry, kDelete}, 1},
        {err(QStringLiteral("user not found"), {{"id", "u9"}, {"name", "Bob"}}), K::SellerDeleted, {kSkip, kRetry, kDelete}, 1},
        {err(QStringLiteral("no accees to shop"), Json::array({"u1"})), K::NoAccess, {kSkip, kRetry, kDelete}, 0},
        {err(QStringLiteral("not enough products for return")), K::Returned, {kRetry, kDelete}, 0},
        {err(QStringLiteral("seller deleted"), Json::array({"s-p1", "nobody"})), K::SellerDeleted, {kSkip, kRetry, kDelete}, 1},
        {edited, K::Edited, {QStringLiteral("ORDER_ERROR_APPLY_WEB_CHANGES"), QStringLiteral("ORDER_ERROR_APPLY_OFFLINE_CHANGES")}, 0},
        {err(QStringLiteral("order is updated in online"), Json::array()), K::SomeError, {kRetry}, 0},
        {err(QStringLiteral("order is accepted")), K::PostponeFinished, {kRetry, kDelete}, 0},
        {err(QStringLiteral("order has children")), K::EditedAfterReturn, {kRetry, QStringLiteral("ORDER_ERROR_DISCARD_OFFLINE_CHANGES")}, 0},
        {err(QStringLiteral("x wrong payment amount and error while creating debt")), K::PaymentAmountDoesntMatch, {kRetry, kDelete}, 0},
        {err(QStringLiteral("error while creating debt")), K::CreateDebtFailed, {kRetry, kDelete}, 0},
        {err(QStringLiteral("Wrong payment amount")), K::SomeError, {kRetry}, 0},
        {err(QStringLiteral("customer not found")), K::SomeError, {kRetry}, 0},
        {ErrorEntity{}, K::SomeError, {kRetry}, 0},
    };
    ErrorCardInputs in;
    // The delete button depends on this flag, so it is set here to let the expected lists contain
    // kDelete.
    in.canDelete = true;
    for (const auto& c : cases) {
        OrderEntity o = orderOf({QStringLiteral("p1")});
        o.errors = QList<ErrorEntity>{c.error};
        const auto cards = syncErrorCards(OrderState{}, o, in);
        const std::string name = c.error.message.value_or(QStringLiteral("<none>")).toStdString();
        // The checks below index the first card, so a wrong count has to end the test here.
        ASSERT_EQ(cards.size(), 1) << name;
        EXPECT_EQ(cards[0].kind, c.kind) << name;
        EXPECT_EQ(labels(cards[0]), c.buttons) << name;
        EXPECT_EQ(cards[0].rows.size(), c.rows) << name;
    }
}

TEST(SyncErrorCards, TheMessageChoosesTheCardWhateverDataTheRefusalCarries) {
    struct Case {
        ErrorEntity error;
        K kind;
        qsizetype rows;
    };
    // The data decides just the rows. A lone object counts as a list of one for archived products,
    // but {"id": "pt1"} gives the payment type card no row. An array of numbers still leaves the
    // "user not found" card one row, whereas the bare number 12 leaves the "seller deleted" card
    // none.
    const Case cases[] = {
        {err(QStringLiteral("products archived")), K::Archived, 0},                          // no data at all
        {err(QStringLiteral("products archived"), {{"product_id", "p1"}}), K::Archived, 1},  // one entry, not in a list
        {err(QStringLiteral("products archived"), "p1"), K::Archived, 0},
        {err(QStringLiteral("not enough product"), "text"), K::NotEnoughProduct, 0},
        {err(QStringLiteral("user not found"), Json::array({1, 2})), K::SellerDeleted, 1},
        {err(QStringLiteral("seller deleted"), 12), K::SellerDeleted, 0},
        {err(QStringLiteral("company payment type not found"), {{"id", "pt1"}}), K::PaymentTypeDeleted, 0},
    };
    ErrorCardInputs in;
    in.canDelete = true;
    for (const auto& c : cases) {
        OrderEntity o = orderOf({QStringLiteral("p1")});
        o.errors = QList<ErrorEntity>{c.error};
        const auto cards = syncErrorCards(OrderState{}, o, in);
        // Three cases share one message, so the dumped data is what tells them apart in a failure.
        const std::string name = c.error.message->toStdString() + " " + c.error.data.dump();
        ASSERT_EQ(cards.size(), 1) << name;
        EXPECT_EQ(cards[0].kind, c.kind) << name;
        EXPECT_EQ(cards[0].rows.size(), c.rows) << name;
        EXPECT_TRUE(labels(cards[0]).contains(kDelete)) << name << ": the card's own actions, not the technical card's retry alone";
    }
    // Entries that cannot be read are dropped; the rest still show.
    OrderEntity o = orderOf({QStringLiteral("p1")});
    // Of the three entries, the bare string and the one with the numeric product id are dropped.
    // The third names p1 properly and keeps its row although its price is text.
    o.errors = QList<ErrorEntity>{err(QStringLiteral("product retail price does not match"),
                                      Json::array({"p1", {{"product_id", 5}}, {{"product_id", "p1"}, {"actual_price", "cheap"}}}))};
    const auto cards = syncErrorCards(OrderState{}, o, ErrorCardInputs{});
    ASSERT_EQ(cards[0].kind, K::PriceMissMatch);
    ASSERT_EQ(cards[0].rows.size(), 1);
    // "cheap" is no number, so the price cell is left with the currency suffix alone.
    EXPECT_EQ(cards[0].rows[0].last(), QStringLiteral(" UZS"));
}

TEST(SyncErrorCards, ConflictsComeFirstAndDeleteIsOfferedOnlyWhereThePageOffersIt) {
    OrderState state;
    CustomerConflictOffer offer;
    offer.customerId = QStringLiteral("c1");
    state.customerConflict = offer;
    // The two offers differ in where their row comes from: p1 is on the order and takes its name
    // from there, while "gone" is not, so its name stays empty and its own sku has to identify it.
    ProductConflictOffer a;
    a.productId = QStringLiteral("p1");
    ProductConflictOffer b;
    b.productId = QStringLiteral("gone");
    b.sku = QStringLiteral("own-sku");
    state.productConflicts = {a, b};
    OrderEntity o = orderOf({QStringLiteral("p1")});
    o.errors = QList<ErrorEntity>{err(QStringLiteral("customer not found")), err(QStringLiteral("products archived"), Json::array())};

    // Both product conflicts share one card, so two conflict cards and two refusals make four. The
    // default inputs do not allow deletion, hence no kDelete in the lists below.
    const auto cards = syncErrorCards(state, o, ErrorCardInputs{});
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].kind, K::CustomerCreated);
    EXPECT_EQ(labels(cards[0]), QStringList{kRetry});
    EXPECT_EQ(cards[1].kind, K::ProductConflict);
    EXPECT_EQ(cards[1].rows, (QList<QStringList>{{QStringLiteral("Name p1"), QString(), QString()}, {QString(), QStringLiteral("own-sku"), QString()}}));
    EXPECT_EQ(labels(cards[1]), QStringList{kRetry});
    EXPECT_EQ(cards[2].kind, K::SomeError);  // the conflict holds the customer
    EXPECT_EQ(cards[3].kind, K::Archived);
    EXPECT_EQ(labels(cards[3]), (QStringList{kSkip, kRetry}));
    // The label alone would not prove what the button does; the action must be a skip and carry
    // the archive list, here empty because the refusal's data was an empty array.
    const auto* skip = std::get_if<card_action::Skip>(&cards[3].buttons[0].action);
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->fields.archive, QList<QString>{});
}

// When deletion is allowed, this card labels its second button kDelete, yet its action keeps the
// server's copy. It therefore must not disappear together with the delete right.
TEST(SyncErrorCards, KeepingTheServerCopyStaysWithoutTheRightToDelete) {
    OrderEntity o = orderOf({});
    o.errors = QList<ErrorEntity>{err(QStringLiteral("order is accepted"))};
    const auto cards = syncErrorCards(OrderState{}, o, ErrorCardInputs{});
    ASSERT_EQ(cards[0].buttons.size(), 2);
    EXPECT_TRUE(std::holds_alternative<card_action::KeepServer>(cards[0].buttons[1].action));
}

TEST(SyncErrorCards, TheFallbackWaitsForTheConflictRead) {
    OrderState state;
    // No error and no conflict, but the conflicts have not been read yet, so the cause may still
    // turn up and no card is shown.
    EXPECT_TRUE(syncErrorCards(state, orderOf({}), ErrorCardInputs{}).isEmpty());
    state.productConflictsChecked = true;
    const auto cards = syncErrorCards(state, orderOf({}), ErrorCardInputs{});
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].kind, K::SomeError);
    // There is no message to quote. value() also gives an empty string for an absent key, so this
    // holds whether the argument is empty or not set.
    EXPECT_EQ(cards[0].titleArgs.value(QStringLiteral("error")), QString());
}

TEST(SyncErrorCards, ADeletedCustomerWithADebtIsReplacedAndItsSellersNameTheirRoles) {
    OrderEntity o = orderOf({});
    // The debt is what changes the card: without one the same message offers kSkip first.
    o.debt = DebtEntity{};
    o.debt->amount = 50;
    o.errors = QList<ErrorEntity>{err(QStringLiteral("customer deleted")),
                                  err(QStringLiteral("user not found"), {{"id", "u1"}, {"roles", Json::array({"CASHIER", "Admin"})}})};
    const auto cards = syncErrorCards(OrderState{}, o, ErrorCardInputs{});
    EXPECT_EQ(cards[0].titleKey, QStringLiteral("ORDER_ERROR_DEBT_CLIENT_DELETED"));
    EXPECT_TRUE(std::holds_alternative<card_action::ReplaceCustomer>(cards[0].buttons[0].action));
    EXPECT_EQ(cards[0].rows[0][2], QStringLiteral("50 UZS"));
    // The title takes the first role in lower case, while the row keeps all the roles as they were
    // sent, joined by a bare comma.
    EXPECT_EQ(cards[1].titleArgs.value(QStringLiteral("role")), QStringLiteral("cashier"));
    EXPECT_EQ(cards[1].rows[0][2], QStringLiteral("CASHIER,Admin"));
}

}  // namespace
}  // namespace tovix::order_single::test
