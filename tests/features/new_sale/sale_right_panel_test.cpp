#include "sale_panels_fixture.h"

#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

TEST(SaleBilling, TotalsDiscountAndTheKeysOfThePayBlock) {
    SaleScreenFocus::instance().setHotkeysEnabled(true);
    QWidget window;
    int pays = 0;
    int quick = 0;
    BillingWidget::Params p;
    p.pay = [&] { ++pays; };
    p.quickCash = [&] { ++quick; };
    p.subtotal = 10000;
    p.total = 8999.6;
    p.enabled = true;
    p.payLabel = QStringLiteral("NEW_SALE_PAY_BUTTON_PAY");
    auto* billing = new BillingWidget(p, &window);
    window.show();
    SaleScreenFocus::instance().installKeyFeed(&window);
    EXPECT_EQ(billing->discountLabel()->text(), QStringLiteral("1 000 UZS")) << "both rounded to the retail precision first";
    EXPECT_EQ(billing->subtotalLabel()->text(), QStringLiteral("10 000 UZS"));
    QTest::keyClick(&window, Qt::Key_L);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(pays, 1);
    EXPECT_EQ(quick, 1);

    p.loading = true;
    billing->setParams(p);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(quick, 1) << "no quick cash while loading";

    p.enabled = false;
    p.loading = false;
    billing->setParams(p);
    QTest::keyClick(&window, Qt::Key_L);
    QTest::mouseClick(billing->payButton(), Qt::LeftButton);
    QTest::mouseClick(billing->parkButton(), Qt::LeftButton);
    EXPECT_EQ(pays, 1) << "an empty sale cannot be paid";
    SaleScreenFocus::instance().removeKeyFeed();
}

class SaleRightPanelStore : public SalePanelsTest {
protected:
    SaleLeftPanel* left = nullptr;
    SaleRightPanel* right = nullptr;
    BillingWidget* billing = nullptr;
    int pays = 0;
    int parks = 0;
    void build() {
        left = new SaleLeftPanel(*bloc, services);
        right = new SaleRightPanel(*bloc, services);
        windowLayout->addWidget(left, 1);
        windowLayout->addWidget(right);
        billing = new BillingWidget(params(), window.get());
        auto refresh = [this] { billing->setParams(params()); };
        sub = bloc->listen([refresh](const sale::SaleState&) { refresh(); });
        show();
        placeBilling();
    }
    BillingWidget::Params params() {
        auto p = BillingWidget::fromState(*bloc, QStringLiteral("UZS"), 0);
        p.pay = [this] { ++pays; };
        p.park = [this] { ++parks; };
        return p;
    }
    void placeBilling() {
        billing->move(window->width() - 32 - billing->width(), window->height() - 32 - billing->height());
        billing->raise();
    }
    Subscription sub;
};

TEST_F(SaleRightPanelStore, AReceiptDiscountTypedInTheFieldIsAppliedAndItsUnitRemembered) {
    addLine(QStringLiteral("p1"), 2);
    build();
    save(window.get(), QStringLiteral("page_with_lines"));
    SaleScreenFocus::instance().requestMainFocus();
    QTest::keyClick(window.get(), Qt::Key_K);
    auto* field = right->discountControls()->field();
    ASSERT_TRUE(field->hasFocus()) << "K gives the focus to the receipt discount";
    QTest::keyClicks(field, QStringLiteral("10"));
    SaleScreenFocus::instance().requestMainFocus();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.totalPrice == Number(21600.0) || bloc->state().order.totalPrice == Number(21600); }))
        << bloc->state().order.totalPrice.value_or(0).toDouble();
    EXPECT_TRUE(bloc->state().hasTotalDiscount);
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_apply_discount")));
    EXPECT_TRUE(waitUntil([&] { return storage->discountUnit() == QStringLiteral("PERCENTAGE"); }));
    ASSERT_TRUE(waitUntil([&] { return billing->totalLabel()->text() == QStringLiteral("21 600 UZS"); }));
    EXPECT_EQ(billing->subtotalLabel()->text(), QStringLiteral("24 000 UZS"));
    EXPECT_EQ(billing->discountLabel()->text(), QStringLiteral("2 400 UZS"));
    QTest::mouseClick(billing->payButton(), Qt::LeftButton);
    EXPECT_EQ(pays, 1);
}

TEST_F(SaleRightPanelStore, WithoutTheDiscountRightOnlyTheCustomerAndTheNoteRemain) {
    grant({});
    build();
    EXPECT_TRUE(right->discountSection()->isHidden());
    EXPECT_TRUE(right->customerSearch());
    EXPECT_FALSE(right->note()->isHidden());
    save(window.get(), QStringLiteral("page_empty"));
}

TEST_F(SaleRightPanelStore, TheNoteIsSentAsTypedAndKeysTypedThereAreNoHotkeys) {
    addLine(QStringLiteral("p1"), 1);
    build();
    QTest::mouseClick(right->note()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(right->note()->isOpen());
    auto* field = right->note()->field();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("Leave at door"));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.comment == QStringLiteral("Leave at door"); }));
    EXPECT_EQ(pays, 0) << "the L typed in the note does not pay";
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_add_note")));

    QTest::mouseClick(right->note()->deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(right->note()->isOpen());
    EXPECT_EQ(bloc->state().order.comment, QStringLiteral("Leave at door")) << "closing the note sends nothing";
    QTest::mouseClick(right->note()->addButton(), Qt::LeftButton);
    EXPECT_TRUE(right->note()->field()->toPlainText().isEmpty());

    SaleScreenFocus::instance().requestMainFocus();
    QTest::keyClick(window.get(), Qt::Key_L);
    EXPECT_EQ(pays, 1) << "L on the page pays";
}

TEST_F(SaleRightPanelStore, AChosenCustomerShowsAsATileThatCanBeRemoved) {
    build();
    CustomerEntity kim;
    kim.id = QStringLiteral("cu1");
    kim.firstName = QStringLiteral("Kim");
    kim.lastName = QStringLiteral("Lee");
    bloc->add(sale::SetCustomerEvent{kim, false, {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().customer.id == kim.id; }));
    ASSERT_TRUE(waitUntil([&] { return right->customerTile() != nullptr; }));
    EXPECT_EQ(right->customerTile()->nameLabel()->text(), QStringLiteral("Kim Lee"));
    ASSERT_TRUE(right->customerTile()->removeButton());
    QTest::mouseClick(right->customerTile()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().customer.id || bloc->state().customer.id->isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return right->customerSearch() != nullptr; }));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_remove_client")));
}

// The search is replaced by the chosen customer while the cashier is still in it: the keys of
// the screen work again afterwards, with no field left holding them off.
TEST_F(SaleRightPanelStore, ChoosingACustomerFromTheFocusedSearchTurnsTheHotkeysBackOn) {
    build();
    auto* field = right->customerSearch()->field()->input();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !SaleScreenFocus::instance().hotkeysEnabled(); }));
    CustomerEntity kim;
    kim.id = QStringLiteral("cu1");
    kim.firstName = QStringLiteral("Kim");
    bloc->add(sale::SetCustomerEvent{kim, false, {}, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return right->customerTile() != nullptr && right->customerSearch() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return SaleScreenFocus::instance().hotkeysEnabled(); }));
}

}  // namespace
}  // namespace tovix::new_sale::test
