// A whole sale as the administrator makes it on the real pages: the sale screen from the side
// navigation, its cash-box gate, three scanner bursts, the key L, cash on the payment page, and
// the paid order on the demo server.

#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/page/page_header.h"
#include "features/payment/presentation/payment_widgets.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_right_panel.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "features/all_sales/data/all_sales_repository_impl.h"
#include "features/all_sales/presentation/all_sales_export.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/receipt_view.h"
#include "core/shared_ui/switches/switches.h"
#include "drag_drop.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_favorites_editor.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"
#include "core/database_sqlite/tables/tovix_pay_pending_payment_table.h"

#include <gtest/gtest.h>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

QString text(const Json& j, const char* key) { return walkthrough::jsonText(j, key); }

struct SaleWay {
    bool splitByKeys = false;     // pays half cash, half card from the keyboard
    bool serverAway = false;      // the server goes away once the shift is open
    bool payByQr = false;         // pays through the payment service: the customer's wallet code scanned
    bool historyReading = false;  // a long read of the sales history runs while the sale is paid and sent
};

// The ids of the sales history's list of today, once read.
QCoro::Task<void> listTodaysSales(std::shared_ptr<all_sales::AllSalesRepositoryImpl> sales, std::shared_ptr<std::optional<QStringList>> ids) {
    all_sales::AllSalesQuery today;
    today.startDate = today.endDate = ShopClock::today().toString(QStringLiteral("yyyy-MM-dd"));
    today.limit = 1000;
    auto reading = sales->getOrdersByDate(today);
    const auto answer = co_await std::move(reading);
    QStringList out;
    for (const auto& group : answer.groups) {
        for (const auto& o : group.orders) out.push_back(o.id.value_or(QString()));
    }
    *ids = out;
}

class SaleWalkthrough : public ShellWalkthrough {
protected:
    void sell(const QString& tag, SaleWay way);
    void addASeller(new_sale::NewSalePage* page, const QString& tag);

    QWidget* keyboardWidget() {
        QWindow* target = keyWindow();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == target) return top->focusWidget() ? top->focusWidget() : top;
        }
        return &window_;
    }
    void scanThroughTheKeyboard(const QString& code) {
        for (const QChar c : code) QTest::keyClick(keyboardWidget(), Qt::Key(Qt::Key_0 + c.digitValue()));
        QTest::keyClick(keyboardWidget(), Qt::Key_Return);
    }
    // A person's key: pressed and released through the window with the keyboard, then the pause a
    // hand leaves before the next one.
    void pressAsAPerson(Qt::Key key, const QString& text = {}, std::chrono::milliseconds pause = 150ms) {
        // A desktop activates the window again when a sheet's window over it closes; a bare X
        // server leaves none active.
        if (!QGuiApplication::focusWindow()) {
            window_.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
        }
        keyToTheFocusWindow(key, Qt::NoModifier, text);
        pumpEvents(pause);
    }
    // A letter as the keyboard reports it: Latin letters carry their key, others only their text.
    void typeAsAPerson(const QString& word, std::chrono::milliseconds pace) {
        for (const QChar c : word) {
            const char16_t upper = c.toUpper().unicode();
            const Qt::Key key = upper >= u'A' && upper <= u'Z' ? Qt::Key(Qt::Key_A + (upper - u'A')) : Qt::Key_unknown;
            ASSERT_NO_FATAL_FAILURE(pressAsAPerson(key, QString(c), pace));
        }
    }

    // A drop-down list or calendar lies whole inside the window: inside the dialog it is a part
    // of, or, as a window of its own over a dialog too small for it, inside the window below.
    void expectWhole(SearchFieldWithOverlay* overlay) {
        QFrame* card = overlay->card();
        ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->height() > 0; }, 5s));
        settle();
        if (!card->isWindow()) {
            EXPECT_TRUE(card->parentWidget()->rect().contains(card->geometry()))
                << "cut at its dialog's edge: " << card->geometry().bottom() << " in " << card->parentWidget()->height();
        }
        const QRect frame(window_.mapToGlobal(QPoint(0, 0)), window_.size());
        EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(onScreen(card))) << "past the window: bottom " << onScreen(card).bottom() << " of " << frame.bottom();
    }
    // Where a widget is drawn on the screen, also inside the scaled view of the pages.
    static QRect onScreen(QWidget* w) {
        if (auto* item = w->graphicsProxyWidget(); item && item->scene() && !item->scene()->views().isEmpty()) {
            QGraphicsView* view = item->scene()->views().first();
            const QRect inView = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
            return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
        }
        if (QWidget* top = w->window(); top != w) {
            if (auto* item = top->graphicsProxyWidget(); item && item->scene() && !item->scene()->views().isEmpty()) {
                QGraphicsView* view = item->scene()->views().first();
                const QRectF inTop(w->mapTo(top, QPoint(0, 0)), w->size());
                const QRect inView = view->mapFromScene(item->mapToScene(inTop)).boundingRect();
                return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
            }
        }
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    // A calendar that its dialog has the room for: whole inside that dialog, not hanging past it.
    void expectInsideDialog(SearchFieldWithOverlay* overlay, QWidget* dialog) {
        expectWhole(overlay);
        const QRect card = onScreen(overlay->card());
        const QRect frame = onScreen(dialog);
        EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(card))
            << "past its dialog: card " << card.y() << ".." << card.bottom() << ", dialog " << frame.y() << ".." << frame.bottom();
    }

    // The cash boxes to move to drop whole from their small dialog; the dialog is left as it was.
    void lookAtTheCashBoxes(new_sale::NewSalePage* page, const QString& tag) {
        auto* button = page->findChild<QAbstractButton*>(QStringLiteral("sale_cashbox_button"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::CashBoxOperations>() != nullptr; }, 5s));
        auto* change = qobject_cast<QAbstractButton*>(shown<new_sale::CashBoxOperations>()->changeRow());
        ASSERT_NE(change, nullptr);
        QTest::mouseClick(change, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ChangeCashBoxDialog>() != nullptr; }, 5s));
        auto* dialog = shown<new_sale::ChangeCashBoxDialog>();
        SearchOption* boxes = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            boxes = dialog->findChild<SearchOption*>(QStringLiteral("cashBoxField"));
            return boxes && boxes->isVisible() && boxes->isEnabled() && !boxes->searchOptions(QString()).isEmpty();
        },
                              10s))
            << "the shop's cash boxes arrive";
        QTest::mouseClick(boxes->field()->input(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return boxes->overlay()->isOpen() && !boxes->overlay()->isLoading() && boxes->overlay()->list()->count() > 0; }, 5s));
        expectWhole(boxes->overlay());
        shot(tag + QStringLiteral("_cash_boxes"));
        QTest::keyClick(boxes->field()->input(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !boxes->overlay()->isOpen(); }, 5s));
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ChangeCashBoxDialog>() == nullptr; }, 5s));
        window_.activateWindow();
    }

    // After a cash refund of today: the server's shift cash is what it was less the refund, the
    // period report counts each of today's orders once by its type, and the export refunds the
    // return once, on its own row.
    void expectTodaysFiguresWithTheRefund(const std::function<double(const Json&)>& cashOf, const QHash<QString, double>& cashBefore,
                                          const QString& returnedProduct) {
        const Json* refund = nullptr;
        for (const auto& o : server_->store().uploadedOrders) {
            if (text(o, "order_type").compare(QStringLiteral("return"), Qt::CaseInsensitive) != 0) continue;
            for (const auto& item : o.value("order_items", Json::array())) {
                if (text(item, "product_id") == returnedProduct) refund = &o;
            }
        }
        ASSERT_NE(refund, nullptr);
        double paidOut = 0;
        for (const auto& p : refund->value("order_payments", Json::array())) {
            // A payment's amounts may come as null.
            const auto amount = [&p](const char* key) { return p.contains(key) && p[key].is_number() ? p[key].get<double>() : 0.0; };
            paidOut += std::abs(amount("paid_amount")) - std::abs(amount("returned_amount"));
        }
        EXPECT_GT(paidOut, 0);
        const QString box = text(*refund, "cashbox_id");
        ASSERT_TRUE(server_->store().shifts.contains(box) && cashBefore.contains(box)) << box.toStdString();
        EXPECT_DOUBLE_EQ(cashOf(server_->store().shifts.value(box).balances), cashBefore.value(box) - paidOut) << "the refund leaves the drawer";

        auto& c = getIt();
        all_sales::AllSalesRepositoryImpl sales(std::make_shared<all_sales::AllSalesDbClient>(
            c.get<TovixSqliteDatabase>(), c.get<OrderDao>(), c.get<OutboundStatusSnapshots>(), c.get<LocalStorage>()));
        all_sales::AllSalesQuery today;
        today.startDate = today.endDate = ShopClock::today().toString(QStringLiteral("yyyy-MM-dd"));
        today.limit = 1000;
        const auto stats = test::runTask(sales.getOrdersStats(today), 30s);
        const auto orders = test::runTask(sales.getOrdersByDate(today), 30s);
        double saleCount = 0, saleSum = 0, returnCount = 0, returnSum = 0, backPieces = 0;
        for (const auto& group : orders.groups) {
            for (const auto& o : group.orders) {
                const double total = o.orderDetail ? o.orderDetail->totalPrice.value_or(0) : 0;
                if (o.orderType == QStringLiteral("SALE")) {
                    ++saleCount;
                    saleSum += total;
                    continue;
                }
                if (o.orderType == QStringLiteral("RETURN")) {
                    ++returnCount;
                    returnSum += total;
                }
                if (o.orderDetail && o.orderDetail->orderItems) {
                    for (const auto& line : *o.orderDetail->orderItems) backPieces += line.returnedMeasurementValue.value_or(0);
                }
            }
        }
        EXPECT_GE(returnCount, 1);
        EXPECT_EQ(stats.count.value_or(0) - stats.returnOrderCount.value_or(0) - stats.exchangeOrderCount.value_or(0), saleCount);
        EXPECT_DOUBLE_EQ(stats.totalTransactionsSum.value_or(0), saleSum);
        EXPECT_EQ(stats.returnOrderCount.value_or(0), returnCount);
        EXPECT_DOUBLE_EQ(stats.returnOrderSum.value_or(0), returnSum);
        EXPECT_DOUBLE_EQ(stats.totalReturnedMeasurementValue.value_or(0), backPieces);
        int refundRows = 0;
        for (const auto& row : all_sales::salesExportRows(orders)) {
            if (std::get<QString>(row[2].value) != tovix::tr(QStringLiteral("ALL_SALES_ORDER_TYPE_RETURN"))) continue;
            ++refundRows;
            const double revenue = std::get<QString>(row[13].value).toDouble(), back = std::get<QString>(row[14].value).toDouble();
            EXPECT_EQ(revenue, 0) << "a return earns nothing";
            EXPECT_GT(back, 0);
            EXPECT_DOUBLE_EQ(std::get<QString>(row[15].value).toDouble(), -back) << "the refund counted once";
        }
        EXPECT_GE(refundRows, 1);
    }

    struct Pick {
        QString productId;
        QString code;
        double quantity = 1;
    };
    // Two plain piece goods with stock in every shop (no marking, no kit) and one weighed product
    // with its scale barcode: "20", the product's code on the scales, the grams, a check digit.
    QList<Pick> picks() {
        QList<Pick> out;
        std::optional<Pick> weighed;
        const auto& products = server_->store().products;
        for (qsizetype i = 0; i < products.size() && (out.size() < 2 || !weighed); ++i) {
            const Json& p = products[i];
            if (text(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false)) continue;
            bool stocked = true;
            for (const Json& st : p.value("stocks", Json::array())) stocked = stocked && st.value("total_measurement_value", 0.0) >= 2;
            if (!stocked) continue;
            if (p.value("is_scalable", false) && p.contains("scale_code") && p["scale_code"].is_number_integer()) {
                if (!weighed) {
                    const int code = p["scale_code"].get<int>();
                    weighed = Pick{text(p, "id"), QStringLiteral("20%1%2%3").arg(code, 5, 10, QLatin1Char('0')).arg(750, 5, 10, QLatin1Char('0')).arg(0), 0.75};
                }
            } else if (out.size() < 2 && text(p, "measurement_type") == QLatin1String("pcs") && !text(p, "barcode").isEmpty()) {
                out << Pick{text(p, "id"), text(p, "barcode"), 1};
            }
        }
        if (weighed) out << *weighed;
        return out;
    }

    // The server's copies of an uploaded order.
    QList<Json> uploadsOf(const QString& orderId) {
        QList<Json> out;
        for (const auto& o : server_->store().uploadedOrders) {
            if (text(o, "order_id") == orderId || text(o, "id") == orderId) out << o;
        }
        return out;
    }
    bool uploaded(const QString& orderId) { return !uploadsOf(orderId).isEmpty(); }
};

// A seller added from the seller dialog: the new seller's tile is the chosen one, drawn in the
// seller's colour; the all-sellers chip then shows every line again.
void SaleWalkthrough::addASeller(new_sale::NewSalePage* page, const QString& tag) {
    auto* left = page->body()->leftPanel();
    clickAsAPerson(left->sellerChips()->findChild<QAbstractButton*>(QStringLiteral("seller_chip_add")));
    new_sale::SelectSellerDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<new_sale::SelectSellerDialog>()) && !dialog->visibleRows().isEmpty(); }, 10s));
    // The first row on show, and the user it names (the rows of users already selling are hidden).
    auto* row = qobject_cast<QAbstractButton*>(dialog->visibleRows().first());
    ASSERT_NE(row, nullptr);
    const auto matches = dialog->matches();
    const auto candidate = std::find_if(matches.begin(), matches.end(), [&](const auto& m) { return new_sale::sellerFullName(m.first) == row->text(); });
    ASSERT_NE(candidate, matches.end());
    const QString id = candidate->first.id.value_or(QString());
    const qint64 colourIndex = candidate->second;
    clickAsAPerson(row);
    new_sale::SellerTile* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tile = left->sellerChips()->findChild<new_sale::SellerTile*>(QStringLiteral("seller_chip_") + id);
        return tile && tile->isVisible() && tile->isSelected();
    },
                          10s))
        << "the chosen seller " << page->bloc()->state().selectedSeller.id.value_or(QString()).toStdString() << ", the tile's " << id.toStdString();
    EXPECT_EQ(tile->grab().toImage().pixelColor(30, 8), new_sale::sellerColor(colourIndex)) << "the chosen seller's tile is in the seller's colour";
    EXPECT_TRUE(clickable(tile)) << "the chosen seller's tile shows";
    shot(tag + QStringLiteral("_seller_chosen"));
    clickAsAPerson(left->sellerChips()->findChild<QAbstractButton*>(QStringLiteral("seller_chip_all")));
    ASSERT_TRUE(waitUntil([&] {
        tile = left->sellerChips()->findChild<new_sale::SellerTile*>(QStringLiteral("seller_chip_") + id);
        return tile && !tile->isSelected() && !page->bloc()->state().selectedSeller.id;
    },
                          10s));
    EXPECT_EQ(tile->grab().toImage().pixelColor(30, 8), QColor(0xF5F5F5));
}

// The whole sale; every screenshot's name starts with `tag`.
void SaleWalkthrough::sell(const QString& tag, SaleWay way) {
    const bool splitByKeys = way.splitByKeys;
    // The shop owner switched on the label scales, so scale barcodes sell by weight.
    for (auto& a : server_->store().applications) {
        if (text(a, "id") == sale::kScalesApplicationId) a["app_company_status"] = 1;
    }
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_NE(mainPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));

    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s)) << "a fresh order opens";
    const QString orderId = *page->bloc()->state().order.orderId;
    shot(tag + QStringLiteral("_empty_cart"));
    if (!way.serverAway && !way.payByQr) {
        ASSERT_NO_FATAL_FAILURE(lookAtTheCashBoxes(page, tag));
        ASSERT_NO_FATAL_FAILURE(addASeller(page, tag));
    }
    if (way.serverAway) server_->suspend();

    // Keys go where a person's would: the window is the active one.
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QList<Pick> scans = picks();
    ASSERT_EQ(scans.size(), 3);
    for (int i = 0; i < scans.size(); ++i) {
        scan(page, scans[i].code);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto* line = page->bloc()->state().order.items.find(scans[i].productId);
                return line && line->measurementValue && std::abs(line->measurementValue->toDouble() - scans[i].quantity) < 1e-9;
            },
            10s))
            << "the burst of " << scans[i].code.toStdString() << " gives its line; lines now " << page->bloc()->state().order.items.size()
            << ", focus " << (window_.focusWidget() ? window_.focusWidget()->objectName().toStdString() : "none") << ", held "
            << page->scanner()->heldCount() << ", order action " << int(page->bloc()->state().orderActionStatus) << ", error "
            << page->bloc()->state().errorMessage.toStdString() << ", modal "
            << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
    }
    EXPECT_EQ(page->bloc()->state().order.orderId, orderId);
    shot(tag + QStringLiteral("_scanned"));

    // 5 % off the first line, typed into its discount sheet.
    auto* line = page->body()->leftPanel()->saleLine(scans.first().productId);
    ASSERT_NE(line, nullptr);
    const double undiscounted = page->bloc()->state().order.totalPrice.value_or(0).toDouble();
    QTest::mouseClick(line->priceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductDiscountPage>() != nullptr; }, 5s)) << "the line's discount sheet opens";
    auto* sheet = shown<new_sale::ProductDiscountPage>();
    ASSERT_TRUE(waitUntil([&] { return sheet->controls()->field()->hasFocus(); }, 5s));
    sheet->controls()->field()->selectAll();
    QTest::keyClicks(sheet->controls()->field(), QStringLiteral("5"));
    shot(tag + QStringLiteral("_line_discount"));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("product_discount_apply")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.totalPrice.value_or(0).toDouble() < undiscounted; }, 10s))
        << "the discount lowers the total; " << page->bloc()->state().errorMessage.toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductDiscountPage>() == nullptr; }, 5s));

    // The keys' sheet rises over the cart and dims the page; a tap beside it closes it, and the
    // cart's arrow keys work again.
    ASSERT_NE(page->body()->hotkeyHeader(), nullptr);
    clickAsAPerson(page->body()->hotkeyHeader()->openButton());
    QPointer<new_sale::HotkeySheetWidget> keysSheet;
    ASSERT_TRUE(waitUntil([&] { return (keysSheet = shown<new_sale::HotkeySheetWidget>()) != nullptr; }, 5s)) << "the hotkey sheet opens";
    shot(tag + QStringLiteral("_hotkey_sheet"));
    ModalRoute* keysRoute = ModalRoute::of(keysSheet);
    ASSERT_NE(keysRoute, nullptr);
    EXPECT_EQ(keysRoute->window(), page->window()) << "over the sale page, in its window";
    clickAsAPerson(keysRoute, QPoint(keysRoute->width() / 2, 8));
    ASSERT_TRUE(waitUntil([&] { return !keysSheet || !keysSheet->isVisible(); }, 5s)) << "a tap beside the sheet closes it";
    {
        auto* cart = page->body()->leftPanel();
        const int selected = cart->selectedIndex();
        const bool last = selected == int(page->bloc()->state().order.items.size()) - 1;
        press(last ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_TRUE(waitUntil([&] { return cart->selectedIndex() != selected; }, 5s)) << "the page has the keys again: " << keyboardFocusName();
    }

    // A customer found by name in the right panel.
    const Json& someone = server_->store().customers.first();
    auto* search = page->body()->rightPanel()->customerSearch();
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search->field()->input(), Qt::LeftButton);
    QTest::keyClicks(search->field()->input(), text(someone, "first_name").left(4));
    ASSERT_TRUE(waitUntil([&] { return search->overlay()->isOpen() && !search->overlay()->isLoading() && search->overlay()->list()->count() > 0; }, 10s))
        << "customers matching the name are listed";
    shot(tag + QStringLiteral("_customer_search"));
    // The first row offers to register the typed name; the customers follow.
    auto* rows = search->overlay()->list();
    const QStringList names = search->shownRows();
    const int row = int(names.indexOf(text(someone, "first_name") + QLatin1Char(' ') + text(someone, "last_name")));
    ASSERT_GE(row, 0) << names.join(QStringLiteral(", ")).toStdString();
    ASSERT_LT(row, rows->count());
    // By keyboard: the seed holds namesakes, and a click lands on whatever row sits there.
    rows->setCurrentRow(row);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().customer.id.has_value() && !page->bloc()->state().customer.id->isEmpty(); }, 10s))
        << "the customer is on the sale; " << page->bloc()->state().errorMessage.toStdString();
    const QString chosenCustomer = *page->bloc()->state().customer.id;
    // The screen hands the focus back to the product search for the next scan.
    auto* products = page->findChild<new_sale::ProductSearchField*>();
    ASSERT_NE(products, nullptr);
    const auto focusText = [&] {
        QWidget* f = products->input()->window()->focusWidget();
        return std::string(f ? f->metaObject()->className() : "none") + " " + (f ? f->objectName().toStdString() : std::string()) +
               ", active " + (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    };
    // The keys are the sale's again: the page's, or the product search's for the next scan.
    ASSERT_TRUE(waitUntil(
        [&] {
            QWidget* f = products->input()->window()->focusWidget();
            return f == products->input() || (f == page && new_sale::SaleScreenFocus::instance().hotkeysEnabled());
        },
        5s))
        << "the sale has the keys again; focus " << focusText();
    shot(tag + QStringLiteral("_with_customer"));

    // Where the search field has the focus L would be typed into it: arrow down hands the focus
    // to the page (where the page has it already, it only moves along the cart), and then L pays.
    QWidget* focused = window_.focusWidget() ? window_.focusWidget() : &window_;
    QTest::keyClick(focused, Qt::Key_Down);
    // Until the search field gives the focus up; the check below says where it went.
    waitUntil([&] { return new_sale::SaleScreenFocus::instance().hotkeysEnabled(); });
    EXPECT_TRUE(new_sale::SaleScreenFocus::instance().hotkeysEnabled()) << "the search field gave the focus up; focus "
                                                                        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
                                                                        << (page->window()->focusWidget() ? page->window()->focusWidget()->metaObject()->className() : "none") << " "
                                                                        << (page->window()->focusWidget() ? page->window()->focusWidget()->objectName().toStdString() : "");
    QTest::keyClick(window_.focusWidget() ? window_.focusWidget() : &window_, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "paying opens the payment page";
    auto* payment = shown<payment::MakePaymentPage>();
    ASSERT_TRUE(waitUntil([&] { return !payment->typeTiles().isEmpty(); }, 10s));
    shot(tag + QStringLiteral("_payment_page"));
    {
        // The receipt beside the payment types shows the weighed line by its weight.
        QStringList lefts;
        for (const auto& row : payment->receipt()->rows()) lefts << row.left;
        const QStringList weighed = lefts.filter(QStringLiteral(" кг x "));
        ASSERT_EQ(weighed.size(), 1) << lefts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(weighed.first().startsWith(QStringLiteral("0.75"))) << weighed.first().toStdString();
    }
    const double total = page->bloc()->state().order.totalPrice.value_or(0).toDouble();
    const auto keyTarget = [&]() -> QWidget* {
        QWidget* f = payment->window()->focusWidget();
        return f ? f : payment;
    };
    if (way.payByQr) {
        ASSERT_TRUE(waitUntil([&] { return payment->controller().state().tovixPayAvailability == payment::TovixPayAvailability::available; }, 15s))
            << "the first shop is connected to the payment service; availability " << int(payment->controller().state().tovixPayAvailability);
        // The tiles are built again when the availability arrives: the tile to press is the new one.
        const auto qrTile = [&]() -> payment::PaymentTypeTile* {
            for (auto* tile : payment->typeTiles()) {
                auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
                if (name && name->text() == QStringLiteral("Tovix Pay QR") && !tile->isDisabledTile()) return tile;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return qrTile() != nullptr; }, 5s)) << "the payment service's tile, enabled";
        QTest::mouseClick(qrTile(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return payment->payEnabled(); }, 10s)) << "the QR payment covers the total";
        shot(tag + QStringLiteral("_payment_qr"));
    } else if (!splitByKeys) {
        payment::PaymentTypeTile* cash = nullptr;
        for (auto* tile : payment->typeTiles()) {
            auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
            if (name && name->text() == QStringLiteral("Наличные")) cash = tile;
        }
        ASSERT_NE(cash, nullptr) << "a cash tile";
        QTest::mouseClick(cash, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return payment->payEnabled(); }, 10s)) << "cash covers the total";
        shot(tag + QStringLiteral("_payment_cash"));
    } else {
        // From the keyboard: F1 takes cash for the whole amount, half of it is typed over, and F2
        // puts the rest on the card.
        QTest::keyClick(keyTarget(), Qt::Key_F1);
        ASSERT_TRUE(waitUntil([&] { return payment->selectedTiles().size() == 1 && payment->payEnabled(); }, 10s)) << "F1 chooses cash";
        auto* cashField = payment->selectedTiles().first()->field();
        ASSERT_TRUE(waitUntil([&] { return cashField->hasFocus() || payment->window()->focusWidget() == cashField; }, 5s)) << "the cash amount takes the keys";
        cashField->selectAll();
        QTest::keyClicks(cashField, QString::number(qint64(std::floor(total / 2))));
        ASSERT_TRUE(waitUntil([&] { return !payment->payEnabled(); }, 10s)) << "half the total no longer covers it";
        QTest::keyClick(keyTarget(), Qt::Key_F2);
        ASSERT_TRUE(waitUntil([&] { return payment->selectedTiles().size() == 2 && payment->payEnabled(); }, 10s)) << "F2 puts the rest on the card";
        shot(tag + QStringLiteral("_payment_split"));
    }
    // A long read of the history holds the read connection (the orders and their lines read
    // again and again) until the sale has reached the server, and the history's list of today
    // waits behind it: neither the payment's writes nor the queue's sending wait for them.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto listed = std::make_shared<std::optional<QStringList>>();
    std::optional<QCoro::Task<qint64>> longRead;
    std::optional<QCoro::Task<void>> listing;
    if (way.historyReading) {
        auto& c = getIt();
        auto db = c.get<TovixSqliteDatabase>();
        ASSERT_TRUE(db->readsAside());
        longRead = db->read([release, started](sql::Session& s) {
            started->store(true);
            qint64 rounds = 0;
            for (; !release->load(); ++rounds) s.scalar("select count(*), total(i.measurement_value) from orders o join order_items i on i.order_id = o.id");
            return rounds;
        });
        ASSERT_TRUE(waitUntil([&] { return started->load(); }, 10s)) << "the long read starts";
        listing = listTodaysSales(std::make_shared<all_sales::AllSalesRepositoryImpl>(std::make_shared<all_sales::AllSalesDbClient>(
                                      db, c.get<OrderDao>(), c.get<OutboundStatusSnapshots>(), c.get<LocalStorage>())),
                                  listed);
    }
    // The shop asks before each receipt is printed, so the receipt shows on the screen first.
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::ask)));
    QPointer<payment::MakePaymentPage> open(payment);
    if (way.serverAway) {
        // The fiscal service is away with the server: the receipt cannot be fiscalised, the
        // page says so and what to do, and F9 pays without the fiscal receipt.
        QTest::mouseClick(payment->payButton(), Qt::LeftButton);
        const auto offer = [this] { return shown<QWidget>(QStringLiteral("payWithoutFiscalReceipt")) != nullptr; };
        ASSERT_TRUE(waitUntil(offer, 20s)) << "the failed fiscal receipt is explained";
        EXPECT_TRUE(open && open->isVisible()) << "the payment page stays for another try";
        shot(tag + QStringLiteral("_fiscal_refused"));
        EXPECT_NE(ModalRoute::of(shown<QWidget>(QStringLiteral("payWithoutFiscalReceipt"))), nullptr) << "over the dimmed window, as every modal";
        QTest::keyClick(shown<QWidget>(QStringLiteral("payWithoutFiscalReceipt")), Qt::Key_F9);
    } else if (splitByKeys) {
        QTest::keyClick(keyTarget(), Qt::Key_L);
    } else {
        QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    }
    if (way.payByQr) {
        // The dialog opens on its scan face; the customer's wallet code comes as a scanner burst.
        ASSERT_TRUE(waitUntil([&] { auto* d = shown<tovix_pay::TovixPayQrView>(); return d && d->bodyName() == QLatin1String("scan"); }, 20s))
            << "the payment service's dialog shows the invoice";
        auto* dialog = shown<tovix_pay::TovixPayQrView>();
        shot(tag + QStringLiteral("_qr_scan_face"));
        dialog->showQr();
        shot(tag + QStringLiteral("_qr_code"));
        dialog->showScan();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClicks(target, QStringLiteral("880055353512"));
        QTest::keyClick(target, Qt::Key_Return);
        shot(tag + QStringLiteral("_qr_paying"));
    }
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 30s)) << "the payment page closes once paid";
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::SaleReceiptPreviewDialog>() != nullptr; }, 15s)) << "the receipt is offered for printing";
    auto* preview = shown<new_sale::SaleReceiptPreviewDialog>();
    ASSERT_TRUE(waitUntil([&] { return preview->printButton()->isVisible() && preview->previewKind() == QLatin1String("pages"); }, 15s))
        << "the receipt is drawn";
    shot(tag + QStringLiteral("_receipt_preview"));
    QTest::mouseClick(preview->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().order.orderId != orderId; }, 15s))
        << "a fresh sale follows the paid one";
    shot(tag + QStringLiteral("_after_payment"));

    if (way.serverAway) {
        // Paid and kept while the server is away; the engine's tries reach nothing.
        test::runTask(getIt().get<OutboundSyncEngine>()->runPass(QStringLiteral("walkthrough")), 60s);
        EXPECT_FALSE(uploaded(orderId));
        ASSERT_TRUE(server_->resume());
    }
    // The outbound engine takes the paid order to the server.
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    // The QR payment registers the order for its invoice before it is paid; the paid order
    // follows with its payments.
    const auto paidCopy = [&] {
        const QList<Json> copies = uploadsOf(orderId);
        return !copies.isEmpty() && !copies.last().value("order_payments", Json::array()).empty();
    };
    ASSERT_TRUE(waitUntil(paidCopy, 60s)) << "the paid order reaches the server; copies " << uploadsOf(orderId).size();
    const QList<Json> copies = uploadsOf(orderId);
    for (const auto& o : copies) {
        const Json items = o.value("order_items", o.value("items", Json::array()));
        EXPECT_EQ(items.size(), 3u) << o.dump();
        EXPECT_EQ(text(o, "customer_id"), chosenCustomer) << o.dump();
    }
    EXPECT_EQ(copies.last().value("order_payments", Json::array()).size(), splitByKeys ? 2u : 1u) << copies.last().dump();
    shot(tag + QStringLiteral("_uploaded"));
    if (longRead) {
        EXPECT_FALSE(listed->has_value()) << "the history's list still waits behind the long read";
        release->store(true);
        EXPECT_GT(test::runTask(std::move(*longRead), 30s), 0);
        test::runTask(std::move(*listing), 30s);
        ASSERT_TRUE(listed->has_value());
        EXPECT_TRUE((*listed)->contains(orderId)) << "then the list holds the paid sale";
    }

    // Locally, of this till's own orders: the paid one with its three lines and the fresh sale's
    // open order, nothing else (no empty draft left behind by the sale).
    auto body = [](sql::Session& s) {
        QStringList out;
        for (const auto& o : OrderDao::hydrateIds(s, OrderDao::getIds(s).values())) {
            if (!o.createdOffline) continue;
            const auto lines = o.orderDetail ? o.orderDetail->orderItems.value_or(QList<OrderItemRecord>()).size() : 0;
            out << QStringLiteral("%1 paid=%2 lines=%3").arg(o.id.value_or(QString())).arg(o.isPaid.value_or(false)).arg(lines);
        }
        out.sort();
        return out;
    };
    QStringList expected{orderId + QStringLiteral(" paid=1 lines=3"), *page->bloc()->state().order.orderId + QStringLiteral(" paid=0 lines=0")};
    expected.sort();
    EXPECT_EQ(test::runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(body))), expected);
}

// From the sale screen: the return search finds the seeded sale that was already returned in
// part by its number typed as a scanner burst, one more piece of its first line is returned and
// paid back in cash, the return reaches the server and the sale opened again offers only the
// piece left; then a sale is parked until tomorrow and taken over again from the parked orders.
TEST_F(SaleWalkthrough, TheAdministratorReturnsPartOfASaleAndTakesOverAParkedOrder) {
    const QString tag = QStringLiteral("returns");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    window_.activateWindow();

    // The return search opens in its sheet with the recent sales.
    auto* returns = page->findChild<QAbstractButton*>(QStringLiteral("sale_return_button"));
    ASSERT_NE(returns, nullptr);
    QTest::mouseClick(returns, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() != nullptr; }, 10s)) << "the return search opens";
    auto* search = shown<return_exchange::ReturnExchangePage>();
    ASSERT_TRUE(waitUntil([&] { return !search->bloc()->state().orders.isEmpty(); }, 15s)) << "the seeded sales are there to return";
    shot(tag + QStringLiteral("_search"));
    auto* input = search->searchBar()->field()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("DEMO-1"));
    const auto rowOf = [&](const QString& number) {
        const auto& orders = search->bloc()->state().orders;
        for (int i = 0; i < orders.size(); ++i) {
            if (orders[i].orderNumber == number) return i;
        }
        return -1;
    };
    // The number is part of later ones too (DEMO-10, DEMO-11, ...): the sale that bears it leads.
    ASSERT_TRUE(waitUntil([&] { return search->bloc()->state().search == QStringLiteral("DEMO-1") && rowOf(QStringLiteral("DEMO-1")) == 0; }, 10s))
        << "the partly returned sale leads the list; search " << search->bloc()->state().search.toStdString() << ", row "
        << rowOf(QStringLiteral("DEMO-1")) << " of " << search->bloc()->state().maxOrdersCount;
    // The later numbers page on with PageDown, and PageUp comes back.
    if (search->bloc()->state().maxOrdersCount > search->bloc()->state().limit) {
        QTest::keyClick(search, Qt::Key_PageDown);
        ASSERT_TRUE(waitUntil([&] { return search->bloc()->state().page == 2 && !search->bloc()->state().orders.isEmpty() && rowOf(QStringLiteral("DEMO-1")) < 0; }, 10s));
        shot(tag + QStringLiteral("_second_page"));
        QTest::keyClick(search, Qt::Key_PageUp);
        ASSERT_TRUE(waitUntil([&] { return search->bloc()->state().page == 1 && rowOf(QStringLiteral("DEMO-1")) == 0; }, 10s));
    }
    {
        // The orders are the kit's cards; a sale the server sent down had no queued work here.
        const auto card = static_cast<OrderItemWidget*>(search->list()->itemDelegate())->faceAt(search->list()->model()->index(rowOf(QStringLiteral("DEMO-1")), 0));
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->title, Translator::instance().tr(QStringLiteral("RETURN_EXCHANGE_ORDER_TYPE_SALE")) + QStringLiteral(" #DEMO-1"));
        EXPECT_FALSE(card->hasStrip());
    }
    shot(tag + QStringLiteral("_found"));
    search->list()->setFocus();
    const QString sale = search->bloc()->state().orders[rowOf(QStringLiteral("DEMO-1"))].id.value_or(QString());
    search->list()->setCurrentIndex(search->list()->model()->index(rowOf(QStringLiteral("DEMO-1")), 0));
    QTest::keyClick(search->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() != nullptr; }, 10s)) << "the sale opens with its lines";
    auto* order = shown<return_exchange::ReturnOrderPage>();
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress && order->lines()->model()->rowCount() > 0; }, 10s));
    shot(tag + QStringLiteral("_order"));
    // The first line sold three and one came back already: two are left, one is shown returned,
    // and the sale's cashier stands over the lines.
    const auto listed = [](return_exchange::ReturnOrderPage* page) {
        QList<double> out;
        const auto* model = static_cast<const return_exchange::LineRowsModel*>(page->lines()->model());
        for (int i = 0; i < model->rowCount(); ++i) out.push_back(model->rowAt(i)->quantity);
        return out;
    };
    EXPECT_EQ(listed(order).value(0), 2.0);
    EXPECT_TRUE(listed(order).contains(-1.0));
    EXPECT_TRUE(order->cashierLabel()->text().endsWith(QStringLiteral("Dilnoza Rahimova"))) << order->cashierLabel()->text().toStdString();
    // The two left are chosen with Space.
    order->lines()->setFocus();
    order->lines()->setCurrentIndex(order->lines()->model()->index(0, 0));
    QTest::keyClick(order->lines(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().itemSelection.size() == 1; }, 5s));
    shot(tag + QStringLiteral("_chosen"));
    QTest::keyClick(order, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr && page->bloc()->state().returnItems.size() == 1; }, 10s))
        << "the chosen line goes to the sale's return; search " << (shown<return_exchange::ReturnExchangePage>() != nullptr) << " order "
        << (shown<return_exchange::ReturnOrderPage>() != nullptr) << " items " << page->bloc()->state().returnItems.size() << " selection "
        << (shown<return_exchange::ReturnOrderPage>() ? shown<return_exchange::ReturnOrderPage>()->bloc()->state().itemSelection.size() : -1);
    const QString returned = page->bloc()->state().returnItems.begin()->first;
    const auto returnedNow = [&] {
        const auto& back = page->bloc()->state().returnItems.begin()->second;
        return back.returnedMeasurementValue ? back.returnedMeasurementValue->toDouble() : 0;
    };
    EXPECT_DOUBLE_EQ(returnedNow(), 2.0) << "the two not yet returned";
    ASSERT_TRUE(waitUntil([&] {
        const auto minus = page->findChildren<QAbstractButton*>(QStringLiteral("cart_quantity_down"));
        return std::any_of(minus.begin(), minus.end(), [](const QAbstractButton* b) { return clickable(b); });
    },
                          10s))
        << "the cart shows the returned line with its minus";
    // Only one of them comes back today: the cart's minus takes the other off the return.
    QAbstractButton* fewer = nullptr;
    for (auto* b : page->findChildren<QAbstractButton*>(QStringLiteral("cart_quantity_down"))) {
        if (b->isVisible()) fewer = b;
    }
    ASSERT_NE(fewer, nullptr);
    QTest::mouseClick(fewer, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return returnedNow() == 1.0; }, 10s)) << "one piece to return, not " << returnedNow();
    shot(tag + QStringLiteral("_return_cart"));

    // Paid back in cash from the payment page.
    QWidget* focused = window_.focusWidget() ? window_.focusWidget() : &window_;
    QTest::keyClick(focused, Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return new_sale::SaleScreenFocus::instance().hotkeysEnabled(); })) << "the search field gave the focus up";
    QTest::keyClick(window_.focusWidget() ? window_.focusWidget() : &window_, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "the return opens the payment page";
    auto* payment = shown<payment::MakePaymentPage>();
    ASSERT_TRUE(waitUntil([&] { return !payment->typeTiles().isEmpty(); }, 10s));
    payment::PaymentTypeTile* cash = nullptr;
    for (auto* tile : payment->typeTiles()) {
        auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
        if (name && name->text() == QStringLiteral("Наличные")) cash = tile;
    }
    ASSERT_NE(cash, nullptr);
    QTest::mouseClick(cash, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return payment->payEnabled(); }, 10s)) << "cash covers the return";
    shot(tag + QStringLiteral("_payment"));
    // The drawers as the server holds them before the refund.
    const auto cashOf = [](const Json& balances) {
        double cash = 0;
        for (const auto& b : balances) cash += b.contains("cash_amount") && b["cash_amount"].is_number() ? b["cash_amount"].get<double>() : 0.0;
        return cash;
    };
    QHash<QString, double> cashBefore;
    for (auto it = server_->store().shifts.cbegin(); it != server_->store().shifts.cend(); ++it) cashBefore.insert(it.key(), cashOf(it->balances));
    // The shop asks before each receipt is printed, so the refund's receipt shows first.
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::ask)));
    QPointer<payment::MakePaymentPage> open(payment);
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 30s))
        << "the payment page closes once paid back; flash " << (shown<AppFlashBar>() ? "shown" : "none");
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::SaleReceiptPreviewDialog>() != nullptr; }, 15s)) << "the refund's receipt is offered";
    shot(tag + QStringLiteral("_refund_receipt"));
    QTest::mouseClick(shown<new_sale::SaleReceiptPreviewDialog>()->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().returnItems.isEmpty(); }, 15s)) << "a fresh sale follows the return";
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    const auto returnUploaded = [&] {
        for (const auto& o : server_->store().uploadedOrders) {
            if (text(o, "order_type").compare(QStringLiteral("return"), Qt::CaseInsensitive) != 0) continue;
            for (const auto& item : o.value("order_items", Json::array())) {
                if (text(item, "product_id") == returned) return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(returnUploaded, 60s)) << "the return reaches the server";
    shot(tag + QStringLiteral("_returned"));
    expectTodaysFiguresWithTheRefund(cashOf, cashBefore, returned);
    if (HasFatalFailure()) return;

    // The sale opened again offers the one piece nobody returned yet, whatever copy of it the
    // server sends meanwhile.
    test::runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::ordersDelta, true), 30s);
    window_.activateWindow();
    QTest::mouseClick(returns, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() != nullptr; }, 10s));
    search = shown<return_exchange::ReturnExchangePage>();
    input = search->searchBar()->field()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("DEMO-1"));
    // The return just made bears the sale's number too, and is newer: the sale is the row to open.
    const auto saleRow = [&] {
        const auto& orders = search->bloc()->state().orders;
        for (int i = 0; i < orders.size(); ++i) {
            if (orders[i].id == sale) return i;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return search->bloc()->state().search == QStringLiteral("DEMO-1") && saleRow() >= 0; }, 10s));
    search->list()->setFocus();
    search->list()->setCurrentIndex(search->list()->model()->index(saleRow(), 0));
    QTest::keyClick(search->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() != nullptr; }, 10s));
    order = shown<return_exchange::ReturnOrderPage>();
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress && order->lines()->model()->rowCount() > 0; }, 10s));
    EXPECT_EQ(listed(order).value(0), 1.0) << "one piece of three is left";
    EXPECT_TRUE(listed(order).contains(-2.0));
    shot(tag + QStringLiteral("_order_again"));
    QTest::keyClick(order, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() == nullptr; }, 10s));
    QTest::keyClick(search, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() == nullptr; }, 10s));

    // A sale parked until tomorrow with the park button (its key cap O only names it: the key
    // has no action of its own on the sale screen) and its sheet's first preset.
    const QList<Pick> scans = picks();
    ASSERT_FALSE(scans.isEmpty());
    window_.activateWindow();
    scan(page, scans.first().code);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans.first().productId) != nullptr; }, 10s));
    const QString parkedId = page->bloc()->state().order.orderId.value_or(QString());
    // A 10 % discount on the line with S, as the cashier gives it: the parked order's sheet draws it.
    keyToTheFocusWindow(Qt::Key_Down);
    keyToTheFocusWindow(Qt::Key_S);
    new_sale::ProductDiscountPage* lineDiscount = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (lineDiscount = shown<new_sale::ProductDiscountPage>()) != nullptr; }, 10s)) << "S opens the line's discount";
    QTest::keyClicks(lineDiscount->controls()->field(), QStringLiteral("10"));
    QTest::keyClick(lineDiscount->controls()->field(), Qt::Key_Return);
    const auto lineDiscounted = [&] {
        const auto* line = page->bloc()->state().order.items.find(scans.first().productId);
        return line && line->discountPercent && line->discountPercent->toDouble() == 10;
    };
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductDiscountPage>() == nullptr && lineDiscounted(); }, 10s)) << "the line takes 10 %";
    auto* parkButton = page->findChild<QAbstractButton*>(QStringLiteral("billing_park"));
    ASSERT_NE(parkButton, nullptr);
    QTest::mouseClick(parkButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::CreatePostponeSheet>() != nullptr; }, 10s)) << "the park button opens the parking sheet";
    auto* park = shown<new_sale::CreatePostponeSheet>();
    // The sheet has the room for its calendar: it opens whole inside the sheet.
    auto* parkDate = park->findChild<DateSelectOverlay*>(QStringLiteral("postponeDate"));
    ASSERT_NE(parkDate, nullptr);
    QTest::mouseClick(parkDate->overlay()->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return parkDate->overlay()->isOpen(); }, 5s));
    expectInsideDialog(parkDate->overlay(), park);
    shot(tag + QStringLiteral("_parking_calendar"));
    QTest::keyClick(parkDate->overlay()->field()->input(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !parkDate->overlay()->isOpen(); }, 5s));
    auto* tomorrow = park->findChild<QAbstractButton*>(QStringLiteral("postponePreset"));
    ASSERT_NE(tomorrow, nullptr);
    QTest::mouseClick(tomorrow, Qt::LeftButton);
    shot(tag + QStringLiteral("_parking"));
    QTest::mouseClick(park->findChild<QAbstractButton*>(QStringLiteral("postponeApply")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::CreatePostponeSheet>() == nullptr && page->bloc()->state().order.orderId != parkedId; }, 15s))
        << "the parked sale leaves the screen for a fresh one";
    // The parked receipt goes to the printer without a preview; one shown would be skipped.
    if (auto* parkedReceipt = shown<new_sale::SaleReceiptPreviewDialog>()) QTest::mouseClick(parkedReceipt->skipButton(), Qt::LeftButton);

    // The parked orders: Ctrl+Tab to the parked list, Enter opens it, Ctrl+Enter takes it over.
    auto* parked = openDraftsAndParked(page);
    ASSERT_NE(parked, nullptr);
    if (parked->tab() != 1) QTest::keyClick(parked, Qt::Key_Tab, Qt::ControlModifier);
    const auto parkedRow = [&] {
        const auto& list = parked->bloc()->state().postpones;
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].first == parkedId) return i;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return parked->tab() == 1 && parkedRow() >= 0; }, 15s)) << "the parked sale is listed";
    {
        // The parked sale's row is the kit's card with the blue dot of an active parked order; a
        // parked sale has no queued work, so no strip.
        const auto card = static_cast<OrderItemWidget*>(parked->list()->itemDelegate())->faceAt(parked->list()->model()->index(parkedRow(), 0));
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(card->parkDot, QColor(0x1F, 0x78, 0xFF));
        EXPECT_TRUE(card->title.startsWith(Translator::instance().tr(QStringLiteral("DRAFT_POSTPONE_POSTPONE")) + QStringLiteral(" #"))) << card->title.toStdString();
        EXPECT_FALSE(card->hasStrip());
    }
    shot(tag + QStringLiteral("_parked_list"));
    parked->list()->setFocus();
    parked->list()->setCurrentIndex(parked->list()->model()->index(parkedRow(), 0));
    QTest::keyClick(parked->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { auto* one = shown<draft_postpone::SingleDraftPostponePage>(); return one && one->canComplete(); }, 10s))
        << "the parked sale opens and may be taken over";
    {
        // The line is drawn with its discount: the tag's percent and the full price struck through.
        auto* one = shown<draft_postpone::SingleDraftPostponePage>();
        const QAbstractItemModel* rows = one->lines()->model();
        ASSERT_GE(rows->rowCount(), 1);
        const QModelIndex row = rows->index(0, 0);
        EXPECT_EQ(row.data(return_exchange::LineRowsModel::DiscountRole).toString(),
                  Translator::instance().tr(QStringLiteral("SHARED_MANUAL_DISCOUNT_PERCENT"), {}, {{QStringLiteral("percent"), QStringLiteral("10")}}));
        EXPECT_FALSE(row.data(return_exchange::LineRowsModel::FullPriceRole).toString().isEmpty()) << "the full price struck through";
        EXPECT_NE(row.data(return_exchange::LineRowsModel::FullPriceRole).toString(), row.data(return_exchange::LineRowsModel::PriceRole).toString());
        EXPECT_GT(one->lines()->visualRect(row).height(), 80) << "the row has room for the tag's line";
    }
    shot(tag + QStringLiteral("_parked_order"));
    QTest::keyClick(shown<draft_postpone::SingleDraftPostponePage>(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() == nullptr && page->bloc()->state().order.orderId == parkedId; }, 15s))
        << "the parked sale is back on the screen";
    EXPECT_NE(page->bloc()->state().order.items.find(scans.first().productId), nullptr);
    shot(tag + QStringLiteral("_taken_over"));
}

TEST_F(SaleWalkthrough, TheAdministratorScansThreeProductsAndPaysInCash) {
    sell(QStringLiteral("sale"), {});
}

// Paid through the payment service: the Tovix Pay tile, its dialog with the invoice's QR code,
// and the customer's wallet code read by the scanner; the paid order takes the place of the
// unpaid copy that registered it for its invoice.
// A long read of the sales history on the read connection while the sale is paid: the payment
// and the outbound queue's sending of the sale go on beside it.
TEST_F(SaleWalkthrough, ASaleIsPaidAndSentWhileALongHistoryReadRuns) {
    sell(QStringLiteral("history_read"), {.historyReading = true});
}

TEST_F(SaleWalkthrough, TheAdministratorTakesTheSaleByTheCustomersWalletCode) {
    sell(QStringLiteral("qr"), {.payByQr = true});
    EXPECT_TRUE(test::runTask(getIt().get<TovixSqliteDatabase>()->run([](sql::Session& s) {
        return TovixPayPendingPaymentTable::select(s).isEmpty();
    }))) << "the paid order's pending payment is cleared";
}

// A laptop's or a small till's screen: the pages are laid out 1390 wide and drawn scaled down,
// and the keys, the focus and the dialogs still work the same; here the cashier pays half in
// cash and half by card from the keyboard.
TEST_F(SaleWalkthrough, TheSameSaleOnAScreenNarrowerThanThePagesAreLaidOutFor) {
    window_.resize(1366, 768);
    sell(QStringLiteral("small"), {.splitByKeys = true});
}

// The server goes away once the shift is open: the cashier sells and pays as usual, and the
// sale reaches the server once, when it is back.
TEST_F(SaleWalkthrough, ASaleMadeWhileTheServerIsAwayIsPaidOnThePagesAndUploadedOnceItIsBack) {
    sell(QStringLiteral("away"), {.serverAway = true});
}

// The grocery mode from the side navigation: three scanner bursts (one a weighed product's scale
// barcode) into the first cheque, the line sheet, the cheque discount, client and action pages,
// a second cheque, and the first one paid in cash on the payment page with its receipt shown.
TEST_F(SaleWalkthrough, AGrocerySaleFromScanToPaidReceipt) {
    const QString tag = QStringLiteral("grocery");
    for (auto& a : server_->store().applications) {
        if (text(a, "id") == sale::kScalesApplicationId) a["app_company_status"] = 1;
    }
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s))
        << "the grocery module is the page's body";
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr; }, 15s)) << "a first cheque opens";
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().favoritesLoaded; }, 15s));
    const QString chequeId = module->bloc()->state().activeCheque()->chequeId;
    shot(tag + QStringLiteral("_empty_cheque"));

    // The favourite category's tile counts the products the server files in it, right after the
    // first download, and tapping it lists that many.
    auto* tiles = module->productsPart()->model();
    const auto categoryRow = [&] {
        for (int i = 0; i < tiles->rowCount(); ++i) {
            if (tiles->tile(i).kind == grocery::ProductTile::category) return i;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return categoryRow() >= 0; }, 15s)) << "the demo company's favourites hold a category";
    const grocery::GroceryCategoryEntity category = tiles->tile(categoryRow()).group;
    qint64 filed = 0;
    for (const auto& p : server_->store().products) filed += text(p, "category_id") == category.id ? 1 : 0;
    ASSERT_GT(filed, 0);
    EXPECT_EQ(category.productCount, filed) << "the tile of " << category.name.toStdString();
    auto* grid = module->productsPart()->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(tiles->index(categoryRow(), 0)).center());
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().categoryProductsStatus == SubmissionStatus::success; }, 10s));
    EXPECT_EQ(tiles->rowCount(), filed) << "the products the tile opens";
    shot(tag + QStringLiteral("_category"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !module->bloc()->state().selectedFavoriteCategory; }, 3s)) << "Escape goes back to the favourites";

    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QList<Pick> scans = picks();
    ASSERT_EQ(scans.size(), 3);
    const auto lineOf = [&](const QString& productId) -> const sale::SaleOrderItemEntity* {
        const auto* cheque = module->bloc()->state().activeCheque();
        if (!cheque) return nullptr;
        for (const auto& l : cheque->items) {
            if (grocery::productIdOf(l) == productId) return &l;
        }
        return nullptr;
    };
    module->searchField()->setFocus();
    for (const auto& pick : scans) {
        scan(page, pick.code);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto* l = lineOf(pick.productId);
                return l && l->measurementValue && std::abs(l->measurementValue->toDouble() - pick.quantity) < 1e-9;
            },
            10s))
            << "the burst of " << pick.code.toStdString() << " gives its line";
    }
    shot(tag + QStringLiteral("_scanned"));

    // The first line's sheet: its quantity keyed to 2 on the keypad's keys.
    auto* list = module->cart()->list();
    int firstRow = -1;
    const auto& rows = module->cart()->model()->rows();
    for (int i = 0; i < rows.size() && firstRow < 0; ++i) {
        if (grocery::productIdOf(rows[i].line) == scans[0].productId) firstRow = i;
    }
    ASSERT_GE(firstRow, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(firstRow, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return shown<grocery::GroceryCartItemActionSheet>() != nullptr; }, 5s)) << "the line sheet opens";
    auto* sheet = shown<grocery::GroceryCartItemActionSheet>();
    // The title starts with the product's picture (the placeholder: the demo's products have none).
    auto* picture = sheet->findChild<catalog::ProductImageContainer*>(QStringLiteral("groceryItemSheetPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->size(), QSize(56, 56));
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_2);
    shot(tag + QStringLiteral("_line_sheet"));
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return lineOf(scans[0].productId) && lineOf(scans[0].productId)->measurementValue->toDouble() == 2; }, 10s));

    // The cheque discount, client and action pages beside the cart.
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::chequeDiscount);
    QTest::keyClicks(module->discountSection()->field(), QStringLiteral("5"));
    shot(tag + QStringLiteral("_cheque_discount"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque()->discountType == grocery::DiscountType::percent; }, 10s));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("grocery_client_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::client);
    // The name may hold letters a test keyboard cannot type: it is put into the field as typed text.
    module->clientSection()->field()->setText(text(server_->store().customers.first(), "first_name").left(3));
    ASSERT_TRUE(waitUntil([&] { return !module->bloc()->state().clientSearchResults.isEmpty(); }, 10s));
    shot(tag + QStringLiteral("_client"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::actionMenu);
    shot(tag + QStringLiteral("_action_menu"));
    // Its lower rows: the cash-box tiles, the checkout-scale switch and the receipt print mode.
    auto* menuScroll = module->actionMenuPage()->findChild<QScrollArea*>();
    ASSERT_NE(menuScroll, nullptr);
    menuScroll->verticalScrollBar()->setValue(menuScroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(module->actionMenuPage()->cashBoxRow()->isVisibleTo(module->actionMenuPage())) << "the administrator's finances are on";
    EXPECT_NE(module->actionMenuPage()->scaleRow(), nullptr);
    EXPECT_NE(module->actionMenuPage()->printModeRow(), nullptr);
    shot(tag + QStringLiteral("_action_menu_settings"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::products);
    // Escape, where the keyboard's keys go, leaves the menu as its close button does.
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::actionMenu);
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return module->leftPage() == grocery::GrocerySaleModule::products; }, 3s)) << "Escape closes the action menu";

    // The favourites editor from the grid's edit cell, its search page in place of the cart; a
    // result dropped on a free cell joins the favourites when applied.
    auto* favoritesGrid = module->productsPart()->grid();
    const int favoriteCount = int(module->bloc()->state().favorites.size());
    ASSERT_GT(favoriteCount, 0) << "the demo company has favourites";
    const int editCell = module->productsPart()->model()->rowCount() - 1;
    QTest::mouseClick(favoritesGrid->viewport(), Qt::LeftButton, {}, favoritesGrid->visualRect(favoritesGrid->model()->index(editCell, 0)).center());
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::favoritesEditor);
    ASSERT_TRUE(waitUntil([&] { return module->bookmarkEdit()->state().favorites.size() == favoriteCount; }, 5s));
    const QString searched = lineOf(scans[1].productId)->product->name.value_or(QString()).left(4);
    for (const QChar c : searched) module->bookmarksSearch()->onScreenKey(QString(c));
    auto* results = module->bookmarksSearch()->results();
    ASSERT_TRUE(waitUntil([&] { return results->tiles()->rowCount() > 0; }, 10s)) << "the search page finds " << searched.toStdString();
    int addable = -1;
    for (int i = 0; i < results->tiles()->rowCount() && addable < 0; ++i) {
        if (results->tiles()->tile(i).badge == grocery::ProductTile::plusBadge) addable = i;
    }
    shot(tag + QStringLiteral("_favorites_search"));
    auto* editorGrid = module->bookmarksEditor()->grid();
    if (addable >= 0) {
        grocery::BookmarkDragMime mime({results->tiles()->tile(addable).item, addable, true});
        ASSERT_TRUE(test::dropOnView(editorGrid, test::rowCentre(editorGrid, favoriteCount + 3), &mime));
        ASSERT_TRUE(waitUntil([&] { return module->bookmarkEdit()->state().favorites.size() == favoriteCount + 1; }, 5s));
    }
    shot(tag + QStringLiteral("_favorites_editor"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryFavoritesApply")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), grocery::GrocerySaleModule::products);
    const int expected = favoriteCount + (addable >= 0 ? 1 : 0);
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().favorites.size() == expected; }, 15s)) << "applied to the favourites";
    module->searchField()->setFocus();

    // A second cheque beside the first, then back to the first to pay it.
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryAddCheque")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().cheques.size() == 2; }, 10s));
    shot(tag + QStringLiteral("_second_cheque"));
    module->cart()->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque()->chequeId == chequeId; }, 10s));

    // The switch's last option, the mixed payment, opens the payment page without a chosen type.
    auto* types = module->cart()->paymentSwitch();
    ASSERT_NE(types, nullptr) << "the quick payment types";
    QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() * (2 * types->count() - 1) / (2 * types->count()), types->height() / 2));
    QPointer<payment::MakePaymentPage> payment;
    ASSERT_NO_FATAL_FAILURE(chooseCashOnThePaymentPage(payment));
    shot(tag + QStringLiteral("_payment_page"));
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::ask)));
    QPointer<payment::MakePaymentPage> open(payment);
    ASSERT_TRUE(payment);
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 30s)) << "the payment page closes once paid";
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::SaleReceiptPreviewDialog>() != nullptr; }, 15s)) << "the receipt is offered for printing";
    auto* preview = shown<new_sale::SaleReceiptPreviewDialog>();
    ASSERT_TRUE(waitUntil([&] { return preview->printButton()->isVisible() && preview->previewKind() == QLatin1String("pages"); }, 15s));
    shot(tag + QStringLiteral("_receipt_preview"));
    QTest::mouseClick(preview->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const auto& cheques = module->bloc()->state().cheques;
        return std::none_of(cheques.begin(), cheques.end(), [&](const auto& c) { return c.chequeId == chequeId; });
    },
                          15s))
        << "the paid cheque's tab closes";
    shot(tag + QStringLiteral("_after_payment"));
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    ASSERT_TRUE(waitUntil([&] { return uploaded(chequeId); }, 60s)) << "the paid cheque reaches the server";
}

// The pay button pays the cheque in the chosen type; the scan right after it reaches the search
// field once (the window may be left without the activation once the receipt's dialog is gone),
// so the product joins the new cheque once instead of a doubled code being looked up.
TEST_F(SaleWalkthrough, TheFirstScanAfterAQuickPaymentAddsItsProductOnce) {
    const QString tag = QStringLiteral("grocery_quick");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr; }, 15s));
    const QList<Pick> scans = picks();
    ASSERT_GE(scans.size(), 2);
    const auto quantityOf = [&](const QString& productId) {
        const auto* cheque = module->bloc()->state().activeCheque();
        double q = 0;
        if (!cheque) return q;
        for (const auto& l : cheque->items) {
            if (grocery::productIdOf(l) == productId && l.measurementValue) q += l.measurementValue->toDouble();
        }
        return q;
    };
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    module->searchField()->setFocus();
    scan(page, scans[0].code);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(scans[0].productId) == 1; }, 10s));
    const QString paid = module->bloc()->state().activeCheque()->chequeId;
    shot(tag + QStringLiteral("_scanned"));

    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::ask)));
    QTest::mouseClick(module->cart()->payButton(), Qt::LeftButton);
    // Paid at once in the chosen type, or on the payment page when the type needs it.
    const auto finished = [&] {
        const auto& cheques = module->bloc()->state().cheques;
        return std::none_of(cheques.begin(), cheques.end(), [&](const auto& c) { return c.chequeId == paid; });
    };
    ASSERT_TRUE(waitUntil([&] { return finished() || shown<payment::MakePaymentPage>() || shown<new_sale::SaleReceiptPreviewDialog>(); }, 20s));
    if (auto* payment = shown<payment::MakePaymentPage>()) {
        QPointer<payment::MakePaymentPage> open(payment);
        // A quick payment's page pays by itself once the cash box answers; another waits for its button.
        if (!open->isQuickPay()) {
            ASSERT_TRUE(waitUntil([&] { return open && open->payEnabled(); }, 10s));
            QTest::mouseClick(open->payButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 30s));
    }
    if (waitUntil([&] { return shown<new_sale::SaleReceiptPreviewDialog>() != nullptr || finished(); }, 15s) && shown<new_sale::SaleReceiptPreviewDialog>()) {
        shot(tag + QStringLiteral("_receipt_offer"));
        QTest::mouseClick(shown<new_sale::SaleReceiptPreviewDialog>()->skipButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil(finished, 15s)) << "the paid cheque's tab closes";
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr; }, 10s));
    shot(tag + QStringLiteral("_paid"));

    // The next scan, into whatever the window's focus is now (in a narrow window, the view
    // that draws the scaled pages).
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
    QTest::keyClicks(focused, scans[1].code);
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(scans[1].productId) > 0; }, 10s)) << "the scan finds its product";
    // A while for the code to arrive a second time, which it must not.
    pumpEvents(300ms);
    EXPECT_EQ(quantityOf(scans[1].productId), 1) << "the code arrived once";
    EXPECT_TRUE(module->searchField()->text().isEmpty()) << module->searchField()->text().toStdString();
    EXPECT_FALSE(shown<AppFlashBar>() && shown<AppFlashBar>()->type() == FlashBarType::error) << shown<AppFlashBar>()->message().toStdString();
    shot(tag + QStringLiteral("_next_scan"));
}


// The payment page's keys as a keyboard sends them, to the window that has the keyboard focus:
// F1 takes cash for the whole amount, L pays, and nothing of the key that paid reaches the next
// sale; its first scan adds its product once.
TEST_F(SaleWalkthrough, TheKeyThatPaysIsNotTypedIntoTheNextSale) {
    const QString tag = QStringLiteral("pay_key");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const QString orderId = *page->bloc()->state().order.orderId;
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QList<Pick> scans = picks();
    ASSERT_GE(scans.size(), 1);
    // With no window active (the payment sheet just closed, no window manager) an X server
    // hands the keys to the window under the pointer: the main window.
    const auto press = [&](Qt::Key key) { keyToTheFocusWindow(key); };
    // A scanner's keys come as one burst, handled one after another as the keys read at once
    // from the X queue are. A window's key click runs the event loop after each key: on a loaded
    // machine the repaints in between leave the pauses by which a person's typing is told apart.
    const auto keyboardWidget = [&]() -> QWidget* {
        QWindow* target = keyWindow();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == target) return top->focusWidget() ? top->focusWidget() : top;
        }
        return &window_;
    };
    const auto scanByKeys = [&](const QString& code) {
        for (const QChar c : code) QTest::keyClick(keyboardWidget(), Qt::Key(Qt::Key_0 + c.digitValue()));
        QTest::keyClick(keyboardWidget(), Qt::Key_Return);
    };
    ASSERT_NO_FATAL_FAILURE(scanByKeys(scans[0].code));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans[0].productId) != nullptr; }, 10s));

    QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s));
    QPointer<payment::MakePaymentPage> payment(shown<payment::MakePaymentPage>());
    // Ready for keys once the sheet has handed them to its page (a window manager's activation,
    // or the scaled view's, is an event of its own after the sheet shows).
    ASSERT_TRUE(waitUntil([&] { return payment && !payment->typeTiles().isEmpty() && payment->window()->focusWidget() != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_F1));
    ASSERT_TRUE(waitUntil([&] { return payment && payment->payEnabled(); }, 10s)) << "F1 takes cash for the whole amount";
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_L));
    ASSERT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 30s)) << "L pays";
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().order.orderId != orderId; }, 15s));
    // Time for a key that leaked to reach the next sale's search.
    pumpEvents(300ms);
    shot(tag + QStringLiteral("_after_payment"));
    auto* products = page->findChild<new_sale::ProductSearchField*>();
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->input()->text(), QString()) << "the key that paid is not typed into the search";
    EXPECT_EQ(shown<payment::MakePaymentPage>(), nullptr) << "nor does it open the payment page again";

    ASSERT_NO_FATAL_FAILURE(scanByKeys(scans[0].code));
    const auto quantity = [&] {
        const auto* line = page->bloc()->state().order.items.find(scans[0].productId);
        return line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    };
    ASSERT_TRUE(waitUntil([&] { return quantity() > 0; }, 10s)) << "the next scan finds its product; search " << products->input()->text().toStdString();
    // A while for the code to arrive a second time, which it must not.
    pumpEvents(300ms);
    EXPECT_EQ(quantity(), 1);
}

// Two users on one till and one shift: the administrator opens the shift of the first cash box,
// sells and signs out; the cashier, whom the service binds to no cash box, joins that open shift
// from the sale screen's gate and sells in it. The shift stays the one opened, the server lists
// the till once among its devices and holds both sales in it.
TEST_F(SaleWalkthrough, TheCashierJoinsTheShiftTheAdministratorOpenedAndSellsInIt) {
    const QList<Pick> scans = picks();
    ASSERT_FALSE(scans.isEmpty());
    // One product scanned and paid in cash by the keys (F1, then L); the paid order's id.
    const auto sellOne = [&](new_sale::NewSalePage* page, const QString& tag) -> QString {
        window_.activateWindow();
        const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
        scan(page, scans.first().code);
        if (!waitUntil([&] { return page->bloc()->state().order.items.find(scans.first().productId) != nullptr; }, 10s)) return {};
        shot(tag + QStringLiteral("_scanned"));
        QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
        QPointer<payment::MakePaymentPage> payment;
        const bool ready = waitUntil(
            [&] {
                payment = shown<payment::MakePaymentPage>();
                return payment && !payment->typeTiles().isEmpty() && payment->window()->focusWidget() != nullptr;
            },
            10s);
        if (!ready) return {};
        press(Qt::Key_F1);
        if (!waitUntil([&] { return payment && payment->payEnabled(); }, 10s)) return {};
        press(Qt::Key_L);
        if (!waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 30s)) return {};
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
        if (!waitUntil([&] { return uploaded(orderId); }, 60s)) return {};
        shot(tag + QStringLiteral("_paid"));
        return orderId;
    };
    const auto soldIn = [&](const QString& orderId) { return text(uploadsOf(orderId).value(0), "cashbox_history_id"); };

    const QString tag = QStringLiteral("shared_shift");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag + QStringLiteral("_admin"));
    if (HasFatalFailure()) return;
    firstDownload(tag + QStringLiteral("_admin"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_admin"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    const QString cashboxId = page->bloc()->state().user.currentCashboxId;
    ASSERT_TRUE(server_->store().shifts.contains(cashboxId));
    const QString historyId = server_->store().shifts.value(cashboxId).historyId;
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    const QString first = sellOne(page, tag + QStringLiteral("_admin"));
    ASSERT_FALSE(first.isEmpty()) << "the administrator's sale is paid and reaches the server";
    EXPECT_EQ(soldIn(first), historyId);
    signOut(tag + QStringLiteral("_admin"));
    if (HasFatalFailure()) return;

    signIn(QStringLiteral("902223344"), QStringLiteral("kassa1234"), tag + QStringLiteral("_cashier"));
    if (HasFatalFailure()) return;
    firstDownload(tag + QStringLiteral("_cashier"));
    if (HasFatalFailure()) return;
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_NEW_SALE"), routes::newSale);
    ASSERT_TRUE(waitUntil([&] { return (page = shown<new_sale::NewSalePage>()) != nullptr; }, 5s));
    using View = new_sale::NewSalePage::View;
    ASSERT_TRUE(waitUntil([&] { return page->view() == View::gate; }, 20s)) << "the cashier has no cash box yet: " << page->lastGateReason().toStdString();
    auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
    ASSERT_NO_FATAL_FAILURE(chooseFirstCashbox(gate));
    ASSERT_EQ(gate->selectedCashboxId(), cashboxId) << "the administrator's cash box";
    ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
    EXPECT_EQ(gate->leftPane()->title()->text(), tovix::tr(QStringLiteral("OPEN_CASHBOX_STATUS_OPEN")));
    EXPECT_TRUE(gate->actionLabel()->text().startsWith(tovix::tr(QStringLiteral("OPEN_CASHBOX_CONNECT"))));
    shot(tag + QStringLiteral("_cashier_gate"));
    QTest::mouseClick(gate->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->lastGateReason() == QStringLiteral("ready"); }, 30s)) << page->lastGateReason().toStdString();
    ASSERT_TRUE(waitUntil([&] { return page->view() == View::body && page->bloc()->state().order.orderId.has_value(); }, 30s))
        << loading(page->bloc()->state());
    shot(tag + QStringLiteral("_cashier_joined"));
    EXPECT_EQ(server_->store().shifts.value(cashboxId).historyId, historyId) << "joined the open shift, no new one";
    EXPECT_EQ(server_->store().shifts.value(cashboxId).devices.size(), 1u) << "the till is listed once";
    const QString second = sellOne(page, tag + QStringLiteral("_cashier"));
    ASSERT_FALSE(second.isEmpty()) << "the cashier's sale is paid and reaches the server";
    EXPECT_EQ(soldIn(second), historyId) << "sold in the shift the administrator opened";
    EXPECT_EQ(uploadsOf(first).size(), 1);
    EXPECT_EQ(uploadsOf(second).size(), 1);
    signOut(tag + QStringLiteral("_cashier"));
}

// The sale screen's own keys as the strip shows them, from the keyboard a cashier has: scanner
// bursts and keys through the window's queue. Scan, scan, L opens the payment (B goes back);
// the letters after a scan are hotkeys, never text in the search; "/" and a name typed at a
// person's pace open the list of hits, Down marks the first and Return adds it; scan, F1 pays
// it all in cash.
TEST_F(SaleWalkthrough, ScanScanLPaysAndScanF1TakesCash) {
    const QString tag = QStringLiteral("sale_keys");
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
    if (HasFatalFailure()) return;
    firstDownload(tag);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QList<Pick> scans = picks();
    ASSERT_GE(scans.size(), 2);
    const auto scanByKeys = [&](const QString& code) { scanThroughTheKeyboard(code); };
    const auto personPresses = [&](Qt::Key key, const QString& text = {}) { pressAsAPerson(key, text); };
    auto* search = page->findChild<new_sale::ProductSearchField*>();
    ASSERT_NE(search, nullptr);
    const auto lines = [&] { return page->bloc()->state().order.items.size(); };
    EXPECT_FALSE(search->input()->hasFocus()) << "the sale opens with the page's keys, not the caret in the search";

    ASSERT_NO_FATAL_FAILURE(scanByKeys(scans[0].code));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans[0].productId) != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(scanByKeys(scans[1].code));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans[1].productId) != nullptr; }, 10s));
    // The cashier's hand from the scanner to the keys.
    pumpEvents(200ms);
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_L, QStringLiteral("l")));
    ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 10s)) << "scan, scan, L opens the payment";
    EXPECT_EQ(search->input()->text(), QString()) << "the L is not typed into the search";
    QPointer<payment::MakePaymentPage> payment(shown<payment::MakePaymentPage>());
    ASSERT_TRUE(waitUntil([&] { return payment && !payment->typeTiles().isEmpty() && payment->window()->focusWidget() != nullptr; }, 10s));
    shot(tag + QStringLiteral("_payment_by_l"));
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_B, QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 10s)) << "B goes back to the sale";
    ASSERT_EQ(lines(), 2u) << "nothing paid";

    // A name typed after "/": the list of hits, Down marks the first, Return adds it.
    const auto* first = page->bloc()->state().order.items.find(scans[0].productId);
    ASSERT_TRUE(first && first->product && first->product->name);
    const QString word = first->product->name->left(3);
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_Slash, QStringLiteral("/")));
    ASSERT_TRUE(waitUntil([&] { return search->input()->hasFocus(); }, 5s)) << keyboardFocusName();
    for (const QChar c : word) ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_unknown, QString(c)));
    QPointer<new_sale::ProductSearchDialog> hits;
    // A person waits until the list shows the hits of the whole word.
    ASSERT_TRUE(waitUntil(
        [&] {
            hits = shown<new_sale::ProductSearchDialog>();
            return hits && hits->field()->text() == word && !hits->rows().isEmpty() &&
                   hits->bloc()->state().getProductsStatus != SubmissionStatus::inProgress;
        },
        20s))
        << "the list of hits for \"" << word.toStdString() << "\": "
        << (hits ? "its field reads \"" + hits->field()->text().toStdString() + "\", " + std::to_string(hits->rows().size()) + " rows"
                 : "not open, the search reads \"" + search->input()->text().toStdString() + "\"");
    // The list asks for the whole word only after its typing pause; a person reads until it has.
    ASSERT_TRUE(waitUntil([&] { return hits && hits->answersTyped() && hits->isActiveWindow() && hits->field()->hasFocus(); }, 10s))
        << "the hits answer the whole word \"" << word.toStdString() << "\" and have the keys; they are at " << keyboardFocusName();
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_Down));
    ASSERT_TRUE(hits && hits->marked() == 0) << "Down marks the first hit";
    shot(tag + QStringLiteral("_hit_marked"));
    const QString hitId = hits->rows().first()->product().id.value_or(QString());
    const auto quantity = [&](const QString& id) {
        const auto* line = page->bloc()->state().order.items.find(id);
        return line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    };
    const double before = quantity(hitId);
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_Return));
    ASSERT_TRUE(waitUntil([&] { return quantity(hitId) == before + 1; }, 10s))
        << "Return adds the marked hit: " << quantity(hitId) << " after " << before << ", " << lines() << " lines, the search reads \""
        << search->input()->text().toStdString() << "\", the list " << (hits ? "open" : "closed") << ", keys at " << keyboardFocusName();
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductSearchDialog>() == nullptr; }, 5s));

    // Scan, F1: all in cash, the sale is paid and the next one opens.
    const QString orderId = *page->bloc()->state().order.orderId;
    ASSERT_NO_FATAL_FAILURE(scanByKeys(scans[1].code));
    ASSERT_TRUE(waitUntil([&] { return quantity(scans[1].productId) == 2; }, 10s));
    // The cashier's hand from the scanner to F1.
    pumpEvents(200ms);
    ASSERT_NO_FATAL_FAILURE(personPresses(Qt::Key_F1));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().order.orderId != orderId; }, 30s))
        << "scan, F1 pays in cash";
    EXPECT_EQ(search->input()->text(), QString());
    shot(tag + QStringLiteral("_paid_by_f1"));
}

// Words typed into the product search with a line of the cart marked, at a person's paces and
// in both alphabets: every letter is the search's, whether the list of hits has opened yet or
// not. The cart, its marked line and the page stay as they were: "xd" removes no line, "Ko" parks
// nothing, "al" opens no payment. A word typed right after "/" keeps its first letter.
TEST_F(SaleWalkthrough, WordsTypedIntoTheSearchNeverActOnTheCart) {
    const QString tag = QStringLiteral("sale_typing");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QList<Pick> scans = picks();
    ASSERT_GE(scans.size(), 2);
    ASSERT_NO_FATAL_FAILURE(scanThroughTheKeyboard(scans[0].code));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans[0].productId) != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(scanThroughTheKeyboard(scans[1].code));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(scans[1].productId) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return cartShows(page, {scans[0].productId, scans[1].productId}); }, 10s))
        << "the lines are drawn and no field has the keys; they are at " << keyboardFocusName();
    auto* cart = page->findChild<new_sale::SaleLeftPanel*>();
    auto* search = page->findChild<new_sale::ProductSearchField*>();
    ASSERT_TRUE(cart && search);
    ASSERT_NO_FATAL_FAILURE(pressAsAPerson(Qt::Key_Down));
    ASSERT_EQ(cart->selectedIndex(), 0) << "Down marks the first line";
    const auto cartBefore = page->bloc()->state().order.items;

    const struct {
        const char* word;
        std::chrono::milliseconds pace;
        std::chrono::milliseconds afterSlash;
    } words[] = {
        {"xd", 120ms, 150ms},
        {"xd", 60ms, 150ms},
        {"Ko", 80ms, 150ms},
        {"Ko", 70ms, 150ms},
        {"al", 200ms, 150ms},
        {"Lactel", 100ms, 150ms},
        {"кефир", 150ms, 150ms},
        {"Fairy", 90ms, 30ms},
        {"молоко", 110ms, 30ms},
    };
    for (const auto& w : words) {
        const QString word = QString::fromUtf8(w.word);
        SCOPED_TRACE(w.word);
        ASSERT_NO_FATAL_FAILURE(pressAsAPerson(Qt::Key_Slash, QStringLiteral("/"), w.afterSlash));
        ASSERT_NO_FATAL_FAILURE(typeAsAPerson(word, w.pace));
        QPointer<new_sale::ProductSearchDialog> hits;
        EXPECT_TRUE(waitUntil(
            [&] {
                hits = shown<new_sale::ProductSearchDialog>();
                return hits && hits->field()->text() == word;
            },
            10s))
            << "the list of hits holds the whole word: "
            << (hits ? "it reads \"" + hits->field()->text().toStdString() + "\"" : "the search reads \"" + search->input()->text().toStdString() + "\"");
        EXPECT_EQ(page->bloc()->state().order.items, cartBefore) << "the cart is as it was";
        EXPECT_EQ(cart->selectedIndex(), 0) << "its marked line too";
        EXPECT_EQ(shown<payment::MakePaymentPage>(), nullptr) << "no payment opened";
        EXPECT_EQ(shown<new_sale::CreatePostponeSheet>(), nullptr) << "no sale parked";
        shot(tag + QStringLiteral("_") + QString::fromLatin1(QByteArray(w.word).toHex().left(8)));
        // Escape once the list has the keys, as a person who sees the cursor in its field.
        EXPECT_TRUE(waitUntil([&] { return hits && keyboardTarget() == hits->field(); }, 10s))
            << "the list takes the keys; they are at " << keyboardFocusName() << " in "
            << (keyWindow() ? keyWindow()->objectName().toStdString() + " " + keyWindow()->metaObject()->className() : std::string("no window"));
        ASSERT_NO_FATAL_FAILURE(pressAsAPerson(Qt::Key_Escape));
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ProductSearchDialog>() == nullptr; }, 5s)) << "Escape closes the list";
        EXPECT_EQ(search->input()->text(), QString()) << "and empties the search";
        EXPECT_EQ(openOverlays(), 0) << "nothing else opened over the sale";
    }
    EXPECT_EQ(page->bloc()->state().order.items, cartBefore);
    // The keys are the page's again: D removes the marked line.
    ASSERT_NO_FATAL_FAILURE(pressAsAPerson(Qt::Key_D, QStringLiteral("d")));
    EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == cartBefore.size() - 1; }, 10s)) << "D after Escape removes the line";
}

}  // namespace
}  // namespace tovix::app
