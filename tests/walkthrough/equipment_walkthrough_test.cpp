// The equipment settings and price tags as the administrator uses them: the printers (the
// folder printer of the development environment), the demo receipt printed from the keyboard,
// then price tags from a product's details and, as the goods receipts do, for two products.
// The printed PDFs stay in the walkthrough folder under "printed".

#include "walkthrough_fixture.h"

#include "app/route/equipment_pages.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/utils/printer/file_printing.h"
#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/price_tags/presentation/price_tag_canvas.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printer_settings/equipment_settings_page.h"
#include "scoped_env.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QTableView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

QString printedFolder() { return QDir(walkthrough::screenshotFolder()).filePath(QStringLiteral("printed")); }

QStringList printedFiles(const QString& prefix) {
    return QDir(printedFolder()).entryList({prefix + QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
}

int pagesOf(const QString& file) {
    QFile f(QDir(printedFolder()).filePath(file));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QByteArray bytes = f.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount();
}

class EquipmentWalkthrough : public ShellWalkthrough {
protected:
    bool openEntry(const char* group, const char* entry) {
        auto* tile = mainPage()->navigation()->tile(tovix::tr(QString::fromLatin1(group)));
        if (!tile) return false;
        QTest::mouseClick(tile, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return shownTile(tovix::tr(QString::fromLatin1(entry))) != nullptr; })) << "the group shows " << entry;
        auto* item = mainPage()->navigation()->tile(tovix::tr(QString::fromLatin1(entry)));
        if (!item) return false;
        QTest::mouseClick(item, Qt::LeftButton);
        return true;
    }
    // Down into the open list (its first row), Down to the row, Enter, where a keyboard's keys go.
    // The list takes the keys a turn after the first Down; on a loaded machine later than that.
    void pickWithKeys(SearchOption* field, int row) {
        auto* input = field->field()->input();
        QTest::keyClick(input, Qt::Key_Down);
        ASSERT_TRUE(waitUntil(
            [&] {
                keyboardFocus();
                QWidget* target = keyboardTarget();
                return target && target != input;
            },
            5s))
            << "the open list takes the keys; they are at " << keyboardFocusName();
        for (int i = 0; i < row; ++i) press(Qt::Key_Down);
        press(Qt::Key_Return);
    }
    price_tags::PriceTagPrintDialog* dialogReady() {
        price_tags::PriceTagPrintDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                dialog = shown<price_tags::PriceTagPrintDialog>();
                return dialog && !dialog->bloc()->state().isLoadingTemplates && !dialog->bloc()->state().isLoadingTemplate;
            },
            15s));
        return dialog;
    }
};

TEST_F(EquipmentWalkthrough, TheAdministratorSetsUpThePrintersAndPrintsAReceiptAndPriceTags) {
    QDir(printedFolder()).removeRecursively();
    test::ScopedEnv folder("TOVIX_FILE_PRINTER_DIR", printedFolder().toUtf8());
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("equipment"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("equipment"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));

    // Settings, Equipment: the folder printer takes both roles and the demo receipt shows.
    ASSERT_TRUE(openEntry("SETTINGS", "EQUIPMENT")) << navigationTitles().join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::equipmentSettings; }, 5s));
    auto* page = qobject_cast<printing::EquipmentSettingsPage*>(router().currentPage());
    ASSERT_NE(page, nullptr) << "the equipment settings are a real page";
    const auto& state = page->cubit()->state();
    ASSERT_TRUE(waitUntil([&] { return !state.isBusy() && state.preview.has_value(); }, 15s));
    EXPECT_EQ(state.receiptPrinterUrl, FilePrinting::kUrl);
    EXPECT_EQ(state.priceTagPrinterUrl, FilePrinting::kUrl);
    EXPECT_FALSE(page->receiptPrinter()->showsNotice());
    shot(QStringLiteral("equipment_page"));

    // The 58 mm roll, chosen in its field: the preview is laid out again at that width.
    auto* sizeField = page->paperSize()->field();
    QTest::mouseClick(sizeField->field()->input(), Qt::LeftButton);
    shot(QStringLiteral("equipment_paper_sizes"));
    pickWithKeys(sizeField, 2);
    ASSERT_TRUE(waitUntil([&] { return state.paperSizeMm == 58 && !state.isBusy() && state.preview.has_value(); }, 10s)) << state.paperSizeMm;
    EXPECT_EQ(storage()->paperSize(), 58);

    // The test receipt from the keyboard: the button sends for two seconds.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.isPrinting; }, 3s));
    EXPECT_EQ(page->testButton()->text(), tovix::tr(QStringLiteral("PRINT_SENDING")));
    shot(QStringLiteral("equipment_test_receipt_sending"));
    ASSERT_TRUE(waitUntil([&] { return !state.isPrinting; }, 10s));
    ASSERT_EQ(printedFiles(QStringLiteral("receipt")).size(), 1) << "the demo receipt went to the folder printer";
    EXPECT_GE(pagesOf(printedFiles(QStringLiteral("receipt")).first()), 1);
    shot(QStringLiteral("equipment_test_receipt_sent"));

    // The catalogue: a product's details, its price-tag button.
    // Back out of the settings group first.
    if (auto* back = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("SETTINGS")))) QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->navigation()->openGroup() && navigationAtRest(); })) << "the settings group closes";
    ASSERT_TRUE(openEntry("MENU_PRODUCTS", "MENU_CATALOG")) << navigationTitles().join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::catalog; }, 5s));
    auto* catalogue = qobject_cast<catalog::CatalogPage*>(router().currentPage());
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !catalogue->bloc()->state().products.isEmpty(); }, 15s));
    auto* view = catalogue->table()->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return catalogue->openSheet() && catalogue->openSheet()->isVisible(); }, 10s));
    QTest::mouseClick(catalogue->openSheet()->priceTagButton(), Qt::LeftButton);
    auto* dialog = dialogReady();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->bloc()->state().tag);
    EXPECT_EQ(dialog->bloc()->state().templates.size(), 3);
    shot(QStringLiteral("price_tag_dialog"));
    // One Escape where the keys are, as a person presses it: the dialog goes, the sheet under it
    // stays (its own Escape is a shortcut of the sheet's).
    keyToTheFocusWindow(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<price_tags::PriceTagPrintDialog>() == nullptr; }, 5s));
    settle();
    ASSERT_TRUE(catalogue->openSheet() && catalogue->openSheet()->isVisible()) << "one Escape closed the details sheet under the dialog too";
    QTest::mouseClick(catalogue->openSheet()->priceTagButton(), Qt::LeftButton);
    dialog = dialogReady();
    ASSERT_NE(dialog, nullptr);

    // The pictured template from its field, then one test label with Ctrl+T.
    auto* templateField = dialog->templateField();
    QTest::mouseClick(templateField->field()->input(), Qt::LeftButton);
    shot(QStringLiteral("price_tag_templates"));
    pickWithKeys(templateField, 1);
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = dialog->bloc()->state();
        return s.tag && s.tag->name.contains(QStringLiteral("логотип")) && !s.isLoadingTemplate;
    },
                          10s))
        << dialog->bloc()->state().tag->name.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto& elements = dialog->canvas()->content().elements;
        return std::any_of(elements.begin(), elements.end(), [](const auto& e) { return e.type == price_tags::PriceTagPropertyType::image && !e.image.isNull(); });
    },
                          10s))
        << "the picture arrives from the demo server";
    // The picture, the QR code and the texts lie apart (a point at least), as the template places them.
    const auto& drawn = dialog->canvas()->content().elements;
    for (int i = 0; i < drawn.size(); ++i) {
        for (int j = i + 1; j < drawn.size(); ++j) {
            EXPECT_FALSE(drawn[i].box.adjusted(-1, -1, 1, 1).intersects(drawn[j].box)) << int(drawn[i].type) << " and " << int(drawn[j].type) << " overlap";
        }
    }
    shot(QStringLiteral("price_tag_pictured"));
    dialog->setFocus();
    QTest::keyClick(dialog, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return printedFiles(QStringLiteral("tovix-price-tag")).size() == 1 && !dialog->bloc()->state().isPrinting; }, 15s));
    EXPECT_TRUE(dialog->shownErrors().isEmpty()) << dialog->shownErrors().join(QLatin1Char('|')).toStdString();
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<price_tags::PriceTagPrintDialog>() == nullptr; }, 5s));
    ASSERT_NE(catalogue->openSheet(), nullptr) << "the dialog's Escape leaves the details sheet open";
    QTest::keyClick(catalogue->openSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return catalogue->openSheet() == nullptr || !catalogue->openSheet()->isVisible(); }, 5s)) << "Escape closes the details sheet";
    settle();

    // Two products at once, as a goods receipt hands them over: two labels of each, the turned
    // template, printed with Ctrl+Return; the dialog closes after the print.
    const auto& products = catalogue->bloc()->state().products;
    ASSERT_GE(products.size(), 2);
    priceTagPrintOpenerOf(getIt())(router().currentPage(), {catalog::toPriceTagProduct(products[0]), catalog::toPriceTagProduct(products[1])},
                                   storage()->currentShopId().value_or(QString()));
    dialog = dialogReady();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->bloc()->state().tag->name, dialog->bloc()->state().templates[1].name) << "the last choice is kept";
    dialog->bloc()->templateSelected(dialog->bloc()->state().templates[2].id);
    ASSERT_TRUE(waitUntil([&] { return dialog->bloc()->state().tag->id == dialog->bloc()->state().templates[2].id && !dialog->bloc()->state().isLoadingTemplate; }, 10s));
    dialog->setFocus();
    if (dialog->bloc()->state().quantityMode != PriceTagQuantityMode::manual) QTest::keyClick(dialog, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return dialog->countField()->isVisible(); }, 3s));
    QTest::keyClicks(dialog->countField()->input(), "2");
    dialog->setFocus();
    QTest::keyClick(dialog, Qt::Key_Right);
    shot(QStringLiteral("price_tag_two_products"));
    QTest::keyClick(dialog, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<price_tags::PriceTagPrintDialog>() == nullptr; }, 15s)) << "a full print closes the dialog";
    const auto tags = printedFiles(QStringLiteral("tovix-price-tag"));
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(pagesOf(tags.last()), 4);
    shot(QStringLiteral("price_tags_printed"));
}

}  // namespace
}  // namespace tovix::app
