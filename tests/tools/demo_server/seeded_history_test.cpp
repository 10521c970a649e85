// The seeded sales history: the same seed gives the same orders in the same order, each sold line
// carries its catalogue product, and the shown times read on the company's clock.

#include "core/utils/functions/shop_clock.h"
#include "routes/routes.h"
#include "store/demo_store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace tovix::demo {
namespace {

// What two runs may differ in: the server stamps each order with the time it was made.
Json withoutStamps(Json order) {
    order.erase("updated_at");
    return order;
}

QString seededText(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

TEST(DemoSeededHistory, TheSameSeedGivesTheSameOrdersInTheirOrder) {
    const SeedOptions options{.seed = 7, .products = 60, .customers = 12, .orders = 130};
    const DemoStore first(options), second(options);
    ASSERT_EQ(first.orders.size(), second.orders.size());
    for (qsizetype i = 0; i < first.orders.size(); ++i) {
        ASSERT_EQ(withoutStamps(first.orders[i]), withoutStamps(second.orders[i])) << "order " << i;
    }
    // Each return follows the sale it returns from.
    for (qsizetype i = 1; i < first.orders.size(); ++i) {
        const QString parent = seededText(first.orders[i], "parent_id");
        if (!parent.isEmpty()) {
            EXPECT_EQ(parent, seededText(first.orders[i - 1], "id")) << "order " << i;
        }
    }
}

// The history holds as many orders as asked for, the returns among them (the cache announces that
// count and a first load shows it), past the first ten sales and the first one's return.
TEST(DemoSeededHistory, HoldsTheOrdersAskedForReturnsIncluded) {
    struct Case {
        int asked;
        qsizetype held, returns;
    };
    // 16: the fifth sale after the first ones would have a return, but no room is left for it.
    for (const auto& c : {Case{10, 11, 1}, Case{16, 16, 1}, Case{17, 17, 2}, Case{130, 130, 13}}) {
        const DemoStore store(SeedOptions{.seed = 5, .products = 30, .customers = 10, .orders = c.asked});
        EXPECT_EQ(store.orders.size(), c.held) << c.asked;
        qsizetype returns = 0;
        for (const Json& order : store.orders) returns += seededText(order, "parent_id").isEmpty() ? 0 : 1;
        EXPECT_EQ(returns, c.returns) << c.asked;
    }
}

// A cache file of orders is written from the history as it stands: the same rows as the page of
// the history, the last page short, none past the end.
TEST(DemoSeededHistory, ACacheFileOfOrdersIsThePageOfTheHistory) {
    const DemoStore store(SeedOptions{.seed = 2, .products = 20, .customers = 10, .orders = 25});
    for (const int page : {1, 2, 3, 4}) {
        const Json text = Json::parse(listPageText(store.orders, page, 10).toStdString());
        EXPECT_EQ(text, listPage(store.orders, page, 10)) << page;
        EXPECT_EQ(text.size(), page < 3 ? 10u : page == 3 ? 5u
                                                          : 0u)
            << page;
    }
}

TEST(DemoSeededHistory, EachLineCarriesItsProductAndTheTimesReadOnTheCompanyClock) {
    const DemoStore store(SeedOptions{.seed = 3, .products = 40, .customers = 10, .orders = 60});
    int fiscalised = 0;
    for (const Json& order : store.orders) {
        const Json& detail = order["order_detail"];
        for (const Json& line : detail["order_items"]) {
            ASSERT_TRUE(line["product"].is_object()) << seededText(order, "order_number").toStdString();
            EXPECT_EQ(line["product"]["id"], line["product_id"]);
            const auto at = store.productIndex.constFind(seededText(line, "product_id"));
            ASSERT_NE(at, store.productIndex.constEnd());
            EXPECT_EQ(line["product"]["name"], store.products[*at]["name"]);
        }
        QDateTime sold = QDateTime::fromString(seededText(order, "sold_at_utc"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        sold.setTimeZone(QTimeZone::utc());
        ASSERT_TRUE(sold.isValid()) << seededText(order, "sold_at_utc").toStdString();
        EXPECT_EQ(seededText(order, "sold_at"), store.shopTimeText(sold));
        EXPECT_EQ(seededText(order, "display_sold_at"), store.shopTimeText(sold));
        EXPECT_EQ(seededText(order, "created_at"), seededText(detail, "created_at"));
        if (order.value("epos_log_qty", 0) == 1) {
            ++fiscalised;
            EXPECT_EQ(order["epos_logs"][0]["order_id"], order["id"]);
        }
    }
    EXPECT_GT(fiscalised, 0);
}

// The debts docs/demo-server.md promises: open until later, partly paid in two payment types in
// the second shop, overdue and paid in full; what each customer owes is what their debts leave.
TEST(DemoSeededHistory, HoldsADebtOfEveryKindTheDemoPageNames) {
    const DemoStore store(SeedOptions{.seed = 20240601, .products = 60, .customers = 40, .orders = 44});
    QHash<QString, const Json*> byStatus;
    for (const Json& d : store.debts) byStatus.insert(seededText(d, "status"), &d);
    ASSERT_EQ(byStatus.size(), 4) << "open, partly paid, overdue, paid";
    const QString today = ShopClock::today().toString(Qt::ISODate);
    EXPECT_GT(seededText(*byStatus.value(QStringLiteral("unpaid")), "repayment_date"), today);
    EXPECT_LT(seededText(*byStatus.value(QStringLiteral("overdue")), "repayment_date"), today);
    const Json& part = *byStatus.value(QStringLiteral("partially_paid"));
    EXPECT_GT(part["paid_amount"].get<double>(), 0);
    EXPECT_LT(part["paid_amount"].get<double>(), part["amount"].get<double>());
    ASSERT_EQ(part["transactions"].size(), 1);
    ASSERT_EQ(part["transactions"][0]["payments"].size(), 2);
    EXPECT_NE(part["transactions"][0]["payments"][0]["payment_type"]["id"], part["transactions"][0]["payments"][1]["payment_type"]["id"]);
    EXPECT_EQ(part["shop"]["id"], store.shops[1]["id"]);
    const Json& paid = *byStatus.value(QStringLiteral("fully_paid"));
    EXPECT_EQ(paid["paid_amount"], paid["amount"]);

    for (const Json& c : store.customers) {
        double left = 0;
        for (const Json& d : store.debts) {
            if (d["customer"]["id"] == c["id"]) left += d["amount"].get<double>() - d["paid_amount"].get<double>();
        }
        EXPECT_DOUBLE_EQ(c["debt_amount"].get<double>(), left) << seededText(c, "id").toStdString();
    }
}

}  // namespace
}  // namespace tovix::demo
