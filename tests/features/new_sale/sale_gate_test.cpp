// The cash-box gate: the first rule that holds decides, in the stated order; the loader; the
// log text of the gate inputs.

#include "features/new_sale/presentation/pages/sale_gate.h"

#include <gtest/gtest.h>

namespace tovix::new_sale {
namespace {

using sale::SaleState;
// Short name that keeps the tables below readable.
constexpr auto running = SubmissionStatus::inProgress;

// Finances on, online, a cash box with an open shift and this device joined: ready.
SaleState readyState() {
    SaleState s;
    // A running user read wins over whatever is set below, so it has to be idle for the other
    // rules to be reached.
    s.getUserSelfStatus = SubmissionStatus::initial;
    s.financesEnabled = true;
    s.isOnline = true;
    s.user.currentCashboxId = QStringLiteral("cb1");
    s.user.currentShopId = QStringLiteral("shop1");
    CashBoxStatusEntity status;
    status.history.id = QStringLiteral("h1");
    status.history.actionType = ActionType::open;
    s.cashBoxStatus = status;
    sale::HistoryDeviceEntity device;
    device.deviceId = 7;
    // A device marked closable counts as not joined, so false is part of being ready.
    device.isClosable = false;
    s.historyDevice = device;
    return s;
}

TEST(SaleGate, FirstRuleThatHoldsDecides) {
    // change breaks the ready state, reason is the rule expected to answer, and open tells whether
    // the cash box page must come up.
    struct Case {
        const char* name;
        std::function<void(SaleState&)> change;
        const char* reason;
        bool open;
    };
    // Several rows break two or more rules at once to pin their order. With the join running and a
    // closing request, joinInProgress answers; without a cash box and offline, noCurrentCashboxId
    // does; with a lookup running and a reconnect demanded, the lookup does. When a rule is moved,
    // these rows fail while the ones with a single change still pass.
    const std::vector<Case> cases = {
        {"ready", [](SaleState&) {}, "ready", false},
        {"user loading wins over everything", [](SaleState& s) { s.getUserSelfStatus = running; s.hasClosingRequest = true; s.financesEnabled = false; },
         "getUserSelfInProgress", false},
        {"join running", [](SaleState& s) { s.joinCashboxShift = running; s.hasClosingRequest = true; }, "joinInProgress", false},
        {"close request even with finances off", [](SaleState& s) { s.hasClosingRequest = true; s.financesEnabled = false; },
         "hasClosingRequest", true},
        {"finances off", [](SaleState& s) { s.financesEnabled = false; s.user.currentCashboxId.clear(); }, "financesDisabled", false},
        {"no cash box", [](SaleState& s) { s.user.currentCashboxId.clear(); s.isOnline = false; }, "noCurrentCashboxId", true},
        {"status loading", [](SaleState& s) { s.getCashboxStatus = running; s.cashBoxStatus.reset(); }, "cashboxStatusInProgress", false},
        {"offline skips the shift", [](SaleState& s) { s.isOnline = false; s.cashBoxStatus.reset(); s.historyDevice.reset(); }, "offline", false},
        {"unanswered read keeps an unknown shift selling", [](SaleState& s) { s.serverUnanswered = true; s.cashBoxStatus.reset(); s.historyDevice.reset(); },
         "serverUnanswered", false},
        {"unanswered read keeps a device unknown", [](SaleState& s) { s.serverUnanswered = true; s.historyDevice.reset(); }, "serverUnanswered", false},
        {"no status", [](SaleState& s) { s.cashBoxStatus.reset(); }, "shiftNotOpen", true},
        {"shift closed", [](SaleState& s) { s.cashBoxStatus->history.actionType = ActionType::close; }, "shiftNotOpen", true},
        {"device lookup running", [](SaleState& s) { s.getHistoryDevice = running; s.cashboxReconnectRequired = true; },
         "historyDeviceInProgress", false},
        {"reconnect demanded", [](SaleState& s) { s.cashboxReconnectRequired = true; }, "cashboxReconnectRequired", true},
        {"device missing", [](SaleState& s) { s.historyDevice.reset(); }, "deviceNotJoined", true},
        {"device closable", [](SaleState& s) { s.historyDevice->isClosable = true; }, "deviceNotJoined", true},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh ready state, so no change leaks into the next one.
        auto s = readyState();
        c.change(s);
        const auto d = cashboxGateDecision(s);
        EXPECT_EQ(d.reason, QString::fromLatin1(c.reason)) << c.name;
        EXPECT_EQ(d.openCashboxPage, c.open) << c.name;
    }
}

TEST(SaleGate, LoaderWaitsForPermissionsAndRunningRequests) {
    auto s = readyState();
    // The state is ready for the gate, yet the loader stays: it also waits for the permissions,
    // which the gate decision does not need.
    EXPECT_TRUE(isSaleLoading(s)) << "no permissions yet";
    s.permissions.insert(QStringLiteral("order-return"), PermissionEntity{});
    EXPECT_FALSE(isSaleLoading(s));
    // Pointers to members let one loop set each status by itself. The copy keeps the others idle,
    // so the loader can only come from the status under test.
    for (auto field : {&SaleState::getUserSelfStatus, &SaleState::getCashboxStatus, &SaleState::getHistoryDevice,
                       &SaleState::joinCashboxShift, &SaleState::createOrderStatus, &SaleState::createPostponeStatus}) {
        auto busy = s;
        busy.*field = running;
        EXPECT_TRUE(isSaleLoading(busy));
    }
    // Set on s itself and not on a copy, as no check follows that needs it idle.
    s.orderActionStatus = running;
    EXPECT_FALSE(isSaleLoading(s)) << "a cart action keeps the body on screen";
}

// Behind an open sale the gate's server reads show no loader, and of the gate's answers only a
// closed shift and a missing cash box take the screen; the order being opened still waits.
TEST(SaleGate, ReadsBehindAnOpenSaleKeepItOnScreen) {
    auto s = readyState();
    // Without an entry here the loader would wait for permissions and hide what each status does.
    s.permissions.insert(QStringLiteral("order-return"), PermissionEntity{});
    // loadsBehind is the expected answer while a sale is open; with no open sale each of these
    // statuses shows the loader.
    struct Loading {
        SubmissionStatus SaleState::*field;
        bool loadsBehind;
    };
    for (const auto& c : {Loading{&SaleState::getUserSelfStatus, false}, Loading{&SaleState::getCashboxStatus, false},
                          Loading{&SaleState::getHistoryDevice, false}, Loading{&SaleState::joinCashboxShift, false},
                          Loading{&SaleState::createOrderStatus, true}, Loading{&SaleState::createPostponeStatus, true}}) {
        auto busy = s;
        busy.*(c.field) = running;
        // The second argument says that a sale is open. The call without it repeats the same state
        // as a counter-check: the user read, for example, gives false here and true there.
        EXPECT_EQ(isSaleLoading(busy, true), c.loadsBehind) << saleWaitKey(busy).toStdString();
        EXPECT_TRUE(isSaleLoading(busy)) << saleWaitKey(busy).toStdString();
    }
    // Each decision is built with openCashboxPage true, so the reason alone makes the difference.
    // A device that is not joined or has to reconnect leaves the sale on screen.
    const struct {
        const char* reason;
        bool takesTheScreen;
    } answers[] = {{"shiftNotOpen", true}, {"hasClosingRequest", true}, {"noCurrentCashboxId", true}, {"deviceNotJoined", false}, {"cashboxReconnectRequired", false}};
    for (const auto& a : answers) {
        EXPECT_EQ(gateTakesTheScreenFromTheSale(CashboxGateDecision{QString::fromLatin1(a.reason), true}), a.takesTheScreen) << a.reason;
    }
    // A decision that does not open the cash box page takes nothing from the sale.
    EXPECT_FALSE(gateTakesTheScreenFromTheSale(CashboxGateDecision{QStringLiteral("ready"), false}));
}

TEST(SaleGate, TheLoaderNamesWhatItWaitsFor) {
    auto s = readyState();
    // Nothing is running in the ready state, so the missing permissions are the one thing left to
    // name.
    EXPECT_EQ(saleWaitKey(s), QStringLiteral("SALE_WAIT_PERMISSIONS"));
    s.permissions.insert(QStringLiteral("order-return"), PermissionEntity{});
    // One status runs at a time, so the table fixes the name for each but not which name is shown
    // when several run together.
    const struct {
        SubmissionStatus SaleState::*field;
        const char* key;
    } waits[] = {{&SaleState::getUserSelfStatus, "SALE_WAIT_USER"}, {&SaleState::joinCashboxShift, "SALE_WAIT_JOIN"}, {&SaleState::getCashboxStatus, "SALE_WAIT_SHIFT"}, {&SaleState::getHistoryDevice, "SALE_WAIT_DEVICE"}, {&SaleState::createPostponeStatus, "SALE_WAIT_POSTPONE"}, {&SaleState::createOrderStatus, "SALE_WAIT_ORDER"}};
    for (const auto& w : waits) {
        auto busy = s;
        busy.*(w.field) = running;
        EXPECT_EQ(saleWaitKey(busy), QString::fromLatin1(w.key));
    }
}

// A pass is remembered as a pair of cash box and shift, and both must match. An unknown shift
// never matches, even for the right cash box.
TEST(SaleGate, TheMemoryLetsOnlyTheSameCashBoxAndShift) {
    SaleGateMemory memory;
    EXPECT_FALSE(memory.lets(QStringLiteral("cb1"), QStringLiteral("h1"))) << "nothing passed yet";
    memory.passed(QStringLiteral("cb1"), QStringLiteral("h1"));
    EXPECT_TRUE(memory.lets(QStringLiteral("cb1"), QStringLiteral("h1")));
    EXPECT_FALSE(memory.lets(QStringLiteral("cb2"), QStringLiteral("h1"))) << "another cash box";
    EXPECT_FALSE(memory.lets(QStringLiteral("cb1"), QStringLiteral("h2"))) << "another shift";
    EXPECT_FALSE(memory.lets(QStringLiteral("cb1"), std::nullopt)) << "no shift stored";
    // This also wipes the earlier pass for cb1 and h1, which the check above still let through.
    memory.passed(QStringLiteral("cb1"), std::nullopt);
    EXPECT_FALSE(memory.lets(QStringLiteral("cb1"), QStringLiteral("h1"))) << "a pass without a shift remembers nothing";
    // Passed again first, because the memory is empty at this point and forget() would have
    // nothing to prove.
    memory.passed(QStringLiteral("cb1"), QStringLiteral("h1"));
    memory.forget();
    EXPECT_FALSE(memory.lets(QStringLiteral("cb1"), QStringLiteral("h1")));
}

TEST(SaleGate, InputsTextQuotesTheCashBoxAndWritesAbsentPartsAsNull) {
    auto s = readyState();
    // The shift and the device appear twice in the text, once from the state and once from these
    // stored settings: shiftHistoryId beside storedHistoryId, historyDevice beside deviceIdBack.
    // Both sources agree here.
    GateStoredSettings stored;
    stored.historyId = QStringLiteral("h1");
    stored.deviceIdBack = 7;
    EXPECT_EQ(describeCashboxGateInputs(s, stored),
              QStringLiteral("shopId=shop1 cashboxId=\"cb1\" finances=true online=true shiftAction=open shiftHistoryId=h1 "
                             "historyDevice=7 isClosable=false reconnectRequired=false closingRequest=false "
                             "storedCashboxReconnect=false storedClosingHistoryId=null storedHistoryId=h1 deviceIdBack=7"));
    // Dropping the status blanks the shift's action and id together, and dropping the device
    // blanks isClosable along with it.
    s.cashBoxStatus.reset();
    s.historyDevice.reset();
    // An empty cash box id is written as a pair of quotes and an absent shop id as null, so the
    // two stay distinguishable in a log. The default deviceIdBack is printed as 0, not as null.
    s.user.currentCashboxId.clear();
    s.user.currentShopId.reset();
    EXPECT_EQ(describeCashboxGateInputs(s, GateStoredSettings{}),
              QStringLiteral("shopId=null cashboxId=\"\" finances=true online=true shiftAction=null shiftHistoryId=null "
                             "historyDevice=null isClosable=null reconnectRequired=false closingRequest=false "
                             "storedCashboxReconnect=false storedClosingHistoryId=null storedHistoryId=null deviceIdBack=0"));
}

}  // namespace
}  // namespace tovix::new_sale
