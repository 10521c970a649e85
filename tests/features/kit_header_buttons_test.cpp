// The round close and back buttons in the headers of sheets and dialogs are the kit's own: each
// is a CircularButton of the kit's size, and a click on it, like Escape, closes what it heads.

#include "features/shared/gcc_workarounds.h"

#include "catalog/catalog_fakes.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/create_product/presentation/widgets/product_form_parts.h"
#include "features/customers_list/presentation/customer_details_sheet.h"
#include "features/main_page/profile_sheet.h"
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"
#include "features/product_import/presentation/dialogs/product_import_dialogs.h"
#include "features/product_import/presentation/sheets/product_import_info_sheet.h"
#include "support/ui_settle.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tovix {
namespace {

using test::pumpEvents;
using test::waitUntil;

// What a case opened: the widget holding the button, and whether it has closed since.
struct Opened {
    // Goes null when the widget is deleted, which closing may do before the test looks at it
    // again.
    QPointer<QWidget> top;
    // Polled after the click or key; it may turn true only after further events have run.
    std::function<bool()> closed;
};

// Ties an opened widget to the task that ends when it closes. std::function needs a copyable
// callable and a task can only be moved, so the task lives behind a shared pointer that the lambda
// holds. The task's result is not read, only whether it has finished.
template <class T>
Opened awaited(QCoro::Task<T> task, QWidget* top) {
    auto held = std::make_shared<QCoro::Task<T>>(std::move(task));
    return {top, [held] { return held->isReady(); }};
}

// For widgets the test builds itself: the pointer is known beforehand, so there is no need to look
// the widget up after it is shown.
Opened asDialog(QWidget* window, QWidget* child) { return awaited(showDialogCustom<bool>(window, child), child); }

// The button is given by its object name, and open must return the widget that has that button
// somewhere below it, since the search starts there.
struct Case {
    const char* name;
    const char* button;
    std::function<Opened(QWidget* window)> open;
};

// Runs each case twice in the same window, first by click and then by Escape. An ASSERT that fails
// leaves the whole test, so the cases after it are not run; a failed EXPECT lets them go on.
TEST(KitHeaderButtons, EachSheetsCloseOrBackIsTheKitsRoundButtonAndClosesItByClickAndByEscape) {
    QWidget window;
    window.resize(1440, 900);
    window.show();

    // The cases open in three ways: a widget built here and shown as a sheet or dialog, a widget's
    // own static open(), and a bare header that is no dialog at all.
    const std::vector<Case> cases = {
        {"product details", "productDetailsClose",
         [](QWidget* w) {
             catalog::CatalogProductDetailsEntity product;
             product.id = QStringLiteral("p1");
             product.name = QStringLiteral("Tea");
             auto* sheet = new catalog::ProductDetailsSheet(product, catalog::ProductDetailsContext{},
                                                            std::make_shared<catalog::test::FakeCatalogRepository>(), w);
             // The builder hands back the sheet made above instead of making one, so the test
             // keeps a pointer to the very widget that is shown.
             return awaited(showModalSheet<QString>(w, [sheet] { return sheet; }), sheet);
         }},
        {"hotkeys", "hotkeySheetClose",
         [](QWidget* w) {
             // open() returns only the task, so the widget is then found by its type under the
             // window. The task needs its own statement: the order in which call arguments are
             // evaluated is not fixed, and the search could otherwise run before anything is open.
             auto task = new_sale::HotkeySheetWidget::open(w, 288);
             return awaited(std::move(task), test::shownUnder<new_sale::HotkeySheetWidget>(w));
         }},
        {"profile", "sheetClose", [](QWidget* w) { return asDialog(w, new main_page::ProfileSheet(nullptr, {})); }},
        {"change of shop", "sheetClose",
         [](QWidget* w) { return asDialog(w, new main_page::ChangeShopSheet({Option{QStringLiteral("s1"), QStringLiteral("Main")}}, {})); }},
        {"sign-out question", "sheetClose", [](QWidget* w) { return asDialog(w, new main_page::LogoutConfirmSheet); }},
        {"forced sign-out", "sheetClose", [](QWidget* w) { return asDialog(w, new main_page::ForceLogoutConfirmDialog); }},
        {"about", "sheetClose", [](QWidget* w) { return asDialog(w, new main_page::AppInfoDialog(QStringLiteral("2.0.0"))); }},
        {"support", "sheetClose", [](QWidget* w) { return asDialog(w, new main_page::SupportContactsDialog(QStringLiteral("+998"))); }},
        {"unknown barcode", "unknownBarcodeClose",
         [](QWidget* w) {
             auto task = create_product::UnknownBarcodeDialog::open(w, QStringLiteral("478"), true, true, nullptr);
             return awaited(std::move(task), test::shownUnder<create_product::UnknownBarcodeDialog>(w));
         }},
        {"custom field name", "addCustomFieldClose",
         [](QWidget* w) {
             auto task = create_product::AddCustomFieldDialog::open(w);
             return awaited(std::move(task), test::shownUnder<create_product::AddCustomFieldDialog>(w));
         }},
        {"barcode link", "linkBarcodeBack",
         [](QWidget* w) {
             auto* bloc = new create_product::LinkBarcodeBloc({}, nullptr, nullptr, QStringLiteral("shop-1"), w);
             auto task = create_product::LinkBarcodeSheet::open(w, QStringLiteral("478"), bloc, QStringLiteral("UZS"));
             return awaited(std::move(task), test::shownUnder<create_product::LinkBarcodeSheet>(w));
         }},
        {"customer card", "customerDetailsClose",
         [](QWidget* w) { return asDialog(w, new customers_list::CustomerDetailsSheet(customers_list::CustomerListItemEntity{}, QStringLiteral("UZS"))); }},
        {"customer registration", "createCustomerBack",
         [](QWidget* w) {
             auto task = create_customer::CreateCustomerPage::open(w, nullptr, QStringLiteral("shop-1"), std::nullopt, QStringLiteral("UZ"));
             return awaited(std::move(task), test::shownUnder<create_customer::CreateCustomerPage>(w));
         }},
        {"goods receipt's header", "productImportSheetClose",
         [](QWidget* w) {
             return asDialog(w, new product_import::ProductImportInfoSheet(QStringLiteral("New"), QStringLiteral("Create"), QStringLiteral("Morning"),
                                                                           QString(), {}));
         }},
        {"goods receipt's columns", "productImportColumnsClose",
         [](QWidget* w) { return asDialog(w, new product_import::ProductImportColumnsDialog({})); }},
        {"product form", "productFormBack",
         [](QWidget* w) {
             // The header has no task to wait for, so "closed" means that its back callback has
             // run. The flag is shared because both lambdas outlive this function.
             auto backed = std::make_shared<bool>(false);
             auto* header = new create_product::ProductFormHeader(
                 QStringLiteral("New product"), [backed] { *backed = true; }, {}, w);
             // Nothing lays the header out here, so it gets its size and is shown by hand; the
             // click needs a visible button.
             header->setGeometry(0, 0, 800, 64);
             header->show();
             return Opened{header, [backed] { return *backed; }};
         }},
    };

    for (const Case& c : cases) {
        for (const bool byEscape : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byEscape ? ", Escape" : ", click"));
            // A dialog window closed before leaves no window active.
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            // Escape below goes to the application's focus widget, which exists only while one of
            // its windows is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            const Opened opened = c.open(&window);
            ASSERT_TRUE(opened.top);
            // Gives the opening time to run its pending events before the button is looked for and
            // measured.
            pumpEvents(std::chrono::milliseconds(30));
            // Null in two situations: no child has this name, or the child that has it is of
            // another class. Searching for a plain QWidget first and casting afterwards covers
            // both with one check.
            auto* button = qobject_cast<CircularButton*>(opened.top->findChild<QWidget*>(QLatin1String(c.button)));
            ASSERT_NE(button, nullptr) << c.button << " is not the kit's round button";
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->size(), QSize(48, 48));
            if (byEscape) {
                // The key goes where a real one would, to the widget with the focus; if none has
                // it, the opened widget gets it directly.
                QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : opened.top.data();
                QTest::keyClick(keys, Qt::Key_Escape);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            EXPECT_TRUE(waitUntil(opened.closed)) << "still open";
            // Its back callback only sets a flag, so the header is still there and is removed by
            // hand; left alone it would stay on the window under the later cases. For the others
            // top may already be null, hence the check before the cast.
            if (opened.top && qobject_cast<create_product::ProductFormHeader*>(opened.top)) delete opened.top;
            // Events left over from the closing run now and not during the next opening.
            pumpEvents(std::chrono::milliseconds(30));
        }
    }
}

}  // namespace
}  // namespace tovix
