// Every order the demo server answers reads with the till's own order records: the seeded ones
// and what a till uploads (each payment type, a debt, a return, a parked and a deleted sale, a
// sale of an open shift), whether asked for by search or held for the cache.

#include "demo_fixture.h"

#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/orders/orders_api_client.h"

namespace tovix::test {
namespace {

class DemoOrderShapesTest : public DemoServerTest {
protected:
    // The index must lie within the store's list of payment types, which is also the order that
    // the pay-N ids below follow.
    QString paymentType(int i) const { return QString::fromStdString(server->store().paymentTypes[i]["id"].get<std::string>()); }

    // Sends one order as a raw request and reads its verdict from the answer's JSON. A failed
    // ASSERT leaves just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    void upload(const api::orders::OfflineOrderDto& order) {
        api::orders::OfflineOrderRequest request;
        request.orders.push_back(order);
        request.macAddress = QStringLiteral("1");
        const auto answer = runTask(sendApi("POST", "v2/order-offline?Tovix-Response-Channel=HTTP", request.toJson()));
        const Json verdict = Json::parse(answer.body.toStdString())["data"]["orders"][0];
        ASSERT_EQ(verdict["type"], "success") << verdict.dump();
    }

    // The uploads a till makes, built with the till's own request records.
    void uploadEveryKind() {
        // The open shift is written straight into the store, under the history id that the first
        // upload names. Its number 7 is what the test later expects as that order's shift_id.
        server->store().shiftNumbers.insert(QStringLiteral("history-open"), 7);
        const auto types = server->store().paymentTypes.size();
        // One order for each payment type, with the type's index in the order id: pay-0 uses type
        // 0, pay-1 type 1. The test takes the index back out of the id, so the two must stay in
        // step.
        for (qsizetype i = 0; i < types; ++i) {
            auto r = uploadableOrder(QStringLiteral("pay-%1").arg(i), 0);
            r.orders[0].orderPayments = QList<api::orders::OfflineOrderPaymentDto>{{paymentType(int(i)), std::nullopt, r.orders[0].totalPrice, 0.0}};
            r.orders[0].cashboxHistoryId = i == 0 ? QStringLiteral("history-open") : QStringLiteral("history-this-server-never-opened");
            ASSERT_NO_FATAL_FAILURE(upload(r.orders[0]));
        }
        auto split = uploadableOrder(QStringLiteral("split"), 10);
        // Two equal halves add up to the order's total again. The split needs at least two payment
        // types in the store and an order whose total price is set.
        const double half = *split.orders[0].totalPrice / 2;
        split.orders[0].orderPayments = QList<api::orders::OfflineOrderPaymentDto>{{paymentType(0), std::nullopt, half, 0.0},
                                                                                   {paymentType(1), std::nullopt, half, 0.0}};
        // This has to be a reference: with a copy, the seller and the marking code would never
        // reach the uploaded order.
        auto& line = (*split.orders[0].orderItems)[0];
        line.sellers = QList<api::orders::OfflineOrderSellerDto>{{server->store().users.first().id, QStringLiteral("Seller")}};
        line.markingCodes = QList<QString>{QStringLiteral("0104780000000014215abc")};
        ASSERT_NO_FATAL_FAILURE(upload(split.orders[0]));

        auto debt = uploadableOrder(QStringLiteral("on-debt"), 0);
        debt.orders[0].customerId = QString::fromStdString(server->store().customers.first()["id"].get<std::string>());
        // The payment list is present but empty, and the debt amount below takes the whole total.
        debt.orders[0].orderPayments = QList<api::orders::OfflineOrderPaymentDto>{};
        debt.orders[0].debt.id = QStringLiteral("debt-1");
        debt.orders[0].debt.amount = debt.orders[0].totalPrice;
        debt.orders[0].debt.repaymentDate = QStringLiteral("2024-06-01");
        ASSERT_NO_FATAL_FAILURE(upload(debt.orders[0]));

        auto back = uploadableOrder(QStringLiteral("return"), 0);
        back.orders[0].orderType = QStringLiteral("return");
        // The return points at pay-0, so it has to come after the loop that uploads that order.
        back.orders[0].parentId = QStringLiteral("pay-0");
        (*back.orders[0].orderItems)[0].returnedMeasurementValue = 1.0;
        (*back.orders[0].orderItems)[0].isReturned = true;
        ASSERT_NO_FATAL_FAILURE(upload(back.orders[0]));

        auto parked = uploadableOrder(QStringLiteral("parked"), 0);
        parked.orders[0].parkStatus = QStringLiteral("completed");
        parked.orders[0].futureTime = QStringLiteral("2024-05-03 10:00:00");
        parked.orders[0].comment = QStringLiteral("for tomorrow");
        ASSERT_NO_FATAL_FAILURE(upload(parked.orders[0]));

        auto deleted = uploadableOrder(QStringLiteral("deleted"), 0);
        // The order arrives already marked as deleted, which is another path than deleting it by a
        // later request. The search in the test still counts it.
        deleted.orders[0].deleted = true;
        ASSERT_NO_FATAL_FAILURE(upload(deleted.orders[0]));
    }
};

TEST_F(DemoOrderShapesTest, EveryOrderTheServerHoldsReadsWithTheTillsRecords) {
    signInAsAdmin();
    ASSERT_NO_FATAL_FAILURE(uploadEveryKind());
    // Makes sure that the loops below have orders to go through; over an empty store they would
    // pass without checking anything.
    ASSERT_GT(server->store().orders.size(), 10);
    QStringList unreadable;
    for (const Json& order : server->store().orders) {
        try {
            const auto read = api::orders::OrderDto::fromJson(order);
            ASSERT_TRUE(read.orderDetail.has_value());
        } catch (const JsonReadError& e) {
            // Read errors are gathered instead of ending the loop, so one run names all the orders
            // that do not read. An order without an id is listed too, with an empty name.
            unreadable << QString::fromStdString(order.value("id", std::string())) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();

    // The open shift's number, and null for a shift this server never opened.
    for (const Json& order : server->store().orders) {
        // On a const Json the key must exist for operator[], so the field has to be present even
        // where its value is null, as for pay-1.
        const Json& shift = order["order_detail"]["shift_id"];
        if (order["id"] == "pay-0") {
            EXPECT_EQ(shift, 7);
        }
        if (order["id"] == "pay-1") {
            EXPECT_TRUE(shift.is_null());
        }
    }

    // Each payment names its payment type's base type too: the till knows a QR payment by it.
    for (const Json& order : server->store().orders) {
        const auto id = QString::fromStdString(order.value("id", std::string()));
        if (!id.startsWith(QStringLiteral("pay-"))) continue;
        // Skips the four characters of "pay-": for pay-2, mid(4) gives "2", hence payment type 2.
        const Json& type = server->store().paymentTypes[id.mid(4).toInt()];
        const Json& paid = order["order_detail"]["order_payments"][0]["company_payment_type"];
        EXPECT_EQ(paid.value("id", Json()), type["id"]) << id.toStdString();
        EXPECT_EQ(paid.value("payment_type_id", Json()), type.value("payment_type", Json::object()).value("id", Json())) << id.toStdString();
    }

    // The search the inbound delta reads answers every uploaded order, and none is left unread.
    const auto page = runTask(api().orders->searchOrders(server->store().companyId, 1, 100, QStringLiteral("2024-05-01"),
                                                         QStringLiteral("2024-05-03"), std::nullopt, QStringLiteral("true")));
    EXPECT_TRUE(page.skipped.isEmpty()) << api::describeSkipped(page.skipped).toStdString();
    // The page groups its orders by day, so the total is summed over the days; a missing list
    // counts as empty.
    qsizetype found = 0;
    for (const auto& day : page.ordersSortedByDateList.value_or(QList<api::orders::OrdersSortedByDateListDto>{})) {
        found += day.orders.value_or(QList<api::orders::OrderDto>{}).size();
    }
    // One order for each payment type, plus split, on-debt, return, parked and deleted: with four
    // types, 9. Any other order dated within the searched days would break this count, so a new
    // kind of upload has to raise the 5.
    EXPECT_EQ(found, server->store().paymentTypes.size() + 5);
}

TEST_F(DemoOrderShapesTest, AMalformedOrderIsLeftOutOfASearchPageAndNamedWhileTheOthersRead) {
    signInAsAdmin();
    auto first = uploadableOrder(QStringLiteral("readable"), 0);
    ASSERT_NO_FATAL_FAILURE(upload(first.orders[0]));
    // Set between the two uploads and for one order, so that the first stays readable and the
    // second is the one spoiled.
    server->faults().addMalformedOrders(1);
    auto second = uploadableOrder(QStringLiteral("malformed"), 0);
    ASSERT_NO_FATAL_FAILURE(upload(second.orders[0]));

    const auto page = runTask(api().orders->searchOrders(server->store().companyId, 1, 100, QStringLiteral("2024-05-01"),
                                                         QStringLiteral("2024-05-03"), std::nullopt, QStringLiteral("true")));
    ASSERT_EQ(page.skipped.size(), 1);
    EXPECT_EQ(page.skipped[0].id, QStringLiteral("malformed"));
    EXPECT_TRUE(page.skipped[0].error.contains(QStringLiteral("shift_id"))) << page.skipped[0].error.toStdString();
    // Both uploads fall on the same day, so one group is expected, and it holds just the readable
    // order.
    ASSERT_TRUE(page.ordersSortedByDateList && page.ordersSortedByDateList->size() == 1);
    const auto orders = page.ordersSortedByDateList->first().orders.value_or(QList<api::orders::OrderDto>{});
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].id, QStringLiteral("readable"));

    // Read outside a page, the same answer still fails as a whole.
    EXPECT_THROW(api::orders::OrderDto::fromJson(server->store().orders.back()), JsonReadError);
}

}  // namespace
}  // namespace tovix::test
