// Marked goods as a shop with the fiscal module sells them, on the real pages: a marked product
// scanned on the sale screen asks its marking codes, read as a scanner sends them (capitals with
// their Shift, a GS1 group separator as Ctrl+]); another product's code, a product's barcode and
// a code already in the cart are refused with words, a pack's code with its separator is taken
// without it; the dialog closed with the mouse gives the page its keys back; the codes reach the
// order's upload and the fiscal receipt as kept; the return asks them back, scanned from the pack;
// the quick sale asks them too and its line sheet's M edits them.

#include "walkthrough_fixture.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "core/shared_ui/switches/switches.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::jsonText;
using walkthrough::ShellWalkthrough;

class MarkedGoodsWalkthrough : public ShellWalkthrough {
protected:
    struct Marked {
        QString id;
        QString barcode;
    };
    // Marked piece products with a barcode and at least `stock` of them in every shop.
    QList<Marked> markedProducts(int count, double stock) {
        QList<Marked> out;
        for (const Json& p : server_->store().products) {
            if (out.size() == count) break;
            if (!p.value("is_marked", false) || p.value("is_scalable", false) || jsonText(p, "barcode").isEmpty()) continue;
            bool stocked = true;
            for (const Json& st : p.value("stocks", Json::array())) stocked = stocked && st.value("total_measurement_value", 0.0) >= stock;
            if (stocked) out.push_back({jsonText(p, "id"), jsonText(p, "barcode")});
        }
        return out;
    }
    // A marking code of the product: "01", its GTIN, "21" and a serial of 13 characters.
    static QString codeOf(const Marked& product, const QString& serial) {
        return QStringLiteral("01") + product.barcode.rightJustified(14, QLatin1Char('0')) + QStringLiteral("21") + serial;
    }

    // What a scanner types, key by key through the window system: a capital with its Shift, a
    // group separator as Ctrl+], then Return.
    void scannerBurst(const QString& code) {
        for (const QChar c : code) {
            if (c == QChar(0x1D)) {
                keyToTheFocusWindow(Qt::Key_BracketRight, Qt::ControlModifier, QString(c));
            } else if (c.isUpper()) {
                keyToTheFocusWindow(Qt::Key(Qt::Key_A + (c.unicode() - 'A')), Qt::ShiftModifier, QString(c));
            } else if (c.isLower()) {
                keyToTheFocusWindow(Qt::Key(Qt::Key_A + (c.unicode() - 'a')), Qt::NoModifier, QString(c));
            } else {
                keyToTheFocusWindow(Qt::Key(QTest::asciiToKey(char(c.unicode()))), Qt::NoModifier, QString(c));
            }
        }
        keyToTheFocusWindow(Qt::Key_Return);
    }

    // The marking-code dialog shown, once its field has the keys.
    template <class D>
    D* markingDialog() {
        auto* d = shown<D>();
        return d && d->input()->hasFocus() ? d : nullptr;
    }
    // The flash messages on show over the dialog: the window's, which the dialog lies in.
    static QList<AppFlashBar*> flashesOver(QWidget* dialog) {
        QList<AppFlashBar*> out;
        for (auto* bar : dialog->window()->findChildren<AppFlashBar*>()) {
            if (bar->isVisible()) out << bar;
        }
        return out;
    }
    static QString lastFlash(QWidget* over) {
        const auto flashes = flashesOver(over);
        return flashes.isEmpty() ? QString() : flashes.last()->message();
    }
    // A code scanned into the dialog; its verdict's badge shown before the next one.
    void scanInto(new_sale::MarkingCodeDialogBase* dialog, const QString& code) {
        scannerBurst(code);
        EXPECT_TRUE(waitUntil([&] { return !dialog->status().isEmpty(); }, 5s)) << "a verdict on " << code.toStdString();
    }
    void awaitIdle(new_sale::MarkingCodeDialogBase* dialog) {
        EXPECT_TRUE(waitUntil([&] { return dialog->status().isEmpty() && dialog->input()->hasFocus(); }, 5s)) << "the field back";
    }
    // A key as the keyboard sends it, to whatever window has the keys, played to its end.
    void press(Qt::Key key) {
        keyToTheFocusWindow(key);
        settle();
    }
    static std::string keysName() {
        QWidget* keys = widgetWithTheKeys();
        return keys ? std::string(keys->metaObject()->className()) + " " + keys->objectName().toStdString() : std::string("none");
    }

    // Every marking code of the server's copies of the order, and every code its fiscal receipts
    // name, in order.
    QStringList uploadedCodes(const QString& orderId) {
        QStringList out;
        std::function<void(const Json&)> walk = [&](const Json& j) {
            if (j.is_object()) {
                for (auto it = j.begin(); it != j.end(); ++it) {
                    if (it.key() == "marking_codes" && it->is_array()) {
                        for (const auto& c : *it) {
                            if (c.is_string()) out << QString::fromStdString(c.get<std::string>());
                        }
                    } else {
                        walk(*it);
                    }
                }
            } else if (j.is_array()) {
                for (const auto& e : j) walk(e);
            }
        };
        for (const Json& o : server_->store().uploadedOrders) {
            if (jsonText(o, "order_id") == orderId || jsonText(o, "id") == orderId) walk(o);
        }
        return out;
    }
    static QStringList sorted(QStringList codes) {
        codes.sort();
        return codes;
    }
    QStringList fiscalLabels(const QString& method) {
        QStringList out;
        for (const Json& t : server_->store().fiscalTransactions) {
            if (jsonText(t, "method") != method) continue;
            for (const Json& line : t.value("items", Json::array())) {
                if (line.contains("label")) out << jsonText(line, "label");
            }
        }
        return out;
    }

    // Pays what the payment page asks in cash.
    void payInCash() {
        QPointer<payment::MakePaymentPage> payment;
        ASSERT_NO_FATAL_FAILURE(chooseCashOnThePaymentPage(payment));
        QTest::mouseClick(payment->payButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return payment.isNull() || !payment->isVisible(); }, 30s)) << "the payment page closes once paid";
    }
};

TEST_F(MarkedGoodsWalkthrough, MarkedGoodsAskTheirCodesOnBothSaleScreensAndTheReturnAsksThemBack) {
    const QString tag = QStringLiteral("marked");
    const QList<Marked> marked = markedProducts(2, 6);
    ASSERT_EQ(marked.size(), 2) << "the demo catalogue has marked products in stock";
    const Marked& shoes = marked[0];
    const Marked& other = marked[1];
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().eposEnabled; }, 15s))
        << "the demo company's fiscal module is on";
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    const QString saleId = *page->bloc()->state().order.orderId;
    window_.activateWindow();

    // The marked product's scan asks its codes.
    scan(page, shoes.barcode);
    new_sale::ScanMarkedProductDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s))
        << "the scan of a marked product opens the code dialog";
    EXPECT_TRUE(page->bloc()->state().order.items.isEmpty()) << "nothing is added before its code";
    shot(tag + QStringLiteral("_asks_the_code"));
    const QString first = codeOf(shoes, QStringLiteral("ABCDEFGHIJKLM"));
    const QString second = codeOf(shoes, QStringLiteral("5LQ7K2P9XW4TA"));
    scanInto(dialog, first);
    EXPECT_EQ(dialog->codes(), QStringList{first}) << "the code with its letters, as scanned";
    EXPECT_EQ(dialog->badgeText(), QStringLiteral("+1"));
    shot(tag + QStringLiteral("_first_code"));
    awaitIdle(dialog);
    // Another product's code.
    scanInto(dialog, codeOf(other, QStringLiteral("NOTTHESHOES01")));
    EXPECT_EQ(dialog->status(), QStringLiteral("error"));
    EXPECT_EQ(lastFlash(dialog), tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_OF_OTHER_PRODUCT")));
    shot(tag + QStringLiteral("_other_products_code"));
    awaitIdle(dialog);
    // The next goods scanned before the marked one's code: their barcode is no marking code.
    scanInto(dialog, other.barcode);
    EXPECT_EQ(dialog->status(), QStringLiteral("error"));
    EXPECT_EQ(lastFlash(dialog), tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE")));
    EXPECT_EQ(dialog->codes(), QStringList{first}) << "nothing added";
    shot(tag + QStringLiteral("_a_products_barcode"));
    awaitIdle(dialog);
    // A pack's full code, its group separator and tail as the scanner sends them, is kept without
    // the separator.
    scanInto(dialog, second + QChar(0x1D) + QStringLiteral("93Ab12"));
    const QString secondKept = second + QStringLiteral("93Ab12");
    EXPECT_EQ(dialog->status(), QStringLiteral("adding"));
    EXPECT_EQ(dialog->codes(), (QStringList{first, secondKept}));
    awaitIdle(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const auto codesOf = [&](const QString& productId) {
        const auto* line = page->bloc()->state().order.items.find(productId);
        return line && line->markingCodes ? QStringList(*line->markingCodes) : QStringList();
    };
    const auto quantityOf = [&](const QString& productId) {
        const auto* line = page->bloc()->state().order.items.find(productId);
        return line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    };
    ASSERT_TRUE(waitUntil([&] { return codesOf(shoes.id) == (QStringList{first, secondKept}); }, 10s)) << "the line takes both codes";
    EXPECT_EQ(quantityOf(shoes.id), 2.0) << "one piece a code";

    // Closed with the mouse, by its button or its cross, the dialog leaves the keys to the page:
    // The keys go to the search, Escape leaves it and the arrows walk the cart.
    auto* left = page->body()->leftPanel();
    const auto searchHasTheKeys = [] { return widgetWithTheKeys() && widgetWithTheKeys()->objectName() == QLatin1String("sale_search_input"); };
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ScanMarkedProductDialog>() == nullptr; }, 5s));
    EXPECT_TRUE(waitUntil(searchHasTheKeys, 5s)) << keysName();
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return left->selectedIndex() == 0; }, 5s)) << "Down marks the line: the keys are on " << keysName();
    scan(page, other.barcode);
    ASSERT_TRUE(waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s));
    QTest::mouseClick(static_cast<QAbstractButton*>(dialog->closeButton()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ScanMarkedProductDialog>() == nullptr; }, 5s));
    EXPECT_EQ(page->bloc()->state().order.items.size(), 1) << "closed, nothing added";
    EXPECT_TRUE(waitUntil(searchHasTheKeys, 5s)) << keysName();
    press(Qt::Key_Escape);
    press(Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return left->selectedIndex() == -1; }, 5s)) << "Up clears the mark: the keys are on " << keysName();
    shot(tag + QStringLiteral("_keys_after_the_cross"));

    // The other marked product: a code already in the cart is refused.
    scan(page, other.barcode);
    ASSERT_TRUE(waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s));
    scanInto(dialog, first);
    EXPECT_EQ(dialog->status(), QStringLiteral("error"));
    EXPECT_EQ(lastFlash(dialog), tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IN_CART")));
    EXPECT_TRUE(dialog->codes().isEmpty());
    shot(tag + QStringLiteral("_code_in_the_cart"));
    awaitIdle(dialog);
    const QString third = codeOf(other, QStringLiteral("ZXCVBNMASDFGH"));
    scanInto(dialog, third);
    awaitIdle(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return codesOf(other.id) == QStringList{third}; }, 10s));
    shot(tag + QStringLiteral("_cart"));

    // Paid in cash: the upload and the fiscal receipt carry the codes as scanned.
    QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(payInCash());
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    ASSERT_TRUE(waitUntil([&] { return uploadedCodes(saleId).size() == 3; }, 60s)) << "the paid sale reaches the server";
    EXPECT_EQ(sorted(uploadedCodes(saleId)), sorted({first, secondKept, third}));
    ASSERT_TRUE(waitUntil([&] { return fiscalLabels(QStringLiteral("sale")).size() >= 3; }, 30s)) << "the sale is fiscalised";
    EXPECT_EQ(sorted(fiscalLabels(QStringLiteral("sale"))), sorted({first, secondKept, third})) << "one receipt line a code";

    // The return of the marked line asks its codes back: a code it never sold is not found.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().order.orderId != saleId; }, 15s));
    window_.activateWindow();
    auto* returns = page->findChild<QAbstractButton*>(QStringLiteral("sale_return_button"));
    ASSERT_NE(returns, nullptr);
    QTest::mouseClick(returns, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnExchangePage>() != nullptr; }, 10s));
    auto* search = shown<return_exchange::ReturnExchangePage>();
    const auto rowOf = [&] {
        const auto& orders = search->bloc()->state().orders;
        for (int i = 0; i < orders.size(); ++i) {
            if (orders[i].id == saleId) return i;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf() >= 0; }, 15s)) << "the paid sale is among the recent ones";
    search->list()->setFocus();
    search->list()->setCurrentIndex(search->list()->model()->index(rowOf(), 0));
    QTest::keyClick(search->list(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<return_exchange::ReturnOrderPage>() != nullptr; }, 10s));
    auto* order = shown<return_exchange::ReturnOrderPage>();
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress && order->lines()->model()->rowCount() > 0; }, 10s));
    const auto* rows = static_cast<const return_exchange::LineRowsModel*>(order->lines()->model());
    int shoesRow = -1;
    for (int i = 0; i < rows->rowCount() && shoesRow < 0; ++i) {
        if (rows->rowAt(i)->item.productId == shoes.id) shoesRow = i;
    }
    ASSERT_GE(shoesRow, 0);
    order->lines()->setFocus();
    order->lines()->setCurrentIndex(order->lines()->model()->index(shoesRow, 0));
    QTest::keyClick(order->lines(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return order->bloc()->state().itemSelection.size() == 1; }, 5s));
    QTest::keyClick(order, Qt::Key_Return, Qt::ControlModifier);
    new_sale::ReturnMarkedProductDialog* back = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (back = markingDialog<new_sale::ReturnMarkedProductDialog>()) != nullptr; }, 10s))
        << "the return asks the marked line's codes";
    EXPECT_EQ(back->returnable(), (QStringList{first, secondKept}));
    scanInto(back, codeOf(shoes, QStringLiteral("NEVERSOLD0001")));
    EXPECT_EQ(back->status(), QStringLiteral("not_found"));
    EXPECT_TRUE(back->codes().isEmpty());
    shot(tag + QStringLiteral("_return_not_sold"));
    awaitIdle(back);
    // Scanned again from the pack, with its separator.
    scanInto(back, second + QChar(0x1D) + QStringLiteral("93Ab12"));
    EXPECT_EQ(back->codes(), QStringList{secondKept});
    shot(tag + QStringLiteral("_return_code"));
    awaitIdle(back);
    QTest::mouseClick(back->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().returnItems.size() == 1; }, 10s)) << "the marked line goes to the return";
    const auto& returned = page->bloc()->state().returnItems.begin()->second;
    EXPECT_EQ(returned.markingCodes.value_or(QList<QString>{}), QList<QString>{secondKept});
    EXPECT_EQ(returned.returnedMeasurementValue ? returned.returnedMeasurementValue->toDouble() : 0.0, 1.0) << "one piece a code";
    const QString returnId = page->bloc()->state().order.orderId.value_or(QString());
    shot(tag + QStringLiteral("_return_cart"));
    QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(payInCash());
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    ASSERT_TRUE(waitUntil([&] { return uploadedCodes(returnId) == QStringList{secondKept}; }, 60s)) << "the return's upload names the code";
    ASSERT_TRUE(waitUntil([&] { return fiscalLabels(QStringLiteral("refund")) == QStringList{secondKept}; }, 30s)) << "the refund receipt names it";

    // The quick sale asks the codes too, and its line sheet's M edits them.
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_quick"), QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr && module->bloc()->state().eposEnabled; }, 15s));
    const QString chequeId = module->bloc()->state().activeCheque()->chequeId;
    const auto line = [&]() -> const sale::SaleOrderItemEntity* {
        const auto* cheque = module->bloc()->state().activeCheque();
        if (!cheque) return nullptr;
        for (const auto& l : cheque->items) {
            if (grocery::productIdOf(l) == shoes.id) return &l;
        }
        return nullptr;
    };
    const auto lineCodes = [&] { return line() && line()->markingCodes ? QStringList(*line()->markingCodes) : QStringList(); };
    window_.activateWindow();
    module->searchField()->setFocus();
    scan(page, shoes.barcode);
    ASSERT_TRUE(waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s))
        << "the quick sale asks the marked product's code";
    EXPECT_EQ(line(), nullptr);
    scanInto(dialog, other.barcode);
    EXPECT_EQ(lastFlash(dialog), tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE"))) << "a barcode is no code here either";
    EXPECT_TRUE(dialog->codes().isEmpty());
    awaitIdle(dialog);
    const QString fourth = codeOf(shoes, QStringLiteral("QUICK0000001A"));
    scanInto(dialog, fourth);
    EXPECT_EQ(dialog->badgeText(), QStringLiteral("+1"));
    awaitIdle(dialog);
    scanInto(dialog, fourth);
    EXPECT_EQ(dialog->badgeText(), QStringLiteral("-1")) << "the same code again takes it off";
    awaitIdle(dialog);
    scanInto(dialog, fourth);
    awaitIdle(dialog);
    shot(tag + QStringLiteral("_quick_code"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lineCodes() == QStringList{fourth}; }, 10s)) << "the cheque's line takes the code";

    auto* list = module->cart()->list();
    int row = -1;
    const auto& cartRows = module->cart()->model()->rows();
    for (int i = 0; i < cartRows.size() && row < 0; ++i) {
        if (grocery::productIdOf(cartRows[i].line) == shoes.id) row = i;
    }
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return shown<grocery::GroceryCartItemActionSheet>() != nullptr; }, 5s)) << "the line sheet opens";
    {
        // The count in its dashed box and the pencil beside it, in view: how a cashier reaches the
        // codes (M does the same).
        auto* sheet = shown<grocery::GroceryCartItemActionSheet>();
        ASSERT_TRUE(waitUntil([&] { return sheet->editMarkingsButton()->isVisible() && sheet->markedCount()->isVisible(); }, 5s));
        EXPECT_FALSE(sheet->quantityField()->isVisible());
        QWidget* pencil = sheet->editMarkingsButton();
        const QRect onScreen(pencil->mapToGlobal(QPoint(0, 0)), pencil->size());
        EXPECT_TRUE(pencil->screen()->geometry().contains(onScreen)) << "the pencil is off the screen";
        shot(tag + QStringLiteral("_quick_pencil"));
    }
    QTest::keyClick(shown<grocery::GroceryCartItemActionSheet>(), Qt::Key_M);
    ASSERT_TRUE(waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s)) << "M edits the codes";
    EXPECT_EQ(dialog->codes(), QStringList{fourth});
    const QString fifth = codeOf(shoes, QStringLiteral("QUICK0000002B"));
    scanInto(dialog, fifth);
    awaitIdle(dialog);
    shot(tag + QStringLiteral("_quick_edit"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lineCodes() == QStringList{fourth, fifth}; }, 10s));
    EXPECT_EQ(line()->measurementValue ? line()->measurementValue->toDouble() : 0.0, 2.0);

    auto* types = module->cart()->paymentSwitch();
    ASSERT_NE(types, nullptr);
    QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() * (2 * types->count() - 1) / (2 * types->count()), types->height() / 2));
    ASSERT_NO_FATAL_FAILURE(payInCash());
    getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
    ASSERT_TRUE(waitUntil([&] { return sorted(uploadedCodes(chequeId)) == sorted({fourth, fifth}); }, 60s)) << "the cheque's upload names both codes";
    ASSERT_TRUE(waitUntil([&] { return fiscalLabels(QStringLiteral("sale")).size() >= 5; }, 30s));
    EXPECT_EQ(sorted(fiscalLabels(QStringLiteral("sale")).mid(3)), sorted({fourth, fifth}));
    shot(tag + QStringLiteral("_quick_paid"));
}

// The next goods scanned 100 ms after a marked product, as a cashier runs the goods past the
// scanner, and right behind it: that scan is never lost. Pressed before the marked product's code
// dialog shows, it is the sale screen's and comes to the cart once the dialog is done; pressed into
// the open dialog, before its field has the keys or after, the dialog refuses it with its words,
// whole.
TEST_F(MarkedGoodsWalkthrough, AScanRightAfterAMarkedProductsScanIsNeverLost) {
    const QString tag = QStringLiteral("scan_after_marked");
    const QList<Marked> marked = markedProducts(1, 6);
    ASSERT_EQ(marked.size(), 1) << "the demo catalogue has a marked product in stock";
    const QString plain = pieceBarcode(6);
    QString plainId;
    for (const Json& p : server_->store().products) {
        if (jsonText(p, "barcode") == plain) plainId = jsonText(p, "id");
    }
    ASSERT_FALSE(plainId.isEmpty());
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value() && page->bloc()->state().eposEnabled; }, 15s))
        << "the demo company's fiscal module is on";
    const auto quantityOf = [&](const QString& productId) {
        const auto* line = page->bloc()->state().order.items.find(productId);
        return line && line->measurementValue ? line->measurementValue->toDouble() : 0.0;
    };
    const QString isBarcode = tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE"));
    const struct {
        const char* name;
        std::chrono::milliseconds after;
        QString serial;
    } runs[] = {
        {"100ms_behind", 100ms, QStringLiteral("NEXTSCAN00001")},
        {"right_behind", 10ms, QStringLiteral("NEXTSCAN00002")},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const QString step = tag + QLatin1Char('_') + QString::fromLatin1(run.name);
        window_.activateWindow();
        const double plainBefore = quantityOf(plainId);
        const double markedBefore = quantityOf(marked[0].id);
        const QList<AppFlashBar*> earlier = flashesOver(page);
        QList<ScannerKey> keys = scannerKeys(marked[0].barcode);
        keys += scannerKeys(plain, run.after);
        ASSERT_NO_FATAL_FAILURE(scannerPresses(keys));
        new_sale::ScanMarkedProductDialog* dialog = nullptr;
        const bool asked = waitUntil([&] { return (dialog = markingDialog<new_sale::ScanMarkedProductDialog>()) != nullptr; }, 10s);
        if (!asked) shot(step + QStringLiteral("_not_asked"));
        ASSERT_TRUE(asked) << "the marked product asks its code; the keys are on " << keysName();
        ASSERT_TRUE(waitUntil([] { return !scannerHoldsAKey(); }, 5s));
        settle();
        // Where the next scan went: into the dialog, refused there with its words, or to the page.
        // (The flashes of the run before may still be on show over the window.)
        const auto shownFlashes = flashesOver(dialog);
        const auto refusals = std::count_if(shownFlashes.begin(), shownFlashes.end(),
                                            [&](AppFlashBar* bar) { return !earlier.contains(bar) && bar->message() == isBarcode; });
        const bool refused = refusals > 0;
        EXPECT_TRUE(!refused || refusals == 1) << "one refusal, whole: " << refusals;
        shot(step + QStringLiteral("_dialog"));
        awaitIdle(dialog);
        const QString code = codeOf(marked[0], run.serial);
        scanInto(dialog, code);
        EXPECT_EQ(dialog->codes().size(), int(markedBefore) + 1) << "the line's codes and this one, nothing else";
        EXPECT_EQ(dialog->codes().value(dialog->codes().size() - 1), code);
        awaitIdle(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return quantityOf(marked[0].id) == markedBefore + 1; }, 10s)) << "the marked product with its code";
        if (refused) {
            settle();
            EXPECT_EQ(quantityOf(plainId), plainBefore) << "refused in the dialog, not added";
        } else {
            EXPECT_TRUE(waitUntil([&] { return quantityOf(plainId) == plainBefore + 1; }, 10s))
                << "the scan pressed before the dialog showed comes to the cart once it is done";
            const auto& items = page->bloc()->state().order.items;
            EXPECT_TRUE(items.find(plainId) && items.find(marked[0].id)) << "both lines";
        }
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::ScanMarkedProductDialog>() == nullptr; }, 5s));
        shot(step + QStringLiteral("_cart"));
    }
}

}  // namespace
}  // namespace tovix::app
