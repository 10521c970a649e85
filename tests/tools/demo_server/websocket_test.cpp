#include "demo_fixture.h"

#include "core/network/error/error_model.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/network/websocket/ws_rpc_client.h"

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

class DemoWebSocketTest : public DemoServerTest {
protected:
    void TearDown() override {
        rpc.reset();
        if (service) runTask(service->dispose());
    }
    // The session's websocket with the session's shared refresh.
    void connectSocket() {
        net::WebSocketTiming timing;
        timing.connectTimeout = 2s;
        timing.watchdogInterval = 200ms;
        timing.closeWait = 1s;
        timing.pollInterval = 20ms;
        service = std::make_unique<net::WebSocketService>(fx->credentials, fx->urls, reachability, session().auth,
                                                          net::WebSocketService::ObserverFactory{}, timing);
        rpc = std::make_unique<net::WsRpcClient>(service.get());
        service->connect();
    }
    net::WsRpcResponse answerTo(const QString& correlationId) {
        return runTask(rpc->awaitResponse(correlationId, QStringLiteral("test"), 5s));
    }
    QString firstBoxId() { return QString::fromStdString(server->store().cashBoxes.first()["id"].get<std::string>()); }
    api::cashbox::CashboxActionRequest openShift(const QString& box) {
        api::cashbox::CashboxActionRequest r;
        r.actionType = QStringLiteral("open");
        api::cashbox::AmountDto a;
        a.type = QStringLiteral("debit");
        a.amount = Number(150000);
        a.currencyId = QStringLiteral("UZS");
        r.amount = QList<api::cashbox::AmountDto>{a};
        r.cashboxId = box;
        r.companyId = server->store().companyId;
        r.userId = QStringLiteral("u");
        return r;
    }

    std::shared_ptr<TestReachability> reachability = std::make_shared<TestReachability>();
    std::unique_ptr<net::WebSocketService> service;
    std::unique_ptr<net::WsRpcClient> rpc;
};

TEST_F(DemoWebSocketTest, AShiftIsOpenedJoinedAndRefusedTwiceThroughHttpAndTheWebsocket) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const QString box = firstBoxId();

    const auto opened = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(box))).message);
    ASSERT_TRUE(opened.isSuccess());
    ASSERT_TRUE(opened.data.data.has_value());
    EXPECT_EQ(opened.data.data->value("action_type", ""), "open");
    const std::string historyId = opened.data.data->value("id", "");

    const auto status = runTask(api().cashbox->getCashBoxStatus(box));
    ASSERT_TRUE(status.history.has_value());
    EXPECT_EQ(status.history->actionType, QStringLiteral("open"));
    EXPECT_EQ(status.history->id->toStdString(), historyId);
    ASSERT_TRUE(status.balances.has_value());
    EXPECT_EQ(status.balances->first().cashAmount.value().toDouble(), 150000.0);

    Json join = {{"device_name", "DESK-1"}, {"cashbox_id", box.toStdString()}, {"is_closable", false}};
    const auto joined = answerTo(*runTask(api().cashbox->joinCashboxShift(join)).message);
    EXPECT_TRUE(joined.isSuccess());
    const auto devices = runTask(api().cashbox->getHistoryDevices(QString::fromStdString(historyId), 1));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first().deviceName, QStringLiteral("DESK-1"));

    // The shift is open already: the server refuses on the websocket, with a message.
    const auto again = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(box))).message);
    EXPECT_FALSE(again.isSuccess());
    ASSERT_TRUE(again.data.error.has_value());
    EXPECT_EQ(again.data.error->value("message", ""), "The cash box shift is already open");

    // A shop the user may not work in is refused the same way; an allowed one is confirmed with its id.
    const auto self = runTask(api().users->getUserSelf());
    const QString shopId = *self.shops->last().shopId;
    const auto moved = answerTo(*runTask(api().users->setCurrentShop(shopId)).message);
    ASSERT_TRUE(moved.isSuccess());
    EXPECT_EQ(moved.data.data->value("shop_id", ""), shopId.toStdString());
    EXPECT_FALSE(answerTo(*runTask(api().users->setCurrentShop(QStringLiteral("elsewhere"))).message).isSuccess());
}

// The shift's balances move as the service moves them: the opening amount, cash and cashless
// takings less the change, refunds out, a debt nothing; an order that names no shift counts on
// the one open on its box; a deletion takes its move back. An opening amount below 0 is refused
// and opens nothing.
TEST_F(DemoWebSocketTest, TheShiftBalancesFollowTheSalesAndRefundsOfTheShift) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const QString box = firstBoxId();
    const auto opened = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(box))).message);
    ASSERT_TRUE(opened.isSuccess());
    const std::string historyId = opened.data.data->value("id", "");
    const auto& types = server->store().paymentTypes;
    auto order = [&](const char* id, const char* type, QList<std::tuple<int, double, double>> payments, const Json& history) {
        Json pays = Json::array();
        for (const auto& [t, paid, change] : payments) pays.push_back({{"company_payment_type_id", types[t]["id"]}, {"paid_amount", paid}, {"returned_amount", change}});
        return Json{{"order_id", id}, {"order_number", id}, {"order_type", type}, {"created_at", "2024-05-02 10:00:00"}, {"cashbox_id", box.toStdString()}, {"cashbox_history_id", history}, {"shop_id", server->store().cashBoxes.first()["shop_id"]}, {"order_items", Json::array()}, {"order_payments", pays}, {"sold_at", "2024-05-02 10:00:00"}};
    };
    const Json orders = Json::array({order("cash-sale", "sale", {{0, 110000, 8000}}, historyId), order("card-sale", "sale", {{1, 50000, 0}}, historyId),
                                     order("split-sale", "sale", {{0, 20000, 0}, {1, 30000, 0}}, historyId),
                                     order("refund", "return", {{0, 51000, 0}}, historyId), order("card-refund", "return", {{1, -30000, 0}}, historyId),
                                     order("on-account", "sale", {{2, 40000, 0}}, historyId), order("other-shift", "sale", {{0, 999, 0}}, "elsewhere"),
                                     order("unnamed-refund", "return", {{0, -5000, 0}}, nullptr)});
    const auto uploaded = runTask(sendApi("POST", "v2/order-offline?Tovix-Response-Channel=HTTP", {{"orders", orders}, {"mac_address", "1"}}));
    ASSERT_EQ(uploaded.statusCode, 200);
    auto balance = [&] {
        const auto status = runTask(api().cashbox->getCashBoxStatus(box));
        EXPECT_TRUE(status.balances && status.balances->size() == 1);
        const auto& b = status.balances->first();
        return std::make_pair(b.cashAmount.value_or(Number(0)).toDouble(), b.cashlessAmount.value_or(Number(0)).toDouble());
    };
    EXPECT_EQ(balance(), std::make_pair(150000.0 + 102000 + 20000 - 51000 - 5000, 50000.0 + 30000 - 30000));
    // Sending a kept order again moves nothing twice.
    runTask(sendApi("POST", "v2/order-offline?Tovix-Response-Channel=HTTP", {{"orders", Json::array({orders[0]})}, {"mac_address", "1"}}));
    EXPECT_EQ(balance().first, 216000.0);
    for (const char* id : {"card-sale", "unnamed-refund"}) {
        const auto deleted = answerTo(*runTask(api().orders->deleteOrder(QString::fromLatin1(id))).message);
        EXPECT_TRUE(deleted.isSuccess()) << id;
    }
    EXPECT_EQ(balance(), std::make_pair(221000.0, 0.0));

    // Another box, an opening amount below 0: refused over HTTP with a message, still closed.
    const QString second = QString::fromStdString(server->store().cashBoxes[1]["id"].get<std::string>());
    auto below = openShift(second);
    below.amount->first().amount = Number(-50);
    try {
        runTask(api().cashbox->cashBoxAction(below));
        ADD_FAILURE() << "an opening amount below 0 was accepted";
    } catch (const net::HttpError& e) {
        const auto refusal = net::ServerError::fromHttpError(e);
        EXPECT_EQ(refusal.statusCode(), 422);
        EXPECT_EQ(refusal.errorMessage(), QStringLiteral("The opening amount cannot be below 0"));
    }
    const auto status = runTask(api().cashbox->getCashBoxStatus(second));
    EXPECT_FALSE(status.history.has_value());
}

// A debt repaid at a till moves the shift that till sells in, cash and cashless by the payment
// types, one debt or a customer's debts at once; each repayment names its cash box. Money taken
// where no shift is open moves no shift.
TEST_F(DemoWebSocketTest, DebtRepaymentsMoveTheShiftOfTheCashBoxTheyAreTakenAt) {
    const auto login = signIn(QStringLiteral("998901112233"), QStringLiteral("demo1234"));
    ASSERT_TRUE(login.data && login.data->deviceId);
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const QString box = firstBoxId();
    ASSERT_TRUE(answerTo(*runTask(api().cashbox->cashBoxAction(openShift(box))).message).isSuccess());
    const auto& types = server->store().paymentTypes;
    const QString cash = demo::textOf(types[0], "id"), card = demo::textOf(types[1], "id"), onAccount = demo::textOf(types[2], "id");
    auto balance = [&] {
        const auto status = runTask(api().cashbox->getCashBoxStatus(box));
        EXPECT_TRUE(status.balances && status.balances->size() == 1);
        const auto& b = status.balances->first();
        return std::make_pair(b.cashAmount.value_or(Number(0)).toDouble(), b.cashlessAmount.value_or(Number(0)).toDouble());
    };
    // Two customers, each with an open debt of their own.
    QList<api::debts::ClientDebtItemDto> open;
    for (const auto& d : runTask(api().debts->getDebts(100, 1)).data) {
        const bool owing = d.amount->toDouble() - d.paidAmount.value_or(Number(0)).toDouble() >= 10000;
        if (owing && (open.isEmpty() || open.first().customer->id != d.customer->id)) open.push_back(d);
        if (open.size() == 2) break;
    }
    ASSERT_EQ(open.size(), 2);
    auto pay = [&](const api::debts::ClientDebtItemDto& debt, QList<std::pair<QString, double>> lines) {
        api::debts::PaymentForDebtRequest request;
        double sum = 0;
        for (const auto& [type, amount] : lines) {
            request.payments.push_back(api::debts::DebtPaymentDto{Number(amount), type});
            sum += amount;
        }
        request.amount = Number(sum);
        runTask(api().debts->makePaymentForDebt(*debt.id, request));
    };

    // Neither joined to the shift nor bound to its cash box: the money is taken at no cash box.
    pay(open[0], {{cash, 2000}, {card, 1000}});
    EXPECT_EQ(balance(), std::make_pair(150000.0, 0.0));
    EXPECT_FALSE(runTask(api().debts->getDebtDetails(*open[0].id)).transactions.last().cashboxId.has_value());
    // Bound to the cash box, whose shift is open.
    ASSERT_TRUE(answerTo(*runTask(api().cashbox->changeCashBox(box)).message).isSuccess());
    pay(open[0], {{cash, 1000}});
    EXPECT_EQ(balance(), std::make_pair(151000.0, 0.0));
    // Joined to the shift.
    Json join = {{"device_name", "DESK-1"}, {"cashbox_id", box.toStdString()}, {"is_closable", false}};
    ASSERT_TRUE(answerTo(*runTask(api().cashbox->joinCashboxShift(join)).message).isSuccess());
    pay(open[0], {{card, 500}, {onAccount, 700}});
    EXPECT_EQ(balance(), std::make_pair(151000.0, 500.0)) << "a payment type on account moves nothing";
    EXPECT_EQ(runTask(api().debts->getDebtDetails(*open[0].id)).transactions.last().cashboxId, box);

    api::debts::BulkRepaymentRequest bulk;
    bulk.customerId = open[1].customer->id;
    bulk.payments = {api::debts::BulkPaymentDto{Number(3000), cash}, api::debts::BulkPaymentDto{Number(4000), card}};
    runTask(api().debts->bulkRepayDebts(bulk));
    EXPECT_EQ(balance(), std::make_pair(154000.0, 4500.0));
    // Spread over the customer's debts, every part keeps its payment type and names the cash box.
    double atBox = 0, byCard = 0;
    for (const auto& d : runTask(api().debts->getDebts(100, 1)).data) {
        if (d.customer->id != open[1].customer->id) continue;
        for (const auto& t : d.transactions) {
            if (t.cashboxId != box) continue;
            atBox += t.amount->toDouble();
            for (const auto& p : t.payments) byCard += p.paymentType && p.paymentType->id == card ? p.amount->toDouble() : 0.0;
        }
    }
    EXPECT_EQ(atBox, 7000.0);
    EXPECT_EQ(byCard, 4000.0);

    // The shift closed: a repayment moves no shift and names no cash box.
    api::cashbox::CashboxActionRequest close = openShift(box);
    close.actionType = QStringLiteral("close");
    ASSERT_TRUE(answerTo(*runTask(api().cashbox->cashBoxAction(close)).message).isSuccess());
    pay(open[0], {{cash, 100}});
    const auto last = runTask(api().debts->getDebtDetails(*open[0].id)).transactions.last();
    EXPECT_FALSE(last.cashboxId.has_value());
}

TEST_F(DemoWebSocketTest, AHandshakeWithAStaleTokenIsRefusedAndTheSharedRefreshReconnects) {
    signInAsAdmin();
    demoCall("POST", QStringLiteral("/demo/tokens/expire"));
    const QString stale = fx->credentials->access;
    connectSocket();
    // The 401 of the handshake makes the service refresh; the new token opens the socket.
    ASSERT_TRUE(waitUntil([&] { return service->isConnected(); }, 8s));
    EXPECT_NE(fx->credentials->access, stale);
    EXPECT_EQ(state()["websocket_connections"], 1);
}

TEST_F(DemoWebSocketTest, ADroppedSocketComesBackAndAnswersStillArrive) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    EXPECT_EQ(demoCall("POST", QStringLiteral("/demo/ws/drop"))["dropped"], 1);
    // The service reconnects at once while online: a second handshake arrives.
    ASSERT_TRUE(waitUntil([&] { return server->ws().acceptedCount() == 2 && service->isConnected(); }, 5s));
    const auto opened = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(firstBoxId()))).message);
    EXPECT_TRUE(opened.isSuccess());
}

TEST_F(DemoWebSocketTest, AnOtherUsersAnswersAreNotPushedToThisSocket) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    QList<Json> seen;
    QObject::connect(service.get(), &net::WebSocketService::message, service.get(), [&seen](const Json& m) { seen.push_back(m); });

    // A second desk signs in as the cashier and opens the other shop's box.
    NetFixture other(hostsFor(server->baseUrl()));
    auto otherHttp = other.factory->createApi();
    api::auth::AuthApiClientImpl auth(otherHttp, base, api::apiParseErrorLogger());
    api::auth::LoginRequest login;
    login.companyId = server->store().companyId;
    login.phone = QStringLiteral("998902223344");
    login.password = QStringLiteral("kassa1234");
    other.credentials->access = *runTask(auth.signIn(login)).data->token->accessToken;
    auto otherSession = net::createSessionClient(other.factory, other.credentials, 1, [](int) -> QCoro::Task<void> { co_return; });
    ApiClients otherApi(otherSession.client, base);
    runTask(otherApi.cashbox->cashBoxAction(openShift(firstBoxId())));
    pumpEvents(400ms);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(DemoWebSocketTest, AChangeOfCashBoxAnswersWithACorrelationIdConfirmedOnTheWebsocket) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const QString box = QString::fromStdString(server->store().cashBoxes.last()["id"].get<std::string>());
    const auto answer = runTask(api().cashbox->changeCashBox(box));
    ASSERT_TRUE(answer.message.has_value());
    const auto confirmed = answerTo(*answer.message);
    ASSERT_TRUE(confirmed.isSuccess());
    EXPECT_EQ(confirmed.data.data->value("cashbox_id", ""), box.toStdString());
    EXPECT_EQ(runTask(api().users->getUserSelf()).currentCashboxId, box);
}

TEST_F(DemoWebSocketTest, AJoinedDeviceIsListedUnderTheNumberItsSignInGaveItOnceAndLeavesAgain) {
    const auto login = signIn(QStringLiteral("998901112233"), QStringLiteral("demo1234"));
    ASSERT_TRUE(login.data && login.data->deviceId);
    const qint64 device = *login.data->deviceId;
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const QString box = firstBoxId();
    const auto opened = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(box))).message);
    ASSERT_TRUE(opened.isSuccess());
    const QString historyId = QString::fromStdString(opened.data.data->value("id", ""));

    auto joinOrLeave = [&](bool leave) {
        Json body = {{"device_name", nullptr}, {"cashbox_id", box.toStdString()}, {"is_closable", leave}};
        return answerTo(*runTask(api().cashbox->joinCashboxShift(body)).message);
    };
    auto devicesOf = [&] { return runTask(api().cashbox->getHistoryDevices(historyId, device)); };
    ASSERT_TRUE(joinOrLeave(false).isSuccess());
    ASSERT_TRUE(joinOrLeave(false).isSuccess());  // a second join replaces the first
    auto devices = devicesOf();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first().deviceId, device);
    EXPECT_EQ(devices.first().isClosable, false);

    // After a refresh of the token the device is still the same one.
    demoCall("POST", QStringLiteral("/demo/tokens/expire"));
    ASSERT_TRUE(joinOrLeave(false).isSuccess());
    devices = devicesOf();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first().deviceId, device);

    // Joining the shift of another box moves the device there.
    const QString other = QString::fromStdString(server->store().cashBoxes[1]["id"].get<std::string>());
    const auto otherOpened = answerTo(*runTask(api().cashbox->cashBoxAction(openShift(other))).message);
    ASSERT_TRUE(otherOpened.isSuccess());
    Json there = {{"device_name", nullptr}, {"cashbox_id", other.toStdString()}, {"is_closable", false}};
    ASSERT_TRUE(answerTo(*runTask(api().cashbox->joinCashboxShift(there)).message).isSuccess());
    EXPECT_TRUE(devicesOf().isEmpty());
    const QString otherHistory = QString::fromStdString(otherOpened.data.data->value("id", ""));
    EXPECT_EQ(runTask(api().cashbox->getHistoryDevices(otherHistory, device)).size(), 1);

    ASSERT_TRUE(joinOrLeave(false).isSuccess());
    ASSERT_TRUE(joinOrLeave(true).isSuccess());
    EXPECT_TRUE(devicesOf().isEmpty());
    EXPECT_TRUE(runTask(api().cashbox->getHistoryDevices(otherHistory, device)).isEmpty());
}

TEST_F(DemoWebSocketTest, ADebtEditIsConfirmedOnTheWebsocketAndARefusedOneChangesNothing) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    const auto debt = runTask(api().debts->getDebts(100, 1)).data.first();
    const double amount = debt.amount->toDouble();
    api::debts::PaymentForDebtRequest pay;
    pay.amount = Number(amount / 2);
    pay.payments = {api::debts::DebtPaymentDto{Number(amount / 2), QStringLiteral("cash-type")}};
    runTask(api().debts->makePaymentForDebt(*debt.id, pay));
    const auto paid = runTask(api().debts->getDebtDetails(*debt.id));
    ASSERT_EQ(paid.transactions.size(), 1);
    const auto& tx = paid.transactions.first();
    ASSERT_EQ(tx.payments.size(), 1);

    auto edit = [&](std::optional<double> newAmount, QString txId, double paymentAmount) {
        api::debts::UpdateClientDebtRequest r;
        if (newAmount) r.amount = Number(*newAmount);
        r.comment = QStringLiteral("pays on Friday");
        r.repaymentDate = QStringLiteral("2030-01-31");
        api::debts::UpdatedPaymentDto p;
        p.id = tx.payments.first().id;
        p.amount = Number(paymentAmount);
        p.companyPaymentTypeId = QStringLiteral("card-type");
        api::debts::UpdatedTransactionDto t;
        t.transactionId = txId;
        t.payments = {p};
        r.transactions = QList<api::debts::UpdatedTransactionDto>{t};
        return answerTo(*runTask(api().debts->updateDebt(*debt.id, r)).message);
    };

    // The repayment is lowered to a quarter: the debt's paid amount follows.
    const auto done = edit(amount, *tx.id, amount / 4);
    ASSERT_TRUE(done.isSuccess());
    EXPECT_EQ(done.data.data->value("comment", ""), "pays on Friday");
    auto now = runTask(api().debts->getDebtDetails(*debt.id));
    EXPECT_EQ(now.paidAmount->toDouble(), amount / 4);
    EXPECT_EQ(now.repaymentDate, QStringLiteral("2030-01-31"));
    EXPECT_EQ(now.transactions.first().amount->toDouble(), amount / 4);

    // Below what is paid, or naming a transaction the debt does not have: refused on the
    // websocket with a message, and nothing of the edit is kept.
    struct Refusal {
        std::optional<double> amount;
        QString transaction;
        const char* message;
    } refusals[] = {{amount / 8, *tx.id, "The debt cannot be less than what is paid"},
                    {amount, QStringLiteral("no-such-transaction"), "Debt transaction not found"}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        const auto refused = edit(r.amount, r.transaction, amount / 2);
        EXPECT_FALSE(refused.isSuccess());
        ASSERT_TRUE(refused.data.error.has_value());
        EXPECT_EQ(refused.data.error->value("message", ""), r.message);
        const auto kept = runTask(api().debts->getDebtDetails(*debt.id));
        EXPECT_EQ(kept.amount->toDouble(), amount);
        EXPECT_EQ(kept.paidAmount->toDouble(), amount / 4);
    }
}

TEST_F(DemoWebSocketTest, AnOrderEditIsConfirmedOnTheWebsocketAndShowsUpInTheNextSearch) {
    signInAsAdmin();
    connectSocket();
    ASSERT_TRUE(runTask(rpc->awaitTransport()));
    runTask(api().orders->orderOffline(QStringLiteral("HTTP"), uploadableOrder(QStringLiteral("edit-1"), 0)));
    const QString customer = QString::fromStdString(server->store().customers.first()["id"].get<std::string>());
    const QString card = QString::fromStdString(server->store().paymentTypes[1]["id"].get<std::string>());
    const QString seller = server->store().users[1].id;

    api::orders::EditOrderPaymentsDto pay;
    pay.companyPaymentTypeId = card;
    pay.id = QStringLiteral("p-new");
    pay.isGiftCard = false;
    pay.paidAmount = 900.0;
    pay.returnedAmount = 0.0;
    api::orders::EditOrderRequest edit;
    edit.comment = QStringLiteral("paid by card after all");
    edit.customerId = customer;
    edit.sellers = QList<QString>{seller};
    edit.orderPayments = {pay};
    edit.lastUpdate = QString();
    const auto accepted = runTask(api().orders->editOrder(QStringLiteral("edit-1"), edit.toJson()));
    ASSERT_TRUE(answerTo(*accepted.message).isSuccess());

    const auto page = runTask(api().orders->searchOrders(server->store().companyId, 1, 100, QStringLiteral("2024-05-02"),
                                                         QStringLiteral("2024-05-02"), std::nullopt, QStringLiteral("true")));
    ASSERT_TRUE(page.ordersSortedByDateList && !page.ordersSortedByDateList->isEmpty());
    const auto& order = page.ordersSortedByDateList->first().orders->first();
    ASSERT_TRUE(order.orderDetail.has_value());
    const auto& detail = *order.orderDetail;
    EXPECT_EQ(detail.comment, QStringLiteral("paid by card after all"));
    EXPECT_EQ(detail.customerId, customer);
    ASSERT_TRUE(detail.orderPayments && detail.orderPayments->size() == 1);
    EXPECT_EQ(detail.orderPayments->first().companyPaymentTypeId, card);
    EXPECT_EQ(detail.orderPayments->first().paidAmount->toDouble(), 900.0);
    ASSERT_TRUE(detail.orderItems && detail.orderItems->first().sellers && detail.orderItems->first().sellers->size() == 1);
    EXPECT_EQ(detail.orderItems->first().sellers->first().sellerId, seller);
}

}  // namespace
}  // namespace tovix::test
