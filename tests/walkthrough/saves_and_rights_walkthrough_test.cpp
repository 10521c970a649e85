// What the program saves and prints and what each role is offered, on the real pages against the
// demo server: the catalogue and the customers saved through the program's own save dialog
// (cancelled first, then saved), the log download's reason when it fails, the information about
// the program, the period report printed to the folder printer, and the stock keeper's menu with
// the customers list and the debts without repayment.

#include "walkthrough_fixture.h"

#include "core/debugging/presentation/diagnostic_export_dialog.h"
#include "core/localization/toolkit_language.h"
#include "core/services/logging/documents_folder.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/preview_dialog.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/clients_debt_module/presentation/client_debt_stat_tiles.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/customers_list/presentation/customers_list_page.h"
#include "save_dialog_driver.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class SavesAndRightsWalkthrough : public ShellWalkthrough {
protected:
    // The folder printer writes into a folder of this run.
    SavesAndRightsWalkthrough() : printed_("TOVIX_FILE_PRINTER_DIR", tempPath(QStringLiteral("printed")).toUtf8()) {}

    QString printedFolder() const { return tempPath(QStringLiteral("printed")); }

    // The flash bar showing now, or null.
    // The newest message shown: an earlier one may still be up beside it.
    AppFlashBar* flash() {
        AppFlashBar* newest = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* bar : top->findChildren<AppFlashBar*>()) {
                if (bar->isVisible() && !bar->isDismissing()) newest = bar;
            }
        }
        return newest;
    }

    // The save dialog as the program opens it: in Documents, in the program's language.
    QFileDialog* saveDialog(const QString& tag) {
        QFileDialog* dialog = test::shownSaveDialog(20s);
        EXPECT_NE(dialog, nullptr) << "the save dialog opens";
        if (!dialog) return nullptr;
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documentsFolder()).canonicalPath()) << "it starts in Documents";
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена")) << "the toolkit's own texts are Russian";
        }
        shot(tag);
        return dialog;
    }

    test::ScopedEnv printed_;
};

TEST_F(SavesAndRightsWalkthrough, TheAdministratorSavesTheCatalogueAndTheCustomersDownloadsTheLogsAndReadsAboutTheProgram) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("saves"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("saves"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    EXPECT_EQ(toolkitLanguage(), QStringLiteral("ru")) << "the toolkit's translations follow the program's language";

    // The catalogue: the download opens the dialog; cancelled, the export ends and may start again.
    auto* catalogue = qobject_cast<catalog::CatalogPage*>(openFromNavigation(QStringLiteral("MENU_PRODUCTS"), QStringLiteral("MENU_CATALOG"), routes::catalog));
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(waitUntil([&] { return catalogue->bloc()->state().productsStatus == SubmissionStatus::success; }, 15s));
    ASSERT_TRUE(catalogue->downloadButton()->isVisible());
    QTest::mouseClick(catalogue->downloadButton(), Qt::LeftButton);
    QFileDialog* dialog = saveDialog(QStringLiteral("saves_catalogue_dialog"));
    ASSERT_NE(dialog, nullptr);
    test::cancelSaveDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return catalogue->bloc()->state().exportStatus == SubmissionStatus::initial; }, 10s)) << "a cancelled save ends the export";
    shot(QStringLiteral("saves_catalogue_cancelled"));
    QTest::mouseClick(catalogue->downloadButton(), Qt::LeftButton);
    dialog = saveDialog(QStringLiteral("saves_catalogue_dialog_again"));
    ASSERT_NE(dialog, nullptr);
    test::answerSaveDialog(dialog, QStringLiteral("catalogue"));
    ASSERT_TRUE(waitUntil([&] { return catalogue->bloc()->state().exportStatus == SubmissionStatus::success; }, 30s));
    const QString catalogueFile = QDir(documentsFolder()).filePath(QStringLiteral("catalogue.xlsx"));
    EXPECT_GT(QFileInfo(catalogueFile).size(), 0) << catalogueFile.toStdString();
    ASSERT_TRUE(waitUntil([&] { return flash() != nullptr; }, 5s));
    shot(QStringLiteral("saves_catalogue_saved"));

    // The customers: the same dialog, cancelled without a word, then saved.
    auto* customers = qobject_cast<customers_list::CustomersListPage*>(
        openFromNavigation(QStringLiteral("MENU_CLIENTS"), QStringLiteral("MENU_CUSTOMERS_LIST"), routes::customersList));
    ASSERT_NE(customers, nullptr);
    ASSERT_TRUE(waitUntil([&] { return customers->bloc()->state().status == customers_list::CustomersListStatus::loaded; }, 15s));
    // The download button closes the list, below the window's edge: scrolled to, as a person does.
    auto* scroll = customers->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto downloadInView = [&] {
        scroll->ensureWidgetVisible(customers->downloadButton());
        return clickable(customers->downloadButton());
    };
    ASSERT_TRUE(waitUntil(downloadInView, 10s)) << "the download button shows, enabled, in the list's view";
    QTest::mouseClick(customers->downloadButton(), Qt::LeftButton);
    dialog = saveDialog(QStringLiteral("saves_customers_dialog"));
    ASSERT_NE(dialog, nullptr);
    test::cancelSaveDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return !customers->bloc()->state().isExporting; }, 10s)) << "a cancelled save ends the export";
    ASSERT_TRUE(waitUntil(downloadInView, 10s)) << "the download button is enabled again after the cancel";
    QTest::mouseClick(customers->downloadButton(), Qt::LeftButton);
    dialog = saveDialog(QStringLiteral("saves_customers_dialog_again"));
    ASSERT_NE(dialog, nullptr) << "no \"export already running\" after a cancel";
    test::answerSaveDialog(dialog, QStringLiteral("customers"));
    const QString customersFile = QDir(documentsFolder()).filePath(QStringLiteral("customers.xlsx"));
    ASSERT_TRUE(waitUntil([&] { return !customers->bloc()->state().isExporting && QFileInfo(customersFile).size() > 0; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return flash() != nullptr; }, 5s));
    shot(QStringLiteral("saves_customers_saved"));

    // The logs: this run's environment file holds no archive password, and the message says so.
    QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
    auto* profile = shown<main_page::ProfileSheet>();
    QTest::mouseClick(profile->logsTile(), Qt::LeftButton);
    // First what the archive holds (all chosen), then the download.
    DiagnosticExportDialog* sources = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sources = shown<DiagnosticExportDialog>()) != nullptr; }, 5s)) << "the archive's contents are asked";
    shot(QStringLiteral("saves_logs_sources"));
    QTest::mouseClick(sources->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return flash() && flash()->type() == FlashBarType::error; }, 20s));
    EXPECT_EQ(flash()->message(), tr(QStringLiteral("DIAGNOSTIC_EXPORT_NO_PASSWORD"))) << flash()->message().toStdString();
    EXPECT_FALSE(flash()->message().contains(QStringLiteral("not set in .env file"))) << "the library's words stay out";
    shot(QStringLiteral("saves_logs_reason"));

    // About the program: its dialog with the version.
    QTest::mouseClick(profile->aboutTile(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("appInfoDialog")) != nullptr; }, 5s)) << "the information dialog opens";
    auto* version = shown<QWidget>(QStringLiteral("appInfoDialog"))->findChild<QLabel*>(QStringLiteral("appVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().contains(QStringLiteral("2.0.0"))) << version->text().toStdString();
    shot(QStringLiteral("saves_about"));
    QTest::keyClick(shown<QWidget>(QStringLiteral("appInfoDialog")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("appInfoDialog")) == nullptr; }, 5s));
}

// The same till with the archive's password in its environment file.
class LogDownloadWalkthrough : public SavesAndRightsWalkthrough {
protected:
    QByteArray flagServiceLine(const QString& demoBaseUrl) const override {
        return SavesAndRightsWalkthrough::flagServiceLine(demoBaseUrl) + "LOG_ZIP_PASSWORD=walkthrough-logs\n";
    }
    // The profile sheet's log tile tapped, once its choice of contents shows; or null.
    DiagnosticExportDialog* askForTheLogs(main_page::ProfileSheet* profile) {
        QTest::mouseClick(profile->logsTile(), Qt::LeftButton);
        DiagnosticExportDialog* sources = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sources = shown<DiagnosticExportDialog>()) != nullptr; }, 5s)) << "the archive's contents are asked";
        return sources;
    }
    // The database alone, the other boxes clicked off on their squares.
    static void chooseTheDatabaseAlone(DiagnosticExportDialog* sources) {
        for (auto source : {DiagnosticExportSource::tovixLogs, DiagnosticExportSource::networkLogs, DiagnosticExportSource::isar}) {
            QCheckBox* box = sources->checkBox(source);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        EXPECT_EQ(sources->chosen(), DiagnosticExportSources{DiagnosticExportSource::sqlite});
    }
};

// The tile says "downloading" only once the contents are chosen; the download ends with the
// archive's path, and a save cancelled with the word that nothing was saved.
TEST_F(LogDownloadWalkthrough, TheLogDownloadNamesTheArchiveItWrote) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("logs"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("logs"));
    if (HasFatalFailure()) return;
    QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
    auto* profile = shown<main_page::ProfileSheet>();
    DiagnosticExportDialog* sources = askForTheLogs(profile);
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(profile->logsTile()->label(), tr(QStringLiteral("DOWNLOAD_LOGS"))) << "nothing downloads while the contents are chosen";
    shot(QStringLiteral("logs_sources"));
    chooseTheDatabaseAlone(sources);
    QTest::mouseClick(sources->downloadButton(), Qt::LeftButton);
    QFileDialog* dialog = saveDialog(QStringLiteral("logs_save_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(profile->logsTile()->label(), tr(QStringLiteral("DOWNLOADING")));
    const QString archive = QDir(documentsFolder()).filePath(QStringLiteral("support_logs.zip"));
    test::answerSaveDialog(dialog, archive);
    ASSERT_TRUE(waitUntil([&] { return flash() && flash()->type() == FlashBarType::success; }, 30s));
    EXPECT_EQ(flash()->message(), diagnosticExportSavedText(archive)) << flash()->message().toStdString();
    EXPECT_TRUE(flash()->message().contains(QDir::toNativeSeparators(archive)));
    EXPECT_GT(QFileInfo(archive).size(), 0) << archive.toStdString();
    EXPECT_EQ(profile->logsTile()->label(), tr(QStringLiteral("DOWNLOAD_LOGS")));
    shot(QStringLiteral("logs_saved"));

    // Cancelled at the save dialog: the word says the archive was not saved.
    sources = askForTheLogs(profile);
    ASSERT_NE(sources, nullptr);
    chooseTheDatabaseAlone(sources);
    QTest::mouseClick(sources->downloadButton(), Qt::LeftButton);
    dialog = saveDialog(QStringLiteral("logs_save_dialog_again"));
    ASSERT_NE(dialog, nullptr);
    test::cancelSaveDialog(dialog);
    ASSERT_TRUE(waitUntil([&] { return flash() && flash()->message() == tr(QStringLiteral("DIAGNOSTIC_EXPORT_NOT_SAVED")); }, 30s));
    EXPECT_EQ(flash()->type(), FlashBarType::info);
    shot(QStringLiteral("logs_not_saved"));
}

// The period report's preview holds the period's figures and offers the printers every print
// uses, the folder printer included; printed there, the report is a file.
TEST_F(SavesAndRightsWalkthrough, TheAdministratorPrintsThePeriodReportToTheFolderPrinter) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("report"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("report"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = qobject_cast<all_sales::AllSalesPage*>(openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<all_sales::AllSalesPage*>(router().currentPage());
        return page && page->bloc()->state().getOrdersStatus != SubmissionStatus::inProgress && !page->bloc()->state().permissions.isEmpty();
    },
                          15s));
    const QDate today = ShopClock::today();
    page->bloc()->add(all_sales::SetFilter{std::nullopt, 1, QDateTime(today.addDays(-15), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))});
    const auto& state = page->bloc()->state();
    ASSERT_TRUE(waitUntil([&] { return state.maxOrdersCount >= 40 && state.stats.totalTransactionsSum.value_or(0) > 0; }, 20s))
        << state.maxOrdersCount << " orders, total " << state.stats.totalTransactionsSum.value_or(-1);
    EXPECT_FALSE(state.stats.paymentTypesStats.isEmpty()) << "the report lists the period's payment types";
    EXPECT_GT(state.stats.totalProductsMeasurementValue.value_or(0), 0);
    double byTypes = 0;
    for (const auto& t : state.stats.paymentTypesStats) byTypes += t.amount.value_or(0);
    EXPECT_GT(byTypes, 0);

    // Ctrl+P where a keyboard's keys go, with the keys in the orders list.
    page->ordersView()->setFocus();
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<all_sales::PreviewDialog>() != nullptr; }, 10s));
    auto* preview = shown<all_sales::PreviewDialog>();
    ASSERT_TRUE(waitUntil([&] { return preview->cubit()->state().pdf.has_value() && !preview->cubit()->state().printers.isEmpty(); }, 20s));
    QStringList names;
    for (const auto& p : preview->cubit()->state().printers) names << p.name;
    ASSERT_TRUE(names.contains(QStringLiteral("PDF folder"))) << names.join(QStringLiteral(", ")).toStdString();
    shot(QStringLiteral("report_preview"));

    // The folder printer chosen in the field as a person chooses it.
    auto* field = preview->printerField();
    QTest::mouseClick(field->field()->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return field->overlay()->isOpen() && !field->overlay()->isLoading(); }, 5s));
    auto* list = field->overlay()->list();
    ASSERT_TRUE(waitUntil([&] { return list->count() > 0 && list->itemWidget(list->item(list->count() - 1)) != nullptr; }, 5s)) << "the printers' rows are drawn";
    int folderRow = -1;
    // Each row is a label drawn over its item.
    for (int i = 0; i < list->count(); ++i) {
        auto* name = qobject_cast<QLabel*>(list->itemWidget(list->item(i)));
        if (name && name->text().contains(QStringLiteral("PDF folder"))) folderRow = i;
    }
    ASSERT_GE(folderRow, 0);
    shot(QStringLiteral("report_printers"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(folderRow)).center());
    ASSERT_TRUE(waitUntil([&] {
        const auto& chosen = preview->cubit()->state().selectedPrinter;
        return chosen && chosen->name == QStringLiteral("PDF folder") && preview->cubit()->state().pdf.has_value();
    },
                          10s));
    QTest::mouseClick(preview->printButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !QDir(printedFolder()).entryList(QDir::Files).isEmpty(); }, 20s)) << "the report reaches the folder printer";
    shot(QStringLiteral("report_printed"));
}

// The stock keeper holds the catalogue and customers rights: no empty sales group, the customers
// list beside the debts, whose page says they are not downloaded without the debt right.
TEST_F(SavesAndRightsWalkthrough, TheStockKeeperFindsTheCustomersAndTheDebtsWithoutRepayment) {
    signIn(QStringLiteral("904445566"), QStringLiteral("sklad1234"), QStringLiteral("keeper_menu"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("keeper_menu"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return navigationAtRest(); })) << "the menu is built for the stock keeper's rights";
    const QStringList titles = navigationTitles();
    EXPECT_FALSE(titles.contains(tovix::tr(QStringLiteral("MENU_SALES")))) << titles.join(QLatin1Char(',')).toStdString();
    auto* clients = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CLIENTS")));
    ASSERT_NE(clients, nullptr) << titles.join(QLatin1Char(',')).toStdString();
    QTest::mouseClick(clients, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mainPage()->navigation()->openGroup().has_value() && navigationAtRest(); })) << "the clients group opens";
    const QStringList inClients = navigationTitles();
    EXPECT_TRUE(inClients.contains(tovix::tr(QStringLiteral("MENU_CUSTOMERS_LIST")))) << inClients.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(inClients.contains(tovix::tr(QStringLiteral("MENU_CLIENT_DEBTS"))));
    shot(QStringLiteral("keeper_menu_clients"));

    auto* entry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CUSTOMERS_LIST")));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::customersList; }, 5s));
    auto* customers = qobject_cast<customers_list::CustomersListPage*>(router().currentPage());
    ASSERT_NE(customers, nullptr);
    ASSERT_TRUE(waitUntil([&] { return customers->bloc()->state().status == customers_list::CustomersListStatus::loaded; }, 15s));
    EXPECT_GT(customers->bloc()->state().total, 0);
    shot(QStringLiteral("keeper_menu_customers"));

    auto* debtsEntry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CLIENT_DEBTS")));
    if (!debtsEntry) {
        QTest::mouseClick(mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CLIENTS"))), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return mainPage()->navigation()->openGroup().has_value() && navigationAtRest(); })) << "the clients group opens";
        debtsEntry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_CLIENT_DEBTS")));
    }
    ASSERT_NE(debtsEntry, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
    QTest::mouseClick(debtsEntry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::clientsDebt; }, 5s));
    clients_debt::ClientsDebtPage* debts = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (debts = qobject_cast<clients_debt::ClientsDebtPage*>(router().currentPage())) != nullptr; }));
    // Without the debt right the debts never come down to the till: the page says so, with the
    // right it takes, rather than "no debts" and a total of 0.
    ASSERT_TRUE(waitUntil([&] { return debts->withheldNotice() && debts->withheldNotice()->isVisible(); }, 10s));
    settle();
    const auto* reason = debts->withheldNotice()->findChild<EmptyCart*>(QStringLiteral("debtsWithheldReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->titleLabel()->text(), tovix::tr(QStringLiteral("DEBT_WITHHELD")));
    EXPECT_FALSE(debts->bulkButton()->isVisible()) << "no bulk repayment without the debt right";
    for (const auto* tile : debts->statTiles()) EXPECT_FALSE(tile->isVisible());
    shot(QStringLiteral("keeper_menu_debts"));
}

}  // namespace
}  // namespace tovix::app
