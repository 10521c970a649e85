// The product details sheet offscreen: a stored description shows as rich text that reads
// nothing, not even an image file on this machine, and the barcodes sheet it opens lists the
// main barcode before the additional ones and searches them; the pictures page back and forth;
// the table settings keep the grouping switch out of the result; the weighed and marked tiles
// read the product's flags.

#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "core/localization/translator.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/scaling_box.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/catalog/presentation/widgets/product_details_flow.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/catalog/presentation/widgets/table_settings_dialog.h"
#include "support/coro_test.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include "core/shared_ui/buttons/custom_button.h"

#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "core/utils/ui_helpers/modal_helpers.h"

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

// The description mixes markup with a picture that really exists on disk and one at a loopback
// address, so a sheet that loaded either kind would be caught. The barcodes half relies on the
// click being handled at once: the sheet it opens is looked up without waiting.
TEST(CatalogSheetsTest, TheDescriptionLoadsNothingAndTheBarcodesSheetListsTheMainOneFirst) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A failed save must stop the test: with no file on disk the later check that it is not read
    // would pass for the wrong reason.
    ASSERT_TRUE(image.save(picture));
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);

    CatalogProductDetailsEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Tea");
    product.sku = QStringLiteral("T-1");
    product.barcode = QStringLiteral("4780001");
    product.additionalBarcodes = {QStringLiteral("a1"), QStringLiteral("a2")};
    product.description = QStringLiteral("<p><b>Fresh</b> leaves</p><img src=\"%1\"><img src=\"http://127.0.0.1:9/x.png\">"
                                         "<a href=\"https://127.0.0.1:9/more\">more</a>")
                              .arg(pictureUrl.toString());
    ProductDetailsSheet sheet(product, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>());
    sheet.show();
    // Runs the pending show and layout events, so the document has been laid out before it is
    // examined.
    QApplication::processEvents();

    QTextBrowser* description = sheet.description();
    EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("Fresh leaves")));
    EXPECT_FALSE(description->toPlainText().contains(QStringLiteral("<b>")));
    // resource() does more than look in a cache: for a name it does not hold it asks the document
    // to load it. The call is therefore itself an attempt to read the file, and an invalid result
    // shows the loading path is closed.
    EXPECT_FALSE(description->document()->resource(QTextDocument::ImageResource, pictureUrl).isValid()) << "a local file is not read";
    EXPECT_FALSE(description->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:9/x.png"))).isValid());
    // With openLinks on, QTextBrowser would follow a clicked link itself and try to load its
    // target into the sheet.
    EXPECT_FALSE(description->openLinks());

    ASSERT_NE(sheet.barcodesButton(), nullptr);
    QTest::mouseClick(sheet.barcodesButton(), Qt::LeftButton);
    auto* barcodes = sheet.findChild<AdditionalBarcodesSheet*>();
    ASSERT_NE(barcodes, nullptr) << "the barcodes sheet is over the details";
    // The main barcode comes first, then the additional ones in their stored order.
    EXPECT_EQ(barcodes->allBarcodes(), (QStringList{QStringLiteral("4780001"), QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(barcodes->subtitle(), QStringLiteral("Tea / T-1"));
    // The barcodes sheet is a descendant of the details sheet, so it is closed while that one is
    // still alive.
    closeModal(barcodes);
}

// The details' header shows the product's picture covering its 64 box with round corners, and a
// click on it opens the picture over the window; without a picture the box shows the picture icon
// and a click opens nothing.
TEST(CatalogSheetsTest, TheDetailsPictureCoversItsBoxAndOnlyAPictureOpensThePreview) {
    tovix::test::ShippedTextsAndIcons icons;
    test::StripedPicture picture;
    // Declared before the sheets on purpose: locals are destroyed in reverse order, so each sheet
    // leaves its parent first. A window destroyed earlier would delete its children, and these
    // live on the stack.
    QWidget window;
    window.resize(1440, 900);
    window.show();
    CatalogProductDetailsEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Tea");
    product.mainImageUrl = picture.path();
    {
        ProductDetailsSheet sheet(product, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>(), &window);
        sheet.show();
        auto* box = sheet.findChild<ProductImageContainer*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), QSize(64, 64));
        // The picture arrives through the event loop, so grabbing the box before this phase could
        // draw it without the picture.
        ASSERT_TRUE(tovix::test::waitUntil([&] { return box->phase() == ProductImageContainer::Phase::image; }));
        const QImage drawn = box->grab().toImage();
        // Columns 6 and 57 mirror each other in a box 64 wide (63 - 6 = 57), and row 32 is its
        // middle, away from the round corners.
        EXPECT_TRUE(test::near(drawn.pixelColor(6, 32), Qt::red)) << "cut to the box, not stretched";
        EXPECT_TRUE(test::near(drawn.pixelColor(57, 32), Qt::red));
        EXPECT_FALSE(test::near(drawn.pixelColor(1, 1), Qt::red)) << "the corner is round";
        QTest::mouseClick(box, Qt::LeftButton);
        // A QPointer turns null when the widget is deleted, which is how the end of the preview is
        // recognised below; a plain pointer would dangle.
        QPointer<ProductImagePreview> preview;
        // The search starts at the window because the preview lies over the whole window, not
        // inside the sheet. The lambda assigns the pointer on each poll and tests it.
        ASSERT_TRUE(tovix::test::waitUntil([&] { return (preview = sheet.window()->findChild<ProductImagePreview*>()) != nullptr; }));
        EXPECT_EQ(preview->imageCount(), 1);
        // A tap beside the pictures closes it.
        QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(8, 8));
        // The preview must be gone, not just hidden: the last check of this test searches the same
        // window and would find a leftover.
        ASSERT_TRUE(tovix::test::waitUntil([&] { return preview.isNull(); }));
    }
    product.mainImageUrl.clear();
    ProductDetailsSheet sheet(product, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>(), &window);
    sheet.show();
    auto* box = sheet.findChild<ProductImageContainer*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->phase(), ProductImageContainer::Phase::placeholder);
    QTest::mouseClick(box, Qt::LeftButton);
    // Gives a preview opened through the event loop the chance to appear; without this the check
    // for none could simply come too early.
    QApplication::processEvents();
    EXPECT_EQ(sheet.window()->findChild<ProductImagePreview*>(), nullptr) << "no picture, no preview";
}

// The overlay holding `page` once its sheet has slid in at the window's right edge, or null.
ModalRoute* settledAtRight(QWidget* page, QWidget& window) {
    // A null page is accepted, so the result of openIn can be passed straight in while the sheet
    // does not exist yet.
    ModalRoute* route = page ? ModalRoute::of(page) : nullptr;
    if (!route || route->isClosing() || route->parentWidget() != &window) return nullptr;
    // QRect::right() is left + width - 1, hence the - 1 here: a surface 768 wide at rest in a
    // window of 1440 starts at 672 and ends at 1439. Until the slide is over the edges differ and
    // the answer is null, so callers poll.
    return route->surface()->geometry().right() == window.width() - 1 ? route : nullptr;
}

// The first T under the window whose overlay is not closing, or null. A closing sheet may still be
// a child of the window, so skipping it lets a wait for null end as soon as the closing begins.
template <class T>
T* openIn(QWidget& window) {
    for (auto* w : window.findChildren<T*>()) {
        if (ModalRoute* route = ModalRoute::of(w); route && !route->isClosing()) return w;
    }
    return nullptr;
}

// The details open inside the window at its right edge, 768 wide and as high as the window, over
// the page without dimming it; their barcodes over them at 640, dimmed. A tap beside the top sheet
// closes it alone; the details close by a tap beside or Escape with no outcome, and the keys are
// back in the field that had them.
TEST(CatalogSheetsTest, TheDetailsAndTheirBarcodesAreSheetsAtTheRightEdgeThatATapBesideClosesWithoutAnOutcome) {
    QWidget window;
    window.resize(1440, 900);
    auto* field = new QLineEdit(&window);
    field->setGeometry(20, 20, 200, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    // QApplication::focusWidget() is null unless a window of the application is active, and the
    // key checks below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto repository = std::make_shared<test::FakeCatalogRepository>();
    CatalogProductDetailsEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Tea");
    product.barcode = QStringLiteral("4780001");
    product.additionalBarcodes = {QStringLiteral("a1")};
    repository->details = product;
    ProductDetailsFlowServices services;
    services.repository = repository;

    // Both rounds share one window and one field, so the second also shows that the first left
    // nothing open or holding the keys.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "closed by Escape" : "closed by a tap beside");
        // The field must have the focus before the flow starts, or there would be nothing to give
        // the keys back to.
        field->setFocus();
        // The task is kept and not waited for here: it finishes when the details close, and the
        // test has to do the closing.
        auto flow = showProductDetailsFlow(field, {}, QStringLiteral("p1"), services);
        ModalRoute* details = nullptr;
        ASSERT_TRUE(tovix::test::waitUntil([&] { return (details = settledAtRight(openIn<ProductDetailsSheet>(window), window)) != nullptr; }));
        EXPECT_EQ(details->surface()->size(), QSize(768, window.height()));
        EXPECT_EQ(details->barrierColor().alpha(), 0) << "the page under the details is not dimmed";
        // The key goes to whichever widget has the focus, as real typing does. Sent to the field
        // directly it would arrive there whatever lies on top.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        EXPECT_TRUE(field->text().isEmpty()) << "a key reached the field under the sheet";

        if (!byEscape) {
            QTest::mouseClick(openIn<ProductDetailsSheet>(window)->barcodesButton(), Qt::LeftButton);
            ModalRoute* barcodes = nullptr;
            ASSERT_TRUE(tovix::test::waitUntil([&] { return (barcodes = settledAtRight(openIn<AdditionalBarcodesSheet>(window), window)) != nullptr; }));
            EXPECT_EQ(barcodes->surface()->size(), QSize(AdditionalBarcodesSheet::kWidth, window.height()));
            EXPECT_EQ(barcodes->barrierColor(), ModalRoute::kSheetBarrier);
            EXPECT_EQ(QApplication::focusWidget(), openIn<AdditionalBarcodesSheet>(window)->searchField()->input()) << "the search has the keys";
            // The click goes to the overlay itself. In a window 1440 wide the barcodes start at
            // 800 and the details at 672, so x = 200 lies beside both, and only the top overlay
            // may react.
            QTest::mouseClick(barcodes, Qt::LeftButton, {}, QPoint(200, 450));
            ASSERT_TRUE(tovix::test::waitUntil([&] { return openIn<AdditionalBarcodesSheet>(window) == nullptr; })) << "a tap beside closes the barcodes";
            EXPECT_FALSE(details->isClosing()) << "and leaves the details open";
            QTest::mouseClick(details, Qt::LeftButton, {}, QPoint(200, 450));
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        ASSERT_TRUE(tovix::test::waitUntil([&] { return flow.isReady(); })) << "the details close";
        // Moving the task into runTask uses it up, so this has to come after the last isReady().
        EXPECT_FALSE(tovix::test::runTask(std::move(flow)).has_value()) << "closed without an edit, no outcome";
        ASSERT_TRUE(tovix::test::waitUntil([&] { return QApplication::focusWidget() == field; })) << "the keys are back in the field";
        QTest::keyClicks(field, QStringLiteral("ok"));
        EXPECT_EQ(field->text(), QStringLiteral("ok"));
        // The next round expects an empty field after typing under the sheet, so the text must not
        // carry over.
        field->clear();
    }
}

// The details sheet is as wide as the design asks, or as the window where that is narrower.
TEST(CatalogSheetsTest, TheDetailsSheetTakesTheWindowsWidthWhereItIsNarrower) {
    // Window width and expected sheet width: wider than the design, exactly equal, and narrower,
    // so the result is the smaller of 768 and the window.
    const std::pair<int, int> cases[] = {{1440, 768}, {768, 768}, {700, 700}};
    for (const auto& [windowWidth, sheetWidth] : cases) {
        QWidget window;
        window.resize(windowWidth, 700);
        // The sheet is never shown: its width has to be right from construction, taken from the
        // parent window.
        ProductDetailsSheet sheet(CatalogProductDetailsEntity{}, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>(), &window);
        EXPECT_EQ(sheet.width(), sheetWidth) << "in a window " << windowWidth << " wide";
    }
}

// The value the sheet's information tile of that label shows.
QString tileValue(const ProductDetailsSheet& sheet, const QString& labelKey) {
    for (auto* tile : sheet.findChildren<QWidget*>(QStringLiteral("catalogInfoTile"))) {
        auto* label = tile->findChild<QLabel*>(QStringLiteral("catalogInfoLabel"));
        auto* value = tile->findChild<QLabel*>(QStringLiteral("catalogInfoValue"));
        // The label is compared in translated form, so the lookup works with the texts loaded or
        // with bare keys.
        if (label && value && label->text() == tovix::tr(labelKey)) return value->text();
    }
    // A text no tile shows, so a missing tile fails the caller's comparison with a readable
    // message.
    return QStringLiteral("<no tile>");
}

// The flags start in a stored snapshot and pass through the mapper, so a flag lost there fails as
// surely as one lost in the tile. Because the weighed and the marked case set one flag each,
// swapped tiles fail too.
TEST(CatalogSheetsTest, TheWeighedAndMarkedTilesSayWhatTheProductIs) {
    const struct {
        const char* name;
        bool scalable;
        bool marked;
    } cases[] = {{"plain", false, false}, {"weighed", true, false}, {"marked", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductSnapshot stored;
        stored.product.id = QStringLiteral("p1");
        stored.product.name = QStringLiteral("Tea");
        stored.product.isScalable = c.scalable;
        stored.product.isMarked = c.marked;
        const CatalogProductDetailsEntity product = CatalogProductDetailsMapper::toDetailsEntity(stored);
        ProductDetailsSheet sheet(product, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>());
        const auto yesNo = [](bool on) { return tovix::tr(on ? QStringLiteral("YES") : QStringLiteral("NO")); };
        EXPECT_EQ(tileValue(sheet, QStringLiteral("WEIGHTED_PRODUCT")), yesNo(c.scalable));
        EXPECT_EQ(tileValue(sheet, QStringLiteral("MARKED_PRODUCT")), yesNo(c.marked));
    }
}

// The query matches anywhere in a barcode: "ab" finds xAB12 in its middle and ab-9 at its start.
// Nothing waits after typing, so the list has to be filtered within the key press itself.
TEST(CatalogSheetsTest, TheBarcodesSheetSearchesInAnyLetterCase) {
    AdditionalBarcodesSheet sheet({QStringLiteral("xAB12"), QStringLiteral("47800"), QStringLiteral("ab-9")}, QString(), QStringLiteral("Tea"),
                                  QString());
    sheet.show();
    EXPECT_EQ(sheet.allBarcodes(), (QStringList{QStringLiteral("xAB12"), QStringLiteral("47800"), QStringLiteral("ab-9")}))
        << "an empty main barcode is not listed";
    EXPECT_EQ(sheet.subtitle(), QStringLiteral("Tea")) << "no \" / \" without a SKU";
    // Reads the rows of the view's model, which is what the user sees after filtering, while
    // allBarcodes() stays the full list.
    const auto listed = [&] {
        QStringList out;
        for (int r = 0; r < sheet.list()->model()->rowCount(); ++r) out << sheet.list()->model()->index(r, 0).data().toString();
        return out;
    };
    QTest::keyClicks(sheet.searchField()->input(), QStringLiteral("ab"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("xAB12"), QStringLiteral("ab-9")}));
    // The key is added to the text already there, making the query "ab1": xAB12 still holds it,
    // ab-9 does not.
    QTest::keyClicks(sheet.searchField()->input(), QStringLiteral("1"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("xAB12")}));
    sheet.searchField()->input()->clear();
    EXPECT_EQ(listed(), sheet.allBarcodes()) << "clearing the query lists all again";
}

TEST(CatalogSheetsTest, ThePicturesPageBackAndForthWithinTheirEnds) {
    QWidget window;
    window.resize(1390, 860);
    window.show();
    QStringList five;
    // Nothing needs to load from these addresses: paging is checked by index, scroll position and
    // thumbnail width.
    for (int i = 0; i < 5; ++i) five << QStringLiteral("https://127.0.0.1:9/%1.png").arg(i);
    ProductImagePreview preview(five, &window);
    preview.show();
    EXPECT_EQ(preview.currentIndex(), 0);
    QTest::mouseClick(preview.backButton(), Qt::LeftButton);
    EXPECT_EQ(preview.currentIndex(), 0) << "nothing before the first";
    // Four steps from index 0 land exactly on the last picture, index 4, so the Right key after
    // them tries to go past the end.
    for (int i = 0; i < 4; ++i) QTest::mouseClick(preview.forwardButton(), Qt::LeftButton);
    EXPECT_EQ(preview.currentIndex(), 4);
    QTest::keyClick(&preview, Qt::Key_Right);
    EXPECT_EQ(preview.currentIndex(), 4) << "nothing after the last";
    QTest::keyClick(&preview, Qt::Key_Left);
    EXPECT_EQ(preview.currentIndex(), 3);
    QTest::mouseClick(preview.thumbnails().at(1), Qt::LeftButton);
    EXPECT_EQ(preview.currentIndex(), 1);
    // The index changes at once but the scrolling is waited for. Picture 1 starts one image side
    // from the left, which is the expected scroll value.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return preview.viewer()->horizontalScrollBar()->value() == ProductImagePreview::kImageSide; }))
        << "the viewer scrolls to the picture";
    // The current thumbnail is 48 wide and the others 24; number 3 was current before the click,
    // so it must have shrunk back.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return preview.thumbnails().at(1)->width() == 48 && preview.thumbnails().at(3)->width() == 24; }));

    // With a single picture index 0 is both the first and the last, so neither button may move it.
    ProductImagePreview one({five.first()}, &window);
    QTest::mouseClick(one.forwardButton(), Qt::LeftButton);
    QTest::mouseClick(one.backButton(), Qt::LeftButton);
    EXPECT_EQ(one.currentIndex(), 0);
    EXPECT_EQ(one.imageCount(), 1);
}

// On a narrow screen the pages are drawn by a scaled view; the picture preview opened from them
// covers them all, dimmed, as it covers a wide window, rather than a shrunken copy in a corner.
TEST(CatalogSheetsTest, ThePicturePreviewCoversScaledPagesWhole) {
    auto* pages = new QWidget;
    ScalingBox box(pages);
    box.resize(1366, 768);
    box.show();
    // If the box did not scale at this size, the rest would only repeat the ordinary case of a
    // wide window.
    ASSERT_TRUE(box.isScaled());
    QPointer<ProductImagePreview> preview = ProductImagePreview::showOver(pages, {QStringLiteral("https://img.example/a.png")});
    tovix::test::pumpEvents(std::chrono::milliseconds(30));
    ASSERT_TRUE(preview && preview->isVisible());
    ASSERT_NE(ModalRoute::of(preview), nullptr);
    // Both rectangles are in the pages' own coordinates, before scaling, so the comparison holds
    // at any scale factor. mapTo needs the pages to be an ancestor of the preview, which also
    // means it is scaled along with them.
    EXPECT_EQ(QRect(preview->mapTo(pages, QPoint(0, 0)), preview->size()), pages->rect());
    QTest::keyClick(preview, Qt::Key_Escape);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return preview.isNull(); }));
}

TEST(CatalogSheetsTest, TheGroupingSwitchOnlySaysItIsNotReadyAndShowByShopsAloneEnablesApply) {
    QWidget window;
    window.resize(1390, 860);
    window.show();
    QList<TableSettingOption> options{{CatalogTableColumnTypes::name, true, QStringLiteral("Name"), QStringLiteral("Name")},
                                      {CatalogTableColumnTypes::shopsInRetail, true, QStringLiteral("North"), QStringLiteral("north")},
                                      {CatalogTableColumnTypes::brand, false, QStringLiteral("Brand"), QStringLiteral("Brand")}};
    TableSettingsDialog dialog(options, false, &window);
    dialog.show();
    // For both switches the second position is NO, so isSecondSelected() being true means the
    // setting is off.
    EXPECT_TRUE(dialog.groupVariationsSwitch()->isSecondSelected()) << "grouping starts at NO";
    EXPECT_TRUE(dialog.showByShopsSwitch()->isSecondSelected());

    QTest::mouseClick(dialog.groupVariationsSwitch(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(dialog.groupVariationsSwitch()->isSecondSelected()) << "the switch moves";
    const auto flashes = dialog.findChildren<AppFlashBar*>();
    ASSERT_FALSE(flashes.isEmpty());
    EXPECT_EQ(flashes.last()->message(), QStringLiteral("CATALOG_FEATURE_IN_DEVELOPMENT"));
    EXPECT_EQ(flashes.last()->type(), FlashBarType::error);
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    // The dialog is still usable after this Apply, and the grouping switch stays on YES for the
    // rest of the test, so the later results are checked with it moved.
    EXPECT_FALSE(dialog.result()) << "the grouping switch is no change to apply";

    // Two clicks on the same spot turn the switch on and off again: a click flips it, whichever
    // half is hit. Apply has to compare with the starting value and not remember that the switch
    // was touched.
    QTest::mouseClick(dialog.showByShopsSwitch(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(dialog.showByShopsSwitch(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.result()) << "on and off again is no change";

    QTest::mouseClick(dialog.showByShopsSwitch(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(dialog.showByShopsSwitch()->isSecondSelected()) << "YES";
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    // The result is optional and is dereferenced next, so the test must stop here when it is
    // empty.
    ASSERT_TRUE(dialog.result());
    EXPECT_TRUE(dialog.result()->showByShops);
    EXPECT_EQ(dialog.result()->tableOptions, options) << "the columns as they were";
}

}  // namespace
}  // namespace tovix::catalog
