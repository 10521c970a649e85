// The sale page's cash-box gate on screen: when it shows the open-cash-box page, when the sale
// opens at once, the shift read and device lookup that lead to a fresh order, and the log line
// written once per change of the gate's reason.

#include "sale_page_fixture.h"

#include "log_capture.h"

#include "features/open_cashbox/open_cashbox_repository.h"

namespace tovix::new_sale::test {
namespace {

// The tests set settings, the user's cash box and the shift before open(), so the gate's first
// decision already sees them.
class SalePageGate : public SalePageTest {
protected:
    // Hides the base's function of the same name, so the call has to name the base: plain lookup
    // would stop at this one.
    void setSetting(const char* key, const QString& value) { SaleStoreTest::setSetting(QString::fromLatin1(key), value); }
    bool gateShown() const { return page->view() == NewSalePage::View::gate && page->findChild<QWidget*>(QStringLiteral("openCashboxStandIn")); }
};

// The options stay at their defaults, so finances are off and the stored closing request alone
// brings up the gate.
TEST_F(SalePageGate, ClosingRequestShowsTheOpenCashboxPageEvenWithFinancesOff) {
    setSetting("closingRequestedHistoryId", QStringLiteral("h-old"));
    reference->self.currentCashboxId = QStringLiteral("cb1");
    open();
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return gateShown(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("hasClosingRequest"));
    EXPECT_FALSE(page->scanner()->isEnabled()) << "the open-cash-box page's fields take their keys as typed";
    // Stops the test here if the page was not asked for, since the lines below read through the
    // optional.
    ASSERT_TRUE(gateArguments);
    EXPECT_EQ(gateArguments->shopId, kShop);
    EXPECT_EQ(gateArguments->boundCashboxId, QStringLiteral("cb1"));
    // The user's one cash box must arrive both as the bound box and as the default.
    EXPECT_EQ(gateArguments->defaultCashboxId, QStringLiteral("cb1"));
    save(window.get(), QStringLiteral("sale_page_gate"));
}

TEST_F(SalePageGate, NoCashBoxWithFinancesOnAsksForOneAndReadsNoShift) {
    // Made before open(), so that a line written while the page opens is caught too.
    tovix::test::LogCapture log;
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return gateShown(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("noCurrentCashboxId"));
    EXPECT_FALSE(page->bloc()->state().order.orderId) << "online, the order waits for the gate";
    // Gives an unwanted shift read time to start; without the pause the next check could pass
    // merely by being early.
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(page->bloc()->state().getCashboxStatus, SubmissionStatus::initial);
    // One line per reason, however many states pass.
    const auto lines = log.all();
    // The prefix ends with a space, so a longer reason that begins with the same word is not
    // counted. What follows on the line is left open.
    const auto gateLines = std::count_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("[INFO] [cashbox-gate] gate=OPEN_CASHBOX_PAGE reason=noCurrentCashboxId "));
    });
    EXPECT_EQ(gateLines, 1) << lines.join(QLatin1Char('\n')).toStdString();

    // The open-cash-box page returns without a cash box: the user is read again from the server.
    const int loads = reference->userLoads;
    page->onShiftReady(std::nullopt, QString());
    // The count was taken before the call, so this waits for one new load and not for those made
    // while opening.
    EXPECT_TRUE(waitUntil([&] { return reference->userLoads == loads + 1; }));
}

// The fake's shift is left empty here: offline, the page must open the order without a history id
// or a joined device.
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
    // The setting is text and the device in the shift has a number; the page must match "7" with 7
    // to see that it is already in the shift.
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
    // No join at all: a device that is already in must not be sent to the server again.
    EXPECT_TRUE(shift->joins.isEmpty());
}

// The device id is 0 and no own id is stored, so the closable mark is what sets this case apart
// from a device that has joined.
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
    // Comparing the whole list checks the cash box and also that the join was asked for once. No
    // socket answer is preloaded, so the test stops at the request and expects no order.
    ASSERT_TRUE(waitUntil([&] { return shift->joins == QStringList{QStringLiteral("cb1")}; }));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("openCashboxStandIn")));
}

// The device is not in the open shift: the page joins it; once the websocket confirms, the
// order opens and sales left on a shift closed meanwhile move to the joined one.
TEST_F(SalePageGate, ConfirmedJoinOpensTheOrderAndMovesStrandedSales) {
    reference->self.currentCashboxId = QStringLiteral("cb1");
    shift->status.history.id = QStringLiteral("h2");
    shift->status.history.actionType = ActionType::open;
    // Laid ready before the page opens, under the id that FakeShift returns for a join, so the
    // confirmation is there whenever the controller looks for it.
    socket.preload(QStringLiteral("corr-1"), 200);
    auto services = makeServices();
    QStringList moves;
    // The outbound queue answers later, as the real one does.
    services.strandedClosedShift = []() -> QCoro::Task<std::optional<QString>> {
        // The delay makes the coroutine truly suspend, so the page has to cope with an answer that
        // comes after it has moved on.
        co_await async::delay(std::chrono::milliseconds(20));
        co_return QStringLiteral("h-old");
    };
    services.changeHistoryIds = [&moves](QString cashboxId, QString to, std::optional<QString> from) -> QCoro::Task<void> {
        // Folds the three arguments into one text, box:from->to, so one comparison covers them all
        // and swapped ids show: "cb1:h-old->h2" moves from the closed shift to the joined one.
        moves << cashboxId + QLatin1Char(':') + from.value_or(QString()) + QStringLiteral("->") + to;
        co_return;
    };
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options, std::move(services));
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return shift->joins == QStringList{QStringLiteral("cb1")}; }));
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
    ASSERT_TRUE(waitUntil([&] { return moves == QStringList{QStringLiteral("cb1:h-old->h2")}; }));
    // Goes through the translator, so the check follows the wording in the translation files.
    EXPECT_TRUE(waitUntil([&] { return flashes(FlashBarType::success).contains(tovix::tr(QStringLiteral("CLOSED_SHIFT_ORDERS_MOVED"))); }))
        << flashes(FlashBarType::success).join(QStringLiteral(" | ")).toStdString();
    // Back to initial means the confirmed join has been consumed and later states do not report it
    // again.
    EXPECT_EQ(page->bloc()->state().joinCashboxShift, SubmissionStatus::initial);
}

// Same start as the confirmed join, but the socket answers 400 with a message; the gate must then
// stay in front of the sale.
TEST_F(SalePageGate, RefusedJoinShowsItsErrorOnceAndLeavesTheOpenCashboxPage) {
    reference->self.currentCashboxId = QStringLiteral("cb1");
    shift->status.history.id = QStringLiteral("h2");
    shift->status.history.actionType = ActionType::open;
    Json error = Json::object();
    error["message"] = "The shift is closed";
    socket.preload(QStringLiteral("corr-1"), 400, error);
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return gateShown(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("deviceNotJoined"));
    ASSERT_TRUE(waitUntil([&] { return !flashes(FlashBarType::error).isEmpty(); }));
    // The first error is already on screen; the pause leaves room for a second one, so the count
    // below really tests "once".
    pumpEvents(std::chrono::milliseconds(50));
    const auto shown = flashes(FlashBarType::error);
    EXPECT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    // The message must be cleared from the state after it is shown, or a later state could show it
    // again.
    EXPECT_TRUE(page->bloc()->state().errorMessage.isEmpty());
    EXPECT_EQ(page->bloc()->state().joinCashboxShift, SubmissionStatus::initial);
    // A refused join must not leave an order behind the gate.
    EXPECT_FALSE(page->bloc()->state().order.orderId);
}

// Builds the block page by itself and does not call open(), so there is no sale page or controller
// in this test.
TEST_F(SalePageGate, OnlineRegisterShopGetsTheBlockPage) {
    BlockUiPage block;
    auto* text = block.findChild<QLabel*>(QStringLiteral("blockUiText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), tovix::tr(QStringLiteral("NEW_SALE_WEBKASSA_NO_ACCESS")));
}

TEST_F(SalePageGate, MissingServicesShowAClearErrorInsteadOfTheSale) {
    NewSalePageServices services = makeServices();
    // An empty factory together with the error text is how the services tell the page that it
    // cannot start.
    services.createBloc = nullptr;
    services.setupError = QStringLiteral("The sale cannot start: the session lacks SaleReferenceRepository.");
    open({}, std::move(services));
    // Checked without a wait, so the page must choose this view while it is being opened. grant()
    // is not called, as it would need the controller.
    EXPECT_EQ(page->view(), NewSalePage::View::setupError);
    EXPECT_FALSE(page->bloc());
    // Looks for the name of the lacking part only, so the label may word the rest as it likes.
    EXPECT_TRUE(page->errorLabel()->text().contains(QStringLiteral("SaleReferenceRepository")));
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// With finances on, the payment needs the user's cash box among the shop's: without it the
// cashier is told so and no payment page opens.
TEST_F(SalePageGate, PayingWithoutTheUsersCashBoxIsRefused) {
    // Offline gets the page past the gate although the user's box is not one of the shop's, so
    // that the refusal comes from the payment step.
    setSetting("internetConnection", QStringLiteral("false"));
    reference->self.currentCashboxId = QStringLiteral("cb-gone");
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options);
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
    focusPage();
    // The barcode of green tea from SetUp(); paying needs an order with a line in it, and the wait
    // below makes sure it is there.
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }));
    page->pay();
    EXPECT_TRUE(waitUntil([&] { return flashes(FlashBarType::error).contains(tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED"))); }));
    // Read after the error has shown, so the refusal has happened by then. The factory records
    // each request, so an empty list means none was made.
    EXPECT_TRUE(paymentInputs.isEmpty());
}

}  // namespace
}  // namespace tovix::new_sale::test

namespace tovix::new_sale::test {
namespace {

// The shop's two tills; the bound one's shift is closed.
class GateCashboxes : public open_cashbox::OpenCashboxRepository {
public:
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64, QString) override {
        co_return QList<CashboxEntity>{CashboxEntity{QStringLiteral("cb1"), {}, {}, QStringLiteral("Till 1"), {}, Number(0)},
                                       CashboxEntity{QStringLiteral("cb2"), {}, {}, QStringLiteral("Till 2"), {}, Number(0)}};
    }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override {
        CashBoxStatusEntity s;
        // The same history id and closed state as the test gives to FakeShift, so the gate and the
        // page it opens agree about the shift.
        s.history.id = QStringLiteral("h1");
        s.history.actionType = ActionType::close;
        s.balances << BalanceEntity{QStringLiteral("cur-uzs"), QStringLiteral("UZS"), Number(1200000), Number(300000), {}, {}, {}};
        co_return s;
    }
    // Actions answer with an empty correlation id; the test below does not open or join a shift
    // through this page.
    QCoro::Task<QString> cashBoxAction(QString, double, QString, QString, QString, QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> joinCashboxShift(QString, QString, bool) override { co_return QString(); }
    QCoro::Task<open_cashbox::EposCashboxEntity> openEposCashbox() override { co_return open_cashbox::EposCashboxEntity{}; }
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override { co_return std::nullopt; }
};

// The gate in place of the sale, with the real open-cash-box page, rendered for review.
TEST_F(SalePageGate, ShiftNotOpenShowsTheOpenCashboxPage) {
    reference->self.currentCashboxId = QStringLiteral("cb1");
    shift->status.history.id = QStringLiteral("h1");
    shift->status.history.actionType = ActionType::close;
    auto services = makeServices();
    tovix::test::FakeConfirmationSource confirmations;
    services.createOpenCashboxPage = [this, &confirmations](open_cashbox::OpenCashboxPage::Arguments arguments) -> QWidget* {
        open_cashbox::OpenCashboxPage::Services s{std::make_shared<GateCashboxes>(), storage, &confirmations, QStringLiteral("TILL-PC"), {}};
        return new open_cashbox::OpenCashboxPage(std::move(arguments), std::move(s));
    };
    NewSalePageOptions options;
    options.financeEnabled = true;
    open(options, std::move(services));
    grant({QStringLiteral("cashbox-shifts")});
    ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::gate && page->gatePage(); }));
    EXPECT_EQ(page->lastGateReason(), QStringLiteral("shiftNotOpen"));
    // The cast proves that the page in the gate is the real one built above.
    EXPECT_TRUE(qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage()));
    EXPECT_FALSE(page->bloc()->state().order.orderId);
    // Leaves time for the tills and the shift status to load, so the picture shows them filled in.
    pumpEvents(std::chrono::milliseconds(100));
    save(window.get(), QStringLiteral("sale_page_gate_open_cashbox"));
}

}  // namespace
}  // namespace tovix::new_sale::test
