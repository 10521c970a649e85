/*
 * Tests the controllers behind the debt pages: the statistics functions, the list, the debtor
 * search, the details, the payment and the edit. The bloc tests add events, wait with waitUntil
 * for the state or the fake repository to show a result, then compare. Those waits sit in
 * ASSERT_TRUE, so one that runs out ends the test before later lines read results that never came.
 * The fixtures build fresh fakes for each test, and the tests steer the fakes between events with
 * delays, failures and stored values, so the order of those lines matters.
 */
#include "debts_fakes.h"
#include "features/confirmation_fakes.h"

#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/clients_debt_module/presentation/customers_with_debt_cubit.h"
#include "features/clients_debt_module/presentation/debt_details_bloc.h"
#include "features/clients_debt_module/presentation/debt_editing_bloc.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"

#include "core/localization/translator.h"
#include "support/coro_test.h"
#include "support/shipped_texts.h"

namespace tovix::clients_debt::controller_tests {

using namespace std::chrono_literals;
using test::debtOf;
using test::debtPaymentType;
using test::FakeClientDebtRepository;
using tovix::test::pumpEvents;
using tovix::test::runTask;
using tovix::test::waitUntil;

// A fixed noon handed to computeDebtStats, so the overdue figures do not depend on the day the
// tests run. Against it, 2025-03-10 is today and 2025-01-01 is past.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

// Leaves the transaction's own amount at its default. Where that total matters the caller has to
// set it, as the payment and editing fixtures do.
ClientDebtTransactionEntity repayment(const QString& id, const QString& at, QList<ClientDebtPaymentEntity> payments) {
    ClientDebtTransactionEntity t;
    t.id = id;
    t.createdAt = at;
    t.payments = std::move(payments);
    return t;
}

// A type is attached as soon as the id or the name is given. So paid(20, nullopt, nullopt) has no
// type at all, while paid(10, "", "Card") has one whose id is present but empty; the statistics
// test needs both shapes.
ClientDebtPaymentEntity paid(double amount, std::optional<QString> typeId, std::optional<QString> name) {
    ClientDebtPaymentEntity p;
    p.amount = amount;
    if (typeId || name) p.paymentType = ClientDebtPaymentEntityType{typeId, name, {}};
    return p;
}

// Debts a and b share a customer and an order, which separates sums from distinct counts: their
// 100 and 50 both go into the total, but cu1 and o1 are counted once.
TEST(ClientDebtsStatistics, CountsDebtsOrdersAndRepaymentsByType) {
    auto a = debtOf("a", 100, 0);
    a.orderId = "o1";
    a.customer = ClientDebtCustomerEntity{"cu1", {}, {}, {}};
    a.repaymentDate = "2025-03-10";  // today: overdue all day
    auto b = debtOf("b", 50, 0);
    b.orderId = "o1";  // same order: one not-paid count
    b.customer = ClientDebtCustomerEntity{"cu1", {}, {}, {}};
    auto c = debtOf("c", 80, 80);
    c.repaymentDate = "2025-01-01";  // paid in full: never overdue
    // The five payments cover the ways a type can be incomplete. The last one, 5 with an id but an
    // empty name, ends up in none of the repayment figures checked below.
    c.transactions = QList<ClientDebtTransactionEntity>{repayment("t1", "2025-03-01 10:00:00",
                                                                  {paid(30, "cash", "Cash"), paid(20, std::nullopt, std::nullopt),
                                                                   paid(10, "", "Card"), paid(20, "cash", "Cash"), paid(5, "x", "")})};
    auto d = debtOf("d", 10, std::nullopt);  // no paid amount, no order: not paid, as the not-paid tab lists it
    // An unreadable date must not make a debt overdue. d has no customer, so counting it would add
    // the empty id and raise the overdue clients from 1 to 2.
    d.repaymentDate = "never";
    const auto s = computeDebtStats({a, b, c, d}, kNow);
    // 100 + 50 + 80 + 10. The missing paid amount of d adds nothing to the 80 paid on c.
    EXPECT_EQ(s.totalDebtAmount, 240);
    EXPECT_EQ(s.totalPaidAmount, 80);
    EXPECT_EQ(s.totalUniqueClientCount, 2) << "a debt without a customer counts under the empty id";
    EXPECT_EQ(s.totalPaidDebts, 1);
    EXPECT_EQ(s.notPaidDebtsAmount, 2) << "order o1 once, and the debt without an order";
    EXPECT_EQ(s.totalOverdueClientsCount, 1);
    // Payments with a named type: cash 30 + 20 and card 10. The 20 without a type is left out here
    // and shows up in the next figure.
    EXPECT_EQ(s.totalRepaymentAmount, 60);
    // 20 without a type plus the 10 for Card, whose id is empty. Card is thus part of this figure
    // and of the one above, so the two cannot be added up to a grand total.
    EXPECT_EQ(s.totalSystemRepaymentAmount, 30) << "no type, or a named type without an id";
    EXPECT_EQ(s.totalRepaymentAmountByType, (QList<NamedAmount>{{"Cash", 50}, {"Card", 10}}));

    auto e = debtOf("e", 10);
    // One time that cannot be read and one late in the evening in UTC. In a zone an hour or more
    // ahead, 23:30Z already falls on 3 March, so the expected 02.03.2025 rules out a conversion to
    // local time.
    e.transactions = QList<ClientDebtTransactionEntity>{repayment("x", "later", {}), repayment("y", "2025-03-02T23:30:00Z", {})};
    const auto days = groupRepaymentsByDay({c, e});
    // The groups stand in the order the transactions are met, t1 of c and then x and y of e, which
    // is why the unreadable day sits between the two dates.
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, "01.03.2025");
    EXPECT_EQ(days[1].day, "0") << "an unreadable time";
    EXPECT_EQ(days[2].day, "02.03.2025") << "the date as written";
    // Once grouped by day a transaction is no longer inside its debt, so it has to bring the debt
    // along.
    ASSERT_TRUE(days[1].transactions.front().debt);
    EXPECT_EQ(days[1].transactions.front().debt->id, "e");
}

// The list bloc over a repository that answers from debts. Members are destroyed in reverse order
// of declaration, so bloc goes first, while repo and the list its search lambda reads still exist.
class ClientDebtsBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        // The read with all set feeds the statistics and gets the full list whatever the filter; a
        // page read with the search "old" gets the single debt "stale". The lambda looks at debts
        // when it is called, so a test can replace the list later and the next read returns the
        // new one.
        repo->search = [this](bool all, const ClientDebtsFilterEntity& f, int, int) {
            if (all) return ClientDebtsPage{debts, int(debts.size())};
            return ClientDebtsPage{f.search == QStringLiteral("old") ? QList<ClientDebtEntity>{debtOf("stale", 1)} : debts, int(debts.size())};
        };
        bloc = std::make_unique<ClientDebtsBloc>(repo);
    }
    // Pass stats as false for a load that should lose or stand alone: a total seen in the state
    // then belongs to another load.
    void load(ClientDebtsFilterEntity f = {}, bool stats = true) { bloc->add(GetClientDebtsWithFilterEvent{f, {}, {}, 1, {}, stats}); }

    QList<ClientDebtEntity> debts{debtOf("a", 100), debtOf("b", 50, 50)};
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::unique_ptr<ClientDebtsBloc> bloc;
};

TEST_F(ClientDebtsBlocTest, LoadsThePageThenTheStatisticsAndTheNewestLoadWins) {
    EXPECT_TRUE(bloc->state().isEmptyContent(0));
    // Holds the first search for 80ms and lets the second answer at once, so the answers arrive in
    // the reverse order of the loads.
    repo->searchDelays = {80ms, 0ms};
    ClientDebtsFilterEntity old;
    old.search = "old";
    load(old, false);
    EXPECT_FALSE(bloc->state().isEmptyContent(0)) << "nothing is empty while loading";
    EXPECT_FALSE(bloc->state().isEmptyContent(1));
    load();
    // 100 + 50. The statistics follow the page, so waiting for the total covers both reads of the
    // newer load.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsEntity.totalDebtAmount == 150; }));
    // Longer than the 80ms delay, so the slow answer has come in before the list is checked.
    // Without this pause the test could pass simply by ending too early.
    pumpEvents(150ms);
    const auto& s = bloc->state();
    EXPECT_EQ(s.getDebtsStatus, SubmissionStatus::success);
    ASSERT_EQ(s.debtsGroups.size(), 2) << "the older, slower answer was dropped";
    EXPECT_EQ(s.debtsGroups.front().id, "a");
    EXPECT_EQ(s.maxOrdersCount, 2);
    EXPECT_EQ(s.filter.search, std::nullopt);
}

TEST_F(ClientDebtsBlocTest, StoreChangesReadThePageAgainAndALaterLoadWins) {
    ClientDebtsFilterEntity shown;
    shown.search = "a";
    load(shown);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsEntity.totalDebtAmount == 150; }));
    // Replaced before the notification, because the refresh reads this list through the fixture.
    // The new total is 7 + 100 = 107.
    debts = {debtOf("new", 7), debtOf("a", 100)};
    // Emptied so that front() below is the filter the refresh used and not the one of the first
    // load.
    repo->searchedFilters.clear();
    repo->changes.listeners.notify({"client_debts"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsEntity.totalDebtAmount == 107; }));
    const auto& s = bloc->state();
    ASSERT_EQ(s.debtsGroups.size(), 2) << "a debt stored after the page opened shows";
    EXPECT_EQ(s.debtsGroups.front().id, "new");
    EXPECT_EQ(s.maxOrdersCount, 2);
    EXPECT_EQ(s.getDebtsStatus, SubmissionStatus::success);
    ASSERT_FALSE(repo->searchedFilters.isEmpty());
    EXPECT_EQ(repo->searchedFilters.front().search, "a") << "the page as it stands";

    // A refresh still reading when the user loads another filter is dropped.
    repo->searchDelays = {80ms, 0ms};
    repo->changes.listeners.notify({"orders"});
    ClientDebtsFilterEntity old;
    old.search = "old";
    load(old, false);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtsGroups.size() == 1; }));
    pumpEvents(150ms);
    ASSERT_EQ(bloc->state().debtsGroups.size(), 1);
    EXPECT_EQ(bloc->state().debtsGroups.front().id, "stale");

    // Shops have listeners of their own: the notified list reaches the state without any load
    // event.
    repo->shops.listeners.notify({ShopEntity{}});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().shops.size() == 1; }));
}

TEST_F(ClientDebtsBlocTest, AFailedLoadKeepsTheListAndStillAsksForStatistics) {
    load();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debtsGroups.size() == 2; }));
    // Swapped in after a good load: page reads now throw while the statistics read still answers,
    // with a total of 7. Seeing 7 proves the statistics ran after the failed page, and the two
    // debts still listed come from the first load.
    repo->search = [](bool all, const ClientDebtsFilterEntity&, int, int) -> ClientDebtsPage {
        if (!all) throw std::runtime_error("disk I/O error");
        return ClientDebtsPage{{debtOf("z", 7)}, 1};
    };
    load();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().statsEntity.totalDebtAmount == 7; }));
    EXPECT_EQ(bloc->state().getDebtsStatus, SubmissionStatus::failure);
    // The exception's own text reaches the state unchanged.
    EXPECT_EQ(bloc->state().errorMessage, "disk I/O error");
    EXPECT_EQ(bloc->state().debtsGroups.size(), 2);
}

// The payment bloc with a debt of 500000 of which 200000 is already repaid, so 300000 is left to
// pay. Tests flip allowed and the failure switches of repo after the bloc is built.
class PaymentBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        // Four types are stored in all, but the tests wait for two in the state, cash and card.
        // "pay" differ from those by its third argument, and "h" is held back by its flag.
        types->types = {debtPaymentType("cash", "Cash"), debtPaymentType("card", "Card"),
                        debtPaymentType("pay", "Hidden", "86eb2a13-0a4e-410f-8bfd-759427b11a80")};
        auto hidden = debtPaymentType("h", "Not here");
        hidden.dontShowInMakePayment = true;
        types->types.push_back(hidden);
        UserEntity u;
        u.id = "u1";
        u.name = "Kassa One";
        u.currentShopId = "s1";
        u.shopName = "Main";
        repo->user = u;
        auto debt = debtOf("d1", 500000, 200000);
        debt.status = "unpaid";
        debt.transactions = QList<ClientDebtTransactionEntity>{repayment("t0", "2025-03-01 10:00:00", {paid(200000, "cash", "Cash")})};
        // repayment() leaves this at its default. It has to match the paid amount, because the
        // local copy after a payment is judged by what its transactions cover: 200000 + 300000
        // reaches 500000.
        debt.transactions->front().amount = 200000;
        repo->online = debt;
    }
    // total is the amount to pay until a debt is loaded. The user and the payment types are only
    // requested here, so a test has to wait for them before it relies on them. The permission
    // lambda reads allowed at the moment it is asked, which lets a test change it later.
    std::unique_ptr<PaymentForClientDebtBloc> make(double total) {
        PaymentForClientDebtBloc::Services s{types, repo, [] { return QStringLiteral("u1"); }, [this] { return allowed; }, {}};
        auto b = std::make_unique<PaymentForClientDebtBloc>(s, total);
        b->add(FetchCurrentUserDetailsEvent{});
        b->add(FetchPaymentTypesEvent{});
        return b;
    }
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::shared_ptr<test::FakeDebtPaymentTypes> types;
    bool allowed = true;
};

TEST_F(PaymentBlocTest, SplitsTheRestOverTypesAndCapsEveryAmount) {
    auto bloc = make(500000);
    bloc->add(FetchDebtDetailsEvent{"d1"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success && bloc->state().paymentTypes.size() == 2; }));
    // 500000 - 200000: the rest of the loaded debt replaces the 500000 handed to the constructor.
    EXPECT_EQ(bloc->state().totalPrice, 300000);
    const auto cash = debtPaymentType("cash", "Cash"), card = debtPaymentType("card", "Card");
    // Cash first takes the whole 300000 and is then lowered to 100000, which leaves 200000 for
    // card; the 999999 asked for is cut down to that.
    bloc->add(SelectPaymentTypeForDebtEvent{cash, 300000});
    bloc->add(ChangeDebtPayAmountEvent{100000, cash});
    bloc->add(SelectPaymentTypeForDebtEvent{card, 999999});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.size() == 2; }));
    EXPECT_EQ(bloc->state().amountOf(card), 200000) << "capped at the rest";
    // -5 leaves the card amount as it was, and 250000 is cut to 200000 again, since cash still
    // holds 100000 of the 300000.
    bloc->add(ChangeDebtPayAmountEvent{-5, card});
    bloc->add(ChangeDebtPayAmountEvent{250000, card});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().payAmount == 300000; }));
    EXPECT_EQ(bloc->state().amountOf(card), 200000) << "negative refused, too much capped";
    auto renamed = cash;
    renamed.name = "Other name";
    // Selecting a chosen type again takes it out of the choice. The match is by id, so another
    // name does not add a second entry, and only the 200000 on card remains.
    bloc->add(SelectPaymentTypeForDebtEvent{renamed, 1});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.size() == 1; })) << "the same id is the same key";
    EXPECT_EQ(bloc->state().payAmount, 200000);
}

TEST_F(PaymentBlocTest, AnAcceptedPaymentSucceedsOnceEvenWhenTheRefreshFails) {
    auto bloc = make(500000);
    bloc->add(FetchDebtDetailsEvent{"d1"});
    // Both are needed before paying: the payment sent carries the user's shop s1, and the
    // transaction stored locally carries the user's name.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debt.has_value() && bloc->state().currentUser.has_value(); }));
    bloc->add(SelectPaymentTypeForDebtEvent{debtPaymentType("cash", "Cash"), 300000});
    // Set only after the debt was read, as the same switch would make that first read fail too.
    // From here the payment itself goes through and only the refresh after it fails.
    repo->onlineFails = true;
    // Keeps the first payment on its way long enough for the second press to meet it.
    repo->paymentDelay = 30ms;
    bloc->add(MakePaymentForDebtEvent{});
    bloc->add(MakePaymentForDebtEvent{});  // a double press while the first is on its way
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success; }));
    bloc->add(MakePaymentForDebtEvent{});  // and once more after it went through
    // Twice the payment delay, so a second payment, had one been started, would be recorded before
    // the count is checked.
    pumpEvents(60ms);
    ASSERT_EQ(repo->payments.size(), 1) << "one payment, never two";
    // The whole rest of 300000 paid as a single cash part, in the shop the user works in.
    EXPECT_EQ(repo->payments.front(), (PaymentForDebtEntity{300000, "s1", 0, {{300000, "cash"}}}));
    const auto& s = bloc->state();
    EXPECT_EQ(s.successMessage, kPaymentMadeSuccessfully);
    EXPECT_EQ(s.warningMessage, "DEBT_REFRESH_FAILED");
    EXPECT_EQ(s.payAmount, 0);
    ASSERT_FALSE(repo->writtenDebts.isEmpty());
    // The server could not be read again, so this copy is put together locally: the 200000 loaded
    // plus the 300000 just paid gives the paid amount and the status.
    const auto local = repo->writtenDebts.back();
    EXPECT_EQ(local.status, "fully_paid") << "the transactions now cover the amount";
    EXPECT_EQ(local.paidAmount, 500000);
    EXPECT_EQ(local.transactions->back().createdBy->name, "Kassa One");
}

// What a till killed before the refresh (or a refresh that failed) leaves in the store: each
// accepted payment as a transaction of its own, its parts with their payment types, so two such
// payments never share their parts.
TEST_F(PaymentBlocTest, APaymentKeptBeforeTheRefreshHoldsItsPartsAndTheirTypesUnderIdsOfItsOwn) {
    auto bloc = make(500000);
    bloc->add(FetchDebtDetailsEvent{"d1"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().debt.has_value() && bloc->state().paymentTypes.size() == 2; }));
    // With the refresh failing both times, the second payment has to build on the local copy the
    // first one left, so both transactions end up in the same debt.
    repo->onlineFails = true;
    const auto cash = debtPaymentType("cash", "Cash"), card = debtPaymentType("card", "Card");
    // The choice is made anew in each round because an accepted payment clears it. Had it stayed,
    // selecting cash and card again would take them out and the amount would be 0 instead of 1000.
    // Inside the loop, paid is the counter and hides the helper of that name.
    for (int paid = 1; paid <= 2; ++paid) {
        bloc->add(SelectPaymentTypeForDebtEvent{cash, 700});
        bloc->add(SelectPaymentTypeForDebtEvent{card, 300});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().payAmount == 1000; }));
        bloc->add(MakePaymentForDebtEvent{});
        // The number of payments is checked together with the status, since a success left over
        // from the previous step would satisfy the status alone.
        ASSERT_TRUE(waitUntil([&] { return int(repo->payments.size()) == paid && bloc->state().status == SubmissionStatus::success; }));
    }
    const auto transactions = repo->writtenDebts.back().transactions.value_or(QList<ClientDebtTransactionEntity>{});
    ASSERT_GE(transactions.size(), 2);
    // New transactions are appended, so the last two are the payments made here and the loaded t0
    // stands before them.
    const auto& first = transactions[transactions.size() - 2];
    const auto& second = transactions.back();
    ASSERT_TRUE(first.id && second.id);
    EXPECT_NE(*first.id, *second.id);
    for (const auto* t : {&first, &second}) {
        // The parts keep the order in which the types were chosen: 700 in cash, then 300 by card.
        ASSERT_EQ(t->payments.size(), 2);
        EXPECT_EQ(t->payments[0].amount, 700);
        EXPECT_EQ(t->payments[0].paymentType ? t->payments[0].paymentType->id : std::nullopt, std::optional<QString>("cash"));
        EXPECT_EQ(t->payments[1].paymentType ? t->payments[1].paymentType->name : std::nullopt, std::optional<QString>("Card"));
        for (const auto& p : t->payments) EXPECT_TRUE(p.id && *p.id != "cash" && *p.id != "card") << "an id of its own, not the type's";
    }
    EXPECT_NE(first.payments[0].id, second.payments[0].id);
}

TEST_F(PaymentBlocTest, RefusalsAndTheBulkRepayment) {
    // No debt is fetched in this test, so the 1000 given here stays the amount to pay and a
    // payment for a single debt has nothing to apply to.
    auto bloc = make(1000);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().paymentTypes.size() == 2; }));
    bloc->add(SelectPaymentTypeForDebtEvent{debtPaymentType("cash", "Cash"), 400});
    bloc->add(MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().errorMessage, "DEBT_PAYMENT_FAILED") << "no debt loaded";

    allowed = false;
    bloc->add(BulkdRepaymentEvent{"cu1"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().errorMessage == "DEBT_NO_PERMISSION"; }));
    // The permission is checked before anything is sent, so the repository never sees this
    // repayment.
    EXPECT_TRUE(repo->bulks.isEmpty());

    allowed = true;
    repo->paymentFails = true;
    repo->statistics = CustomerDebtStatisticsEntity{1, 1000, 1000, {}};
    bloc->add(BulkdRepaymentEvent{"cu1"});
    // The status is already failure from the steps above; the recorded bulk shows that this
    // attempt was really sent and then refused.
    ASSERT_TRUE(waitUntil([&] { return repo->bulks.size() == 1 && bloc->state().status == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().selectedPaymentTypes.size(), 1) << "the choice stays for another try";

    repo->paymentFails = false;
    repo->lastDebts = {debtOf("x", 1)};
    bloc->add(BulkdRepaymentEvent{"cu1"});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == SubmissionStatus::success; }));
    // The 400 in cash chosen at the start is sent again as it was, without a new selection after
    // the failure.
    EXPECT_EQ(repo->bulks.back(), (BulkRepaymentEntity{"cu1", {{400, "cash"}}}));
    // Two repayments were sent, with one list written before and one after each: 2 x 2 = 4. The
    // attempt without permission therefore wrote none.
    EXPECT_EQ(repo->writtenLists.size(), 4) << "brought up to date before each repayment sent, after the one refused and after the one made";
    EXPECT_TRUE(bloc->state().warningMessage.isEmpty());
}

// The edit bloc on a debt of 100 with one cash repayment of 60. The bloc gets a pointer to socket,
// so it must not outlive the fixture; the tests keep it in a local variable.
class DebtEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        debt = debtOf("d1", 100, 60);
        debt.customer = ClientDebtCustomerEntity{"cu1", "Ann", "Ann", {}};
        debt.repaymentDate = "2025-03-20";
        debt.comment = "first";
        debt.createdBy = ClientDebtCreatedBy{"u1", "Seller", {}, {}};
        auto t = repayment("t1", "2025-03-01 10:00:00", {paid(60, "cash", "Cash")});
        // Set to the sum of the parts, so that the online test can see it change to 50 once the
        // payments are edited.
        t.amount = 60;
        debt.transactions = QList<ClientDebtTransactionEntity>{t};
        repo->online = debt;
    }
    // connected chooses between the server and the local copy for the load requested here. Tests
    // wait for getDebtStatus before they edit, so that the edits apply to the loaded debt.
    std::unique_ptr<DebtEditingBloc> make(bool connected, std::chrono::milliseconds timeout = 60s) {
        DebtEditingBloc::Services s{types, repo, &socket, {}, timeout};
        auto b = std::make_unique<DebtEditingBloc>(debt, connected, s);
        b->add(GetDebtDetailsForEditEvent{"d1"});
        return b;
    }
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::shared_ptr<test::FakeDebtPaymentTypes> types;
    tovix::test::FakeConfirmationSource socket;
    ClientDebtEntity debt;
};

TEST_F(DebtEditingTest, OnlineEditWaitsForItsAnswerEarlyOrLate) {
    struct Case {
        const char* name;
        std::function<void()> early;
        std::function<void()> late;
        SubmissionStatus outcome;
        QString error;
    };
    // early runs before the edit is sent and late after it; an empty function means the case has
    // no such step. The first case puts the answer in the cache before the request goes out, which
    // a bloc that only listens from then on would miss.
    const Case cases[] = {
        {"early answer from the cache", [this] { socket.preload("corr-1", 200); }, {}, SubmissionStatus::success, {}},
        {"late answer", {}, [this] { socket.deliver(tovix::test::FakeConfirmationSource::answer("corr-1", 200)); }, SubmissionStatus::success, {}},
        {"refused", {}, [this] { socket.deliver(tovix::test::FakeConfirmationSource::answer("corr-1", 400)); }, SubmissionStatus::failure, kErrorUpdatingDebt},
    };
    for (const auto& c : cases) {
        // All cases share the socket and the id corr-1, so the answer kept from the first case
        // would otherwise confirm the next ones. The written debts are emptied for the same
        // reason: an older write must not count for this case.
        socket.cache.clear();
        repo->writtenDebts.clear();
        auto bloc = make(true, 150ms);
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getDebtStatus == SubmissionStatus::success; })) << c.name;
        // Replaces the single payment of 60 with 20 + 30, so the transaction's amount has to drop
        // to 50.
        bloc->add(UpdateDebtTransactionPaymentEvent{{paid(20, "cash", "Cash"), paid(30, "card", "Card")}, debt.transactions->front()});
        bloc->add(SetNewSellerToDebtEvent{ClientDebtCreatedBy{"u2", "Other", "Other", {}}});
        bloc->add(SetNewCommentToDebtEvent{"wrap it"});
        bloc->add(SetRepaymentDateToDebtEvent{QDateTime(QDate(2025, 4, 1), QTime(0, 0))});
        if (c.early) c.early();
        // The outcome is only passing, as the status returns to initial after a success, so it is
        // gathered from a listener rather than polled. Repeated states with the same status are
        // stored once.
        QList<SubmissionStatus> seen;
        QString error;
        auto watch = bloc->listen([&](const DebtEditingState& s) {
            if (seen.isEmpty() || seen.back() != s.editDebtStatus) seen.push_back(s.editDebtStatus);
            if (!s.errorMessage.isEmpty()) error = s.errorMessage;
        });
        bloc->add(UpdateDebtEvent{});
        // The late answer may only be delivered once the update has gone out, as it answers that
        // request.
        ASSERT_TRUE(waitUntil([&] { return !repo->updates.isEmpty(); })) << c.name;
        if (c.late) c.late();
        ASSERT_TRUE(waitUntil([&] { return seen.contains(c.outcome); }, 3s)) << c.name;
        // A success has been reset by now, which leaves the sheet ready for another edit.
        EXPECT_EQ(bloc->state().editDebtStatus, c.outcome == SubmissionStatus::success ? SubmissionStatus::initial : bloc->state().editDebtStatus)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        const auto sent = repo->updates.back();
        EXPECT_EQ(sent.customerId, "cu1") << c.name;
        EXPECT_EQ(sent.repaymentDate, "2025-04-01") << c.name;
        EXPECT_EQ(sent.comment, "wrap it") << c.name;
        EXPECT_EQ(sent.transactions->front().payments.size(), 2) << c.name;
        if (c.outcome == SubmissionStatus::success) {
            // What the server confirmed is what the store and the sheet's answer keep: a copy as
            // loaded would put the old comment and date back on the details and in the next edit.
            ASSERT_FALSE(repo->writtenDebts.isEmpty()) << c.name;
            const auto& written = repo->writtenDebts.back();
            EXPECT_EQ(written.transactions->front().amount, 50) << c.name << ": amounts follow the payments";
            EXPECT_EQ(written.comment, "wrap it") << c.name;
            EXPECT_EQ(written.repaymentDate, "2025-04-01") << c.name;
            // The seller was changed to u2 above, yet the stored debt keeps u1.
            EXPECT_EQ(written.createdBy, debt.createdBy) << c.name << ": the server's edit carries no seller";
            EXPECT_EQ(bloc->state().clientDebt, written) << c.name;
        } else {
            EXPECT_EQ(bloc->state().clientDebt.comment, "first") << c.name << ": a refused edit changes nothing stored";
        }
        // Emptied so that the wait in the next case sees its own update and back() is not an old
        // one.
        repo->updates.clear();
    }
}

TEST_F(DebtEditingTest, OfflineEditRewritesDebtAndOrderOrKeepsTheEdit) {
    // Only the local copy is needed here, since the bloc is built without a connection.
    repo->stored = debt;
    auto bloc = make(false);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getDebtStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repo->onlineCalls, 0) << "offline reads the local copy";
    bloc->add(SetNewCommentToDebtEvent{"changed"});
    bloc->add(RemoveCustomerDebtSellerEvent{});
    // The payment of -1 is refused as a whole: the transaction keeps its 60, while the comment and
    // the seller changed before it are still saved.
    bloc->add(UpdateDebtTransactionPaymentEvent{{paid(-1, "cash", "Cash")}, debt.transactions->front()});
    bloc->add(UpdateOfflineDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().editDebtStatus == SubmissionStatus::success; }));
    // The debt and the id of its order go out in a single write. The repayment date was not
    // touched and is written as it was loaded.
    ASSERT_EQ(repo->transactionWrites.size(), 1);
    const auto& [written, orderId] = repo->transactionWrites.front();
    EXPECT_EQ(orderId, "o-d1");
    EXPECT_EQ(written.comment, "changed");
    EXPECT_EQ(written.repaymentDate, "2025-03-20");
    EXPECT_EQ(written.createdBy, ClientDebtCreatedBy{}) << "no seller: four empty fields";
    EXPECT_EQ(written.transactions->front().payments.front().amount, 60) << "a negative amount was refused";
    EXPECT_EQ(bloc->state().successmessage, kUpdatedSuccessfully);
    EXPECT_EQ(bloc->state().clientDebt, written) << "the sheet hands back the debt as saved";

    // The write now reports that it was not made. The state has to keep the edited comment all the
    // same, so the user does not lose what was entered.
    repo->transactionAnswer = false;
    auto second = make(false);
    ASSERT_TRUE(waitUntil([&] { return second->state().getDebtStatus == SubmissionStatus::success; }));
    second->add(SetNewCommentToDebtEvent{"kept"});
    second->add(UpdateOfflineDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return second->state().editDebtStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(second->state().errorMessage, kErrorUpdatingDebt);
    EXPECT_EQ(second->state().clientDebt.comment, "kept");
}

TEST(DebtDetailsBlocTest, OnlyASyncedSaleIsReadFromTheServer) {
    struct Case {
        const char* name;
        bool online;
        OutboundEntityStatus queued;  // notQueued: no queue entry
        bool createdOffline;
        bool fromServer;
        bool editOffline;
    };
    // A server read needs all three: a connection, a sale made offline and a queue entry that is
    // synced. Editing without a connection is allowed only while the sale is still sending or
    // blocked; a rejected sale is read locally but cannot be edited that way.
    const Case cases[] = {
        {"queued sale", true, OutboundEntityStatus::sending, true, false, true},
        {"blocked sale", true, OutboundEntityStatus::blocked, true, false, true},
        {"rejected sale", true, OutboundEntityStatus::failed, true, false, false},
        {"pulled from the server", true, OutboundEntityStatus::notQueued, false, false, false},
        {"synced", true, OutboundEntityStatus::synced, true, true, false},
        {"synced but offline", false, OutboundEntityStatus::synced, true, false, false},
    };
    for (const auto& c : cases) {
        auto repo = std::make_shared<FakeClientDebtRepository>();
        auto debt = debtOf("d1", 10);
        debt.orderCreatedOffline = c.createdOffline;
        auto fresh = debt;
        // Only the server's copy carries a comment, so whether the shown debt has one tells where
        // it was read from.
        fresh.comment = "fresh";
        repo->online = fresh;
        repo->stored = debt;
        OutboundEntityStatuses statuses;
        // The status is looked up by order id and kind. For notQueued the map stays empty, which
        // stands for a sale the queue knows nothing about.
        if (c.queued != OutboundEntityStatus::notQueued) statuses[{*debt.orderId, OutboundEntityKind::order}] = c.queued;
        OutboundStatusSnapshot snapshot(std::nullopt, statuses, {}, {});
        // The bloc reaches the snapshot through a pointer, so the snapshot is declared first and
        // outlives it.
        DebtDetailsBloc bloc(debt, {repo, [&] { return &snapshot; }, [&] { return c.online; }});
        bloc.add(GetCurrentDebtDetailsEvent{"d1"});
        ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus == SubmissionStatus::success; })) << c.name;
        EXPECT_EQ(repo->onlineCalls, c.fromServer ? 1 : 0) << c.name;
        EXPECT_EQ(bloc.state().clientDebt.comment.has_value(), c.fromServer) << c.name;
        EXPECT_EQ(repo->writtenDebts.size(), c.fromServer ? 1 : 0) << c.name << ": an online answer is stored";
        EXPECT_EQ(bloc.canEditWithoutConnection(), c.editOffline) << c.name;
    }
}

// A load that fails says so in the program's words: a server out of reach names that, any other
// failure (a debt the server does not answer, an error of a layer below) the key alone, never
// the library's text.
TEST(DebtDetailsBlocTest, AFailedLoadSaysSoInTheProgramsWordsAlone) {
    // The expected words are the shipped Russian ones, so the texts are loaded and the language is
    // set before any message is built.
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    // errorMessage holds the key and errorText the finished words. Only the 503 fills the words,
    // ending with the error text from the response body; the 404 and the plain exception leave
    // them empty, so "bad_alloc" never reaches the user.
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* key;
        QString words;
    } cases[] = {
        {"no such debt", test::httpFailure(404, R"({"error":"not found"})"), "DEBT_DETAILS_LOAD_FAILED", QString()},
        {"a layer below", std::make_exception_ptr(std::runtime_error("bad_alloc")), "DEBT_DETAILS_LOAD_FAILED", QString()},
        {"server down", test::httpFailure(503, R"({"error":"Injected failure"})"), "DEBT_DETAILS_LOAD_FAILED_WITH_ERROR",
         QStringLiteral("Сервер недоступен. Проверьте интернет или повторите позже. Подробности: Injected failure")},
    };
    for (const auto& c : cases) {
        auto repo = std::make_shared<FakeClientDebtRepository>();
        auto debt = debtOf("d1", 10);
        repo->onlineFails = true;
        repo->onlineError = c.error;
        debt.orderCreatedOffline = true;
        OutboundEntityStatuses statuses;
        // A synced sale with a connection goes to the server, which is where the prepared failure
        // waits.
        statuses[{*debt.orderId, OutboundEntityKind::order}] = OutboundEntityStatus::synced;
        OutboundStatusSnapshot snapshot(std::nullopt, statuses, {}, {});
        DebtDetailsBloc bloc(debt, {repo, [&] { return &snapshot; }, [] { return true; }});
        // Keeps the state that carried the error, so the checks below do not depend on how long
        // the bloc holds the message.
        DebtDetailsState said;
        auto watch = bloc.listen([&](const DebtDetailsState& s) {
            if (!s.errorMessage.isEmpty()) said = s;
        });
        bloc.add(GetCurrentDebtDetailsEvent{"d1"});
        ASSERT_TRUE(waitUntil([&] { return !said.errorMessage.isEmpty(); })) << c.name;
        EXPECT_EQ(said.errorMessage, c.key) << c.name;
        EXPECT_EQ(said.errorText, c.words) << c.name;
        EXPECT_EQ(bloc.state().clientDebt, debt) << c.name << ": the debt shown stays";
    }
}

// The debt an edit saved is shown at once, before the reload answers, and stays where the
// reload cannot read the debt; a reload that reads it shows what it read.
TEST(DebtDetailsBlocTest, ASavedEditShowsAtOnceAndStaysWhereTheReloadFindsNone) {
    // The comment marks which copy is on show: "old" is the debt the bloc was opened with, "saved"
    // the edit and "stored" what the reload read.
    struct Case {
        const char* name;
        bool synced;
        bool found;  // the store or the server has the debt
        const char* shown;
    };
    const Case cases[] = {
        {"read from the store", false, true, "stored"},
        {"not in the store", false, false, "saved"},
        {"read from the server", true, true, "stored"},
        {"the server does not answer", true, false, "saved"},
    };
    for (const auto& c : cases) {
        auto repo = std::make_shared<FakeClientDebtRepository>();
        auto debt = debtOf("d1", 10);
        debt.orderCreatedOffline = true;
        debt.comment = "old";
        auto saved = debt;
        saved.comment = "saved";
        auto reread = debt;
        reread.comment = "stored";
        // Fills only the place this case should read from. Were the other one asked, it would have
        // no debt and "saved" would stay where "stored" is expected.
        if (c.found) (c.synced ? repo->online : repo->stored) = reread;
        OutboundEntityStatuses statuses;
        if (!c.synced) statuses[{*debt.orderId, OutboundEntityKind::order}] = OutboundEntityStatus::sending;
        else statuses[{*debt.orderId, OutboundEntityKind::order}] = OutboundEntityStatus::synced;
        OutboundStatusSnapshot snapshot(std::nullopt, statuses, {}, {});
        DebtDetailsBloc bloc(debt, {repo, [&] { return &snapshot; }, [] { return true; }});
        // Notes the comment each time it changes, so the first entry is what was shown first, even
        // if the reload replaced it soon after.
        QStringList seen;
        auto watch = bloc.listen([&](const DebtDetailsState& s) {
            const QString comment = s.clientDebt.comment.value_or(QString());
            if (seen.isEmpty() || seen.back() != comment) seen << comment;
        });
        bloc.add(GetCurrentDebtDetailsEvent{"d1", saved});
        ASSERT_TRUE(waitUntil([&] { return bloc.state().getOrderStatus != SubmissionStatus::inProgress && !seen.isEmpty(); })) << c.name;
        // The reload is over only when checking is off as well; comparing earlier could see
        // "saved" in a case that is about to show "stored".
        ASSERT_TRUE(waitUntil([&] { return !bloc.state().checking; })) << c.name;
        EXPECT_EQ(seen.front(), "saved") << c.name << ": shown before the reload answers";
        EXPECT_EQ(bloc.state().clientDebt.comment, c.shown) << c.name;
    }
}

TEST(CustomersWithDebtTest, PagesToTheEndAndOnlyTheNewestSearchApplies) {
    auto repo = std::make_shared<FakeClientDebtRepository>();
    // 23 debtors in pages of 10: pages 1 and 2 are full and page 3 holds 23 - 20 = 3. The search
    // "a" finds one. The search text comes back as the first name, so the list shows which search
    // it belongs to.
    repo->debtors = [](int page, const std::optional<QString>& search) {
        CustomersWithDebtPage out;
        out.count = search == QStringLiteral("a") ? 1 : 23;
        const int n = search == QStringLiteral("a") ? 1 : std::min(10, 23 - (page - 1) * 10);
        for (int i = 0; i < n; ++i) out.customers.push_back(CustomerWithDebtEntity{QString::number(page * 100 + i), search, {}, {}, 5});
        return out;
    };
    CustomersWithDebtCubit cubit(repo);
    runTask(cubit.fetchCustomersList({}));
    // true asks for the next page and adds it to the list: 10 + 10 + 3 = 23, which equals the
    // count and marks the end.
    runTask(cubit.fetchCustomersList({}, true));
    runTask(cubit.fetchCustomersList({}, true));
    EXPECT_EQ(cubit.state().customers.size(), 23);
    EXPECT_TRUE(cubit.state().hasReachedMax);
    // The end is known by now, so this call must not reach the repository; a fourth page would
    // show in debtorPages.
    runTask(cubit.fetchCustomersList({}, true));
    EXPECT_EQ(repo->debtorPages, (QList<int>{1, 2, 3})) << "nothing past the end";

    // The search "slow" waits 80ms and "a" none, so the older answer comes in last.
    repo->debtorDelays = {80ms, 0ms};
    // This search has to be under way before "a" is sent, otherwise it would be the newest one.
    // Applied by mistake, its full first page would put 10 customers in the list instead of 1.
    auto slow = cubit.fetchCustomersList(QStringLiteral("slow"));
    runTask(cubit.fetchCustomersList(QStringLiteral("a")));
    runTask(std::move(slow));
    ASSERT_EQ(cubit.state().customers.size(), 1) << "the older answer came last and was dropped";
    EXPECT_EQ(cubit.state().customers.front().firstName, "a");
}

}  // namespace tovix::clients_debt::controller_tests
