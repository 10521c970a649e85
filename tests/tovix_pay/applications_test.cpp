// The applications catalogue, the details controller and the setup controller against the demo
// server: the payment service found only for a company in sums, the newest load winning, the
// guard over setup and removal, the identifier checks and a save whose installation fails.

#include "tovix_pay_fixture.h"

#include "core/async/async.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "features/applications/data/applications_repository_impl.h"
#include "features/applications/presentation/applications_blocs.h"
#include "features/applications/presentation/tovix_pay_onboarding_bloc.h"
#include "tovix_client/applications/applications_api_client.h"

// A named namespace of its own keeps the using-directives below out of the other files of a batch.
namespace tovix::test::applications_test_cases {
namespace {

using namespace std::chrono_literals;
using namespace tovix::applications;

// The company's shops, read as slowly as a busy store would.
class FixedShops : public ApplicationShopsSource {
public:
    // The list is a fixed copy for the life of the source, so a test that changes the server's
    // shops afterwards does not change what this source returns.
    explicit FixedShops(QList<ShopEntity> shops) : shops_(std::move(shops)) {}
    QCoro::Task<QList<ShopEntity>> getShops() override {
        // The copy is made before the pause and lives in the coroutine's frame, so nothing after
        // the resume reads a member of this object.
        auto copy = shops_;
        auto pause = async::delay(std::chrono::milliseconds(100));
        co_await std::move(pause);
        co_return copy;
    }

private:
    QList<ShopEntity> shops_;
};

// Joins the real client, currency table and repository to the demo server. Tests steer them from
// outside: the server's store holds the data, its faults delay or fail chosen requests, and sellIn
// decides whether the payment service is offered at all.
class ApplicationsTest : public TovixPayDemoTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: the lines below dereference server and db, which this
        // class uses but does not create.
        TovixPayDemoTest::SetUp();
        appsApi = std::make_shared<api::applications::ApplicationsApiClientImpl>(demoHttpClient(demoAccessToken(*server)),
                                                                                 server->baseUrl() + "/api", api::apiParseErrorLogger());
        currencies = std::make_shared<CompanyCurrencyDao>(*db);
        // A retail currency of UZS is the starting point of each test here, because the lookup in
        // application() finds the service under no other code these tests try.
        sellIn(QStringLiteral("UZS"));
        apps = std::make_shared<ApplicationsRepositoryImpl>(appsApi, currencies, onboarding);
        // The shops are read from the server's own store, so their ids match the rows that the
        // setup saves and the tests look up again.
        for (const auto& s : server->store().shops) {
            ShopEntity shop;
            shop.id = QString::fromStdString(s["id"].get<std::string>());
            shop.name = QString::fromStdString(s["name"].get<std::string>());
            shops << shop;
        }
    }
    // The repository goes before the currency table it reads, and both go before the base
    // tear-down, since the table was built on the base's database. Controllers are locals of the
    // test bodies, so they have released their share of the repository by now.
    void TearDown() override {
        apps.reset();
        currencies.reset();
        TovixPayDemoTest::TearDown();
    }
    // Swaps the stored company record for one with this retail currency. runTask waits for the
    // write, so the next lookup already sees the new code.
    void sellIn(const QString& code) {
        CompanyCurrencySnapshot c;
        c.companyId = QStringLiteral("co-1");
        c.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), code, 0};
        runTask(currencies->replace(c));
    }
    // Gives a pointer into the server's live list, so a test can read the record or edit it in
    // place. It is null once the record has been removed, and callers dereference it unchecked, so
    // use it while the service is in the catalogue and do not keep it across changes to the list.
    Json* tovixPayOnServer() {
        for (auto& a : server->store().applications) {
            if (a.value("id", std::string()) == kTovixPayApplicationId.toStdString()) return &a;
        }
        return nullptr;
    }
    // Needs a company in UZS and the service in the catalogue. With another currency there is no
    // value to dereference, and with no record the lookup throws ApplicationNotInCatalogue.
    ApplicationEntity application() { return *runTask(apps->getTovixPayApplication()); }
    // The controller starts from the record as the server has it at this moment. The shop source
    // adds a pause of 100 ms, so a setup stays in the running set long enough to be observed.
    std::unique_ptr<ApplicationDetailsBloc> details() {
        return std::make_unique<ApplicationDetailsBloc>(application(), apps, onboarding, std::make_shared<FixedShops>(shops));
    }

    std::shared_ptr<api::applications::ApplicationsApiClient> appsApi;
    std::shared_ptr<CompanyCurrencyDao> currencies;
    std::shared_ptr<ApplicationsRepositoryImpl> apps;
    QList<ShopEntity> shops;
};

TEST_F(ApplicationsTest, ThePaymentServiceIsOfferedOnlyToACompanyInSums) {
    const auto app = runTask(apps->getTovixPayApplication());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->id, kTovixPayApplicationId);
    EXPECT_TRUE(app->isCompanyStatusActive);
    // The code is compared with regard to case: "uzs" is turned away just as "USD" is.
    for (const char* code : {"uzs", "USD"}) {
        sellIn(QString::fromLatin1(code));
        // The count is taken after the currency is written and before the lookup. An equal count
        // afterwards shows that the currency is checked before a request is made.
        const int before = server->requestCount();
        EXPECT_EQ(runTask(apps->getTovixPayApplication()), std::nullopt) << code;
        EXPECT_EQ(server->requestCount(), before) << "no catalogue request for " << code;
    }
    sellIn(QStringLiteral("UZS"));
    // With the currency right again and the record gone, the two outcomes can be told apart: a
    // wrong currency gives an empty result, a missing record throws.
    server->store().applications.removeIf([](const Json& a) { return a.value("id", std::string()) == kTovixPayApplicationId.toStdString(); });
    EXPECT_THROW(runTask(apps->getTovixPayApplication()), ApplicationNotInCatalogue);
    // Activation reports the missing record with the same exception as the lookup.
    EXPECT_THROW(runTask(apps->activate(QString())), ApplicationNotInCatalogue);
}

TEST_F(ApplicationsTest, RemovalSwitchesTheShopsOffFirstAndStopsWhenThatFails) {
    // The 503 is planned for one PUT, the request that switches shops off. The first removal uses
    // it up and throws, so the same call can go through below.
    server->faults().addFailure({QStringLiteral("/api/v1/tovix-pay/onboarding"), QStringLiteral("PUT"), 503, 1, {}});
    EXPECT_ANY_THROW(runTask(apps->deactivate(kTovixPayApplicationId)));
    EXPECT_EQ((*tovixPayOnServer())["app_company_status"], 1) << "the removal was not sent";
    // Repeating the removal is enough to recover: the shops are switched off this time and then
    // the application itself goes from 1 to 0.
    runTask(apps->deactivate(QString()));
    EXPECT_EQ((*tovixPayOnServer())["app_company_status"], 0);
    EXPECT_EQ(server->store().payServiceShops[shopId(0)]["status"], "inactive");
    // Reading the shops through the repository checks more than the server's store does: a list
    // remembered from before the removal would still show the first shop as active.
    EXPECT_EQ(runTask(onboarding->getTovixPayShops())[0].status, payment::TovixPayShopStatus::inactive) << "the cache was dropped";
}

TEST_F(ApplicationsTest, OnlyTheNewestLoadIsShown) {
    ApplicationsBloc bloc(apps);
    server->faults().addDelay({QStringLiteral("/api/v1/application"), 400ms, 1});
    bloc.add(ApplicationsLoadEvent{});
    // The pause lets the first request leave and take the single 400 ms delay. Without it the
    // second load could be the slow one and the test would prove nothing.
    pumpEvents(50ms);
    (*tovixPayOnServer())["name"] = "Tovix Pay 2";
    bloc.add(ApplicationsLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ApplicationsLoaded>(bloc.state()); }));
    // The 500 ms outlast the delay of 400 ms, so the first answer, with the old name, has arrived
    // by the checks below and must not have replaced the newer one.
    pumpEvents(500ms);
    ASSERT_EQ(std::get<ApplicationsLoaded>(bloc.state()).applications.size(), 1);
    EXPECT_EQ(std::get<ApplicationsLoaded>(bloc.state()).applications[0].name, QStringLiteral("Tovix Pay 2"));
    server->faults().addFailure({QStringLiteral("/api/v1/application"), QStringLiteral("GET"), 500, 1, {}});
    // A failure of the newest load does replace the list already on show.
    bloc.add(ApplicationsLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ApplicationsFailed>(bloc.state()); }));
}

TEST_F(ApplicationsTest, SetupAndRemovalNeverRunTogether) {
    auto bloc = details();
    // The held answer keeps the setup loading while the checks below look at the running set.
    server->faults().addDelay({QStringLiteral("/api/v1/tovix-pay/onboarding"), 300ms, 1});
    bloc->add(ApplicationDetailsConnectedShopsRequestedEvent{});
    bloc->add(ApplicationDetailsConnectedShopsRequestedEvent{});
    bloc->add(ApplicationDetailsOnboardingRequestedEvent{});
    // No events are pumped before this check, so add() must mark an action as running before it
    // returns. Loading the setup and loading the connected shops may overlap, and the repeated
    // request adds nothing to the set.
    EXPECT_EQ(bloc->state().running, (std::set{ApplicationDetailsAction::onboarding, ApplicationDetailsAction::connectedShops}));
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    EXPECT_FALSE(bloc->state().running.count(ApplicationDetailsAction::delete_)) << "no removal while the setup loads";
    ASSERT_TRUE(waitUntil([&] { return bloc->state().running.empty(); }));
    EXPECT_EQ(bloc->state().shops.size(), 2);
    EXPECT_EQ(bloc->state().configured.size(), 2);
    // The record is still active after both loads have ended, so the refused removal was dropped
    // and not kept for later.
    EXPECT_EQ((*tovixPayOnServer())["app_company_status"], 1);

    server->faults().addFailure({QStringLiteral("/api/v1/application/deactivate"), QStringLiteral("POST"), 500, 1, QStringLiteral("Removal refused")});
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    // Both conditions are needed: an empty running set alone does not show that the removal
    // failed.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().running.empty() && bloc->state().errorMessage; }));
    EXPECT_TRUE(bloc->state().application.isCompanyStatusActive) << "a failed removal leaves the record";
    // A failed removal does not block the next one, and its message is gone once the next one
    // succeeds.
    bloc->add(ApplicationDetailsDeleteConfirmedEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().application.isCompanyStatusActive; }));
    EXPECT_EQ(bloc->state().errorMessage, std::nullopt);
}

TEST_F(ApplicationsTest, IdentifiersAreCheckedRowByRow) {
    using F = TovixPayIntegrationField;
    // Each row lists the exact set of bad fields, so one complaint too many fails as well. A Payme
    // id and its secret need each other, and the missing half is marked. Blanks count as empty,
    // and a row with no identifier at all marks all three. A Click id needs the hyphenated form:
    // the same 32 digits without hyphens fail, while capitals and outer spaces pass.
    const struct {
        const char* click;
        const char* payme;
        const char* secret;
        std::set<F> invalid;
    } cases[] = {
        {"", "123", "", {F::paymeSecret}},
        {"", "", "key", {F::paymeId}},
        {"", " ", "", {F::clickUzumId, F::paymeId, F::paymeSecret}},
        {"abc", "", "", {F::clickUzumId}},
        {"5d3c1f0a7b2e4c6d9a8f1e2d3c4b5a69", "", "", {F::clickUzumId}},
        {" 5D3C1F0A-7B2E-4C6D-9A8F-1E2D3C4B5A69 ", "", "", {}},
        {"", "123", "key", {}},
    };
    for (const auto& c : cases) {
        TovixPayOnboardingRow row{QStringLiteral("s"), QString(), QString::fromLatin1(c.click), QString::fromLatin1(c.payme), QString::fromLatin1(c.secret), {}};
        EXPECT_EQ(TovixPayOnboardingBloc::invalidFieldsOf(row), c.invalid) << c.click << "|" << c.payme << "|" << c.secret;
    }
}

TEST_F(ApplicationsTest, TheSetupWalksItsStepsAndSavesEveryShopOnce) {
    TovixPayOnboardingBloc bloc(kTovixPayApplicationId, onboarding, apps, shops);
    bloc.add(TovixPayOnboardingStartedEvent{});
    // Waiting for the configured shops as well matters, because loading being false does not by
    // itself show that the settings have arrived.
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().loading && !bloc.state().configured.isEmpty(); }));
    ASSERT_EQ(bloc.state().rows.size(), 1) << "the connected first shop is chosen already";
    EXPECT_EQ(bloc.state().steps().size(), 2);

    // Rows follow the order of the selection here: row 0 is the connected shop and row 1 the new
    // one with empty identifiers.
    bloc.add(TovixPayOnboardingShopsSelectedEvent{{shopId(0), shopId(1)}});
    bloc.add(TovixPayOnboardingNextEvent{});
    EXPECT_EQ(bloc.state().step, TovixPayOnboardingStep::integrations);
    bloc.add(TovixPayOnboardingNextEvent{});
    EXPECT_EQ(bloc.state().step, TovixPayOnboardingStep::integrations) << "the last step has no next one";
    // The identifiers are checked inside add(), before anything is sent, so the refusal can be
    // read on the next line without waiting.
    bloc.add(TovixPayOnboardingSubmitEvent{});
    EXPECT_FALSE(bloc.state().submitting) << "the second shop has no ids yet";
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("APPLICATIONS_TOVIX_PAY_ID_INVALID"));
    EXPECT_EQ(bloc.state().rows[1].invalidFields.size(), 3);
    EXPECT_TRUE(bloc.state().rows[0].invalidFields.empty());

    // The outer spaces are deliberate input: the server must receive "6650a1b2", which is checked
    // after the save.
    bloc.add(TovixPayOnboardingIdChangedEvent{shopId(1), TovixPayIntegrationField::paymeId, QStringLiteral(" 6650a1b2 ")});
    EXPECT_EQ(bloc.state().steps().size(), 3) << "a Payme id brings the fiscal step";
    bloc.add(TovixPayOnboardingIdChangedEvent{shopId(1), TovixPayIntegrationField::paymeSecret, QStringLiteral("pM-Secret-Key-0042")});
    // The same event that had no effect on the integrations step now moves on, because the list of
    // steps is worked out from the current rows.
    bloc.add(TovixPayOnboardingNextEvent{});
    EXPECT_EQ(bloc.state().step, TovixPayOnboardingStep::fiscalization);
    // The event names no shop, as fiscal values are shared by the whole setup. This one is also
    // saved without its outer spaces.
    bloc.add(TovixPayOnboardingFiscalChangedEvent{TovixPayFiscalField::ikpu, QStringLiteral(" 10202001001000000 ")});

    // The installation fails once: the settings stay saved and the message says so.
    server->faults().addFailure({QStringLiteral("/api/v1/application/activate"), QStringLiteral("POST"), 500, 1, {}});
    bloc.add(TovixPayOnboardingSubmitEvent{});
    // This second submission comes while the first is running and must start nothing. The planned
    // failure covers one activation, so another attempt let through would no longer meet it.
    bloc.add(TovixPayOnboardingSubmitEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().submitting && bloc.state().errorMessage; }));
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("APPLICATIONS_TOVIX_PAY_SAVED_NOT_INSTALLED"));
    const Json& second = server->store().payServiceShops[shopId(1)];
    EXPECT_EQ(second["paymego_cashbox_id"], "6650a1b2");
    EXPECT_EQ(second["default_ikpu"], "10202001001000000");
    EXPECT_EQ(server->store().payServiceShops[shopId(0)]["default_ikpu"], "10202001001000000") << "an edited field goes to every shop";
    // Submitting again from the same state is the way out of a failed installation: the planned
    // failure is used up and the setup completes.
    bloc.add(TovixPayOnboardingSubmitEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().submitted; }));
}

TEST_F(ApplicationsTest, AShopDroppedFromTheSetupIsSwitchedOff) {
    TovixPayOnboardingBloc bloc(kTovixPayApplicationId, onboarding, apps, shops);
    bloc.add(TovixPayOnboardingStartedEvent{});
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().loading && !bloc.state().configured.isEmpty(); }));
    // The new selection replaces the old one, so the connected first shop leaves the rows. Saving
    // must then set it to inactive on the server, not merely leave it out.
    bloc.add(TovixPayOnboardingShopsSelectedEvent{{shopId(1)}});
    bloc.add(TovixPayOnboardingIdChangedEvent{shopId(1), TovixPayIntegrationField::clickUzumId, QStringLiteral("11111111-2222-3333-4444-555555555555")});
    // An unknown id rejects the whole selection. The row chosen before stays, with the Click id
    // typed into it, and the submission below still succeeds despite the error message.
    bloc.add(TovixPayOnboardingShopsSelectedEvent{{QStringLiteral("not-a-shop")}});
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("APPLICATIONS_TOVIX_PAY_SHOP_NOT_FOUND"));
    EXPECT_EQ(bloc.state().rows.size(), 1);
    bloc.add(TovixPayOnboardingSubmitEvent{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().submitted; }));
    EXPECT_EQ(server->store().payServiceShops[shopId(0)]["status"], "inactive");
    EXPECT_EQ(server->store().payServiceShops[shopId(1)]["status"], "active");
}

}  // namespace
}  // namespace tovix::test::applications_test_cases
