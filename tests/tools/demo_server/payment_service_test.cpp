/*
 * Drives the demo server's payment service through the client: shop settings are saved and read
 * back, and invoices go from draft to success by a scanned code or to revert when their order is
 * deleted. The fixture tests sign in first and mostly check a change by reading it again in a
 * separate call. The last test needs no client; it starts its own servers, as the option it varies
 * is given at construction.
 */
#include "demo_fixture.h"

namespace tovix::test {
namespace {

using namespace tovix::api::tovix_pay;

class DemoPaymentServiceTest : public DemoServerTest {
protected:
    QString shopId(int i) { return QString::fromStdString(server->store().shops[i]["id"].get<std::string>()); }
    // Returns a copy, so the result stays valid when the caller passes a temporary answer. A
    // missing shop list counts as empty, and an unknown id gives nullopt, which callers must not
    // dereference.
    std::optional<TovixPayShopResponse> shopOf(const TovixPayShopsResponse& all, const QString& id) {
        for (const auto& s : all.shops.value_or(QList<TovixPayShopResponse>{})) {
            if (s.shopId == id) return s;
        }
        return std::nullopt;
    }
};

TEST_F(DemoPaymentServiceTest, SavedShopSettingsShowUpInTheNextReadAndAnUnknownShopSavesNothing) {
    signInAsAdmin();
    TovixPayOnboardingShopRequest shop;
    shop.shopId = shopId(0);
    shop.status = QStringLiteral("active");
    shop.multicardStoreId = QStringLiteral("store-7");
    TovixPayOnboardingRequest request;
    request.shops.push_back(shop);
    runTask(api().tovixPay->putTovixPayOnboarding(request));

    auto all = runTask(api().tovixPay->getTovixPayShops());
    auto first = shopOf(all, shopId(0));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->status, TovixPayShopStatusDto::active);
    EXPECT_EQ(first->multicardStoreId, QStringLiteral("store-7"));
    // The second shop was not part of the request, so its status shows that the save reached just
    // the shop it named.
    EXPECT_EQ(shopOf(all, shopId(1))->status, TovixPayShopStatusDto::inactive);

    // Deactivation sends the status alone: the other settings stay.
    TovixPayOnboardingShopRequest off;
    off.shopId = shopId(0);
    off.status = QStringLiteral("inactive");
    TovixPayOnboardingShopRequest stranger;
    stranger.shopId = QStringLiteral("no-such-shop");
    stranger.status = QStringLiteral("active");
    TovixPayOnboardingRequest mixed;
    // The valid entry stands before the unknown one on purpose of the check: the read after the
    // 404 still shows the shop as active, so a request is refused as a whole and not applied up to
    // the bad entry.
    mixed.shops = {off, stranger};
    EXPECT_EQ(statusOf(failureOf(api().tovixPay->putTovixPayOnboarding(mixed))), 404);
    EXPECT_EQ(shopOf(runTask(api().tovixPay->getTovixPayShops()), shopId(0))->status, TovixPayShopStatusDto::active);

    // The same entry goes through once it is sent alone, so the refusal above was due to the
    // unknown shop.
    TovixPayOnboardingRequest deactivate;
    deactivate.shops = {off};
    runTask(api().tovixPay->putTovixPayOnboarding(deactivate));
    first = shopOf(runTask(api().tovixPay->getTovixPayShops()), shopId(0));
    EXPECT_EQ(first->status, TovixPayShopStatusDto::inactive);
    EXPECT_EQ(first->multicardStoreId, QStringLiteral("store-7"));
}

TEST_F(DemoPaymentServiceTest, AnInvoiceIsPaidByAScannedCodeAndRefusesAnyOther) {
    signInAsAdmin();
    TovixPayInvoiceRequest invoice;
    invoice.orderId = QStringLiteral("o-qr");
    invoice.shopId = shopId(0);
    invoice.amount = Number(12500.5);
    invoice.withOfd = false;
    invoice.skipOrderExistance = true;
    const auto created = runTask(api().tovixPay->createInvoice(invoice));
    ASSERT_TRUE(created.data.has_value());
    const QString uuid = created.data->uuid;

    auto status = runTask(api().tovixPay->getInvoiceStatus(uuid));
    EXPECT_EQ(status.status, QStringLiteral("draft"));
    // The amount comes back in hundredths: 12500.5 * 100 = 1250050.
    EXPECT_EQ(status.amountCoins, 1250050);

    TovixPayScanPayRequest scan;
    scan.invoiceId = uuid;
    // A code that is not accepted gives a normal answer with the status failed, not an HTTP error.
    // The invoice stays a draft, which is why the same uuid can be paid by the next scan.
    scan.code = QStringLiteral("not a code");
    EXPECT_EQ(runTask(api().tovixPay->scanPay(scan)).status, TovixPayScanStatus::failed);
    EXPECT_EQ(runTask(api().tovixPay->getInvoiceStatus(uuid)).status, QStringLiteral("draft"));
    scan.code = QStringLiteral("8800553535");
    EXPECT_EQ(runTask(api().tovixPay->scanPay(scan)).status, TovixPayScanStatus::success);
    status = runTask(api().tovixPay->getInvoiceStatus(uuid));
    EXPECT_EQ(status.status, QStringLiteral("success"));
    EXPECT_FALSE(status.receiptUrl.isEmpty());
    EXPECT_NO_THROW(runTask(api().tovixPay->startSync(uuid)));
}

// Deleting an order (as the till does with a sale whose QR payment was abandoned) withdraws its
// unpaid invoices: they stay listed in the state with their status, take no payment any more,
// and the state shows the order as deleted; a paid invoice of another order stays paid.
TEST_F(DemoPaymentServiceTest, ADeletedOrderWithdrawsItsUnpaidInvoices) {
    signInAsAdmin();
    const std::string order = server->store().orders.first()["id"];
    // The order comes from the store's existing ones and was not uploaded here, so its entry in
    // the upload list is added by hand. The check of the deleted mark in the state below depends
    // on it.
    server->store().uploadedOrders.push_back(Json{{"order_id", order}});
    TovixPayInvoiceRequest invoice;
    invoice.orderId = QString::fromStdString(order);
    invoice.shopId = shopId(0);
    invoice.amount = Number(5000);
    invoice.withOfd = false;
    invoice.skipOrderExistance = true;
    // Two invoices for one order, so that withdrawing just the first or the last of them would be
    // noticed.
    const QString first = runTask(api().tovixPay->createInvoice(invoice)).data->uuid;
    const QString second = runTask(api().tovixPay->createInvoice(invoice)).data->uuid;
    invoice.orderId = QStringLiteral("another-order");
    const QString paid = runTask(api().tovixPay->createInvoice(invoice)).data->uuid;
    TovixPayScanPayRequest scan;
    scan.invoiceId = paid;
    scan.code = QStringLiteral("8800553535");
    ASSERT_EQ(runTask(api().tovixPay->scanPay(scan)).status, TovixPayScanStatus::success);
    // Three invoices exist by now, but the paid one is not counted, which leaves 2. After the
    // deletion the count falls to 0 while all three remain listed.
    ASSERT_EQ(state()["counts"]["invoices"], 2) << "two invoices a customer can still pay";

    runTask(sendApi("DELETE", QStringLiteral("v2/order/") + QString::fromStdString(order)));
    const Json s = state();
    EXPECT_EQ(s["counts"]["invoices"], 0);
    // Keyed by uuid, so the comparison does not depend on the order in which the state lists the
    // invoices.
    QHash<QString, QString> statuses;
    for (const auto& i : s["invoices"]) statuses.insert(QString::fromStdString(i["uuid"].get<std::string>()), QString::fromStdString(i["status"].get<std::string>()));
    EXPECT_EQ(statuses, (QHash<QString, QString>{{first, QStringLiteral("revert")}, {second, QStringLiteral("revert")}, {paid, QStringLiteral("success")}}));
    ASSERT_EQ(s["uploaded_orders"].size(), 1);
    EXPECT_EQ(s["uploaded_orders"][0]["deleted"], true);
    for (const QString& gone : {first, second}) {
        EXPECT_EQ(runTask(api().tovixPay->getInvoiceStatus(gone)).status, QStringLiteral("revert"));
        scan.invoiceId = gone;
        // Unlike a wrong code on a draft, which is answered with the status failed, a scan for a
        // withdrawn invoice is an HTTP error.
        EXPECT_EQ(statusOf(failureOf(api().tovixPay->scanPay(scan))), 400) << "a withdrawn invoice takes no payment";
    }
    EXPECT_EQ(runTask(api().tovixPay->getInvoiceStatus(paid)).status, QStringLiteral("success"));
}

// The fiscal module's application is active, as the demo company's fiscal cash box implies;
// the switch starts the company without it. The other applications stay as they were.
TEST(DemoApplications, TheFiscalModuleIsOnUnlessTheServerStartsWithoutIt) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        demo::ServerOptions options;
        options.seed.products = 20;
        options.fiscalPort = -1;
        options.eposApplication = on;
        demo::DemoServer server(options);
        ASSERT_TRUE(server.start());
        QMap<std::string, int> status;
        // The default of -1 keeps an application without a status, or one not listed at all, apart
        // from 0 and 1, so a missing entry fails the checks in both rounds.
        for (const auto& a : server.store().applications) status[a.value("id", std::string())] = a.value("app_company_status", -1);
        // Of the three applications checked, this one follows the option; the two below must read
        // the same in both rounds.
        EXPECT_EQ(status.value("dd2462f2-099d-49be-be54-830bd06212ba", -1), on ? 1 : 0);
        EXPECT_EQ(status.value("fba7245c-8522-48fb-a1a4-9afd778878e9", -1), 1) << "the payment service";
        EXPECT_EQ(status.value("b1ab72a1-1327-449f-b669-3ac34cfcadd2", -1), 0) << "the label scales";
    }
}

}  // namespace
}  // namespace tovix::test
