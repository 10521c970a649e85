// Times on screen read as the shop's clock whatever the machine's zone: a sale, a goods receipt
// and a debt made at 23:30 in the shop's zone show 23:30 on a till whose clock is set to another
// zone.

#include "features/clients_debt_module/presentation/debt_sheets.h"
#include "features/order_single/presentation/order_details_section.h"
#include "features/product_import/presentation/pages/product_import_page.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "support/scoped_env.h"
#include "support/scoped_shop_zone.h"
#include "support/shipped_texts.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tovix {
namespace {

// The machine three hours west of UTC, for one test.
class MachineZone {
public:
    MachineZone() : tz_("TZ", "WST+3") { tzset(); }
    ~MachineZone() { tzset(); }

private:
    test::ScopedEnv tz_;
};

TEST(ShopClockOnScreens, ASaleAReceiptAndADebtMadeAt2330InTheShopsZoneShowThatTime) {
    const test::ShippedTextsAndIcons texts;  // the receipt's name is a translated pattern
    const test::ScopedShopZone shop(QStringLiteral("+05:00"));
    const QDateTime made(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC);  // 23:30 in the shop
    // The zone is dropped before the shop's: the guards end in reverse order.
    const MachineZone machine;
    ASSERT_EQ(made.toLocalTime().time(), QTime(15, 30)) << "the machine's clock reads another time";

    // A sale keeps the shop's wall clock; one read from the server carries the instant.
    OrderEntity sale;
    sale.orderDetail = OrderDetailEntity{};
    for (const char* soldAt : {"2026-12-17 23:30:00", "2026-12-17T18:30:00.000Z"}) {
        sale.displaySoldAt = QString::fromLatin1(soldAt);
        const auto tiles = order_single::DetailsSection::tilesOf(sale, std::nullopt, false, QStringLiteral("UZS"));
        ASSERT_FALSE(tiles.isEmpty());
        EXPECT_EQ(tiles[0].value, QStringLiteral("17.12.2026 | 23:30:00")) << soldAt;
    }

    // A goods receipt is stamped with the till's clock: its name and its date column.
    product_import::ProductImportSummaryEntity receipt;
    receipt.document.createdAt = made.toLocalTime();
    product_import::ProductImportTableModel table;
    table.setRows({receipt}, {}, QStringLiteral("UZS"), [](const product_import::ProductImportEntity&) { return OutboundEntityStatus::synced; });
    EXPECT_EQ(table.index(0, 6).data().toString(), QStringLiteral("17.12.2026\n23:30:00"));
    EXPECT_TRUE(product_import::ProductImportPage::draftName(made.toLocalTime()).contains(QStringLiteral("2026.12.17 23:30:00")))
        << product_import::ProductImportPage::draftName(made.toLocalTime()).toStdString();

    // A debt's issue time comes from the server.
    EXPECT_EQ(clients_debt::debtMomentText(QStringLiteral("2026-12-17T18:30:00.000Z")), QStringLiteral("17.12.2026 | 23:30:00"));
    EXPECT_EQ(clients_debt::debtDayText(QStringLiteral("2026-12-17T20:30:00.000Z")), QStringLiteral("18.12.2026")) << "past midnight in the shop";
}

}  // namespace
}  // namespace tovix
