// The statistics of a plain period come from the sales days kept beside the order tables; they
// must be the very figures the selection's own rows give, for every period and shop, and stay so
// after every kind of write.

#include "all_sales_fixture.h"
#include "coro_test.h"

#include "core/database/database_fixture.h"
#include "core/database_sqlite/bulk_wipe.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/sales_days.h"
#include "core/utils/scanner/scanner_layout_formatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tovix::all_sales::test {
namespace {

using S = OutboundEntityStatus;

// A line of `sold` (and `returned`) of a product in `unit` (none: pieces) priced in `currency`.
OrderItemRecord keptLine(const QString& id, double sold, double returned, const char* unit = nullptr, const char* currency = "UZS") {
    OrderItemRecord l;
    l.id = id;
    l.productId = QStringLiteral("product-") + id;
    l.measurementValue = sold;
    l.returnedMeasurementValue = returned;
    l.price = 1000.5;
    l.totalPrice = 1000.5 * sold;
    OrderProductRecord product;
    if (unit) {
        OrderMeasurementUnitRecord u;
        u.shortName = QString::fromUtf8(unit);
        u.precision = QStringLiteral("0.000");
        product.measurementUnit = u;
    }
    OrderShopPriceRecord price;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 1000.5;
    price.retailCurrency = QString::fromLatin1(currency);
    product.shopPrices = QList<OrderShopPriceRecord>{price};
    l.product = product;
    return l;
}

// The line credited to `sellers`, the first of them being the one a seller's filter counts.
OrderItemRecord credited(OrderItemRecord line, std::initializer_list<const char*> sellers) {
    QList<OrderSellersRecord> credits;
    for (const char* seller : sellers) credits.push_back(OrderSellersRecord{line.id.value() + QLatin1Char('-') + QLatin1String(seller), QLatin1String(seller), std::nullopt});
    line.sellers = credits;
    return line;
}

OrderSnapshot keptOrder(const QString& id, const QString& soldAt, double total, const char* shop = "shop-1") {
    OrderSnapshot o = salesOrder(id, soldAt, total);
    o.orderDetail->shopId = QString::fromLatin1(shop);
    return o;
}

// Sales, returns, an exchange, a debt, four payment types (one in dollars, one without its type
// record), goods in pieces and kilograms, a service, a sale without lines; two shops; a sale at
// the last second of 1 May and one at the first of 2 May shop time (both in the UTC day before);
// the orders the history never lists, and refused ones of other days or none (listed on the
// sync-error tab alone, whatever the period). Lines are credited to two
// sellers, some to both (the first credit is the one that counts), and a sale pays twice by card.
class AllSalesKeptDaysTest : public AllSalesStoreTest {
protected:
    void SetUp() override {
        AllSalesStoreTest::SetUp();
        auto late = keptOrder(QStringLiteral("late"), QStringLiteral("2024-05-01 23:59:59"), 30000.5);
        late.soldAtUtc = QStringLiteral("2024-05-01T18:59:59Z");
        late.orderDetail->totalProductsMeasurementValue = 3.25;
        late.orderDetail->totalServicesMeasurementValue = 1;
        auto service = keptLine(QStringLiteral("late-s"), 1, 0);
        service.productTypeId = QString::fromLatin1(kProductTypeService);
        late.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("late-a"), 2, 1), {"seller-2"}),
                                                              credited(keptLine(QStringLiteral("late-k"), 1.25, 0, "кг"), {"seller-1"}), service};
        late.orderDetail->orderPayments =
            QList<OrderPaymentRecord>{salesPayment(QStringLiteral("late-1"), "Наличные", 1, 50000, 25000), salesPayment(QStringLiteral("late-2"), "Карта", 2, 2000.5),
                                      salesPayment(QStringLiteral("late-3"), "Карта", 2, 3000)};
        auto early = keptOrder(QStringLiteral("early"), QStringLiteral("2024-05-02 00:00:00"), 12000, "shop-2");
        early.soldAtUtc = QStringLiteral("2024-05-01T19:00:00Z");
        early.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("early-a"), 4, 0, " кг ", "USD"), {"seller-1", "seller-2"})};
        // 7 000 paid in dollars' worth, 5 000 left on credit.
        early.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("early-1"), "Доллар США", 3, 7000)};
        OrderDebtRecord debt;
        debt.id = QStringLiteral("debt-1");
        debt.amount = 5000;
        early.debt = debt;
        auto back = keptOrder(QStringLiteral("back"), QStringLiteral("2024-05-02 10:00:00"), -10000.25);
        back.orderType = QStringLiteral("RETURN");
        back.parentId = QStringLiteral("late");
        back.orderDetail->totalProductsMeasurementValue = 0;
        back.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("back-a"), 0, 1), {"seller-1"})};
        back.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("back-1"), "Наличные", 1, 10000.25)};
        auto served = keptOrder(QStringLiteral("served"), QStringLiteral("2024-05-02 10:30:00"), -2000.5, "shop-2");
        served.orderType = QStringLiteral("RETURN");
        served.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("served-a"), 0, 2, "кг")};
        served.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("served-1"), "Карта", 2, -2000.5)};
        auto swap = keptOrder(QStringLiteral("swap"), QStringLiteral("2024-05-02 11:00:00"), 2500.25, "shop-2");
        swap.orderType = QStringLiteral("EXCHANGE");
        swap.orderDetail->totalProductsMeasurementValue = 1;
        swap.orderDetail->orderItems =
            QList<OrderItemRecord>{keptLine(QStringLiteral("swap-r"), 0, 1), credited(keptLine(QStringLiteral("swap-n"), 1, 0), {"seller-2", "seller-1"})};
        swap.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("swap-1"), "Наличные", 1, 2500.25)};
        auto bare = keptOrder(QStringLiteral("bare"), QStringLiteral("2024-05-03 09:00:00"), 750.75);
        bare.orderDetail->totalProductsMeasurementValue = 3;
        bare.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("bare-1"), "Перевод", std::nullopt, 750.75)};
        auto confirmed = keptOrder(QStringLiteral("confirmed"), QStringLiteral("2024-05-01 12:00:00"), 400);
        confirmed.createdOffline = true;
        confirmed.serverConfirmedAtMs = 5;
        auto refused = keptOrder(QStringLiteral("refused"), QStringLiteral("2024-05-01 13:00:00"), 600);
        refused.createdOffline = true;
        refused.serverConfirmedAtMs = 6;
        auto sending = keptOrder(QStringLiteral("sending"), QStringLiteral("2024-05-02 13:00:00"), 800, "shop-2");
        sending.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("sending-1"), "Карта", 2, 800)};
        // Refused, before the periods and without a sale time: in none of their figures.
        auto stale = keptOrder(QStringLiteral("stale"), QStringLiteral("2024-04-01 10:00:00"), 900);
        stale.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("stale-1"), "Наличные", 1, 900)};
        stale.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("stale-a"), 1, 0)};
        auto undated = keptOrder(QStringLiteral("undated"), QString(), 100, "shop-2");
        undated.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("undated-a"), 1, 0), {"seller-2"})};
        // Never listed, or not in these shops' company.
        auto removed = keptOrder(QStringLiteral("removed"), QStringLiteral("2024-05-01 14:00:00"), 5000);
        removed.deleted = true;
        auto unpaid = keptOrder(QStringLiteral("unpaid"), QStringLiteral("2024-05-01 15:00:00"), 5000);
        unpaid.isPaid = false;
        auto parked = keptOrder(QStringLiteral("parked"), QStringLiteral("2024-05-01 16:00:00"), 5000);
        parked.isPaid.reset();
        parked.futureTime = QStringLiteral("2024-05-10 10:00:00");
        parked.parkStatus = QStringLiteral("postponed");
        auto other = keptOrder(QStringLiteral("other"), QStringLiteral("2024-05-01 17:00:00"), 5000);
        other.companyId = QStringLiteral("co-2");
        auto nameless = keptOrder(QStringLiteral("nameless"), QStringLiteral("2024-05-01 18:00:00"), 5000);
        nameless.orderNumber.reset();
        // No calendar day: in no period, under a filter too.
        auto noDay = keptOrder(QStringLiteral("no-day"), QStringLiteral("2024-02-30 10:00:00"), 5000);
        noDay.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("no-day-a"), 1, 0), {"seller-1"})};
        noDay.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("no-day-1"), "Карта", 2, 5000)};
        put({late, early, back, served, swap, bare, confirmed, refused, sending, stale, undated, removed, unpaid, parked, other, nameless, noDay});
        snapshots->set(fixtureStatuses());
    }

    static std::map<QString, OutboundEntityStatus> fixtureStatuses() {
        return {{QStringLiteral("refused"), S::failed}, {QStringLiteral("sending"), S::sending}, {QStringLiteral("bare"), S::synced}, {QStringLiteral("stale"), S::blockedByConflict}, {QStringLiteral("undated"), S::failed}, {QStringLiteral("removed"), S::failed}, {QStringLiteral("other"), S::failed}};
    }

    OrdersStatsEntity kept(const AllSalesQuery& q) { return runTask(client->statsOf(QStringLiteral("co-1"), q)); }
    OrdersStatsEntity fromRows(const AllSalesQuery& q) { return runTask(client->statsOfRows(QStringLiteral("co-1"), q)); }
    // A count read on `s` (-1 when it is none).
    static qint64 countOn(sql::Session& s, const std::string& sql) {
        const auto v = s.scalar(sql);
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : -1;
    }
    qint64 count(const std::string& sql) {
        return runTask(db->run([sql](sql::Session& s) { return countOn(s, sql); }));
    }
    static AllSalesQuery ofShops(AllSalesQuery q, const char* shops) {
        if (shops) q.shopIds = QString::fromLatin1(shops);
        return q;
    }
    // A bulk write notes every day: the database thread sums them all again by itself, its last
    // (oldest) day too, so that no first read of every day (a payment type's) waits for one.
    void expectEveryNotedDaySummed(const std::string& after) {
        EXPECT_TRUE(tovix::test::waitUntil([&] { return count("SELECT count(*) FROM search_index_sales_noted") == 0; })) << after;
    }
    // The orders a write noted are taken into the kept days by the database thread alone.
    void expectEveryNotedOrderTakenIn(const std::string& after) {
        EXPECT_TRUE(tovix::test::waitUntil([&] { return count("SELECT count(*) FROM search_index_sales_noted_orders") == 0; })) << after;
    }
    static std::string described(const sql::sales_days::Figures& f) {
        QStringList parts{QString::number(f.dayOrders), QString::number(f.daySynced), QString::number(f.returns), QString::number(f.exchanges)};
        for (double v : {f.products, f.services, f.saleSum, f.returnSum, f.exchangeSum, f.exchanged, f.returnedPieces, f.unlined}) {
            parts.push_back(QString::number(v, 'g', 17));
        }
        for (const auto& p : f.payments) parts.push_back(p.name + QLatin1Char('=') + QString::number(p.amount, 'g', 17));
        for (const auto& u : f.units) parts.push_back(u.unit + QLatin1Char('/') + u.precision.value_or(QStringLiteral("-")) + QLatin1Char('=') + QString::number(u.quantity, 'g', 17));
        return parts.join(QLatin1Char(' ')).toStdString();
    }
    // The figures of selections the kept days do not answer (every order, a total, a shop, the
    // returns, a sale time's stretch), as the history sums them from its selection's rows with
    // the orders' own kept figures; and again as while the triggers are away for a bulk write,
    // every order then summed from its lines and payments. Read in one transaction.
    static std::pair<std::vector<std::string>, std::vector<std::string>> keptAndLiveOrderFigures(sql::Session& s) {
        const auto read = [&s] {
            std::vector<std::string> out;
            for (const char* where : {"1", "o.total_price >= 700", "coalesce(o.shop_id, '') = 'shop-2'", "o.order_type = 'RETURN'",
                                      "o.display_sold_at BETWEEN '2024-05-01' AND '2024-05-02 23:59:59'"}) {
                OrderSql sql;
                sql.text = where;
                out.push_back(std::string(where) + ": " + described(sql::sales_days::figuresOf(s, sql)));
            }
            return out;
        };
        s.exec("SAVEPOINT kept_and_live");
        const auto kept = read();
        s.exec("DROP TRIGGER search_index_sales_orders_before_insert");
        const auto live = read();
        s.exec("ROLLBACK TO kept_and_live");
        s.exec("RELEASE kept_and_live");
        return {kept, live};
    }
    void expectTheOrdersKeptFigures(const std::string& after) {
        const auto [kept, live] = runTask(db->run([](sql::Session& s) { return keptAndLiveOrderFigures(s); }));
        EXPECT_EQ(kept, live) << after;
    }
    // Once taken in, every listed order with a sale time and a payment has its takings kept.
    void expectEveryOrderKept(const std::string& after) {
        auto body = [](sql::Session& s) {
            OrderSql missing;
            missing.text = "coalesce(o.display_sold_at, '') <> '' AND EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.id) AND NOT EXISTS (SELECT 1 "
                           "FROM search_index_sales_order_takings k WHERE k.order_id = o.id)";
            return std::make_pair(sql::sales_days::figuresOf(s, missing).dayOrders, countOn(s, "SELECT count(*) FROM search_index_sales_order_takings"));
        };
        const auto [missing, kept] = runTask(db->run(std::move(body)));
        EXPECT_EQ(missing, 0) << after;
        EXPECT_GT(kept, 0) << after;
    }
    // A write, and in the writer's own transaction right after it (before the database thread
    // takes its orders in) the kept figures with the noted orders read beside them, against every
    // day summed again from the rows; for the periods and filters of the fixture.
    void heldWrite(const std::function<void(sql::Session&)>& write, const std::string& after) {
        using Sel = sql::sales_days::Selection;
        auto body = [write](sql::Session& s) {
            s.transaction([&](sql::Session& tx) { write(tx); });
            const qint64 noted = countOn(s, "SELECT count(*) FROM search_index_sales_noted_orders");
            std::vector<Sel> selections;
            for (const auto& [first, last] : {std::pair("2024-05-01", "2024-05-01"), std::pair("2024-05-01", "2024-05-03"), std::pair("2024-01-01", "2024-12-31")}) {
                for (const std::optional<QStringList>& shops : {std::optional<QStringList>(), std::optional<QStringList>(QStringList{QStringLiteral("shop-2")})}) {
                    selections.push_back(Sel{QStringLiteral("co-1"), QString::fromLatin1(first), QString::fromLatin1(last), shops, std::nullopt, {}});
                }
            }
            for (const auto& [kind, id] : {std::pair(Sel::paymentType, "Карта"), std::pair(Sel::paymentType, "Наличные"), std::pair(Sel::seller, "seller-1"),
                                           std::pair(Sel::seller, "seller-2")}) {
                for (const auto& [first, last] : {std::pair("2024-05-01", "2024-05-01"), std::pair("2024-01-01", "2024-12-31")}) {
                    selections.push_back(
                        Sel{QStringLiteral("co-1"), QString::fromLatin1(first), QString::fromLatin1(last), std::nullopt, Sel::Filter{kind, QString::fromUtf8(id)}, {}});
                }
            }
            const auto read = [&] {
                std::vector<std::string> out;
                for (const auto& sel : selections) out.push_back(described(sql::sales_days::figuresOf(s, sel)) + " of " + std::to_string(sql::sales_days::dayOrdersOf(s, sel)));
                return out;
            };
            const auto beside = read();
            const auto orders = keptAndLiveOrderFigures(s);
            s.transaction([](sql::Session& tx) {
                tx.exec("INSERT OR IGNORE INTO search_index_sales_noted (day) SELECT substr(display_sold_at, 1, 10) FROM orders WHERE display_sold_at IS NOT NULL");
                sql::sales_days::catchUp(tx);
            });
            return std::make_tuple(noted, beside, read(), orders);
        };
        const auto [noted, beside, summed, orders] = runTask(db->run(std::move(body)));
        EXPECT_GT(noted, 0) << after;
        EXPECT_EQ(beside, summed) << after;
        EXPECT_EQ(orders.first, orders.second) << after;
    }
    void putHeld(const QList<OrderSnapshot>& list, const std::string& after) {
        heldWrite([list](sql::Session& s) { OrderDao::putAll(s, list); }, after);
    }
    // Every period and shop choice of the fixture gives the rows' figures.
    void expectTheRowsFigures(const std::string& after) {
        const AllSalesQuery periods[] = {period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01")),
                                         period(QStringLiteral("2024-05-02"), QStringLiteral("2024-05-02")),
                                         period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03")),
                                         period(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")),
                                         period(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"))};
        for (const auto& p : periods) {
            for (const char* shops : {static_cast<const char*>(nullptr), "shop-1", "shop-1,shop-2", "shop-9"}) {
                const auto q = ofShops(p, shops);
                EXPECT_EQ(kept(q), fromRows(q)) << after << ": " << p.startDate.toStdString() << " to " << p.endDate.toStdString() << " in "
                                                << (shops ? shops : "every shop");
            }
        }
        // The kept days answered: none of the period's days is left to sum.
        EXPECT_EQ(count("SELECT count(*) FROM search_index_sales_noted WHERE day BETWEEN '2024-01-01' AND '2024-12-31'"), 0) << after;
        // A payment type or a seller, alone or together, within the period; a type or seller no
        // order has.
        const struct {
            const char* name;
            const char* type;
            const char* seller;
        } filters[] = {
            {"card", "Карта", nullptr},
            {"cash", "Наличные", nullptr},
            {"a type of no payment", "Чек", nullptr},
            {"seller-1", nullptr, "seller-1"},
            {"seller-2", nullptr, "seller-2"},
            {"a seller of no line", nullptr, "seller-9"},
            {"card and seller-1", "Карта", "seller-1"},
        };
        for (const auto& f : filters) {
            for (const auto& p : {periods[0], periods[3]}) {
                for (const char* shops : {static_cast<const char*>(nullptr), "shop-2", "shop-1,shop-2"}) {
                    auto q = ofShops(p, shops);
                    if (f.type) q.paymentTypeIds = QString::fromUtf8(f.type);
                    if (f.seller) q.sellerId = QString::fromLatin1(f.seller);
                    EXPECT_EQ(kept(q), fromRows(q)) << after << ": " << f.name << " from " << p.startDate.toStdString() << " in "
                                                    << (shops ? shops : "every shop");
                }
            }
        }
    }
};

TEST_F(AllSalesKeptDaysTest, TheKeptDaysGiveTheFiguresOfTheRows) {
    expectTheRowsFigures("the fixture");
    EXPECT_GT(count("SELECT count(*) FROM search_index_sales_days"), 0);
    EXPECT_GT(count("SELECT count(*) FROM search_index_sales_filter_days WHERE filter = 'seller' AND day = '2024-02-30'"), 0);

    // The figures themselves, for 1 May to 3 May in every shop: the sale at 23:59:59 on the first
    // day, the one at 00:00:00 on the second; of the refused orders the period's alone.
    const auto days = kept(period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03")));
    EXPECT_EQ(days.count, 9);
    EXPECT_EQ(days.fail, 1);     // refused, not stale nor undated
    EXPECT_EQ(days.success, 2);  // confirmed, bare
    EXPECT_EQ(days.offline, 4);  // and sending
    EXPECT_EQ(days.returnOrderCount, 2);
    EXPECT_EQ(days.returnOrderSum, -12000.75);
    EXPECT_EQ(days.exchangeOrderSum, 2500.25);
    EXPECT_EQ(days.totalReturnedMeasurementValue, 4);
    // In the company's order of the types; a payment whose type is not stored comes last.
    EXPECT_EQ(days.paymentTypesStats, (QList<PaymentTypeStatsEntity>{{QStringLiteral("Наличные"), 50000 - 25000 - 10000.25 + 2500.25},
                                                                     {QStringLiteral("Карта"), 5000.5 - 2000.5 + 800},
                                                                     {QStringLiteral("Доллар США"), 7000},
                                                                     {QStringLiteral(""), 750.75}}));
    const auto first = kept(period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01")));
    const auto second = kept(period(QStringLiteral("2024-05-02"), QStringLiteral("2024-05-02")));
    // A refused order counts on its own day alone: the one of 1 May not on 2 May.
    EXPECT_EQ(first.totalTransactionsSum, 30000.5 + 400 + 600);
    EXPECT_EQ(first.fail, 1);
    EXPECT_EQ(second.totalTransactionsSum, 12000 + 800);
    EXPECT_EQ(second.fail, 0);

    // A seller's figures: the orders of the period with a line first credited to them (a refused
    // one without a sale time in none); a line credited to another first leaves its order out
    // (the exchange's to seller-2, the sale's of 2 May to seller-1).
    AllSalesQuery bySeller = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    bySeller.sellerId = QStringLiteral("seller-2");
    const auto sellerTwo = kept(bySeller);
    EXPECT_EQ(sellerTwo.count, 2);  // late, swap; not undated
    EXPECT_EQ(sellerTwo.fail, 0);
    EXPECT_EQ(sellerTwo.exchangeOrderSum, 2500.25);
    EXPECT_EQ(sellerTwo.totalTransactionsSum, 30000.5);
    bySeller.sellerId = QStringLiteral("seller-1");
    const auto sellerOne = kept(bySeller);
    EXPECT_EQ(sellerOne.count, 3);  // late, early, back; not no-day, whose day is none
    EXPECT_EQ(sellerOne.returnOrderSum, -10000.25);
    // The period holds a seller's orders too: 1 May alone leaves those of 2 May out.
    bySeller.endDate = QStringLiteral("2024-05-01");
    EXPECT_EQ(kept(bySeller).count, 1);  // late
    bySeller.sellerId = QStringLiteral("seller-2");
    EXPECT_EQ(kept(bySeller).count, 1);  // late
    // Two payments by card count their order once, and its takings whole.
    AllSalesQuery byCard = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    byCard.paymentTypeIds = QStringLiteral("Карта");
    const auto card = kept(byCard);
    EXPECT_EQ(card.count, 3);  // late, served, sending
    EXPECT_EQ(card.paymentTypesStats, (QList<PaymentTypeStatsEntity>{{QStringLiteral("Наличные"), 50000 - 25000}, {QStringLiteral("Карта"), 5000.5 - 2000.5 + 800}}));
    byCard.endDate = QStringLiteral("2024-05-01");
    EXPECT_EQ(kept(byCard).count, 1);  // late
    // A payment type and a seller together: the orders that have both.
    byCard.sellerId = QStringLiteral("seller-1");
    EXPECT_EQ(kept(byCard).count, 1);  // late
    byCard.endDate = QStringLiteral("2024-05-03");
    byCard.sellerId = QStringLiteral("seller-2");
    EXPECT_EQ(kept(byCard).count, 1);  // late, and not served, of no seller
}

// After each kind of write the kept days are a recomputation of the rows.
TEST_F(AllSalesKeptDaysTest, TheKeptDaysFollowEveryWrite) {
    expectTheRowsFigures("the fixture");
    expectTheOrdersKeptFigures("the fixture");
    expectEveryOrderKept("the fixture");
    auto sale = keptOrder(QStringLiteral("new"), QStringLiteral("2024-05-01 20:00:00"), 3000);
    sale.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("new-a"), 1, 0)};
    sale.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("new-1"), "Наличные", 1, 3000)};
    const struct {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"a sale", [&] { putHeld({sale}, "a sale"); }},
        {"a line scanned into it",
         [&] {
             sale.orderDetail->orderItems->push_back(keptLine(QStringLiteral("new-k"), 0.5, 0, "кг"));
             sale.orderDetail->totalPrice = 3500;
             putHeld({sale}, "a line");
         }},
        {"its return",
         [&] {
             auto back = keptOrder(QStringLiteral("new-back"), QStringLiteral("2024-05-02 09:00:00"), -1000);
             back.orderType = QStringLiteral("RETURN");
             back.parentId = sale.id;
             back.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("new-back-a"), 0, 1)};
             back.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("new-back-1"), "Наличные", 1, 1000)};
             sale.orderDetail->orderItems->front().returnedMeasurementValue = 1;
             putHeld({sale, back}, "its return");
         }},
        {"its line credited to two sellers",
         [&] {
             sale.orderDetail->orderItems->front() = credited(sale.orderDetail->orderItems->front(), {"seller-2", "seller-1"});
             putHeld({sale}, "two sellers");
         }},
        {"its credits in the other order",
         [&] {
             sale.orderDetail->orderItems->front() = credited(sale.orderDetail->orderItems->front(), {"seller-1", "seller-2"});
             putHeld({sale}, "the other order of credits");
         }},
        {"its payments edited",
         [&] {
             sale.orderDetail->orderPayments =
                 QList<OrderPaymentRecord>{salesPayment(QStringLiteral("new-1"), "Карта", 2, 2000), salesPayment(QStringLiteral("new-2"), "Перевод", 4, 1500)};
             putHeld({sale}, "its payments");
         }},
        {"its sale time moved to another day and shop",
         [&] {
             sale.displaySoldAt = QStringLiteral("2024-05-03 08:00:00");
             sale.orderDetail->shopId = QStringLiteral("shop-2");
             putHeld({sale}, "another day");
         }},
        {"its confirmation by the server",
         [&] {
             sale.createdOffline = true;
             sale.serverConfirmedAtMs = 7;
             putHeld({sale}, "its confirmation");
         }},
        {"the queue refusing it and sending the refused one",
         [&] {
             auto statuses = fixtureStatuses();
             statuses[sale.id.value()] = S::failed;
             statuses[QStringLiteral("refused")] = S::synced;
             snapshots->set(statuses);
         }},
        {"its deletion",
         [&] {
             sale.deleted = true;
             putHeld({sale}, "its deletion");
         }},
        {"a page from the server",
         [&] {
             auto served = keptOrder(QStringLiteral("from-server"), QStringLiteral("2024-05-01 08:00:00"), 4500);
             served.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("from-server-1"), "Карта", 2, 4500)};
             auto changed = keptOrder(QStringLiteral("late"), QStringLiteral("2024-05-01 23:59:59"), 29000);
             changed.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("late-1"), "Наличные", 1, 29000)};
             EXPECT_TRUE(runTask(orders->addBulk({served, changed})));
         }},
        // Child rows written without their order's row.
        {"a payment and a line's unit written alone",
         [&] {
             heldWrite(
                 [](sql::Session& s) {
                     s.exec("UPDATE order_payments SET paid_amount = paid_amount + 1 WHERE order_id = 'late'");
                     s.exec("UPDATE order_item_products SET measurement_unit_short_name = 'л' WHERE order_id = 'early'");
                     s.exec("DELETE FROM order_items WHERE order_id = 'back'");
                 },
                 "child rows");
         }},
        {"a payment's type and a line's credits written alone",
         [&] {
             heldWrite(
                 [](sql::Session& s) {
                     s.exec("UPDATE order_payments SET company_payment_type_id = 'Карта' WHERE order_id = 'bare'");
                     s.exec("DELETE FROM order_item_sellers WHERE order_id = 'late' AND seller_id = 'seller-2'");
                     s.exec("UPDATE order_item_sellers SET seller_id = 'seller-3' WHERE order_id = 'early' AND seller_id = 'seller-1'");
                 },
                 "types and credits");
         }},
        {"a line's credits moved to another order",
         [&] { heldWrite([](sql::Session& s) { s.exec("UPDATE order_item_sellers SET order_id = 'confirmed' WHERE order_id = 'swap'"); }, "moved credits"); }},
        {"many sales written at once (more noted than a day holds: its read walks the day's orders)",
         [&] {
             QList<OrderSnapshot> many;
             for (int i = 0; i < 120; ++i) {
                 auto o = keptOrder(QStringLiteral("many-%1").arg(i), QStringLiteral("2024-05-0%1 1%2:00:00").arg(1 + i % 9).arg(i % 10), 200 + i,
                                    i % 2 ? "shop-1" : "shop-2");
                 o.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("many-%1-1").arg(i), i % 3 ? "Наличные" : "Карта", i % 3 ? 1 : 2, 200 + i)};
                 o.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("many-%1-a").arg(i), 1, 0)};
                 many.push_back(o);
             }
             putHeld(many, "many sales");
         }},
        {"orders removed", [&] { EXPECT_TRUE(runTask(orders->deleteBulk({QStringLiteral("early"), QStringLiteral("swap")})).has_value()); }},
        {"a first load",
         [&] {
             runTask(orders->suspendIndexesForLoad());
             QList<OrderSnapshot> loaded;
             for (int i = 0; i < 30; ++i) {
                 auto o = keptOrder(QStringLiteral("load-%1").arg(i), QStringLiteral("2024-05-0%1 1%2:00:00").arg(1 + i % 3).arg(i % 10), 100 + i,
                                    i % 2 ? "shop-1" : "shop-2");
                 o.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("load-%1-1").arg(i), "Наличные", 1, 100 + i)};
                 loaded.push_back(o);
             }
             EXPECT_TRUE(runTask(orders->importAll(loaded)));
             runTask(orders->restoreIndexesAfterLoad());
             expectEveryNotedDaySummed("a first load");
         }},
        {"a sign-out that keeps the unsent orders",
         [&] {
             auto body = [](sql::Session& s) {
                 sql::wipeInBulk(s, [](sql::Session& tx) { OrderDao::clearExcept(tx, {QStringLiteral("sending"), QStringLiteral("refused")}); });
             };
             runTask(db->run(std::move(body)));
             expectEveryNotedDaySummed("a sign-out");
         }},
    };
    for (const auto& w : writes) {
        w.write();
        // Whether or not the database thread has taken the write's orders in yet.
        expectTheRowsFigures(w.name);
        expectTheOrdersKeptFigures(w.name);
        expectEveryNotedOrderTakenIn(w.name);
        expectTheRowsFigures(std::string(w.name) + ", taken in");
        expectTheOrdersKeptFigures(std::string(w.name) + ", taken in");
        expectEveryOrderKept(std::string(w.name) + ", taken in");
    }
    EXPECT_EQ(kept(period(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"))).count, 2);
}

// A noted day of many orders is read a few orders a slice on the database thread, so that no
// write waits for a whole day; whatever is written between the slices (an order read already or
// not yet, one removed, one moved to another day, a new one), the figures the day ends with are
// its rows', and so are the orders' own.
TEST_F(AllSalesKeptDaysTest, ADayReadInSlicesKeepsWhatIsWrittenBetweenThem) {
    const auto crowd = [](int i, double total, const char* day = "2024-05-02") {
        auto o = keptOrder(QStringLiteral("crowd-%1").arg(i), QStringLiteral("%1 1%2:%3:00").arg(QLatin1String(day)).arg(i % 10).arg(i % 60, 2, 10, QLatin1Char('0')), total,
                           i % 2 ? "shop-1" : "shop-2");
        o.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("crowd-%1-1").arg(i), i % 3 ? "Наличные" : "Карта", i % 3 ? 1 : 2, total)};
        o.orderDetail->orderItems = QList<OrderItemRecord>{credited(keptLine(QStringLiteral("crowd-%1-a").arg(i), 1 + i % 4, 0, i % 5 ? nullptr : "кг"), {i % 2 ? "seller-1" : "seller-2"})};
        return o;
    };
    QList<OrderSnapshot> day;
    for (int i = 0; i < 150; ++i) day.push_back(crowd(i, 100 + i));
    put(day);
    expectTheRowsFigures("the crowded day");
    auto body = [crowd](sql::Session& s) {
        const auto reading = [&s] {
            const auto v = s.scalar("SELECT day FROM temp.search_index_sales_day_reading");
            return v ? sql::sqlValueText(*v).toStdString() : std::string();
        };
        const auto write = [&s](const QList<OrderSnapshot>& list) { s.transaction([&](sql::Session& tx) { OrderDao::putAll(tx, list); }); };
        sql::sales_days::resume(s);  // every day noted, as after a first load
        int slices = 0;
        while (reading() != "2024-05-02" && slices < 20) {
            sql::sales_days::catchUpSlice(s);
            ++slices;
        }
        std::vector<std::string> seen{reading()};
        // The first orders of the day are read, the last not yet.
        auto edited = crowd(3, 7777);
        edited.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("crowd-3-1"), "Перевод", 4, 7777)};
        auto removed = crowd(5, 105);
        removed.deleted = true;
        auto moved = crowd(7, 107, "2024-05-03");
        write({edited, removed, moved, crowd(140, 9999), crowd(200, 200), crowd(202, 202, "2024-05-03")});
        // Rows written in place keep their rowids: the day's walk does not come back to them.
        s.transaction([](sql::Session& tx) {
            tx.exec("UPDATE order_payments SET paid_amount = paid_amount + 1 WHERE order_id = 'crowd-4'");
            tx.exec("UPDATE orders SET display_sold_at = '2024-05-03 10:00:00' WHERE id = 'crowd-8'");
            tx.exec("UPDATE order_items SET measurement_value = 7 WHERE order_id = 'crowd-9'");
        });
        // The slice that takes these in reads again what the day has read of them.
        sql::sales_days::catchUpSlice(s);
        seen.push_back(reading());
        // Written again once the day's kept rows are being written, and left noted to the day's
        // end: the history's own slices read the day on and take no order in.
        const sql::sales_days::Selection ofTheDay{QStringLiteral("co-1"), QStringLiteral("2024-05-02"), QStringLiteral("2024-05-02"), std::nullopt, std::nullopt, {}};
        const auto keptSteps = [&s] {
            const auto v = s.scalar("SELECT kept FROM temp.search_index_sales_day_reading");
            return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(-1);
        };
        while (keptSteps() < 3 && keptSteps() >= 0 && sql::sales_days::catchUpSliceIn(s, ofTheDay) && slices < 100) ++slices;
        seen.push_back(std::to_string(keptSteps()));
        auto again = crowd(3, 8888);
        again.orderDetail->orderItems->front().measurementValue = 9;
        auto back = crowd(7, 107);
        // A new one sold after the last the walk read.
        auto late = crowd(203, 203);
        late.displaySoldAt = QStringLiteral("2024-05-02 23:30:00");
        write({again, back, crowd(201, 201, "2024-05-03"), late});
        s.transaction([](sql::Session& tx) {
            tx.exec("UPDATE orders SET total_price = total_price + 5 WHERE id = 'crowd-6'");
            tx.exec("UPDATE order_payments SET company_payment_type_id = 'Карта' WHERE order_id = 'crowd-10'");
            tx.exec("UPDATE orders SET display_sold_at = '2024-05-02 10:00:00' WHERE id = 'crowd-8'");
        });
        while (sql::sales_days::catchUpSliceIn(s, ofTheDay) && slices < 200) ++slices;
        seen.push_back(reading());
        while (sql::sales_days::catchUpSlice(s) && slices < 400) ++slices;
        seen.push_back(reading());
        return seen;
    };
    const auto seen = runTask(db->run(std::move(body)));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "2024-05-02");
    EXPECT_EQ(seen[1], "2024-05-02") << "the day was read at once";
    EXPECT_EQ(seen[2], "3") << "the day's kept rows were not written a step a slice";
    EXPECT_EQ(seen[3], "") << "the history's slices left the day unread";
    EXPECT_EQ(seen[4], "");
    EXPECT_EQ(count("SELECT count(*) FROM search_index_sales_noted"), 0);
    expectTheRowsFigures("the day read in slices");
    expectTheOrdersKeptFigures("the day read in slices");
    expectEveryOrderKept("the day read in slices");

    // Orders taken in between the kept rows' steps: the steps written before are written again.
    auto between = [crowd](sql::Session& s) {
        const sql::sales_days::Selection ofTheDay{QStringLiteral("co-1"), QStringLiteral("2024-05-02"), QStringLiteral("2024-05-02"), std::nullopt, std::nullopt, {}};
        const auto keptSteps = [&s] {
            const auto v = s.scalar("SELECT kept FROM temp.search_index_sales_day_reading");
            return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(-1);
        };
        sql::sales_days::resume(s);
        int slices = 0;
        while (keptSteps() < 3 && sql::sales_days::catchUpSliceIn(s, ofTheDay) && slices < 100) ++slices;
        const qint64 at = keptSteps();
        s.transaction([&](sql::Session& tx) {
            tx.exec("UPDATE orders SET total_price = total_price + 3 WHERE id = 'crowd-11'");
            auto late = crowd(204, 204);
            late.displaySoldAt = QStringLiteral("2024-05-02 23:40:00");
            OrderDao::putAll(tx, {late});
        });
        sql::sales_days::catchUpSlice(s);
        while (sql::sales_days::catchUpSliceIn(s, ofTheDay) && slices < 200) ++slices;
        while (sql::sales_days::catchUpSlice(s) && slices < 400) ++slices;
        return at;
    };
    EXPECT_EQ(runTask(db->run(std::move(between))), 3);
    expectTheRowsFigures("orders taken in between the kept rows' steps");
    expectTheOrdersKeptFigures("orders taken in between the kept rows' steps");
}

// The database thread's catch-up of the kept figures gives way to a write that comes during one
// of its slices (the slice rolled back, run again after it): however often that happens, the
// figures it ends with are the rows'.
TEST_F(AllSalesKeptDaysTest, TheCatchUpGivesWayToWritesAndStillEndsOnTheRows) {
    const auto crowd = [](int i, const char* prefix = "crowd") {
        auto o = keptOrder(QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i), QStringLiteral("2024-05-0%1 1%2:%3:00").arg(1 + i % 3).arg(i % 10).arg(i % 60, 2, 10, QLatin1Char('0')),
                           100 + i, i % 2 ? "shop-1" : "shop-2");
        o.orderDetail->orderPayments =
            QList<OrderPaymentRecord>{salesPayment(QStringLiteral("%1-%2-1").arg(QLatin1String(prefix)).arg(i), i % 3 ? "Наличные" : "Карта", i % 3 ? 1 : 2, 100 + i)};
        o.orderDetail->orderItems =
            QList<OrderItemRecord>{credited(keptLine(QStringLiteral("%1-%2-a").arg(QLatin1String(prefix)).arg(i), 1 + i % 4, 0, i % 5 ? nullptr : "кг"), {i % 2 ? "seller-1" : "seller-2"})};
        return o;
    };
    QList<OrderSnapshot> days;
    for (int i = 0; i < 600; ++i) days.push_back(crowd(i));
    put(days);
    const int before = db->followUpsGivenWay();
    // Sales one after another a little apart, as a cashier's scans and payments come, while every
    // day is summed again (as after a first load); edits of the crowd's orders among them.
    int sales = 0;
    const auto started = std::chrono::steady_clock::now();
    while (db->followUpsGivenWay() - before < 5 && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        if (count("SELECT count(*) FROM search_index_sales_noted") == 0) runTask(db->run([](sql::Session& s) { sql::sales_days::resume(s); }));
        auto sale = sales % 4 ? crowd(1000 + sales, "sale") : crowd(sales % 600);
        sale.orderDetail->totalPrice = 5000 + sales;
        runTask(db->transaction([sale](sql::Session& s) { OrderDao::putAll(s, {sale}); }));
        ++sales;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE(db->followUpsGivenWay() - before, 5) << "no slice gave way in " << sales << " sales";
    expectEveryNotedDaySummed("the catch-up that gave way");
    expectEveryNotedOrderTakenIn("the catch-up that gave way");
    expectTheRowsFigures("the catch-up that gave way");
    expectTheOrdersKeptFigures("the catch-up that gave way");
    expectEveryOrderKept("the catch-up that gave way");
}

// While sales come in one write after another and the database thread takes their orders in
// between them, every read's snapshot holds the rows' counts and sums: the kept days with the
// noted orders read beside them, in the same read transaction.
TEST_F(AllSalesKeptDaysTest, EverySnapshotHoldsTheRowsWhileSalesComeIn) {
    using Sel = sql::sales_days::Selection;
    const Sel plain{QStringLiteral("co-1"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"), std::nullopt, std::nullopt, {}};
    const Sel card{QStringLiteral("co-1"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"), std::nullopt, Sel::Filter{Sel::paymentType, QStringLiteral("Карта")}, {}};
    constexpr int kSales = 80;
    std::vector<QCoro::Task<void>> sales;
    for (int i = 0; i < kSales; ++i) {
        auto o = keptOrder(QStringLiteral("burst-%1").arg(i), QStringLiteral("2024-05-0%1 1%2:00:00").arg(1 + i % 3).arg(i % 10), 100 + i, i % 2 ? "shop-1" : "shop-2");
        o.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("burst-%1-1").arg(i), i % 2 ? "Карта" : "Наличные", i % 2 ? 2 : 1, 100 + i)};
        o.orderDetail->orderItems = QList<OrderItemRecord>{keptLine(QStringLiteral("burst-%1-a").arg(i), 1, 0)};
        sales.push_back(db->transaction([o](sql::Session& s) { OrderDao::putAll(s, {o}); }));
    }
    // The rows' own count and sum of the prices, by SQL of their own.
    const std::string listed = std::string(OrderDao::listedConditions()) +
                               " AND (o.deleted IS NULL OR o.deleted = 0) AND (o.order_number_lower IS NOT NULL OR o.customer_name_lower IS NOT NULL OR "
                               "o.user_name_lower IS NOT NULL) AND o.company_id = 'co-1'";
    const std::string ofPlain = "SELECT count(*), total(o.total_price) FROM orders o WHERE substr(o.display_sold_at, 1, 10) BETWEEN '2024-05-01' AND '2024-05-03' AND " + listed;
    const std::string ofCard = "SELECT count(*), total(o.total_price) FROM orders o WHERE substr(o.display_sold_at, 1, 10) BETWEEN '2024-05-01' AND '2024-05-03' AND EXISTS (SELECT 1 FROM "
                               "order_payments p WHERE p.order_id = o.id AND p.company_payment_type_id = 'Карта') AND " +
                               listed;
    struct Seen {
        std::string kept, rows;
        qint64 noted = 0, sold = 0;
    };
    const auto read = [&] {
        auto body = [plain, card, ofPlain, ofCard](sql::Session& s) {
            std::vector<Seen> out;
            for (const auto& [sel, sql] : {std::pair(plain, ofPlain), std::pair(card, ofCard)}) {
                const auto f = sql::sales_days::figuresOf(s, sel);
                Seen seen;
                seen.kept = std::to_string(f.dayOrders) + " " + QString::number(f.saleSum + f.returnSum + f.exchangeSum, 'g', 17).toStdString() + " " +
                            std::to_string(sql::sales_days::dayOrdersOf(s, sel));
                auto stmt = s.prepare(sql);
                if (stmt->step()) seen.rows = std::to_string(stmt->int64(0)) + " " + QString::number(stmt->real(1), 'g', 17).toStdString() + " " + std::to_string(stmt->int64(0));
                seen.noted = countOn(s, "SELECT count(*) FROM search_index_sales_noted_orders");
                seen.sold = countOn(s, "SELECT count(*) FROM orders WHERE id LIKE 'burst-%'");
                out.push_back(seen);
            }
            return out;
        };
        return runTask(db->read(std::move(body)));
    };
    int reads = 0, besideNoted = 0;
    for (const auto started = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - started < std::chrono::seconds(20); ++reads) {
        const auto seen = read();
        for (const auto& one : seen) {
            EXPECT_EQ(one.kept, one.rows) << "read " << reads << " with " << one.sold << " sales written, " << one.noted << " noted";
            if (one.noted > 0) ++besideNoted;
        }
        if (seen.front().sold == kSales && seen.front().noted == 0) break;
    }
    for (auto& t : sales) runTask(std::move(t));
    EXPECT_GT(besideNoted, 0) << "no read came while orders were noted (" << reads << " reads)";
    expectEveryNotedOrderTakenIn("the sales");
    expectTheRowsFigures("the sales");
}

// A file written before the kept days, or with them not as this build writes them, has them
// built again when it is opened, from its rows; a file as this build writes it keeps them.
TEST_F(AllSalesKeptDaysTest, AnOlderFileHasItsDaysBuiltWhenOpened) {
    const struct {
        const char* name;
        std::vector<std::string> sql;
    } files[] = {
        {"a file without the kept days",
         {"DROP TABLE search_index_sales_days", "DROP TABLE search_index_sales_day_payments", "DROP TABLE search_index_sales_day_units",
          "DROP TABLE search_index_sales_noted", "DROP TABLE search_index_sales_filter_days", "DROP TABLE search_index_sales_filter_payments",
          "DROP TABLE search_index_sales_filter_units", "DROP TABLE search_index_sales_noted_orders", "DROP TRIGGER search_index_sales_orders_before_insert"}},
        {"a file with the plain days alone",
         {"DROP TABLE search_index_sales_filter_days", "DROP TABLE search_index_sales_filter_payments", "DROP TABLE search_index_sales_filter_units",
          "DROP TRIGGER search_index_sales_order_item_sellers_before_insert", "DROP TRIGGER search_index_sales_order_item_sellers_before_update",
          "DROP TRIGGER search_index_sales_order_item_sellers_before_update_of_id", "DROP TRIGGER search_index_sales_order_item_sellers_before_delete"}},
        // An earlier release's: days noted by the writes, the takings without their rows' count,
        // and a figure no row gives.
        {"the days as an earlier release kept them",
         {"DROP TABLE search_index_sales_noted_orders", "DROP TRIGGER search_index_sales_orders_before_insert",
          "CREATE TRIGGER search_index_sales_orders_after_insert AFTER INSERT ON orders BEGIN INSERT OR IGNORE INTO search_index_sales_noted (day) SELECT "
          "substr(new.display_sold_at, 1, 10) WHERE new.display_sold_at IS NOT NULL; END",
          "DROP TABLE search_index_sales_day_payments",
          "CREATE TABLE search_index_sales_day_payments (day TEXT NOT NULL, company_id TEXT NOT NULL, shop_id TEXT NOT NULL, name TEXT NOT NULL, "
          "type_sequence NOT NULL, amount REAL NOT NULL, PRIMARY KEY (day, company_id, shop_id, name)) WITHOUT ROWID",
          "INSERT INTO search_index_sales_day_payments VALUES ('2024-05-01', 'co-1', 'shop-1', 'Карта', 2, 7)"}},
        // Figures that are not the rows' any more, in a table of another shape: thrown away.
        {"a filter's table of another shape",
         {"DROP TABLE search_index_sales_filter_days",
          "CREATE TABLE search_index_sales_filter_days (filter TEXT, filter_id TEXT, company_id TEXT, day TEXT, shop_id TEXT, synced INTEGER, order_type TEXT, "
          "orders INTEGER, total_price REAL, products REAL, services REAL, returned REAL, unlined REAL)",
          "INSERT INTO search_index_sales_filter_days VALUES ('type', 'Карта', 'co-1', '2024-05-01', 'shop-1', 0, 'SALE', 7, 7, 7, 7, 7, 7)"}},
        {"a file as this build writes it, reopened", {}},
    };
    for (const auto& file : files) {
        // The figures read once before, so that the kept ones are the rows'.
        expectTheRowsFigures(std::string(file.name) + ", before");
        client.reset();
        repository.reset();
        orders.reset();
        closeDb(db);
        {
            tovix::test::RawDb raw(dbPath());
            for (const auto& sql : file.sql) ASSERT_EQ(raw.exec(sql), "") << file.name << ": " << sql;
        }
        db = openDb();
        orders = std::make_shared<OrderDao>(*db);
        client = std::make_shared<AllSalesDbClient>(db, orders, snapshots, storage);
        EXPECT_TRUE(runTask(db->run([](sql::Session& s) { return sql::sales_days::ready(s); }))) << file.name;
        if (file.sql.empty()) {
            EXPECT_EQ(count("SELECT count(*) FROM search_index_sales_noted WHERE day <> ''"), 0) << file.name;
        }
        expectTheRowsFigures(file.name);
    }
}

// The list of a period is read down the sale-time index and counted from the kept days, and the
// sync-error tab's in two parts merged (the period's rows by that index, the refused orders of
// any day by their ids): its rows, their order and its count must be those of one plain select
// of every day with the period's rule applied to its rows, page by page, for every tab, filter
// and period, and right after a sale.
class AllSalesPeriodListTest : public AllSalesKeptDaysTest {
protected:
    // The plain reading: one select over every day in the list's order, then the tab and the
    // period tested on each row (on the sync-error tab, its orders whatever their day); the
    // statuses of the rows into `statuses`.
    QStringList plainList(const AllSalesQuery& q, QList<OutboundEntityStatus>* statuses = nullptr) {
        OrderHistoryQuery h;
        h.companyId = QStringLiteral("co-1");
        h.searchText = q.search.value_or(QString());
        h.scannedNumber = latinFromCyrillicLayout(h.searchText).value_or(QString());
        h.deleted = q.status == tab_keys::deleted;
        h.minTotal = q.sumFrom;
        h.maxTotal = q.sumTo;
        h.userId = q.userId;
        h.shopIds = q.shopIds;
        h.paymentTypeIds = q.paymentTypeIds;
        h.sellerId = q.sellerId;
        const OrderSql sql = OrderDao::searchOrderRowsSql(h, "o.id, o.display_sold_at, o.created_offline, o.server_confirmed_at_ms");
        struct Row {
            QString id, soldAt;
            bool offline;
            std::optional<qint64> confirmed;
        };
        auto body = [sql](sql::Session& s) {
            QList<Row> rows;
            OrderDao::eachRow(s, sql, [&rows](const sql::Statement& st) {
                rows.push_back({st.text(0), st.text(1), !st.isNull(2) && st.int64(2) != 0, st.isNull(3) ? std::nullopt : std::optional<qint64>(st.int64(3))});
            });
            return rows;
        };
        const QDate first = QDate::fromString(q.startDate, Qt::ISODate), last = QDate::fromString(q.endDate, Qt::ISODate);
        QStringList out;
        for (const auto& r : runTask(db->run(std::move(body)))) {
            const auto status = snapshots->current.of(r.id, OutboundEntityKind::order, outboundStatusFromOrderOrigin(r.offline, r.confirmed));
            if (!belongsToTab(status, q.status)) continue;
            const bool anyDay = q.status == tab_keys::fail;
            if (r.soldAt.isEmpty() && !anyDay) continue;
            const QDate day = QDate::fromString(r.soldAt.left(10), QStringLiteral("yyyy-MM-dd"));
            if (!anyDay && (!day.isValid() || day < first || day > last)) continue;
            out.push_back(r.id);
            if (statuses) statuses->push_back(status);
        }
        return out;
    }
    // The figures of the selection the list of every status shows: its orders summed as the
    // kept days sum the orders outside them, its counts by status from the rows'.
    void expectThePlainFigures(AllSalesQuery q, const std::string& what) {
        q.status = tab_keys::all;
        QList<OutboundEntityStatus> statuses;
        sql::sales_days::Selection rows;
        rows.companyId = QStringLiteral("co-1");
        rows.firstDay = QStringLiteral("9999-12-31");
        rows.lastDay = QStringLiteral("0000-01-01");
        rows.extraIds = plainList(q, &statuses);
        const auto f = runTask(db->run([rows](sql::Session& s) { return sql::sales_days::figuresOf(s, rows); }));
        const auto shown = kept(q);
        EXPECT_EQ(shown.count, rows.extraIds.size()) << what;
        EXPECT_EQ(shown.fail, statuses.count(S::failed) + statuses.count(S::blockedByConflict)) << what;
        EXPECT_EQ(shown.success, statuses.count(S::synced)) << what;
        EXPECT_EQ(shown.offline, statuses.size() - statuses.count(S::notQueued)) << what;
        EXPECT_EQ(shown.totalTransactionsSum, f.saleSum) << what;
        EXPECT_EQ(shown.returnOrderCount, double(f.returns)) << what;
        EXPECT_EQ(shown.returnOrderSum, f.returnSum) << what;
        EXPECT_EQ(shown.exchangeOrderSum, f.exchangeSum) << what;
        EXPECT_EQ(shown.productCount, f.products) << what;
        EXPECT_EQ(shown.serviceCount, f.services) << what;
        EXPECT_EQ(shown.totalReturnedMeasurementValue, f.returnedPieces) << what;
        QList<PaymentTypeStatsEntity> payments;
        for (const auto& p : f.payments) payments.push_back({p.name, p.amount});
        EXPECT_EQ(shown.paymentTypesStats, payments) << what;
        double goods = f.unlined, shownGoods = 0;
        for (const auto& u : f.units) goods += u.quantity;
        for (const auto& u : shown.productUnits) shownGoods += u.quantity;
        EXPECT_EQ(shownGoods, goods) << what;
    }
    // The list as the page reads it, three to a page, every page and one past the last (empty,
    // or the whole list when it fits in one page).
    void expectThePlainList(const AllSalesQuery& q, const std::string& what) {
        const QStringList expected = plainList(q);
        const auto pageOf = [&](int page) {
            AllSalesQuery p = q;
            p.limit = 3;
            p.page = page;
            const auto answer = runTask(client->searchOrders(QStringLiteral("co-1"), p));
            EXPECT_EQ(answer.count, expected.size()) << what << ", page " << page;
            QStringList ids;
            for (const auto& o : answer.orders) ids.push_back(o.id.value_or(QString()));
            return ids;
        };
        const int pages = qMax(1, int(expected.size() + 2) / 3);
        QStringList paged;
        for (int page = 1; page <= pages; ++page) paged += pageOf(page);
        EXPECT_EQ(paged.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString()) << what;
        EXPECT_EQ(pageOf(pages + 1).join(QLatin1Char(',')).toStdString(), expected.size() > 3 ? std::string() : expected.join(QLatin1Char(',')).toStdString()) << what;
    }
    void expectEveryChoice(const std::string& after) {
        const AllSalesQuery periods[] = {period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01")),
                                         period(QStringLiteral("2024-05-02"), QStringLiteral("2024-05-02")),
                                         period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03")),
                                         period(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")),
                                         period(QStringLiteral("2024-06-01"), QStringLiteral("2024-06-01"))};
        const struct {
            const char* name;
            std::function<void(AllSalesQuery&)> set;
        } filters[] = {
            {"no filter", [](AllSalesQuery&) {}},
            {"shop-2", [](AllSalesQuery& q) { q.shopIds = QStringLiteral("shop-2"); }},
            {"both shops", [](AllSalesQuery& q) { q.shopIds = QStringLiteral("shop-1,shop-2"); }},
            {"a search", [](AllSalesQuery& q) { q.search = QStringLiteral("tx-"); }},
            {"a short search", [](AllSalesQuery& q) { q.search = QStringLiteral("a"); }},
            {"a total from 700", [](AllSalesQuery& q) { q.sumFrom = 700; }},
            {"a cashier", [](AllSalesQuery& q) { q.userId = QStringLiteral("user-1"); }},
            {"a payment type", [](AllSalesQuery& q) { q.paymentTypeIds = QStringLiteral("Карта"); }},
            {"a payment type and a total to 1000", [](AllSalesQuery& q) {
                 q.paymentTypeIds = QStringLiteral("Наличные");
                 q.sumTo = 1000;
             }},
            {"two payment types", [](AllSalesQuery& q) { q.paymentTypeIds = QStringLiteral("Карта,Перевод"); }},
            {"a seller", [](AllSalesQuery& q) { q.sellerId = QStringLiteral("seller-2"); }},
            {"a seller in shop-2", [](AllSalesQuery& q) {
                 q.sellerId = QStringLiteral("seller-1");
                 q.shopIds = QStringLiteral("shop-2");
             }},
            {"a payment type and a seller", [](AllSalesQuery& q) {
                 q.paymentTypeIds = QStringLiteral("Карта");
                 q.sellerId = QStringLiteral("seller-1");
             }},
        };
        for (const auto& p : periods) {
            for (const auto& f : filters) {
                const std::string what = after + ": " + p.startDate.toStdString() + " to " + p.endDate.toStdString() + ", " + f.name;
                AllSalesQuery q = p;
                f.set(q);
                // The figures first, as the page asks them: the list of every status may take
                // their count.
                expectThePlainFigures(q, what);
                for (const QString& tab : {tab_keys::all, tab_keys::offline, tab_keys::fail, tab_keys::deleted}) {
                    q.status = tab;
                    expectThePlainList(q, what + ", " + tab.toStdString());
                }
            }
        }
    }
};

TEST_F(AllSalesPeriodListTest, TheMergedListIsThePlainOne) {
    // Orders that need attention sold after the periods and at the very time of a sale of one
    // (the ids decide between them), and one both in a period and in need of attention.
    auto ahead = keptOrder(QStringLiteral("ahead"), QStringLiteral("2024-06-15 09:00:00"), 300);
    auto tieA = keptOrder(QStringLiteral("tie-a"), QStringLiteral("2024-05-02 10:00:00"), 200, "shop-2");
    auto tieB = keptOrder(QStringLiteral("tie-b"), QStringLiteral("2024-05-02 10:00:00"), 250);
    // Without a sale time and in no need of attention: listed under no filter of payment type.
    auto unsold = keptOrder(QStringLiteral("unsold"), QString(), 500);
    unsold.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("unsold-1"), "Карта", 2, 500)};
    put({ahead, tieA, tieB, unsold});
    auto statuses = fixtureStatuses();
    statuses[QStringLiteral("ahead")] = S::failed;
    statuses[QStringLiteral("tie-a")] = S::blockedByConflict;
    snapshots->set(statuses);
    expectEveryChoice("the fixture");
    // The year in its order: the merge keeps the sale-time order across the two parts.
    const QStringList newest{QStringLiteral("ahead"), QStringLiteral("bare"), QStringLiteral("sending"), QStringLiteral("swap"),
                             QStringLiteral("served"), QStringLiteral("back"), QStringLiteral("tie-a"), QStringLiteral("tie-b")};
    EXPECT_EQ(plainList(period(QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"))).mid(0, 8).join(QLatin1Char(',')).toStdString(),
              newest.join(QLatin1Char(',')).toStdString());

    // A sale right after the figures of a filter: the list counts it.
    AllSalesQuery fromTotal = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    fromTotal.sumFrom = 700;
    expectThePlainFigures(fromTotal, "before a sale");
    auto cash = keptOrder(QStringLiteral("cash"), QStringLiteral("2024-05-02 12:00:00"), 900);
    cash.orderDetail->orderPayments = QList<OrderPaymentRecord>{salesPayment(QStringLiteral("cash-1"), "Наличные", 1, 900)};
    put({cash});
    fromTotal.status = tab_keys::all;
    expectThePlainList(fromTotal, "a sale after the figures");

    // Right after a sale (its order maybe not taken in yet), and once it is.
    put({keptOrder(QStringLiteral("new"), QStringLiteral("2024-05-01 20:00:00"), 3000)});
    expectEveryChoice("a sale");
    expectEveryNotedOrderTakenIn("a sale");
    expectEveryChoice("a sale taken in");
    // And with nothing in need of attention.
    snapshots->set({});
    expectEveryChoice("an empty queue");

    // A sale does not hold the kept count of a page that may come before it: the page comes
    // counted, the sale in its count.
    put({keptOrder(QStringLiteral("next"), QStringLiteral("2024-05-02 20:00:00"), 1500)});
    AllSalesQuery first = period(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03"));
    first.status = tab_keys::all;
    first.countLater = true;
    const QStringList expected = plainList(first);
    const auto idsOfPage = [](const OrderSearchPage& page) {
        QStringList ids;
        for (const auto& o : page.orders) ids.push_back(o.id.value_or(QString()));
        return ids;
    };
    const auto page = runTask(client->searchOrders(QStringLiteral("co-1"), first));
    EXPECT_TRUE(page.counted);
    EXPECT_EQ(page.count, expected.size());
    EXPECT_EQ(idsOfPage(page), expected.mid(0, first.limit));
    // Nor does a day a bulk write left to sum: the page comes uncounted, and the count asked after
    // it sums the day.
    runTask(db->run([](sql::Session& s) { s.exec("INSERT INTO search_index_sales_noted (day) VALUES ('2024-05-02')"); }));
    const auto uncounted = runTask(client->searchOrders(QStringLiteral("co-1"), first));
    EXPECT_FALSE(uncounted.counted);
    EXPECT_EQ(count("SELECT count(*) FROM search_index_sales_noted WHERE day = '2024-05-02'"), 1) << "the page summed no day";
    EXPECT_EQ(idsOfPage(uncounted), expected.mid(0, first.limit));
    EXPECT_EQ(runTask(client->countOrders(first)), expected.size());
    EXPECT_EQ(count("SELECT count(*) FROM search_index_sales_noted WHERE day = '2024-05-02'"), 0);
}

}  // namespace
}  // namespace tovix::all_sales::test
