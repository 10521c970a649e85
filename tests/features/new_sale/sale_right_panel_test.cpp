#include "sale_panels_fixture.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "core/shared_ui/scaling_box.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

TEST(SaleBilling, TotalsDiscountAndTheKeysOfThePayBlock) {
    SaleScreenFocus::instance().setHotkeysEnabled(true);
    QWidget window;
    int pays = 0;
    int quick = 0;
    int parks = 0;
    BillingWidget::Params p;
    p.pay = [&] { ++pays; };
    p.quickCash = [&] { ++quick; };
    p.park = [&] { ++parks; };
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
    QTest::keyClick(&window, Qt::Key_O);
    EXPECT_EQ(pays, 1);
    EXPECT_EQ(quick, 1);
    EXPECT_EQ(parks, 1) << "O parks, as the park button's key cap says";
    SaleScreenFocus::instance().setHotkeysEnabled(false);
    QTest::keyClick(&window, Qt::Key_O);
    EXPECT_EQ(parks, 1) << "an O typed into a field of the page parks nothing";
    SaleScreenFocus::instance().setHotkeysEnabled(true);

    // While a scan's line is being written F1 is handed on all the same: the page's action waits
    // for the cart (the key is not lost to it). Without the action on offer it does nothing.
    p.loading = true;
    billing->setParams(p);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(quick, 2) << "F1 while the cart is busy";
    p.quickCash = {};
    billing->setParams(p);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(quick, 2) << "no quick cash on offer";

    p.enabled = false;
    p.loading = false;
    billing->setParams(p);
    QTest::keyClick(&window, Qt::Key_L);
    QTest::mouseClick(billing->payButton(), Qt::LeftButton);
    QTest::mouseClick(billing->parkButton(), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_O);
    EXPECT_EQ(pays, 1) << "an empty sale cannot be paid";
    EXPECT_EQ(parks, 1) << "nor parked";
    SaleScreenFocus::instance().removeKeyFeed();
}

// While the sale's action runs the pay block shimmers, and its pay button still takes a tap; the
// band stops when the action ends and while the block is out of sight.
TEST(SaleBilling, TheBlockShimmersWhileLoadingAndStopsAfter) {
    QWidget window;
    window.resize(400, 300);
    int pays = 0;
    BillingWidget::Params p;
    p.pay = [&] { ++pays; };
    p.subtotal = 5000;
    p.total = 5000;
    p.enabled = true;
    p.payLabel = QStringLiteral("NEW_SALE_PAY_BUTTON_PAY");
    auto* billing = new BillingWidget(p, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MakeShimmer* shimmer = billing->shimmer();
    ASSERT_NE(shimmer, nullptr);
    EXPECT_FALSE(shimmer->isLoading());
    EXPECT_FALSE(shimmer->isAnimating());
    const QImage still = billing->grab().toImage();

    p.loading = true;
    billing->setParams(p);
    EXPECT_TRUE(shimmer->isAnimating());
    pumpEvents(100ms);
    EXPECT_NE(billing->grab().toImage(), still) << "the block is drawn shimmering";
    QTest::mouseClick(billing->payButton(), Qt::LeftButton);
    EXPECT_EQ(pays, 1) << "the shimmer is only a picture over the button";
    billing->hide();
    EXPECT_FALSE(shimmer->isAnimating()) << "hidden";
    billing->show();
    EXPECT_TRUE(shimmer->isAnimating());

    p.loading = false;
    billing->setParams(p);
    EXPECT_FALSE(shimmer->isAnimating());
    EXPECT_EQ(billing->grab().toImage(), still) << "back as it was";
}

class SaleRightPanelStore : public SalePanelsTest {
protected:
    SaleLeftPanel* left = nullptr;
    SaleRightPanel* right = nullptr;
    BillingWidget* billing = nullptr;
    int pays = 0;
    int parks = 0;
    void build(bool shown = true) {
        left = new SaleLeftPanel(*bloc, services);
        right = new SaleRightPanel(*bloc, services);
        windowLayout->addWidget(left, 1);
        windowLayout->addWidget(right);
        billing = new BillingWidget(params(), window.get());
        auto refresh = [this] { billing->setParams(params()); };
        sub = bloc->listen([refresh](const sale::SaleState&) { refresh(); });
        if (shown) show();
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

// The receipt discount as a cashier types it after K: Enter and Tab apply it and hand the keys
// back to the page, Escape leaves it as it was; a percentage above 100 is cut to 100 with its
// message, as in the line's sheet; an amount above the receipt's sum is refused, applies nothing
// and leaves the line discounts; the page's letter keys are not typed into it and do nothing.
TEST_F(SaleRightPanelStore, TheReceiptDiscountFieldTakesEnterTabAndEscapeAndRefusesWithoutTouchingTheLines) {
    addLine(QStringLiteral("p1"), 2);  // 12 000 each
    addLine(QStringLiteral("p2"), 1);  // 8 500
    build();
    auto& focus = SaleScreenFocus::instance();
    auto* field = right->discountControls()->field();
    const auto lineDiscount = [&](const QString& id) {
        const auto* line = bloc->state().order.items.find(id);
        return line ? line->discountPercent.value_or(0).toDouble() : -1.0;
    };
    const auto total = [&] { return bloc->state().order.totalPrice.value_or(0).toDouble(); };
    const auto unitIs = [&](const QString& unit) {
        if (right->discountControls()->unit() != unit) right->discountControls()->switchUnit();
    };
    const auto startOver = [&] {
        // A line discount of 10 % on the green tea, and no receipt discount. What the case before
        // left queued (its field losing the keys) lands first.
        focus.requestMainFocus();
        pumpEvents(50ms);
        // A clearing takes the lines' own discounts too, so the tea is at 0 % once it landed; a
        // state that already looks like the goal must not pass the wait while the clearing is queued.
        bloc->add(sale::SetTotalDiscountEvent{kPercentage, 0, false, sale::ChequeDiscountTrigger::manual});
        ASSERT_TRUE(waitUntil([&] { return lineDiscount(QStringLiteral("p1")) == 0; }));
        bloc->add(sale::SetDiscountEvent{kPercentage, 10, QStringLiteral("p1")});
        ASSERT_TRUE(waitUntil([&] { return !bloc->state().hasTotalDiscount && lineDiscount(QStringLiteral("p1")) == 10 && total() == 30100; }))
            << total();
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty(); })) << field->text().toStdString();
        focus.requestMainFocus();
        pumpEvents(20ms);
    };
    const auto typeAfterK = [&](const QString& text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
        ASSERT_TRUE(field->hasFocus()) << "K gives the focus to the receipt discount";
        QTest::keyClicks(field, text);
    };

    struct Case {
        const char* name;
        QString unit;
        QString typed;
        Qt::Key key;
        bool applied;
        double total;  // of the receipt afterwards
    };
    const Case cases[] = {
        {"10 % and Enter", kPercentage, QStringLiteral("10"), Qt::Key_Return, true, 29250},
        {"10 % and Tab", kPercentage, QStringLiteral("10"), Qt::Key_Tab, true, 29250},
        {"an amount and Enter", kCurrency, QStringLiteral("30000"), Qt::Key_Enter, true, 30000},
        {"an amount and Tab", kCurrency, QStringLiteral("30000"), Qt::Key_Tab, true, 30000},
        {"an amount and Escape", kCurrency, QStringLiteral("30000"), Qt::Key_Escape, false, 30100},
        {"5000 % and Enter", kPercentage, QStringLiteral("5000"), Qt::Key_Return, true, 0},
        {"5000 % and Tab", kPercentage, QStringLiteral("5000"), Qt::Key_Tab, true, 0},
        {"more than the receipt and Enter", kCurrency, QStringLiteral("90000"), Qt::Key_Return, false, 30100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startOver());
        ASSERT_DOUBLE_EQ(total(), 30100);  // 21 600 for the tea, 8 500 for the other
        unitIs(c.unit);
        ASSERT_NO_FATAL_FAILURE(typeAfterK(c.typed));
        QTest::keyClick(field, c.key);
        pumpEvents(50ms);
        EXPECT_FALSE(field->hasFocus()) << "the page has the keys again";
        if (c.applied) {
            ASSERT_TRUE(waitUntil([&] { return bloc->state().hasTotalDiscount; }));
            EXPECT_NEAR(total(), c.total, 0.5);
            continue;
        }
        pumpEvents(100ms);
        EXPECT_FALSE(bloc->state().hasTotalDiscount);
        EXPECT_DOUBLE_EQ(lineDiscount(QStringLiteral("p1")), 10) << "the line's own discount stays";
        EXPECT_DOUBLE_EQ(total(), c.total);
        EXPECT_TRUE(field->text().isEmpty()) << "the field shows what is applied: " << field->text().toStdString();
    }

    // A switch of the unit with no receipt discount standing, or Enter on the empty field, leaves
    // the lines' own discounts.
    ASSERT_NO_FATAL_FAILURE(startOver());
    right->discountControls()->switchUnit();
    right->discountControls()->switchUnit();
    ASSERT_NO_FATAL_FAILURE(typeAfterK(QString()));
    QTest::keyClick(field, Qt::Key_Return);
    pumpEvents(100ms);
    EXPECT_DOUBLE_EQ(lineDiscount(QStringLiteral("p1")), 10);
    EXPECT_DOUBLE_EQ(total(), 30100);

    // The page's letters are not typed into the field, and do not act while it has the keys.
    ASSERT_NO_FATAL_FAILURE(startOver());
    unitIs(kCurrency);
    ASSERT_NO_FATAL_FAILURE(typeAfterK(QStringLiteral("5")));
    const int paysBefore = pays;
    for (Qt::Key letter : {Qt::Key_L, Qt::Key_S, Qt::Key_D, Qt::Key_J, Qt::Key_K}) QTest::keyClick(field, letter);
    QTest::keyClicks(field, QStringLiteral("000"));
    EXPECT_EQ(field->text(), QStringLiteral("5 000"));
    EXPECT_EQ(pays, paysBefore);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(bloc->state().order.items.size(), 2) << "D deleted no line";
}

// What was typed into the searches for one sale is not there when the next one begins.
TEST_F(SaleRightPanelStore, ANewSaleBeginsWithEmptySearches) {
    build();
    auto* customerField = right->customerSearch()->field()->input();
    auto* productField = left->searchBar()->searchField()->input();
    {
        // Typed without the pauses that would open the lists.
        const QSignalBlocker quiet(productField);
        productField->setText(QStringLiteral("tea"));
    }
    customerField->setText(QStringLiteral("Ali"));
    pumpEvents(50ms);
    ASSERT_TRUE(bloc->state().order.orderId.has_value());
    bloc->add(sale::ClearStateEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().order.orderId; }));
    EXPECT_TRUE(waitUntil([&] { return customerField->text().isEmpty() && productField->text().isEmpty(); }))
        << customerField->text().toStdString() << " / " << productField->text().toStdString();
    EXPECT_FALSE(right->customerSearch()->overlay()->isOpen());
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

class TwoNamesakes : public CustomerSearchRepository {
public:
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int, QString) override {
        QList<CustomerEntity> found;
        for (const char* id : {"cu1", "cu2"}) {
            CustomerEntity c;
            c.id = QString::fromLatin1(id);
            c.firstName = QStringLiteral("Kim");
            c.lastName = QString::fromLatin1(id);
            found << c;
        }
        co_return std::pair<qint64, QList<CustomerEntity>>{found.size(), found};
    }
};

// The line's discount sheet, then the customer chosen by keyboard in the search's list (Down
// into it, Enter), in a window as wide as the pages are laid out and in narrower ones that draw
// them scaled (narrowed while shown, or narrow from the start as on a small till): after the
// sheet the page takes the keys again, the customer is on the sale and the keys go back to the
// page, so L pays at once.
enum class Screen { wide,
                    narrowedWhileShown,
                    narrowFromTheStart };

class CustomerPickedByKeyboard : public SaleRightPanelStore, public ::testing::WithParamInterface<Screen> {};

TEST_P(CustomerPickedByKeyboard, HandsTheKeysBackToThePage) {
    const Screen screen = GetParam();
    CustomerDao customers(*db);
    for (const char* id : {"cu1", "cu2"}) {
        CustomerSnapshot stored;
        stored.id = QString::fromLatin1(id);
        stored.firstName = QStringLiteral("Kim");
        stored.lastName = QString::fromLatin1(id);
        tovix::test::runTask(customers.put(stored));
    }
    services.customerSearch = std::make_shared<TwoNamesakes>();
    addLine(QStringLiteral("p1"), 1);
    build(screen == Screen::wide);
    std::unique_ptr<QWidget> narrow;
    if (screen != Screen::wide) {
        narrow = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(narrow.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* box = new ScalingBox(window.release(), narrow.get());
        column->addWidget(box);
        // A window is shown wide and narrowed while it is the active one, or shown narrow.
        narrow->resize(screen == Screen::narrowedWhileShown ? 1500 : 1100, screen == Screen::narrowedWhileShown ? 900 : 700);
        narrow->show();
        QApplication::setActiveWindow(narrow.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(narrow.get()));
        ASSERT_EQ(box->isScaled(), screen == Screen::narrowFromTheStart);
        narrow->resize(1100, 700);
        ASSERT_TRUE(waitUntil([&] { return box->isScaled(); }));
    }
    // Keys go where a person's go: to the application's focus widget (the scaled view, when
    // scaled), or to the active window when nothing has the focus.
    const auto keyTarget = [&]() -> QWidget* {
        if (QWidget* focused = QApplication::focusWidget()) return focused;
        if (QWidget* active = QApplication::activeWindow()) return active;
        return narrow ? narrow.get() : right->window();
    };
    auto* products = left->searchBar()->searchField()->input();
    SaleScreenFocus::instance().requestMainFocus();

    auto* line = left->saleLine(QStringLiteral("p1"));
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line->priceButton(), Qt::LeftButton);
    ProductDiscountPage* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = topLevel<ProductDiscountPage>()) != nullptr; })) << "the line's discount sheet opens";
    ASSERT_TRUE(waitUntil([&] { return sheet->controls()->field()->hasFocus(); }));
    sheet->controls()->field()->selectAll();
    QTest::keyClicks(keyTarget(), QStringLiteral("5"));
    EXPECT_EQ(sheet->controls()->field()->text(), QStringLiteral("5")) << "the sheet's field takes the typed keys";
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("product_discount_apply")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topLevel<ProductDiscountPage>() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.items.find(QStringLiteral("p1"))->discountPercent.value_or(0).toDouble() == 5; }));
    pumpEvents(std::chrono::milliseconds(50));
    // The window manager gives the window back its activation once the sheet's window is gone.
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(narrow ? narrow.get() : right->window());
    EXPECT_TRUE(SaleScreenFocus::instance().hotkeysEnabled());
    QTest::keyClick(keyTarget(), Qt::Key_Slash);
    ASSERT_TRUE(waitUntil([&] { return products->hasFocus(); })) << "the page takes the keys again once the sheet is closed";

    auto* search = right->customerSearch();
    QTest::mouseClick(search->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return search->field()->input()->hasFocus(); }));
    QTest::keyClicks(keyTarget(), QStringLiteral("Kim"));
    ASSERT_TRUE(waitUntil([&] { return search->overlay()->isOpen() && !search->overlay()->isLoading() && search->overlay()->list()->count() == 3; }))
        << "the offer to register the name, then the two customers";
    QTest::keyClick(keyTarget(), Qt::Key_Down);
    ASSERT_TRUE(search->overlay()->list()->hasFocus()) << "Down goes into the list";
    QTest::keyClick(keyTarget(), Qt::Key_Down);
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().customer.id == QStringLiteral("cu1"); }));
    ASSERT_TRUE(waitUntil([&] { return right->customerTile() != nullptr && right->customerSearch() == nullptr; }));
    // The going search gives the keys back to the page, not to the product search: L pays at
    // once instead of being typed into the search.
    ASSERT_TRUE(waitUntil([&] { return SaleScreenFocus::instance().hotkeysEnabled(); })) << "the page takes the keys back";
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_FALSE(products->hasFocus()) << "and the caret is not left in the product search";
    EXPECT_TRUE(SaleScreenFocus::instance().hotkeysEnabled());
    QTest::keyClick(keyTarget(), Qt::Key_L);
    EXPECT_TRUE(products->text().isEmpty()) << "L is no text of the search";
    EXPECT_EQ(pays, 1);
}

INSTANTIATE_TEST_SUITE_P(WideAndScaled, CustomerPickedByKeyboard,
                         ::testing::Values(Screen::wide, Screen::narrowedWhileShown, Screen::narrowFromTheStart),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             switch (info.param) {
                             case Screen::wide: return std::string("Wide");
                             case Screen::narrowedWhileShown: return std::string("NarrowedWhileShown");
                             case Screen::narrowFromTheStart: return std::string("NarrowFromTheStart");
                             }
                             return std::string();
                         });


// The user guide's hot-key rows of the sale screen, read from the guide itself: every key named
// there does what the row says on the panels, and every key cap the hotkey sheet shows is in
// the guide. A key the guide names without a check here fails, so the guide cannot promise a key
// nobody tried.
TEST_F(SaleRightPanelStore, EveryKeyOfTheUserGuidesSaleRowsDoesWhatTheRowSays) {
    QFile guide(QStringLiteral(TOVIX_SOURCE_DIR "/docs/user-guide.md"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    QStringList documented;
    static const QRegularExpression row(QStringLiteral(R"(^\| sale \| ([^|]+) \|)"));
    for (const QString& line : QString::fromUtf8(guide.readAll()).split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (!m.hasMatch()) continue;
        for (const QString& key : m.captured(1).split(QLatin1Char(','))) documented << key.trimmed();
    }
    ASSERT_FALSE(documented.isEmpty()) << "the guide's table has sale rows";

    addLine(QStringLiteral("p1"), 2);
    addLine(QStringLiteral("p2"), 1);
    int quickCash = 0;
    build();
    const auto withQuickCash = [&] {
        auto p = params();
        p.quickCash = [&] { ++quickCash; };
        billing->setParams(p);
    };
    withQuickCash();
    sub = bloc->listen([&](const sale::SaleState&) { withQuickCash(); });
    auto& focus = SaleScreenFocus::instance();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key);
        pumpEvents(std::chrono::milliseconds(80));  // held for a moment in case it begins a scan
    };
    const auto home = [&] {
        // A sheet's window gone, the window manager gives the window back its activation.
        if (QApplication::activeWindow() != window.get()) QApplication::setActiveWindow(window.get());
        focus.requestMainFocus();
        pumpEvents(std::chrono::milliseconds(20));
    };
    const auto selected = [&](const QString& id) { return left->saleLine(id) && left->saleLine(id)->view().selected; };
    // The cart's first and second lines, in the order the cart shows them.
    const auto lineAt = [&](int i) { return bloc->state().order.items.keys().at(i); };
    const auto noneSelected = [&] { return !selected(QStringLiteral("p1")) && !selected(QStringLiteral("p2")); };
    auto* search = left->searchBar()->searchField()->input();

    const std::map<QString, std::function<bool()>> checks = {
        {QStringLiteral("/"),
         [&] {
             home();
             press(Qt::Key_Slash);
             if (!search->hasFocus()) return false;
             press(Qt::Key_Slash);
             const bool kept = search->hasFocus() && search->text().isEmpty();
             home();
             return kept;
         }},
        {QStringLiteral("Down"),
         [&] {
             home();
             for (int i = 0; i < 3 && !noneSelected(); ++i) press(Qt::Key_Up);
             press(Qt::Key_Down);
             return selected(lineAt(0));
         }},
        {QStringLiteral("Up"),
         [&] {
             home();
             for (int i = 0; i < 3 && !selected(lineAt(1)); ++i) press(Qt::Key_Down);
             press(Qt::Key_Up);
             return selected(lineAt(0));
         }},
        {QStringLiteral("Right"),
         [&] {
             home();
             if (!selected(QStringLiteral("p1"))) press(Qt::Key_Down);
             const double before = quantityInState(QStringLiteral("p1"));
             press(Qt::Key_Right);
             return waitUntil([&] { return quantityInState(QStringLiteral("p1")) == before + 1; });
         }},
        {QStringLiteral("Left"),
         [&] {
             home();
             if (!selected(QStringLiteral("p1"))) press(Qt::Key_Down);
             const double before = quantityInState(QStringLiteral("p1"));
             press(Qt::Key_Left);
             return waitUntil([&] { return quantityInState(QStringLiteral("p1")) == before - 1; });
         }},
        {QStringLiteral("S"),
         [&] {
             home();
             press(Qt::Key_S);
             ProductDiscountPage* sheet = nullptr;
             if (!waitUntil([&] { return (sheet = topLevel<ProductDiscountPage>()) != nullptr; })) return false;
             QTest::keyClick(sheet, Qt::Key_Escape);
             return waitUntil([&] { return topLevel<ProductDiscountPage>() == nullptr; });
         }},
        {QStringLiteral("J"),
         [&] {
             home();
             press(Qt::Key_J);
             return right->customerSearch() && waitUntil([&] { return right->customerSearch()->field()->input()->hasFocus(); });
         }},
        {QStringLiteral("K"),
         [&] {
             home();
             press(Qt::Key_K);
             return right->discountControls()->field()->hasFocus();
         }},
        {QStringLiteral("L"),
         [&] {
             home();
             const int before = pays;
             press(Qt::Key_L);
             return pays == before + 1;
         }},
        {QStringLiteral("F1"),
         [&] {
             home();
             const int before = quickCash;
             press(Qt::Key_F1);
             return quickCash == before + 1;
         }},
        {QStringLiteral("O"),
         [&] {
             home();
             const int before = parks;
             press(Qt::Key_O);
             return parks == before + 1;
         }},
        {QStringLiteral("D"),
         [&] {
             home();
             if (!selected(QStringLiteral("p1"))) press(Qt::Key_Down);
             press(Qt::Key_D);
             return waitUntil([&] { return !bloc->state().order.items.contains(QStringLiteral("p1")); });
         }},
    };
    // The row's own words name the keys: "/" and letters as they are, arrows by name.
    for (const QString& key : documented) {
        const auto check = checks.find(key);
        if (check == checks.end()) {
            ADD_FAILURE() << "the guide names the sale key \"" << key.toStdString() << "\", which nothing here tries";
            continue;
        }
        EXPECT_TRUE(check->second()) << "the sale key " << key.toStdString() << " does not do what the guide says";
    }

    const std::map<QString, QString> capNames = {{QString(QChar(0x2191)), QStringLiteral("Up")},
                                                 {QString(QChar(0x2193)), QStringLiteral("Down")},
                                                 {QString(QChar(0x2190)), QStringLiteral("Left")},
                                                 {QString(QChar(0x2192)), QStringLiteral("Right")}};
    HotkeySheetWidget sheet;
    for (auto* cap : sheet.findChildren<KeyCap*>()) {
        const QString name = capNames.contains(cap->text()) ? capNames.at(cap->text()) : cap->text();
        if (name == QStringLiteral("Enter")) continue;  // the search's own key, in its list's row
        EXPECT_TRUE(documented.contains(name)) << "the hotkey sheet shows " << name.toStdString() << ", the guide does not";
        EXPECT_TRUE(checks.contains(name)) << "the hotkey sheet shows " << name.toStdString() << ", which nothing tries";
    }
}

}  // namespace
}  // namespace tovix::new_sale::test
