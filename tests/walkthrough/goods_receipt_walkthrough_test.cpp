// A goods receipt as the stock keeper makes it: the document list from the side menu, a new
// draft from its sheet, two products scanned in, a supply and a retail price typed, the
// acceptance with its figures, the spreadsheet, the document and its prices on the server, and
// the prices still the shop's after the next product sync; a sign-out then names the draft being
// filled before it would delete it.

#include "walkthrough_fixture.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/files/save_file_dialog.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/product_import/presentation/pages/product_import_draft_page.h"
#include "features/product_import/presentation/pages/product_import_page.h"
#include "features/product_import/presentation/sheets/product_import_info_sheet.h"
#include "features/product_import/presentation/widgets/product_import_draft_table.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// The save dialog answers a file in the test's folder.
class FolderSaveDialog : public SaveFileDialog {
public:
    explicit FolderSaveDialog(QString path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, QString, QStringList) override { co_return std::optional<QString>(path_); }

private:
    QString path_;
};

class GoodsReceiptWalkthrough : public ShellWalkthrough {};

TEST_F(GoodsReceiptWalkthrough, TheStockKeeperReceivesScannedGoodsAndDownloadsTheDocument) {
    signIn(QStringLiteral("904445566"), QStringLiteral("sklad1234"), QStringLiteral("goods"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("goods"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    const QString file = tempPath(QStringLiteral("receipt"));
    test::runTask(getIt().pushScope(QStringLiteral("goods"), [file](di::Container& s) {
        s.lazy<SaveFileDialog>([file](di::Container&) { return std::make_shared<FolderSaveDialog>(file); });
    }));

    // The list, from the products group of the side menu.
    auto* group = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_PRODUCTS")));
    ASSERT_NE(group, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
    QTest::mouseClick(group, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownTile(tovix::tr(QStringLiteral("MENU_PRODUCT_IMPORT"))) != nullptr; })) << "the products group shows the goods receipts";
    auto* entry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_PRODUCT_IMPORT")));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::productImport; }, 5s));
    auto* list = dynamic_cast<product_import::ProductImportPage*>(router().currentPage());
    ASSERT_NE(list, nullptr) << "the list is a real page";
    ASSERT_TRUE(waitUntil([&] { return !list->bloc()->state().isLoading; }, 10s));
    shot(QStringLiteral("goods_list_empty"));

    // A new draft: the sheet offers a name and the keeper's shop; Enter creates it.
    product_import::ProductImportDraftPage* draft = nullptr;
    const auto newDraft = [&](const QString& tag) {
        QTest::mouseClick(list->createButton(), Qt::LeftButton);
        product_import::ProductImportInfoSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = dynamic_cast<product_import::ProductImportInfoSheet*>(shown<QWidget>(QStringLiteral("productImportInfoSheet")));
            return sheet != nullptr;
        },
                              5s));
        ASSERT_TRUE(waitUntil([&] { return !sheet->shopId().isEmpty() || !list->bloc()->state().shops.isEmpty(); }, 10s)) << "a shop to receive the goods in";
        if (sheet->shopId().isEmpty() && !list->bloc()->state().shops.isEmpty()) sheet->chooseShop(list->bloc()->state().shops.first().id.value_or(QString()));
        shot(tag);
        sheet->nameField()->setFocus();
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return router().location() == routes::productImportDraft; }, 10s));
        draft = dynamic_cast<product_import::ProductImportDraftPage*>(router().currentPage());
        ASSERT_NE(draft, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !draft->bloc()->state().isLoading && !draft->bloc()->state().rows.isEmpty(); }, 15s));
    };
    ASSERT_NO_FATAL_FAILURE(newDraft(QStringLiteral("goods_create_sheet")));
    shot(QStringLiteral("goods_draft"));

    // Two scanner bursts of products the shop sells.
    QStringList codes;
    for (const auto& p : server_->store().products) {
        const QString code = QString::fromStdString(p.value("barcode", std::string()));
        const QString type = QString::fromStdString(p.value("product_type_id", std::string()));
        if (!code.isEmpty() && type != QLatin1String(kProductTypeService) && type != QLatin1String(kProductTypeKit)) codes << code;
        if (codes.size() == 2) break;
    }
    ASSERT_EQ(codes.size(), 2);
    QTest::mouseClick(draft->scanToggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return draft->searchField()->hasFocus(); }, 5s));
    for (const QString& code : {codes[0], codes[1], codes[0]}) {
        QTest::keyClicks(draft->searchField(), code);
        QTest::keyClick(draft->searchField(), Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return draft->bloc()->state().totalQuantity == 3; }, 10s));
    EXPECT_EQ(draft->bloc()->state().receivingLineCount, 2);
    EXPECT_TRUE(draft->scanReport()->isVisible());
    shot(QStringLiteral("goods_scanned"));

    // The lines to receive, and a supply price typed into the first of them.
    QTest::mouseClick(draft->scanToggle(), Qt::LeftButton);
    draft->bloc()->add(product_import::ProductImportDraftTabChanged{product_import::ProductImportDraftTab::toImport});
    ASSERT_TRUE(waitUntil([&] { return draft->bloc()->state().rows.size() == 2 && !draft->bloc()->state().isLoading; }, 10s));
    auto* table = draft->table();
    const QModelIndex supply = table->draftModel()->index(0, table->draftModel()->columnOf(product_import::ProductImportColumn::supplyPrice));
    table->setFocus();
    table->setCurrentIndex(supply);
    // The first key opens the cell's field; the rest go where the focus now is, as a keyboard's do.
    QTest::keyClick(table, Qt::Key_1);
    // The table's window, not the application's focus: a narrow window draws the pages through
    // a scaled view, which then holds the application's focus.
    auto* editor = qobject_cast<QLineEdit*>(table->window()->focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "400");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = draft->bloc()->state().rows;
        return !rows.isEmpty() && rows[0].line && rows[0].line->supplyPrice == 1400.0;
    },
                          10s));
    // And the shop's new retail price of it.
    table->setCurrentIndex(table->draftModel()->index(0, table->draftModel()->columnOf(product_import::ProductImportColumn::retailPrice)));
    QTest::keyClick(table, Qt::Key_2);
    editor = qobject_cast<QLineEdit*>(table->window()->focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "700");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = draft->bloc()->state().rows;
        return !rows.isEmpty() && rows[0].line && rows[0].line->retailPrice == 2700.0;
    },
                          10s));
    const QString priced = draft->bloc()->state().rows[0].line->productId;
    // The lines' order need not be the scans' order: the second sheet scans the priced one.
    const QString pricedCode = draft->bloc()->state().rows[0].line->barcode;
    ASSERT_TRUE(codes.contains(pricedCode)) << pricedCode.toStdString();
    const QString shopId = draft->bloc()->state().document.shopId;
    shot(QStringLiteral("goods_to_receive"));

    // The priced line's quantity by its stepper, clicked where its plus and its minus are drawn:
    // one more, then one less again, and no field opens over them.
    const auto quantityOf = [&]() -> std::pair<QModelIndex, double> {
        const auto& rows = draft->bloc()->state().rows;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].line && rows[i].line->productId == priced)
                return {table->draftModel()->index(i, table->draftModel()->columnOf(product_import::ProductImportColumn::quantity)), rows[i].line->measurementValue};
        }
        return {};
    };
    const auto fieldOpen = [&] {
        for (auto* edit : table->viewport()->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) return true;
        }
        return false;
    };
    const double pieces = quantityOf().second;
    ASSERT_GT(pieces, 0);
    using Parts = product_import::ProductImportDraftTable::StepperParts;
    const struct {
        QRect Parts::*button;
        double after;
    } steps[] = {{&Parts::plus, pieces + 1}, {&Parts::minus, pieces}};
    for (const auto& step : steps) {
        const auto button = step.button;
        const double after = step.after;
        const QModelIndex quantity = quantityOf().first;
        const double now = quantityOf().second;
        ASSERT_TRUE(quantity.isValid());
        table->scrollTo(quantity);
        ASSERT_NO_FATAL_FAILURE(clickAsAPerson(table->viewport(), (table->stepperParts(quantity).*button).center()));
        ASSERT_TRUE(waitUntil([&] { return quantityOf().second == after && !draft->bloc()->state().isLoading; }, 10s)) << "from " << now << " to " << after;
        EXPECT_FALSE(fieldOpen()) << "a button, not the number's field";
        if (after > pieces) shot(QStringLiteral("goods_stepped_up"));
    }

    // The spreadsheet.
    QTest::mouseClick(draft->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file + QStringLiteral(".xlsx")); }, 10s));

    // The supply price corrected, Enter, and at once two quick clicks on "Принять", as an
    // impatient person makes them: the confirmation opens on the first and stays for the second.
    const QModelIndex pricedSupply = [&] {
        const auto& rows = draft->bloc()->state().rows;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].line && rows[i].line->productId == priced) return table->draftModel()->index(i, supply.column());
        }
        return QModelIndex();
    }();
    ASSERT_TRUE(pricedSupply.isValid());
    table->setFocus();
    table->setCurrentIndex(pricedSupply);
    QTest::keyClick(table, Qt::Key_1);
    editor = qobject_cast<QLineEdit*>(table->window()->focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "500");
    QTest::keyClick(editor, Qt::Key_Return);
    const auto [acceptWindow, acceptPoint] = windowPointOf(draft->acceptButton(), draft->acceptButton()->rect().center());
    ASSERT_NE(acceptWindow, nullptr);
    QTest::mouseDClick(acceptWindow, Qt::LeftButton, {}, acceptPoint);
    settle();
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shown<QWidget>(QStringLiteral("productImportAcceptDialog"))) != nullptr; }, 5s))
        << "two quick clicks on accept open its confirmation";
    pumpEvents(200ms);
    ASSERT_NE(shown<QWidget>(QStringLiteral("productImportAcceptDialog")), nullptr) << "the second click closed the confirmation";
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = draft->bloc()->state().rows;
        return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.line && r.line->productId == priced && r.line->supplyPrice == 1500.0; });
    },
                          10s));
    shot(QStringLiteral("goods_accept_dialog"));
    auto* confirm = dialog->findChild<CustomButton*>(QStringLiteral("productImportAcceptConfirm"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::productImport; }, 10s));
    list = dynamic_cast<product_import::ProductImportPage*>(router().currentPage());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const auto& imports = list->bloc()->state().imports;
        return imports.size() == 1 && imports[0].document.status == product_import::ProductImportStatus::accepted;
    },
                          10s));
    shot(QStringLiteral("goods_accepted"));

    // The outbound engine carries the document to the server, which takes its prices too.
    ASSERT_TRUE(waitUntil([&] { return !server_->store().goodsReceipts.isEmpty(); }, 30s));
    const auto serverPrice = [&](const char* key) {
        for (const auto& p : server_->store().products) {
            if (QString::fromStdString(p.value("id", std::string())) != priced) continue;
            for (const auto& sp : p.value("shop_prices", Json::array())) {
                if (QString::fromStdString(sp.value("shop_id", std::string())) == shopId && sp.value(key, Json()).is_number()) return sp[key].get<double>();
            }
        }
        return -1.0;
    };
    EXPECT_EQ(serverPrice("retail_price"), 2700.0);
    EXPECT_EQ(serverPrice("supply_price"), 1500.0);
    shot(QStringLiteral("goods_synced"));

    // The document list's filter: the outlined box of the goods receipt's filter parts; a sum typed
    // and Enter apply it, the reset clears it.
    QTest::mouseClick(list->filtersButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->filterPanel() && list->filterPanel()->isVisible(); }, 5s)) << "the filter panel opens";
    QTest::mouseClick(list->filterPanel()->sumFromField(), Qt::LeftButton);
    QTest::keyClicks(list->filterPanel()->sumFromField(), QStringLiteral("50000"));
    shot(QStringLiteral("goods_list_filter"));
    QTest::keyClick(list->filterPanel()->sumFromField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return list->bloc()->state().filter.supplySumFrom == 50000.0; }, 5s)) << "Enter applies the sum";
    ASSERT_TRUE(waitUntil([&] { return list->filterPanel() && !list->filterPanel()->resetButton()->isDisabledLook(); }, 5s));
    QTest::mouseClick(list->filterPanel()->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !list->bloc()->state().filter.supplySumFrom.has_value() && list->bloc()->state().imports.size() == 1; }, 5s))
        << "the reset clears the filter";
    if (list->filterPanel() && list->filterPanel()->isVisible()) QTest::mouseClick(list->filtersButton(), Qt::LeftButton);

    // The next product sync keeps them: a new draft offers the product at the prices received.
    ASSERT_TRUE(waitUntil([&] { return list->bloc()->state().imports.size() == 1 && list->bloc()->state().imports[0].document.serverConfirmedAtMs.has_value(); }, 30s))
        << "the server confirms the document";
    test::runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::productsDelta, true), 30s);
    const auto local = test::runTask(getIt().get<ProductDao>()->find(priced));
    ASSERT_TRUE(local.has_value());
    const auto shopPrice = [&]() -> std::optional<ProductShopPriceTableData> {
        for (const auto& sp : local->shopPrices) {
            if (sp.shopId == shopId) return sp;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(shopPrice.has_value());
    EXPECT_EQ(shopPrice->retailPrice, 2700.0);
    EXPECT_EQ(shopPrice->supplyPrice, 1500.0);
    ASSERT_NO_FATAL_FAILURE(newDraft(QStringLiteral("goods_second_sheet")));
    QTest::mouseClick(draft->scanToggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return draft->searchField()->hasFocus(); }, 5s));
    QTest::keyClicks(draft->searchField(), pricedCode);
    QTest::keyClick(draft->searchField(), Qt::Key_Return);
    QTest::mouseClick(draft->scanToggle(), Qt::LeftButton);
    draft->bloc()->add(product_import::ProductImportDraftTabChanged{product_import::ProductImportDraftTab::toImport});
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = draft->bloc()->state().rows;
        return rows.size() == 1 && rows[0].line && !draft->bloc()->state().isLoading;
    },
                          10s));
    EXPECT_EQ(draft->bloc()->state().rows[0].line->productId, priced);
    EXPECT_EQ(draft->bloc()->state().rows[0].line->retailPrice, 2700.0);
    EXPECT_EQ(draft->bloc()->state().rows[0].line->supplyPrice, 1500.0);
    shot(QStringLiteral("goods_prices_kept"));

    // A sign-out would delete the draft being filled: its warning names it first, and Escape
    // keeps the session and the draft.
    const QString draftName = draft->bloc()->state().document.name;
    ASSERT_FALSE(draftName.isEmpty());
    QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
    QTest::mouseClick(shown<main_page::ProfileSheet>()->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::LogoutConfirmSheet>() != nullptr; }));
    QTest::mouseClick(shown<main_page::LogoutConfirmSheet>()->yesButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::SyncRequiredDialog>() != nullptr || router().location() != routes::productImportDraft; }, 10s));
    auto* warning = shown<main_page::SyncRequiredDialog>();
    ASSERT_NE(warning, nullptr) << "the sign-out warns of the draft; at " << router().location().toStdString();
    EXPECT_EQ(warning->title()->text(), tovix::tr(QStringLiteral("SIGN_OUT_RECEIPT_DRAFTS_TITLE")));
    EXPECT_TRUE(warning->receiptDraftsText()->isVisible());
    EXPECT_TRUE(warning->receiptDraftsText()->text().contains(draftName)) << warning->receiptDraftsText()->text().toStdString();
    shot(QStringLiteral("goods_sign_out_names_the_draft"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::SyncRequiredDialog>() == nullptr; }, 5s)) << "Escape closes the warning";
    settle();
    EXPECT_EQ(getIt().get<SessionScopeController>()->state(), SessionState::active) << "and nobody signed out";
    EXPECT_EQ(router().location(), routes::productImportDraft);
    test::runTask(getIt().dropScope(QStringLiteral("goods")));
}

}  // namespace
}  // namespace tovix::app
