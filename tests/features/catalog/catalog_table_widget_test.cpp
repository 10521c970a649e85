// The catalogue page's product table offscreen with real clicks: a header click sorts through
// the controller (none, ascending, descending, none again; an unsortable column asks nothing),
// a column dragged to a new place is written as the shop's layout and shown in that order, a
// click on a picture or a "+N" opens the pictures or the barcodes, and a product deleted from
// its details reloads the page with its flash.

#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/catalog_filter_panel.h"
#include "features/catalog/presentation/widgets/catalog_search_bar.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "support/coro_test.h"
#include "support/shipped_texts.h"
#include "support/ui_settle.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "core/utils/ui_helpers/modal_helpers.h"

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

// The picture preview open over a window, if any.
ProductImagePreview* shownPreview() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* preview = qobject_cast<ProductImagePreview*>(w); preview && preview->isVisible()) return preview;
    }
    return nullptr;
}

using test::FakeCatalogRepository;
using tovix::test::waitUntil;
using namespace std::chrono_literals;

struct CatalogTableWidgetTest : ::testing::Test {
    std::shared_ptr<FakeCatalogRepository> repository = std::make_shared<FakeCatalogRepository>();
    std::unique_ptr<CatalogPage> page;
    std::shared_ptr<std::optional<QString>> editOutcome = std::make_shared<std::optional<QString>>();
    QStringList edited;
    // The outbound queue's statuses, as the page finds them when it is built.
    std::shared_ptr<EntityStatusFeed> queue = std::make_shared<EntityStatusFeed>();

    void SetUp() override {
        EntityStatusSources::setSource([queue = queue] { return queue; });
        CatalogPage::Services services;
        services.repository = repository;
        services.openEditProduct = [outcome = editOutcome, this](QString id) -> QCoro::Task<std::optional<QString>> {
            edited << id;
            co_return std::optional<QString>(*outcome);
        };
        CatalogProductEntity tea;
        tea.id = QStringLiteral("p0");
        tea.name = QStringLiteral("Tea");
        tea.barcode = QStringLiteral("4780001");
        tea.additionalBarcodes = {QStringLiteral("a1"), QStringLiteral("a2")};
        tea.mainImageUrl = QStringLiteral("https://127.0.0.1:9/tea.png");
        repository->productsById.insert(tea.id, tea);
        // Created here, not yet confirmed by the server.
        CatalogProductEntity jam;
        jam.id = QStringLiteral("p1");
        jam.name = QStringLiteral("Jam");
        jam.createdOffline = true;
        repository->productsById.insert(jam.id, jam);
        services.scales = std::make_shared<test::FakeScalesRepository>();
        services.xlsx = std::make_shared<test::FakeXlsx>();
        services.timings.pageDebounce = 10ms;
        services.timings.dataChangeDebounce = 20ms;
        services.timings.dataChangeDeadline = 60ms;
        services.timings.scalesDebounce = 20ms;
        page = std::make_unique<CatalogPage>(services);
        page->resize(1390, 860);
        page->show();
        QApplication::setActiveWindow(page.get());

        PermissionEntity list;
        list.slug = catalog_permissions::productList;
        list.isActive = true;
        PermissionEntity edit;
        edit.slug = catalog_permissions::productEdit;
        edit.isActive = true;
        repository->permissions->notify({{catalog_permissions::productList, list}, {catalog_permissions::productEdit, edit}});
        UserEntity user;
        user.companyId = QStringLiteral("c1");
        user.currentShopId = QStringLiteral("s1");
        ShopEntity shop;
        shop.id = QStringLiteral("s1");
        shop.name = QStringLiteral("North");
        user.shops = {shop};
        repository->self = user;
        repository->users->notify(user);
        ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() > 0 && table()->model()->columnCount() > 2; }));
    }

    void TearDown() override { EntityStatusSources::setSource({}); }

    ProductTableWidget* table() const { return page->table(); }
    void clickCell(const QModelIndex& index, QPoint at) {
        table()->view()->scrollTo(index);
        QTest::mouseClick(table()->view()->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList flashes() const {
        QStringList out;
        for (auto* f : page->window()->findChildren<AppFlashBar*>()) out << f->message();
        return out;
    }
    QHeaderView* header() const { return table()->view()->horizontalHeader(); }
    int columnOf(CatalogTableColumnTypes type) const {
        const auto& columns = table()->model()->columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).type == type) return i;
        return -1;
    }
    void clickHeader(int logical) {
        table()->view()->scrollTo(table()->model()->index(0, logical));
        const int x = header()->sectionViewportPosition(logical) + header()->sectionSize(logical) / 2;
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(x, header()->height() / 2));
    }
    QList<CatalogTableColumnTypes> shownOrder() const {
        QList<CatalogTableColumnTypes> out;
        for (int visual = 0; visual < header()->count(); ++visual) out << table()->model()->columns().at(header()->logicalIndex(visual)).type;
        return out;
    }
};

TEST_F(CatalogTableWidgetTest, AHeaderClickCyclesTheSortThroughTheController) {
    const int name = columnOf(CatalogTableColumnTypes::name);
    ASSERT_GE(name, 0);
    const CatalogTableSort expected[] = {CatalogTableSort::asc, CatalogTableSort::desc, CatalogTableSort::none};
    for (const CatalogTableSort sort : expected) {
        SCOPED_TRACE(int(sort));
        const qsizetype reads = repository->pageReads.size();
        clickHeader(columnOf(CatalogTableColumnTypes::name));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().filter.sort.sort == sort && repository->pageReads.size() > reads; }));
        EXPECT_EQ(repository->pageReads.last().sort, (CatalogTableSorting{sort, CatalogTableColumnTypes::name}));
        ASSERT_TRUE(waitUntil([&] { return header()->isSortIndicatorShown() == (sort != CatalogTableSort::none); }));
        if (sort != CatalogTableSort::none) {
            EXPECT_EQ(header()->sortIndicatorSection(), columnOf(CatalogTableColumnTypes::name));
            EXPECT_EQ(header()->sortIndicatorOrder(), sort == CatalogTableSort::asc ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }

    // The photo column has no order of its own: a click asks for nothing.
    const int photo = columnOf(CatalogTableColumnTypes::photo);
    ASSERT_GE(photo, 0);
    tovix::test::pumpEvents(40ms);
    const qsizetype reads = repository->pageReads.size();
    clickHeader(photo);
    tovix::test::pumpEvents(60ms);
    EXPECT_EQ(repository->pageReads.size(), reads);
    EXPECT_EQ(page->bloc()->state().filter.sort.sort, CatalogTableSort::none);
}

TEST_F(CatalogTableWidgetTest, AMovedColumnIsSavedAsTheShopsLayoutAndShownInItsPlace) {
    const QList<CatalogTableColumnTypes> before = shownOrder();
    ASSERT_GE(before.size(), 3);
    const CatalogTableColumnTypes moved = before.at(2);
    // What a header drag ends with: the third column put first.
    header()->moveSection(2, 0);

    ASSERT_TRUE(waitUntil([&] { return !repository->layouts.isEmpty(); }));
    EXPECT_EQ(repository->layouts.firstKey(), QStringLiteral("c1/s1")) << "the signed-in user's company and shop";
    const CatalogTableSettingsEntity saved = repository->layouts.first();
    ASSERT_FALSE(saved.columns.isEmpty());
    QList<CatalogTableColumnTypes> savedSelected;
    for (const auto& c : saved.columns)
        if (c.isSelected) savedSelected << c.type;
    ASSERT_FALSE(savedSelected.isEmpty());
    EXPECT_EQ(savedSelected.first(), moved);

    // The table shows the stored order with the header unmoved: model order is layout order.
    ASSERT_TRUE(waitUntil([&] { return !table()->model()->columns().isEmpty() && table()->model()->columns().first().type == moved; }));
    for (int visual = 0; visual < header()->count(); ++visual) EXPECT_EQ(header()->logicalIndex(visual), visual);
    QList<CatalogTableColumnTypes> after = before;
    after.move(2, 0);
    EXPECT_EQ(shownOrder(), after);
    EXPECT_EQ(repository->writes.filter(QStringLiteral("done")).size(), 1);
}

TEST_F(CatalogTableWidgetTest, APictureOrAPlusNOpensItsViewerAndAnyOtherClickTheDetails) {
    const int photo = columnOf(CatalogTableColumnTypes::photo);
    const int barcode = columnOf(CatalogTableColumnTypes::barcode);
    ASSERT_GE(photo, 0);
    ASSERT_GE(barcode, 0);
    auto* model = table()->model();
    ASSERT_EQ(model->products().first().id, QStringLiteral("p0"));
    EXPECT_EQ(model->cellText(0, barcode), QStringLiteral("4780001"));
    EXPECT_EQ(model->index(0, barcode).data(ProductTableModel::kExtraBarcodesRole).toInt(), 2);

    const QModelIndex plusN = model->index(0, barcode);
    table()->view()->scrollTo(plusN);
    const QRect button = table()->extraBarcodesRect(plusN);
    ASSERT_TRUE(table()->view()->visualRect(plusN).contains(button)) << "the +N lies inside its cell";
    // The barcodes sheet open in the window's overlay.
    const auto shownBarcodes = [this]() -> AdditionalBarcodesSheet* {
        for (auto* sheet : page->window()->findChildren<AdditionalBarcodesSheet*>()) {
            if (ModalRoute* route = ModalRoute::of(sheet); route && !route->isClosing() && sheet->isVisible()) return sheet;
        }
        return nullptr;
    };
    clickCell(plusN, button.center());
    ASSERT_TRUE(waitUntil([&] { return shownBarcodes() != nullptr; }));
    auto* barcodes = shownBarcodes();
    EXPECT_EQ(barcodes->allBarcodes(), (QStringList{QStringLiteral("4780001"), QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(barcodes->subtitle(), QStringLiteral("Tea"));
    QTest::mouseClick(barcodes->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownBarcodes() == nullptr; }));

    clickCell(model->index(0, photo), table()->view()->visualRect(model->index(0, photo)).center());
    ASSERT_TRUE(waitUntil([] { return shownPreview() != nullptr; }));
    QPointer<ProductImagePreview> preview = shownPreview();
    EXPECT_EQ(preview->imageCount(), 1);
    ASSERT_NE(ModalRoute::of(preview), nullptr) << "an overlay inside the window";
    EXPECT_EQ(QRect(preview->mapTo(page->window(), QPoint(0, 0)), preview->size()), page->window()->rect()) << "over all of it";
    QTest::keyClick(preview, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return preview.isNull(); }));

    // The barcode text itself opens the details (this product has none stored: not found).
    const QRect cell = table()->view()->visualRect(plusN);
    clickCell(plusN, QPoint(cell.left() + 10, cell.center().y()));
    ASSERT_TRUE(waitUntil([&] { return flashes().contains(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND")); }));

    // Ctrl+B opens the barcodes of the current row from the keyboard.
    page->activateWindow();
    table()->view()->setFocus();
    table()->view()->setCurrentIndex(model->index(0, 1));
    QTest::keyClick(table()->view(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shownBarcodes() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return shownBarcodes() == nullptr; })) << "Escape closes the barcodes";
}

// The photo column draws each product's picture in the middle of its cell, in a 48 box with round
// corners that the picture covers (cut, not stretched); a product without one shows the picture
// icon in the light box, and a click on it opens no preview.
TEST_F(CatalogTableWidgetTest, ThePhotoColumnCoversARoundedBoxWithThePictureOrShowsThePlaceholder) {
    tovix::test::ShippedTextsAndIcons icons;
    test::StripedPicture picture;
    CatalogProductEntity bread;
    bread.id = QStringLiteral("p2");
    bread.name = QStringLiteral("Bread");
    bread.mainImageUrl = picture.path();
    repository->productsById.insert(bread.id, bread);
    page->bloc()->add(GetCatalogProductsEvent{page->bloc()->state().filter});
    ASSERT_TRUE(waitUntil([&] { return table()->model()->products().value(2).mainImageUrl == picture.path(); }));

    const int photo = columnOf(CatalogTableColumnTypes::photo);
    ASSERT_GE(photo, 0);
    QTableView* view = table()->view();
    const auto boxOf = [&](int row) {
        const QModelIndex index = table()->model()->index(row, photo);
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        return QRect(cell.center().x() + 1 - 24, cell.center().y() + 1 - 24, 48, 48);
    };
    const auto pixel = [&](QPoint at) { return view->viewport()->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0); };

    const QRect withPicture = boxOf(2);
    ASSERT_TRUE(waitUntil([&] { return test::near(pixel(withPicture.center()), Qt::red); })) << "the picture is drawn";
    EXPECT_TRUE(test::near(pixel(QPoint(withPicture.left() + 4, withPicture.center().y())), Qt::red)) << "cut to the box, not stretched";
    EXPECT_TRUE(test::near(pixel(QPoint(withPicture.right() - 4, withPicture.center().y())), Qt::red));
    EXPECT_FALSE(test::near(pixel(withPicture.topLeft() + QPoint(1, 1)), Qt::red)) << "the corner is round";
    EXPECT_FALSE(test::near(pixel(QPoint(withPicture.left() - 3, withPicture.center().y())), Qt::red)) << "the box is 48 wide";

    const QRect without = boxOf(1);
    const QImage drawn = view->viewport()->grab(without).toImage();
    int icon = 0;
    for (int y = 12; y < 36; ++y)
        for (int x = 12; x < 36; ++x) icon += qGray(drawn.pixel(x, y)) < 0xE4 ? 1 : 0;
    EXPECT_GT(icon, 20) << "the picture icon in the middle";
    EXPECT_TRUE(test::near(drawn.pixelColor(4, 24), QColor(0xF5, 0xF5, 0xF5))) << "the light box";

    const QModelIndex none = table()->model()->index(1, photo);
    clickCell(none, view->visualRect(none).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownPreview(), nullptr) << "no picture, no preview";
}

// The search row is the list pages' bar: the search icon before the field with the product
// search's hint, typing reads the first page of ten of the text, and the filter button beside it
// turns its chevron while the panel is open, by its own click or by the keys.
TEST_F(CatalogTableWidgetTest, TheSearchBarShowsItsIconAndHintSearchesAsTypedAndItsFilterButtonFollowsThePanel) {
    CatalogSearchBar* bar = page->searchBar();
    QLineEdit* field = page->searchField();
    auto* icon = bar->findChild<QLabel*>(QStringLiteral("searchIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_LT(icon->mapTo(bar, QPoint()).x(), field->mapTo(bar, QPoint()).x()) << "the icon stands before the text";
    EXPECT_EQ(field->placeholderText(), QStringLiteral("SEARCH_PRODUCT_HINT"));
    EXPECT_TRUE(bar->isAncestorOf(page->filterButton()));

    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("te"));
    ASSERT_TRUE(waitUntil([&] {
        const CatalogSearchFilter& f = page->bloc()->state().filter;
        return f.query == QStringLiteral("te") && f.page == 1 && f.limit == 10;
    }));

    EXPECT_FALSE(page->filterButton()->isOpen());
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() && page->filterButton()->isOpen(); }));
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !page->filterPanel() && !page->filterButton()->isOpen(); }));
    EXPECT_EQ(field->text(), QStringLiteral("te")) << "the typed text stays";
}

// While a later page loads the rows stay under the veil, which takes every tap: a click on a
// row's barcode opens nothing until the page has come, and then it opens the details. The
// download button beside the pager is the kit's ("SHARED_DOWNLOAD" beside its icon tile) and
// refuses an export meanwhile.
TEST_F(CatalogTableWidgetTest, WhileALaterPageLoadsTheVeilTakesTheTapsMeantForTheRows) {
    CatalogPermissions rights;
    for (const QString& slug : {catalog_permissions::productList, catalog_permissions::productEdit, catalog_permissions::excelExport}) {
        PermissionEntity p;
        p.slug = slug;
        p.isActive = true;
        rights.insert(slug, p);
    }
    repository->permissions->notify(rights);
    ASSERT_TRUE(waitUntil([&] { return page->downloadButton()->isVisible() && !page->loadingOverlay()->isLoading(); }));
    EXPECT_EQ(page->downloadButton()->label()->text(), tovix::tr(QStringLiteral("SHARED_DOWNLOAD")));
    EXPECT_EQ(page->downloadButton()->height(), 48);
    EXPECT_EQ(page->downloadButton()->iconTile()->size(), QSize(48, 48));

    const int barcode = columnOf(CatalogTableColumnTypes::barcode);
    ASSERT_GE(barcode, 0);
    const auto clickTheFirstBarcode = [&] {
        const QModelIndex cell = table()->model()->index(0, barcode);
        table()->view()->scrollTo(cell);
        const QRect r = table()->view()->visualRect(cell);
        const QPoint at = table()->view()->viewport()->mapTo(page.get(), QPoint(r.left() + 10, r.center().y()));
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, at);
    };
    repository->pageGate.close();
    Q_EMIT page->pagination()->pageChanged(2);
    ASSERT_TRUE(waitUntil([&] { return repository->pageGate.waiting() == 1 && page->loadingOverlay()->isLoading(); }));
    EXPECT_TRUE(page->loadingOverlay()->cover()->isVisible());
    EXPECT_TRUE(table()->isVisible()) << "the rows stay under the veil";
    clickTheFirstBarcode();
    tovix::test::pumpEvents(150ms);
    EXPECT_FALSE(flashes().contains(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND"))) << "a tap through the veil";
    QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return flashes().contains(tovix::tr(QStringLiteral("CATALOG_EXPORT_IN_PROGRESS"))); }));

    repository->pageGate.open();
    ASSERT_TRUE(waitUntil([&] { return !page->loadingOverlay()->isLoading(); }));
    EXPECT_FALSE(page->loadingOverlay()->cover()->isVisible());
    clickTheFirstBarcode();
    ASSERT_TRUE(waitUntil([&] { return flashes().contains(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND")); }));
}

// A product created here shows the queue's status in front of its name: the turning dots while it
// is sent, the green check once it went, the warning when it was refused; its tooltip says the
// same. A product from the server shows none.
TEST_F(CatalogTableWidgetTest, AnOfflineProductsSyncIconFollowsTheQueueAsItIsSent) {
    const int name = columnOf(CatalogTableColumnTypes::name);
    ASSERT_GE(name, 0);
    // Pixels of one ink in the room before the name: the blue dots (lighter than the name's blue),
    // the green check or the dark triangle.
    using Ink = bool (*)(const QColor&);
    const Ink dots = [](const QColor& c) { return c.blue() < 245 && c.blue() - c.red() > 60; };
    const Ink check = [](const QColor& c) { return c.green() - c.red() > 40 && c.green() - c.blue() > 20; };
    const Ink dark = [](const QColor& c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    const auto inkBeforeTheName = [&](Ink ink) {
        QTableView* view = table()->view();
        view->scrollTo(table()->model()->index(1, name));
        tovix::test::settleWidgets();
        const QRect cell = view->visualRect(table()->model()->index(1, name));
        const QImage image = view->viewport()->grab(QRect(cell.left(), cell.top(), 28, cell.height())).toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += ink(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const struct {
        OutboundEntityStatus status;
        const char* tooltip;
        Ink ink;
    } steps[] = {{OutboundEntityStatus::sending, "FILTER_SYNC_STATUS_NOT_SYNCED", dots},
                 {OutboundEntityStatus::synced, "FILTER_SYNC_STATUS_SYNCED", check},
                 {OutboundEntityStatus::failed, "FILTER_SYNC_STATUS_ERROR", dark}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tooltip);
        EntityStatusSnapshot snapshot(QDateTime::currentDateTimeUtc());
        snapshot.set(OutboundEntityKind::product, QStringLiteral("p1"), step.status);
        queue->publish(snapshot);
        const QModelIndex jam = table()->model()->index(1, name);
        ASSERT_TRUE(waitUntil([&] { return jam.data(Qt::ToolTipRole).toString() == tovix::tr(QString::fromLatin1(step.tooltip)); }));
        EXPECT_GT(inkBeforeTheName(step.ink), 4) << "the status icon before the name";
        if (step.ink != dots) {
            EXPECT_EQ(inkBeforeTheName(dots), 0) << "the dots gave way";
        }
        EXPECT_TRUE(table()->model()->index(0, name).data(Qt::ToolTipRole).toString().isEmpty());
    }
}

// The product was created here and its sending failed: the user edits it from its details and
// deletes it there; the sheet closes, the page is read again and says the product is deleted.
TEST_F(CatalogTableWidgetTest, AProductDeletedFromItsDetailsReloadsThePageWithItsFlash) {
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSources::setSource([feed] { return feed; });
    EntityStatusSnapshot refused(QDateTime::currentDateTimeUtc());
    refused.set(OutboundEntityKind::product, QStringLiteral("p0"), OutboundEntityStatus::failed);
    feed->publish(refused);
    CatalogProductDetailsEntity details;
    details.id = QStringLiteral("p0");
    details.name = QStringLiteral("Tea");
    details.createdOffline = true;
    repository->details = details;
    repository->syncRecord = ProductSyncRecordEntity{QStringLiteral("p0"), true, std::nullopt};

    for (const QString& outcome : {QStringLiteral("saved"), QStringLiteral("deleted")}) {
        SCOPED_TRACE(outcome.toStdString());
        *editOutcome = outcome;
        page->openProduct(QStringLiteral("p0"));
        ASSERT_TRUE(waitUntil([&] { return page->openSheet() && page->openSheet()->isVisible() && page->openSheet()->editButton(); }));
        const qsizetype reads = repository->pageReads.size();
        QTest::mouseClick(page->openSheet()->editButton(), Qt::LeftButton);
        const QString flash = outcome == QStringLiteral("deleted") ? QStringLiteral("PRODUCT_DELETED") : QStringLiteral("PRODUCT_EDIT_SAVED");
        ASSERT_TRUE(waitUntil([&] { return flashes().contains(flash); }));
        ASSERT_TRUE(waitUntil([&] { return repository->pageReads.size() > reads; })) << "the page is read again";
        ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr; })) << "the sheet closed";
    }
    EXPECT_EQ(edited, (QStringList{QStringLiteral("p0"), QStringLiteral("p0")}));
}

// The filter panel opened at the page's room of a 1440x900 and of a 1366x768 screen: the panel
// shows whole and scrolls with the page, which scrolled down shows the table's header and the
// page's rows whole above the pager; closed again, the page fits without scrolling, the table
// down to the pager.
TEST_F(CatalogTableWidgetTest, TheOpenFilterPanelScrollsWithThePageAndLeavesThePagesRowsInViewAtBothScreenSizes) {
    const int rows = table()->model()->rowCount();
    ASSERT_GE(rows, 3);
    QScrollBar* bar = page->pageScroll()->verticalScrollBar();
    QWidget* pageView = page->pageScroll()->viewport();
    const auto inView = [&](const QWidget* w) { return QRect(w->mapTo(pageView, QPoint(0, 0)), w->size()); };
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    };
    for (const QSize size : {QSize(1188, 900), QSize(1114, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        page->resize(size);
        QTest::mouseClick(page->filterButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() && page->filterPanel()->isVisible(); }));
        settle();
        EXPECT_LE(page->minimumSizeHint().height(), size.height()) << "the window would be pushed past the screen";
        EXPECT_GE(page->filterPanel()->height(), page->filterPanel()->sizeHint().height()) << "the panel is squeezed";
        bar->setValue(bar->maximum());
        settle();
        QTableView* view = table()->view();
        ASSERT_TRUE(view->isVisible()) << "the table steps aside";
        const QRect viewport = inView(view->viewport()).intersected(pageView->rect());
        for (int row = 0; row < rows; ++row) {
            const QRect shown = view->visualRect(table()->model()->index(row, 0)).translated(inView(view->viewport()).topLeft());
            EXPECT_TRUE(viewport.contains(shown)) << "row " << row << " whole in view: " << shown.top() << ".." << shown.bottom() << " in " << viewport.top() << ".." << viewport.bottom();
        }
        ASSERT_TRUE(page->pagerBar()->isVisible());
        EXPECT_GE(inView(page->pagerBar()).top(), inView(table()).bottom()) << "the table runs under the pager";
        EXPECT_TRUE(pageView->rect().contains(inView(page->pagerBar()))) << "the pager out of view at the page's end";

        QTest::mouseClick(page->filterButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->filterPanel() == nullptr; }));
        settle();
        EXPECT_EQ(bar->maximum(), 0) << "the page scrolls with the panel closed";
        EXPECT_TRUE(pageView->rect().contains(inView(page->pagerBar())));
        EXPECT_GE(inView(page->pagerBar()).top(), inView(table()).bottom());
    }

    // A page of ten rows at the smaller screen: beside the open
    // panel the table holds every row of its page (the column scrolls, not the table), and never
    // steps aside.
    repository->total = 30;
    CatalogSearchFilter ten = page->bloc()->state().filter;
    ten.page = 1;
    ten.limit = 10;
    page->bloc()->add(GetCatalogProductsEvent{ten});
    ASSERT_TRUE(waitUntil([&] { return table()->model()->rowCount() == 10; }));
    page->resize(QSize(1114, 768));
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() && page->filterPanel()->isVisible(); }));
    settle();
    QTableView* view = table()->view();
    for (const int at : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        settle();
        ASSERT_TRUE(view->isVisible()) << "the table steps aside at " << at;
    }
    EXPECT_FALSE(view->verticalScrollBar()->isVisible() && view->verticalScrollBar()->maximum() > 0) << "the table scrolls inside the page";
    EXPECT_LE(table()->height(), 10 * 120 + 80);
    int whole = 0;
    for (int top = 0; top < bar->maximum() + pageView->height() / 2; top += pageView->height() / 2) {
        bar->setValue(top);
        settle();
        const QRect viewport = inView(view->viewport()).intersected(pageView->rect());
        for (int row = 0; row < 10; ++row) {
            const QRect shown = view->visualRect(table()->model()->index(row, 0)).translated(inView(view->viewport()).topLeft());
            if (viewport.contains(shown)) whole |= 1 << row;
        }
    }
    EXPECT_EQ(whole, (1 << 10) - 1) << "some of the page's rows are never seen whole beside the panel";
}

}  // namespace
}  // namespace tovix::catalog
