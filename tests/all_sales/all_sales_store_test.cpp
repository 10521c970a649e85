#include "all_sales_fixture.h"

#include "coro_test.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/search_index.h"
#include "features/all_sales/presentation/all_sales_bloc.h"
#include "features/all_sales/presentation/all_sales_export.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/localization/translator.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"

#include <gtest/gtest.h>

namespace tovix::all_sales::test {
namespace {

using S = OutboundEntityStatus;

// One order per outbound status, read against one snapshot: the recorded origin counts where
// the queue knows nothing of the order.
TEST_F(AllSalesStoreTest, TabsSelectByTheStatusOfOneSnapshot) {
    auto confirmed = salesOrder(QStringLiteral("confirmed"), QStringLiteral("2024-05-01 10:00:00"));
    confirmed.createdOffline = true;
    confirmed.serverConfirmedAtMs = 5;
    auto removed = salesOrder(QStringLiteral("removed"), QStringLiteral("2024-05-01 11:00:00"));
    removed.deleted = true;
    put({salesOrder(QStringLiteral("online"), QStringLiteral("2024-05-01 09:00:00")), confirmed,
         salesOrder(QStringLiteral("sending"), QStringLiteral("2024-05-01 12:00:00")),
         salesOrder(QStringLiteral("blocked"), QStringLiteral("2024-05-01 13:00:00")),
         salesOrder(QStringLiteral("failed"), QStringLiteral("2024-05-01 14:00:00")),
         salesOrder(QStringLiteral("conflict"), QStringLiteral("2024-05-01 15:00:00")), removed});
    snapshots->set({{QStringLiteral("sending"), S::sending},
                    {QStringLiteral("blocked"), S::blocked},
                    {QStringLiteral("failed"), S::failed},
                    {QStringLiteral("conflict"), S::blockedByConflict},
                    {QStringLiteral("removed"), S::sending}});

    const struct {
        std::optional<QString> key;
        QStringList ids;
    } cases[] = {
        {tab_keys::all, {"conflict", "failed", "blocked", "sending", "confirmed", "online"}},
        {std::nullopt, {"conflict", "failed", "blocked", "sending", "confirmed", "online"}},
        {QStringLiteral("unknown"), {"conflict", "failed", "blocked", "sending", "confirmed", "online"}},
        {tab_keys::offline, {"conflict", "failed", "blocked", "sending", "confirmed"}},
        {tab_keys::deleted, {"removed"}},
        {tab_keys::success, {"confirmed"}},
        {tab_keys::process, {"blocked", "sending"}},
        {tab_keys::fail, {"conflict", "failed"}},
    };
    for (const auto& c : cases) {
        auto q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
        q.status = c.key;
        EXPECT_EQ(listed(q), c.ids) << c.key.value_or(QStringLiteral("<none>")).toStdString();
    }

    const OrdersStatsEntity stats = runTask(repository->getOrdersStats(period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"))));
    EXPECT_EQ(stats.count, 6);  // the deleted order never counts
    EXPECT_EQ(stats.fail, 2);
    EXPECT_EQ(stats.success, 1);
    EXPECT_EQ(stats.offline, 5);
    EXPECT_EQ(stats.online, 1);
    // The goods, as the returns and exchanges, are every order's (two pieces each), those on
    // their way and those refused too: the statuses make the counts alone.
    EXPECT_EQ(stats.productCount, 12);
    EXPECT_EQ(unitQuantitiesText(stats.productUnits), QStringLiteral("12 ") + tovix::tr(QStringLiteral("SHARED_UNITS_SHORT")));
    EXPECT_TRUE(stats.paymentTypesStats.isEmpty());

    // Under a search (the statistics summed from the rows) the queue's orders are counted under
    // their status where the search matches them, and not at all where it does not.
    const struct {
        const char* search;
        qint64 count, fail, success, offline;
        double goods;
    } searches[] = {{"tx-", 6, 2, 1, 5, 12}, {"TX-s", 1, 0, 0, 1, 2}, {"tx-f", 1, 1, 0, 1, 2}, {"tx-o", 1, 0, 0, 0, 2}, {"nothing", 0, 0, 0, 0, 0}};
    for (const auto& c : searches) {
        auto q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
        q.search = QString::fromLatin1(c.search);
        const OrdersStatsEntity found = runTask(repository->getOrdersStats(q));
        EXPECT_EQ(found.count, c.count) << c.search;
        EXPECT_EQ(found.fail, c.fail) << c.search;
        EXPECT_EQ(found.success, c.success) << c.search;
        EXPECT_EQ(found.offline, c.offline) << c.search;
        EXPECT_EQ(found.productCount, c.goods) << c.search;
    }
}

OrderItemRecord salesLine(const char* id, double sold, double returned, double price, double total) {
    OrderItemRecord l;
    l.id = QString::fromLatin1(id);
    l.productId = QStringLiteral("product-") + QString::fromLatin1(id);
    l.measurementValue = sold;
    l.returnedMeasurementValue = returned;
    l.price = price;
    l.totalPrice = total;
    return l;
}

OrderItemRecord salesWeighed(const char* id, double sold, const char* unit, const char* precision) {
    OrderItemRecord l = salesLine(id, sold, 0, 1000, 1000 * sold);
    OrderProductRecord product;
    OrderMeasurementUnitRecord u;
    u.shortName = QString::fromUtf8(unit);
    u.precision = QString::fromLatin1(precision);
    product.measurementUnit = u;
    l.product = product;
    return l;
}

// The goods tile adds the rows up unit by unit: pieces and kilograms apart, as each row shows
// them; a return's goods and a service stay out, a sale without lines counts its stored pieces.
TEST_F(AllSalesStoreTest, TheGoodsTileAddsUpTheRowsInTheirUnits) {
    auto mixed = salesOrder(QStringLiteral("mixed"), QStringLiteral("2024-05-01 09:00:00"));
    mixed.orderDetail->totalProductsMeasurementValue = 2.25;
    mixed.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("piece", 1, 0, 1000, 1000), salesWeighed("apples", 1.25, "кг", "0.000")};
    auto weighed = salesOrder(QStringLiteral("weighed"), QStringLiteral("2024-05-01 10:00:00"));
    weighed.orderDetail->orderItems = QList<OrderItemRecord>{salesWeighed("pears", 0.5, " кг ", "0.000")};
    auto service = salesLine("delivery", 1, 0, 5000, 5000);
    service.productTypeId = QString::fromLatin1(kProductTypeService);
    weighed.orderDetail->orderItems->push_back(service);
    auto bare = salesOrder(QStringLiteral("bare"), QStringLiteral("2024-05-01 11:00:00"));
    auto back = salesOrder(QStringLiteral("back"), QStringLiteral("2024-05-01 12:00:00"));
    back.orderType = QStringLiteral("RETURN");
    back.orderDetail->orderItems = QList<OrderItemRecord>{salesWeighed("apples-r", 0, "кг", "0.000")};
    back.orderDetail->orderItems->front().returnedMeasurementValue = 1;
    put({mixed, weighed, bare, back});

    const QString pieces = tovix::tr(QStringLiteral("SHARED_UNITS_SHORT"));
    const auto q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
    QMap<QString, QString> rows;
    for (const auto& group : runTask(repository->getOrdersByDate(q)).groups)
        for (const auto& o : group.orders) rows.insert(o.id.value_or(QString()), orderGoodsQuantityText(o));
    EXPECT_EQ(rows.value(QStringLiteral("mixed")), QStringLiteral("1 ") + pieces + QStringLiteral(" + 1.25 кг"));
    EXPECT_EQ(rows.value(QStringLiteral("bare")), QStringLiteral("2 ") + pieces);

    const auto stats = runTask(repository->getOrdersStats(q));
    EXPECT_EQ(unitQuantitiesText(stats.productUnits), QStringLiteral("3 ") + pieces + QStringLiteral(" + 1.75 кг"));
    // Pieces only: a single unit, no sum sign.
    const auto quiet = runTask(repository->getOrdersStats(period(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"))));
    EXPECT_EQ(unitQuantitiesText(quiet.productUnits), QStringLiteral("0 ") + pieces);
}

// The period report's goods by unit: every order of the period, a failed one too, with a sale
// without lines in pieces; the returns' goods taken back by unit; weights and pieces never summed
// into one number.
TEST_F(AllSalesStoreTest, TheReportsGoodsAreCountedInTheirUnits) {
    auto mixed = salesOrder(QStringLiteral("mixed"), QStringLiteral("2024-05-01 09:00:00"));
    mixed.orderDetail->totalProductsMeasurementValue = 12.25;
    mixed.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("piece", 11, 0, 1000, 11000), salesWeighed("apples", 1.25, "кг", "0.000")};
    auto weighed = salesOrder(QStringLiteral("weighed"), QStringLiteral("2024-05-01 10:00:00"));
    weighed.orderDetail->orderItems = QList<OrderItemRecord>{salesWeighed("pears", 0.5, " кг ", "0.000")};
    auto service = salesLine("delivery", 1, 0, 5000, 5000);
    service.productTypeId = QString::fromLatin1(kProductTypeService);
    weighed.orderDetail->orderItems->push_back(service);
    auto bare = salesOrder(QStringLiteral("bare"), QStringLiteral("2024-05-01 11:00:00"));
    // A return whose own total of goods says 1, as a return completed after a restart stored it:
    // its goods are those taken back, never goods sold.
    auto back = salesOrder(QStringLiteral("back"), QStringLiteral("2024-05-01 12:00:00"));
    back.orderType = QStringLiteral("RETURN");
    back.orderDetail->totalProductsMeasurementValue = 1;
    back.orderDetail->orderItems = QList<OrderItemRecord>{salesWeighed("apples-r", 0, "кг", "0.000"), salesLine("piece-r", 0, 1, 1000, -1000)};
    back.orderDetail->orderItems->front().returnedMeasurementValue = 0.25;
    put({mixed, weighed, bare, back});
    snapshots->set({{QStringLiteral("weighed"), OutboundEntityStatus::failed}});

    const QString pieces = tovix::tr(QStringLiteral("SHARED_UNITS_SHORT"));
    const auto q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
    const auto stats = runTask(repository->withReportGoods(q, runTask(repository->getOrdersStats(q))));
    EXPECT_EQ(unitQuantitiesText(stats.productUnits), QStringLiteral("13 ") + pieces + QStringLiteral(" + 1.75 кг")) << "the tile: every order, the refused one too";
    EXPECT_EQ(unitQuantitiesText(stats.reportSoldUnits), QStringLiteral("13 ") + pieces + QStringLiteral(" + 1.75 кг"));
    EXPECT_EQ(unitQuantitiesText(stats.reportReturnedUnits), QStringLiteral("1 ") + pieces + QStringLiteral(" + 0.25 кг"));
    EXPECT_EQ(stats.count, runTask(repository->getOrdersStats(q)).count) << "the other figures stay";

    const auto quiet = period(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"));
    const auto none = runTask(repository->withReportGoods(quiet, runTask(repository->getOrdersStats(quiet))));
    EXPECT_EQ(unitQuantitiesText(none.reportSoldUnits), QStringLiteral("0 ") + pieces);
    EXPECT_EQ(unitQuantitiesText(none.reportReturnedUnits), QStringLiteral("0 ") + pieces);
}

// Sales, returns and an exchange in cash and by card, with a sale outside the period and a
// deleted one: the report and the export count each order once, by its own type, and every
// figure adds up to the rows of the database it comes from.
class AllSalesFiguresTest : public AllSalesStoreTest {
protected:
    void SetUp() override {
        AllSalesStoreTest::SetUp();
        // Two of A and one of B paid in cash with change; one of A came back later (the sale
        // carries the mark as the server keeps it).
        auto cash = salesOrder(QStringLiteral("cash"), QStringLiteral("2024-05-01 09:00:00"), 30000);
        cash.orderDetail->totalProductsMeasurementValue = 3;
        cash.orderDetail->totalReturnedMeasurementValue = 1;
        cash.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("a", 2, 1, 10000, 20000), salesLine("b", 1, 0, 10000, 10000)};
        cash.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p1", "Наличные", 1, 50000, 20000)};
        auto split = salesOrder(QStringLiteral("split"), QStringLiteral("2024-05-01 10:00:00"), 70000);
        split.orderDetail->totalProductsMeasurementValue = 3.5;
        split.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("c", 3.5, 1, 20000, 70000)};
        split.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p2", "Карта", 2, 40000), salesPayment("p3", "Наличные", 1, 30000)};
        // A return made here (refund positive, its total kept) and one downloaded from the
        // server (refund negative, no total of returned pieces).
        auto refund = salesOrder(QStringLiteral("refund"), QStringLiteral("2024-05-02 11:00:00"), -10000);
        refund.orderType = QStringLiteral("RETURN");
        refund.parentId = QStringLiteral("cash");
        refund.orderDetail->totalProductsMeasurementValue = 0;
        refund.orderDetail->totalReturnedMeasurementValue = 1;
        refund.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("a-r", 0, 1, 10000, -10000)};
        refund.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p4", "Наличные", 1, 10000)};
        auto served = salesOrder(QStringLiteral("served"), QStringLiteral("2024-05-02 11:30:00"), -20000);
        served.orderType = QStringLiteral("RETURN");
        served.parentId = QStringLiteral("split");
        served.orderDetail->totalProductsMeasurementValue = 0;
        served.orderDetail->totalReturnedMeasurementValue = 0;
        served.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("c-r", 0, 1, 20000, -20000)};
        served.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p5", "Карта", 2, -20000)};
        // B back, D out, the difference paid in cash.
        auto swap = salesOrder(QStringLiteral("swap"), QStringLiteral("2024-05-02 12:00:00"), 15000);
        swap.orderType = QStringLiteral("EXCHANGE");
        swap.orderDetail->totalProductsMeasurementValue = 1;
        swap.orderDetail->totalReturnedMeasurementValue = 1;
        swap.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("b-r", 0, 1, 10000, -10000), salesLine("d", 1, 0, 25000, 25000)};
        swap.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p6", "Наличные", 1, 15000)};
        auto earlier = salesOrder(QStringLiteral("earlier"), QStringLiteral("2024-04-30 10:00:00"), 999);
        earlier.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p7", "Карта", 2, 999)};
        auto removed = salesOrder(QStringLiteral("removed"), QStringLiteral("2024-05-01 12:00:00"), 5000);
        removed.deleted = true;
        removed.orderDetail->orderItems = QList<OrderItemRecord>{salesLine("e", 1, 0, 5000, 5000)};
        removed.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment("p8", "Наличные", 1, 5000)};
        put({cash, split, refund, served, swap, earlier, removed});
    }

    // A sum over the period's rows, straight from the tables.
    double rowsSum(const std::string& sql) {
        const std::string scope = "o.display_sold_at >= '2024-05-01' and o.display_sold_at < '2024-05-03' and coalesce(o.deleted, 0) = 0";
        auto body = [text = sql + " and " + scope](sql::Session& s) {
            const auto v = s.scalar(text);
            if (!v) return 0.0;
            if (const auto* d = std::get_if<double>(&*v)) return *d;
            if (const auto* i = std::get_if<qint64>(&*v)) return double(*i);
            return 0.0;
        };
        return runTask(db->run(std::move(body)));
    }
    AllSalesQuery thePeriod() const { return period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")); }
};

TEST_F(AllSalesFiguresTest, TheReportCountsEachOrderOnceByItsType) {
    const auto stats = runTask(repository->getOrdersStats(thePeriod()));
    const auto ofType = [&](const char* what, const char* type) {
        return rowsSum(std::string("select ") + what + " from orders o where o.order_type = '" + type + "'");
    };
    EXPECT_EQ(stats.count, 5);
    // The report's sales row is what is left of the count after the returns and exchanges.
    const double sales = double(stats.count.value_or(0)) - stats.returnOrderCount.value_or(0) - stats.exchangeOrderCount.value_or(0);
    EXPECT_EQ(sales, ofType("count(*)", "SALE"));
    EXPECT_EQ(sales, 2);
    EXPECT_EQ(stats.totalTransactionsSum, ofType("sum(o.total_price)", "SALE"));
    EXPECT_EQ(stats.totalTransactionsSum, 100000);
    EXPECT_EQ(stats.returnOrderCount, ofType("count(*)", "RETURN"));
    EXPECT_EQ(stats.returnOrderSum, ofType("sum(o.total_price)", "RETURN"));
    EXPECT_EQ(stats.returnOrderSum, -30000);
    EXPECT_EQ(stats.exchangeOrderCount, 1);
    EXPECT_EQ(stats.exchangeOrderSum, ofType("sum(o.total_price)", "EXCHANGE"));
    // The pieces that came back are the returned lines of the returns and the exchange: three,
    // whatever the sale's own marks or a missing total say.
    const double backOnLines = rowsSum(
        "select sum(i.returned_measurement_value) from order_items i join orders o on o.id = i.order_id where o.order_type <> 'SALE'");
    EXPECT_EQ(stats.totalReturnedMeasurementValue, backOnLines);
    EXPECT_EQ(stats.totalReturnedMeasurementValue, 3);
    EXPECT_EQ(stats.totalProductsMeasurementValue, rowsSum("select sum(o.total_products_measurement_value) from orders o where 1"));
    // The cash box: paid less the change, refunds out, whatever sign the refund was stored with.
    const double cash = rowsSum(
        "select sum((abs(p.paid_amount) - abs(coalesce(p.returned_amount, 0))) * (case when o.order_type = 'RETURN' then -1 else 1 end)) "
        "from order_payments p join orders o on o.id = p.order_id where p.company_payment_type_id = 'Наличные'");
    EXPECT_EQ(cash, 65000);
    EXPECT_EQ(stats.paymentTypesStats, (QList<PaymentTypeStatsEntity>{{QStringLiteral("Наличные"), cash}, {QStringLiteral("Карта"), 20000}}));

    // A period without sales: every figure 0 and an empty cash box.
    const auto quiet = runTask(repository->getOrdersStats(period(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"))));
    EXPECT_EQ(quiet.count, 0);
    EXPECT_EQ(quiet.totalTransactionsSum, 0);
    EXPECT_EQ(quiet.totalReturnedMeasurementValue, 0);
    EXPECT_TRUE(quiet.paymentTypesStats.isEmpty());
}

// The export's money columns add up to the order rows: revenue to what the sold lines fetched,
// the returns to the refunds of the returned lines, the net to the orders' totals.
TEST_F(AllSalesFiguresTest, TheExportCountsEachSumOnce) {
    const auto rows = salesExportRows(runTask(repository->getOrdersByDate(thePeriod())));
    ASSERT_EQ(rows.size(), 7);
    double revenue = 0, returns = 0, net = 0;
    for (const auto& r : rows) {
        revenue += std::get<QString>(r[13].value).toDouble();
        returns += std::get<QString>(r[14].value).toDouble();
        net += std::get<QString>(r[15].value).toDouble();
        EXPECT_DOUBLE_EQ(std::get<QString>(r[13].value).toDouble() - std::get<QString>(r[14].value).toDouble(),
                         std::get<QString>(r[15].value).toDouble());
    }
    const std::string lines = "from order_items i join orders o on o.id = i.order_id where ";
    const std::string returnedLine = "(o.order_type = 'RETURN' or (i.measurement_value <= 0 and i.returned_measurement_value > 0))";
    EXPECT_EQ(revenue, rowsSum("select sum(i.total_price) " + lines + "not " + returnedLine));
    EXPECT_EQ(revenue, 125000);
    EXPECT_EQ(returns, -rowsSum("select sum(i.total_price) " + lines + returnedLine));
    EXPECT_EQ(returns, 40000);
    EXPECT_EQ(net, rowsSum("select sum(o.total_price) from orders o where 1"));
    EXPECT_EQ(net, 85000);

    // The pieces that came back count once, on the lines that took them back, as the report
    // counts them; the sale's line that one came back from shows none.
    double back = 0;
    for (const auto& r : rows) back += std::get<QString>(r[12].value).toDouble();
    EXPECT_EQ(back, runTask(repository->getOrdersStats(thePeriod())).totalReturnedMeasurementValue);
    EXPECT_EQ(back, 3);
    const auto saleRow = std::find_if(rows.begin(), rows.end(), [](const QList<XlsxCell>& r) { return std::get<QString>(r[1].value) == QStringLiteral("TX-cash"); });
    ASSERT_NE(saleRow, rows.end());
    EXPECT_EQ(std::get<QString>((*saleRow)[11].value), QStringLiteral("2"));
    EXPECT_EQ(std::get<QString>((*saleRow)[12].value), QStringLiteral("0"));
}

// The export takes every order of the period once, whatever page the list shows and however
// small its pages are.
TEST_F(AllSalesStoreTest, TheExportReadsEveryOrderOfThePeriodOnce) {
    QList<OrderSnapshot> orders;
    for (int i = 0; i < 25; ++i) {
        orders.push_back(salesOrder(QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("2024-05-0%1 %2:00:00").arg(1 + i % 2).arg(10 + i % 10, 2, 10, QLatin1Char('0'))));
    }
    put(orders);
    auto shown = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02"));
    shown.limit = 10;
    shown.page = 2;
    ASSERT_EQ(listed(shown).size(), 10) << "the list shows one page";
    for (int pageSize : {7, 10, 25, 500}) {
        const auto all = runTask(everyOrderOf(repository, shown, pageSize));
        QStringList ids;
        for (const auto& g : all.groups) {
            for (const auto& o : g.orders) ids.push_back(o.id.value_or(QString()));
        }
        EXPECT_EQ(ids.size(), 25) << pageSize;
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 25) << pageSize << ": each once";
        EXPECT_EQ(all.count, 25);
        QStringList days;
        for (const auto& g : all.groups) days.push_back(g.day);
        EXPECT_EQ(days, (QStringList{QStringLiteral("02.05.2024"), QStringLiteral("01.05.2024")})) << pageSize << ": one group a day, newest first";
    }
}

// The period limits by the sale day, both days included, under a payment-type or seller filter
// too, and for orders that need attention: those of every day are on the sync-error tab alone.
TEST_F(AllSalesStoreTest, ThePeriodRule) {
    auto paidByCard = salesOrder(QStringLiteral("card-old"), QStringLiteral("2023-01-10 10:00:00"));
    OrderPaymentRecord card;
    card.id = QStringLiteral("pay-1");
    card.companyPaymentTypeId = QStringLiteral("card");
    card.paidAmount = 100;
    paidByCard.orderDetail->orderPayments = QList<OrderPaymentRecord>{card};
    auto failedWithoutTime = salesOrder(QStringLiteral("failed-no-time"), QString());
    failedWithoutTime.displaySoldAt = std::nullopt;
    put({salesOrder(QStringLiteral("first-day"), QStringLiteral("2024-05-01 00:00:00")),
         salesOrder(QStringLiteral("last-day"), QStringLiteral("2024-05-03 23:59:59")),
         salesOrder(QStringLiteral("day-after"), QStringLiteral("2024-05-04 00:00:00")),
         salesOrder(QStringLiteral("failed-old"), QStringLiteral("2023-05-01 10:00:00")),
         salesOrder(QStringLiteral("unreadable"), QStringLiteral("yesterday")), failedWithoutTime, paidByCard});
    snapshots->set({{QStringLiteral("failed-old"), S::failed}, {QStringLiteral("failed-no-time"), S::blockedByConflict}});

    auto q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    EXPECT_EQ(listed(q), (QStringList{"last-day", "first-day"}));
    q.status = tab_keys::success;
    EXPECT_EQ(listed(q), QStringList{});
    q.status = tab_keys::offline;
    EXPECT_EQ(listed(q), QStringList{});

    // The sync-error order without a sale time has the group with the empty title.
    q.status = tab_keys::fail;
    const auto groups = runTask(repository->getOrdersByDate(q)).groups;
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, QStringLiteral("01.05.2023"));
    EXPECT_EQ(groups[1].day, QString());

    // A payment type narrows the period, and a seller beside it narrows it further.
    auto byCard = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    byCard.paymentTypeIds = QStringLiteral("card,other");
    EXPECT_EQ(listed(byCard), QStringList{});
    byCard.startDate = byCard.endDate = QStringLiteral("2023-01-10");
    EXPECT_EQ(listed(byCard), QStringList{"card-old"});
    byCard.sellerId = QStringLiteral("nobody");
    EXPECT_EQ(listed(byCard), QStringList{});

    const auto stats = runTask(repository->getOrdersStats(period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"))));
    EXPECT_EQ(stats.count, 2);
    EXPECT_EQ(stats.fail, 0);
    const auto ofTheRefused = runTask(repository->getOrdersStats(period(QStringLiteral("2023-05-01"), QStringLiteral("2023-05-01"))));
    EXPECT_EQ(ofTheRefused.count, 1);
    EXPECT_EQ(ofTheRefused.fail, 1);

    auto broken = period(QStringLiteral("05/01/2024"), QStringLiteral("2024-05-03"));
    EXPECT_THROW(runTask(repository->getOrdersByDate(broken)), std::exception);
}

// The period is looked up through the sale-time index, or read through the table for figures
// where it holds most of the orders: for sale times of every odd shape the selection is the one
// of the day rule (the first ten characters as a day of the period) either way.
TEST_F(AllSalesStoreTest, TheIndexedPeriodSelectsWhatTheDayRuleSelects) {
    const QStringList times = {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01T08:00:00"), QStringLiteral("2024-05-01 23:59:59.999"),
                               QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("2024-05-0"), QStringLiteral("2024-05-02"),
                               QStringLiteral("2024-05-01Z"), QStringLiteral("2024-05-019"), QStringLiteral("2024-05-02 00:00:00"),
                               QStringLiteral("2024-5-01 10:00"), QStringLiteral("2024-05-31 10:00"), QStringLiteral("2024-06-01 00:00"),
                               QStringLiteral("2024-12-31 23:59"), QStringLiteral("2025-01-01 00:00"), QString::fromUtf8("2024-05-01 \xd1\x8f"),
                               QString::fromUtf8("\xd0\x9f"
                                                 "2024-05-01"),
                               QStringLiteral(" 2024-05-01")};
    QList<OrderSnapshot> list;
    for (int i = 0; i < times.size(); ++i) list.push_back(salesOrder(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), times[i]));
    put(list);
    // clang-format off
    const std::pair<QDate, QDate> periods[] = {{QDate(2024, 5, 1), QDate(2024, 5, 1)},   {QDate(2024, 4, 30), QDate(2024, 5, 2)},
                                               {QDate(2024, 5, 31), QDate(2024, 6, 1)},  {QDate(2024, 12, 31), QDate(2025, 1, 1)},
                                               {QDate(2024, 5, 2), QDate(2024, 5, 1)},   {QDate(2000, 1, 1), QDate(2030, 1, 1)}};
    // clang-format on
    for (const auto& [first, last] : periods) {
        QSet<QString> expected;
        for (int i = 0; i < times.size(); ++i) {
            const QDate day = QDate::fromString(times[i].left(10), QStringLiteral("yyyy-MM-dd"));
            if (day.isValid() && day >= first && day <= last) expected.insert(list[i].id.value());
        }
        const QStringList got = listed(period(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
        EXPECT_EQ(QSet<QString>(got.begin(), got.end()), expected) << first.toString(Qt::ISODate).toStdString() << " .. " << last.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.size(), expected.size());
        // A total the kept days do not keep: counted and summed from the selection's rows.
        auto byTotal = period(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        byTotal.sumFrom = 100;
        const auto stats = runTask(repository->getOrdersStats(byTotal));
        EXPECT_EQ(stats.count, expected.size()) << first.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(stats.totalTransactionsSum, 100.0 * expected.size()) << first.toString(Qt::ISODate).toStdString();
    }
}

// The same pages whether the count comes with them or after them (a filter the kept days do not
// count: the page is read first, and counted only where it lies past the last row).
TEST_F(AllSalesStoreTest, PagesOfTheSelection) {
    QList<OrderSnapshot> list;
    for (int i = 0; i < 15; ++i) {
        list.push_back(salesOrder(QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("2024-05-01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')), 100 + i));
    }
    list.push_back(salesOrder(QStringLiteral("cheap"), QStringLiteral("2024-05-01 11:00:00"), 5));
    put(list);
    const QString day = QStringLiteral("2024-05-01");
    const struct {
        int limit, page;
        qsizetype shown;
        QString first;
        bool countedFirst;  // the filtered page, counted before it is read
    } cases[] = {{10, 1, 10, "o14", false}, {10, 2, 5, "o04", false}, {10, 3, 0, "", true}, {20, 1, 15, "o14", false}, {20, 7, 15, "o14", true}, {15, 2, 15, "o14", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.page));
        for (const bool later : {false, true}) {
            AllSalesQuery q = period(day, day, c.limit, c.page);
            q.sumFrom = 100;
            q.countLater = later;
            const auto answer = runTask(repository->getOrdersByDate(q));
            const QStringList ids = idsOf(answer);
            EXPECT_EQ(answer.counted, !later || c.countedFirst) << later;
            if (answer.counted) {
                EXPECT_EQ(answer.count, 15);
            }
            EXPECT_EQ(ids.size(), c.shown) << later;
            EXPECT_EQ(ids.value(0), c.first) << later;
            EXPECT_EQ(runTask(repository->countOrders(q)), 15);
        }
    }
}

// A search the index narrows pages as the whole select does, whether the period's newest orders
// hold its page (tested first), hold part of it or none of it.
TEST_F(AllSalesStoreTest, ASearchPagesAsTheWholeSelectWhereverItsMatchesLie) {
    constexpr int kOrders = 2600;
    QList<OrderSnapshot> list;
    for (int i = 0; i < kOrders; ++i) {
        const QString id = QStringLiteral("o%1").arg(i, 4, 10, QLatin1Char('0'));
        auto o = salesOrder(id, QStringLiteral("2024-05-01 %1:%2:%3").arg(8 + i / 3600, 2, 10, QLatin1Char('0')).arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        o.orderNumber = (i % 50 == 0 ? QStringLiteral("ZX-") : QStringLiteral("TX-")) + id;
        list.push_back(o);
    }
    put(list);
    ASSERT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
    const struct {
        const char* search;
        bool (*matches)(int);
        int limit, page;
    } cases[] = {
        {"tx-o2", [](int i) { return i >= 2000 && i % 50 != 0; }, 10, 1},   // the newest: all of it among them
        {"tx-o2", [](int i) { return i >= 2000 && i % 50 != 0; }, 100, 5},  // a later page among them
        {"zx-", [](int i) { return i % 50 == 0; }, 10, 1},                  // a few of the newest
        {"zx-", [](int i) { return i % 50 == 0; }, 10, 5},                  // a page past the newest
        {"tx-o00", [](int i) { return i < 100 && i % 50 != 0; }, 10, 2},    // only among the oldest
        {"tx-o9", [](int) { return false; }, 10, 1},                        // none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + std::to_string(c.limit) + "/" + std::to_string(c.page));
        QStringList expected;
        for (int i = kOrders - 1; i >= 0; --i) {
            if (c.matches(i)) expected.push_back(list[i].id.value());
        }
        AllSalesQuery q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"), c.limit, c.page);
        q.search = QString::fromUtf8(c.search);
        q.countLater = true;
        EXPECT_EQ(listed(q), expected.mid((c.page - 1) * c.limit, c.limit));
        EXPECT_EQ(runTask(repository->countOrders(q)), expected.size());
    }
}

// A page's orders are mapped in parts on the pool's threads and come grouped in their order, also
// when the pool has a single thread free for them: no part of the page waits on a pool thread
// for another (with every thread taken by such a wait, the page never came).
TEST_F(AllSalesStoreTest, APageComesInItsOrderWhateverThePoolHasFree) {
    QList<OrderSnapshot> list;
    QStringList newestFirst;
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0'));
        list.push_back(salesOrder(id, QStringLiteral("2024-05-0%1 10:%2:00").arg(1 + i / 40).arg(i % 40, 2, 10, QLatin1Char('0'))));
        newestFirst.prepend(id);
    }
    put(list);
    QThreadPool* pool = QThreadPool::globalInstance();
    struct Restore {
        QThreadPool* pool;
        int threads;
        ~Restore() { pool->setMaxThreadCount(threads); }
    } restore{pool, pool->maxThreadCount()};
    for (int free : {1, 2, std::max(3, restore.threads)}) {
        SCOPED_TRACE(free);
        pool->setMaxThreadCount(free);
        const auto answer = runTask(repository->getOrdersByDate(period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"), 100)), std::chrono::seconds(5));
        EXPECT_EQ(idsOf(answer), newestFirst);
        QStringList days;
        for (const auto& g : answer.groups) days.push_back(g.day);
        EXPECT_EQ(days, (QStringList{QStringLiteral("03.05.2024"), QStringLiteral("02.05.2024"), QStringLiteral("01.05.2024")}));
    }
}

TEST_F(AllSalesStoreTest, SearchSumBoundsAndTheScannedForm) {
    auto percent = salesOrder(QStringLiteral("p"), QStringLiteral("2024-05-01 10:00:00"), 50);
    percent.orderNumber = QStringLiteral("TX-5%");
    auto underscore = salesOrder(QStringLiteral("u"), QStringLiteral("2024-05-01 11:00:00"), 150.5);
    underscore.orderNumber = QStringLiteral("TX_77");
    auto plain = salesOrder(QStringLiteral("x"), QStringLiteral("2024-05-01 12:00:00"), 300);
    plain.orderNumber = QStringLiteral("TX-577");
    put({percent, underscore, plain});
    const QString day = QStringLiteral("2024-05-01");
    const struct {
        std::optional<QString> search;
        std::optional<double> from, to;
        QStringList ids;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {"x", "u", "p"}},
        {QStringLiteral("5%"), std::nullopt, std::nullopt, {"p"}},
        {QStringLiteral("_"), std::nullopt, std::nullopt, {"u"}},
        {QStringLiteral("tx-57"), std::nullopt, std::nullopt, {"x"}},
        // Typed with a Russian layout: the scanned form finds the number.
        {QStringLiteral("еч-577"), std::nullopt, std::nullopt, {"x"}},
        {QStringLiteral("ЕЧ-5"), std::nullopt, std::nullopt, {"x", "p"}},
        {std::nullopt, 50, 150.5, {"u", "p"}},
        {std::nullopt, 150.500001, std::nullopt, {"x", "u"}},  // within the tolerance
        {std::nullopt, 150.6, std::nullopt, {"x"}},
        {std::nullopt, std::nullopt, 49.9, {}},
    };
    for (const auto& c : cases) {
        auto q = period(day, day);
        q.search = c.search;
        q.sumFrom = c.from;
        q.sumTo = c.to;
        EXPECT_EQ(listed(q), c.ids) << c.search.value_or(QString()).toStdString();
    }
}

// The watch reads the shown orders only after a change; writes during a read fold into one
// more read.
TEST_F(AllSalesStoreTest, TheShownOrdersAreReadAgainOnceForABurst) {
    put({salesOrder(QStringLiteral("a"), QStringLiteral("2024-05-01 10:00:00"))});
    std::vector<QCoro::Task<void>> burst;
    int asked = 0;
    auto shown = [&]() {
        if (++asked == 1) {
            for (int i = 0; i < 10; ++i) {
                auto o = salesOrder(QStringLiteral("a"), QStringLiteral("2024-05-01 10:00:00"), 100 + i);
                burst.push_back(db->transaction([o](sql::Session& s) { OrderDao::putAll(s, {o}); }));
            }
        }
        return QStringList{QStringLiteral("a"), QStringLiteral("gone")};
    };
    QList<QList<OrderEntity>> values;
    auto sub = repository->watchOrders(shown).listen([&](const QList<OrderEntity>& v) { values.push_back(v); });
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(client->watchReads(), 0);

    put({salesOrder(QStringLiteral("a"), QStringLiteral("2024-05-01 10:00:00"), 99)});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return values.size() >= 2; }));
    for (auto& t : burst) runTask(std::move(t));
    tovix::test::pumpEvents(std::chrono::milliseconds(150));
    EXPECT_EQ(client->watchReads(), 2);
    ASSERT_EQ(values.size(), 2);
    ASSERT_EQ(values.back().size(), 1);
    EXPECT_EQ(values.back()[0].orderDetail->totalPrice, 109);
}

// A keystroke's statistics reuse the list's select; a write in between, by this database or by
// another connection to the file, is seen all the same.
TEST_F(AllSalesStoreTest, TheStatisticsSeeAWriteMadeAfterTheList) {
    const struct {
        const char* writer;
        std::function<void()> write;
        qint64 after;
    } cases[] = {
        {"this database", [&] { put({salesOrder(QStringLiteral("c"), QStringLiteral("2024-05-01 12:00:00"))}); }, 3},
        {"another connection", [&] { EXPECT_EQ(tovix::test::RawDb(dbPath()).exec("DELETE FROM orders WHERE id = 'b'"), ""); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        runTask(db->run([](sql::Session& s) { s.execute("DELETE FROM orders"); }));
        put({salesOrder(QStringLiteral("a"), QStringLiteral("2024-05-01 10:00:00")), salesOrder(QStringLiteral("b"), QStringLiteral("2024-05-01 11:00:00"))});
        const AllSalesQuery q = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01"));
        EXPECT_EQ(listed(q).size(), 2);
        EXPECT_EQ(runTask(repository->getOrdersStats(q)).count, 2);
        EXPECT_EQ(listed(q).size(), 2);
        c.write();
        EXPECT_EQ(runTask(repository->getOrdersStats(q)).count, c.after);
        EXPECT_EQ(listed(q).size(), c.after);
    }
}

// The controller on the real store gets the user's permissions, and pulses them at most once,
// whether the first download stores them after it subscribed or before.
TEST_F(AllSalesStoreTest, TheControllerGetsPermissionsStoredBeforeOrAfterItSubscribed) {
    PermissionNodeSnapshot orders;
    orders.id = orders.slug = orders.name = QStringLiteral("orders");
    orders.isActive = true;
    PermissionNodeSnapshot sales;
    sales.id = sales.slug = sales.name = QStringLiteral("sales");
    sales.isActive = true;
    sales.children.push_back(orders);
    const UserPermissionsSnapshot tree{{PermissionSectionSnapshot{QStringLiteral("s"), QStringLiteral("sales"), 1, {sales}}}, QStringLiteral("u1")};
    for (const bool storedFirst : {false, true}) {
        SCOPED_TRACE(storedFirst ? "stored before" : "stored after");
        runTask(db->userPermissionsDao().clear());
        if (storedFirst) runTask(db->userPermissionsDao().putAll({tree}));
        AllSalesBloc::Deps deps;
        deps.repository = repository;
        AllSalesBloc bloc(std::move(deps));
        int pulses = 0;
        auto listening = bloc.listen([&](const AllSalesState& s) { pulses += s.setPermissionsStatus == SubmissionStatus::success; });
        if (!storedFirst) {
            tovix::test::pumpEvents(std::chrono::milliseconds(20));
            EXPECT_TRUE(bloc.state().permissions.isEmpty());
            runTask(db->userPermissionsDao().putAll({tree}));
        }
        ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().can(QStringLiteral("orders")); }));
        // Stored before, the store may answer while the controller is still being made, so its one
        // pulse can come before this test listens (the page reads its first list for that case).
        if (storedFirst) {
            EXPECT_LE(pulses, 1);
        } else {
            EXPECT_EQ(pulses, 1);
        }
        EXPECT_EQ(bloc.state().setPermissionsStatus, SubmissionStatus::initial);
    }
}

}  // namespace
}  // namespace tovix::all_sales::test
