// The order page offscreen over a scripted store: the title, the status pill, the switch
// between errors and details with the page's two widths, the action lock, and the card buttons
// turned into the controller's repairs.

#include "features/order_single/presentation/order_page.h"
#include "order_fakes.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/switches/switches.h"
#include "coro_test.h"

#include <QLabel>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using tovix::test::waitUntil;

PermissionEntity granted() {
    PermissionEntity p;
    p.isActive = true;
    return p;
}

OrderEntity pageSale(const QString& id) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = QStringLiteral("17");
    o.orderType = QStringLiteral("SALE");
    OrderDetailEntity d;
    d.totalPrice = 1500;
    OrderItemEntity item;
    item.productId = QStringLiteral("p1");
    ProductEntity product;
    product.name = QStringLiteral("Tea");
    item.product = product;
    item.measurementValue = 2;
    item.price = 750;
    item.totalPrice = 1500;
    d.orderItems = QList<OrderItemEntity>{item};
    d.orderPayments = QList<OrderPaymentEntity>{};
    o.orderDetail = d;
    return o;
}

class OrderPageTest : public ::testing::Test {
protected:
    void open(Permissions permissions = {{QStringLiteral("order-delete"), granted()}}) {
        repo = std::make_shared<FakeOrderRepository>();
        sync = std::make_shared<FakeOrderSync>();
        sync->statuses[QStringLiteral("o1")] = status;
        OrderPageInputs in;
        in.orderId = QStringLiteral("o1");
        in.permissions = std::move(permissions);
        in.repository = repo;
        in.sync = sync;
        page = std::make_unique<OrderPage>(in);
        page->resize(1152, 800);
        page->show();
    }
    void deliver(const OrderEntity& o) {
        repo->deliver(o);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order == o && page->bloc()->state().productConflictsChecked; }));
    }
    OutboundEntityStatus status = OutboundEntityStatus::notQueued;
    std::shared_ptr<FakeOrderRepository> repo;
    std::shared_ptr<FakeOrderSync> sync;
    std::unique_ptr<OrderPage> page;
};

TEST_F(OrderPageTest, AnUnqueuedOrderShowsItsDetailsAndActionsWithoutPillOrSwitch) {
    open();
    deliver(pageSale(QStringLiteral("o1")));
    EXPECT_EQ(page->titleLabel()->text().endsWith(QStringLiteral(" #17")), true);
    EXPECT_FALSE(page->statusPill()->isVisible());
    EXPECT_FALSE(page->viewSwitch()->isVisible());
    EXPECT_FALSE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kDetailsWidth);
    EXPECT_TRUE(page->printButton()->isVisible());
    EXPECT_TRUE(page->editButton()->isVisible());
    EXPECT_TRUE(page->deleteButton()->isVisible());
    EXPECT_EQ(page->linesView()->model()->rowCount(), 1);
}

TEST_F(OrderPageTest, AFailedOrderOpensOnItsErrorsAndTheSwitchFlipsToTheDetails) {
    status = OutboundEntityStatus::failed;
    open();
    auto o = pageSale(QStringLiteral("o1"));
    ErrorEntity e;
    e.message = QStringLiteral("products archived");
    e.data = Json::array({{{"product_id", "p1"}}});
    o.errors = QList<ErrorEntity>{e};
    deliver(o);
    ASSERT_TRUE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kErrorsWidth);
    EXPECT_TRUE(page->viewSwitch()->isVisible());
    EXPECT_FALSE(page->printButton()->isVisible());
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards()[0].kind, ErrorCardKind::Archived);

    // Skip sends the card's skip list to the store.
    auto* skip = page->cardView(0)->findChild<CustomButton*>(QStringLiteral("cardButton_ORDER_ERROR_SKIP"));
    ASSERT_TRUE(skip);
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return repo->calls.contains(QStringLiteral("markChanged:o1")); }));

    QTest::mouseClick(page->viewSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kDetailsWidth);
    EXPECT_TRUE(page->printButton()->isVisible());
}

TEST_F(OrderPageTest, ALockedOrderDrawsEditAndDeleteDisabledAndTheirTapsDoNothing) {
    open();
    auto o = pageSale(QStringLiteral("o1"));
    o.eposLogQty = 1.7;
    deliver(o);
    QSignalSpy edits(page.get(), &OrderPage::editRequested);
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    QTest::keyClick(page.get(), Qt::Key_Delete);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_TRUE(repo->calls.isEmpty());
    EXPECT_FALSE(isActionLocked([] {
        auto two = pageSale(QStringLiteral("x"));
        two.eposLogQty = 2.0;
        return two;
    }()));
}

TEST_F(OrderPageTest, WithoutTheDeleteRightNeitherThePageNorTheCardsDelete) {
    status = OutboundEntityStatus::failed;
    open(Permissions{});
    auto o = pageSale(QStringLiteral("o1"));
    ErrorEntity e;
    e.message = QStringLiteral("not enough products for return");
    o.errors = QList<ErrorEntity>{e};
    deliver(o);
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards()[0].buttons.size(), 1);
    // Even an older card's delete is refused once the right is gone.
    page->runCardAction(card_action::Delete{});
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(repo->calls.isEmpty());
    QTest::mouseClick(page->viewSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->deleteButton()->isVisible());
}

TEST_F(OrderPageTest, ASuccessfulDeletionClosesThePageWithDeleted) {
    open();
    deliver(pageSale(QStringLiteral("o1")));
    QSignalSpy closes(page.get(), &OrderPage::closeRequested);
    page->bloc()->add(DeleteOrder{page->bloc()->state().order});
    ASSERT_TRUE(waitUntil([&] { return closes.count() == 1; }));
    EXPECT_EQ(closes.at(0).at(0).value<std::optional<QString>>(), QStringLiteral("deleted"));
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().deleteOrderStatus == SubmissionStatus::initial; }));
}

TEST(ChangeClientSheet, AppliesOnlyAChosenCustomerAndShowsTheDeletedOneAsTheOrderKeptIt) {
    auto o = pageSale(QStringLiteral("o1"));
    o.orderDetail->customerId = QStringLiteral("gone");
    o.orderDetail->customer = OrderCustomerEntity{};
    o.orderDetail->customer->name = QStringLiteral("Old Name");
    o.orderDetail->customer->phoneNumbers = QList<QString>{QStringLiteral("998")};
    ChangeClientSheet sheet(o, nullptr);
    EXPECT_EQ(sheet.deletedCustomer().id, QStringLiteral("gone"));
    EXPECT_EQ(customerLine(sheet.deletedCustomer()), QStringLiteral("Old Name"));
    QSignalSpy finished(&sheet, &ChangeClientSheet::finished);
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0);

    CustomerEntity chosen;
    chosen.id = QStringLiteral("c2");
    chosen.firstName = QStringLiteral("Vali");
    sheet.choose(chosen);
    sheet.show();
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<std::optional<CustomerEntity>>(), chosen);
    sheet.choose(std::nullopt);
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

TEST(ChangingClientAlert, OnlyTheConfirmButtonAnswersUpdate) {
    CustomerEntity a;
    CustomerEntity b;
    ChangingClientAlertDialog alert(a, b, 50, QStringLiteral("UZS"));
    QSignalSpy finished(&alert, &ChangingClientAlertDialog::finished);
    alert.show();
    QTest::mouseClick(alert.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(alert.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(1).at(0).toBool());
}

}  // namespace
}  // namespace tovix::order_single::test
