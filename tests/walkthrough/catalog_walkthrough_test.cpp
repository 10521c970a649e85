// The catalogue as the administrator and the stock keeper see it: the first page after the
// download, the figures, a search, the filter panel, the stock tabs, paging, a product's
// details with its prices, mark-up and stock by shop, and a product's barcodes searched,
// driven from the keyboard where a person would.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/customers_list/presentation/customers_list_page.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/catalog_filter_panel.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "features/catalog/presentation/widgets/product_details_tables.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/scales/domain/shtrih_scales_repository.h"
#include "features/scales/presentation/widgets/scales_changed_banner.h"
#include "features/scales/presentation/widgets/scales_connection_fields.h"
#include "features/scales/presentation/widgets/scales_upload_progress_dialog.h"
#include "features/scales/presentation/widgets/scales_upload_sheet.h"
#include "fake_label_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QUdpSocket>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// A UDP port of four digits nobody holds: the upload sheet's port field takes four.
int freeFourDigitUdpPort() {
    for (int port = 4000 + int(QCoreApplication::applicationPid() % 5000); port < 10000; port += 13) {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, quint16(port))) return port;
    }
    return 0;
}

class CatalogWalkthrough : public ShellWalkthrough {
protected:
    int labelScalePort() const override {
        static const int port = freeFourDigitUdpPort();
        return port;
    }

    // Through the side navigation, as a person opens it.
    catalog::CatalogPage* openCatalogue(const QString& tag) {
        auto* page = qobject_cast<catalog::CatalogPage*>(openFromNavigation(QStringLiteral("MENU_PRODUCTS"), QStringLiteral("MENU_CATALOG"), routes::catalog));
        EXPECT_NE(page, nullptr) << "the catalogue is a real page";
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return loaded(page) && !page->bloc()->state().products.isEmpty(); }, 15s));
        shot(tag + QStringLiteral("_catalog"));
        return page;
    }

    static bool loaded(catalog::CatalogPage* page) { return page->bloc()->state().productsStatus == SubmissionStatus::success; }

    // The part of the table's rows a person sees: inside the table's own view and the page's
    // scrolled column, in the column's view.
    static QRect tableRoom(catalog::CatalogPage* page) {
        QWidget* pageView = page->pageScroll()->viewport();
        QWidget* rows = page->table()->view()->viewport();
        return QRect(rows->mapTo(pageView, QPoint(0, 0)), rows->size()).intersected(pageView->rect());
    }
    // The table's rows a person sees whole.
    static int rowsInView(catalog::CatalogPage* page) {
        QTableView* view = page->table()->view();
        const QRect room = tableRoom(page);
        int whole = 0;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            const QRect shown(view->viewport()->mapTo(page->pageScroll()->viewport(), QPoint(0, cell.top())), QSize(room.width(), cell.height()));
            whole += !cell.isEmpty() && room.contains(shown.translated(room.left() - shown.left(), 0));
        }
        return whole;
    }
    // The heading `title` as the header draws it, centred in its column: its text's place in the
    // page's view, its column's width and the room the header shows it in.
    struct Heading {
        QRect text;
        int column = 0;
        QRect room;
    };
    static std::optional<Heading> heading(catalog::CatalogPage* page, const QString& title) {
        QHeaderView* header = page->table()->view()->horizontalHeader();
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->model()->headerData(logical, Qt::Horizontal).toString() != title) continue;
            // The grid's section font (16 px, semi-bold) and its padding of 16 on either side.
            QFont font = header->font();
            font.setPixelSize(16);
            font.setWeight(QFont::DemiBold);
            const int width = QFontMetrics(font).horizontalAdvance(title);
            const int left = header->sectionViewportPosition(logical) + (header->sectionSize(logical) - width) / 2;
            QWidget* pageView = page->pageScroll()->viewport();
            return Heading{QRect(header->viewport()->mapTo(pageView, QPoint(left, 0)), QSize(width, header->height())), header->sectionSize(logical),
                           QRect(header->viewport()->mapTo(pageView, QPoint(0, 0)), header->viewport()->size()).intersected(pageView->rect())};
        }
        return std::nullopt;
    }
};

TEST_F(CatalogWalkthrough, TheAdministratorBrowsesSearchesFiltersAndOpensAProduct) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("catalog_admin"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("catalog_admin"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openCatalogue(QStringLiteral("catalog_admin"));
    ASSERT_NE(page, nullptr);
    const auto& state = page->bloc()->state();
    EXPECT_EQ(state.totalItems, qint64(server_->store().products.size())) << "every seeded product is on the device";
    EXPECT_TRUE(page->downloadButton()->isVisibleTo(page)) << "the administrator may export";
    auto* view = page->table()->view();
    EXPECT_EQ(view->model()->rowCount(), state.limit) << "one page of rows";

    // The figures of the whole catalogue.
    QTest::mouseClick(page->statsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.showStats && state.statisticsStatus == SubmissionStatus::success; }, 15s));
    EXPECT_TRUE(page->statsTiles()->isVisible());
    shot(QStringLiteral("catalog_admin_figures"));

    // The next page from the keyboard.
    const QString firstOnPageOne = state.products.first().id;
    page->activateWindow();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.page == 2 && loaded(page); }, 10s));
    EXPECT_NE(state.products.first().id, firstOnPageOne);
    shot(QStringLiteral("catalog_admin_page_two"));

    // The next page while the device's store is busy: the rows wait under the veil, which takes
    // the click meant for a row, so no product opens behind it. The export's button is the kit's.
    EXPECT_EQ(page->downloadButton()->label()->text(), tovix::tr(QStringLiteral("SHARED_DOWNLOAD")));
    EXPECT_EQ(page->downloadButton()->height(), 48);
    {
        // The store stays busy until the click has been made under the veil.
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto busy = [released](sql::Session&) {
            for (int i = 0; i < 2000 && !released->load(); ++i) std::this_thread::sleep_for(5ms);
            return 0;
        };
        auto holding = getIt().get<TovixSqliteDatabase>()->run(std::move(busy));
        QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return page->loadingOverlay()->isLoading(); }, 5s));
        EXPECT_TRUE(page->loadingOverlay()->cover()->isVisible());
        EXPECT_TRUE(view->isVisible()) << "the rows stay under the veil";
        shot(QStringLiteral("catalog_admin_page_loading"));
        const QRect nameCell = view->visualRect(view->model()->index(0, 1));
        clickAsAPerson(view->viewport(), nameCell.center());
        EXPECT_FALSE(released->load());
        released->store(true);
        test::runTask(std::move(holding));
        ASSERT_TRUE(waitUntil([&] { return state.page == 3 && loaded(page) && !page->loadingOverlay()->isLoading(); }, 10s));
        pumpEvents(200ms);
        EXPECT_EQ(page->openSheet(), nullptr) << "a click through the veil opened a product";
        view->setFocus();
    }

    // A search by a word of the names: Ctrl+F puts the caret in the field.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->searchField()->hasFocus(); }, 2s));
    QTest::keyClicks(page->searchField(), QStringLiteral("Nestle"));
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.filter.query.value_or(QString()) == QStringLiteral("Nestle"); }, 10s));
    ASSERT_FALSE(state.products.isEmpty());
    for (const auto& p : state.products) EXPECT_TRUE(p.name.value_or(QString()).contains(QStringLiteral("Nestle"), Qt::CaseInsensitive)) << p.name.value_or(QString()).toStdString();
    EXPECT_EQ(state.page, 1) << "a new search starts at the first page";
    EXPECT_EQ(state.limit, 10) << "and ten rows a page";
    shot(QStringLiteral("catalog_admin_search"));

    // The filter panel opens and closes with Ctrl+L.
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.isFilterOpen && page->filterPanel()->isVisible(); }, 3s));
    shot(QStringLiteral("catalog_admin_filter"));
    // The panel scrolls with the page: scrolled down, the table shows several whole rows with the
    // panel still open, and the quantity's heading whole.
    QScrollBar* pageBar = page->pageScroll()->verticalScrollBar();
    pageBar->setValue(pageBar->maximum());
    settle();
    EXPECT_GE(rowsInView(page), std::min<int>(3, view->model()->rowCount())) << "of " << view->model()->rowCount();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "beside the open panel the table holds its page's rows, the page scrolls to them";
    // The quantity's heading is whole in its column, and at the design's width whole in view (at
    // 1366 px the columns before it fill the table's width, which scrolls sideways).
    const auto quantity = heading(page, tovix::tr(QStringLiteral("QUANTITY")));
    ASSERT_TRUE(quantity.has_value());
    EXPECT_LE(quantity->text.width() + 2 * 16, quantity->column) << "the quantity's heading is cut short";
    if (walkthrough::walkthroughWindowSize().width() >= 1440) {
        EXPECT_TRUE(quantity->room.contains(quantity->text)) << "the quantity's heading runs past the table's edge: " << quantity->text.right() << " > " << quantity->room.right();
    }
    EXPECT_TRUE(state.isFilterOpen);
    shot(QStringLiteral("catalog_admin_filter_rows"));
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !state.isFilterOpen; }, 3s));

    // A filter applied, then reset by its button: the keys stay on the page it filters. The
    // pressed "Сбросить все" is disabled once nothing is left to reset; had it kept the keys, they
    // would pass down the window's chain to the side menu's switches, where a Space takes the till
    // offline.
    const auto keysOnThePage = [&] { return keyboardTarget() && page->isAncestorOf(keyboardTarget()) && !page->filterPanel(); };
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.isFilterOpen && page->filterPanel() && page->filterPanel()->isVisible(); }, 3s));
    // The panel scrolls where the window is short: its buttons are pressed as a click leaves them,
    // with the keys, wherever they are scrolled to.
    const auto press = [](QAbstractButton* button) {
        button->setFocus(Qt::MouseFocusReason);
        button->click();
    };
    page->filterPanel()->retailFrom()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(page->filterPanel()->retailFrom(), QStringLiteral("500000"));
    ASSERT_TRUE(waitUntil([&] { return !page->filterPanel()->applyButton()->isDisabledLook(); }, 3s));
    press(page->filterPanel()->applyButton());
    ASSERT_TRUE(waitUntil([&] { return !state.isFilterOpen && loaded(page); }, 10s));
    EXPECT_TRUE(keysOnThePage()) << "after Apply the keys are with " << keyboardFocusName();
    QTest::keyClick(page->searchField(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return state.isFilterOpen && page->filterPanel() && !page->filterPanel()->resetAllButton()->isDisabledLook(); }, 3s));
    press(page->filterPanel()->resetAllButton());
    ASSERT_TRUE(waitUntil([&] { return !state.isFilterOpen && loaded(page); }, 10s));
    EXPECT_TRUE(keysOnThePage()) << "after Reset the keys are with " << keyboardFocusName();

    // The stock tabs: each shows its own share of the products.
    QTest::mouseClick(page->searchField(), Qt::LeftButton);
    page->searchField()->selectAll();
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.filter.query.value_or(QString()).isEmpty(); }, 10s));
    const auto tabs = page->tabButtons();
    ASSERT_GE(tabs.size(), 3);
    QTest::mouseClick(tabs[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.currentTab == 2 && loaded(page); }, 10s));
    EXPECT_LT(state.totalItems, qint64(server_->store().products.size()));
    shot(QStringLiteral("catalog_admin_tab"));
    // The tab figures as the server's stock rows give them: the stock of simple products on the
    // all, in-stock, inactive and negative tabs, the products on the low-stock and zero tabs.
    ASSERT_TRUE(waitUntil([&] { return state.statistics.has_value() && state.statisticsUpToDate; }, 15s));
    const auto number = [](const Json& row, const char* key) {
        const auto it = row.find(key);
        return it != row.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    double all = 0, active = 0, inactive = 0, negative = 0;
    qint64 lowStock = 0, noneLeft = 0;
    for (const auto& p : server_->store().products) {
        if (p.value("deleted", false)) continue;
        const bool simple = p.value("product_type_id", std::string()) == kProductTypeProduct;
        bool low = false, zero = false;
        for (const auto& row : p.value("shop_measurement_values", Json::array())) {
            const double total = number(row, "total_measurement_value"), onSale = number(row, "total_active_measurement_value");
            const double parked = number(row, "total_inactive_measurement_value"), lowLevel = number(row, "small_left_measurement_value");
            if (simple) {
                all += std::max(total, 0.0);
                active += std::max(onSale, 0.0);
                inactive += std::max(parked, 0.0);
                negative += std::max(-onSale, 0.0);
            }
            low = low || (lowLevel > 0 && total <= lowLevel);
            zero = zero || (simple && onSale == 0);
        }
        lowStock += low;
        noneLeft += zero;
    }
    const catalog::CatalogStatistics& figures = *state.statistics;
    EXPECT_DOUBLE_EQ(figures.allQuantity, all);
    EXPECT_DOUBLE_EQ(figures.activeQuantity, active);
    EXPECT_DOUBLE_EQ(figures.inactiveQuantity, inactive);
    EXPECT_DOUBLE_EQ(figures.negativeQuantity, negative);
    EXPECT_EQ(figures.smallLeftProductsCount, lowStock);
    EXPECT_EQ(figures.zeroLeftProductsCount, noneLeft);
    EXPECT_GT(negative, 0) << "the demo sold some goods before their receipt";
    QTest::mouseClick(tabs[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.currentTab == 0 && loaded(page); }, 10s));

    // A product's details from the keyboard: the first row, Enter.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() != nullptr && page->openSheet()->isVisible(); }, 10s));
    // A row per shop of the administrator, each with its mark-up over the supply price.
    auto* details = page->openSheet();
    ASSERT_EQ(details->pricesView()->model()->rowCount(), state.shops.size());
    ASSERT_GT(state.shops.size(), 0);
    for (int row = 0; row < state.shops.size(); ++row) {
        EXPECT_TRUE(details->pricesView()->cellText(row, 2).endsWith(QLatin1Char('%'))) << details->pricesView()->cellText(row, 2).toStdString();
        EXPECT_TRUE(details->pricesView()->cellText(row, 3).endsWith(QStringLiteral(" UZS")));
    }
    EXPECT_EQ(details->stocksView()->model()->rowCount(), state.shops.size());
    shot(QStringLiteral("catalog_admin_details"));
    // Scrolled to its end the sheet keeps its close button in view, and Escape closes it from
    // wherever the focus is in it.
    auto* sheet = qobject_cast<catalog::ProductDetailsSheet*>(page->openSheet());
    ASSERT_NE(sheet, nullptr);
    if (auto* scroll = sheet->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    ASSERT_NE(sheet->closeButton(), nullptr);
    EXPECT_TRUE(sheet->closeButton()->isVisible());
    EXPECT_TRUE(sheet->rect().contains(QRect(sheet->closeButton()->mapTo(sheet, QPoint(0, 0)), sheet->closeButton()->size())));
    shot(QStringLiteral("catalog_admin_details_end"));
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && sheet->isAncestorOf(focused) ? focused : static_cast<QWidget*>(sheet), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr || !page->openSheet()->isVisible(); }, 5s));
    shot(QStringLiteral("catalog_admin_back"));

    // A product with more barcodes than one: found by its barcode, its barcodes listed with
    // Ctrl+B and narrowed by a search.
    QString mainBarcode;
    QStringList extra;
    for (const auto& p : server_->store().products) {
        const Json more = p.value("additional_barcodes", Json::array());
        if (more.empty()) continue;
        mainBarcode = QString::fromStdString(p.value("barcode", std::string()));
        for (const auto& b : more) extra << QString::fromStdString(b.value("barcode", std::string()));
        break;
    }
    ASSERT_FALSE(mainBarcode.isEmpty()) << "the demo catalogue has a product with additional barcodes";
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->searchField()->hasFocus(); }, 2s));
    page->searchField()->selectAll();
    QTest::keyClicks(page->searchField(), mainBarcode);
    ASSERT_TRUE(waitUntil([&] {
        return loaded(page) && !state.products.isEmpty() && state.products.first().barcode == mainBarcode;
    },
                          10s));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    catalog::AdditionalBarcodesSheet* barcodes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (barcodes = shown<catalog::AdditionalBarcodesSheet>()) != nullptr; }, 5s));
    EXPECT_EQ(barcodes->allBarcodes(), QStringList{mainBarcode} + extra);
    shot(QStringLiteral("catalog_admin_barcodes"));
    const QString wanted = extra.last();
    QTest::keyClicks(barcodes->searchField()->input(), wanted.right(5));
    EXPECT_EQ(barcodes->filteredBarcodes(), QStringList{wanted});
    shot(QStringLiteral("catalog_admin_barcodes_search"));
    QTest::keyClick(barcodes, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<catalog::AdditionalBarcodesSheet>() == nullptr; }, 5s));
}

TEST_F(CatalogWalkthrough, TheStockKeeperSeesTheFiguresButMayNotExport) {
    signIn(QStringLiteral("904445566"), QStringLiteral("sklad1234"), QStringLiteral("catalog_keeper"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("catalog_keeper"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openCatalogue(QStringLiteral("catalog_keeper"));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->downloadButton()->isVisibleTo(page)) << "no export without its right";
    QTest::mouseClick(page->statsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().statisticsStatus == SubmissionStatus::success; }, 15s));
    shot(QStringLiteral("catalog_keeper_figures"));
}

// The shop owner switched on the label scales: the administrator uploads the weighed products
// from the catalogue to the demo server's label scale, sees the banner when the scale is out of
// date, and meets an unreachable scale, all from the keyboard.
TEST_F(CatalogWalkthrough, TheAdministratorUploadsTheWeighedProductsToTheLabelScale) {
    for (auto& a : server_->store().applications) {
        if (QString::fromStdString(a.value("id", std::string())) == QLatin1String(catalog::kScalesApplicationId)) a["app_company_status"] = 1;
    }
    test::FakeLabelScale* scale = server_->labelScale();
    ASSERT_NE(scale, nullptr);
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("label_scale"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("label_scale"));
    if (HasFatalFailure()) return;
    auto* page = openCatalogue(QStringLiteral("label_scale"));
    ASSERT_NE(page, nullptr);
    const auto& state = page->bloc()->state();
    ASSERT_TRUE(waitUntil([&] { return state.isScalesIntegrationInstalled && state.scalableCount > 0; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return page->scalesUploadButton()->isVisible(); }, 5s));
    int weighed = 0;
    for (const auto& p : server_->store().products) weighed += p.value("scale_plu", Json()).is_number_integer() ? 1 : 0;
    ASSERT_GT(weighed, 0);
    shot(QStringLiteral("label_scale_button"));

    // Ctrl+U opens the sheet with the stored (default) address; the address is typed in.
    page->activateWindow();
    page->table()->view()->setFocus();
    QTest::keyClick(page->table()->view(), Qt::Key_U, Qt::ControlModifier);
    scales::ScalesUploadSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<scales::ScalesUploadSheet>()) != nullptr; }, 5s));
    auto* fields = sheet->fields();
    ASSERT_TRUE(waitUntil([&] { return fields->port()->text() == QStringLiteral("1111"); }, 5s));
    shot(QStringLiteral("label_scale_sheet"));
    for (int i = 0; i < 4; ++i) fields->ip()->octet(i)->input()->clear();
    fields->ip()->octet(0)->input()->setFocus();
    QTest::keyClicks(fields->ip()->octet(0)->input(), QStringLiteral("127"));
    QTest::keyClicks(fields->ip()->octet(1)->input(), QStringLiteral("0"));
    QTest::keyClick(fields->ip()->octet(1)->input(), Qt::Key_Return);
    QTest::keyClicks(fields->ip()->octet(2)->input(), QStringLiteral("0"));
    QTest::keyClick(fields->ip()->octet(2)->input(), Qt::Key_Return);
    QTest::keyClicks(fields->ip()->octet(3)->input(), QStringLiteral("1"));
    QTest::keyClick(fields->ip()->octet(3)->input(), Qt::Key_Tab);
    fields->port()->input()->input()->selectAll();
    QTest::keyClicks(fields->port()->input()->input(), QString::number(labelScalePort()));
    shot(QStringLiteral("label_scale_address"));
    QTest::keyClick(fields->pin()->input()->input(), Qt::Key_Return);

    scales::ScalesUploadProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<scales::ScalesUploadProgressDialog>()) != nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->successPage(); }, 20s));
    EXPECT_EQ(scale->rows.size(), weighed) << "every weighed product with a PLU is on the scale";
    EXPECT_EQ(scale->clears, 1);
    shot(QStringLiteral("label_scale_uploaded"));
    QTest::keyClick(dialog->successPage()->continueButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<scales::ScalesUploadProgressDialog>() == nullptr && shown<scales::ScalesUploadSheet>() == nullptr; }, 5s));

    // The scales tab: no banner while the scale holds what the catalogue has.
    const int scalesTab = state.scalesTabIndex();
    QTest::mouseClick(page->tabButtons()[scalesTab], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.currentTab == scalesTab && loaded(page); }, 10s));
    EXPECT_FALSE(state.scalesDataChanged);
    EXPECT_FALSE(page->scalesBanner()->isVisible());
    shot(QStringLiteral("label_scale_tab_current"));

    // The scale refuses a product (its error code 5) after its table was cleared: it holds part
    // of the list, and the banner says the scales are out of date.
    int refusedPlu = 0;
    for (const auto& p : server_->store().products) {
        if (p.value("scale_plu", Json()).is_number_integer()) refusedPlu = p["scale_plu"].get<int>();
    }
    scale->failingPlus.insert(refusedPlu, 5);
    page->table()->view()->setFocus();
    QTest::keyClick(page->table()->view(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<scales::ScalesUploadSheet>()) != nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return sheet->fields()->ip()->texts().value(3) == QStringLiteral("1"); }, 5s));
    QTest::keyClick(sheet->fields()->pin()->input()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<scales::ScalesUploadProgressDialog>()) != nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->lostPage(); }, 20s));
    EXPECT_EQ(scale->clears, 2);
    EXPECT_LT(scale->rows.size(), weighed) << "the scale holds part of the list";
    shot(QStringLiteral("label_scale_row_refused"));
    QTest::mouseClick(dialog->lostCancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<scales::ScalesUploadProgressDialog>() == nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return page->scalesBanner()->isVisible(); }, 10s)) << "the banner after a refused row";
    shot(QStringLiteral("label_scale_banner_after_refused_row"));
    scale->failingPlus.clear();

    // Another machine uploaded other products since: the scale is out of date here.
    auto repository = getIt().get<scales::ShtrihScalesRepository>();
    test::runTask(repository->saveSnapshot(QStringLiteral("0")));
    page->bloc()->add(catalog::CheckScalesDataChangedEvent{});
    ASSERT_TRUE(waitUntil([&] { return page->scalesBanner()->isVisible(); }, 10s));
    shot(QStringLiteral("label_scale_banner"));

    // Closing the banner hides it without opening the sheet.
    QTest::mouseClick(page->scalesBanner()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->scalesBanner()->isVisible(); }, 5s));
    EXPECT_EQ(shown<scales::ScalesUploadSheet>(), nullptr);
    shot(QStringLiteral("label_scale_banner_closed"));

    // The scale is switched off: the upload is refused and the address outlined. Ctrl+U opens
    // it from the search field too, which keeps what was typed.
    scale->silent = true;
    page->searchField()->setFocus();
    QTest::keyClicks(page->searchField(), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && state.filter.query == QStringLiteral("1"); }, 10s));
    QTest::keyClick(page->searchField(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<scales::ScalesUploadSheet>()) != nullptr; }, 5s));
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return sheet->fields()->ip()->texts().value(3) == QStringLiteral("1"); }, 5s));
    QTest::keyClick(sheet->fields()->pin()->input()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<scales::ScalesUploadProgressDialog>()) != nullptr; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->refusedPage(); }, 10s));
    shot(QStringLiteral("label_scale_refused"));
    QTest::keyClick(dialog->gotItButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->fields()->port()->input()->hasError(); }, 5s));
    shot(QStringLiteral("label_scale_outlined"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<scales::ScalesUploadSheet>() == nullptr; }, 5s));
}

// The column settings of the catalogue and of the customers list open alike: over the dimmed
// window, a tap beside them closes them without a change, and the page has the keys again.
TEST_F(CatalogWalkthrough, TheColumnSettingsOfTheCatalogueAndOfTheCustomersOpenAlikeOverTheDimmedWindow) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("column_settings"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("column_settings"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* catalogue = openCatalogue(QStringLiteral("column_settings"));
    ASSERT_NE(catalogue, nullptr);
    const auto openAndTapBeside = [&](const QString& tag, QWidget* page, QWidget* button) {
        SCOPED_TRACE(tag.toStdString());
        clickAsAPerson(button);
        TableColumnsSettingsDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shown<TableColumnsSettingsDialog>()) != nullptr; }, 5s));
        ModalRoute* route = ModalRoute::of(dialog);
        ASSERT_NE(route, nullptr) << "a window of its own, not the kit's overlay";
        EXPECT_GT(route->barrierColor().alpha(), 0) << "the window behind is dimmed";
        EXPECT_EQ(dialog->width(), 784);
        shot(tag);
        QPointer<ModalRoute> open(route);
        clickAsAPerson(route, QPoint(8, route->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }, 5s)) << "a tap beside closes it";
        QWidget* keys = keyboardTarget();
        EXPECT_TRUE(keys && page->isAncestorOf(keys)) << "the keys are at " << keyboardFocusName();
    };
    openAndTapBeside(QStringLiteral("column_settings_catalogue"), catalogue, catalogue->findChild<QPushButton*>(QStringLiteral("catalogTableSettingsButton")));
    if (HasFatalFailure()) return;
    router().go(routes::customersList);
    customers_list::CustomersListPage* customers = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (customers = qobject_cast<customers_list::CustomersListPage*>(router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return customers->bloc()->state().status == customers_list::CustomersListStatus::loaded; }, 10s));
    openAndTapBeside(QStringLiteral("column_settings_customers"), customers, customers->findChild<QWidget*>(QStringLiteral("customersColumnSettings")));
}

}  // namespace
}  // namespace tovix::app
