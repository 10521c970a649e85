// The payment controller: the split with its change, the debt on account, the cash box's
// fiscal module, the payment itself and Tovix Pay, against in-memory repositories.

#include "payment_fakes.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/network/error/error_model.h"
#include "core/localization/translator.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <map>

namespace tovix::payment::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// The test framework builds a new fixture for each test, so the fakes start fresh. Within a test
// they are shared with the controller through shared pointers, which lets a test change an answer
// or take the network away while the controller is running.
class MakePaymentBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored company name is the one the fiscal request must carry later, so "Shop" is
        // checked again in the payment test. Both storages are in memory and leave nothing behind.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyName"), QStringLiteral("Shop")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        settings = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        types->types = {cash(), card()};
    }

    std::unique_ptr<MakePaymentBloc> make(MakePaymentSetup setup) {
        // The controller receives the pointers as they are at this moment. A test that puts
        // another fake into the fixture has to do so before calling make; changing the fake's own
        // fields works at any time.
        MakePaymentServices services{repository, types, onboarding, tovix, cashboxes, connectivity, settings};
        return std::make_unique<MakePaymentBloc>(std::move(setup), services);
    }
    // The short form for a plain sale. It grants no permissions, so no on-account entry is
    // offered, and it names a shop because Tovix Pay cannot be checked without one.
    std::unique_ptr<MakePaymentBloc> make(double total, bool finances = false) {
        MakePaymentSetup setup;
        setup.totalPrice = total;
        setup.financesEnabled = finances;
        setup.shopId = QStringLiteral("shop1");
        return make(setup);
    }
    // Runs the event loop for a fixed 20 ms. It serves where there is no state to wait for, for
    // example to show that an event changed nothing; where a definite state must come, the tests
    // use waitUntil.
    static void spin() { tovix::test::pumpEvents(std::chrono::milliseconds(20)); }

    std::shared_ptr<FakePaymentRepository> repository = std::make_shared<FakePaymentRepository>();
    std::shared_ptr<FakePaymentTypes> types = std::make_shared<FakePaymentTypes>();
    std::shared_ptr<FakeOnboarding> onboarding = std::make_shared<FakeOnboarding>();
    std::shared_ptr<FakeTovixPay> tovix = std::make_shared<FakeTovixPay>();
    std::shared_ptr<FakeCashboxes> cashboxes = std::make_shared<FakeCashboxes>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<LocalStorage> settings;
};

// "cash 90 (change 20), card 30" from the selection.
QString splitOf(const MakePaymentState& s) {
    QStringList parts;
    for (const auto& [t, amount] : s.selectedPaymentTypes) {
        QString part = t.id.value_or(QString()) + QLatin1Char(' ') + QString::number(amount);
        if (t.returnedAmount) part += QStringLiteral(" (change %1)").arg(t.returnedAmount->toDouble());
        parts << part;
    }
    // The number after the equals sign is the controller's own running sum, not the parts added up
    // here, so a sum that drifts away from the entries fails the comparison. An empty selection
    // reads " = 0".
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" = ") + QString::number(s.payAmount);
}

TEST_F(MakePaymentBlocTest, SplitEditingKeepsTheRunningSumAndTheChangeOnCash) {
    enum Op { select,
              update,
              remove };
    struct Step {
        Op op;
        PaymentTypeEntity type;
        // A select step ignores this amount, because its event carries the type alone and the
        // controller fills in what is still due.
        double amount;
        const char* expected;
    };
    struct Case {
        const char* name;
        double total;
        QList<Step> steps;
    };
    // In the mixed case the card is cut to 30, so cash enters with the remaining 70. Raising cash
    // to 90 makes the sum 120 and the change 120 - 100 = 20. Removing the card subtracts its
    // stored 30, not the 999 in the event, which leaves 90; that is below the total, so the change
    // goes as well. A debt of 30 enters as 30 even though 100 is due, and cash then takes 70.
    const QList<Case> cases = {
        {"cash covers the total", 100, {{select, cash(), 0, "cash 100 = 100"}}},
        {"cash above the total gives change", 100, {{select, cash(), 0, "cash 100 = 100"}, {update, cash(), 150, "cash 150 (change 50) = 150"}}},
        {"cash below the total gives none", 100, {{select, cash(), 0, "cash 100 = 100"}, {update, cash(), 80, "cash 80 = 80"}}},
        {"card then cash with change, card removed",
         100,
         {{select, card(), 0, "card 100 = 100"},
          {update, card(), 30, "card 30 = 30"},
          {select, cash(), 0, "card 30, cash 70 = 100"},
          {update, cash(), 90, "card 30, cash 90 (change 20) = 120"},
          {remove, card(), 999, "cash 90 = 90"}}},
        {"a type already chosen is not added twice", 100, {{select, card(), 0, "card 100 = 100"}, {select, card(), 0, "card 100 = 100"}}},
        {"removing subtracts what the selection holds, not the field's text",
         100,
         {{select, card(), 0, "card 100 = 100"}, {update, card(), 40, "card 40 = 40"}, {remove, card(), 55, " = 0"}}},
        {"debt enters with its confirmed amount", 100, {{select, debtEntry(30), 0, "debt 30 = 30"}, {select, cash(), 0, "debt 30, cash 70 = 100"}}},
    };
    for (const auto& c : cases) {
        // One controller serves all the steps of a case, since each step builds on the selection
        // the previous one left.
        auto bloc = make(c.total);
        for (const auto& step : c.steps) {
            if (step.op == select) bloc->add(SelectPaymentEvent{step.type});
            if (step.op == update) bloc->add(UpdatePaymentEvent{step.type, step.amount});
            if (step.op == remove) bloc->add(DeletePaymentEvent{step.type, step.amount});
            spin();
            EXPECT_EQ(splitOf(bloc->state()), QString::fromUtf8(step.expected)) << c.name;
        }
    }
}

TEST_F(MakePaymentBlocTest, AnAmountChangeFirstEmitsAnEmptySelection) {
    auto bloc = make(100);
    bloc->add(SelectPaymentEvent{cash()});
    spin();
    QList<qsizetype> sizes;
    // Listening starts after the selection has settled, so the list holds what the update emits
    // and nothing else. The first size is 0 and the second 1: a listener must not take the empty
    // selection in between for the cashier's final choice.
    auto sub = bloc->listen([&](const MakePaymentState& s) { sizes << s.selectedPaymentTypes.size(); });
    bloc->add(UpdatePaymentEvent{cash(), 150});
    spin();
    EXPECT_EQ(sizes, (QList<qsizetype>{0, 1}));
}

TEST_F(MakePaymentBlocTest, SeededBalanceAndDebtEntriesOnlyWithAPositiveAmount) {
    auto bloc = make(100);
    PaymentTypeEntity balance = type("balance", "Balance", QStringLiteral("balance"));
    // A balance of zero must add no entry, and neither must the card that follows, which this
    // event does not seed. After that 12.5 and 20 enter and the sum becomes 32.5.
    balance.initialAmount = 0;
    bloc->add(SetSelectedPaymentEvent{balance});
    bloc->add(SetSelectedPaymentEvent{card()});
    balance.initialAmount = 12.5;
    bloc->add(SetSelectedPaymentEvent{balance});
    bloc->add(SetSelectedPaymentEvent{debtEntry(20)});
    spin();
    EXPECT_EQ(splitOf(bloc->state()), QStringLiteral("balance 12.5, debt 20 = 32.5"));
}

TEST_F(MakePaymentBlocTest, OfferedTypesLeaveOutHiddenInactiveAndAddTheDebtEntryWithThePermission) {
    MakePaymentSetup setup;
    setup.totalPrice = 100;
    // This permission is what brings the on-account entry into the list; without it the company
    // types alone would be offered.
    setup.permissions.insert(QStringLiteral("order-debt"), PermissionEntity{{}, {}, true, QStringLiteral("order-debt")});
    // No flag is set on this type. It is left out because of the id given as its third argument,
    // so the filter has to look at that id as well as at the two flags tested below.
    auto hidden = type("h", "Hidden", QStringLiteral("86eb2a13-0a4e-410f-8bfd-759427b11a80"));
    auto inactive = card();
    inactive.id = QStringLiteral("inactive");
    inactive.isActive = false;
    auto notShown = card();
    notShown.id = QStringLiteral("notShown");
    notShown.dontShowInMakePayment = true;
    auto companyDebt = type("company-debt", "On credit", kDebtId);
    auto bloc = make(setup);
    QStringList ids;
    for (const auto& t : bloc->initializePaymentTypes({cash(), hidden, inactive, notShown, companyDebt, tovixPay()})) ids << *t.id;
    EXPECT_EQ(ids, (QStringList{"cash", "tp", "debt"})) << "a company type on the debt base never doubles the on-account entry";

    // make takes its setup by value, so changing it here does not reach the first controller. The
    // debt permission is still in it, which shows that a return drops the on-account entry in
    // spite of the permission.
    setup.isReturn = true;
    setup.saleType = SaleKind::returnSale;
    auto refund = make(setup);
    ids.clear();
    for (const auto& t : refund->initializePaymentTypes({cash(), tovixPay()})) ids << *t.id;
    EXPECT_EQ(ids, (QStringList{"cash"})) << "a return without a refundable Tovix Pay amount and without debt";
}

TEST_F(MakePaymentBlocTest, AReturnSeedsTheParentsTovixPayPaymentFirstAndLocksIt) {
    MakePaymentSetup setup;
    setup.totalPrice = 1000;
    setup.isReturn = true;
    setup.saleType = SaleKind::returnSale;
    setup.tovixPayRefundableAmount = 600;
    // The card stands first in the parent's payments, yet the Tovix Pay part must be seeded before
    // it. The two seeds, 600 and 400, cover the return's total of 1000 exactly, so nothing is left
    // to choose.
    setup.parentPayments = {{QStringLiteral("card"), QStringLiteral("base-card"), 400}, {QStringLiteral("tp"), kTovixPayPaymentTypeId, 600}};
    types->types = {cash(), card(), tovixPay()};
    auto bloc = make(setup);
    bloc->add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::available; }));
    EXPECT_EQ(splitOf(bloc->state()), QStringLiteral("tp 600, card 400 = 1000"));
    // find gives a pointer that is null when the entry is absent, so it is checked before its
    // flags are read.
    const auto* tp = bloc->state().selectedPaymentTypes.find(QStringLiteral("tp"));
    ASSERT_TRUE(tp);
    // The amount refunded through Tovix Pay is fixed, so its entry can be neither changed nor
    // taken out, while the card's part stays open for editing.
    EXPECT_EQ(tp->isEditable, false);
    EXPECT_EQ(tp->isRemovable, false);
    EXPECT_EQ(bloc->state().selectedPaymentTypes.find(QStringLiteral("card"))->isEditable, true);
}

TEST_F(MakePaymentBlocTest, ReturnSeedsCutBalanceToWholeUnitsAndLeaveTheRestOnDebt) {
    MakePaymentSetup setup;
    setup.totalPrice = 100;
    setup.retailPrecision = 2;
    auto bloc = make(setup);
    // The amounts carry four decimal places: 12345678 stands for 1234.5678. The balance is cut to
    // 1234, that is 12340000, although the precision of 2 would allow 1234.56. The debt seed comes
    // back as it was passed and is not enlarged by the part cut off.
    const auto [balance, debt] = bloc->returnPaymentSeeds(12345678, 100000000, 30000000);
    EXPECT_EQ(balance, 12340000);
    EXPECT_EQ(debt, 30000000);
}

TEST_F(MakePaymentBlocTest, TheDebtIsWrittenEditedAndRemovedWithTheSplitFollowing) {
    MakePaymentSetup setup;
    setup.totalPrice = 100;
    setup.permissions.insert(QStringLiteral("order-debt"), PermissionEntity{{}, {}, true, QStringLiteral("order-debt")});
    auto bloc = make(setup);
    bloc->add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().paymentTypes.isEmpty(); }));

    CreatedDebtEntity created;
    created.orderId = QStringLiteral("o1");
    created.amount = 100;
    // The test passes no id, and one must be there after the write. It is remembered to show that
    // the later edit changes this debt and does not create another.
    bloc->add(AddDebtEvent{100, QStringLiteral("c"), QStringLiteral("o1"), QStringLiteral("2026-04-01"), created});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtActionStatus == SubmissionStatus::success; }));
    ASSERT_TRUE(bloc->state().createdDebt);
    const QString id = bloc->state().createdDebt->id;
    EXPECT_FALSE(id.isEmpty());
    // Writing the debt and putting it into the split are two separate events; the first one alone
    // does not select the entry.
    bloc->add(SelectPaymentEvent{debtEntry(100)});
    spin();
    EXPECT_EQ(splitOf(bloc->state()), QStringLiteral("debt 100 = 100"));

    // No select or update event follows: the edit itself has to carry the new amount into the
    // chosen entry, so the sum goes from 100 to 60.
    bloc->add(EditDebtEvent{60, QStringLiteral("c2"), QStringLiteral("o1"), QStringLiteral("2026-05-01")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().payAmount == 60; }));
    EXPECT_EQ(bloc->state().createdDebt->id, id) << "an edit keeps the debt's id";
    EXPECT_EQ(bloc->state().createdDebt->amount, 60);
    // An edit does not end in the success status that an add gives. Code that waits for success
    // would therefore not notice an edit.
    EXPECT_EQ(bloc->state().debtActionStatus, SubmissionStatus::initial);

    // The debt is deleted by its order id. The entry leaves the split and the running sum falls to
    // zero without a separate remove event.
    bloc->add(DeleteDebtEvent{QStringLiteral("o1")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.isEmpty(); }));
    EXPECT_EQ(bloc->state().payAmount, 0);
    EXPECT_FALSE(bloc->state().createdDebt);
    EXPECT_EQ(repository->calls.last(), QStringLiteral("deleteDebt o1"));
}

TEST_F(MakePaymentBlocTest, EditingWithoutADebtFailsAndWritesNothing) {
    auto bloc = make(100);
    // There is no debt to change, so the failure must come before the repository is called at all;
    // an edit must not quietly create a debt.
    bloc->add(EditDebtEvent{60, QString(), QStringLiteral("o1"), QString()});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtActionStatus == SubmissionStatus::failure; }));
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(MakePaymentBlocTest, ADebtOfAPageClosedWithoutPaymentIsRemoved) {
    auto bloc = make(100);
    CreatedDebtEntity created;
    created.orderId = QStringLiteral("o1");
    bloc->add(AddDebtEvent{50, QString(), QStringLiteral("o1"), QString(), created});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().createdDebt.has_value(); }));
    // Closing without a payment must take back the debt already written for the order, or it would
    // stay on the customer's account with no sale behind it. The removal runs on the event loop,
    // hence the spin after closing.
    bloc->close();
    spin();
    EXPECT_EQ(repository->calls.last(), QStringLiteral("deleteDebt o1"));
}

TEST_F(MakePaymentBlocTest, RemovingTheCustomerSignalsOnceAndRemovesTheDebt) {
    auto bloc = make(100);
    repository->customer.id = QStringLiteral("cu1");
    bloc->add(SelectCustomerOnMakePaymentEvent{repository->customer});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().customerAction == MakePaymentCustomerAction::selected; }));
    CreatedDebtEntity created;
    created.orderId = QStringLiteral("o1");
    bloc->add(AddDebtEvent{50, QString(), QStringLiteral("o1"), QString(), created});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().createdDebt.has_value(); }));
    // The customer action is a signal for one moment, not a lasting state: the events of the debt
    // have already put it back from selected to initial.
    EXPECT_EQ(bloc->state().customerAction, MakePaymentCustomerAction::initial);
    QList<MakePaymentCustomerAction> actions;
    // The final state may no longer show the signal, so all the emitted states are collected.
    // Exactly one of them may carry deleted, although removing the customer also removes the debt
    // and so changes the state more than once.
    auto sub = bloc->listen([&](const MakePaymentState& s) { actions << s.customerAction; });
    bloc->add(RemoveClientFromMakePaymentEvent{});
    spin();
    EXPECT_EQ(actions.count(MakePaymentCustomerAction::deleted), 1);
    // The customer object itself stays in the state; what tells that nobody is chosen is its empty
    // id.
    EXPECT_FALSE(bloc->state().customer->id);
    EXPECT_EQ(repository->calls.last(), QStringLiteral("deleteDebt o1"));
}

TEST_F(MakePaymentBlocTest, TheCashBoxDecidesTheFiscalModule) {
    struct Case {
        const char* name;
        bool finances;
        std::optional<int> ePos;
        SubmissionStatus status;
        bool epos;
    };
    // With finances off a fiscal cash box makes no difference: the status is success and the
    // module stays off. With finances on, a cash box that cannot be found is a failure, not a
    // plain cash box, so the two must be kept apart by the status and not by the flag alone.
    const Case cases[] = {
        {"finances off", false, 1, SubmissionStatus::success, false},
        {"a fiscal cash box", true, 1, SubmissionStatus::success, true},
        {"a plain cash box", true, 0, SubmissionStatus::success, false},
        {"no cash box", true, std::nullopt, SubmissionStatus::failure, false},
    };
    for (const auto& c : cases) {
        // The fake is shared by all the cases, so the cash box of the previous case has to go
        // before "no cash box" can be tested.
        cashboxes->cashbox.reset();
        if (c.ePos) cashboxes->cashbox = CashboxEntity{QStringLiteral("cb"), {}, {}, {}, {}, *c.ePos};
        auto bloc = make(100, c.finances);
        bloc->add(GetCashboxIntegration{QStringLiteral("cb")});
        spin();
        EXPECT_EQ(bloc->state().shopEposStatus, c.status) << c.name;
        EXPECT_EQ(bloc->state().hasCashboxEpos, c.epos) << c.name;
    }
}

TEST_F(MakePaymentBlocTest, GiftCardLookupAlwaysFails) {
    auto bloc = make(100);
    bloc->add(AddGiftCardEvent{QStringLiteral("X")});
    spin();
    EXPECT_EQ(bloc->state().addGiftCardStatus, SubmissionStatus::failure);
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());
}

// One line of 100 with barcode 478001. Without codes the product has no custom fields at all,
// which the fiscal code check reports under that barcode.
sale::SaleOrderEntity order(bool withCodes = true) {
    sale::SaleOrderEntity o;
    o.orderId = QStringLiteral("o1");
    o.orderNumber = QStringLiteral("N1");
    o.orderType = QStringLiteral("SALE");
    sale::SaleOrderItemEntity line;
    line.price = 100;
    line.totalPrice = 100;
    line.measurementValue = 1;
    sale::SaleProductEntity product;
    product.barcode = QStringLiteral("478001");
    product.name = QStringLiteral("Tea");
    if (withCodes) product.customFields = QList<CustomFieldEntity>{{{}, QStringLiteral("CLASS_CODE"), {}, QStringLiteral("10902")}};
    line.product = product;
    o.items.put(QStringLiteral("p1"), line);
    o.totalPrice = 100;
    return o;
}

// The order type stands both in the order and in the event. The tests for refunds and exchanges
// change the two together, so that they do not contradict each other.
DoMakePaymentEvent pay(bool sendEpos, bool withCodes = true) {
    DoMakePaymentEvent e;
    e.order = order(withCodes);
    e.orderType = QStringLiteral("SALE");
    e.sendEpos = sendEpos;
    e.staffName = QStringLiteral("Ann Lee");
    e.vatPercent = 12;
    return e;
}

TEST_F(MakePaymentBlocTest, APaymentIsFiscalisedThenWrittenAndNeverTwice) {
    auto bloc = make(100, true);
    bloc->add(SelectPaymentEvent{cash()});
    // Three payment events are sent in all, at two different moments: the second arrives while the
    // first is still running, the third after success. One fiscal transaction and one written
    // order must remain.
    bloc->add(pay(true));
    bloc->add(pay(true));  // dropped while the first one runs
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::success; }));
    bloc->add(pay(true));  // after success: ignored
    spin();
    ASSERT_EQ(repository->sent.size(), 1);
    EXPECT_EQ(repository->sent.front().method, QStringLiteral("sale"));
    EXPECT_EQ(repository->sent.front().companyName, QStringLiteral("Shop"));
    // The cash of 100 is sent in tiyin, so 10000.
    EXPECT_EQ(repository->sent.front().params.receivedCash, 10000);
    ASSERT_EQ(repository->written.size(), 1);
    // The written order must carry the receipt that the fiscal service has just issued; this ties
    // the two steps together.
    EXPECT_EQ(repository->written.front().eposInfo, repository->issued);
    EXPECT_EQ(repository->written.front().customerId, QString());
}

TEST_F(MakePaymentBlocTest, NoFiscalReceiptWithoutFinancesOrTheCheckBox) {
    for (bool finances : {false, true}) {
        // Both rounds use the same repository, so its records are cleared to keep the second count
        // at one.
        repository->sent.clear();
        repository->written.clear();
        auto bloc = make(100, finances);
        bloc->add(SelectPaymentEvent{cash()});
        // Each round switches off one condition: first finances are off while the receipt is asked
        // for, then finances are on and it is not. The order has no fiscal codes in either round
        // and is still paid, so the code check must run just when a receipt is due.
        bloc->add(pay(!finances ? true : false, false));
        ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::success; }));
        EXPECT_TRUE(repository->sent.isEmpty());
        ASSERT_EQ(repository->written.size(), 1);
        EXPECT_FALSE(repository->written.front().eposInfo);
    }
}

TEST_F(MakePaymentBlocTest, FiscalFailuresStopThePaymentBeforeAnythingIsWritten) {
    {
        auto bloc = make(100, true);
        // The order lacks its codes, so the payment stops before the fiscal service is contacted.
        // The message names the barcode to let the cashier find the product.
        bloc->add(pay(true, false));
        ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::failure; }));
        EXPECT_EQ(bloc->state().errorMessage, Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_MISSING_IKPU"), {},
                                                                        {{QStringLiteral("barcodes"), QStringLiteral("478001")}}));
        EXPECT_TRUE(repository->sent.isEmpty());
    }
    {
        repository->failSend = [] { throw net::ServerException(QStringLiteral("printer offline")); };
        auto bloc = make(100, true);
        bloc->add(pay(true));
        ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::failure; }));
        EXPECT_EQ(bloc->state().errorMessage, Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"), {},
                                                                        {{QStringLiteral("message"), QStringLiteral("printer offline")}}));
        // A refused receipt stops the payment, and the order must not be stored as paid.
        EXPECT_TRUE(repository->written.isEmpty());
        EXPECT_FALSE(repository->kept);
    }
    {
        // The fiscal program on this computer does not answer: said as such, its library's words
        // only as the detail.
        repository->failSend = [] { throw net::ServerUnreachableException(QStringLiteral("Connection error"), std::nullopt, 500); };
        auto bloc = make(100, true);
        bloc->add(pay(true));
        ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::failure; }));
        // An unreachable service has a text of its own. The 500 passed with the exception does not
        // turn it into an ordinary refusal with MAKE_PAYMENT_EPOS_ERROR.
        EXPECT_EQ(bloc->state().errorMessage, Translator::instance().tr(QStringLiteral("FISCAL_SERVICE_UNAVAILABLE"), {},
                                                                        {{QStringLiteral("detail"), QStringLiteral("Connection error")}}));
        EXPECT_TRUE(bloc->state().fiscalRefused) << "the sale may still be paid without the fiscal receipt";
        EXPECT_TRUE(repository->written.isEmpty());
    }
}

TEST_F(MakePaymentBlocTest, ARetryAfterAFailedLocalWriteReusesTheFiscalReceipt) {
    auto bloc = make(100, true);
    bloc->add(SelectPaymentEvent{cash()});
    // This fails after the fiscal service has answered, so at that point a receipt exists but no
    // stored payment does.
    repository->failWrite = [] { throw net::DbException(QStringLiteral("make payment error: disk full")); };
    bloc->add(pay(true));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().errorMessage, net::errorMessage(std::make_exception_ptr(net::DbException(QStringLiteral("make payment error: disk full")))));
    // Clears the failure, so that the wait below reports the result of the second attempt.
    bloc->add(ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
    repository->failWrite = nullptr;
    bloc->add(pay(true));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repository->sent.size(), 1) << "the second attempt sends no second fiscal transaction";
    // The fake counts attempts to write, the failed one included, hence two. The second carries
    // the receipt from the first attempt.
    ASSERT_EQ(repository->written.size(), 2);
    EXPECT_EQ(repository->written.last().eposInfo, repository->issued);
}

// Turns a sale into a full return of its line. The total becomes negative, and the receipt of the
// original sale is attached for the fiscal refund to refer to.
DoMakePaymentEvent refund() {
    DoMakePaymentEvent e = pay(true);
    e.order.orderType = QStringLiteral("RETURN");
    e.order.totalPrice = -100;
    e.orderType = QStringLiteral("RETURN");
    e.isReturn = true;
    // The lines are copied into the returned items before the order's own items are emptied; the
    // other way round nothing would be left to return.
    for (const auto& [key, line] : e.order.items) e.returnItems << line;
    e.order.items = {};
    e.eposInfo = EposInfoEntity{QStringLiteral("https://qr0"), QStringLiteral("FS0"), QStringLiteral("T1"), QStringLiteral("6"), QStringLiteral("2026-03-01 09:00:00")};
    return e;
}

// Goods sold against a return: neither a sale's receipt nor a refund of the returned lines alone
// is what happened, so no fiscal receipt leaves; without one the exchange is paid as it is stored.
TEST_F(MakePaymentBlocTest, AnExchangeIsNeverFiscalisedAndIsPaidWithoutTheReceipt) {
    // Starting from refund() keeps the returned lines, and putting the order's items back adds
    // goods sold, so the event holds both sides. They are worth the same, hence the total of zero.
    DoMakePaymentEvent exchange = refund();
    exchange.order.items = order().items;
    exchange.order.orderType = QStringLiteral("EXCHANGE");
    exchange.orderType = QStringLiteral("EXCHANGE");
    exchange.order.totalPrice = 0;
    exchange.isReturn = false;
    auto bloc = make(0, true);
    bloc->add(exchange);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().errorMessage,
              Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_EPOS_ERROR"), {},
                                        {{QStringLiteral("message"), QStringLiteral("no fiscal receipt for the order type EXCHANGE")}}));
    EXPECT_TRUE(repository->sent.isEmpty());
    // The refusal must come before the receipt is recorded. A record left behind would look like a
    // receipt already on its way.
    EXPECT_TRUE(repository->fiscalCalls.isEmpty());
    EXPECT_TRUE(repository->written.isEmpty());

    bloc->add(ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
    // The same event goes through once the receipt is no longer asked for, so the fiscal request
    // was the sole obstacle.
    exchange.sendEpos = false;
    bloc->add(exchange);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::success; }));
    EXPECT_TRUE(repository->sent.isEmpty());
    ASSERT_EQ(repository->written.size(), 1);
    EXPECT_EQ(repository->written.front().orderType, QStringLiteral("EXCHANGE"));
    EXPECT_FALSE(repository->written.front().eposInfo);
}

// A sale's or a refund's receipt is on record, with the order's local write, before it goes to
// the fiscal service. A refusal, or a request that never left, takes the record back; a receipt
// whose answer was lost keeps it, and a retry then writes the order without sending it again.
TEST_F(MakePaymentBlocTest, AReceiptIsRecordedBeforeItLeavesAndNeverSentTwice) {
    // An empty failSend means that the service answers normally. The two failures differ in what
    // is known afterwards: a refusal proves that no receipt was made, while a lost answer leaves
    // that open.
    const struct {
        const char* name;
        std::function<void()> failSend;
        bool recordKept;
    } cases[] = {
        {"answered", nullptr, true},
        {"refused", [] { throw net::ServerException(QStringLiteral("no paper")); }, false},
        {"answer lost", [] { throw FiscalAnswerLost(net::ServerException(QStringLiteral("Receive timeout"))); }, true},
    };
    for (const bool isRefund : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(isRefund ? "refund, " : "sale, ") + c.name);
            const auto paying = [isRefund] { return isRefund ? refund() : pay(true); };
            // A new repository for each pass keeps the calls and records apart. It has to be in
            // place before make, which hands it to the controller.
            repository = std::make_shared<FakePaymentRepository>();
            repository->failSend = c.failSend;
            auto bloc = make(100, true);
            bloc->add(SelectPaymentEvent{cash()});
            bloc->add(paying());
            // The outcome differs from case to case, so this waits for any finished status instead
            // of a particular one.
            ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus != SubmissionStatus::inProgress &&
                                               bloc->state().makePaymentStatus != SubmissionStatus::initial; }));
            // indexOf gives -1 for a call that was not made, so the send must be found before its
            // position can be compared.
            const auto sent = repository->calls.indexOf(QStringLiteral("sendTransaction"));
            ASSERT_GE(sent, 0);
            EXPECT_LT(repository->calls.indexOf(QStringLiteral("recordFiscalCall")), sent) << repository->calls.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(repository->fiscalCalls.contains(QStringLiteral("o1")), c.recordKept);
            if (c.recordKept) {
                // The record holds the payments and whether it is a return, because a retry may
                // have to write the order without any answer from the service.
                EXPECT_EQ(repository->fiscalCalls.value(QStringLiteral("o1")).payments.amountOf(QStringLiteral("cash")), 100);
                EXPECT_EQ(repository->fiscalCalls.value(QStringLiteral("o1")).isReturn, isRefund);
            }
            if (!c.failSend) {
                ASSERT_EQ(repository->written.size(), 1);
                EXPECT_EQ(repository->written.front().eposInfo, repository->issued);
                EXPECT_EQ(repository->sent.front().method, isRefund ? QStringLiteral("refund") : QStringLiteral("sale"));
                // This case is already paid, so there is nothing to retry.
                continue;
            }
            EXPECT_TRUE(repository->written.isEmpty());
            // The cashier tries again.
            repository->failSend = nullptr;
            bloc->add(ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
            bloc->add(paying());
            ASSERT_TRUE(waitUntil([&] { return bloc->state().makePaymentStatus == SubmissionStatus::success; }));
            ASSERT_EQ(repository->written.size(), 1);
            // The number of sends includes the failed first one. After a lost answer it stays at 1
            // and the order has no receipt; after a refusal the second send makes it 2 and its
            // receipt is stored.
            if (c.recordKept) {
                EXPECT_EQ(repository->sent.size(), 1) << "a receipt the service may have made is not sent again";
                EXPECT_FALSE(repository->written.front().eposInfo) << "written without a receipt it does not have";
            } else {
                EXPECT_EQ(repository->sent.size(), 2);
                EXPECT_EQ(repository->written.front().eposInfo, repository->issued);
            }
        }
}

TEST_F(MakePaymentBlocTest, TovixPayAvailabilityAndItsRetries) {
    types->types = {cash(), tovixPay()};
    {
        MakePaymentSetup setup;
        setup.totalPrice = 100;
        auto bloc = make(setup);  // no shop
        bloc->add(GetPaymentTypes{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::unknownShop; }));
        // Without a shop id there is nothing to look up, so the onboarding service must not be
        // asked.
        EXPECT_EQ(onboarding->fetches, 0);
    }
    {
        // The shop is listed as active, but its store id is just spaces. That counts as no store
        // id, so the shop is not onboarded.
        onboarding->shops = {activeShop("shop1", "   ")};
        auto bloc = make(100);
        bloc->add(GetPaymentTypes{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::notOnboarded; }));
    }
    {
        connectivity->online = false;
        auto bloc = make(100);
        bloc->add(GetPaymentTypes{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::offline; }));
        const int reads = types->reads;
        // The shop has to be ready before the connection comes back, because that change starts
        // the reload which reads it. The reads must grow by exactly one: a single load, with none
        // added by the retry timer.
        onboarding->shops = {activeShop("shop1", "store-9")};
        connectivity->set(true);  // a load at once, before the timer
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::available; }));
        EXPECT_EQ(types->reads, reads + 1);
        bloc->add(SelectPaymentEvent{tovixPay()});
        spin();
        EXPECT_TRUE(bloc->state().selectedPaymentTypes.contains(QStringLiteral("tp")));
    }
    {
        // The fakes keep their values from the blocks above, so the connection is set again here
        // and the failed lookup is the one thing that can make the check fail.
        connectivity->online = true;
        onboarding->fail = true;
        auto bloc = make(100);
        bloc->add(GetPaymentTypes{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::unverified; }));
        // An unverified Tovix Pay can still be tapped, but the choice is turned down with a
        // message and the selection stays as it was.
        bloc->add(SelectPaymentEvent{tovixPay()});
        spin();
        EXPECT_FALSE(bloc->state().selectedPaymentTypes.contains(QStringLiteral("tp")));
        EXPECT_EQ(bloc->state().errorMessage, tovix::tr(QStringLiteral("TOVIX_PAY_TILE_UNVERIFIED")));
    }
}

// Writes the result with its details as one string, so a table can compare results of different
// types. A result that is none of the first three must be a rejection; std::get would throw
// otherwise.
QString gateText(const TovixPayPaymentGate& g) {
    if (auto* n = std::get_if<TovixPayPaymentNeedsCollection>(&g)) return QStringLiteral("collect %1 ofd=%2").arg(n->amount).arg(n->withOfd);
    if (auto* a = std::get_if<TovixPayPaymentAllowed>(&g)) return QStringLiteral("allowed ") + a->orderId.value_or(QStringLiteral("-"));
    if (auto* b = std::get_if<TovixPayPaymentBlockedByFiscalization>(&g))
        return QStringLiteral("blocked ") + (b->warning == FiscalizationWarning::double_ ? "double" : "none");
    return QStringLiteral("rejected ") + std::get<TovixPayPaymentRejected>(g).message;
}

TEST_F(MakePaymentBlocTest, TheTovixPayCheckBeforeAPayment) {
    types->types = {cash(), tovixPay()};
    onboarding->shops = {activeShop("shop1", "store-9")};
    auto rejected = [](const char* key) { return QStringLiteral("rejected ") + tovix::tr(QString::fromLatin1(key)); };
    struct Case {
        const char* name;
        double tovixAmount;  // 0: no Tovix Pay entry
        bool fiscal;
        std::optional<int> precheck;
        std::optional<TovixPayInvoiceStatus> earlier;
        qint64 earlierCoins;
        QString expected;
        bool withdraws = false;  // the earlier invoices are withdrawn first
        std::optional<TovixPayWithdrawal> withdrawal = {};
    };
    // Amounts are in whole units and coins in hundredths, so 200000 coins match 2000 and 100000 do
    // not. 999 fails the lower limit; 1500 passes it but is just a part of 2000, which needs the
    // fiscal module. An earlier paid invoice blocks a payment without a Tovix Pay entry, a billing
    // one leaves it unverified, and a draft is withdrawn first. If that withdrawal stays
    // undecided, the payment is rejected, since the invoice might still be paid.
    const QList<Case> cases = {
        {"no entry, nothing earlier", 0, false, {}, {}, 0, QStringLiteral("allowed -")},
        {"no entry, an earlier invoice paid", 0, false, {}, TovixPayInvoiceStatus::success, 500, rejected("TOVIX_PAY_ALREADY_PAID")},
        {"no entry, an earlier invoice billing", 0, false, {}, TovixPayInvoiceStatus::billing, 0, rejected("TOVIX_PAY_UNVERIFIED")},
        {"no entry, an earlier invoice unpaid", 0, false, {}, TovixPayInvoiceStatus::draft, 0, QStringLiteral("allowed -"), true},
        {"no entry, an unpaid invoice the server keeps", 0, false, {}, TovixPayInvoiceStatus::draft, 0, rejected("TOVIX_PAY_UNVERIFIED"), false, TovixPayWithdrawal::undecided},
        {"the whole total, an earlier invoice unpaid", 2000, false, {}, TovixPayInvoiceStatus::draft, 0, QStringLiteral("collect 2000 ofd=1"), true},
        {"below the service's limit", 999, true, {}, {}, 0, rejected("TOVIX_PAY_AMOUNT_LIMIT")},
        {"part of the total without the fiscal module", 1500, false, {}, {}, 0, rejected("TOVIX_PAY_PARTIAL_NEEDS_EPOS")},
        {"the whole total, nothing collected", 2000, false, {}, {}, 0, QStringLiteral("collect 2000 ofd=1")},
        {"precheck says fiscalised twice", 2000, false, 20081, {}, 0, QStringLiteral("blocked double")},
        {"precheck refuses otherwise", 2000, false, 1, {}, 0, rejected("TOVIX_PAY_PRECHECK_FAILED")},
        {"collected exactly", 2000, false, {}, TovixPayInvoiceStatus::success, 200000, QStringLiteral("allowed o1")},
        {"collected another amount", 2000, false, {}, TovixPayInvoiceStatus::success, 100000, rejected("TOVIX_PAY_AMOUNT_CHANGED")},
    };
    for (const auto& c : cases) {
        // One fake serves all the cases, so the pending payment and the list of withdrawals are
        // cleared before each of them.
        tovix->pending.reset();
        tovix->withdrawn.clear();
        tovix->withdrawal = c.withdrawal;
        if (c.earlier) {
            tovix->pending = TovixPayPendingPayment{QStringLiteral("o1"), QStringLiteral("inv1")};
            tovix->invoice = TovixPayInvoiceEntity{};
            tovix->invoice.status = c.earlier;
            tovix->invoice.amountCoins = c.earlierCoins;
        }
        repository->precheckCode = c.precheck;
        cashboxes->cashbox = CashboxEntity{QStringLiteral("cb"), {}, {}, {}, {}, c.fiscal ? 1 : 0};
        auto bloc = make(2000, true);
        bloc->add(GetCashboxIntegration{QStringLiteral("cb")});
        bloc->add(GetPaymentTypes{QStringLiteral("cb")});
        // The Tovix Pay entry cannot be chosen until it is available, so without this wait the
        // selection below could be turned down.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().tovixPayAvailability == TovixPayAvailability::available; })) << c.name;
        if (c.tovixAmount > 0) {
            // Selecting puts in the whole 2000; the update then lowers it to the amount of the
            // case.
            bloc->add(SelectPaymentEvent{tovixPay()});
            bloc->add(UpdatePaymentEvent{tovixPay(), c.tovixAmount});
            spin();
        }
        auto o = order();
        o.totalPrice = 2000;
        const auto gate = runTask(bloc->resolveTovixPayPayment(o, {}, c.fiscal, false));
        EXPECT_EQ(gateText(gate), c.expected) << c.name;
        // Also checked where no withdrawal is expected: an invoice that is paid or being billed
        // must be left alone.
        EXPECT_EQ(tovix->withdrawn.contains(QStringLiteral("o1")), c.withdraws) << c.name;
    }
}

TEST_F(MakePaymentBlocTest, AReturnRefundsTovixPayOnlyInFull) {
    MakePaymentSetup setup;
    setup.totalPrice = 300;
    setup.isReturn = true;
    setup.saleType = SaleKind::returnSale;
    // The amount to refund is 300, and the entry is measured against it. The order used in the
    // check has a total of its own, 100, which does not decide the result.
    setup.tovixPayRefundableAmount = 300;
    auto bloc = make(setup);
    // Asks the same controller again after each change, so the three answers follow the selection:
    // no entry is rejected as required, 200 as incomplete, and 300 is allowed.
    auto check = [&] { return gateText(runTask(bloc->resolveTovixPayPayment(order(), {}, false, false))); };
    EXPECT_EQ(check(), QStringLiteral("rejected ") + tovix::tr(QStringLiteral("TOVIX_PAY_REFUND_REQUIRED")));
    bloc->add(SelectPaymentEvent{tovixPay()});
    bloc->add(UpdatePaymentEvent{tovixPay(), 200});
    spin();
    EXPECT_EQ(check(), QStringLiteral("rejected ") + tovix::tr(QStringLiteral("TOVIX_PAY_REFUND_FULL_ONLY")));
    bloc->add(UpdatePaymentEvent{tovixPay(), 300});
    spin();
    // The dash means that no order id comes with the permission, unlike a sale whose invoice has
    // already been collected.
    EXPECT_EQ(check(), QStringLiteral("allowed -"));
}

}  // namespace
}  // namespace tovix::payment::test
