/*
 * Follows a sign-in with phone and password from three sides: the bloc with a fake repository, the
 * real repository against a local HTTP server, and the page driven by keys and clicks. In the
 * bloc, a request becomes one repository call, and its answer is either written to the storage or
 * turned into an error state. The repository tests look at the JSON sent and at which answers
 * count as a session. The page tests replace the services, so the beginning of the session is
 * merely counted and the sent events are recorded.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/network/net_fixtures.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/phone/phone_field.h"
#include "fake_http_server.h"
#include "features/auth/auth_pages.h"
#include "features/auth/auth_password_bloc.h"
#include "features/auth/auth_repositories.h"
#include "features/session_fixtures.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::auth_password {
namespace {

using test::MemorySettings;
using test::runTask;
using test::waitUntil;

class FakePasswordRepository : public AuthPasswordRepository {
public:
    struct Call {
        QString companyName, companyId, password, phone, guid, device;
    };
    QList<Call> calls;
    // The values reappear in the settings checked by the tests: 42 is stored as the text 42, and
    // u-1 decides whether the signed-in user is the stored one.
    std::function<SignInEntity()> answer = [] {
        return SignInEntity{QStringLiteral("acc"), QStringLiteral("ref"), QStringLiteral("u-1"), 42};
    };
    bool hold = false;  // keeps the call waiting until released
    // Polled every 5 ms by a held call, so setting it lets the call go on without a signal.
    bool released = false;

    QCoro::Task<SignInEntity> signIn(QString companyName, QString companyId, QString password, QString phone, QString guid,
                                     QString device) override {
        calls << Call{companyName, companyId, password, phone, guid, device};
        while (hold && !released) co_await async::delay(std::chrono::milliseconds(5));
        co_return answer();
    }
};

// Company id, company name, phone, password, sub-domain. signIn() takes name before id and
// password before phone; since they are all strings, a mix-up compiles and shows only in the
// compared values.
RequestSignInEvent request() {
    return {QStringLiteral("c-1"), QStringLiteral("acme"), QStringLiteral("+998901234567"), QStringLiteral("secret"), QStringLiteral("acme-sub")};
}

TEST(AuthPasswordBloc, SuccessStoresIdentityTokensAndTheReconnectFlag) {
    MemorySettings settings;
    auto repo = std::make_shared<FakePasswordRepository>();
    // The device's guid and name are given once at construction and travel with the call; the
    // event does not carry them.
    AuthPasswordBloc bloc(repo, QStringLiteral("guid-1"), QStringLiteral("TILL-1"), settings.storage);
    bloc.add(request());
    ASSERT_TRUE(waitUntil([&] { return bloc.state().signInStatus == SubmissionStatus::success; }));
    ASSERT_EQ(repo->calls.size(), 1);
    EXPECT_EQ(repo->calls[0].guid, QStringLiteral("guid-1"));
    EXPECT_EQ(repo->calls[0].device, QStringLiteral("TILL-1"));
    EXPECT_EQ(settings.storage->tovixAccessToken(), QStringLiteral("acc"));
    EXPECT_EQ(settings.storage->refreshToken(), QStringLiteral("ref"));
    // The tokens are not plain settings.
    EXPECT_FALSE(settings.row(QStringLiteral("tovixAccessToken")).has_value());
    EXPECT_FALSE(settings.row(QStringLiteral("tovixRefreshToken")).has_value());
    EXPECT_EQ(settings.row(QStringLiteral("deviceIdBack")), QStringLiteral("42"));
    EXPECT_EQ(settings.row(QStringLiteral("companyId")), QStringLiteral("c-1"));
    EXPECT_EQ(settings.row(QStringLiteral("companyName")), QStringLiteral("acme"));
    EXPECT_EQ(settings.row(QStringLiteral("userId")), QStringLiteral("u-1"));
    EXPECT_EQ(settings.row(QStringLiteral("subDomain")), QStringLiteral("acme-sub"));
    EXPECT_EQ(settings.row(QStringLiteral("cashboxReconnectRequired")), QStringLiteral("true"));
}

TEST(AuthPasswordBloc, ARefusalStoresNothingAndMarksBothFields) {
    MemorySettings settings;
    auto repo = std::make_shared<FakePasswordRepository>();
    // With status 400 the server has judged the input, so its words go to the cashier unchanged
    // and the fields are marked.
    repo->answer = []() -> SignInEntity { throw net::ServerException(QStringLiteral("username or password is wrong"), {}, 400); };
    AuthPasswordBloc bloc(repo, {}, {}, settings.storage);
    bloc.add(request());
    ASSERT_TRUE(waitUntil([&] { return bloc.state().signInStatus == SubmissionStatus::failure; }));
    EXPECT_TRUE(bloc.state().errorAuth);
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("username or password is wrong"));
    EXPECT_TRUE(settings.storage->tovixAccessToken().isEmpty());
    EXPECT_FALSE(settings.row(QStringLiteral("userId")).has_value());
    EXPECT_FALSE(settings.row(QStringLiteral("cashboxReconnectRequired")).has_value());
}

// A server out of reach said nothing of the phone or the password: no field is marked, and the
// cashier reads that the server is unavailable, its words as the detail.
TEST(AuthPasswordBloc, AServerOutOfReachMarksNoField) {
    // The outages come as a plain ServerException with status 503 and as a
    // ServerUnreachableException with status 500; both must end with the same text in place of the
    // server's own.
    const std::function<SignInEntity()> outages[] = {
        []() -> SignInEntity { throw net::ServerException(QStringLiteral("Injected failure"), {}, 503); },
        []() -> SignInEntity { throw net::ServerUnreachableException(QStringLiteral("Connection error"), {}, 500); },
    };
    for (const auto& outage : outages) {
        MemorySettings settings;
        auto repo = std::make_shared<FakePasswordRepository>();
        repo->answer = outage;
        AuthPasswordBloc bloc(repo, {}, {}, settings.storage);
        bloc.add(request());
        ASSERT_TRUE(waitUntil([&] { return bloc.state().signInStatus == SubmissionStatus::failure; }));
        EXPECT_FALSE(bloc.state().errorAuth);
        EXPECT_EQ(bloc.state().errorMessage, tovix::tr(QStringLiteral("SERVER_UNAVAILABLE_DETAIL")));
        EXPECT_TRUE(settings.storage->tovixAccessToken().isEmpty());
    }
}

TEST(AuthPasswordBloc, ARequestWhileOneRunsIsDropped) {
    MemorySettings settings;
    auto repo = std::make_shared<FakePasswordRepository>();
    repo->hold = true;
    AuthPasswordBloc bloc(repo, {}, {}, settings.storage);
    bloc.add(request());
    // Arrives while the first call is held in the fake. It must be dropped rather than queued, as
    // a queued one would run after the release and make two calls.
    bloc.add(request());
    // Gives a second call time to reach the repository before the first is released.
    test::pumpEvents(std::chrono::milliseconds(30));
    repo->released = true;
    ASSERT_TRUE(waitUntil([&] { return bloc.state().signInStatus == SubmissionStatus::success; }));
    EXPECT_EQ(repo->calls.size(), 1);
}

// The till keeps the data of the user whose identity is stored; the sign-in of anybody else
// clears them (before its own settings are written), the same user keeps them.
TEST(AuthPasswordBloc, AnotherUserThanTheStoredOneStartsFromClearedData) {
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        bool forgets;
    };
    // The identity is the pair of company and user id, compared with the c-1 of the request and
    // the u-1 of the answer. c-1 with u-9 is another user, and so is c-9 with u-1; with nothing
    // stored there is nothing to clear.
    const Case cases[] = {
        {"nobody stored", {}, false},
        {"the same user", {{QStringLiteral("companyId"), QStringLiteral("c-1")}, {QStringLiteral("userId"), QStringLiteral("u-1")}}, false},
        {"another user", {{QStringLiteral("companyId"), QStringLiteral("c-1")}, {QStringLiteral("userId"), QStringLiteral("u-9")}}, true},
        {"the same user id in another company",
         {{QStringLiteral("companyId"), QStringLiteral("c-9")}, {QStringLiteral("userId"), QStringLiteral("u-1")}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettings settings(c.stored);
        auto repo = std::make_shared<FakePasswordRepository>();
        QStringList seenAtTheWipe;
        int wipes = 0;
        // The captures live in the lambda object and refer to locals declared before the bloc, so
        // they are still there whenever the bloc runs this coroutine.
        auto forget = [&]() -> QCoro::Task<void> {
            ++wipes;
            // What the sign-in writes comes after the wipe, never before it.
            seenAtTheWipe << settings.row(QStringLiteral("userId")).value_or(QString())
                          << settings.row(QStringLiteral("deviceIdBack")).value_or(QString());
            // Empties the settings, so the rows compared after the sign-in must have been written
            // later than this.
            co_await settings.storage->clear();
        };
        AuthPasswordBloc bloc(repo, {}, {}, settings.storage, forget);
        bloc.add(request());
        ASSERT_TRUE(waitUntil([&] { return bloc.state().signInStatus == SubmissionStatus::success; }));
        EXPECT_EQ(wipes, c.forgets ? 1 : 0);
        if (c.forgets) {
            // In the u-9 case the wipe sees that old id and no device id: the new identity is not
            // written yet. A wipe after the writes would see u-1 and 42, and would erase them.
            EXPECT_EQ(seenAtTheWipe, (QStringList{c.stored.at(QStringLiteral("userId")), QString()}));
        }
        EXPECT_EQ(settings.row(QStringLiteral("userId")), QStringLiteral("u-1"));
        EXPECT_EQ(settings.row(QStringLiteral("companyId")), QStringLiteral("c-1"));
        EXPECT_EQ(settings.row(QStringLiteral("deviceIdBack")), QStringLiteral("42"));
        EXPECT_EQ(settings.storage->tovixAccessToken(), QStringLiteral("acc"));
        EXPECT_EQ(settings.row(QStringLiteral("cashboxReconnectRequired")), QStringLiteral("true"));
    }
}

// The repository against a server on 127.0.0.1.
class AuthPasswordRepositoryTest : public ::testing::Test {
protected:
    test::FakeHttpServer server;
    std::unique_ptr<test::NetFixture> fx;
    std::unique_ptr<auth::AuthPasswordRepositoryImpl> repository;

    void SetUp() override {
        // The server must be running before its base URL is read for the hosts. A fatal failure
        // here also keeps the test body from running.
        ASSERT_TRUE(server.start());
        fx = std::make_unique<test::NetFixture>(test::hostsFor(server.baseUrl()));
        repository = std::make_unique<auth::AuthPasswordRepositoryImpl>(fx->factory->createApi(), fx->urls);
    }

    // Runs the coroutine to its end and lets its exception through, so the tests can use plain try
    // and catch.
    SignInEntity signIn() {
        return runTask(repository->signIn(QStringLiteral("acme"), QStringLiteral("c-1"), QStringLiteral("pw"), QStringLiteral("+998901234567"),
                                          QStringLiteral("guid"), QStringLiteral("TILL")));
    }
};

TEST_F(AuthPasswordRepositoryTest, ACompleteAnswerGivesTheSessionAndTheBodyKeepsItsKeyOrder) {
    // Carries two candidates for the user id, u-7 inside user and other in user_id; the session
    // must take the former.
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v2/auth/standard/login"),
                  {{"code", 200},
                   {"data",
                    {{"token", {{"access_token", "A"}, {"refresh_token", "R"}}},
                     {"user", {{"id", "u-7"}, {"password", "hash"}}},
                     {"user_id", "other"},
                     {"device_id", 3}}}});
    const SignInEntity session = signIn();
    EXPECT_EQ(session, (SignInEntity{QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("u-7"), 3}));
    ASSERT_EQ(server.requests().size(), 1);
    const auto body = Json::parse(server.requests().first().body.toStdString());
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    // In alphabetical order device_guid would come second, so this list also shows that neither
    // the request nor the parser here sorts the keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"company_id", "password", "phone", "device_guid", "device_name"}));
}

TEST_F(AuthPasswordRepositoryTest, AnAnswerLackingATokenOrTheUserIsAFailedSignIn) {
    struct Case {
        const char* what;
        Json data;
        Json message;
    };
    // Each answer says code 200, so what makes it a failure is the missing part. A null message
    // stands for an answer without one.
    const Case cases[] = {
        {"no access token", {{"token", {{"refresh_token", "R"}}}, {"user", {{"id", "u"}}}}, "session limit reached"},
        {"no refresh token", {{"token", {{"access_token", "A"}}}, {"user", {{"id", "u"}}}}, nullptr},
        {"no user", {{"token", {{"access_token", "A"}, {"refresh_token", "R"}}}}, nullptr},
        {"no data", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Null parts are left out of the answer altogether, so the last case has no data key
        // rather than a null one.
        Json answer = {{"code", 200}};
        if (!c.data.is_null()) answer["data"] = c.data;
        if (!c.message.is_null()) answer["message"] = c.message;
        server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v2/auth/standard/login"), answer);
        try {
            signIn();
            ADD_FAILURE() << c.what << ": signed in";
        } catch (const net::ServerException& e) {
            // A message sent by the server is passed on; without one the exception must still
            // carry some text.
            if (c.message.is_string()) {
                EXPECT_EQ(e.message, QStringLiteral("session limit reached")) << c.what;
            } else {
                EXPECT_FALSE(e.message.isEmpty()) << c.what;
            }
        }
    }
}

TEST_F(AuthPasswordRepositoryTest, ARefusedAnswerBecomesTheServersMessage) {
    server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v2/auth/standard/login"), {{"error", "username or password is wrong"}}, 400);
    try {
        signIn();
        ADD_FAILURE() << "signed in";
    } catch (const net::ServerException& e) {
        EXPECT_EQ(e.message, QStringLiteral("username or password is wrong"));
        EXPECT_EQ(e.statusCode, 400);
    }
}

class AuthPasswordPageTest : public ::testing::Test {
protected:
    MemorySettings settings;
    std::shared_ptr<FakePasswordRepository> repository = std::make_shared<FakePasswordRepository>();
    int begins = 0;
    QStringList events;
    std::unique_ptr<AuthPasswordPage> page;

    void SetUp() override {
        AuthPasswordPage::Services services;
        services.repository = repository;
        services.storage = settings.storage;
        // The co_return makes this lambda a coroutine, so the page gets a task that completes as
        // soon as it runs.
        services.beginSession = [this]() -> QCoro::Task<void> {
            ++begins;
            co_return;
        };
        services.sendEvent = [this](const QString& e) { events << e; };
        page = std::make_unique<AuthPasswordPage>(AuthPasswordPage::Arguments{QStringLiteral("c-1"), QStringLiteral("acme"), QStringLiteral("sub")},
                                                  std::move(services));
        page->resize(1000, 800);
        page->show();
    }
};

TEST_F(AuthPasswordPageTest, AnIncompletePhoneOnlyMarksTheFields) {
    // Four digits, where the full number in the next test has nine. Enter must then mark the
    // password field too, although it is filled.
    QTest::keyClicks(page->phoneField()->input(), QStringLiteral("9012"));
    QTest::keyClicks(page->passwordField()->input(), QStringLiteral("secret"));
    QTest::keyClick(page->passwordField()->input(), Qt::Key_Return);
    test::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_TRUE(page->passwordField()->hasError());
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(AuthPasswordPageTest, AFullPhoneAndPasswordSignInAndBeginTheSession) {
    QTest::keyClicks(page->phoneField()->input(), QStringLiteral("901234567"));
    // Guards the phone comparison below, which two empty numbers would also pass.
    ASSERT_FALSE(page->phone().isEmpty());
    QTest::keyClicks(page->passwordField()->input(), QStringLiteral("secret"));
    // Shows the password in clear text; Enter has to sign in from this mode too.
    QTest::mouseClick(page->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->input()->echoMode(), QLineEdit::Normal);
    QTest::keyClick(page->passwordField()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return begins == 1; }));
    ASSERT_EQ(repository->calls.size(), 1);
    EXPECT_EQ(repository->calls[0].phone, page->phone());
    EXPECT_EQ(repository->calls[0].password, QStringLiteral("secret"));
    EXPECT_EQ(repository->calls[0].companyName, QStringLiteral("acme"));
    EXPECT_EQ(events, QStringList{QStringLiteral("auth_login")});
    // The page has already put the success back, so a later sign-in starts from the initial
    // status.
    EXPECT_EQ(page->bloc()->state().signInStatus, SubmissionStatus::initial);
}

}  // namespace
}  // namespace tovix::auth_password
