// The order page offscreen over a scripted store: the title, the status pill, the switch
// between errors and details with the page's two widths, the action lock, and the card buttons
// turned into the controller's repairs.

#include "features/order_single/presentation/edit_order_page.h"
#include "features/order_single/presentation/order_page.h"
#include "order_fakes.h"

#include "../catalog/catalog_fakes.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"

#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/new_sale/presentation/widgets/customer_section.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "shared/presentation/widgets/select/search_option.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include "features/payment/presentation/payment_widgets.h"
#include "core/shared_ui/switches/switches.h"
#include "call_gate.h"
#include "coro_test.h"

#include <QApplication>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"
#include "core/shared_ui/status/outbound_status.h"

#include "core/utils/ui_helpers/modal_helpers.h"

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

using tovix::test::waitUntil;

PermissionEntity granted() {
    PermissionEntity p;
    p.isActive = true;
    return p;
}

// The figures agree with each other: 2 pieces at 750 make the line's 1500, which is also the
// order's total. The payments are an empty list and not absent. Tests copy this order and change
// the one thing they are about.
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

// Sends nothing until the test opens its gate; records each job it was given.
class HeldPrinter : public PrinterService {
public:
    struct Job {
        QString orderId;
        int paper;
        QString url;
    };
    QList<Job> jobs;
    // Closing it keeps a receipt printing for as long as the test needs; a print started while it
    // is open goes straight through.
    tovix::test::Gate gate;
    bool answer = true;
    QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity> order, int paper, std::optional<QString> url,
                                        std::optional<QString> orderId) override {
        // The job is listed before the gate, so a test can see it while it is still printing. The
        // explicit order id wins, and the id inside the order is the fallback.
        jobs.push_back({orderId.value_or(order && order->id ? *order->id : QString()), paper, url.value_or(QString())});
        co_await gate.pass();
        // Read after the gate has opened, so a test may still change the answer while the job is
        // held.
        co_return bool(answer);
    }
};

class StoredPrinterSettings : public printing::PrinterSettingsRepository {
public:
    QCoro::Task<printing::PrintingPreferencesEntity> getPreferences() override {
        printing::PrintingPreferencesEntity p;
        // The print test looks for this address and the 58 mm width in the recorded job, which
        // shows that the stored settings reach the printer.
        p.receiptPrinterUrl = QStringLiteral("printer://counter");
        p.paperSizeMm = 58;
        co_return p;
    }
};

class OrderPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is set for the whole process, not for one page, so TearDown has to clear it
        // or the next test would read this feed. The lambda holds its own reference to the feed.
        EntityStatusSources::setSource([f = feed] { return f; });
    }
    void TearDown() override {
        // The page goes first, while the status source it may still be following is in place.
        page.reset();
        EntityStatusSources::setSource({});
    }
    // What the outbound status reader holds besides the order's `status`.
    void publish() {
        // Works on a copy, so the order's status does not stay behind in the snapshot. Going back
        // to notQueued then simply publishes no record for the order.
        EntityStatusSnapshot now = snapshot;
        if (status != OutboundEntityStatus::notQueued) now.set(OutboundEntityKind::order, QStringLiteral("o1"), status);
        feed->publish(now);
    }
    // Makes new fakes and a new page on each call, and some tests call it once per case. The
    // status, the product conflicts and the internet check must be set before it, because they are
    // handed over here. Answers scripted on repo must be set after it, because repo is replaced.
    void open(Permissions permissions = {{QStringLiteral("order-delete"), granted()}}, catalog::ProductDetailsFlowServices productDetails = {}) {
        repo = std::make_shared<FakeOrderRepository>();
        sync = std::make_shared<FakeOrderSync>();
        sync->statuses[QStringLiteral("o1")] = status;
        publish();
        sync->productConflicts = productConflicts;
        OrderPageInputs in;
        in.productDetails = std::move(productDetails);
        in.orderId = QStringLiteral("o1");
        in.permissions = std::move(permissions);
        in.repository = repo;
        in.sync = sync;
        in.internetConnection = internetConnection;
        // The cubit belongs to the page, but its guard, printer and settings are the fixture's, so
        // a test can watch the queue and hold the printer from outside.
        in.createPrintCubit = [this] {
            return std::make_unique<PrintReceiptCubit>(printGuard, std::make_shared<PrinterServiceResolver>(printer), printerSettings);
        };
        page = std::make_unique<OrderPage>(in);
        page->resize(1152, 800);
        page->show();
    }
    // Waits for the conflict check as well as the order, since the error cards also depend on the
    // product conflicts. The order must differ from the one already shown, or the wait proves
    // nothing.
    void deliver(const OrderEntity& o) {
        repo->deliver(o);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order == o && page->bloc()->state().productConflictsChecked; }));
    }
    OutboundEntityStatus status = OutboundEntityStatus::notQueued;
    std::function<std::optional<bool>()> internetConnection;
    std::shared_ptr<EntityStatusFeed> feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSnapshot snapshot{QDateTime::currentDateTimeUtc()};
    QList<ProductConflictOffer> productConflicts;
    std::shared_ptr<PrintJobGuard> printGuard = std::make_shared<PrintJobGuard>();
    std::shared_ptr<HeldPrinter> printer = std::make_shared<HeldPrinter>();
    std::shared_ptr<StoredPrinterSettings> printerSettings = std::make_shared<StoredPrinterSettings>();
    std::shared_ptr<FakeOrderRepository> repo;
    std::shared_ptr<FakeOrderSync> sync;
    std::unique_ptr<OrderPage> page;
};

TEST_F(OrderPageTest, AnUnqueuedOrderShowsItsDetailsAndActionsWithoutPillOrSwitch) {
    open();
    deliver(pageSale(QStringLiteral("o1")));
    // Just the end of the title is compared, so the check does not depend on the translated words
    // in front of the number.
    EXPECT_EQ(page->titleLabel()->text().endsWith(QStringLiteral(" #17")), true);
    EXPECT_FALSE(page->statusPill()->isVisible());
    EXPECT_FALSE(page->viewSwitch()->isVisible());
    EXPECT_FALSE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kDetailsWidth);
    EXPECT_TRUE(page->printButton()->isVisible());
    EXPECT_TRUE(page->editButton()->isVisible());
    EXPECT_TRUE(page->deleteButton()->isVisible());
    // One line with nothing returned makes a single row; a returned part would add a second one.
    EXPECT_EQ(page->linesView()->model()->rowCount(), 1);
}

// The order's lines as its sheet lists them: a sold row while something of the line stays sold,
// a returned row under it for what came back, at the price a piece sold for; a return's and an
// exchange's returned lines (nothing sold on them) have no sold row of 0 above them and keep their
// own figures.
TEST_F(OrderPageTest, TheSheetListsSoldAndReturnedRowsAtTheirPrices) {
    // The total is that of the whole line, not of a piece. A line that was only returned has 0
    // sold, and its total then covers the returned pieces.
    const auto line = [](const char* name, double sold, double returned, double total) {
        OrderItemEntity item;
        ProductEntity product;
        product.name = QString::fromLatin1(name);
        item.product = product;
        item.measurementValue = sold;
        item.returnedMeasurementValue = returned;
        item.totalPrice = total;
        return item;
    };
    // Sold rows show the line's total and returned rows the price of one piece. For 2 teas at
    // 102000 with 1 returned, the sold row keeps 2 and 102000, and the returned row shows -1 at
    // 102000 / 2 = 51000. With both returned the sold row goes away. In a return of 2 teas nothing
    // was sold, so the 102000 is divided by the 2 returned.
    const struct {
        const char* name;
        const char* type;
        QList<OrderItemEntity> lines;
        QStringList rows;  // "quantity name amount", returned rows marked
    } cases[] = {
        {"a sale, one of two returned", "SALE", {line("Tea", 2, 1, 102000)}, {"2 Tea 102000", "-1 Tea 51000 returned"}},
        {"a sale, two of two returned", "SALE", {line("Tea", 2, 2, 102000)}, {"-2 Tea 51000 returned"}},
        {"a sale, nothing returned", "SALE", {line("Tea", 2, 0, 102000)}, {"2 Tea 102000"}},
        {"a return", "RETURN", {line("Kefir", 0, 1, 12000), line("Tea", 0, 2, 102000)}, {"-1 Kefir 12000 returned", "-2 Tea 51000 returned"}},
        {"an exchange", "EXCHANGE", {line("Kefir", 0, 1, 12000), line("Tea", 1, 0, 51000)}, {"-1 Kefir 12000 returned", "1 Tea 51000"}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderEntity order = pageSale(QStringLiteral("o1"));
        order.orderType = QString::fromLatin1(c.type);
        order.orderDetail->orderItems = c.lines;
        deliver(order);
        QAbstractItemModel* model = page->linesView()->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex at = model->index(row, 0);
            // The row is rebuilt from the roles its view reads, in the same order of words as the
            // expected text, so one comparison covers quantity, name, amount and the returned
            // mark.
            shown << at.data(OrderLineRowsModel::QuantityRole).toString() + QLatin1Char(' ') + at.data(Qt::DisplayRole).toString() + QLatin1Char(' ') +
                         at.data(OrderLineRowsModel::PriceRole).toString() + (at.data(OrderLineRowsModel::ReturnedRole).toBool() ? QStringLiteral(" returned") : QString());
        }
        QStringList expected;
        for (QString row : c.rows) {
            // The third word is the amount and is put into the page's own money format. Splitting
            // at spaces means a product name in the table must be a single word; a fourth word,
            // "returned", passes through untouched.
            QStringList words = row.split(QLatin1Char(' '));
            words[2] = formatMoneyWithCurrency(words[2].toDouble(), QStringLiteral("UZS"));
            expected << words.join(QLatin1Char(' '));
        }
        // Joined into one text, so a failure prints the two complete lists side by side, with
        // missing or extra rows.
        EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
    }
}

// A queued order's pill carries the status icon beside its words.
TEST_F(OrderPageTest, TheStatusPillShowsTheStatusIconBesideItsText) {
    // Sending and blocked share the same words, so the icon is the one part of the pill that tells
    // them apart. That is why its status is checked separately from the text.
    const struct {
        OutboundEntityStatus status;
        const char* key;
    } cases[] = {{OutboundEntityStatus::synced, "ORDER_SYNC_SUCCESS"},
                 {OutboundEntityStatus::sending, "ORDER_SYNC_IN_PROGRESS"},
                 {OutboundEntityStatus::blocked, "ORDER_SYNC_IN_PROGRESS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Has to be set before open(), which both publishes it and records it as the order's
        // status.
        status = c.status;
        open();
        deliver(pageSale(QStringLiteral("o1")));
        ASSERT_TRUE(page->statusPill()->isVisible());
        EXPECT_EQ(page->statusPillText()->text(), tovix::tr(QString::fromLatin1(c.key)));
        EXPECT_TRUE(page->statusPillIcon()->isVisible());
        EXPECT_EQ(page->statusPillIcon()->status(), c.status);
    }
}

// The status follows the outbound status reader while the page is open: the pill's words, the
// errors with the wider page once the order fails, and back. An order the reader has no record
// of shows its recorded status: synced once the server confirmed an order made offline.
TEST_F(OrderPageTest, TheOpenPageFollowsTheOrdersStatusInTheReader) {
    status = OutboundEntityStatus::sending;
    open();
    auto o = pageSale(QStringLiteral("o1"));
    ErrorEntity e;
    e.message = QStringLiteral("not enough products for return");
    // The error is on the order from the start, while it is still being sent. Having errors is not
    // enough to show them; the failed status is what switches the page over.
    o.errors = QList<ErrorEntity>{e};
    deliver(o);
    ASSERT_TRUE(page->statusPill()->isVisible());
    EXPECT_EQ(page->statusPillText()->text(), tovix::tr(QStringLiteral("ORDER_SYNC_IN_PROGRESS")));
    // Attached once the page has settled, so width changes made while it opened are not counted.
    QSignalSpy widths(page.get(), &OrderPage::widthChanged);

    const struct {
        OutboundEntityStatus status;
        const char* pill;  // none: the errors are shown instead
        int width;
    } steps[] = {{OutboundEntityStatus::synced, "ORDER_SYNC_SUCCESS", OrderPage::kDetailsWidth},
                 {OutboundEntityStatus::failed, nullptr, OrderPage::kErrorsWidth},
                 {OutboundEntityStatus::sending, "ORDER_SYNC_IN_PROGRESS", OrderPage::kDetailsWidth}};
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.status));
        status = step.status;
        // Nothing is waited for after this: the page has to have followed the feed by the time
        // publish() returns.
        publish();
        EXPECT_EQ(page->status(), step.status);
        EXPECT_EQ(page->statusPill()->isVisible(), step.pill != nullptr);
        if (step.pill) {
            EXPECT_EQ(page->statusPillText()->text(), tovix::tr(QString::fromLatin1(step.pill)));
        }
        EXPECT_EQ(page->showsErrors(), step.pill == nullptr);
        EXPECT_EQ(page->width(), step.width);
    }
    // Three steps but two changes, because the first step, from sending to synced, stays at the
    // details' width and must not announce one.
    EXPECT_EQ(widths.count(), 2) << "to the errors' width and back";

    status = OutboundEntityStatus::notQueued;
    publish();
    EXPECT_FALSE(page->statusPill()->isVisible()) << "no record, nothing recorded";
    // With no record in the feed, these two fields together give the synced pill: the order was
    // made offline and the server has since confirmed it.
    o.createdOffline = true;
    o.serverConfirmedAtMs = 1700000000000;
    deliver(o);
    ASSERT_TRUE(page->statusPill()->isVisible());
    EXPECT_EQ(page->statusPillText()->text(), tovix::tr(QStringLiteral("ORDER_SYNC_SUCCESS")));
    EXPECT_EQ(page->statusPillIcon()->status(), OutboundEntityStatus::synced);
}

TEST_F(OrderPageTest, AFailedOrderOpensOnItsErrorsAndTheSwitchFlipsToTheDetails) {
    status = OutboundEntityStatus::failed;
    open();
    auto o = pageSale(QStringLiteral("o1"));
    ErrorEntity e;
    e.message = QStringLiteral("products archived");
    // The refusal names its products in the data, here a list of one object for p1, the product on
    // the order's only line.
    e.data = Json::array({{{"product_id", "p1"}}});
    o.errors = QList<ErrorEntity>{e};
    deliver(o);
    ASSERT_TRUE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kErrorsWidth);
    EXPECT_TRUE(page->viewSwitch()->isVisible());
    // Printing belongs to the details, so its button stays hidden for as long as the errors are
    // shown.
    EXPECT_FALSE(page->printButton()->isVisible());
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards()[0].kind, ErrorCardKind::Archived);

    // Skip sends the card's skip list to the store.
    auto* skip = page->cardView(0)->findChild<CustomButton*>(QStringLiteral("cardButton_ORDER_ERROR_SKIP"));
    ASSERT_TRUE(skip);
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return repo->calls.contains(QStringLiteral("markChanged:o1")); }));

    // The status is still failed here. The switch changes what is shown without changing the
    // order, and the width has to follow the view, not the status.
    QTest::mouseClick(page->viewSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->showsErrors());
    EXPECT_EQ(page->width(), OrderPage::kDetailsWidth);
    EXPECT_TRUE(page->printButton()->isVisible());
}

// The receipt goes through the process-wide guard with the stored printer and paper: a second
// press (or a print of the same order elsewhere) while it prints sends nothing; once it is done
// a press prints again, and a refused job is told as a failure.
TEST_F(OrderPageTest, PrintPressedWhileTheReceiptPrintsSendsOneJob) {
    open();
    deliver(pageSale(QStringLiteral("o1")));
    // Holds the first receipt in the printer, so the second click and the Ctrl+P that follow both
    // arrive while it is printing.
    printer->gate.close();
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QTest::keyClick(page.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return printer->jobs.size() == 1; }));
    EXPECT_EQ(printer->jobs[0].orderId, QStringLiteral("o1"));
    EXPECT_EQ(printer->jobs[0].paper, 58);
    EXPECT_EQ(printer->jobs[0].url, QStringLiteral("printer://counter"));
    // The guard knows a job by "receipt:" and the order id. Another place that prints this order
    // must use the same key to be held back by it.
    EXPECT_TRUE(printGuard->isQueued(QStringLiteral("receipt:o1")));
    // Time for a second job to turn up if one had been let through; the wait above would already
    // be satisfied by the first.
    tovix::test::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(printer->jobs.size(), 1);

    printer->gate.open();
    // The guard has to let go of the order before the next press, or that press would be ignored
    // like the earlier ones.
    ASSERT_TRUE(waitUntil([&] { return !printGuard->isQueued(QStringLiteral("receipt:o1")); }));
    QStringList failures;
    // The returned subscription must stay in scope for the callback to keep running. The key is
    // noted for each state, including those without a failure, so the check looks for the wanted
    // key anywhere in the list.
    auto listening = page->printCubit()->listen([&](const PrintReceiptState& s) { failures << s.failureKey; });
    // The next job still reaches the printer, which makes two in total, but it is answered with a
    // refusal.
    printer->answer = false;
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return failures.contains(PrintReceiptCubit::kPrintFailed); }));
    EXPECT_EQ(printer->jobs.size(), 2);
}

TEST_F(OrderPageTest, ALockedOrderDrawsEditAndDeleteDisabledAndTheirTapsDoNothing) {
    open();
    auto o = pageSale(QStringLiteral("o1"));
    // A quantity of 1.7 locks the order, while 2.0, checked at the end, does not. The default
    // rights include deletion, so it is the lock and not a missing right that stops the actions
    // here.
    o.eposLogQty = 1.7;
    deliver(o);
    QSignalSpy edits(page.get(), &OrderPage::editRequested);
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    QTest::keyClick(page.get(), Qt::Key_Delete);
    EXPECT_EQ(edits.count(), 0);
    // A deletion would leave a text in this list, and so would the debt check made before one, so
    // an empty list means that the key press started neither.
    EXPECT_TRUE(repo->calls.isEmpty());
    EXPECT_FALSE(isActionLocked([] {
        auto two = pageSale(QStringLiteral("x"));
        two.eposLogQty = 2.0;
        return two;
    }()));
}

TEST_F(OrderPageTest, WithoutTheDeleteRightNeitherThePageNorTheCardsDelete) {
    status = OutboundEntityStatus::failed;
    // Opens with no rights at all, instead of the delete right the fixture grants by default.
    open(Permissions{});
    auto o = pageSale(QStringLiteral("o1"));
    ErrorEntity e;
    e.message = QStringLiteral("not enough products for return");
    o.errors = QList<ErrorEntity>{e};
    deliver(o);
    ASSERT_EQ(page->cards().size(), 1);
    // This kind of card would also offer deletion; without the right just its other button is
    // left.
    EXPECT_EQ(page->cards()[0].buttons.size(), 1);
    // Even an older card's delete is refused once the right is gone.
    page->runCardAction(card_action::Delete{});
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(repo->calls.isEmpty());
    // The delete button belongs to the details, so the page is switched there first. Otherwise the
    // errors view alone would explain why it is hidden.
    QTest::mouseClick(page->viewSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->deleteButton()->isVisible());
}

// Delete asks over the page, inside its window: offline it only says it needs the server, an order
// whose debt is partly paid is refused, any other asks to confirm. A tap beside any of them deletes
// nothing; only the confirmation's confirm does.
TEST_F(OrderPageTest, DeleteTellsOrAsksOverThePageAndOnlyTheConfirmationDeletes) {
    struct Case {
        const char* name;
        bool offline;
        bool partlyPaid;
        const char* title;
    };
    const Case cases[] = {
        {"offline", true, false, "DEBT_OFFLINE_TITLE"},
        {"a partly paid debt", false, true, "DEBT_CANNOT_DELETE_ORDER_TITLE"},
        {"the confirmation", false, false, "ORDER_DELETE_SALE_TITLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open(), which copies it into the page's inputs. The flag is captured by
        // value, since the page keeps calling this check later.
        internetConnection = [offline = c.offline] { return std::optional<bool>(!offline); };
        open();
        auto o = pageSale(QStringLiteral("o1"));
        DebtEntity debt;
        debt.id = QStringLiteral("d1");
        o.debt = debt;
        // Written after open(), because open() replaces the repository. One payment is enough to
        // make the debt partly paid.
        repo->debtDetails.payments = c.partlyPaid ? 1 : 0;
        deliver(o);
        // Runs the event loop until a visible dialog with a modal route exists, and gives null if
        // none shows up in time, so callers assert on the result before using it.
        const auto shown = [&]() -> QDialog* {
            QDialog* found = nullptr;
            waitUntil([&] {
                for (auto* d : page->findChildren<QDialog*>()) {
                    if (d->isVisible() && ModalRoute::of(d)) found = d;
                }
                return found != nullptr;
            });
            return found;
        };
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        // A guarded pointer, because a dismissed dialog is destroyed. It turns null by itself at
        // that moment, and the wait below relies on this to know that the dialog has gone.
        QPointer<QDialog> dialog = shown();
        ASSERT_TRUE(dialog);
        QStringList texts;
        for (auto* l : dialog->findChildren<QLabel*>()) texts << l->text();
        EXPECT_TRUE(texts.contains(tovix::tr(QString::fromLatin1(c.title)))) << texts.join(QStringLiteral(" | ")).toStdString();
        ModalRoute* route = ModalRoute::of(dialog);
        EXPECT_EQ(route->parentWidget(), page.get());
        // The dialog's place is mapped into the page's coordinates before the centres are
        // compared. One pixel of difference is allowed, as an odd and an even size can't share an
        // exact centre.
        const QRect placed(dialog->mapTo(page.get(), QPoint(0, 0)), dialog->size());
        EXPECT_LE((placed.center() - page->rect().center()).manhattanLength(), 1) << "centred";
        // A point close to the route's corner, well away from the centred dialog, so the tap lands
        // on the area around it.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
        // Gives a deletion that was wrongly started by the dismissal time to reach the store
        // before its absence is checked.
        tovix::test::pumpEvents(std::chrono::milliseconds(20));
        EXPECT_FALSE(repo->calls.contains(QStringLiteral("delete:o1"))) << "a tap beside deletes nothing";
        if (c.offline) {
            EXPECT_FALSE(repo->calls.contains(QStringLiteral("debt:d1"))) << "offline nothing is asked of the server";
        }
        // In the first two cases the dialog just informs, so the deletion itself can be tried in
        // the last case alone. The button is pressed again because the first dialog was dismissed.
        if (!c.offline && !c.partlyPaid) {
            QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
            dialog = shown();
            ASSERT_TRUE(dialog);
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("alertConfirm")), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return repo->calls.contains(QStringLiteral("delete:o1")); }));
        }
        // Destroys the page with whatever it still shows, so the dialog search of the next case
        // can't find something left over from this one.
        page.reset();
    }
}

TEST_F(OrderPageTest, ASuccessfulDeletionClosesThePageWithDeleted) {
    open();
    deliver(pageSale(QStringLiteral("o1")));
    QSignalSpy closes(page.get(), &OrderPage::closeRequested);
    // Sent straight to the controller, past the dialogs, as this test is about what the page does
    // once a deletion has succeeded.
    page->bloc()->add(DeleteOrder{page->bloc()->state().order});
    ASSERT_TRUE(waitUntil([&] { return closes.count() == 1; }));
    EXPECT_EQ(closes.at(0).at(0).value<std::optional<QString>>(), QStringLiteral("deleted"));
    // The page also puts the outcome back to initial, so the same success is not acted on a second
    // time.
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().deleteOrderStatus == SubmissionStatus::initial; }));
}

// The order waits on a product created here whose sending was refused: a tap on its name in the
// conflict card opens the product's details; edited there, the page says so, and a deleted product
// closes the page with "deleted". Without the catalogue right the name is plain text.
TEST_F(OrderPageTest, AConflictingProductOpensFromTheErrorCardAndItsEditOutcomeReachesThePage) {
    // Put into the fixture's snapshot, so each publish() inside open() carries the product's
    // failed status beside the order's own.
    snapshot.set(OutboundEntityKind::product, QStringLiteral("p1"), OutboundEntityStatus::failed);
    auto catalogue = std::make_shared<catalog::test::FakeCatalogRepository>();
    catalog::CatalogProductDetailsEntity details;
    details.id = QStringLiteral("p1");
    details.name = QStringLiteral("Tea");
    details.createdOffline = true;
    catalogue->details = details;
    catalogue->syncRecord = catalog::ProductSyncRecordEntity{QStringLiteral("p1"), true, std::nullopt};
    QStringList edited;
    // Shared and not copied, because the flow is passed by copy on each open(). Changing the text
    // behind the pointer changes what the next edit answers.
    auto outcome = std::make_shared<QString>();
    catalog::ProductDetailsFlowServices flow;
    flow.repository = catalogue;
    flow.openEditProduct = [&edited, outcome](QString id) -> QCoro::Task<std::optional<QString>> {
        edited << id;
        co_return std::optional<QString>(*outcome);
    };
    PermissionEntity edit = granted();
    edit.slug = catalog::catalog_permissions::productEdit;
    // Opening the product's details and editing it are separate rights; both are given, since the
    // test goes through the name and then the sheet's edit button.
    const Permissions rights{{QStringLiteral("catalog-operations"), granted()}, {catalog::catalog_permissions::productEdit, edit}};
    status = OutboundEntityStatus::blockedByConflict;
    // The conflict names product p1, the one on the order's line, and this offer is what puts the
    // card with the tappable name on the page.
    productConflicts = {ProductConflictOffer{QStringLiteral("op1"), QStringLiteral("p1"), QStringLiteral("Tea"), std::nullopt, std::nullopt}};
    // Searched from the window down, and hidden sheets are passed over, so null means that no
    // details are on screen, even while a closed sheet still awaits its destruction.
    const auto sheet = [&]() -> catalog::ProductDetailsSheet* {
        for (auto* s : page->window()->findChildren<catalog::ProductDetailsSheet*>())
            if (s->isVisible()) return s;
        return nullptr;
    };
    const auto flashes = [&] {
        QStringList out;
        for (auto* f : page->window()->findChildren<AppFlashBar*>()) out << f->message();
        return out;
    };
    // The click goes to the table's viewport, which is the widget that receives a table's mouse
    // events, at the middle of the first cell, where the product's name stands. A failed ASSERT
    // leaves just this lambda.
    const auto tapTheName = [&] {
        auto* card = page->cardView(0);
        auto* table = card ? card->findChild<QTableView*>(QStringLiteral("syncErrorCardTable")) : nullptr;
        ASSERT_NE(table, nullptr) << "the conflict card lists the product";
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    };

    const struct {
        const char* outcome;
        const char* flash;
        bool closes;
    } cases[] = {{"saved", "PRODUCT_EDIT_SAVED", false}, {"deleted", "PRODUCT_DELETED", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        *outcome = QString::fromLatin1(c.outcome);
        open(rights, flow);
        deliver(pageSale(QStringLiteral("o1")));
        ASSERT_EQ(page->cards().size(), 1);
        // A new spy for each case, because open() has replaced the page the previous one was
        // attached to.
        QSignalSpy closes(page.get(), &OrderPage::closeRequested);
        tapTheName();
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->editButton(); })) << "the product's details with their edit action";
        EXPECT_EQ(sheet()->product().id, QStringLiteral("p1"));
        QTest::mouseClick(sheet()->editButton(), Qt::LeftButton);
        // The message comes after the edit has answered, so waiting for it also covers the
        // coroutine that carried the outcome back to the page.
        ASSERT_TRUE(waitUntil([&] { return flashes().contains(tovix::tr(QString::fromLatin1(c.flash))); }));
        EXPECT_TRUE(waitUntil([&] { return sheet() == nullptr; })) << "the details closed";
        // A saved product leaves the order page open, while a deleted one closes it with the same
        // "deleted" answer that deleting the order gives.
        EXPECT_EQ(closes.count(), c.closes ? 1 : 0);
        if (c.closes) {
            EXPECT_EQ(closes.at(0).at(0).value<std::optional<QString>>(), QStringLiteral("deleted"));
        }
    }
    // One entry for each case: every tap on edit led to a single call, and with the conflicting
    // product's id.
    EXPECT_EQ(edited, (QStringList{QStringLiteral("p1"), QStringLiteral("p1")}));

    // No rights this time, though the flow is still supplied, so it is the missing right that
    // makes the name plain text.
    open({}, flow);
    deliver(pageSale(QStringLiteral("o1")));
    tapTheName();
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(sheet(), nullptr) << "without the catalogue right the name opens nothing";
}

TEST(ChangeClientSheet, AppliesOnlyAChosenCustomerAndShowsTheDeletedOneAsTheOrderKeptIt) {
    auto o = pageSale(QStringLiteral("o1"));
    // The order names a customer by id and keeps a copy of the name and phone. The sheet has to
    // build its line from that copy, as it has no search to ask: the repository is null.
    o.orderDetail->customerId = QStringLiteral("gone");
    o.orderDetail->customer = OrderCustomerEntity{};
    o.orderDetail->customer->name = QStringLiteral("Old Name");
    o.orderDetail->customer->phoneNumbers = QList<QString>{QStringLiteral("998")};
    ChangeClientSheet sheet(o, nullptr);
    EXPECT_EQ(sheet.deletedCustomer().id, QStringLiteral("gone"));
    EXPECT_EQ(customerLine(sheet.deletedCustomer()), QStringLiteral("Old Name"));
    QSignalSpy finished(&sheet, &ChangeClientSheet::finished);
    // The customer the order already has is not a choice, so applying at this point must send
    // nothing.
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
    // The chosen customer's line is the sale screen's, and its remove icon takes the choice back.
    auto* tile = sheet.customerSection()->tile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->nameLabel()->text(), QStringLiteral("Vali"));
    ASSERT_NE(tile->removeButton(), nullptr);
    // Removing the choice brings the sheet back to its starting state: the tile goes, and the
    // press on apply below leaves the count at 1.
    QTest::mouseClick(tile->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.customer().has_value());
    EXPECT_EQ(sheet.customerSection()->tile(), nullptr);
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

// The registration's store side: nothing is stored, and what it was given is kept.
class RecordingRegistration : public create_customer::CreateCustomerRepository {
public:
    QCoro::Task<QString> createCustomer(QString, QString customerId, QString firstName, QString, QString, QString, QString phoneNumber,
                                        QString shopId) override {
        // Kept in the order id, first name, phone, shop, and read back by position in the test.
        // The id comes from the caller and is returned unchanged.
        calls << QStringList{customerId, firstName, phoneNumber, shopId};
        co_return customerId;
    }
    QList<QStringList> calls;
};

class NobodyFound : public CustomerSearchRepository {
public:
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int, QString) override {
        // A total of 0 and no customers, so whatever the search then lists is not a search result.
        co_return std::pair<qint64, QList<CustomerEntity>>{0, {}};
    }
};

// Looks through all widgets of the application, because the registration page is opened elsewhere
// and no pointer to it is handed out. It gives the first visible one of the wanted class, or null,
// and so serves to wait both for the page to open and for it to go.
template <class W>
W* shownWidget() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* typed = qobject_cast<W*>(w); typed && typed->isVisible()) return typed;
    return nullptr;
}

// The sheet's "CREATE" and the search's offer to register the typed name open the till's own
// registration page, for the order's shop; the customer it registers is the chosen one at once,
// and a registration left without a customer changes nothing.
TEST(ChangeClientSheet, RegistersANewCustomerThroughTheRegistrationPageAndChoosesIt) {
    auto o = pageSale(QStringLiteral("o1"));
    o.orderDetail->customerId = QStringLiteral("gone");
    o.orderDetail->shopId = QStringLiteral("shop-1");
    auto store = std::make_shared<RecordingRegistration>();
    QList<QString> prefills;
    // Plays the till's registration and notes the name it was asked to start with. An empty name
    // is passed on as no name at all, so the form opens blank.
    CustomerRegistration registration = [store, &prefills](QWidget* parent, QString shopId, QString firstName) {
        prefills << firstName;
        return create_customer::CreateCustomerPage::open(parent, store, std::move(shopId),
                                                         firstName.isEmpty() ? std::nullopt : std::optional<QString>(firstName), QStringLiteral("UZ"));
    };
    QWidget window;
    window.resize(1390, 800);
    auto* column = new QHBoxLayout(&window);
    // The stretch takes the free width and pushes the sheet, fixed at 384, to the right edge of
    // the window.
    column->addStretch(1);
    auto* sheet = new ChangeClientSheet(o, std::make_shared<NobodyFound>(), registration, &window);
    sheet->setFixedWidth(384);
    column->addWidget(sheet);
    window.show();
    QSignalSpy registered(sheet, &ChangeClientSheet::registered);

    ASSERT_NE(sheet->createButton(), nullptr);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownWidget<create_customer::CreateCustomerPage>() != nullptr; })) << "the registration page opens";
    auto* form = shownWidget<create_customer::CreateCustomerPage>();
    EXPECT_TRUE(form->firstNameField()->input()->text().isEmpty());
    QTest::keyClicks(form->firstNameField()->input(), QStringLiteral("Aziza"));
    // Nine local digits are typed; for the country "UZ" the form has to hand them on as
    // +998901234567.
    QTest::keyClicks(form->phoneField()->input(), QStringLiteral("901234567"));
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->customer().has_value(); })) << "the registered customer is chosen";
    ASSERT_EQ(store->calls.size(), 1);
    // The id is made on the registration's side, so it can't be known in advance. The test takes
    // it from the recorded call and then expects the same id in the chosen customer and in the
    // applied answer.
    const QString newId = store->calls[0][0];
    EXPECT_FALSE(newId.isEmpty());
    EXPECT_EQ(sheet->customer()->id, newId);
    EXPECT_EQ(customerLine(*sheet->customer()), QStringLiteral("Aziza"));
    EXPECT_EQ(store->calls[0].mid(1), (QStringList{QStringLiteral("Aziza"), QStringLiteral("+998901234567"), QStringLiteral("shop-1")}));
    EXPECT_EQ(registered.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return shownWidget<create_customer::CreateCustomerPage>() == nullptr; }));
    EXPECT_FALSE(sheet->createButton()->isVisible()) << "a chosen customer is shown instead of the picker";
    QSignalSpy finished(sheet, &ChangeClientSheet::finished);
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<std::optional<CustomerEntity>>()->id, newId);

    // Removed again: J puts the caret in the search, which offers to register what was typed,
    // prefilled.
    sheet->choose(std::nullopt);
    auto* search = sheet->search();
    // With the choice gone, the search and the create button must be back before the J key can be
    // tried.
    ASSERT_TRUE(search->isVisible() && sheet->createButton()->isVisible());
    QTest::keyClick(sheet, Qt::Key_J);
    // Asks the window for its focus widget and not the application, so the check does not depend
    // on the window being the active one.
    ASSERT_TRUE(waitUntil([&] { return window.focusWidget() == search->field()->input(); }));
    QTest::keyClicks(search->field()->input(), QStringLiteral("Bekzod"));
    // The lookup has to be finished before entries are counted. As the repository finds nobody,
    // the single entry left is the offer to register the typed name.
    ASSERT_TRUE(waitUntil([&] { return search->overlay()->isOpen() && !search->overlay()->isLoading() && search->overlay()->list()->count() == 1; }))
        << "only the offer to register the name";
    // Down moves from the input into the list, so the Return that picks the entry has to be sent
    // to the list.
    QTest::keyClick(search->field()->input(), Qt::Key_Down);
    QTest::keyClick(search->overlay()->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shownWidget<create_customer::CreateCustomerPage>() != nullptr; }));
    form = shownWidget<create_customer::CreateCustomerPage>();
    EXPECT_EQ(form->firstNameField()->input()->text(), QStringLiteral("Bekzod"));
    QTest::keyClick(form, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shownWidget<create_customer::CreateCustomerPage>() == nullptr; }));
    // Time for a late answer from the closed form to arrive, since the point is that leaving it
    // chooses nobody.
    tovix::test::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_FALSE(sheet->customer().has_value()) << "nothing registered, nothing chosen";
    EXPECT_EQ(store->calls.size(), 1);
    // One entry for each opening: empty from the create button, and the typed name from the
    // search.
    EXPECT_EQ(prefills, (QList<QString>{QString(), QStringLiteral("Bekzod")}));
    // Applied once more without a choice; the count stays at the one answer given earlier.
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

TEST(ChangingClientAlert, OnlyTheConfirmButtonAnswersUpdate) {
    CustomerEntity a;
    CustomerEntity b;
    ChangingClientAlertDialog alert(a, b, 50, QStringLiteral("UZS"));
    QSignalSpy finished(&alert, &ChangingClientAlertDialog::finished);
    alert.show();
    QTest::mouseClick(alert.cancelButton(), Qt::LeftButton);
    // The same dialog is pressed twice, so the two answers stand in order: first false for cancel,
    // then true for confirm.
    QTest::mouseClick(alert.confirmButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(1).at(0).toBool());
}

// The edit page's cashier and seller are found among the users by typing and taken with the
// keys, the comment is typed over two lines, and the save carries all three. A cashier who is no longer among
// the users is still shown by the name the order has.
TEST(EditOrderPageTest, CashierAndSellerArePickedByTypingAndTheCommentIsSaved) {
    const auto user = [](const char* id, const char* name) {
        UserEntity u;
        u.id = QString::fromLatin1(id);
        u.name = QString::fromLatin1(name);
        return u;
    };
    auto repo = std::make_shared<FakeOrderRepository>();
    EditOrderPageInputs in;
    in.order = pageSale(QStringLiteral("o1"));
    // A reference into the page's inputs, so all changes through it have to be made before the
    // page is constructed from them.
    auto& d = *in.order.orderDetail;
    // Makes the total agree with the order's empty list of payments, so that no unpaid amount
    // comes into this test of the other fields.
    d.totalPrice = 0;
    // u0 is missing from the users given below, so the name "Former" can only come from the order
    // itself.
    d.user = user("u0", "Former");
    SellersEntity seller;
    seller.sellerId = QStringLiteral("u1");
    seller.seller = SellerEntity{};
    seller.seller->name = QStringLiteral("Aziz");
    // The seller is kept on the order's lines and not on the order, so it is set on the first
    // line.
    d.orderItems->first().sellers = QList<SellersEntity>{seller};
    d.comment = QStringLiteral("Old");
    in.permissions = {{QStringLiteral("order-seller"), granted()}};
    in.users = {user("u1", "Aziz"), user("u2", "Bekzod")};
    in.repository = repo;
    EditOrderPage page(in);
    page.resize(page.width(), 800);
    page.show();
    // The lists open for the field that has the keys, as in an active window.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_EQ(page.cashierField()->text(), QStringLiteral("Former"));
    EXPECT_EQ(page.sellerField()->text(), QStringLiteral("Aziz"));
    EXPECT_EQ(page.commentField()->text(), QStringLiteral("Old"));
    EXPECT_FALSE(page.cashierField()->clearButton()->isVisibleTo(&page)) << "changed, never emptied";
    for (SearchOption* field : {page.cashierField(), page.sellerField()}) {
        QLineEdit* input = field->field()->input();
        input->setFocus();
        // Marks the old name so that typing replaces it; otherwise "bek" would be added to
        // "Former" or "Aziz" and match nobody.
        input->selectAll();
        QTest::keyClicks(input, QStringLiteral("bek"));
        // Three small letters are enough to find Bekzod, and Aziz has to drop out of the list
        // before a key picks from it.
        ASSERT_TRUE(waitUntil([&] { return field->shownNames() == QStringList{QStringLiteral("Bekzod")}; }));
        QTest::keyClick(input, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on the list the arrow went into
        EXPECT_EQ(field->text(), QStringLiteral("Bekzod"));
    }
    QPlainTextEdit* comment = page.commentField()->textArea();
    ASSERT_NE(comment, nullptr) << "a comment of several lines";
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Paid at the door"));
    QTest::keyClick(comment, Qt::Key_Return);
    QTest::keyClicks(comment, QStringLiteral("and signed"));
    // Saving is possible only once the typed changes have reached the controller, so the shortcut
    // must wait for this.
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().canSave; }));
    // Enter starts a line there; with Ctrl it still saves.
    QTest::keyClick(comment, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->edits.size() == 1; }));
    const Details& saved = repo->edits.front().details;
    // Both were picked by name, but the save has to carry the user's id, u2, as the key.
    EXPECT_EQ(saved.cashier.key, QStringLiteral("u2"));
    EXPECT_EQ(saved.cashier.name, QStringLiteral("Bekzod"));
    EXPECT_EQ(saved.seller.key, QStringLiteral("u2"));
    // The plain Return typed between the two parts must come through as a line break inside the
    // comment.
    EXPECT_EQ(saved.comment, QStringLiteral("Paid at the door\nand signed"));
}

// A seller the stored order names by id alone (the server's copy of an edit) is shown by the
// user's name, not as an empty field that reads as no seller.
TEST(EditOrderPageTest, ASellerNamedByIdAloneIsShownByTheUsersName) {
    EditOrderPageInputs in;
    in.order = pageSale(QStringLiteral("o1"));
    SellersEntity seller;
    // The seller's name is left unset on purpose; the id has to be looked up among the users given
    // to the page.
    seller.sellerId = QStringLiteral("u2");
    in.order.orderDetail->orderItems->first().sellers = QList<SellersEntity>{seller};
    in.permissions = {{QStringLiteral("order-seller"), granted()}};
    UserEntity bekzod;
    bekzod.id = QStringLiteral("u2");
    bekzod.name = QStringLiteral("Bekzod");
    in.users = {bekzod};
    in.repository = std::make_shared<FakeOrderRepository>();
    EditOrderPage page(in);
    EXPECT_EQ(page.sellerField()->text(), QStringLiteral("Bekzod"));
}


// The editor's payments: the order's payments as the payment page's cards, each with its remove
// mark where the payment may go, and a dashed place for each offered type not chosen.
class EditOrderPaymentsTest : public ::testing::Test {
protected:
    static PaymentTypeEntity offered(const char* id, const char* name) {
        PaymentTypeEntity t;
        t.id = QString::fromLatin1(id);
        // The company's own id and the base type's id are kept different, "cash" and "base-cash",
        // so mixing the two up would show.
        t.paymentTypeId = QStringLiteral("base-") + QString::fromLatin1(id);
        t.name = QString::fromUtf8(name);
        return t;
    }
    // Links the payment to an offered type through both ids, which is how the page can tell that
    // the type is already chosen.
    static OrderPaymentEntity paid(const PaymentTypeEntity& type, double amount, bool certificate = false) {
        OrderPaymentEntity p;
        p.companyPaymentTypeId = type.id;
        CompanyPaymentTypeEntity company;
        company.paymentTypeId = type.paymentTypeId;
        company.name = type.name;
        p.companyPaymentType = company;
        p.paidAmount = amount;
        p.isCertificate = certificate;
        return p;
    }
    // Opens the editor on its payments tab with three offered types. The order's type stays a
    // sale; a test that wants a return passes a negative total.
    void open(double total, QList<OrderPaymentEntity> payments) {
        EditOrderPageInputs in;
        in.order = pageSale(QStringLiteral("o1"));
        in.order.orderDetail->totalPrice = total;
        in.order.orderDetail->orderPayments = std::move(payments);
        in.permissions = {{QStringLiteral("payment-type"), granted()}};
        in.paymentTypes = {cash, card, click};
        in.repository = std::make_shared<FakeOrderRepository>();
        page = std::make_unique<EditOrderPage>(in);
        page->resize(page->width(), 860);
        page->show();
        QApplication::setActiveWindow(page.get());
        page->setTab(1);
    }
    QList<payment::SelectedPaymentTypeTile*> cards() const { return page->selectedTypes()->tiles(); }
    // The cards as drawn: each one made is on screen.
    bool shows(int count) const {
        const auto all = cards();
        return all.size() == count && std::all_of(all.begin(), all.end(), [](const QWidget* c) { return c->isVisible(); });
    }
    payment::SelectedPaymentTypeTile* cardOf(const PaymentTypeEntity& type) const {
        // Found by looking for the type's id inside the card's field id, so no offered id may be
        // contained in another. "cash", "card" and "click" keep to this.
        for (auto* c : cards())
            if (c->fieldId().contains(type.id.value_or(QString()))) return c;
        return nullptr;
    }
    PaymentTypeEntity cash = offered("cash", "Наличные");
    PaymentTypeEntity card = offered("card", "Card");
    PaymentTypeEntity click = offered("click", "Click");
    std::unique_ptr<EditOrderPage> page;
};

TEST_F(EditOrderPaymentsTest, APaymentGoesByItsMarkAndEachFreeTypeHasADashedPlace) {
    // The three amounts add up to the order's 1500, and the one of 300 is marked as a certificate.
    open(1500, {paid(cash, 1000), paid(card, 300, true), paid(click, 200)});
    ASSERT_TRUE(waitUntil([&] { return shows(3); }));
    EXPECT_TRUE(page->selectedTypes()->placeholders().isEmpty()) << "every offered type is chosen";
    EXPECT_EQ(cardOf(card)->removeButton(), nullptr) << "a certificate's payment stays";
    EXPECT_TRUE(cardOf(card)->field()->isReadOnly());
    auto* mark = cardOf(click)->removeButton();
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->isVisible());
    QTest::mouseClick(mark, Qt::LeftButton);
    // The card, its replacement by a dashed place and that place being visible are waited for
    // together, as they need not arrive in the same turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return shows(2) && page->selectedTypes()->placeholders().size() == 1 && page->selectedTypes()->placeholders().front()->isVisible(); }));
    EXPECT_FALSE(page->bloc()->state().selectedPaymentTypes.contains(click.id));
    // 1500 less the removed 200 leaves 1300 paid.
    EXPECT_EQ(page->bloc()->state().payAmount, 1300);
    // The type is offered again and comes back as a fresh card.
    payment::PaymentTypeTile* again = nullptr;
    // Cash and card are still chosen and their tiles are disabled, so the one enabled tile is the
    // type that was just removed.
    for (auto* t : page->offeredTypes()->tiles())
        if (!t->isDisabledTile()) again = t;
    ASSERT_NE(again, nullptr);
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shows(3) && page->selectedTypes()->placeholders().isEmpty(); }));
}

TEST_F(EditOrderPaymentsTest, TheOnScreenKeypadTypesIntoTheTappedAmount) {
    open(1500, {paid(cash, 1000), paid(click, 500)});
    ASSERT_TRUE(waitUntil([&] { return cards().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return cardOf(click)->field()->hasFocus() && page->keypad()->isVisible(); }))
        << "the newest card takes the keys as the tab opens, and the keypad comes up";
    // The keys start on the click card, so a tap on the cash amount has to move both the highlight
    // and the keypad's target.
    auto* amount = cardOf(cash)->field();
    QTest::mouseClick(amount, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->keypad()->isVisible() && cardOf(cash)->isHighlighted(); })) << "the keypad comes up for the tapped amount";
    EXPECT_EQ(amount->selectedText(), amount->text()) << "the amount is marked: the first key replaces it";
    auto* pad = page->keypad()->keypad();
    // The 1000 is marked, so 7, 0, 0 must give 700 and not 1000700.
    for (const char* key : {"key_7", "key_0", "key_0"}) QTest::mouseClick(pad->findChild<QAbstractButton*>(QString::fromLatin1(key)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().selectedPaymentTypes.amountOf(cash.id) == 700.0; }))
        << amount->text().toStdString();
    // The new 700 in cash and the untouched 500 make 1200.
    EXPECT_EQ(page->bloc()->state().payAmount, 1200);
    // A tap on the page elsewhere puts the keypad away.
    QTest::mouseClick(page->toPay(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->keypad()->isVisible(); }));
    EXPECT_FALSE(cardOf(cash)->isHighlighted());
}

// Every amount is cut back to the part it was seeded with, but a sale's cash, whose excess is
// change; a return cuts cash too and says so on the card.
TEST_F(EditOrderPaymentsTest, AnAmountOverItsPartIsCutBackButASalesCash) {
    struct Case {
        const char* name;
        double total;
        bool cashType;
        double kept;
        bool said;
    };
    // 5000 is typed in each case. A sale's cash keeps it, the click payment falls back to its 500,
    // and in a return, told by the total of -1500, cash falls back to its 1000. Of these just the
    // return's cash shows the refund message.
    for (const Case& c : {Case{"sale's cash", 1500, true, 5000, false}, Case{"sale's card", 1500, false, 500, false},
                          Case{"return's cash", -1500, true, 1000, true}}) {
        SCOPED_TRACE(c.name);
        open(c.total, {paid(cash, 1000), paid(click, 500)});
        ASSERT_TRUE(waitUntil([&] { return cards().size() == 2; }));
        const PaymentTypeEntity& type = c.cashType ? cash : click;
        auto* amount = cardOf(type)->field();
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("5000"));
        // Return finishes the entry; the limit is checked on the finished amount.
        QTest::keyClick(amount, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().selectedPaymentTypes.amountOf(type.id) == c.kept; }))
            << amount->text().toStdString();
        bool said = false;
        // The message is looked for on all of the page's bars, so its absence is tested as well as
        // its presence.
        for (auto* bar : page->findChildren<AppFlashBar*>()) said = said || bar->message().contains(QStringLiteral("MAKE_PAYMENT_REFUND_LIMIT_EXCEEDED"));
        EXPECT_EQ(said, c.said);
        // The next case starts from a page with no bars on it, so a message shown here can't be
        // taken for one of its own.
        page.reset();
    }
}

}  // namespace
}  // namespace tovix::order_single::test
