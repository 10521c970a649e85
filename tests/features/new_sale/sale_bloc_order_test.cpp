/*
 * Drives the sale bloc and the product search bloc through events and direct calls, then checks
 * the state they settle in. Sale tests build a SaleBlocHarness, arm its fake stores with an answer
 * or an error, add an event and poll with waitUntil, since results arrive asynchronously; the
 * fakes must be armed before the event that uses them. Where nothing should change there is no
 * state to wait for, so those checks run settle() first. The search tests use FakeSearch, which
 * makes up products from the searched text so that an answer can be traced to its query.
 */
#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "core/localization/translator.h"
#include "features/new_sale/presentation/blocs/search_bloc/product_search_bloc.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::waitUntil;

const QString kA = QStringLiteral("pA");
const QString kB = QStringLiteral("pB");

// Two switches on the fake store steer the outcome: orderFound decides whether the order exists,
// and failNext holds an exception to raise. A new harness per case keeps one case's switches and
// parked orders out of the next. The wait is for the expected status itself, so a wrong outcome
// shows as a timed-out wait that names the case.
TEST(SaleBlocOrder, ParkingTheOpenOrder) {
    struct Case {
        const char* what;
        bool found;
        std::exception_ptr failure;
        SubmissionStatus expected;
        QString message;
    };
    // The expected message is computed from this same exception through net::errorMessage, so the
    // check follows the formatting rule and does not repeat its text.
    const auto dbError = std::make_exception_ptr(net::DbException(QStringLiteral("error create postpone: disk")));
    const QList<Case> cases = {
        {"parked", true, nullptr, SubmissionStatus::success, {}},
        {"an order the store does not hold is a failure", false, nullptr, SubmissionStatus::failure,
         tr(QStringLiteral("NEW_SALE_POSTPONE_ORDER_NOT_FOUND"))},
        {"a store failure shows its error", true, dbError, SubmissionStatus::failure, net::errorMessage(dbError)},
    };
    for (const auto& c : cases) {
        SaleBlocHarness h;
        h.open();
        h.sales->orderFound = c.found;
        h.sales->failNext = c.failure;
        h.bloc->add(CreatePostponeEvent{QStringLiteral("back at 5"), QStringLiteral("2026-03-01 17:00:00")});
        ASSERT_TRUE(waitUntil([&] { return h.state().createPostponeStatus == c.expected; })) << c.what;
        EXPECT_EQ(h.state().errorMessage, c.message) << c.what;
        EXPECT_EQ(h.sales->parked.size(), c.expected == SubmissionStatus::success ? 1 : 0) << c.what;
    }
}

// Covers two ways an order starts. With a store, opening gives the order an id and must not wipe a
// customer chosen earlier. In grocery mode the creation is reported as a success although the
// order gets no id.
TEST(SaleBlocOrder, OpeningKeepsTheCustomerAndGroceryWritesNothing) {
    SaleBlocHarness h;
    CustomerEntity kim;
    kim.id = QStringLiteral("k1");
    h.bloc->add(GetCustomerEvent{QStringLiteral("k1")});
    // The customer has to be in the state before open(), otherwise the test would not show that
    // opening preserves it.
    ASSERT_TRUE(waitUntil([&] { return h.state().customer.id == QStringLiteral("k1"); }));
    h.open();
    EXPECT_EQ(h.state().order.orderId, QStringLiteral("o1"));
    EXPECT_EQ(h.state().customer.id, QStringLiteral("k1"));

    // The second constructor argument switches the harness to grocery mode. Both statuses reach
    // success while orderId stays without a value, so code that needs a stored order cannot take
    // success as proof of an id.
    SaleBlocHarness grocery({}, true);
    grocery.bloc->add(CreateOrderEvent{QStringLiteral("c1"), {}, {}});
    ASSERT_TRUE(waitUntil([&] { return grocery.state().createOrderStatus == SubmissionStatus::success; }));
    EXPECT_EQ(grocery.state().orderActionStatus, SubmissionStatus::success);
    EXPECT_FALSE(grocery.state().order.orderId);
}

// Seller chips are rebuilt from the sellers on the parked lines. The line of u1, the cashier,
// gives none; x4 and ghost give one each, in line order. The colour comes from the seller's
// position in the loaded users, wrapped over four colours: x4 is at position 4, and 4 modulo 4 is
// 0. A seller who is not in the list falls back to 0.
TEST(SaleBlocOrder, RestoringAParkedOrderRebuildsSellersAndClearsTheReceiptDiscount) {
    SaleBlocHarness h;
    auto userIn = [](const QString& id) {
        UserEntity u;
        u.id = id;
        ShopEntity shop;
        shop.id = QStringLiteral("s1");
        u.shops = {shop};
        return u;
    };
    h.open();
    h.reference->users({userIn(QStringLiteral("x0")), userIn(QStringLiteral("x1")), userIn(QStringLiteral("x2")), userIn(QStringLiteral("x3")),
                        userIn(QStringLiteral("x4"))});
    // All five users must be loaded before the restore, because the colour of a chip depends on a
    // position in this list.
    ASSERT_TRUE(waitUntil([&] { return h.state().users.size() == 5; }));

    auto line = [](const QString& productId, const QString& sellerId) {
        OrderItemEntity item;
        item.productId = productId;
        item.measurementValue = 1;
        item.price = 10;
        ProductEntity p;
        p.id = productId;
        item.product = p;
        SellersEntity s;
        s.sellerId = sellerId;
        item.sellers = QList<SellersEntity>{s};
        return item;
    };
    OrderEntity parked;
    parked.id = QStringLiteral("p9");
    parked.orderNumber = QStringLiteral("A-9");
    OrderDetailEntity detail;
    // One line for each kind of seller: the cashier, a known user and an id that matches no user.
    detail.orderItems = QList<OrderItemEntity>{line(kA, QStringLiteral("u1")), line(kB, QStringLiteral("x4")),
                                               line(QStringLiteral("pC"), QStringLiteral("ghost"))};
    detail.comment = QStringLiteral("later");
    detail.promoCodes = QList<QString>{QStringLiteral("SPRING"), QStringLiteral("VIP")};
    parked.orderDetail = detail;
    h.bloc->add(SetPostponeOrder{parked, std::nullopt, true});
    ASSERT_TRUE(waitUntil([&] { return h.state().isOrderPostpone; }));
    const auto& s = h.state();
    EXPECT_EQ(s.order.orderId, QStringLiteral("p9"));
    EXPECT_EQ(s.order.items.size(), 3);
    EXPECT_EQ(s.order.comment, QStringLiteral("later"));
    ASSERT_EQ(s.sellers.size(), 2) << "the cashier's own lines give no chip";
    EXPECT_EQ(s.sellers[0].seller.id, QStringLiteral("x4"));
    EXPECT_EQ(s.sellers[0].colorIndex, 0) << "position 4 of four colours";
    EXPECT_EQ(s.sellers[1].seller.id, QStringLiteral("ghost"));
    EXPECT_EQ(s.sellers[1].colorIndex, 0) << "not among the users";
    EXPECT_FALSE(s.hasTotalDiscount);
    EXPECT_EQ(h.analytics, QStringList{QStringLiteral("new_sale_postpone_restored")});

    // The promo code is taken off the order on the screen; the other stays.
    h.bloc->add(DeletePromoCodeEvent{QStringLiteral("SPRING")});
    ASSERT_TRUE(waitUntil([&] { return h.state().deletePromoCodeStatus == SubmissionStatus::success; }));
    EXPECT_EQ(h.state().order.promoCodes, (QList<QString>{QStringLiteral("VIP")}));
}

// An event field that is left unset means "leave as is". The failed barcode first puts the state
// into a non-initial status, so that an event which wrongly wrote defaults would be noticed.
TEST(SaleBlocOrder, StatusChangesApplyOnlyTheFieldsGiven) {
    SaleBlocHarness h;
    h.open();
    h.bloc->add(AddByBarcode{QStringLiteral("nothing")});
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; }));
    // A copy is taken here, as the later comparisons need the state as it was and not the current
    // one.
    const auto before = h.state();
    h.bloc->add(ChangeStatusEvent{});
    h.settle();
    EXPECT_EQ(h.state(), before);
    // Even when the park status is given, the bloc ignores it: the whole state has to equal the
    // earlier copy.
    ChangeStatusEvent onlyPark;
    onlyPark.createPostponeStatus = SubmissionStatus::success;
    h.bloc->add(onlyPark);
    h.settle();
    EXPECT_EQ(h.state(), before) << "the park status is not the screen's to change";
    ChangeStatusEvent reset;
    reset.orderActionStatus = SubmissionStatus::initial;
    // The message is given as an empty string and not left out, so it is applied along with the
    // status and clears the text.
    reset.errorMessage = QString();
    h.bloc->add(reset);
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::initial; }));
    EXPECT_TRUE(h.state().errorMessage.isEmpty());
}

// Both settings are changed in storage before the clear, which separates values that are kept from
// values that are read again. The wholesale switch turns true, so it came from storage. The
// discount unit stays CURRENCY although storage now says PERCENTAGE, so it was carried over from
// the state.
TEST(SaleBlocOrder, ClearStateKeepsUserAndUnitAndRereadsWholesale) {
    SaleBlocHarness h({{QStringLiteral("userId"), QStringLiteral("u1")}, {QStringLiteral("discountUnit"), QStringLiteral("CURRENCY")}});
    EXPECT_EQ(h.state().discountUnit, QStringLiteral("CURRENCY"));
    // The test has added no event yet, so loading the user is already under way from the setup
    // alone.
    EXPECT_EQ(h.state().getUserSelfStatus, SubmissionStatus::inProgress);
    h.open();
    h.bloc->add(QuickCashPayStartedEvent{});
    tovix::test::runTask(h.settings.storage->setWholesale(true));
    tovix::test::runTask(h.settings.storage->setDiscountUnit(QStringLiteral("PERCENTAGE")));
    h.bloc->add(ClearStateEvent{});
    ASSERT_TRUE(waitUntil([&] { return !h.state().order.orderId; }));
    EXPECT_EQ(h.state().user.id, QStringLiteral("u1"));
    EXPECT_TRUE(h.state().wholesaleSwitch);
    EXPECT_EQ(h.state().discountUnit, QStringLiteral("CURRENCY"));
    // Quick cash payment was started just before the clear, and it must be available again for the
    // next order.
    EXPECT_TRUE(h.state().quickCashPayEnabled());
}

TEST(SaleBlocOrder, CompanyFinancesTurningOnReloadsTheUserOnce) {
    SaleBlocHarness h;
    h.open();
    // Loads are counted relative to this number, because setting up and opening may already have
    // loaded the user.
    const int loads = h.reference->userLoads;
    // Called through a copy: the reload drops and renews the subscription while it delivers.
    auto deliver = h.reference->company;
    deliver(SaleCompanyEntity{true});
    ASSERT_TRUE(waitUntil([&] { return h.reference->userLoads == loads + 1; }));
    h.settle();
    EXPECT_EQ(h.reference->companySubscriptions, 2) << "a reload from the server subscribes again";
    // The callback is fetched again because the reload replaced the subscription. The second
    // delivery carries the same value as the first, so it is no change from off to on and must not
    // load the user again; settle() gives an unwanted load time to show up.
    deliver = h.reference->company;
    deliver(SaleCompanyEntity{true});
    h.settle();
    EXPECT_EQ(h.reference->userLoads, loads + 1);
}

// Lines belong to the cashier u1 until a seller is chosen. The first selection moves them from u1
// to sa; the second adds a seller but moves nothing, so exactly one move is recorded.
TEST(SaleBlocSellers, TheFirstSellerTakesOverTheCashiersLines) {
    SaleBlocHarness h;
    h.open();
    UserEntity a;
    a.id = QStringLiteral("sa");
    UserEntity b;
    b.id = QStringLiteral("sb");
    h.bloc->add(SelectSellerEvent{a, 1});
    h.bloc->add(SelectSellerEvent{b, 2});
    ASSERT_TRUE(waitUntil([&] { return h.state().sellers.size() == 2 && h.sales->sellerMoves.size() == 1; }));
    // The wait above can end as soon as the first move is seen, so the events are settled to let a
    // wrongly made second move appear before the list is compared.
    h.settle();
    EXPECT_EQ(h.sales->sellerMoves, (QList<std::pair<QString, QString>>{{QStringLiteral("u1"), QStringLiteral("sa")}}));
    // Selecting sb explicitly makes the next two deletions differ: removing sa leaves the
    // selection alone, while removing sb, the selected one, leaves a selection without an id.
    h.bloc->add(SetSellerEvent{b});
    h.bloc->add(DeleteSellerEvent{a});
    ASSERT_TRUE(waitUntil([&] { return h.state().sellers.size() == 1; }));
    EXPECT_EQ(h.state().selectedSeller, b) << "deleting another seller keeps the selection";
    h.bloc->add(DeleteSellerEvent{b});
    ASSERT_TRUE(waitUntil([&] { return h.state().sellers.isEmpty(); }));
    EXPECT_FALSE(h.state().selectedSeller.id);
}

// The customer is held in two places, the state and its order, and attaching must update both. The
// debt summary has its own life: detaching the customer keeps it, while a failed debt load resets
// it to an empty one.
TEST(SaleBlocCustomer, AttachDetachAndDebt) {
    SaleBlocHarness h;
    h.open();
    CustomerEntity kim;
    kim.id = QStringLiteral("k1");
    kim.firstName = QStringLiteral("Kim");
    h.bloc->add(SetCustomerEvent{kim, false, {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return h.state().customer == kim; }));
    EXPECT_EQ(h.state().order.customer, kim);

    h.reference->debt.lastDebtAmount = 50;
    h.bloc->add(GetCustomerDebtEvent{QStringLiteral("k1")});
    ASSERT_TRUE(waitUntil([&] { return h.state().customerDebt.lastDebtAmount == Number(50); }));
    h.bloc->add(RemoveCustomerEvent{});
    ASSERT_TRUE(waitUntil([&] { return !h.state().customer.id; }));
    EXPECT_EQ(h.state().customerDebt.lastDebtAmount, Number(50)) << "detaching keeps the last debt summary";

    h.reference->debtError = std::make_exception_ptr(std::runtime_error("debt store"));
    h.bloc->add(GetCustomerDebtEvent{QStringLiteral("k2")});
    // The summary still holds 50 from the earlier load, so this wait cannot be met before the
    // failed load has reset it.
    ASSERT_TRUE(waitUntil([&] { return h.state().customerDebt == CustomerDebtEntity{}; }));

    const auto dbError = std::make_exception_ptr(net::DbException(QStringLiteral("set customer error: no order")));
    // The customer was detached above, so a refused write must leave the state without one and not
    // show kim as attached.
    h.sales->failNext = dbError;
    h.bloc->add(SetCustomerEvent{kim, false, {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(h.state().errorMessage, net::errorMessage(dbError));
    EXPECT_FALSE(h.state().customer.id);
}

// Builds an order line from its quantity and total, with the unit price derived: 3 units for 90
// give a price of 30. Without a class code the product has no custom field at all; an empty code
// still adds the field with an empty value, and the exchange rules are tested with both.
OrderItemEntity soldLine(const QString& productId, double quantity, double total, std::optional<QString> classCode = {}) {
    OrderItemEntity item;
    item.productId = productId;
    item.measurementValue = quantity;
    item.price = total / quantity;
    item.totalPrice = total;
    ProductEntity p;
    p.id = productId;
    if (classCode) {
        CustomFieldEntity f;
        f.customFieldSystemName = QStringLiteral("CLASS_CODE");
        f.customFieldValue = classCode;
        p.customFields = QList<CustomFieldEntity>{f};
    }
    item.product = p;
    return item;
}

// Builds the sold order that a return refers to. With tovixPay set, its single payment of 90 is
// the only one, so the order counts as paid wholly through the payment service; otherwise it
// carries no payments.
OrderEntity parentOrder(double debt, bool tovixPay = false) {
    OrderEntity o;
    o.id = QStringLiteral("parent");
    o.orderNumber = QStringLiteral("A-7");
    DebtEntity d;
    d.amount = debt;
    o.debt = d;
    OrderDetailEntity detail;
    if (tovixPay) {
        OrderPaymentEntity pay;
        CompanyPaymentTypeEntity type;
        type.paymentTypeId = QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645");
        pay.companyPaymentType = type;
        pay.paidAmount = 90;
        detail.orderPayments = QList<OrderPaymentEntity>{pay};
    }
    o.orderDetail = detail;
    return o;
}

// The debt left for the return is the parent's debt less what earlier returns covered, never below
// zero: 100 less 30 gives 70, and 100 less 130 gives 0, not -30.
TEST(SaleBlocReturn, OpeningAReturnTakesTheDebtStillOpenAndTheLines) {
    struct Case {
        const char* what;
        double debt;
        double alreadyReturned;
        double expected;
    };
    const QList<Case> cases = {{"no debt", 0, 0, 0}, {"part returned", 100, 30, 70}, {"all returned", 100, 130, 0}};
    for (const auto& c : cases) {
        SaleBlocHarness h;
        h.open();
        h.sales->returnedDebt = c.alreadyReturned;
        // In a returned line the amount sits in returnedMeasurementValue, here 2, next to a total
        // of 60. The order shows that total negated, as -60, since the money goes back to the
        // customer.
        auto returned = soldLine(kA, 0, 60);
        returned.returnedMeasurementValue = 2;
        h.sales->returnAnswer = ReturnOrderResult{SaleOrderEntity{}, {returned}};
        h.sales->returnAnswer.order.orderId = QStringLiteral("r1");
        h.sales->returnAnswer.order.orderType = QStringLiteral("RETURN");
        // The event carries the lines as sold, 3 for 90, while the answer armed above holds what
        // is being returned, 2 for 60. The checks below follow the answer.
        h.bloc->add(ReturnOrderEvent{QStringLiteral("c1"), QStringLiteral("s1"), {soldLine(kA, 3, 90)}, parentOrder(c.debt), {}});
        ASSERT_TRUE(waitUntil([&] { return h.state().returnItems.size() == 1; })) << c.what;
        EXPECT_DOUBLE_EQ(h.bloc->returnDebtAmount(), c.expected) << c.what;
        EXPECT_EQ(h.state().order.orderId, QStringLiteral("r1"));
        EXPECT_EQ(h.state().order.totalPrice, Number(-60.0)) << c.what;
        EXPECT_EQ(h.state().returnOrder.id, QStringLiteral("parent"));
        EXPECT_TRUE(h.state().canExchange);
        EXPECT_FALSE(h.state().quickCashPayEnabled());
    }
}

// No store answer is armed here: the return is built from the event. Two scanned codes for the
// product count as a quantity of 2, and at 90 / 3 = 30 each the line comes to 60. Type and number
// are set in the state, the number being the parent's.
TEST(SaleBlocReturn, GroceryReturnsCountScannedCodesWithoutWriting) {
    SaleBlocHarness h({}, true);
    h.bloc->add(ReturnOrderEvent{QStringLiteral("c1"), QStringLiteral("s1"), {soldLine(kA, 3, 90)}, parentOrder(0), {{kA, {QStringLiteral("c-1"), QStringLiteral("c-2")}}}});
    ASSERT_TRUE(waitUntil([&] { return h.state().returnItems.size() == 1; }));
    const auto* line = h.state().returnItems.find(kA);
    // find() gives a pointer, so a missing line must stop the test here before it is dereferenced
    // below.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->returnedMeasurementValue, Number(2.0));
    EXPECT_EQ(line->totalPrice, Number(60.0));
    EXPECT_EQ(h.state().order.orderType, QStringLiteral("RETURN"));
    EXPECT_EQ(h.state().order.orderNumber, QStringLiteral("A-7"));
}

// Calls the rule directly, without a harness or events. A class code forbids an exchange only when
// it is not empty and there is a fiscal module. The last case has neither, so the payment alone
// decides it.
TEST(SaleBlocReturn, ExchangeRules) {
    struct Case {
        const char* what;
        std::optional<QString> classCode;
        bool epos;
        bool tovixPay;
        bool expected;
    };
    const QList<Case> cases = {
        {"no fiscal module", QStringLiteral("123"), false, false, true},
        {"fiscal module and a class code", QStringLiteral("123"), true, false, false},
        {"fiscal module and an empty class code", QString(), true, false, true},
        {"paid wholly through the payment service", {}, false, true, false},
    };
    for (const auto& c : cases) {
        SaleItems lines;
        auto item = soldLine(kA, 1, 10, c.classCode);
        lines = mapOrderItemToEntity({item}, {}, true);
        EXPECT_EQ(SaleBloc::canExchangeReturnItems(lines, parentOrder(0, c.tovixPay), c.epos), c.expected) << c.what;
    }
}

// Follows a return through three changes: a quantity of 0 that removes the line, a write the store
// refuses, and a partial change the bloc turns down because of how the parent order was paid.
TEST(SaleBlocReturn, QuantityChanges) {
    SaleBlocHarness h;
    h.open();
    auto returned = soldLine(kA, 0, 60);
    returned.returnedMeasurementValue = 2;
    h.sales->returnAnswer.returnItems = {returned};
    h.sales->returnAnswer.order.orderId = QStringLiteral("r1");
    h.bloc->add(ReturnOrderEvent{QStringLiteral("c1"), QStringLiteral("s1"), {soldLine(kA, 3, 90)}, parentOrder(0), {}});
    ASSERT_TRUE(waitUntil([&] { return h.state().returnItems.size() == 1; }));

    // An answer without lines stands for the store having dropped the last one. The order total
    // must then go from -60 to 0 and not keep its old amount.
    h.sales->putReturnAnswer = ReturnItemsResult{{}, std::nullopt};
    h.bloc->add(PutReturnItemEvent{kA, 0});
    ASSERT_TRUE(waitUntil([&] { return h.state().returnItems.isEmpty(); }));
    EXPECT_EQ(h.state().order.totalPrice, Number(0.0));

    // A refused store write reports its error.
    const auto dbError = std::make_exception_ptr(net::DbException(QStringLiteral("update return item error: disk")));
    h.sales->failNext = dbError;
    h.bloc->add(PutReturnItemEvent{kA, 1});
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(h.state().errorMessage, net::errorMessage(dbError));

    // An order paid wholly through the payment service is returned whole only.
    SaleBlocHarness t;
    t.open();
    // Reuses the answer of the first harness, so the two returns differ in the parent's payment
    // and not in their lines.
    t.sales->returnAnswer = h.sales->returnAnswer;
    t.bloc->add(ReturnOrderEvent{QStringLiteral("c1"), QStringLiteral("s1"), {soldLine(kA, 3, 90)}, parentOrder(0, true), {}});
    ASSERT_TRUE(waitUntil([&] { return t.state().returnItems.size() == 1; }));
    EXPECT_FALSE(t.state().canExchange);
    // The line returns 2, so 1 would be a partial refund. No store error is armed on this harness:
    // the failure comes from the rule, which is why a translated text is expected, and the line
    // has to stay in place.
    t.bloc->add(PutReturnItemEvent{kA, 1});
    ASSERT_TRUE(waitUntil([&] { return t.state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(t.state().errorMessage, tr(QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY")));
    EXPECT_EQ(t.state().returnItems.size(), 1);
}

// ---- product search ----

class FakeSearch : public SaleSearchRepository {
public:
    // Number of products that match any text. With pages of ten it gives two full pages and a last
    // one of five.
    qint64 total = 25;
    QHash<QString, std::chrono::milliseconds> delays;  // by text
    // Counted searches as text and page, logged before any delay, so a slow one is already visible
    // while it is pending.
    QList<std::pair<QString, qint64>> asked;
    QCoro::Task<SaleSearchPage> search(qint64 pageSize, qint64 page, QString text, QString, std::optional<bool>) override {
        asked.append({text, page});
        if (delays.contains(text)) co_await async::delay(delays.value(text));
        SaleSearchPage out;
        out.total = total;
        // Pages start at 1. Page 3 of ten covers indexes 20 up to min(25, 30), that is 20 to 24,
        // and a page past the end comes back empty. Each id is the text followed by the index,
        // such as "tea20", which lets a test tell whose answer it sees.
        for (qint64 i = (page - 1) * pageSize; i < std::min(total, page * pageSize); ++i) {
            out.products.append(product(text + QString::number(i), 1));
        }
        co_return out;
    }
    // With `listUncounted`, a page that is not the last comes without the count, as a common
    // word's does.
    bool listUncounted = false;
    QStringList listed;
    QCoro::Task<SaleSearchPage> listPage(qint64 pageSize, qint64 page, QString text, QString shopId, std::optional<bool> include) override {
        listed.append(text);
        auto searching = search(pageSize, page, text, shopId, include);
        SaleSearchPage out = co_await std::move(searching);
        // Listing borrows search() for its products, so the entry that call logged is taken out
        // again and `asked` holds counted searches alone. It removes the newest entry, which is
        // its own as long as no other search starts while it waits; the tests that read `asked`
        // set no delays.
        asked.removeLast();
        if (listUncounted && page * pageSize < out.total) {
            // One more than the products covered so far says that another page exists without
            // telling the total: page 1 reports 11. Page 3 reaches the end, since 30 is not below
            // 25, and so keeps the true total of 25.
            out.total = page * pageSize + 1;
            out.counted = false;
        }
        co_return out;
    }
};

// The first page of a word most products hold is shown before its count: until the count
// comes, once typing pauses, one more page may be asked for; a newer text voids an older count.
TEST(ProductSearchBlocTest, AListShownBeforeItsCountIsCountedOnceTypingPauses) {
    auto search = std::make_shared<FakeSearch>();
    search->listUncounted = true;
    ProductSearchBloc bloc(search);
    tovix::test::runTask(bloc.getProducts(QStringLiteral("t"), QStringLiteral("s1")));
    tovix::test::runTask(bloc.getProducts(QStringLiteral("te"), QStringLiteral("s1")));
    // The size alone would not do, as the page of "t" also has ten products. Ids such as "t0" do
    // not start with "te", so the prefix shows that the newer text has arrived.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().products.size() == 10 && bloc.state().products.first().id->startsWith(QStringLiteral("te")); }));
    // Ten products shown plus one, which leaves room to ask for the next page while the total is
    // unknown.
    EXPECT_EQ(bloc.state().maxProductsCount, 11);
    EXPECT_TRUE(search->asked.isEmpty());  // nothing counted while typing goes on
    ASSERT_TRUE(waitUntil([&] { return bloc.state().maxProductsCount == 25; }));
    // A single count for "te" and none for "t": the newer text cancelled the count that was due
    // for the older one.
    EXPECT_EQ(search->asked, (QList<std::pair<QString, qint64>>{{QStringLiteral("te"), 1}}));
    bloc.add(SearchProductsEvent{QStringLiteral("te"), 2, QStringLiteral("s1")});
    // Page 2 is added to the products of page 1. The wait makes sure it is in before page 3 is
    // asked for.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().products.size() == 20; }));
    bloc.add(SearchProductsEvent{QStringLiteral("te"), 3, QStringLiteral("s1")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().products.size() == 25; }));
    EXPECT_EQ(bloc.state().maxProductsCount, 25);
    EXPECT_EQ(search->listed, (QStringList{QStringLiteral("t"), QStringLiteral("te"), QStringLiteral("te"), QStringLiteral("te")}));
}

TEST(ProductSearchBlocTest, PagesOfTenUpToTheTotal) {
    auto search = std::make_shared<FakeSearch>();
    ProductSearchBloc bloc(search);
    // An empty text gives an empty list straight away, without a counted search in the repository.
    EXPECT_TRUE(tovix::test::runTask(bloc.getProducts(QString(), QStringLiteral("s1"))).isEmpty());
    EXPECT_TRUE(search->asked.isEmpty());
    // The first page is both the result of the call and part of the state, so the pages that
    // follow extend it there: 10, 20, then 25 products.
    const auto first = tovix::test::runTask(bloc.getProducts(QStringLiteral("tea"), QStringLiteral("s1")));
    EXPECT_EQ(first.size(), 10);
    ASSERT_TRUE(waitUntil([&] { return bloc.state().maxProductsCount == 25; }));
    bloc.add(SearchProductsEvent{QStringLiteral("tea"), 2, QStringLiteral("s1")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().products.size() == 20; }));
    bloc.add(SearchProductsEvent{QStringLiteral("tea"), 3, QStringLiteral("s1")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().products.size() == 25; }));
    EXPECT_EQ(bloc.state().page, 3);
    EXPECT_EQ(bloc.state().getProductsStatus, SubmissionStatus::success);
}

// An answer counts only while its text is the current one. The test checks this for a late next
// page and for a late first page, using delays per text to make the older query finish last.
TEST(ProductSearchBlocTest, StaleAnswersAreDropped) {
    auto search = std::make_shared<FakeSearch>();
    ProductSearchBloc bloc(search);
    tovix::test::runTask(bloc.getProducts(QStringLiteral("tea"), QStringLiteral("s1")));
    // A slow next page of "tea" arrives after the text changed to "milk".
    search->delays.insert(QStringLiteral("tea"), 50ms);
    bloc.add(SearchProductsEvent{QStringLiteral("tea"), 2, QStringLiteral("s1")});
    tovix::test::runTask(bloc.getProducts(QStringLiteral("milk"), QStringLiteral("s1")));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getProductsStatus == SubmissionStatus::success; }));
    ASSERT_EQ(bloc.state().products.size(), 10);
    for (const auto& p : bloc.state().products) EXPECT_TRUE(p.id->startsWith(QStringLiteral("milk")));

    // A slow first page of an older text does not replace a newer one.
    search->delays.insert(QStringLiteral("bread"), 50ms);
    // A QCoro task starts running when it is called, so "bread" is asked for before "salt"
    // although it is awaited after it.
    auto slow = bloc.getProducts(QStringLiteral("bread"), QStringLiteral("s1"));
    tovix::test::runTask(bloc.getProducts(QStringLiteral("salt"), QStringLiteral("s1")));
    // The slow call is awaited to its end and the event loop run a little longer, so the late
    // answer has really come in before the products are checked.
    tovix::test::runTask(std::move(slow));
    tovix::test::pumpEvents(20ms);
    ASSERT_FALSE(bloc.state().products.isEmpty());
    EXPECT_TRUE(bloc.state().products.first().id->startsWith(QStringLiteral("salt")));
}

}  // namespace
}  // namespace tovix::sale::test
