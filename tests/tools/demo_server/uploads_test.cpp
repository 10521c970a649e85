/*
 * Sends requests to a running demo server and checks that what one request writes is seen by later
 * reads. Requests go out as raw calls through sendApi or through the typed clients of api(), and
 * results are compared with the answer, with state() or directly with the server's own store.
 * Orders are built from seeded records by offlineOrder and posted one at a time by upload, which
 * hands back that order's verdict. The seed has orders, debts and stock of its own, so the tests
 * take a baseline first and check differences, and some assert that the seed still holds the
 * record they need. The two tests that talk just to the fiscal service do not sign in.
 */
#include "demo_fixture.h"

#include "core/network/epos/epos_clients.h"

namespace tovix::test {
namespace {

// Adds order building, upload and stock lookup to the server fixture. The helpers agree on product
// 3 and the first cash box, so a change of either here must be followed in the tests that measure
// stock.
class DemoUploadsTest : public DemoServerTest {
protected:
    // The default is the first cash box, the same one offlineOrder sells from, so the id can also
    // be used to find the shift that such an order belongs to.
    QString boxId(int i = 0) { return QString::fromStdString(server->store().cashBoxes[i]["id"].get<std::string>()); }
    // Returns a copy of the stored record. A copy kept from before an upload does not show the
    // stock after it, which is why tests call this again for each comparison.
    Json product(int i) { return server->store().products[i]; }
    // Searches the product's per-shop entries for the shop's total. Comparisons of the result are
    // exact, which suits the whole quantities used here.
    double stockOf(const Json& p, const std::string& shop) {
        for (const auto& st : p["shop_measurement_values"]) {
            if (st["shop_id"] == shop) return st["total_measurement_value"].get<double>();
        }
        // The marker for a shop without an entry. It cannot pass for a correct movement: with -1
        // both before and after, a check for before - 2 would expect -3 and fail.
        return -1;
    }
    // Builds a fully paid sale of one line. The line total, the payment and the order total are
    // each price times quantity, so at a price of 9000 and a quantity of 2 all three are 18000.
    // Tests change the returned object for their own case, for example by emptying the payments to
    // make the order unpaid.
    Json offlineOrder(const QString& id, double quantity) {
        // Stock checks after an upload read product(3), so this index and theirs must stay the
        // same. The refusal test also relies on it not being product 0.
        const Json p = product(3);
        // The order takes both its cash box and its shop from this record, so the stock moves in
        // the shop that tests look up through cashBoxes.first().
        const Json& box = server->store().cashBoxes.first();
        // clang-format off
        Json item = {{"id", (id + "-1").toStdString()}, {"product_id", p["id"]}, {"name", p["name"]}, {"barcode", p["barcode"]},
                     {"price", p["retail_price"]}, {"total_price", p["retail_price"].get<double>() * quantity}, {"measurement_value", quantity}};
        // clang-format on
        Json pay = {{"company_payment_type_id", server->store().paymentTypes.first()["id"]}, {"paid_amount", p["retail_price"].get<double>() * quantity}};
        // clang-format off
        return {{"order_id", id.toStdString()}, {"order_number", "D1-7"}, {"order_type", "sale"}, {"created_at", "2024-05-02 10:00:00"},
                {"customer_id", nullptr}, {"cashbox_id", box["id"]}, {"shop_id", box["shop_id"]},
                {"user_id", server->store().users.first().id.toStdString()}, {"order_items", Json::array({item})},
                {"order_payments", Json::array({pay})}, {"total_price", p["retail_price"].get<double>() * quantity},
                {"sold_at", "2024-05-02 10:00:00"}};
        // clang-format on
    }
    // Posts a batch of one order and returns the verdict on it. A refused order is reported inside
    // the body, as type "fail" with entries in "Errors", so callers look there and not at an HTTP
    // status.
    Json upload(const Json& order) {
        const auto answer = runTask(sendApi("POST", "v2/order-offline?Tovix-Response-Channel=HTTP",
                                            {{"orders", Json::array({order})}, {"mac_address", "1"}}));
        return Json::parse(answer.body.toStdString())["data"]["orders"][0];
    }
};

TEST_F(DemoUploadsTest, AnUploadedOrderShowsUpInTheStateInSearchesAndInTheStock) {
    signInAsAdmin();
    const std::string shop = server->store().cashBoxes.first()["shop_id"];
    // Taken before the upload, since the seeded stock is whatever the store starts with.
    const double before = stockOf(product(3), shop);
    const int seededOrders = state()["counts"]["orders"].get<int>();

    const Json verdict = upload(offlineOrder(QStringLiteral("order-a"), 2));
    EXPECT_EQ(verdict["type"], "success");
    // An empty list tells a first acceptance from a repeat, which carries an entry with code 20029
    // in the next test.
    EXPECT_TRUE(verdict["Errors"].empty());
    EXPECT_EQ(verdict["order_id"], "order-a");

    const Json s = state();
    // Seeded orders are not in this list, so one upload makes its size exactly 1, while the
    // "orders" count below includes the seed. The assertion stops the test before the next line
    // indexes an empty list.
    ASSERT_EQ(s["uploaded_orders"].size(), 1);
    EXPECT_EQ(s["uploaded_orders"][0]["order_id"], "order-a");
    EXPECT_EQ(s["counts"]["orders"], seededOrders + 1);
    EXPECT_EQ(stockOf(product(3), shop), before - 2);

    // The range is the single day that offlineOrder writes as its creation and sale date. A count
    // of 1 therefore also needs the seed to have no order on that day.
    const auto page = Json::parse(runTask(sendApi("GET", "v3/order-search?company_id=x&page=1&limit=100&start_date=2024-05-02&end_date=2024-05-02&with_deleted=true")).body.toStdString());
    ASSERT_EQ(page["count"], 1);
    EXPECT_EQ(page["orders_sorted_by_date_list"][0]["orders"][0]["id"], "order-a");
    EXPECT_EQ(page["orders_sorted_by_date_list"][0]["orders"][0]["order_detail"]["order_items"][0]["measurement_value"], 2);
}

TEST_F(DemoUploadsTest, TheSameOrderTwiceIsAcceptedOnceAndAClosedShiftRefusesIt) {
    signInAsAdmin();
    upload(offlineOrder(QStringLiteral("order-b"), 1));
    const Json again = upload(offlineOrder(QStringLiteral("order-b"), 1));
    // The repeat is recognised by the order id, and its verdict names the reason in "Errors". The
    // uploaded count below stays at 1.
    ASSERT_EQ(again["Errors"].size(), 1);
    EXPECT_EQ(again["Errors"][0]["error_code"], 20029);
    EXPECT_EQ(state()["counts"]["uploaded_orders"], 1);

    // A shift opened and closed: an order of that shift is refused for good.
    auto& shift = server->store().shifts[boxId()];
    // The shift is written straight into the store under the id of the box the order is sold from.
    // The history id has to equal the one put on the order below, because that is what ties the
    // order to this closed shift.
    shift.historyId = QStringLiteral("h-closed");
    shift.actionType = QStringLiteral("close");
    Json late = offlineOrder(QStringLiteral("order-c"), 1);
    // offlineOrder sets no shift, so the earlier uploads of this test are not bound to one. Adding
    // the id makes this order belong to the closed shift.
    late["cashbox_history_id"] = "h-closed";
    const Json refused = upload(late);
    EXPECT_EQ(refused["type"], "fail");
    EXPECT_EQ(refused["Errors"][0]["error_code"], 20048);
    // Still just order-b: the refused order is not kept.
    EXPECT_EQ(state()["counts"]["uploaded_orders"], 1);
}

// A fiscalised sale stays fiscalised on the service whichever comes first, its fiscal log or the
// order being kept (a refused sale sent again after its receipt was signed).
TEST_F(DemoUploadsTest, AnOrderCountsTheFiscalLogsSentForIt) {
    signInAsAdmin();
    // Posts one fiscal log for the order and returns the HTTP status, so a caller can assert that
    // the log was taken even when the order is not there yet.
    const auto sendLog = [&](const char* orderId) {
        return runTask(sendApi("POST", "v1/order/add-e-pos-log", {{"order_id", orderId}, {"fiscal_sign", "F-1"}})).statusCode;
    };
    // Reads the log count from the stored order. The two negative results keep failures apart: -1
    // means the order is held without the field, -2 means no order has that id, and 0 is a real
    // count of no logs.
    const auto eposOf = [&](const QString& id) {
        for (const auto& o : server->store().orders)
            if (o.value("id", "") == id.toStdString()) return o.value("epos_log_qty", -1);
        return -2;
    };
    // Sent while the store has no such order. The log has to be accepted and remembered, so that
    // the upload on the next line starts with a count of 1.
    ASSERT_EQ(sendLog("order-before"), 200);
    upload(offlineOrder(QStringLiteral("order-before"), 1));
    upload(offlineOrder(QStringLiteral("order-after"), 1));
    // The control case: logs sent for the other two orders must not be counted here.
    upload(offlineOrder(QStringLiteral("order-none"), 1));
    ASSERT_EQ(sendLog("order-after"), 200);
    EXPECT_EQ(eposOf(QStringLiteral("order-before")), 1) << "the log came before the order was kept";
    EXPECT_EQ(eposOf(QStringLiteral("order-after")), 1) << "the log came after";
    EXPECT_EQ(eposOf(QStringLiteral("order-none")), 0) << "no log, no fiscal receipt";
}

// The payment step registers the open order before its QR payment's precheck; the paid copy that
// follows (or a registration after a change of the lines) replaces the unpaid one, and the
// stock moves once for the lines finally sold.
TEST_F(DemoUploadsTest, AnUnpaidRegistrationIsReplacedByItsPaidCopy) {
    signInAsAdmin();
    const std::string shop = server->store().cashBoxes.first()["shop_id"];
    // The stock checks of this test are all relative to this one value. For order-qr they run
    // through quantities 1, 3 and 2, ending at before - 2; order-qr2 then takes it to before - 3,
    // back to before - 2 and again to before - 3.
    const double before = stockOf(product(3), shop);
    const int seededOrders = state()["counts"]["orders"].get<int>();

    Json registration = offlineOrder(QStringLiteral("order-qr"), 1);
    // The empty payment list is what marks the order as an unpaid registration, which may be
    // replaced later under the same id.
    registration["order_payments"] = Json::array();
    EXPECT_EQ(upload(registration)["type"], "success");
    registration["order_items"][0]["measurement_value"] = 3;
    EXPECT_TRUE(upload(registration)["Errors"].empty()) << "registered again after the lines changed";
    // The second registration replaces the first, so the stock is down by 3 and not by 1 + 3 = 4.
    EXPECT_EQ(stockOf(product(3), shop), before - 3);

    const Json paid = upload(offlineOrder(QStringLiteral("order-qr"), 2));
    EXPECT_EQ(paid["type"], "success");
    EXPECT_TRUE(paid["Errors"].empty()) << paid.dump();
    ASSERT_EQ(paid["order_payments"].size(), 1);
    // The 3 units of the registration come back and the 2 that were sold go out. Adding the copies
    // up would give before - 5.
    EXPECT_EQ(stockOf(product(3), shop), before - 2);
    const Json s = state();
    EXPECT_EQ(s["counts"]["orders"], seededOrders + 1) << "one server order";
    // Three uploads reached the server; it holds one copy of the order, the paid one.
    EXPECT_EQ(s["upload_counts"]["orders"]["order-qr"], 3);
    ASSERT_EQ(s["uploaded_orders"].size(), 1);
    EXPECT_EQ(s["uploaded_orders"][0]["order_payments"].size(), 1);
    // Points into the store's own list, so it is used before the next upload, which may change
    // that list.
    const Json* held = nullptr;
    for (const auto& o : server->store().orders) {
        if (o["id"] == "order-qr") held = &o;
    }
    ASSERT_NE(held, nullptr);
    EXPECT_EQ((*held)["order_detail"]["order_payments"].size(), 1);
    EXPECT_EQ((*held)["order_detail"]["order_items"][0]["measurement_value"], 2);

    // Once paid, the order is the server's: a copy sent again is already there.
    const Json again = upload(offlineOrder(QStringLiteral("order-qr"), 2));
    ASSERT_EQ(again["Errors"].size(), 1);
    EXPECT_EQ(again["Errors"][0]["error_code"], 20029);
    // The refused repeat of a paid order moves no stock, unlike a repeated registration.
    EXPECT_EQ(stockOf(product(3), shop), before - 2);

    // A registration withdrawn (its invoice left unpaid) gave its goods back when it was deleted;
    // the sale then paid otherwise takes them once.
    Json withdrawn = offlineOrder(QStringLiteral("order-qr2"), 1);
    // Starts from before - 2, where order-qr left the stock, so one unit more makes before - 3.
    withdrawn["order_payments"] = Json::array();
    EXPECT_EQ(upload(withdrawn)["type"], "success");
    EXPECT_EQ(stockOf(product(3), shop), before - 3);
    // Deleting the unpaid order returns its unit and frees its id: the cash sale below uses the
    // same id and is accepted without the 20029 of a repeat.
    runTask(sendApi("DELETE", QStringLiteral("v2/order/order-qr2")));
    EXPECT_EQ(stockOf(product(3), shop), before - 2);
    const Json paidInCash = upload(offlineOrder(QStringLiteral("order-qr2"), 1));
    EXPECT_TRUE(paidInCash["Errors"].empty()) << paidInCash.dump();
    EXPECT_EQ(stockOf(product(3), shop), before - 3);
}

TEST_F(DemoUploadsTest, TwoDesksSeeEachOthersCustomersAndPhoneConflictsAreRefused) {
    signInAsAdmin();
    api::customers::CreateCustomerRequest c;
    c.id = QStringLiteral("cust-new");
    c.firstName = QStringLiteral("Laylo");
    c.lastName = QStringLiteral("Nurmatova");
    c.phoneNumbers = QList<QString>{QStringLiteral("998977777777")};
    api::customers::CreateOfflineCustomersRequest batch;
    batch.customers = {c};
    const auto created = runTask(api().customers->createOfflineCustomers("HTTP", batch));
    // The size is asserted first because the next lines take the first element.
    ASSERT_EQ(created.data->customers->size(), 1);
    EXPECT_EQ(created.data->customers->first().status, api::customers::OfflineCustomerStatus::created);
    EXPECT_TRUE(created.data->customers->first().externalId.has_value());

    // The second desk reads the changes after its cursor and finds the new customer.
    const auto changes = runTask(api().customers->getCustomerChanges(1000, QStringLiteral("2024-02-01 12:00:00"), QStringLiteral("~"), true));
    // Exactly one change also shows that the seeded customers do not come after the cursor.
    ASSERT_EQ(changes.customers.size(), 1);
    EXPECT_EQ(changes.customers.first().id, QStringLiteral("cust-new"));

    // The same phone under another id is refused with the holder.
    c.id = QStringLiteral("cust-other");
    // The batch holds its own copy of the customer, so changing c.id alone would send the old id
    // again. The list has to be assigned anew.
    batch.customers = {c};
    const auto refused = runTask(api().customers->createOfflineCustomers("HTTP", batch));
    const auto& verdict = refused.data->customers->first();
    EXPECT_EQ(verdict.status, api::customers::OfflineCustomerStatus::failed);
    // Both optionals, the error here and its data below, are asserted before they are read, so a
    // missing one ends the test instead of being dereferenced.
    ASSERT_TRUE(verdict.error.has_value());
    EXPECT_EQ(verdict.error->errorCode, 2004);
    ASSERT_TRUE(verdict.error->data.has_value());
    // The refusal names the customer who already has the phone, by the id given in the first
    // batch.
    EXPECT_EQ(verdict.error->data->first().id, QStringLiteral("cust-new"));
}

// An edit of an overdue debt's comment leaves it overdue; a due date moved past today makes it
// open again.
TEST_F(DemoUploadsTest, AnEditKeepsAnOverdueDebtOverdueUntilItsDueDateMoves) {
    signInAsAdmin();
    QString id;
    // Takes its debt from the seed, and the last match is kept when there are several. The
    // assertion after the loop makes a seed without an overdue debt a plain failure.
    for (const auto& d : server->store().debts) {
        if (d["status"] == "overdue") id = QString::fromStdString(d["id"].get<std::string>());
    }
    ASSERT_FALSE(id.isEmpty());
    // Reads the store again on each call, so it sees the effect of the request just sent. An empty
    // result means the debt is gone. Within this test the lambda hides the statusOf that other
    // tests apply to failureOf.
    const auto statusOf = [&] {
        for (const auto& d : server->store().debts) {
            if (d["id"] == id.toStdString()) return QString::fromStdString(d["status"].get<std::string>());
        }
        return QString();
    };
    // Sends the comment alone. The fields left out, the due date among them, must not be taken as
    // changed, or the status could move.
    runTask(sendApi("PUT", QStringLiteral("v1/debt/") + id, {{"comment", "Вернуть в пятницу"}}));
    EXPECT_EQ(statusOf(), QStringLiteral("overdue"));
    // A date far ahead keeps this past today whenever the test is run.
    runTask(sendApi("PUT", QStringLiteral("v1/debt/") + id, {{"repayment_date", "2099-01-01"}}));
    EXPECT_EQ(statusOf(), QStringLiteral("unpaid"));
}

TEST_F(DemoUploadsTest, ADebtIsPaidInPartsAndCannotBeOverpaid) {
    signInAsAdmin();
    const auto debts = runTask(api().debts->getDebts(100, 1));
    // An open debt: the seed also holds partly and fully paid ones.
    const auto open = std::find_if(debts.data.begin(), debts.data.end(),
                                   [](const api::debts::ClientDebtItemDto& d) { return d.paidAmount && d.paidAmount->toDouble() == 0; });
    // find_if returns end() when no debt has a paid amount of exactly 0, and dereferencing that
    // would be undefined.
    ASSERT_NE(open, debts.data.end());
    const auto& debt = *open;
    const double amount = debt.amount->toDouble();

    api::debts::PaymentForDebtRequest pay;
    // With a debt of 10000 the steps are: 5000 is paid and 5000 left, a request for 10000 is
    // refused with 422, and another 5000 closes the debt.
    pay.amount = Number(amount / 2);
    pay.payments = {api::debts::DebtPaymentDto{Number(amount / 2), QStringLiteral("cash-type")}};
    runTask(api().debts->makePaymentForDebt(*debt.id, pay));
    const auto half = runTask(api().debts->getDebtDetails(*debt.id));
    EXPECT_EQ(half.paidAmount->toDouble(), amount / 2);
    EXPECT_EQ(half.transactions.size(), 1);

    pay.amount = Number(amount);  // more than what is left
    // The refusal reaches the client as a failed task, so it is run through failureOf. runTask is
    // kept for the calls that are expected to succeed.
    EXPECT_EQ(statusOf(failureOf(api().debts->makePaymentForDebt(*debt.id, pay))), 422);

    // Set back to the half after the refused attempt. That it is now accepted and closes the debt
    // shows that the refused payment left the remainder alone.
    pay.amount = Number(amount / 2);
    runTask(api().debts->makePaymentForDebt(*debt.id, pay));
    EXPECT_EQ(runTask(api().debts->getDebtDetails(*debt.id)).status, QStringLiteral("fully_paid"));
    const auto summary = runTask(api().debts->getCustomerDebtStatus(*debt.customer->id));
    // The count covers the customer and not just this debt, so the debt found above must be its
    // customer's only unpaid one in the seed.
    EXPECT_EQ(summary.totalUnpaidDebtsCount, 0);
}

// A repayment in cash and by card keeps both payment types by name and gets a number, and the
// customers' own debt figures, the debtors' list and the summaries are the debts' remainders.
TEST_F(DemoUploadsTest, RepaymentsKeepTheirTypesAndTheCustomersOweWhatTheirDebtsLeave) {
    signInAsAdmin();
    const auto& types = server->store().paymentTypes;
    // Two types are needed because the repayment below is split between the first and the second.
    ASSERT_GE(types.size(), 2);
    const QString cash = demo::textOf(types[0], "id"), card = demo::textOf(types[1], "id");
    const auto debts = runTask(api().debts->getDebts(100, 1));
    const auto open = std::find_if(debts.data.begin(), debts.data.end(),
                                   [](const api::debts::ClientDebtItemDto& d) { return d.paidAmount && d.paidAmount->toDouble() == 0; });
    ASSERT_NE(open, debts.data.end());
    api::debts::PaymentForDebtRequest pay;
    pay.amount = Number(3000);
    // The parts add up to the amount: 2000 + 1000 = 3000. Each part gives its payment type by id
    // alone, so the names checked below have to come from the server's own list.
    pay.payments = {api::debts::DebtPaymentDto{Number(2000), cash}, api::debts::DebtPaymentDto{Number(1000), card}};
    runTask(api().debts->makePaymentForDebt(*open->id, pay));
    const auto paid = runTask(api().debts->getDebtDetails(*open->id));
    ASSERT_EQ(paid.transactions.size(), 1);
    const auto& made = paid.transactions.front();
    EXPECT_FALSE(made.externalId.value_or(QString()).isEmpty());
    ASSERT_EQ(made.payments.size(), 2);
    // The parts are expected in the order they were sent, cash first and card second.
    EXPECT_EQ(made.payments[0].paymentType->name, demo::textOf(types[0], "name"));
    EXPECT_EQ(made.payments[1].paymentType->name, demo::textOf(types[1], "name"));
    EXPECT_EQ(made.payments[1].paymentType->id, card);

    // What each customer owes, from the debts themselves.
    QHash<QString, double> left;
    // Read again after the repayment, so the remainders below already include the 3000 just paid.
    const auto all = runTask(api().debts->getDebts(100, 1));
    for (const auto& d : all.data) {
        for (const auto& t : d.transactions) EXPECT_FALSE(t.externalId.value_or(QString()).isEmpty()) << "every repayment has its number";
        // Sums the remainders per customer. A debt of 10000 with 3000 paid adds 7000, a fully paid
        // one adds 0, and several debts of one customer share an entry.
        left[d.customer->id.value_or(QString())] += d.amount->toDouble() - d.paidAmount->toDouble();
    }
    int owing = 0;
    // Goes through customers without debts as well. For them left.value(id) gives 0, so their
    // stored debt figure has to be 0 too.
    for (const auto& cu : server->store().customers) {
        const QString id = demo::textOf(cu, "id");
        EXPECT_DOUBLE_EQ(cu["debt_amount"].get<double>(), left.value(id)) << id.toStdString();
        if (left.value(id) > 0) {
            // Counts customers and not debts, because the debtors' list checked below has one
            // entry for each customer who owes.
            ++owing;
            EXPECT_DOUBLE_EQ(runTask(api().debts->getCustomerDebtStatus(id)).totalActiveDebtAmount->toDouble(), left.value(id));
        }
    }
    const auto debtors = runTask(api().debts->getCustomersWithDebtList(1, std::nullopt));
    EXPECT_EQ(debtors.count->toDouble(), owing);
    // Without this, a seed in which nobody owes would pass the loop with the summaries never
    // compared.
    EXPECT_GE(owing, 1);
}

// The debts list names each debt's customer and seller and gives it a number: the seeded ones
// and the one a sale on account makes, whose customer and seller the upload gives by id only.
TEST_F(DemoUploadsTest, EveryDebtCarriesItsNumberAndNamesItsCustomerAndSeller) {
    signInAsAdmin();
    const Json& customer = server->store().customers[6];
    const demo::DemoUser& seller = server->store().users.first();
    Json sale = offlineOrder(QStringLiteral("order-debt"), 1);
    // offlineOrder leaves the customer null, and a debt needs someone to owe it.
    sale["customer_id"] = customer["id"];
    // The debt travels inside the order and has its own id, by which it is fetched again below.
    sale["debt"] = {{"id", "debt-of-sale"}, {"amount", 1000}, {"comment", "On account"}, {"repayment_date", "2030-01-01"}};
    ASSERT_EQ(upload(sale)["type"], "success");

    const auto debts = runTask(api().debts->getDebts(100, 1));
    // The debt made by the sale plus at least two from the seed, so the loop really covers both
    // kinds.
    ASSERT_GE(debts.data.size(), 3);
    QSet<QString> numbers;
    for (const auto& d : debts.data) {
        // Adds the debt's id to any failure in this pass of the loop; otherwise the message would
        // not tell which debt it was.
        SCOPED_TRACE(d.id.value_or(QString()).toStdString());
        ASSERT_TRUE(d.customer && d.createdBy);
        EXPECT_FALSE(d.customer->name.value_or(QString()).isEmpty());
        EXPECT_FALSE(d.createdBy->name.value_or(QString()).isEmpty());
        EXPECT_FALSE(d.externalId.value_or(QString()).isEmpty());
        numbers.insert(d.externalId.value_or(QString()));
    }
    // A set drops duplicates, so the sizes agree only if no two debts share a number.
    EXPECT_EQ(numbers.size(), debts.data.size()) << "a number a debt";
    const auto made = runTask(api().debts->getDebtDetails(QStringLiteral("debt-of-sale")));
    const QString first = QString::fromStdString(customer["first_name"].get<std::string>());
    const QString last = QString::fromStdString(customer["last_name"].get<std::string>());
    // The full name is the first name, one space and the last name. The sale did not send it, so
    // it must have been looked up from the customer record.
    EXPECT_EQ(made.customer->name, first + QLatin1Char(' ') + last);
    EXPECT_EQ(made.customer->firstName, first);
    const QString sellerName = QString::fromStdString(seller.record["first_name"].get<std::string>()) + QLatin1Char(' ') +
                               QString::fromStdString(seller.record["last_name"].get<std::string>());
    EXPECT_EQ(made.createdBy->id, seller.id);
    EXPECT_EQ(made.createdBy->name, sellerName);
}

TEST_F(DemoUploadsTest, TheFiscalServiceSignsASaleAndRefusesWhatItCannotSign) {
    // Uses a client made for the fiscal service, separate from the api() clients, which is why no
    // sign-in comes before it.
    auto client = std::make_shared<net::EposTransactionsApiClient>(fx->factory->createEpos(), *fx->urls);
    net::EposTransactionRequest sale;
    sale.externalID = QStringLiteral("order-f");
    sale.method = QStringLiteral("sale");
    sale.companyName = QStringLiteral("demo");
    net::ItemDto item;
    item.price = 1500000;
    item.barcode = QStringLiteral("4780000000015");
    item.amount = 1000;
    item.name = QStringLiteral("Сок");
    sale.params.items = {item};
    // Equals the price of the single line, so nothing is left uncovered. The refusals below are
    // made by breaking this balance or by removing something the request needs.
    sale.params.receivedCash = 1500000;
    sale.params.paycheckNumber = QStringLiteral("D1-1");
    // The trailing underscore is needed because signed is a C++ keyword.
    const auto signed_ = runTask(client->sendTransaction(sale));
    EXPECT_EQ(signed_.error, false);
    ASSERT_TRUE(signed_.info.has_value());
    EXPECT_FALSE(signed_.info->fiscalSign.value_or(QString()).isEmpty());
    // The sequence starts at 1, so this has to be the first receipt the server signs in this test.
    EXPECT_EQ(signed_.info->receiptSeq, QStringLiteral("1"));
    EXPECT_TRUE(signed_.info->qrCodeURL.value_or(QString()).startsWith(QStringLiteral("https://")));
    EXPECT_EQ(state()["fiscal_transactions"][0]["externalID"], "order-f");
    // The fiscal service runs on a till in the shop's zone (+05:00): its stamp, in the QR too, is
    // the shop's wall clock the receipt prints, whatever the machine's zone.
    const QString stamp = signed_.info->dateTime.value_or(QString());
    EXPECT_TRUE(signed_.info->qrCodeURL.value_or(QString()).contains(QStringLiteral("&c=") + stamp)) << stamp.toStdString();
    // fromString yields the digits as local time. Setting the offset afterwards keeps the digits
    // and changes only the zone: 20240502100000 stays 10:00 and becomes 10:00+05:00, which is
    // 05:00 UTC. Converting the zone instead would shift the clock and break the comparison.
    QDateTime stamped = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    stamped.setOffsetFromUtc(5 * 3600);
    // Allows two minutes either way between signing and this check, so a slow run does not fail
    // it.
    EXPECT_LT(std::abs(stamped.secsTo(QDateTime::currentDateTimeUtc())), 120) << stamp.toStdString();

    // A part on credit: the lines carry it as "other" and only the rest is received.
    net::EposTransactionRequest onCredit = sale;
    onCredit.externalID = QStringLiteral("order-debt");
    // Of 1500000, 1000000 is on credit, which leaves 500000 to be received: 300000 in cash and
    // 200000 by card. This is done on a copy, so sale stays a plain cash sale for the cases below.
    onCredit.params.items[0].other = 1000000;
    onCredit.params.receivedCash = 300000;
    onCredit.params.receivedCard = 200000;
    const auto signedOnCredit = runTask(client->sendTransaction(onCredit));
    EXPECT_EQ(signedOnCredit.error, false) << signedOnCredit.message.value_or(QString()).toStdString();

    // Pairs a description, shown when a check fails, with a function that spoils one valid
    // request.
    struct Case {
        const char* what;
        std::function<void(net::EposTransactionRequest&)> change;
    };
    const Case refusals[] = {
        {"too little received", [](net::EposTransactionRequest& r) { r.params.receivedCash = 100; }},
        {"too little beside the part on credit", [](net::EposTransactionRequest& r) {
             // 1500000 less 1000000 on credit leaves 500000, so 400000 is short by 100000. This
             // shows that the credit part lowers what must be received but does not remove the
             // check.
             r.params.items[0].other = 1000000;
             r.params.receivedCash = 400000;
         }},
        {"no items", [](net::EposTransactionRequest& r) { r.params.items.clear(); }},
        {"a refund without the sold receipt", [](net::EposTransactionRequest& r) { r.method = QStringLiteral("refund"); }},
    };
    for (const auto& c : refusals) {
        // Each case starts from a fresh copy of the valid sale, so one change cannot hide or cause
        // the refusal of the next.
        net::EposTransactionRequest r = sale;
        c.change(r);
        const auto answer = runTask(client->sendTransaction(r));
        // The fiscal service refuses inside a normal answer, with error set and a message, so
        // runTask completes here, unlike the 422 for an overpaid debt.
        EXPECT_EQ(answer.error, true) << c.what;
        EXPECT_FALSE(answer.message.value_or(QString()).isEmpty()) << c.what;
    }
    // Opening the fiscal day.
    net::EposCashboxApiClient cashbox(fx->factory->createEpos(), *fx->urls);
    const auto day = runTask(cashbox.openCashbox({{"token", net::eposAccessToken().toStdString()}, {"method", "openZreport"}}));
    EXPECT_EQ(day.error, false);
    EXPECT_GT(day.leftZreportCount.value_or(0), 0);
}

// The fiscal service is not the retail service: a fault on every path of the retail service leaves
// it answering, on the till's port and at the development endpoint alike, and only a fault that
// names its path reaches it.
TEST_F(DemoUploadsTest, TheFiscalServiceAnswersOnItsOwnPortThroughAnOutageOfTheService) {
    // Posts with a bare network manager instead of the application's clients, so a 503 comes back
    // as a plain status that can be compared.
    const auto openDayAt = [this](const QUrl& url) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(request, R"({"token":"t","method":"openZreport"})");
        // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda that
        // returns one. The status and body are read only after this wait, as the reply is
        // asynchronous.
        EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        // The caller owns a reply from QNetworkAccessManager. The body has been copied out by this
        // point.
        reply->deleteLater();
        return std::make_pair(status, body);
    };
    const auto openDay = [&] { return openDayAt(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/send-epos").arg(server->fiscalPort()))); };
    demo::FaultBook::Failure everything;
    everything.path = QStringLiteral("*");
    everything.status = 503;
    // Far more than the calls made here, so the outage is still in force when the fiscal fault is
    // added below.
    everything.remaining = 100;
    server->faults().addFailure(everything);
    const auto [status, body] = openDay();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Json::parse(body.toStdString())["error"], false);
    EXPECT_EQ(openDayAt(QUrl(QStringLiteral("http://127.0.0.1:%1/epos/uzpos").arg(server->port()))).first, 200);

    // A copy keeps the 503 and changes just the path and the count, while the wildcard fault stays
    // active beside it.
    demo::FaultBook::Failure fiscal = everything;
    fiscal.path = QStringLiteral("/v1/send-epos");
    // One use only: the first call below meets the fault and gets 503, and the second gets 200
    // although the wildcard is still there. The order of those two checks matters.
    fiscal.remaining = 1;
    server->faults().addFailure(fiscal);
    EXPECT_EQ(openDay().first, 503);
    EXPECT_EQ(openDay().first, 200);
}

TEST_F(DemoUploadsTest, CreatedProductsAndGoodsReceiptsShowUpInLaterReads) {
    signInAsAdmin();
    const Json body = {{"name", "Айран 1 л"}, {"barcode", "4780099999994"}, {"retail_price", 9000}, {"supply_price", 7000}};
    const Json created = Json::parse(runTask(sendApi("POST", "v2/product?Tovix-Response-Channel=HTTP", body)).body.toStdString());
    // The id given by the server is used below for the receipt and the search, so it must be there
    // and be a string.
    ASSERT_TRUE(created["id"].is_string());
    // The same barcode again is refused.
    EXPECT_EQ(statusOf(failureOf(sendApi("POST", "v2/product?Tovix-Response-Channel=HTTP", body))), 409);

    api::product_import::ProductImportRequest receipt;
    // The receipt and the stock check further down must name the same shop, because stock is kept
    // per shop.
    receipt.shopId = QString::fromStdString(server->store().shops.first()["id"].get<std::string>());
    // Attaches the line to the product created above instead of making a new one. The 12 is the
    // quantity received.
    receipt.products = {api::product_import::ProductImportItemDto::attach(QStringLiteral("line-1"), QString::fromStdString(created["id"]),
                                                                          std::nullopt, std::nullopt, std::nullopt, 12, std::nullopt,
                                                                          std::nullopt, std::nullopt)};
    const auto accepted = runTask(api().productImport->createWithProducts(receipt, "HTTP"));
    ASSERT_TRUE(accepted.data.has_value());
    EXPECT_EQ(accepted.data->products->size(), 1);

    const auto page = Json::parse(runTask(sendApi("POST", "v2/product-search-with-filters", {{"ids", Json::array({created["id"]})}})).body.toStdString());
    ASSERT_EQ(page["products"].size(), 1);
    EXPECT_EQ(page["products"][0]["name"], "Айран 1 л");
    // The product was created without any stock, so the whole 12 comes from the receipt.
    EXPECT_EQ(stockOf(page["products"][0], server->store().shops.first()["id"]), 12);
    const Json s = state();
    EXPECT_EQ(s["uploaded_products"].size(), 1);
    // Arrivals are counted by barcode, including the create refused with 409, while
    // uploaded_products above holds just the one that was accepted.
    EXPECT_EQ(s["upload_counts"]["products"]["4780099999994"], 2) << "both creates reached the server";
    EXPECT_EQ(s["goods_receipts"].size(), 1);
}

// A till killed before the answer sends again: every arrival is counted by kind and id, and a
// receipt line sent twice takes its stock once.
TEST_F(DemoUploadsTest, EveryBackOfficeUploadIsCountedByKindAndIdAndAReceiptSentAgainIsReceivedOnce) {
    signInAsAdmin();
    const std::string shop = server->store().shops.first()["id"];
    const QString productId = QString::fromStdString(product(5)["id"].get<std::string>());
    const double before = stockOf(product(5), shop);
    api::product_import::ProductImportRequest receipt;
    receipt.shopId = QString::fromStdString(shop);
    receipt.products = {api::product_import::ProductImportItemDto::attach(QStringLiteral("line-7"), productId, std::nullopt, std::nullopt,
                                                                          std::nullopt, 4, std::nullopt, std::nullopt, std::nullopt)};
    // Both sends carry the same line id, and the second must also be answered without a line
    // error, so that a till repeating itself sees a success.
    for (int i = 0; i < 2; ++i) {
        const auto answer = runTask(api().productImport->createWithProducts(receipt, "HTTP"));
        ASSERT_TRUE(answer.data.has_value());
        EXPECT_EQ(answer.data->errors.value_or(QList<api::product_import::ProductImportLineErrorDto>{}).size(), 0) << "send " << i;
    }
    // The line is received once: + 4 and not + 8.
    EXPECT_EQ(stockOf(product(5), shop), before + 4);

    const auto batch = offlineCustomer(QStringLiteral("cust-twice"), QStringLiteral("Aziza"), QStringLiteral("998977700011"));
    runTask(api().customers->createOfflineCustomers("HTTP", batch));
    runTask(api().customers->createOfflineCustomers("HTTP", batch));
    const auto debts = runTask(api().debts->getDebts(100, 1));
    ASSERT_FALSE(debts.data.isEmpty());
    api::debts::PaymentForDebtRequest pay;
    pay.amount = Number(1);
    pay.payments = {api::debts::DebtPaymentDto{Number(1), QStringLiteral("cash-type")}};
    // Repayments are counted under the id of the debt they pay, so this id is kept for the lookup
    // at the end.
    const QString debtId = *debts.data.first().id;
    runTask(api().debts->makePaymentForDebt(debtId, pay));
    const std::string orderId = server->store().orders.first()["id"];
    runTask(sendApi("PUT", QStringLiteral("v2/order/") + QString::fromStdString(orderId), {{"comment", "again"}}));

    const Json counts = state()["upload_counts"];
    EXPECT_EQ(counts["goods_receipts"]["line-7"], 2);
    EXPECT_EQ(counts["customers"]["cust-twice"], 2);
    EXPECT_EQ(counts["debt_payments"][debtId.toStdString()], 1);
    EXPECT_EQ(counts["order_edits"][orderId], 1);
    // The receipt line was attached to a product that already existed, so no product was created.
    // The edit of a seeded order counts under order_edits and leaves "orders" empty.
    EXPECT_TRUE(counts["products"].empty());
    EXPECT_TRUE(counts["orders"].empty());
    // Set against the count of 2 above, this is the difference between a line that arrived and a
    // line that was booked.
    EXPECT_EQ(server->store().receivedImportItems.value(QStringLiteral("line-7")), 1);
}

// The refusal example of docs/demo-server.md names the first product of the seed: the next
// upload of a sale with it is refused as archived, a sale of another product goes through.
TEST_F(DemoUploadsTest, TheDemoPagesRefusalExampleRefusesTheNextSaleOfItsProduct) {
    signInAsAdmin();
    // This id has to match both the seed and the example in the document. If the seed's first
    // product changes, the assertions below fail before the refusal is tried.
    const std::string documented = "830128e8-597d-47d2-82b9-fda53b180825";
    ASSERT_EQ(product(0)["id"], documented) << "the page's example names product No. 1";
    ASSERT_EQ(product(0)["barcode"], "4780000000014");
    // The product_id at the top level selects which sale is refused, while message and data are
    // what the refused till gets back in its error.
    demoCall("POST", QStringLiteral("/demo/faults/refuse-order"),
             {{"message", "products archived"}, {"data", Json::array({{{"product_id", documented}}})}, {"product_id", documented}});

    EXPECT_EQ(upload(offlineOrder(QStringLiteral("order-other"), 1))["type"], "success") << "no product No. 1 in it";
    Json sale = offlineOrder(QStringLiteral("order-first"), 1);
    // Only the id is swapped; the name and barcode are still those of product 3, so the refusal is
    // matched by product id.
    sale["order_items"][0]["product_id"] = documented;
    const Json refused = upload(sale);
    EXPECT_EQ(refused["type"], "fail");
    ASSERT_EQ(refused["Errors"].size(), 1) << refused.dump();
    EXPECT_EQ(refused["Errors"][0]["message"], "products archived");
    EXPECT_EQ(refused["Errors"][0]["data"][0]["product_id"], documented);
    // The fault works once. The same order is then accepted without a repeat error, so the refused
    // attempt was not kept.
    EXPECT_EQ(upload(sale)["type"], "success") << "the refusal is spent";
}

// A till whose settings were wiped numbers on from the last number its device gave an order.
TEST_F(DemoUploadsTest, TheNumberPrefixAnswersTheLastSequenceTheDeviceNumberedWith) {
    signInAsAdmin();
    // Asks for the prefix and last sequence of one device; the device's name is the last part of
    // the path.
    const auto prefixOf = [this](const QString& device) {
        return Json::parse(runTask(sendApi("GET", QStringLiteral("v1/order-number-prefix/") + device)).body.toStdString());
    };
    EXPECT_EQ(prefixOf(QStringLiteral("1"))["sequence"], 0) << "nothing numbered yet";
    // Naming std::pair in the first entry fixes the element type for the other two. D11- begins
    // like D1-, so its higher number would spoil the answer for device 1 if the dash were not part
    // of the match.
    for (const auto& [id, number] : {std::pair{"order-n1", "D1-1000000007"}, {"order-n2", "D1-1000000026"}, {"order-n3", "D11-1000000090"}}) {
        Json sale = offlineOrder(QString::fromLatin1(id), 1);
        sale["order_number"] = number;
        ASSERT_EQ(upload(sale)["type"], "success");
    }
    const Json mine = prefixOf(QStringLiteral("1"));
    EXPECT_EQ(mine["prefix"], "D1-");
    // The sequence is the number less 1000000001: 1000000026 gives 25, and 1000000090 gives 89 for
    // device 11.
    EXPECT_EQ(mine["sequence"], 25) << "D1-1000000026 is the sequence the till writes as 25";
    EXPECT_EQ(prefixOf(QStringLiteral("11"))["sequence"], 89) << "each device its own";
    EXPECT_EQ(prefixOf(QStringLiteral("2"))["sequence"], 0);
}

// The receipt template names its logo by a whole address of this server, which serves the image.
TEST_F(DemoUploadsTest, TheReceiptTemplateNamesItsLogoByAWholeAddressThatServesTheImage) {
    signInAsAdmin();
    const Json cheques = Json::parse(runTask(sendApi("GET", QStringLiteral("v1/cheque"))).body.toStdString())["cheques"];
    ASSERT_FALSE(cheques.empty());
    const QString logo = QString::fromStdString(cheques[0]["logo_url"].get<std::string>());
    // The address is built from the server's base URL, so it follows whatever port the server
    // listens on.
    EXPECT_EQ(logo, server->baseUrl() + QStringLiteral("/files/demo-logo.png"));
    EXPECT_EQ(QString::fromStdString(cheques[0]["logo_image"]["file_url"].get<std::string>()), logo);
    const auto image = runTask(publicHttp->get(QUrl(logo)));
    EXPECT_EQ(image.statusCode, 200);
    // Compares the first four bytes of the PNG signature, so an error page served with status 200
    // would not pass for the image.
    EXPECT_TRUE(image.body.startsWith("\x89PNG")) << image.body.left(8).toHex().toStdString();
    // The host is added to the answer and not to the stored record, which keeps the relative path
    // valid for a server at another address.
    EXPECT_EQ(server->store().cheques[0]["logo_url"], "/files/demo-logo.png") << "the store keeps its own path";
}

}  // namespace
}  // namespace tovix::test
