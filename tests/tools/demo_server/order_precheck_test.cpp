/*
 * Uploads orders to the demo server through the client API and then asks for their precheck, to
 * pin down when the server lets an order go on to payment and how it refuses. The order has to be
 * uploaded first, since the precheck finds it by its id. Whether a discount passes depends on the
 * user signed in at that moment. Failures travel as an exception_ptr, which is null when the call
 * went through.
 */
#include "demo_fixture.h"

#include "core/network/error/error_model.h"

namespace tovix::test {
namespace {

using namespace tovix::api;

class DemoPrecheckTest : public DemoServerTest {
protected:
    // The payment type id is read from the server's own store, so the request names a type that
    // the server knows. The paid amount is a fixed 1000 and does not follow the order's total.
    orders::OrderPrecheckRequest cashPrecheck() {
        orders::OrderPrecheckPaymentRequest p;
        p.companyPaymentTypeId = QString::fromStdString(server->store().paymentTypes.first()["id"].get<std::string>());
        p.paidAmount = 1000.0;
        p.returnedAmount = 0.0;
        orders::OrderPrecheckRequest r;
        r.params.payments.push_back(p);
        r.params.withCashback = 0.0;
        r.params.skipOfd = false;
        r.params.withoutCashback = false;
        return r;
    }
    void signInAsCashier() { signIn(QStringLiteral("998902223344"), QStringLiteral("kassa1234")); }
    // The refusal as the payment step reads it.
    static net::ServerError refusalOf(std::exception_ptr failure) {
        // An exception_ptr can be looked into only by rethrowing it. A null one skips the throw
        // and ends in the ADD_FAILURE below, while an exception other than HttpError leaves this
        // function.
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const net::HttpError& e) {
            return net::ServerError::fromHttpError(e);
        }
        ADD_FAILURE() << "the precheck was not refused";
        return {};
    }
};

TEST_F(DemoPrecheckTest, AnOrderUploadedThroughTheClientShowsUpInTheStateAndPassesItsPrecheck) {
    signInAsAdmin();
    const auto answer = runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(QStringLiteral("pre-1"), 0)));
    ASSERT_TRUE(answer.data && answer.data->orders && answer.data->orders->size() == 1);
    const auto& verdict = answer.data->orders->first();
    EXPECT_EQ(verdict.type, orders::CreateOfflineOrderType::success);
    EXPECT_EQ(verdict.orderId, QStringLiteral("pre-1"));
    EXPECT_TRUE(!verdict.errors || verdict.errors->isEmpty());

    const Json s = state();
    ASSERT_EQ(s["uploaded_orders"].size(), 1);
    EXPECT_EQ(s["uploaded_orders"][0]["order_id"], "pre-1");
    EXPECT_EQ(s["uploaded_orders"][0]["order_items"][0]["discount_percent"], 0);

    EXPECT_EQ(failureOf(api().orders->orderPrecheck(QStringLiteral("pre-1"), cashPrecheck())), nullptr);
}

TEST_F(DemoPrecheckTest, ADiscountAboveTheLimitIsRefusedWithTheLimitCodeToAUserWhoseRoleKeepsTheLimit) {
    // The company's limit is 20 %; the cashier's role keeps it, the administrator's lifts it.
    struct Case {
        const char* name;
        bool cashier;
        double discount;
        bool refused;
    } cases[] = {
        {"cashier above the limit", true, 30, true},
        {"cashier at the limit", true, 20, false},
        {"administrator above the limit", false, 30, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cashier) signInAsCashier();
        else signInAsAdmin();
        // A new id for each case (limit-1, limit-2, limit-3) ties the precheck to the order just
        // uploaded with that case's discount, as the same server serves the whole loop.
        const QString id = QStringLiteral("limit-%1").arg(++n);
        runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(id, c.discount)));
        const auto failure = failureOf(api().orders->orderPrecheck(id, cashPrecheck()));
        if (!c.refused) {
            EXPECT_EQ(failure, nullptr);
            continue;
        }
        ASSERT_EQ(statusOf(failure), 400);
        const net::ServerError error = refusalOf(failure);
        ASSERT_TRUE(error.errorData().has_value());
        EXPECT_EQ(error.errorData()->code, 20118);
        ASSERT_TRUE(error.errorData()->data.has_value());
        const Json& products = (*error.errorData()->data)["products"];
        ASSERT_EQ(products.size(), 1);
        // Holds as long as uploadableOrder sells the store's fourth product; change the two
        // together.
        EXPECT_EQ(products[0]["product_name"], server->store().products[3]["name"]);
    }
}

TEST_F(DemoPrecheckTest, APrecheckOfAnUnknownOrDeletedOrderOrWithoutPaymentsIsRefused) {
    signInAsAdmin();
    EXPECT_EQ(statusOf(failureOf(api().orders->orderPrecheck(QStringLiteral("never-uploaded"), cashPrecheck()))), 404);

    runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(QStringLiteral("gone"), 0)));
    runTask(api().orders->deleteOrder(QStringLiteral("gone")));
    // A deleted order is still known to the server, so it answers 409 and not the 404 of an id it
    // never saw.
    EXPECT_EQ(statusOf(failureOf(api().orders->orderPrecheck(QStringLiteral("gone"), cashPrecheck()))), 409);

    runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(QStringLiteral("kept"), 0)));
    // cashPrecheck() always adds a payment, so this body is built by hand. The order exists, which
    // leaves the missing payments as the reason for the 422.
    const Json noPayments = {{"params", Json::object()}};
    EXPECT_EQ(statusOf(failureOf(sendApi(QStringLiteral("POST"), QStringLiteral("v1/order-precheck/kept"), noPayments))), 422);
}

TEST_F(DemoPrecheckTest, AnOrderIdHoldingASlashReachesItsOwnOrder) {
    signInAsAdmin();
    // Both the slash and the space need escaping in a URL path; a bare slash would split the id
    // into two segments.
    const QString id = QStringLiteral("desk/7 a");
    runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(id, 0)));
    EXPECT_EQ(failureOf(api().orders->orderPrecheck(id, cashPrecheck())), nullptr);
    ASSERT_FALSE(runTask(api().orders->deleteOrder(id)).message.value_or(QString()).isEmpty());
    EXPECT_EQ(server->store().orders.last()["deleted"], true);
    EXPECT_EQ(server->store().orders.last()["id"], id.toStdString());
    // The part before the slash is not an order of its own.
    EXPECT_EQ(statusOf(failureOf(api().orders->orderPrecheck(QStringLiteral("desk"), cashPrecheck()))), 404);
}

}  // namespace
}  // namespace tovix::test
