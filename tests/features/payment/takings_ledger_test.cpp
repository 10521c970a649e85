// A day at one till against a ledger kept by hand: sales by card, in cash with change and split,
// an exchange that gives money back to the card, one that takes a surcharge in cash and a cash
// return, each made by the sale store and paid by the payment's local write as the pages do. The
// takings by payment type that the sales history gives the period report, and the shift's cash
// and cashless balances the server answers for the shift page once the till sent the day's
// orders, are the ledger's.

#include "features/payment/data/make_payment_db_client.h"
#include "features/sale/sale_store_fixture.h"
#include "payment_fakes.h"
#include "features/sync_engine/demo_server_client.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/all_sales/data/all_sales_db_client.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/orders/orders_api_client.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QMap>

namespace tovix::payment::test {
namespace {

using sale::test::kCashier;
using sale::test::kShop;
using tovix::test::runTask;
using namespace std::chrono_literals;

class TakingsLedgerTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        server = tovix::test::startDemoServer();
        http = tovix::test::demoHttpClient(tovix::test::demoAccessToken(*server), 20s);
        payments = std::make_shared<MakePaymentDbClient>(db, storage, std::make_shared<StoringGateway>(true), clock);
        for (const auto& t : server->store().paymentTypes) {
            PaymentTypeEntity type;
            type.id = demo::textOf(t, "id");
            type.name = demo::textOf(t, "name");
            type.paymentTypeId = demo::textOf(t.value("payment_type", Json::object()), "id");
            if (type.paymentTypeId == QStringLiteral("cash")) cash = type;
            if (type.paymentTypeId == QStringLiteral("card")) card = type;
        }
        ASSERT_TRUE(cash.id && card.id);
        ASSERT_EQ(cash.name, QStringLiteral("Наличные"));
        ASSERT_EQ(card.name, QStringLiteral("Карта"));
        // The shift of the till's cash box, opened with 100 000 in cash.
        boxId = demo::textOf(server->store().cashBoxes.first(), "id");
        demo::DemoShift shift;
        shift.historyId = QStringLiteral("shift-1");
        shift.actionType = QStringLiteral("open");
        shift.balances = Json::array({{{"currency_id", "UZS"}, {"currency_name", "UZS"}, {"cash_amount", 100000}, {"cashless_amount", 0}, {"frozen_amount", 0}, {"frozen_cash_amount", 0}, {"frozen_cashless_amount", 0}}});
        server->store().shifts.insert(boxId, shift);
        putShop(kShop, QStringLiteral("Main"));
        putProduct(stocked(QStringLiteral("cookies"), 110000, 50));
        putProduct(stocked(QStringLiteral("juice"), 51000, 50));
        putProduct(stocked(QStringLiteral("tea"), 19000, 50));
    }
    void TearDown() override {
        payments.reset();
        http.reset();
        server.reset();
        SaleStoreTest::TearDown();
    }

    QString sell(std::initializer_list<const char*> products) {
        const auto created = runTask(client->createOrder(boxId, QStringLiteral("shift-1"), kShop));
        const QString id = created.orderId;
        for (const char* p : products) runTask(client->addItem(false, {}, std::nullopt, id, QString::fromLatin1(p), {kCashier}, 1, false, false));
        return id;
    }
    // The return of `productId`'s line of the paid order `parentId`, and the products sold
    // against it (an exchange).
    QString giveBack(const QString& parentId, const char* productId, std::initializer_list<const char*> sold = {}) {
        const auto parent = read(parentId);
        OrderItemEntity line;
        for (const auto& l : *parent->orderDetail->orderItems) {
            if (l.productId != QString::fromLatin1(productId)) continue;
            ProductEntity product;
            product.id = l.productId;
            line.product = product;
            line.measurementValue = l.measurementValue;
            line.price = l.price;
            line.totalPrice = l.totalPrice;
        }
        const auto back = runTask(client->returnOrder(boxId, {}, parentId, {line}, kShop));
        const QString id = back.id.value_or(QString());
        for (const char* p : sold) runTask(client->addItem(false, {}, std::nullopt, id, QString::fromLatin1(p), {kCashier}, 1, false, false));
        return id;
    }
    // Paid as the payment page pays: a negative total is a refund, its amounts stored negated.
    void pay(const QString& orderId, std::initializer_list<std::pair<PaymentTypeEntity, double>> entries, double change = 0) {
        const auto order = read(orderId);
        MakePaymentRequest r;
        r.orderId = orderId;
        r.orderType = order->orderType.value_or(QString());
        r.isReturn = order->orderDetail->totalPrice.value_or(0) < 0;
        for (auto [type, amount] : entries) {
            if (type.id == cash.id && change > 0) type.returnedAmount = Number(change);
            r.payments.put(type, amount);
        }
        ASSERT_TRUE(runTask(payments->makePayment(r)));
        days.push_back(orderId);
    }
    double total(const QString& orderId) { return read(orderId)->orderDetail->totalPrice.value_or(0); }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<net::HttpClient> http;
    std::shared_ptr<MakePaymentDbClient> payments;
    PaymentTypeEntity cash, card;
    QString boxId;
    QStringList days;
};

TEST_F(TakingsLedgerTest, TheReportsTakingsAndTheShiftsBalancesAreTheLedgers) {
    // The ledger, by hand.
    const QString cardSale = sell({"cookies", "juice"});  // 161 000
    ASSERT_EQ(total(cardSale), 161000);
    pay(cardSale, {{card, 161000}});                  // card +161 000
    const QString cashSale = sell({"juice", "tea"});  // 70 000
    pay(cashSale, {{cash, 100000}}, 30000);           // cash +70 000 (100 000 less 30 000 change)
    const QString splitSale = sell({"cookies"});      // 110 000
    pay(splitSale, {{cash, 60000}, {card, 50000}});   // cash +60 000, card +50 000
    // Cookies (110 000) back for juice (51 000): 59 000 back to the card.
    const QString cardExchange = giveBack(cardSale, "cookies", {"juice"});
    ASSERT_EQ(read(cardExchange)->orderType, QStringLiteral("EXCHANGE"));
    ASSERT_EQ(total(cardExchange), -59000);
    pay(cardExchange, {{card, 59000}});  // card −59 000
    // Juice (51 000) back for cookies (110 000): 59 000 more, paid 60 000 in cash.
    const QString cashExchange = giveBack(cashSale, "juice", {"cookies"});
    ASSERT_EQ(total(cashExchange), 59000);
    pay(cashExchange, {{cash, 60000}}, 1000);              // cash +59 000
    const QString cashReturn = giveBack(cashSale, "tea");  // 19 000 back in cash
    ASSERT_EQ(read(cashReturn)->orderType, QStringLiteral("RETURN"));
    pay(cashReturn, {{cash, 19000}});  // cash −19 000
    const QMap<QString, double> ledger{{QStringLiteral("Карта"), 161000 + 50000 - 59000}, {QStringLiteral("Наличные"), 70000 + 60000 + 59000 - 19000}};
    ASSERT_EQ(ledger.value(QStringLiteral("Карта")), 152000);
    ASSERT_EQ(ledger.value(QStringLiteral("Наличные")), 170000);

    // The exchange's refund is stored as money out.
    EXPECT_EQ(read(cardExchange)->orderDetail->orderPayments->first().paidAmount, -59000);

    // The period report's cash-box block: the day's figures from the kept sales days and, under
    // a search, from the orders' rows.
    all_sales::AllSalesDbClient history(db, std::make_shared<OrderDao>(*db), nullptr, storage);
    all_sales::AllSalesQuery day;
    day.startDate = day.endDate = QStringLiteral("2026-03-01");
    day.limit = 100;
    day.page = 1;
    all_sales::AllSalesQuery searched = day;
    searched.search = QStringLiteral("1000");
    for (const auto& [how, query] : {std::pair{"the kept days", day}, std::pair{"the rows", searched}}) {
        const auto stats = runTask(history.statsOf(QStringLiteral("c1"), query));
        EXPECT_EQ(stats.count, days.size()) << how;
        QMap<QString, double> takings;
        for (const auto& p : stats.paymentTypesStats) takings.insert(p.name.value_or(QString()), p.amount.value_or(0));
        EXPECT_EQ(takings, ledger) << how;
    }

    // The day's orders sent as the outbound queue sends them; the shift page's balances.
    api::orders::OrdersApiClientImpl orders(http, server->baseUrl() + "/api", api::apiParseErrorLogger());
    for (const auto& id : days) {
        const auto answer = runTask(orders.orderOffline(QStringLiteral("HTTP"), offlineOrderRequest(*read(id), true, QStringLiteral("desk-1"))));
        const auto& verdicts = answer.data ? answer.data->orders : std::nullopt;
        ASSERT_TRUE(verdicts && verdicts->size() == 1 && verdicts->first().type == api::orders::CreateOfflineOrderType::success) << id.toStdString();
    }
    open_cashbox::OpenCashboxRepositoryImpl shiftPage(std::make_shared<api::cashbox::CashboxApiClientImpl>(http, server->baseUrl() + "/api", api::apiParseErrorLogger()),
                                                      nullptr, nullptr, QString());
    const CashBoxStatusEntity status = runTask(shiftPage.getCashBoxStatus(boxId));
    ASSERT_EQ(status.balances.size(), 1);
    EXPECT_EQ(status.balances.first().cashAmount.value_or(Number(0)).toDouble(), 100000 + ledger.value(QStringLiteral("Наличные")));
    EXPECT_EQ(status.balances.first().cashlessAmount.value_or(Number(0)).toDouble(), ledger.value(QStringLiteral("Карта")));
}

}  // namespace
}  // namespace tovix::payment::test
