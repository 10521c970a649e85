// The sales history as the administrator reads it after the download: two weeks of the demo
// shops' sales in day groups, a search by order number, the filter panel, a day folded, an
// order opened (a discounted line drawn with its tag), the sync-error tab (a refusal's card chosen
// by its message), the spreadsheet export (its page keeping its widths) and the period report's preview,
// driven from the keyboard where a person would.

#include "walkthrough_fixture.h"

#include "core/shared_ui/date/date_select_overlay.h"

#include "core/shared_ui/page/page_header.h"
#include "core/utils/extensions/format_number.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/preview_dialog.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/order_single/presentation/order_page.h"
#include "core/shared_ui/parts/loaders.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPointer>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// Calls `seen` each time the watched widget paints.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* watched, std::function<void()> seen) : QObject(watched), seen_(std::move(seen)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen_();
        return false;
    }

private:
    std::function<void()> seen_;
};

class AllSalesWalkthrough : public ShellWalkthrough {
protected:
    // The export shows its folder through the desktop's opener: a stand-in that opens nothing.
    AllSalesWalkthrough() : path_("PATH", fakeOpenerFolder().toUtf8()) {}

    QString fakeOpenerFolder() {
        const QString folder = tempPath(QStringLiteral("bin"));
        QDir().mkpath(folder);
        QFile opener(folder + QStringLiteral("/xdg-open"));
        if (opener.open(QIODevice::WriteOnly)) opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder + QLatin1Char(':') + qEnvironmentVariable("PATH");
    }

    test::ScopedEnv path_;

    all_sales::AllSalesPage* openHistory() {
        return qobject_cast<all_sales::AllSalesPage*>(openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales));
    }

    // The page the router shows now: the shell may build the page again after opening it.
    all_sales::AllSalesPage* current() { return qobject_cast<all_sales::AllSalesPage*>(router().currentPage()); }

    // The controller's statuses pulse back to initial once their answer is in.
    static bool loaded(all_sales::AllSalesPage* page) {
        const auto& s = page->bloc()->state();
        return s.getOrdersStatus != SubmissionStatus::inProgress && !s.permissions.isEmpty();
    }

    // A page shortcut as a person presses it: where the keyboard's keys go, which is inside the
    // page from the moment the side menu opened it, without a click there first.
    void press(all_sales::AllSalesPage* page, Qt::Key key) {
        QWidget* target = keyboardTarget();
        EXPECT_TRUE(target && page->isAncestorOf(target)) << "the page has the keys; they are at " << keyboardFocusName();
        ShellWalkthrough::press(key, Qt::ControlModifier);
    }

    // The widths of the list column against the room it has, of its list and of the bar's button.
    struct ColumnWidths {
        int column = 0;
        int room = 0;
        int list = 0;
        int button = 0;
        bool operator==(const ColumnWidths&) const = default;
    };
    static ColumnWidths columnWidths(all_sales::AllSalesPage* page) {
        return {page->pageScroll()->widget()->width(), page->pageScroll()->viewport()->width(), page->ordersView()->width(), page->downloadButton()->width()};
    }

    // The orders of the list a person sees whole: inside the list's own view and the page's
    // scrolled column.
    static int ordersInView(all_sales::AllSalesPage* page) {
        QListView* view = page->ordersView();
        QWidget* pageView = page->pageScroll()->viewport();
        const QRect room = QRect(view->viewport()->mapTo(pageView, QPoint(0, 0)), view->viewport()->size()).intersected(pageView->rect());
        int whole = 0;
        for (int row = 0; row < page->ordersModel()->rowCount(); ++row) {
            if (!page->ordersModel()->orderAt(row)) continue;
            const QRect item = view->visualRect(page->ordersModel()->index(row, 0));
            whole += !item.isEmpty() && room.contains(QRect(view->viewport()->mapTo(pageView, item.topLeft()), item.size()));
        }
        return whole;
    }

    static int orderCount(const all_sales::AllSalesState& s) {
        int n = 0;
        for (const auto& g : s.ordersGroups) n += int(g.orders.size());
        return n;
    }
};

TEST_F(AllSalesWalkthrough, TheAdministratorReadsFiltersOpensExportsAndPreviewsTheHistory) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("sales_history"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("sales_history"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openHistory();
    ASSERT_NE(page, nullptr) << "the sales history is a real page";
    const QPointer<all_sales::AllSalesPage> first(page);
    ASSERT_TRUE(waitUntil([&] { page = current(); return page && loaded(page); }, 15s))
        << (page ? int(page->bloc()->state().getOrdersStatus) : -1) << " first page alive " << !first.isNull() << " same " << (first == page);
    const auto& state = page->bloc()->state();
    EXPECT_TRUE(page->printButton()->isVisibleTo(page)) << "the administrator may print the report";
    shot(QStringLiteral("sales_history_opened"));

    // The last two weeks, where the seeded sales lie.
    const QDate today = ShopClock::today();
    page->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.maxOrdersCount >= 40; }, 15s)) << state.ordersGroups.size() << " groups, " << state.maxOrdersCount << " orders, first day "
                                                                                            // clang-format off
        << (state.ordersGroups.isEmpty() ? std::string() : state.ordersGroups.first().day.toStdString()) << ", from " << state.startDate.toString().toStdString();
    // clang-format on
    EXPECT_GT(state.ordersGroups.size(), 1) << "a page spans several days";
    // The side panel's own figures, not its dashes.
    ASSERT_TRUE(waitUntil([&] { return state.statsStatus == SubmissionStatus::success && page->statsTexts(0).size() > 1; }, 10s));
    shot(QStringLiteral("sales_history_two_weeks"));

    // The period picker opens on Ctrl+D and closes on Escape.
    page->activateWindow();
    press(page, Qt::Key_D);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::SelectDateRange>() != nullptr; }, 3s)) << "keys at " << keyboardFocusName();
    shot(QStringLiteral("sales_history_period_picker"));
    // A day typed into the start's day field, which is always full, at its caret: it replaces the
    // day as it is typed, and the period moves.
    {
        auto* picker = shown<all_sales::SelectDateRange>();
        QLineEdit* day = picker->field(0);
        clickAsAPerson(day, QPoint(day->width() - 4, day->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return day->hasFocus(); }, 3s)) << "keys at " << keyboardFocusName();
        day->deselect();
        day->end(false);
        const QDate from = picker->start()->date();
        charToTheFocusWindow('1');
        charToTheFocusWindow('5');
        EXPECT_TRUE(waitUntil([&] { return picker->start() && picker->start()->date() == QDate(from.year(), from.month(), 15); }, 3s))
            << "the typed day moves the period: " << day->text().toStdString();
        EXPECT_EQ(day->text(), QStringLiteral("15"));
        EXPECT_EQ(picker->calendar()->rangeStart(), QDate(from.year(), from.month(), 15));
        shot(QStringLiteral("sales_history_period_typed_day"));
    }
    ShellWalkthrough::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::SelectDateRange>() == nullptr; }, 3s)) << "keys at " << keyboardFocusName();

    // A search by order number: Ctrl+F puts the caret in the field.
    press(page, Qt::Key_F);
    auto* input = page->searchBar()->field()->input();
    ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }, 2s));
    QTest::keyClicks(keyboardFocus(), QStringLiteral("DEMO-13"));
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.search.value_or(QString()) == QStringLiteral("DEMO-13") && orderCount(state) >= 1; }, 10s));
    for (const auto& g : state.ordersGroups) {
        for (const auto& o : g.orders) EXPECT_TRUE(o.orderNumber.value_or(QString()).contains(QStringLiteral("DEMO-13"))) << o.orderNumber.value_or(QString()).toStdString();
    }
    shot(QStringLiteral("sales_history_search"));
    input->selectAll();
    ShellWalkthrough::press(Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.search.value_or(QString()).isEmpty() && state.maxOrdersCount >= 40; }, 10s));

    // The filter panel opens and closes with Ctrl+L.
    press(page, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return page->isFilterOpen() && page->filterPanel()->isVisible(); }, 3s));
    shot(QStringLiteral("sales_history_filter"));
    // The panel scrolls with the page: scrolled down, the list shows several whole orders with
    // the panel still open.
    QScrollBar* pageBar = page->pageScroll()->verticalScrollBar();
    pageBar->setValue(pageBar->maximum());
    settle();
    EXPECT_GE(ordersInView(page), 3);
    EXPECT_TRUE(page->isFilterOpen());
    shot(QStringLiteral("sales_history_filter_orders"));
    press(page, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return !page->isFilterOpen(); }, 3s));
    // A sale of today whose first line had a 10 % discount, listed once the filter is applied.
    auto discounted = copyOfASale(QStringLiteral("WALK-DISCOUNT-1"));
    ASSERT_TRUE(discounted.has_value());
    soldNow(*discounted);
    (*discounted->orderDetail->orderItems)[0].discountPercent = 10;
    const QString discountedId = ringUp(*discounted);
    ASSERT_FALSE(discountedId.isEmpty());
    // Applied by a click, the filter leaves the keys with the page it filters, never with the side
    // menu (whose connection switch a Space would turn off).
    press(page, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return page->isFilterOpen() && page->filterPanel()->isVisible(); }, 3s));
    // The panel scrolls with the page: Apply is scrolled to, as a person does.
    page->pageScroll()->ensureWidgetVisible(page->filterPanel()->applyButton(), 0, 0);
    QTest::mouseClick(page->filterPanel()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isFilterOpen() && loaded(page); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return keyboardTarget() && page->isAncestorOf(keyboardTarget()); }, 5s)) << keyboardFocusName();

    // The first day folds on Enter and opens again; then an order of it opens on Enter.
    auto* view = page->ordersView();
    auto* model = page->ordersModel();
    view->setFocus();
    const int rowsOpen = model->rowCount();
    view->setCurrentIndex(model->index(0, 0));
    ShellWalkthrough::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() < rowsOpen; }, 3s));
    shot(QStringLiteral("sales_history_day_folded"));
    view->setCurrentIndex(model->index(0, 0));
    ShellWalkthrough::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == rowsOpen; }, 3s));
    int discountedRow = -1;
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->orderAt(row) && model->orderAt(row)->id == discountedId) return (discountedRow = row) >= 0;
        }
        return false;
    },
                          15s))
        << "today's discounted sale is listed";
    {
        // A sale of this till went through the outbound queue: its card says it reached the server,
        // in the grey strip under the card.
        const auto card = [&] { return page->ordersDelegate()->faceAt(model->index(discountedRow, 0)); };
        ASSERT_TRUE(card().has_value());
        EXPECT_TRUE(waitUntil([&] { return card()->status == OutboundEntityStatus::synced; }, 30s)) << int(card()->status);
        EXPECT_EQ(card()->caption, Translator::instance().tr(QStringLiteral("SYNCHRONIZED")));
        EXPECT_EQ(card()->title, Translator::instance().tr(QStringLiteral("ALL_SALES_ORDER_TYPE_SALE")) + QStringLiteral(" #") + model->orderAt(discountedRow)->orderNumber.value_or(QString()));
        view->scrollTo(model->index(discountedRow, 0));
        settle();
        const QRect row = view->visualRect(model->index(discountedRow, 0));
        const QPoint strip(row.center().x(), row.top() + OrderItemWidget::kRowGap / 2 + card()->bodyHeight() + OrderCardFace::kStripHeight / 2);
        EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(strip * view->devicePixelRatioF()), QColor(0xEA, 0xEA, 0xEA)) << "the strip is drawn";
    }
    view->setCurrentIndex(model->index(discountedRow, 0));
    ShellWalkthrough::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() != nullptr; }, 10s)) << "the order opens in a sheet";
    ASSERT_TRUE(waitUntil([&] { return orderRead() != nullptr && orderRead()->linesView()->model()->rowCount() > 0; }, 10s)) << "the sheet has read the order";
    {
        // The discounted line is drawn with its tag's percent and its full price struck through.
        const QModelIndex line = orderRead()->linesView()->model()->index(0, 0);
        EXPECT_EQ(line.data(OrderLineRowsModel::DiscountRole).toString(),
                  Translator::instance().tr(QStringLiteral("SHARED_MANUAL_DISCOUNT_PERCENT"), {}, {{QStringLiteral("percent"), QStringLiteral("10")}}));
        EXPECT_FALSE(line.data(OrderLineRowsModel::FullPriceRole).toString().isEmpty()) << "the full price struck through";
        EXPECT_EQ(line.data(OrderLineRowsModel::AmountColorRole).value<QColor>(), QColor(0xEB, 0x57, 0x57)) << "the amount in red";
        EXPECT_GT(orderRead()->linesView()->visualRect(line).height(), 80) << "the row has room for the tag's line";
    }
    shot(QStringLiteral("sales_history_order"));
    ShellWalkthrough::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s));

    // A sale of this till that the server refuses: the sync-error tab holds it and nothing else.
    // The refusal carries no data: its message alone chooses the card.
    server_->faults().addOrderRefusal({QString(), QStringLiteral("products archived"), Json(), 1});
    const QString refused = ringUpCopyOfASale(QStringLiteral("WALK-REFUSED-1"));
    ASSERT_FALSE(refused.isEmpty());
    auto statuses = getIt().get<OutboundStatusSnapshots>();
    const auto refusedStatus = [&] { return statuses->read().of(refused, OutboundEntityKind::order, OutboundEntityStatus::notQueued); };
    ASSERT_TRUE(waitUntil([&] { return refusedStatus() == OutboundEntityStatus::failed || refusedStatus() == OutboundEntityStatus::blockedByConflict; }, 30s))
        << "the server refuses the upload: " << int(refusedStatus());
    // The tab's read shows the placeholder cards under the shimmer until its orders come.
    bool shimmered = false;
    auto watching = page->bloc()->listen([&](const all_sales::AllSalesState& st) {
        if (st.getOrdersStatus == SubmissionStatus::inProgress) shimmered |= page->ordersShimmer()->isLoading();
    });
    press(page, Qt::Key_6);
    ASSERT_TRUE(waitUntil([&] { return page->shownTab() == 5 && loaded(page) && orderCount(state) == 1; }, 10s)) << orderCount(state);
    watching.cancel();
    EXPECT_TRUE(shimmered) << "the read ran under the shimmer";
    EXPECT_FALSE(page->ordersShimmer()->isLoading());
    EXPECT_EQ(state.ordersGroups.first().orders.first().id, refused);
    {
        const auto card = page->ordersDelegate()->faceAt(model->index(1, 0));
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->caption, Translator::instance().tr(QStringLiteral("SYNCHRONIZED_WITH_ERROR"))) << "the refused sale's card says so";
    }
    shot(QStringLiteral("sales_history_sync_errors"));
    // The refused order opens with the server's refusal on its card.
    view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 2 && model->orderAt(1) != nullptr; }, 5s)) << model->rowCount();
    view->setCurrentIndex(model->index(1, 0));
    ShellWalkthrough::press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return orderRead() != nullptr && !orderRead()->cards().isEmpty(); }, 10s)) << "the sheet has read the refused order";
    {
        const auto& cards = orderRead()->cards();
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards[0].kind, order_single::ErrorCardKind::Archived) << "the archived products' card, not the technical one";
        QStringList buttons;
        for (const auto& b : cards[0].buttons) buttons << b.labelKey;
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("ORDER_ERROR_SKIP"), QStringLiteral("ORDER_PRODUCT_CONFLICT_RETRY"),
                                        QStringLiteral("ORDER_PRODUCT_CONFLICT_DELETE_SALE")}));
    }
    shot(QStringLiteral("sales_history_refused_order"));
    ShellWalkthrough::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s));
    press(page, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return page->shownTab() == 0 && loaded(page) && orderCount(state) > 0; }, 10s));
    // The successful transactions' tile counts the period's orders but the refused one, while the
    // goods under it are every order's, the refused one's too.
    ASSERT_TRUE(waitUntil([&] { return state.statsStatus == SubmissionStatus::success && state.stats.fail.value_or(0) >= 1; }, 10s));
    EXPECT_EQ(page->statsTexts(1).value(1), formatNumber(double(state.stats.online.value_or(0) + state.stats.success.value_or(0))) + QLatin1Char(' ') +
                                                tovix::tr(QStringLiteral("TRANSACTIONS_PIECES")));
    EXPECT_EQ(state.stats.productCount, state.stats.totalProductsMeasurementValue) << "the goods of every order of the period";
    shot(QStringLiteral("sales_history_tiles_with_a_refusal"));

    // The export writes the spreadsheet into Documents and shows its folder. Its count has a
    // place of its own: the list column keeps its width and the count shows whole while it runs.
    settle();
    const ColumnWidths before = columnWidths(page);
    EXPECT_LE(before.column, before.room) << "the column fits its room";
    QList<ColumnWidths> during;
    QStringList cutCounts;
    auto* progress = page->exportProgress();
    PaintWatch watch(progress, [&] {
        if (page->bloc()->state().exportOrdersStatus != SubmissionStatus::inProgress) return;
        during.push_back(columnWidths(page));
        if (progress->fontMetrics().horizontalAdvance(progress->text()) > progress->contentsRect().width()) cutCounts << progress->text();
    });
    press(page, Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->lastExportPath().isEmpty(); }, 20s)) << "the spreadsheet is written";
    EXPECT_FALSE(during.isEmpty()) << "the count was shown while the export ran";
    for (const auto& w : during) {
        EXPECT_EQ(w, before) << "column " << w.column << " of " << w.room << ", list " << w.list << ", button " << w.button << "; before: column " << before.column
                             << ", list " << before.list << ", button " << before.button;
    }
    EXPECT_TRUE(cutCounts.isEmpty()) << cutCounts.join(QStringLiteral("; ")).toStdString();
    settle();
    EXPECT_FALSE(progress->isVisible()) << "the count goes with the export";
    EXPECT_EQ(columnWidths(page), before);
    const QString file = page->bloc()->lastExportPath();
    EXPECT_TRUE(QFileInfo(file).isFile() && QFileInfo(file).size() > 0) << file.toStdString();
    EXPECT_TRUE(file.startsWith(tempPath())) << "Documents of this user's home";
    // Its end message names the file where it lies, whether or not a file manager showed the folder.
    EXPECT_TRUE(waitUntil([&] {
        const auto widgets = QApplication::allWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [&](QWidget* w) {
            auto* bar = qobject_cast<AppFlashBar*>(w);
            return bar && bar->isVisible() && bar->message().contains(QDir::toNativeSeparators(file));
        });
    },
                          5s))
        << "the message names " << file.toStdString();
    shot(QStringLiteral("sales_history_exported"));

    // The period report's preview with Ctrl+P.
    press(page, Qt::Key_P);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() && shown<all_sales::PreviewDialog>()->cubit()->state().pdf.has_value(); }, 20s))
        << "the preview shows the report";
    shot(QStringLiteral("sales_history_report_preview"));
    ShellWalkthrough::press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() == nullptr; }, 5s));
}

// The cashier of the first shop reads the history too: only its own shop's sales, without the
// report's print button, and the list is filled on the first read.
TEST_F(AllSalesWalkthrough, TheCashierReadsItsShopsHistory) {
    signIn(QStringLiteral("902223344"), QStringLiteral("kassa1234"), QStringLiteral("sales_history_cashier"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("sales_history_cashier"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openHistory();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { page = current(); return page && loaded(page); }, 15s));
    const auto& state = page->bloc()->state();
    EXPECT_TRUE(state.can(QStringLiteral("all-sales")));
    EXPECT_FALSE(state.can(QStringLiteral("orders-other-shops")));
    EXPECT_FALSE(page->printButton()->isVisibleTo(page)) << "the cashier holds no report-print";

    const QString shop = storage()->currentShopId().value_or(QString());
    ASSERT_FALSE(shop.isEmpty());
    const QDate today = ShopClock::today();
    page->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && orderCount(state) > 0 && state.startDate.date() == today.addDays(-15); }, 15s))
        << state.maxOrdersCount << " orders";
    for (const auto& g : state.ordersGroups) {
        for (const auto& o : g.orders) {
            EXPECT_EQ(o.orderDetail ? o.orderDetail->shopId.value_or(QString()) : QString(), shop) << o.orderNumber.value_or(QString()).toStdString();
        }
    }
    shot(QStringLiteral("sales_history_cashier"));
}

}  // namespace
}  // namespace tovix::app
