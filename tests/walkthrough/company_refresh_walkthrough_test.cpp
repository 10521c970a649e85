// The company's fiscal setting changed on the server while the till sells: the sale screen reads
// the company afresh when it opens, so the next sale's receipt follows the new setting at once,
// not by the old one until a later download.

#include "walkthrough_fixture.h"

#include "core/shared_ui/print/receipt_printing.h"
#include "core/local_source/local_storage.h"
#include "features/main_page/main_bloc.h"
#include "features/new_sale/presentation/pages/sale_page.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

class CompanyRefreshWalkthrough : public ShellWalkthrough {};

TEST_F(CompanyRefreshWalkthrough, FinancesTurnedOffOnTheServerLeaveTheNextSaleWithoutAFiscalReceipt) {
    const QString tag = QStringLiteral("company_refresh");
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    test::runTask(storage()->store().put(QStringLiteral("receiptPrintMode"), printing::receiptPrintModeName(printing::ReceiptPrintMode::never)));
    const QString barcode = pieceBarcode(5);
    ASSERT_FALSE(barcode.isEmpty());

    ASSERT_TRUE(mainPage()->bloc()->state().company.financesEnabled);
    const qsizetype fiscalBefore = server_->store().fiscalTransactions.size();
    ASSERT_FALSE(payOneSaleByF1(page, barcode).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server_->store().fiscalTransactions.size() > fiscalBefore; }, 30s)) << "a sale with finances on is fiscalised";
    shot(tag + QStringLiteral("_fiscal_sale_paid"));

    // The manager turns the company's finances off on the server; the till opens its next sale.
    server_->store().company["finances_enabled"] = false;
    openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales);
    ASSERT_NO_FATAL_FAILURE(openSalePage(tag + QStringLiteral("_again"), QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().company.financesEnabled; }, 10s))
        << "the sale screen read the company afresh";
    const qsizetype fiscalAfter = server_->store().fiscalTransactions.size();
    const QString order = payOneSaleByF1(page, barcode);
    ASSERT_FALSE(order.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return uploadsOf(order) > 0; }, 30s)) << "the sale reaches the server";
    EXPECT_EQ(server_->store().fiscalTransactions.size(), fiscalAfter) << "no fiscal receipt once finances are off";
    shot(tag + QStringLiteral("_plain_sale_paid"));
}

}  // namespace
}  // namespace tovix::app
