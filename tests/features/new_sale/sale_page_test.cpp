// The sale page driven offscreen with real key and mouse events over the sale store's database
// file: scanner bursts sell, hotkeys work the cart and the payment, a paid sale prints and
// starts afresh, parking prints only once parked, and a restored parked order stays locked.

#include "sale_page_fixture.h"
#include "ground_through.h"

#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/payment/payment_fakes.h"
#include "features/payment/presentation/short_cut_container_widget.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/scaling_box.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "support/ui_settle.h"

#include <QAbstractButton>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovix::new_sale::test {
namespace {

// The real payment page over the payment fakes, so the sheet opens as in the program.
struct PaymentFakes {
    std::shared_ptr<payment::test::FakePaymentRepository> repository = std::make_shared<payment::test::FakePaymentRepository>();
    std::shared_ptr<payment::test::FakePaymentTypes> types = std::make_shared<payment::test::FakePaymentTypes>();
    std::shared_ptr<payment::test::FakeOnboarding> onboarding = std::make_shared<payment::test::FakeOnboarding>();
    std::shared_ptr<payment::test::FakeTovixPay> tovix = std::make_shared<payment::test::FakeTovixPay>();
    std::shared_ptr<payment::test::FakeCashboxes> cashboxes = std::make_shared<payment::test::FakeCashboxes>();
    std::shared_ptr<payment::test::FakeConnectivity> connectivity = std::make_shared<payment::test::FakeConnectivity>();
};

class SalePageFlow : public SalePageTest {
protected:
    NewSalePageServices payingServices() {
        auto s = makeServices();
        fakes.types->types = {payment::test::cash(), payment::test::card()};
        s.createPaymentPage = [this](payment::MakePaymentPageInputs inputs) -> payment::MakePaymentPage* {
            paymentInputs.append(inputs);
            payment::MakePaymentServices services{fakes.repository, fakes.types, fakes.onboarding, fakes.tovix,
                                                  fakes.cashboxes, fakes.connectivity, storage};
            auto* p = new payment::MakePaymentPage(std::move(inputs), services);
            paymentPage = p;
            return p;
        };
        return s;
    }
    void openPaying() {
        open({}, payingServices());
        grant({QStringLiteral("manual-discount"), QStringLiteral("order-return")});
        ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
        orderId = *page->bloc()->state().order.orderId;
        focusPage();
    }
    // Closes the open payment sheet as the payment page does.
    void finishPayment(const QString& result) {
        ASSERT_TRUE(paymentPage);
        Q_EMIT paymentPage->finished(result);
        pumpEvents(std::chrono::milliseconds(20));
        // The window is active again once the sheet is gone, as the window manager does it.
        QApplication::setActiveWindow(window.get());
        waitUntil([&] { return QApplication::focusWidget() != nullptr; });
    }
    int lineCount() const { return int(page->bloc()->state().order.items.size()); }

    PaymentFakes fakes;
    QPointer<payment::MakePaymentPage> paymentPage;
};

TEST_F(SalePageFlow, ScannerBurstsSellAndHotkeysWorkTheCart) {
    openPaying();
    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600002"));
    scan(QStringLiteral("4600003"));
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1"), orderId) == 2 && storedQuantity(QStringLiteral("p3"), orderId) == 1; }));
    EXPECT_DOUBLE_EQ(storedQuantity(QStringLiteral("p2"), orderId), 1);
    EXPECT_TRUE(waitUntil([&] { return lineCount() == 3; }));

    // A code that matches nothing: its letters never acted as hotkeys and the cart stays.
    scan(QStringLiteral("SDL999"));
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(lineCount(), 3);
    EXPECT_TRUE(paymentInputs.isEmpty());

    // Arrow down selects the first line, D deletes it.
    auto* left = page->body()->leftPanel();
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }));
    const QString first = page->bloc()->state().order.items.keys().first();
    press(Qt::Key_D, "d");
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 2; }));
    EXPECT_FALSE(page->bloc()->state().order.items.contains(first));
    EXPECT_DOUBLE_EQ(storedQuantity(first, orderId), 0);

    // A quantity typed into the line's field reaches the store.
    const QString key = page->bloc()->state().order.items.keys().first();
    auto* line = left->saleLine(key);
    ASSERT_TRUE(line);
    auto* input = line->quantityField()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    input->selectAll();
    now += 500;
    QTest::keyClicks(input, QStringLiteral("4"));
    page->scanner()->flush();
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(key, orderId) == 4; }));
}

TEST_F(SalePageFlow, PayKeyOpensThePaymentAndAPaidSalePrintsAndStartsAfresh) {
    openPaying();
    press(Qt::Key_L, "l");
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(paymentInputs.isEmpty()) << "nothing to pay in an empty cart";

    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 2; }));
    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    ASSERT_EQ(paymentInputs.size(), 1);
    const auto& inputs = paymentInputs.first();
    EXPECT_EQ(inputs.order.orderId, orderId);
    EXPECT_DOUBLE_EQ(inputs.itemsTotal, 20500);
    EXPECT_EQ(inputs.cashierName, QStringLiteral("Ann Lee"));
    EXPECT_FALSE(inputs.financesEnabled);
    EXPECT_FALSE(inputs.cashbox);
    EXPECT_TRUE(inputs.quickPay.isEmpty());
    save(window.get(), QStringLiteral("sale_page_payment_sheet"));

    // The cashier picks a customer on the payment page: the sale gets it.
    CustomerSnapshot stored;
    stored.id = QStringLiteral("c1");
    stored.firstName = QStringLiteral("Olim");
    stored.lastName = QStringLiteral("Karimov");
    CustomerDao customers(*db);
    tovix::test::runTask(customers.put(stored));
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.firstName = QStringLiteral("Olim");
    inputs.onClientSelected(customer);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().customer.id == QStringLiteral("c1"); }));
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().customer.lastName == QStringLiteral("Karimov"); }));

    // Dismissed: nothing printed, the cart stays.
    finishPayment(QString());
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_EQ(lineCount(), 2);
    EXPECT_EQ(page->bloc()->state().order.orderId, orderId);

    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    finishPayment(QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { return printer->printed == QStringList{orderId}; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = page->bloc()->state();
        return s.order.orderId && *s.order.orderId != orderId && s.order.items.isEmpty() && page->view() == NewSalePage::View::body;
    }));
    EXPECT_FALSE(page->bloc()->state().quickCashPayInFlight);
}

TEST_F(SalePageFlow, PrintModeNeverSkipsTheReceiptButStillStartsAfresh) {
    printerSettings->mode = printing::ReceiptPrintMode::never;
    openPaying();
    scan(QStringLiteral("4600003"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    page->pay();
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    finishPayment(QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId != orderId && page->bloc()->state().order.orderId; }));
    EXPECT_TRUE(printer->printed.isEmpty());
}

TEST_F(SalePageFlow, QuickCashNeedsACashTypeAndEndsWhenTheSheetCloses) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return bool(page->body()->billing()->params().quickCash); }));
    EXPECT_TRUE(page->body()->billing()->params().enabled);
    press(Qt::Key_F1);
    EXPECT_TRUE(waitUntil([&] { return flashes(FlashBarType::error).contains(tovix::tr(QStringLiteral("QUICK_CASH_PAY_NO_CASH_TYPE"))); }));
    EXPECT_TRUE(paymentInputs.isEmpty());
}

TEST_F(SalePageFlow, LineDiscountWithinTheLimitAndBeyondIt) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    discounts->bases.insert(QStringLiteral("p1"), sale::DiscountPriceBasis{QStringLiteral("p1"), QStringLiteral("Green tea"), 12000, 0});
    discounts->push(sale::test::limits(20));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().discountLimitSettings.has_value(); }));

    auto discountWith = [&](const QString& value) -> ProductDiscountPage* {
        // The window is active again once a sheet is gone, as the window manager does it.
        QApplication::setActiveWindow(window.get());
        waitUntil([&] { return QApplication::focusWidget() != nullptr; });
        if (page->body()->leftPanel()->selectedIndex() < 0) press(Qt::Key_Down);
        press(Qt::Key_S, "s");
        ProductDiscountPage* sheet = nullptr;
        waitUntil([&] { return (sheet = window->findChild<ProductDiscountPage*>()) && sheet->isVisible(); });
        if (!sheet) return nullptr;
        auto* field = sheet->controls()->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, value);
        return sheet;
    };

    auto* sheet = discountWith(QStringLiteral("10"));
    ASSERT_TRUE(sheet);
    save(window.get(), QStringLiteral("sale_page_discount_sheet"));
    QTest::keyClick(sheet->controls()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto* l = page->bloc()->state().order.items.find(QStringLiteral("p1"));
        return l && l->discountPercent && l->discountPercent->toDouble() == 10;
    }));
    EXPECT_TRUE(flashes(FlashBarType::error).isEmpty());

    sheet = discountWith(QStringLiteral("30"));
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->controls()->field(), Qt::Key_Return);
    const QString message = sale::DiscountLimitMessage::message(sale::DiscountLimitViolation::maxDiscountExceeded, {QStringLiteral("Green tea")});
    ASSERT_TRUE(waitUntil([&] { return flashes(FlashBarType::error).contains(message); }))
        << message.toStdString() << " | " << flashes(FlashBarType::error).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const auto* l = page->bloc()->state().order.items.find(QStringLiteral("p1"));
        return l && l->discountPercent && l->discountPercent->toDouble() == 20;
    })) << "cut to the company's limit";
    EXPECT_FALSE(page->bloc()->state().discountLimitNotice) << "the notice is marked shown";
}

TEST_F(SalePageFlow, ParkedReceiptPrintsOnlyOnceParkedAndTheRestoredOrderIsLocked) {
    openPaying();
    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 2; }));
    const auto parkedLines = page->bloc()->state().order.items;
    const auto parkedNumber = page->bloc()->state().order.orderNumber;
    page->bloc()->add(sale::SetCommentEvent{QStringLiteral("gift, wrap it")});
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.comment == QStringLiteral("gift, wrap it"); }));
    parkAnswer = NewSalePageServices::Postpone{QStringLiteral("back at five"), QStringLiteral("2026-03-01 17:00:00"), true};
    auto* park = page->body()->billing()->parkButton();
    ASSERT_TRUE(park && park->isEnabled());
    QTest::mouseClick(park, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !parkSheetNotes.isEmpty(); }));
    EXPECT_EQ(parkSheetNotes, QStringList{QStringLiteral("gift, wrap it")}) << "the park sheet starts with the sale's note";

    const QString created = Translator::instance().tr(QStringLiteral("NEW_SALE_POSTPONE_CREATED"), {},
                                                      {{QStringLiteral("number"), parkedNumber.value_or(QString())}});
    ASSERT_TRUE(waitUntil([&] { return flashes(FlashBarType::success).contains(created); }));
    EXPECT_TRUE(waitUntil([&] { return printer->printed == QStringList{orderId}; }));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_postponed")));
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = page->bloc()->state();
        return s.order.orderId && *s.order.orderId != orderId && s.order.items.isEmpty();
    }));
    const auto stored = read(orderId);
    ASSERT_TRUE(stored);

    // Reopened from the parked orders: locked against changes, but it can be paid.
    OrderEntity parked;
    parked.id = orderId;
    parked.orderNumber = parkedNumber;
    OrderDetailEntity detail;
    QList<OrderItemEntity> lines;
    for (const auto& [id, l] : parkedLines) {
        OrderItemEntity item;
        item.productId = id;
        ProductEntity product;
        product.id = id;
        product.name = l.product ? l.product->name : std::nullopt;
        item.product = product;
        item.measurementValue = l.measurementValue.value_or(0).toDouble();
        item.price = l.price.value_or(0).toDouble();
        item.totalPrice = l.totalPrice.value_or(0).toDouble();
        lines.append(item);
    }
    detail.orderItems = lines;
    parked.orderDetail = detail;
    page->bloc()->add(sale::SetPostponeOrder{parked, std::nullopt, true});
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().isOrderPostpone && lineCount() == 2; }))
        << page->bloc()->state().isOrderPostpone << " " << lineCount();
    scan(QStringLiteral("4600003"));
    EXPECT_TRUE(waitUntil([&] { return parkedRefusals == 1; }));
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_FALSE(page->bloc()->state().order.items.contains(QStringLiteral("p3")));
    // Not parked again: its button is grey, and O neither opens the park sheet nor refuses.
    EXPECT_FALSE(page->body()->billing()->parkButton()->isEnabled());
    press(Qt::Key_O, "o");
    QTest::mouseClick(page->body()->billing()->parkButton(), Qt::LeftButton);
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(parkSheetNotes.size(), 1) << "no park sheet";
    EXPECT_EQ(parkedRefusals, 1) << "no refusal";
    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    EXPECT_EQ(paymentInputs.last().order.orderId, orderId);
    finishPayment(QString());
}

// Goods sold against a return: the payment page is told the order is the exchange it is stored
// as, and pays it as one.
TEST_F(SalePageFlow, GoodsSoldAgainstAReturnArePaidAsAnExchange) {
    openPaying();
    OrderItemEntity sold;
    sold.productId = QStringLiteral("p2");
    sold.measurementValue = 1;
    sold.price = 8500;
    sold.totalPrice = 8500;
    ProductEntity blackTea;
    blackTea.id = QStringLiteral("p2");
    blackTea.name = QStringLiteral("Black tea");
    sold.product = blackTea;
    OrderEntity parent;
    parent.id = QStringLiteral("parent");
    page->bloc()->add(sale::ReturnOrderEvent{QStringLiteral("cb1"), kShop, {sold}, parent, {}});
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().returnItems.size() == 1 && page->bloc()->state().canExchange; }));
    const QString exchangeId = page->bloc()->state().order.orderId.value_or(QString());
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1"), exchangeId) == 1 && lineCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().orderActionStatus != SubmissionStatus::inProgress; }));

    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    ASSERT_EQ(paymentInputs.size(), 1);
    EXPECT_EQ(paymentInputs.last().order.orderId, exchangeId);
    EXPECT_EQ(paymentInputs.last().order.orderType, QStringLiteral("EXCHANGE"));
    EXPECT_DOUBLE_EQ(paymentInputs.last().itemsTotal, 12000 - 8500);

    fakes.repository->storedTotal = 12000 - 8500;
    QTest::mouseClick(paymentPage->typeTiles()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return paymentPage->payEnabled(); }));
    paymentPage->onTapPay();
    ASSERT_TRUE(waitUntil([&] { return !fakes.repository->written.isEmpty(); }));
    EXPECT_EQ(fakes.repository->written.last().orderId, exchangeId);
    EXPECT_EQ(fakes.repository->written.last().orderType, QStringLiteral("EXCHANGE"));
}

// The drafts sheet deletes a draft: when it is the open sale's own, the screen starts a new empty
// sale and the next scan goes there, never into the deleted order; another draft's deletion
// leaves the open sale as it is.
TEST_F(SalePageFlow, DeletingTheOpenSalesDraftStartsANewSale) {
    for (const bool own : {true, false}) {
        auto services = payingServices();
        QString deleted;
        QStringList handedOpen;
        services.panels.openParkedOrders = [&](QWidget*, QString, sale::PermissionMap, QStringList open) -> QCoro::Task<ParkedOutcome> {
            handedOpen = open;
            const QString id = own ? page->bloc()->state().order.orderId.value_or(QString()) : QStringLiteral("other");
            if (own) co_await OrderDao(*db).deleteOrder(id);
            deleted = id;
            co_return ParkedOutcome{std::nullopt, id};
        };
        open({}, std::move(services));
        grant({QStringLiteral("manual-discount"), QStringLiteral("order-return")});
        ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; })) << own;
        orderId = *page->bloc()->state().order.orderId;
        focusPage();
        scan(QStringLiteral("4600001"));
        ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; })) << own;
        auto* drafts = page->findChild<QAbstractButton*>(QStringLiteral("sale_parked_button"));
        ASSERT_NE(drafts, nullptr);
        QTest::mouseClick(drafts, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !deleted.isEmpty(); })) << own;
        EXPECT_EQ(handedOpen, QStringList{orderId}) << "the sheet is told which sale is open, to keep it";
        if (own) {
            ASSERT_TRUE(waitUntil([&] {
                const auto& s = page->bloc()->state();
                return s.order.orderId && *s.order.orderId != orderId && s.order.items.isEmpty();
            })) << "a new empty sale";
            EXPECT_EQ(lineCount(), 0);
        } else {
            pumpEvents(std::chrono::milliseconds(100));
            EXPECT_EQ(page->bloc()->state().order.orderId, orderId) << "another draft's deletion leaves the sale";
        }
        focusPage();
        scan(QStringLiteral("4600001"));
        const QString open = page->bloc()->state().order.orderId.value_or(QString());
        ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1"), open) == (own ? 1 : 2); })) << own;
        if (own) {
            EXPECT_EQ(storedQuantity(QStringLiteral("p1"), orderId), 1) << "the deleted order takes no further line";
        }
        page = nullptr;
        window.reset();
    }
}

// Parking that fails on the store: no "parked" receipt, no fresh sale, the error is shown.
class FailingParkStore : public sale::SaleRepositoryImpl {
public:
    using SaleRepositoryImpl::SaleRepositoryImpl;
    QCoro::Task<void> createPostpone(std::optional<QString>, QString, QString) override {
        throw std::runtime_error("disk full");
        co_return;
    }
};

TEST_F(SalePageFlow, AFailedParkPrintsNothing) {
    sales = std::make_shared<FailingParkStore>(client);
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    parkAnswer = NewSalePageServices::Postpone{QString(), QStringLiteral("2026-03-01 17:00:00"), true};
    page->park();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().createPostponeStatus == SubmissionStatus::failure; }));
    EXPECT_TRUE(waitUntil([&] { return !flashes(FlashBarType::error).isEmpty(); }));
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_EQ(page->bloc()->state().order.orderId, orderId);
    EXPECT_EQ(lineCount(), 1);
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// The page in its main states, for review: empty, with lines and a customer, the hotkey sheet.
// The sale screen's key caps are the payment page's: no fill of their own (the pay button's
// colour shows through its "L"), and a click on one goes to what is under it.
TEST_F(SalePageFlow, TheKeyCapsAreThePaymentPagesAndOnlyLabel) {
    openPaying();
    QMap<QString, payment::ShortCutContainerWidget*> caps;
    for (auto* cap : window->findChildren<payment::ShortCutContainerWidget*>()) {
        if (cap->isVisible()) caps.insert(cap->text(), cap);
    }
    for (const char* key : {"/", "J", "K", "L", "O"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(caps.contains(QString::fromLatin1(key)));
        EXPECT_TRUE(caps.value(QString::fromLatin1(key))->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    auto* pay = window->findChild<QWidget*>(QStringLiteral("billing_pay"));
    ASSERT_TRUE(pay);
    auto* cap = caps.value(QStringLiteral("L"));
    const QImage drawn = pay->grab().toImage();
    const auto at = [&](QPoint p) { return drawn.pixelColor(cap->mapTo(pay, p) * drawn.devicePixelRatio()); };
    const QColor inside = at(QPoint(3, 5)), beside = at(QPoint(-3, 5));
    EXPECT_EQ(inside.name(), beside.name()) << "the cap has a fill of its own";
}

// The line's discount, the search list and the hotkey sheet lie over the sale page inside its
// window and dim it; a tap beside one closes it and the page's keys work again at once.
TEST_F(SalePageFlow, ItsSheetsDimThePageAndATapBesideGivesThePageItsKeysBack) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    auto* left = page->body()->leftPanel();
    const QRect area = window->rect();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> shown;
        double dimming;
        // Where the sheet stands once in place, in the window.
        std::function<QRect()> place;
    };
    const std::vector<Case> cases = {
        {"line discount", [&] { press(Qt::Key_S, "s"); }, [&] { return window->findChild<ProductDiscountPage*>(); }, 0.32,
         [&] { return QRect(area.width() - ProductDiscountPage::kWidth, 0, ProductDiscountPage::kWidth, area.height()); }},
        {"search list",
         [&] {
             press(Qt::Key_Slash, "/");
             press(Qt::Key_T, "t");
         },
         [&] { return window->findChild<ProductSearchDialog*>(); }, 0.30, [&] { return area; }},
        {"hotkeys", [&] { QTest::mouseClick(page->body()->hotkeyHeader()->openButton(), Qt::LeftButton); },
         [&] { return window->findChild<HotkeySheetWidget*>(); }, 0.32,
         [&] {
             const int height = std::min(HotkeySheetWidget::kMaxHeight, area.height());
             return QRect(288, area.height() - height, area.width() - 288 - HotkeySheetWidget::kRightInset, height);
         }},
    };
    const QPoint beside(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (left->selectedIndex() < 0) press(Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }));
        tovix::test::settleWidgets();
        const QColor before = window->grab().toImage().pixelColor(beside);
        c.open();
        QPointer<QWidget> sheet;
        ASSERT_TRUE(waitUntil([&] { return (sheet = c.shown()) && sheet->isVisible(); })) << "opens inside the sale window";
        ModalRoute* route = ModalRoute::of(sheet);
        ASSERT_NE(route, nullptr);
        tovix::test::settleWidgets();
        EXPECT_EQ(route->surface()->geometry(), c.place());
        const QColor after = window->grab().toImage().pixelColor(beside);
        for (const auto& [was, is] : {std::pair{before.red(), after.red()}, {before.green(), after.green()}, {before.blue(), after.blue()}})
            EXPECT_NEAR(is, was * (1 - c.dimming), 3) << "the page behind is dimmed";
        save(window.get(), QStringLiteral("sale_page_over_") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        QWidget* under = window->childAt(beside);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), beside));
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << "a tap beside closes it";
        EXPECT_EQ(lineCount(), 1) << "and changes nothing";
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page && SaleScreenFocus::instance().hotkeysEnabled(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no one") << " has the keys";
        press(Qt::Key_Up);
        EXPECT_TRUE(waitUntil([&] { return left->selectedIndex() == -1; })) << "the page's arrow keys move the selection again";
    }
}

// A person types a word into the search: its first letter opens the list over the page, and a
// letter the scanner listener still held for the page's field comes before the ones typed into
// the list after it.
TEST_F(SalePageFlow, LettersTypedAsTheSearchListOpensKeepTheirOrder) {
    openPaying();
    press(Qt::Key_Slash, "/");
    auto* input = page->body()->leftPanel()->searchBar()->searchField()->input();
    ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }));
    press(Qt::Key_G, "g");
    now += 100;
    QTest::keyClick(input, 'r');  // held back for one gap, as any key typed on the page
    // The typing pause ends while the listener still holds it.
    page->body()->leftPanel()->searchBar()->searchField()->openDialog();
    ProductSearchDialog* list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = window->findChild<ProductSearchDialog*>()) && list->field()->hasFocus(); }));
    now += 20;
    QTest::keyClick(list->field(), 'e');
    now += 100;
    QTest::keyClick(list->field(), 'e');
    pumpEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(list->field()->text(), QStringLiteral("gree"));
    QTest::keyClick(list->field(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ProductSearchDialog*>() == nullptr || !window->findChild<ProductSearchDialog*>()->isVisible(); }));
}

TEST_F(SalePageFlow, RendersTheMainStates) {
    openPaying();
    save(window.get(), QStringLiteral("sale_page_empty"));
    for (const char* code : {"4600001", "4600002", "4600003", "4600001"}) scan(QString::fromLatin1(code));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 3; }));
    press(Qt::Key_Down);
    save(window.get(), QStringLiteral("sale_page_with_lines"));
    auto* header = page->body()->hotkeyHeader();
    ASSERT_TRUE(header);
    QTest::mouseClick(header->openButton(), Qt::LeftButton);
    QPointer<HotkeySheetWidget> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<HotkeySheetWidget*>()) && sheet->isVisible(); }));
    EXPECT_TRUE(sheet->rows().contains(QStringLiteral("NEW_SALE_HOTKEY_DELETE_PRODUCT: D")));
    save(window.get(), QStringLiteral("sale_page_hotkey_sheet"));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// Two products share one barcode: the page offers both in a dialog inside its window, the one
// clicked is added, and the scanner's next code reaches the page again at once.
TEST_F(SalePageFlow, SeveralProductsForOneCodeArePickedInTheDialog) {
    for (const char* id : {"w1", "w2"}) {
        auto p = stocked(QString::fromLatin1(id), 5000, 10);
        p.product.name = QStringLiteral("Water ") + QString::fromLatin1(id);
        p.product.barcode = QStringLiteral("4700000");
        putProduct(p);
    }
    openPaying();
    auto pick = [&](int row) {
        scan(QStringLiteral("4700000"));
        QPointer<SelectProductDialog> dialog;
        if (!waitUntil([&] { return (dialog = window->findChild<SelectProductDialog*>()) && dialog->isVisible(); })) return false;
        EXPECT_TRUE(ModalRoute::of(dialog)) << "hosted by the modal helper";
        EXPECT_EQ(dialog->rows().size(), 2);
        QTest::mouseClick(dialog->rows().at(row), Qt::LeftButton);
        return waitUntil([&] { return dialog.isNull(); });
    };
    ASSERT_TRUE(pick(1));
    const QString chosen = QStringLiteral("w2");
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(chosen, orderId) == 1; }));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_FALSE(page->bloc()->state().hasProductsWithSameBarcode);
    ASSERT_TRUE(pick(1));
    EXPECT_TRUE(waitUntil([&] { return storedQuantity(chosen, orderId) == 2; }));
    EXPECT_EQ(lineCount(), 1);
}

// The chooser lies centred over the dimmed page; a tap beside it, Escape and its close button
// each close it without adding anything, and the page has its keys back.
TEST_F(SalePageFlow, TheProductChooserClosesWithNothingAndGivesThePageItsKeys) {
    for (const char* id : {"w1", "w2"}) {
        auto p = stocked(QString::fromLatin1(id), 5000, 10);
        p.product.barcode = QStringLiteral("4700000");
        putProduct(p);
    }
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    auto* left = page->body()->leftPanel();
    const QPoint beside(10, 10);
    struct Case {
        const char* name;
        std::function<void(SelectProductDialog*)> close;
    };
    const std::vector<Case> cases = {
        {"tap beside",
         [&](SelectProductDialog*) {
             QWidget* under = window->childAt(beside);
             ASSERT_NE(under, nullptr);
             QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), beside));
         }},
        {"escape", [&](SelectProductDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"close button", [&](SelectProductDialog* d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (left->selectedIndex() < 0) press(Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }));
        tovix::test::settleWidgets();
        const QColor before = window->grab().toImage().pixelColor(beside);
        scan(QStringLiteral("4700000"));
        QPointer<SelectProductDialog> dialog;
        ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<SelectProductDialog*>()) && dialog->isVisible(); }));
        ModalRoute* route = ModalRoute::of(dialog);
        ASSERT_NE(route, nullptr);
        tovix::test::settleWidgets();
        const QRect surface = route->surface()->geometry();
        EXPECT_EQ(surface.size(), QSize(768, 397));
        EXPECT_EQ(surface.center(), window->rect().center());
        const QColor after = window->grab().toImage().pixelColor(beside);
        const double dimming = ModalRoute::kDialogBarrier.alphaF();
        for (const auto& [was, is] : {std::pair{before.red(), after.red()}, {before.green(), after.green()}, {before.blue(), after.blue()}})
            EXPECT_NEAR(is, was * (1 - dimming), 3) << "the page behind is dimmed";
        c.close(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
        pumpEvents(std::chrono::milliseconds(50));
        EXPECT_EQ(lineCount(), 1) << "nothing is added";
        EXPECT_FALSE(page->bloc()->state().hasProductsWithSameBarcode);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && modalOver(QApplication::focusWidget()) == nullptr; }));
        press(Qt::Key_Up);
        EXPECT_TRUE(waitUntil([&] { return left->selectedIndex() == -1; })) << "the page's arrow keys move the selection again";
    }
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// F1 pays the order's total in cash at once: the payment page gets the preselected cash, the
// quick action is hidden while the payment runs and offered again once the sheet has closed.
TEST_F(SalePageFlow, QuickCashPreselectsTheTotalAndPaysAtOnce) {
    PaymentTypeEntity cashType;
    cashType.id = QStringLiteral("cpt-cash");
    cashType.paymentTypeId = QStringLiteral("00ed9cff-9576-432f-849b-7bbcc2fed640");
    cashType.name = QStringLiteral("Cash");
    cashType.isActive = true;
    cashType.dontShowInMakePayment = false;
    companyPaymentTypes = {cashType};
    openPaying();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().cashPaymentType.has_value(); }));
    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 2 && page->bloc()->state().orderActionStatus != SubmissionStatus::inProgress; }));
    const double total = page->bloc()->state().order.totalPrice.value_or(0).toDouble();
    press(Qt::Key_F1);
    // F1 and L once more before the sheet's window has the keys, as on a busy machine: one sheet
    // pays the order, once.
    page->quickCashPay();
    page->pay();
    ASSERT_TRUE(waitUntil([&] { return !paymentInputs.isEmpty(); }));
    const auto& quick = paymentInputs.last().quickPay;
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick.entries().first().first.id, QStringLiteral("cpt-cash"));
    EXPECT_DOUBLE_EQ(quick.entries().first().second, total);
    EXPECT_DOUBLE_EQ(total, 20500);

    EXPECT_TRUE(page->bloc()->state().quickCashPayInFlight);
    EXPECT_FALSE(page->body()->billing()->params().quickCash) << "not offered twice";
    // The payment page settles the preselected cash and closes by itself (here without a
    // readable fiscal state of the cash box); either way the quick payment is over.
    ASSERT_TRUE(waitUntil([&] { return !paymentPage; }));
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().quickCashPayInFlight; }));
    EXPECT_TRUE(waitUntil([&] { return bool(page->body()->billing()->params().quickCash); }));
    EXPECT_EQ(paymentInputs.size(), 1) << "a second sheet for the same order";
}

// At 1366 x 768 the pages are drawn scaled down, and a widget's edges fall between pixels. The
// payment sheet's page must hide the sale under it wholly: with the sale taken away and a red
// ground in its place, no pixel inside the page shows red.
TEST_F(SalePageFlow, ThePaymentSheetDrawnScaledDownLetsNothingOfTheSaleThrough) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    QWidget* pages = window.get();
    auto narrow = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(narrow.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new ScalingBox(window.release(), narrow.get());
    column->addWidget(box);
    narrow->resize(1366, 768);
    narrow->show();
    QApplication::setActiveWindow(narrow.get());
    ASSERT_TRUE(waitUntil([&] { return box->isScaled(); }));
    page->pay();
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible() && !paymentPage->typeTiles().isEmpty(); }));
    ModalRoute* sheet = ModalRoute::of(paymentPage);
    ASSERT_NE(sheet, nullptr) << "the payment is a sheet inside the window";
    ASSERT_TRUE(waitUntil([&] { return sheet->surface()->geometry().right() == sheet->width() - 1; })) << "the sheet slides in";
    pumpEvents(std::chrono::milliseconds(100));

    auto* view = box->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    // The sale leaves a red ground in its place.
    page->hide();
    pages->setAutoFillBackground(true);
    QPalette red = pages->palette();
    red.setColor(QPalette::Window, Qt::red);
    pages->setPalette(red);
    pumpEvents(std::chrono::milliseconds(50));
    ASSERT_GT(paymentPage->width(), 1000);
    const tovix::test::GroundThrough through = tovix::test::redThrough(view, paymentPage, int(SheetOptions{}.radius));
    EXPECT_EQ(through.pixels, 0) << "the ground shows through the page, first at " << through.first.toStdString();
    Q_EMIT paymentPage->finished(QString());
    pumpEvents(std::chrono::milliseconds(20));
}

// In a scaled window's scene the keys may land on the payment sheet itself rather than on its
// page: they are the page's hotkeys all the same (B goes back to the sale).
TEST_F(SalePageFlow, KeysThePaymentSheetItselfHoldsAreItsPagesHotkeys) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    page->pay();
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    QPointer<ModalRoute> sheet = ModalRoute::of(paymentPage);
    ASSERT_TRUE(sheet);
    sheet->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sheet->hasFocus(); }));
    QTest::keyClick(sheet, Qt::Key_B);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << "B closes the payment";
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_EQ(lineCount(), 1);
}

// An ordinary payment's sheet is closed by a tap outside: no print, the cart stays.
TEST_F(SalePageFlow, TapOutsideDismissesAnOrdinaryPayment) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    page->pay();
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    QPointer<ModalRoute> guard = ModalRoute::of(paymentPage);
    ASSERT_TRUE(guard) << "the payment is a sheet inside the window";
    QTest::mouseClick(guard, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_EQ(page->bloc()->state().order.orderId, orderId);
    EXPECT_EQ(lineCount(), 1);
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// In grocery mode the page shows the grocery module and lends it the pay and print callbacks:
// after a paid sale the module's own finish runs and the page keeps its state.
TEST_F(SalePageFlow, GroceryModuleGetsThePayAndPrintCallbacks) {
    auto services = payingServices();
    std::optional<GroceryCallbacks> lent;
    services.createGroceryModule = [&lent](GroceryCallbacks callbacks) -> QWidget* {
        lent = std::move(callbacks);
        auto* module = new QLabel(QStringLiteral("GrocerySaleModule"));
        module->setObjectName(QStringLiteral("groceryStandIn"));
        return module;
    };
    NewSalePageOptions options;
    options.isGrocerySale = true;
    open(options, std::move(services));
    grant({QStringLiteral("manual-discount")});
    // The grocery module keeps its own order; the page opens none.
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body; }));
    ASSERT_TRUE(lent && lent->pay && lent->print);
    EXPECT_FALSE(page->body()) << "no sale panels in grocery mode";
    EXPECT_TRUE(page->scanner()->isEnabled()) << "the page tells the grocery screen's scans from typing";
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("groceryStandIn")));
    orderId = QStringLiteral("g1");
    int finishedCalls = 0;
    SalePayRequest request;
    request.order.orderId = orderId;
    request.order.items.put(QStringLiteral("p1"), sale::SaleOrderItemEntity{});
    request.totalPriceItems = 24000;
    request.onFinished = [&finishedCalls] { ++finishedCalls; };
    lent->pay(request);
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    EXPECT_DOUBLE_EQ(paymentInputs.last().itemsTotal, 24000);
    finishPayment(QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { return finishedCalls == 1; }));
    EXPECT_EQ(printer->printed, QStringList{orderId});
    EXPECT_FALSE(page->bloc()->state().order.orderId) << "the module decides what follows";

    lent->print(orderId, false);
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(printer->printed.size(), 1);
    lent->print(orderId, true);
    EXPECT_TRUE(waitUntil([&] { return printer->printed.size() == 2; }));
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// A code scanned while the loader shows (here: before the permissions arrived) is kept and
// reaches the cart once the sale shows.
TEST_F(SalePageFlow, AScanDuringTheLoaderIsKeptForTheCart) {
    open({}, payingServices());
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::loader && page->bloc()->state().order.orderId; }));
    orderId = *page->bloc()->state().order.orderId;
    page->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; }));
    scan(QStringLiteral("4600002"));
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(lineCount(), 0);
    grant({QStringLiteral("manual-discount")});
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p2"), orderId) == 1; }));
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// While the cashier types in the note, the screen's letter keys are text: nothing is paid or
// deleted, and the letters reach the note. Escape gives the keys back to the sale; the note goes
// with its sale, paid or parked, and the next sale starts without one.
TEST_F(SalePageFlow, KeysTypedInTheNoteStayInTheNoteAndTheNoteGoesWithItsSale) {
    openPaying();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    press(Qt::Key_Down);
    auto* note = page->body()->rightPanel()->note();
    QTest::mouseClick(note->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return note->isOpen() && note->field()->isVisible(); }));
    note->field()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == note->field(); }));
    EXPECT_FALSE(SaleScreenFocus::instance().hotkeysEnabled());
    for (const char* key : {"d", "l", "s"}) press(0, key);
    press(Qt::Key_F1);
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_TRUE(paymentInputs.isEmpty());
    EXPECT_EQ(note->field()->toPlainText(), QStringLiteral("dls"));

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; })) << "Escape leaves the note for the page";
    EXPECT_TRUE(SaleScreenFocus::instance().hotkeysEnabled());
    press(0, "x");
    EXPECT_EQ(note->field()->toPlainText(), QStringLiteral("dls")) << "further letters are not the note's";
    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); })) << "L pays again";
    EXPECT_EQ(paymentInputs.last().order.comment, QStringLiteral("dls")) << "the sale is paid with its note";
    finishPayment(QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId != orderId && page->view() == NewSalePage::View::body; }));
    EXPECT_FALSE(note->isOpen()) << "the next sale starts without the paid one's note";
    EXPECT_TRUE(note->field()->toPlainText().isEmpty());
    EXPECT_TRUE(page->bloc()->state().order.comment.value_or(QString()).isEmpty());

    // A note typed for a sale that is parked goes with it too.
    const QString paidNext = *page->bloc()->state().order.orderId;
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return lineCount() == 1; }));
    QTest::mouseClick(note->addButton(), Qt::LeftButton);
    ASSERT_TRUE(note->isOpen());
    note->field()->setFocus();
    QTest::keyClicks(note->field(), QStringLiteral("later"));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.comment == QStringLiteral("later"); }));
    parkAnswer = NewSalePageServices::Postpone{QStringLiteral("later"), QStringLiteral("2026-03-01 17:00:00"), false};
    QTest::mouseClick(page->body()->billing()->parkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId != paidNext && lineCount() == 0; }));
    EXPECT_FALSE(note->isOpen());
    EXPECT_TRUE(note->field()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

class FailingOrderStore : public sale::SaleRepositoryImpl {
public:
    using SaleRepositoryImpl::SaleRepositoryImpl;
    QCoro::Task<sale::SaleOrderEntity> createOrder(QString, QString, QString) override {
        throw net::DbException(QStringLiteral("create order error: disk full"));
        co_return sale::SaleOrderEntity{};
    }
};

// A fresh order that cannot be opened is reported once and the status is set back.
TEST_F(SalePageFlow, AnOrderThatCannotOpenIsReportedOnce) {
    sales = std::make_shared<FailingOrderStore>(client);
    open({}, payingServices());
    grant({QStringLiteral("manual-discount")});
    ASSERT_TRUE(waitUntil([&] { return !flashes(FlashBarType::error).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().createOrderStatus == SubmissionStatus::initial; }));
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(flashes(FlashBarType::error).size(), 1) << flashes(FlashBarType::error).join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(page->bloc()->state().order.orderId);
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// Finances on, this device joined to the open shift of its cash box, and a line to the server
// whose shift and device reads answer only when the test lets them.
class SalePageSlowLine : public SalePageFlow {
protected:
    void SetUp() override {
        SalePageFlow::SetUp();
        reference->self.currentCashboxId = QStringLiteral("cb1");
        reference->boxes = {CashboxEntity{QStringLiteral("cb1"), {}, {}, QStringLiteral("Till 1"), {}, Number(0)}};
        setSetting(QStringLiteral("deviceIdBack"), QStringLiteral("7"));
        shift->status.history.id = QStringLiteral("h1");
        shift->status.history.actionType = ActionType::open;
        sale::HistoryDeviceEntity device;
        device.deviceId = 7;
        shift->device = device;
    }
    void openSelling(std::shared_ptr<SaleGateMemory> memory) {
        auto services = payingServices();
        services.gateMemory = std::move(memory);
        NewSalePageOptions options;
        options.financeEnabled = true;
        open(options, std::move(services));
        grant({QStringLiteral("cashbox-shifts")});
    }
    QString currentOrder() const { return page->bloc()->state().order.orderId.value_or(QString()); }
    bool sellingIn(const QString& order) const { return page->view() == NewSalePage::View::body && !order.isEmpty() && currentOrder() == order; }
    bool sellingAnotherThan(const QString& order) const {
        return page->view() == NewSalePage::View::body && !currentOrder().isEmpty() && currentOrder() != order;
    }
    bool readsPending() const { return shift->readsAsked > shift->readsAnswered; }
    void slowLine() { shift->late = std::make_shared<async::Completer<void>>(); }
    // Scan, L, paid: returns the paid order's id.
    QString sellOne(const char* code, const char* productId) {
        const QString order = currentOrder();
        scan(QString::fromLatin1(code));
        EXPECT_TRUE(waitUntil([&] { return storedQuantity(QString::fromLatin1(productId), order) == 1; }));
        press(Qt::Key_L, "l");
        EXPECT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
        finishPayment(QStringLiteral("success"));
        return order;
    }
};

// After a payment the next order opens from the local store while the server is still asked
// about the shift; an answer that the shift is open leaves the sale alone, an answer that it was
// closed elsewhere takes the screen.
TEST_F(SalePageSlowLine, TheNextSaleOpensWhileTheServerIsStillAskedAboutTheShift) {
    auto memory = std::make_shared<SaleGateMemory>();
    openSelling(memory);
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && !currentOrder().isEmpty(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("ready"));
    focusPage();
    const int answeredBefore = shift->readsAnswered;
    slowLine();

    const QString first = sellOne("4600001", "p1");
    ASSERT_TRUE(waitUntil([&] { return sellingAnotherThan(first); })) << "the next sale opens";
    EXPECT_TRUE(readsPending()) << "before the server answered";
    const QString second = currentOrder();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p2"), second) == 1; })) << "and sells at once";

    // The shift is open and the device in it: the sale on screen stays as it is.
    shift->answerLateReads();
    ASSERT_TRUE(waitUntil([&] { return shift->readsAnswered == answeredBefore + 2 && !readsPending(); })) << "the shift and the device read";
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(sellingIn(second)) << page->lastGateReason().toStdString();
    EXPECT_EQ(storedQuantity(QStringLiteral("p2"), second), 1);

    // The next answer says the shift was closed elsewhere: the open-cash-box page takes over,
    // and the sale after it goes through the whole gate again.
    focusPage();
    slowLine();
    press(Qt::Key_L, "l");
    ASSERT_TRUE(waitUntil([&] { return paymentPage && paymentPage->isVisible(); }));
    finishPayment(QStringLiteral("success"));
    ASSERT_TRUE(waitUntil([&] { return sellingAnotherThan(second); }));
    EXPECT_TRUE(readsPending());
    shift->status.history.actionType = ActionType::close;
    shift->answerLateReads();
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::gate; }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("shiftNotOpen"));
    EXPECT_FALSE(memory->lets(QStringLiteral("cb1"), QStringLiteral("h1")));
}

// A new sale page of the session ("Новая продажа" builds one) opens its sale at once as well.
TEST_F(SalePageSlowLine, ASalePageOpenedAgainSellsBeforeTheServerAnswers) {
    auto memory = std::make_shared<SaleGateMemory>();
    openSelling(memory);
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && !currentOrder().isEmpty(); }));
    page = nullptr;
    window.reset();

    slowLine();
    openSelling(memory);
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && !currentOrder().isEmpty(); }));
    EXPECT_TRUE(readsPending());
    EXPECT_EQ(page->waitText(), QString());
    shift->answerLateReads();
    ASSERT_TRUE(waitUntil([&] { return !readsPending(); }));
}

// The first sale of the session waits for the gate: the loader says what for once the wait
// lasts, and a key pressed meanwhile acts once the sale shows.
TEST_F(SalePageSlowLine, TheFirstWaitSaysWhatItWaitsForAndKeepsTheKeys) {
    slowLine();
    openSelling(std::make_shared<SaleGateMemory>());
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::loader && readsPending(); }));
    EXPECT_EQ(page->waitText(), QString()) << "a moment passes unsaid";
    ASSERT_TRUE(waitUntil([&] { return !page->waitText().isEmpty(); }));
    EXPECT_EQ(page->waitText(), tovix::tr(QStringLiteral("SALE_WAIT_SHIFT")));
    page->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; }));
    press(0, "/");
    shift->answerLateReads();
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && !currentOrder().isEmpty(); }));
    EXPECT_EQ(page->waitText(), QString());
    EXPECT_TRUE(waitUntil([&] {
        auto* focused = QApplication::focusWidget();
        return focused && focused->objectName() == QStringLiteral("sale_search_input");
    })) << "the \"/\" pressed during the wait takes the search";
}

}  // namespace
}  // namespace tovix::new_sale::test
