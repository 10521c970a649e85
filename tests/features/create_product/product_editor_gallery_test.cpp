// Renders the product editor's dialog and sheets in their main states to PNG files under the
// build folder ("gallery/create_product") for a reviewer: the unknown-barcode choice while the
// classifier is asked and with its answer, the link sheet's prompt and results, the create sheet
// in its small and full layouts, the field-name dialog and the edit page of a parked product.

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shipped_texts.h"
#include "ui_settle.h"
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/pages/edit_product_page.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"
#include "product_card_fakes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = SubmissionStatus;

// Brings the screens into chosen states with fake data and saves what the window shows as
// pictures. A test opens a screen as a pending task over the fixture's window, finds the widget,
// waits for the state it wants and calls save. It then closes the screen and waits for the task,
// so that nothing still uses the test's local blocs when they are destroyed. The assertions check
// that a state was reached and a file written; how the pictures look is not compared. The search
// class here answers any query with the same prepared list.
class GallerySearch : public sale::SaleSearchRepository {
public:
    QList<sale::SaleProductEntity> products;
    QCoro::Task<sale::SaleSearchPage> search(qint64, qint64, QString, QString, std::optional<bool>) override {
        co_return sale::SaleSearchPage{qint64(products.size()), products};
    }
};

class EditorGallery : public ::testing::Test {
protected:
    // The window is shown and made active first, because the screens are placed over it and
    // keyboard input depends on an active window.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1390, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Two shops, so that the full form has more than one stock field to draw.
        repo->shops = {{QStringLiteral("shop-1"), QStringLiteral("Main street")}, {QStringLiteral("shop-2"), QStringLiteral("Market")}};
    }
    void TearDown() override {
        // Destroys the window with all its children while the repository and the texts are still
        // alive.
        window.reset();
    }
    // The window with what is shown over it, as a person sees it.
    void save(const QString& name) {
        // The folder is found from the program's own location, so the pictures land in the same
        // place whatever directory the tests are started from.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/create_product"));
        QDir().mkpath(folder);
        // The event loop runs for a moment so that layout, painting and opening animations can get
        // on before the picture is taken.
        pumpEvents(350ms);
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        // A fatal assertion inside a helper leaves the helper only. The test is marked as failed
        // but goes on to its next picture.
        ASSERT_TRUE(window->grab().save(file)) << file.toStdString();
    }
    template <class W>
    W* shown() {
        return shownUnder<W>(window.get());
    }
    // Closes what is open over the window by its back or close button and lets it go.
    template <class T>
    void dismiss(QWidget* top, const char* button, T& opening) {
        QAbstractButton* back = nullptr;
        // Several buttons may carry the same name while hidden layouts are kept, so the last
        // visible one is taken.
        for (auto* b : top->findChildren<QAbstractButton*>(QLatin1String(button)))
            if (b->isVisible()) back = b;
        ASSERT_TRUE(back) << button;
        QTest::mouseClick(back, Qt::LeftButton);
        // The click only starts the closing. The task has to be finished before the caller's bloc
        // and services go out of scope.
        ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
        // Gives deferred deletions a chance to run, so the closed screen does not appear in a
        // later picture or lookup.
        pumpEvents(50ms);
    }

    ::tovix::test::ShippedTextsAndIcons texts_;
    std::unique_ptr<QWidget> window;
    // Shared, because the blocs and flows of the tests receive the same repository the test is
    // scripting.
    std::shared_ptr<FakeProductRepository> repo = std::make_shared<FakeProductRepository>();
};

// One lookup gives both pictures: the gate holds the answer back for the first and releases it for
// the second.
TEST_F(EditorGallery, UnknownBarcodeChoiceWhileAskedAndWithTheClassifiersAnswer) {
    repo->gs1.insert(QStringLiteral("4781000000042"), Gs1LookupEntity{QStringLiteral("Classifier juice 1 l")});
    // The gate has to exist before the request is added; otherwise the answer could arrive before
    // the first picture.
    repo->lookupGate.emplace();
    UnknownBarcodeBloc bloc(repo);
    bloc.add(UnknownBarcodeLookupRequested{QStringLiteral("4781000000042")});
    auto opening = UnknownBarcodeDialog::open(window.get(), QStringLiteral("4781000000042"), true, true, &bloc);
    auto* dialog = shown<UnknownBarcodeDialog>();
    ASSERT_TRUE(dialog);
    save(QStringLiteral("unknown_barcode_asking"));
    repo->lookupGate->complete();
    // Waits for the name in the label rather than for the bloc's state, since the label is what
    // the picture shows.
    ASSERT_TRUE(waitUntil([&] { return dialog->nameValue()->text() == QStringLiteral("Classifier juice 1 l"); }));
    save(QStringLiteral("unknown_barcode_found"));
    dismiss(dialog, "unknownBarcodeClose", opening);
}

// Takes the sheet before any search, and again with results and one product chosen.
TEST_F(EditorGallery, LinkSheetPromptAndResults) {
    auto search = std::make_shared<GallerySearch>();
    for (int i = 0; i < 6; ++i) {
        sale::SaleProductEntity p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Green tea %1 bags").arg(20 + i * 5);
        p.sku = QStringLiteral("GT-%1").arg(i);
        p.barcode = QStringLiteral("47800000001%1").arg(i);
        // The third product gets a stock of -2 and the others 10 and up, so the picture also shows
        // how a negative stock is drawn.
        p.measurementValue = i == 2 ? -2 : 10 + i;
        search->products.push_back(p);
    }
    LinkBarcodeBloc bloc({}, repo, search, QStringLiteral("shop-1"));
    auto opening = LinkBarcodeSheet::open(window.get(), QStringLiteral("4781000000042"), &bloc, QStringLiteral("UZS"));
    auto* sheet = shown<LinkBarcodeSheet>();
    ASSERT_TRUE(sheet);
    save(QStringLiteral("link_sheet_prompt"));
    // The fake search ignores the text; typing is needed to move the sheet from its prompt to the
    // list.
    QTest::keyClicks(sheet->searchField(), QStringLiteral("tea"));
    ASSERT_TRUE(waitUntil([&] { return sheet->shownArea() == QStringLiteral("list"); }));
    // Down moves from the search field into the results and Space selects the row, so the second
    // picture has a chosen product and a usable link button.
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    QTest::keyClick(sheet->resultsView(), Qt::Key_Space);
    save(QStringLiteral("link_sheet_results"));
    dismiss(sheet, "linkBarcodeBack", opening);
}

// Walks one sheet through its states without reopening it, so each step builds on the values typed
// before it.
TEST_F(EditorGallery, CreateSheetSmallAndFullWithTheFieldNameDialog) {
    // Drinks is the root, and Juice and Water name it as their parent, which gives the category
    // box two levels to draw.
    repo->tree = {{QStringLiteral("c1"), QStringLiteral("Drinks"), std::nullopt, 0},
                  {QStringLiteral("c2"), QStringLiteral("Juice"), QStringLiteral("c1"), 1},
                  {QStringLiteral("c3"), QStringLiteral("Water"), QStringLiteral("c1"), 1}};
    CreateProductSheet::Services services;
    services.bloc = std::make_shared<CreateProductBloc>(repo);
    ProductDraftEntity draft;
    draft.name = QStringLiteral("Classifier juice 1 l");
    auto opening = CreateProductSheet::open(window.get(), QStringLiteral("4781000000042"), QStringLiteral("shop-1"), draft, services);
    auto* sheet = shown<CreateProductSheet>();
    ASSERT_TRUE(sheet);
    // Typing starts once the references have loaded, so the form is complete when it is filled and
    // photographed.
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == S::success; }));
    QTest::keyClicks(sheet->skuInput(), QStringLiteral("CJ-1"));
    QTest::keyClicks(sheet->supplyInput(), QStringLiteral("9000"));
    QTest::keyClicks(sheet->markupInput(), QStringLiteral("25"));
    QTest::keyClicks(sheet->stockInput(QStringLiteral("shop-1")), QStringLiteral("12"));
    save(QStringLiteral("create_sheet_small"));
    // The required fields outlined after an empty create.
    sheet->nameInput()->clear();
    // Ctrl+Enter sends the form. With the name cleared it is refused, and the outlines of the
    // fields can be pictured.
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().errorName; }));
    save(QStringLiteral("create_sheet_small_errors"));
    // The name is typed again so that the next picture does not carry the error of the step
    // before.
    QTest::keyClicks(sheet->nameInput(), QStringLiteral("Classifier juice 1 l"));
    QTest::keyClick(sheet, Qt::Key_F4);
    // The full layout may not exist yet when the key returns, so the pointer is tested before it
    // is asked for its visibility.
    ASSERT_TRUE(waitUntil([&] { return sheet->fullLayout() != nullptr && sheet->fullLayout()->isVisible(); }));
    save(QStringLiteral("create_sheet_full"));

    auto asking = AddCustomFieldDialog::open(window.get());
    auto* field = shown<AddCustomFieldDialog>();
    ASSERT_TRUE(field);
    QTest::keyClicks(field->nameInput(), QStringLiteral("Volume"));
    save(QStringLiteral("add_custom_field"));
    // The dialog lies over the sheet, so it has to be closed before the sheet's back button can be
    // used.
    dismiss(field, "addCustomFieldClose", asking);
    dismiss(sheet, "productFormBack", opening);
}

// Shows the page filled from a stored product. The description has a heading and a bold word, so
// the editor's formatting is visible.
TEST_F(EditorGallery, EditPageOfAParkedProduct) {
    OfflineProductEntity p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Green tea 25 bags");
    p.sku = QStringLiteral("GT-25");
    p.barcode = QStringLiteral("4781000000042");
    p.supplyPrice = 9000;
    p.retailPrice = 12000;
    p.measurementUnitId = QStringLiteral("u1");
    p.shopId = QStringLiteral("shop-1");
    p.quantity = 14;
    p.description = QStringLiteral("<h2>Loose leaf</h2><p><strong>Steep</strong> three minutes.</p>");
    repo->offlineProduct = p;
    repo->orderCount = 2;
    auto editing = showEditProductFlow(window.get(), QStringLiteral("p1"), repo, nullptr);
    auto* page = shown<EditProductPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().referencesStatus == S::success; }));
    save(QStringLiteral("edit_page"));
    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("productFormBack"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editing.isReady(); }));
    // Going back without saving or deleting ends the flow with an empty outcome.
    EXPECT_FALSE(QCoro::waitFor(editing));
}

}  // namespace
}  // namespace tovix::test
