// The sale page's cash-box gate on screen: when it shows the open-cash-box page, when the sale
// opens at once, the shift read and device lookup that lead to a fresh order, and the log line
// written once per change of the gate's reason.

#include "sale_page_fixture.h"

#include "log_capture.h"

namespace tovix::new_sale::test {
namespace {

class SalePageGate : public SalePageTest {
protected:
    void setSetting(const char* key, const QString& value) { SaleStoreTest::setSetting(QString::fromLatin1(key), value); }
    bool gateShown() const { return page->view() == NewSalePage::View::gate && page->findChild<QWidget*>(QStringLiteral("openCashboxStandIn")); }
};

TEST_F(SalePageGate, ClosingRequestShowsTheOpenCashboxPageEvenWithFinancesOff) {
    setSetting("closingRequestedHistoryId", QStringLiteral("h-old"));
    reference->self.currentCashboxId = QStringLiteral("cb1");
    open();
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return gateShown(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("hasClosingRequest"));
    ASSERT_TRUE(gateArguments);
    EXPECT_EQ(gateArguments->shopId, kShop);
    EXPECT_EQ(gateArguments->boundCashboxId, QStringLiteral("cb1"));
    EXPECT_EQ(gateArguments->defaultCashboxId, QStringLiteral("cb1"));
    save(window.get(), QStringLiteral("sale_page_gate"));
}

TEST_F(SalePageGate, NoCashBoxWithFinancesOnAsksForOneAndReadsNoShift) {
    tovix::test::LogCapture log;
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return gateShown(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("noCurrentCashboxId"));
    EXPECT_FALSE(page->bloc()->state().order.orderId) << "online, the order waits for the gate";
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(page->bloc()->state().getCashboxStatus, SubmissionStatus::initial);
    // One line per reason, however many states pass.
    const auto lines = log.all();
    const auto gateLines = std::count_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("[INFO] [cashbox-gate] gate=OPEN_CASHBOX_PAGE reason=noCurrentCashboxId "));
    });
    EXPECT_EQ(gateLines, 1) << lines.join(QLatin1Char('\n')).toStdString();

    // The open-cash-box page returns without a cash box: the user is read again from the server.
    const int loads = reference->userLoads;
    page->onShiftReady(std::nullopt, QString());
    EXPECT_TRUE(waitUntil([&] { return reference->userLoads == loads + 1; }));
}

TEST_F(SalePageGate, OfflineOpensTheSaleAtOnce) {
    setSetting("internetConnection", QStringLiteral("false"));
    reference->self.currentCashboxId = QStringLiteral("cb1");
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("offline"));
}

TEST_F(SalePageGate, OpenShiftWithThisDeviceJoinedOpensTheOrder) {
    reference->self.currentCashboxId = QStringLiteral("cb1");
    setSetting("deviceIdBack", QStringLiteral("7"));
    shift->status.history.id = QStringLiteral("h1");
    shift->status.history.actionType = ActionType::open;
    sale::HistoryDeviceEntity device;
    device.deviceId = 7;
    shift->device = device;
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("ready"));
    EXPECT_TRUE(shift->joins.isEmpty());
}

TEST_F(SalePageGate, ClosableDeviceIsJoinedWithoutTheOpenCashboxPage) {
    reference->self.currentCashboxId = QStringLiteral("cb1");
    shift->status.history.id = QStringLiteral("h1");
    shift->status.history.actionType = ActionType::open;
    sale::HistoryDeviceEntity device;
    device.deviceId = 0;
    device.isClosable = true;
    shift->device = device;
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return shift->joins == QStringList{QStringLiteral("cb1")}; }));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("openCashboxStandIn")));
}

TEST_F(SalePageGate, WebKassaShopGetsTheBlockPage) {
    BlockUiPage block;
    auto* text = block.findChild<QLabel*>(QStringLiteral("blockUiText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), tovix::tr(QStringLiteral("NEW_SALE_WEBKASSA_NO_ACCESS")));
}

TEST_F(SalePageGate, MissingServicesShowAClearErrorInsteadOfTheSale) {
    NewSalePageServices services = makeServices();
    services.createBloc = nullptr;
    services.setupError = QStringLiteral("The sale cannot start: the session lacks SaleReferenceRepository.");
    open({}, std::move(services));
    EXPECT_EQ(page->view(), NewSalePage::View::setupError);
    EXPECT_FALSE(page->bloc());
    EXPECT_TRUE(page->errorLabel()->text().contains(QStringLiteral("SaleReferenceRepository")));
}

}  // namespace
}  // namespace tovix::new_sale::test
