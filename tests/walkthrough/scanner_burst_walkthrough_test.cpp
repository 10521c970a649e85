// A till with other programs busy beside it: the window thread is held for a tenth of a second
// and more in the middle of every scanner burst, and the keys pressed meanwhile wait in its queue.
// Twenty sales of a scan and F1 (paid in cash at once) are each paid with the scanned product, and
// no piece of a code lands in a field; on the quick sale such scans add the product whole, at both
// screen sizes.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/payment/presentation/make_payment_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace tovix::app::scanner_burst {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class ScannerBurstWalkthrough : public ShellWalkthrough {
protected:
    QString productOf(const QString& barcode) {
        for (const Json& p : server_->store().products) {
            if (walkthrough::jsonText(p, "barcode") == barcode) return walkthrough::jsonText(p, "id");
        }
        return {};
    }
    // The fields that show a piece of the code: its first or its last three characters; with an
    // empty code, every field that shows a text.
    static QStringList fieldsHoldingAPieceOf(const QString& code) {
        QStringList out;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* field = qobject_cast<QLineEdit*>(w);
            if (!field || !field->isVisible() || field->text().isEmpty()) continue;
            if (code.isEmpty() || field->text().contains(code.left(3)) || field->text().contains(code.right(3)))
                out << field->objectName() + QStringLiteral(": ") + field->text();
        }
        return out;
    }
    // What the screen shows besides the sale: for a failure's message.
    std::string overShown(new_sale::NewSalePage* page) {
        QStringList seen;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window_ && top != pageWindow() && top->isVisible() && top->windowType() != Qt::ToolTip && top->windowType() != Qt::Desktop)
                seen << QString::fromLatin1(top->metaObject()->className()) + QLatin1Char(' ') + top->objectName();
        }
        for (auto* route : window_.findChildren<ModalRoute*>()) {
            if (route->isVisible()) seen << QStringLiteral("sheet ") + route->objectName();
        }
        return "lines " + std::to_string(page->bloc()->state().order.items.size()) + ", over the sale: " + seen.join(QStringLiteral(", ")).toStdString() +
               ", fields: " + fieldsHoldingAPieceOf({}).join(QStringLiteral("; ")).toStdString();
    }

    void busyTill(const QString& tag);
};

void ScannerBurstWalkthrough::busyTill(const QString& tag) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
    // No receipt asks to be printed between the sales.
    runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    const QString code = pieceBarcode(30);
    ASSERT_FALSE(code.isEmpty());
    const QString productId = productOf(code);
    const auto stored = [&](const QString& id) {
        auto reading = [id](sql::Session& s) { return OrderDao::get(s, id); };
        return runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(reading)));
    };

    for (int sale = 0; sale < 20; ++sale) {
        SCOPED_TRACE(sale);
        const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
        ASSERT_FALSE(orderId.isEmpty());
        ASSERT_TRUE(page->bloc()->state().order.items.isEmpty());
        // Held from 100 ms to 190 ms, the scan and F1 right behind it.
        const auto busy = std::chrono::milliseconds(100 + (sale % 4) * 30);
        ASSERT_NO_FATAL_FAILURE(scanWhileBusy(code, busy, Qt::Key_F1));
        const bool paidByF1 = waitUntil(
            [&] {
                const auto& now = page->bloc()->state().order.orderId;
                return now.has_value() && now != orderId && shown<payment::MakePaymentPage>() == nullptr;
            },
            30s);
        if (!paidByF1) shot(tag + QStringLiteral("_not_paid"));
        ASSERT_TRUE(paidByF1) << "F1 paid the sale; " << overShown(page);
        const auto paid = stored(orderId);
        ASSERT_TRUE(paid && paid->isPaid == true) << "the sale is stored paid";
        const auto items = paid->orderDetail ? paid->orderDetail->orderItems.value_or(QList<OrderItemRecord>{}) : QList<OrderItemRecord>{};
        ASSERT_EQ(items.size(), 1) << "with the scanned line";
        EXPECT_EQ(items.first().productId.value_or(QString()), productId);
        EXPECT_EQ(openOverlays(), 0) << "nothing opened over the sale: " << overShown(page);
        EXPECT_EQ(fieldsHoldingAPieceOf(code), QStringList{}) << "no piece of the code was typed";
        if (sale == 0) shot(tag + QStringLiteral("_paid"));
    }

    // The quick sale: each scan adds the product whole, its search stays empty.
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_QUICK_SALE"), routes::grocerySale, page));
    grocery::GrocerySaleModule* module = nullptr;
    ASSERT_NO_FATAL_FAILURE(openQuickSaleCheque(page, module));
    const auto pieces = [&] {
        double n = 0;
        for (const auto& line : module->bloc()->state().activeCheque()->items) {
            if (line.product && line.product->id == productId && line.measurementValue) n += double(*line.measurementValue);
        }
        return n;
    };
    const double before = pieces();
    for (int scan = 1; scan <= 3; ++scan) {
        SCOPED_TRACE(scan);
        ASSERT_NO_FATAL_FAILURE(scanWhileBusy(code, 150ms));
        ASSERT_TRUE(waitUntil([&] { return pieces() == before + scan; }, 10s))
            << "the scan adds the product; the search reads " << module->searchField()->text().toStdString();
        EXPECT_TRUE(module->searchField()->text().isEmpty()) << module->searchField()->text().toStdString();
        EXPECT_EQ(openOverlays(), 0);
        EXPECT_EQ(fieldsHoldingAPieceOf(code), QStringList{});
    }
    shot(tag + QStringLiteral("_quick_sale"));
}

TEST_F(ScannerBurstWalkthrough, OnABusyTillEveryScanAndF1PaysForTheWholeCode) { busyTill(QStringLiteral("busy_till")); }

// The pages drawn scaled down to the smaller till's screen.
TEST_F(ScannerBurstWalkthrough, OnABusyTillEveryScanAndF1PaysForTheWholeCodeOnTheSmallerScreen) {
    onTheSmallerScreen();
    busyTill(QStringLiteral("busy_till_small"));
}

}  // namespace
}  // namespace tovix::app::scanner_burst
