// Times on screen read as the shop's clock whatever the machine's zone: a sale, a goods receipt
// and a debt made at 23:30 in the shop's zone show 23:30 on a till whose clock is set to another
// zone.

#include "core/shared_ui/date/date_select_overlay.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/printer/file_printing.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/clients_debt_module/presentation/debt_sheets.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/order_single/presentation/order_details_section.h"
#include "features/product_import/presentation/pages/product_import_page.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "features/sale/domain/rules/sale_order_rules.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_table_mapper.h"
#include "features/sync_engine/inbound_sync/data/records/sync_order_records.h"
#include "shared/data/mappers/order_table_mapper.h"
#include "store/demo_store.h"
#include "store/order_shapes.h"
#include "support/scoped_env.h"
#include "support/scoped_shop_zone.h"
#include "support/shipped_texts.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <ctime>

namespace tovix {
namespace {

// The machine three hours west of UTC (or as given), for one test.
class MachineZone {
public:
    explicit MachineZone(const char* zone = "WST+3") : tz_("TZ", zone) { tzset(); }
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

// A sale made here at 00:35:49 in the shop (the machine's clock three hours west of UTC, the
// shop five hours east) is uploaded in UTC; the service's answer, downloaded by the inbound
// engine or by the order page, and an answer that carries UTC instants, show the same times.
TEST(ShopClockOnScreens, AnOrderMadeHereAndTheSameOrderDownloadedShowTheSameTimes) {
    const test::ShippedTextsAndIcons texts;
    const test::ScopedShopZone shop(QStringLiteral("+05:00"));
    const MachineZone machine;
    const QDateTime nowUtc(QDate(2026, 12, 27), QTime(19, 35, 49), Qt::UTC);
    const sale::SaleTimes times = sale::creationTimes(nowUtc, nowUtc.toLocalTime().offsetFromUtc(), QStringLiteral("+05:00"), std::nullopt);
    ASSERT_EQ(times.shopTime, QStringLiteral("2026-12-28 00:35:49"));

    OrderSnapshot here;
    here.id = QStringLiteral("o-1");
    here.orderNumber = QStringLiteral("N-1");
    here.orderType = QStringLiteral("SALE");
    here.createdAt = here.soldAt = here.displaySoldAt = times.shopTime;
    here.createdAtUtc = here.soldAtUtc = times.utcTime;
    here.orderDetail = OrderDetailRecord{};
    here.orderDetail->orderItems = QList<OrderItemRecord>{};
    here.orderDetail->orderPayments = QList<OrderPaymentRecord>{};

    demo::DemoStore store(demo::SeedOptions{1, 50, 10, 10});
    store.company = demo::Json{{"time_zone_gmt", "+05:00"}};
    const demo::Json upload = api::orders::serializeOfflineOrderRequest(offlineOrderRequest(here, true, QStringLiteral("dev")))["orders"][0];
    const demo::Json answer = demo::serverOrderFromUpload(upload, store);
    demo::Json inUtc = answer;
    for (const char* key : {"created_at", "sold_at", "display_sold_at"}) inUtc[key] = "2026-12-27T19:35:49.000Z";

    const auto shown = [](const OrderSnapshot& o) {
        const OrderEntity entity = order_single::dbOrderToEntity(o, Json());
        const auto tiles = order_single::DetailsSection::tilesOf(entity, std::nullopt, false, QStringLiteral("UZS"));
        return QStringList{o.createdAt.value_or(QString()), o.displaySoldAt.value_or(QString()), tiles.value(0).value,
                           shopTimeText(entity.displaySoldAt, QStringLiteral("dd.MM.yyyy | HH:mm:ss"))};
    };
    const QStringList expected = shown(here);
    EXPECT_EQ(expected.value(2), QStringLiteral("28.12.2026 | 00:35:49"));
    for (const auto& [what, json] : {std::pair{"the service's answer", answer}, std::pair{"an answer in UTC instants", inUtc}}) {
        const auto dto = api::orders::OrderDto::fromJson(json);
        EXPECT_EQ(shown(OrderTableMapper::toSqliteSnapshot(dto)), expected) << what << ", read by the order page";
        EXPECT_EQ(shown(sync::SyncOrderTableMapper::toSqliteSnapshot(sync::SyncOrderEntityMapper::toEntity(dto))), expected)
            << what << ", downloaded by the inbound engine";
    }
}

// The machine twelve hours west of UTC and the shop fourteen hours east: whatever the hour, the
// shop's calendar is a day or more ahead of the machine's. Every "today" a person reads or picks,
// and the time in a written file's name, is the shop's.
TEST(ShopClockOnScreens, EveryTodayAndEveryFileNameIsTheShopsWhateverTheMachinesDate) {
    const test::ShippedTextsAndIcons texts;
    const test::ScopedShopZone shop(QStringLiteral("+14:00"));
    const MachineZone machine("XST+12");
    const QDate today = ShopClock::today();
    ASSERT_GT(today, QDate::currentDate()) << "the shop is already on a later day than the machine";

    // The period picker's presets and its calendar.
    all_sales::SelectDateRange picker(std::nullopt, std::nullopt, [](auto, auto, QString) {});
    picker.pressPreset(0);
    EXPECT_EQ(picker.start().value_or(QDateTime()).date(), today.addDays(-1)) << "yesterday";
    picker.pressPreset(1);
    EXPECT_EQ(picker.start().value_or(QDateTime()).date(), today);
    EXPECT_EQ(picker.end().value_or(QDateTime()).date(), today);
    EXPECT_EQ(picker.field(3)->text().toInt(), today.day()) << "the end day's field";
    EXPECT_EQ(picker.calendar()->maximumDate(), today) << "today may be picked";

    // A calendar without bounds of its own ends today, and opens on today's month.
    AppDateSelect calendar(DateSelectMode::single, std::nullopt, std::nullopt);
    EXPECT_EQ(calendar.maximumDate(), today);
    calendar.setShownMonth(std::nullopt);
    EXPECT_EQ(calendar.monthShown(), today.month());

    // Repayments are grouped under the day each one shows.
    clients_debt::ClientDebtEntity debt;
    clients_debt::ClientDebtTransactionEntity late;
    const QDateTime lateUtc(today.addDays(-1), QTime(10, 30), Qt::UTC);  // 00:30 of today in the shop
    late.createdAt = lateUtc.toString(Qt::ISODateWithMs);
    debt.transactions = QList<clients_debt::ClientDebtTransactionEntity>{late};
    const auto days = clients_debt::groupRepaymentsByDay({debt});
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].day, today.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(days[0].day, clients_debt::debtDayText(late.createdAt));

    // A printed job written to a folder carries the shop's date in its name.
    QTemporaryDir folder;
    FilePrinting files(folder.path());
    ASSERT_TRUE(files.printPdf(files.printers().first(), QStringLiteral("Receipt"), QByteArray("%PDF-1.4\n"), ReceiptPageFormat{}));
    ASSERT_EQ(files.writtenFiles().size(), 1);
    EXPECT_TRUE(QFileInfo(files.writtenFiles().first()).fileName().startsWith(QStringLiteral("receipt-") + today.toString(QStringLiteral("yyyyMMdd"))))
        << files.writtenFiles().first().toStdString();
}

}  // namespace
}  // namespace tovix
