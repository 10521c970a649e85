/*
 * Checks the company step of the sign-in on three levels: the parsing of the typed text, the bloc
 * fed with events, and the page driven by keys and clicks. A fake repository records the names it
 * is asked for and answers through functions the tests swap, while in-memory settings show what
 * was stored. Bloc and page work asynchronously, so a test triggers an action, waits until the
 * state or a record shows the result, and then compares the rest. Where nothing is expected to
 * happen, events are pumped for a fixed time instead.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_pages.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "features/session_fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QToolTip>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::auth {
namespace {

using test::MemorySettings;
using test::runTask;
using test::waitUntil;

// Answers set by the test; every call is recorded.
class FakeDomainRepository : public AuthDomainRepository {
public:
    QStringList searched;
    QStringList looked;
    // Run inside the coroutine at the call, so a replacement that throws reaches the awaiting bloc
    // as an exception, as a failed request would.
    std::function<Json(const QString&)> search = [](const QString&) {
        return Json{{"id", "c-1"}, {"subdomen", "acme"}};
    };
    // KZ differs from the fallback UZ, so a stored KZ shows that the answer was used.
    std::function<IpAddressInfoEntity()> ip = [] { return IpAddressInfoEntity{QStringLiteral("KZ"), {}, {}}; };
    // The server type stored when each call began.
    std::shared_ptr<LocalStorage> storage;
    QStringList serverTypeAtSearch;

    QCoro::Task<Json> searchCompany(QString name) override {
        searched << name;
        // Noted before the answer is produced: the list tells which server type was in the
        // settings when the request began. The bloc tests leave storage null and record nothing
        // here.
        if (storage) serverTypeAtSearch << storage->serverType();
        co_return search(name);
    }
    QCoro::Task<IpAddressInfoEntity> getIpAddressInfo(QString name) override {
        looked << name;
        co_return ip();
    }
};

TEST(CompanyEntry, PrefixPicksTheEnvironmentAndTheLastPieceIsTheCompany) {
    struct Case {
        const char* typed;
        const char* serverType;
        const char* company;
    };
    // The prefix is matched with its letter case, so QA: is unknown and falls back to PROD. Text
    // without a colon serves as both prefix and company, which is why qa alone gives QA and the
    // company qa. With several colons the last piece wins: x:y:acme has the unknown prefix x,
    // hence PROD, and the company acme. Spaces around the name are cut, and nothing after the
    // colon leaves an empty company.
    const Case cases[] = {
        {"qa:acme", "QA", "acme"},
        {"QA:acme", "PROD", "acme"},
        {"qa", "QA", "qa"},
        {"dev:demo", "DEV", "demo"},
        {"staging: acme ", "STAGING", "acme"},
        {"x:y:acme", "PROD", "acme"},
        {"  acme  ", "PROD", "acme"},
        {"acme:", "PROD", ""},
        {"   ", "PROD", ""},
    };
    for (const auto& c : cases) {
        const CompanyEntry entry = parseCompanyEntry(QString::fromUtf8(c.typed));
        EXPECT_EQ(entry.serverType, QString::fromUtf8(c.serverType)) << c.typed;
        EXPECT_EQ(entry.companyName, QString::fromUtf8(c.company)) << c.typed;
    }
}

class AuthDomainBlocTest : public ::testing::Test {
protected:
    MemorySettings settings;
    std::shared_ptr<FakeDomainRepository> repository = std::make_shared<FakeDomainRepository>();
    // Declared last, as its initialiser uses the two members above; it is also destroyed first,
    // while both still exist.
    std::unique_ptr<AuthDomainBloc> bloc = std::make_unique<AuthDomainBloc>(repository, settings.storage);
};

TEST_F(AuthDomainBlocTest, CompanyCheckSuccessKeepsIdAndSubDomain) {
    // The error is set first so that the final expectation proves the success clears it, not
    // merely that it was never there.
    bloc->add(SetError{true});
    bloc->add(CheckCompanyEvent{QStringLiteral("acme")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().checkCompanyStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().companyId, QStringLiteral("c-1"));
    EXPECT_EQ(bloc->state().subdomen, QStringLiteral("acme"));
    EXPECT_FALSE(bloc->state().errorCompanyName);
}

TEST_F(AuthDomainBlocTest, FailuresMarkTheFieldAndKeepThePreviousCompany) {
    struct Case {
        const char* what;
        std::function<Json(const QString&)> search;
        QString expectedPrefix;
    };
    // An answer that arrives but is malformed counts as a failure just like a refusal: a numeric
    // id, a missing sub-domain or an array in place of an object. An empty expectedPrefix means
    // that the message must merely be non-empty; otherwise it has to match in full.
    const Case cases[] = {
        {"server refusal", [](const QString&) -> Json { throw net::ServerException(QStringLiteral("NOT_FOUND"), {}, 404); }, QStringLiteral("NOT_FOUND")},
        {"id not a text", [](const QString&) { return Json{{"id", 5}, {"subdomen", "x"}}; }, QString()},
        {"no sub-domain", [](const QString&) { return Json{{"id", "c-2"}}; }, QString()},
        {"not an object", [](const QString&) { return Json::array(); }, QString()},
    };
    for (const auto& c : cases) {
        // New settings, repository and bloc for each case, so the empty companyId below comes from
        // this failure alone. In the case without a sub-domain the id c-2 is valid text and must
        // still not be kept.
        MemorySettings s;
        auto repo = std::make_shared<FakeDomainRepository>();
        repo->search = c.search;
        AuthDomainBloc b(repo, s.storage);
        b.add(CheckCompanyEvent{QStringLiteral("acme")});
        ASSERT_TRUE(waitUntil([&] { return b.state().checkCompanyStatus == SubmissionStatus::failure; })) << c.what;
        EXPECT_TRUE(b.state().errorCompanyName) << c.what;
        EXPECT_TRUE(b.state().companyId.isEmpty()) << c.what;
        EXPECT_FALSE(b.state().errorMessage.isEmpty()) << c.what;
        if (!c.expectedPrefix.isEmpty()) {
            EXPECT_EQ(b.state().errorMessage, c.expectedPrefix) << c.what;
        }
        // The status is compared right after add(), without a wait, so this event has to be
        // handled before add() returns.
        b.add(ChangeStatus{});
        EXPECT_EQ(b.state().checkCompanyStatus, SubmissionStatus::initial) << c.what;
        EXPECT_TRUE(b.state().errorCompanyName) << "the border stays until the text changes: " << c.what;
    }
    // A server out of reach says nothing of the name: the field stays unmarked.
    MemorySettings s;
    auto repo = std::make_shared<FakeDomainRepository>();
    repo->search = [](const QString&) -> Json { throw net::ServerException(QStringLiteral("Injected failure"), {}, 503); };
    AuthDomainBloc b(repo, s.storage);
    b.add(CheckCompanyEvent{QStringLiteral("acme")});
    ASSERT_TRUE(waitUntil([&] { return b.state().checkCompanyStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(b.state().errorCompanyName);
    EXPECT_EQ(b.state().errorMessage, tovix::tr(QStringLiteral("SERVER_UNAVAILABLE_DETAIL")));
}

TEST_F(AuthDomainBlocTest, CountryLookupStoresTheCountryOrUzAndAFailureKeepsTheStoredOne) {
    bloc->add(GetIpAddressInfo{QStringLiteral("acme")});
    ASSERT_TRUE(waitUntil([&] { return settings.row(QStringLiteral("country")) == QStringLiteral("KZ"); }));

    repository->ip = [] { return IpAddressInfoEntity{}; };
    bloc->add(GetIpAddressInfo{QStringLiteral("acme")});
    ASSERT_TRUE(waitUntil([&] { return settings.row(QStringLiteral("country")) == QStringLiteral("UZ"); }));

    // TR is neither the earlier answer nor the fallback, so an overwrite by the failed lookup
    // would show.
    runTask(settings.storage->setCountry(QStringLiteral("TR")));
    repository->ip = []() -> IpAddressInfoEntity { throw std::runtime_error("offline"); };
    bloc->add(GetIpAddressInfo{QStringLiteral("acme")});
    test::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(settings.row(QStringLiteral("country")), QStringLiteral("TR"));
    // After three lookups, one of them failed, the state still equals a new one: lookups report
    // through the settings alone.
    EXPECT_EQ(bloc->state(), AuthDomainState{});
}

// The page, driven with keys: the prefix is stored before either call and the password step
// gets the checked company name.
class AuthDomainPageTest : public ::testing::Test {
protected:
    MemorySettings settings;
    std::shared_ptr<FakeDomainRepository> repository = std::make_shared<FakeDomainRepository>();
    QList<QMap<QString, QString>> opened;
    std::unique_ptr<AuthDomainPage> page;

    void SetUp() override {
        // Set before the page is built, so that searches it starts are recorded with the server
        // type stored at that time.
        repository->storage = settings.storage;
        page = std::make_unique<AuthDomainPage>(repository, settings.storage,
                                                [this](const QMap<QString, QString>& a) { opened << a; });
        page->resize(1000, 700);
        page->show();
    }
};

TEST_F(AuthDomainPageTest, TypingAPrefixedNameAndEnterSignsInToTheCheckedCompany) {
    QTest::keyClicks(page->companyField()->input(), QStringLiteral("qa:acme"));
    QTest::keyClick(page->companyField()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(settings.row(QStringLiteral("serverType")), QStringLiteral("QA"));
    // The settings row above shows the final value; this list shows that QA was already in place
    // when the search started.
    EXPECT_EQ(repository->serverTypeAtSearch, QStringList{QStringLiteral("QA")});
    EXPECT_EQ(repository->searched, QStringList{QStringLiteral("acme")});
    // Waited for, since the password step may open before the country lookup has been started.
    ASSERT_TRUE(waitUntil([&] { return repository->looked == QStringList{QStringLiteral("acme")}; }));
    EXPECT_EQ(opened.first().value(QStringLiteral("companyName")), QStringLiteral("acme"));
    EXPECT_EQ(opened.first().value(QStringLiteral("companyId")), QStringLiteral("c-1"));
    EXPECT_EQ(opened.first().value(QStringLiteral("subdomen")), QStringLiteral("acme"));
}

// After a sign-out the page opens in a window that is already active: the keys typed go to
// the company field without a click on it.
TEST_F(AuthDomainPageTest, APageOpenedInAnActiveWindowTakesTheKeysInItsField) {
    QWidget window;
    window.resize(1000, 700);
    // Holds the focus in the active window, so the field cannot have it by default when the page
    // arrives.
    auto* button = new QPushButton(QStringLiteral("before"), &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // Built apart and then put into the window, as the router does.
    auto* shown = new AuthDomainPage(repository, settings.storage, [](const QMap<QString, QString>&) {});
    shown->setParent(&window);
    delete button;
    shown->resize(window.size());
    // Needed because setParent() leaves a widget hidden, whatever its state was before.
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shown->companyField()->input(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("acme"));
    EXPECT_EQ(shown->companyField()->input()->text(), QStringLiteral("acme"));
}

TEST_F(AuthDomainPageTest, AnEmptyFieldOnlyMarksTheBorderAndSendsNothing) {
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    test::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(page->companyField()->hasError());
    EXPECT_TRUE(repository->searched.isEmpty());
    // A valid entry would store the server type before its search, so the absent row shows that
    // the press stopped ahead of that step.
    EXPECT_FALSE(settings.row(QStringLiteral("serverType")).has_value());
    // Typing clears the border.
    QTest::keyClicks(page->companyField()->input(), QStringLiteral("a"));
    EXPECT_FALSE(page->companyField()->hasError());
}

TEST_F(AuthDomainPageTest, TheSameFailureTwiceIsShownTwiceAndNoPageOpens) {
    repository->search = [](const QString&) -> Json { throw net::ServerException(QStringLiteral("NOT_FOUND"), {}, 404); };
    QTest::keyClicks(page->companyField()->input(), QStringLiteral("nobody"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    // The page shows the failure and puts the status back, so the next press checks again.
    ASSERT_TRUE(waitUntil([&] { return repository->searched.size() == 1 && page->bloc()->state().checkCompanyStatus == SubmissionStatus::initial; }));
    EXPECT_TRUE(page->bloc()->state().errorCompanyName);
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    // Both conditions are needed: the status is initial before the press takes effect, and the
    // count rises while the check is still running.
    ASSERT_TRUE(waitUntil([&] { return repository->searched.size() == 2 && page->bloc()->state().checkCompanyStatus == SubmissionStatus::initial; }));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(page->companyField()->hasError());
}

// The company label's question mark tells what to type when the pointer rests on it: in the
// application's tooltip, not the system's; a click anywhere puts it away.
TEST_F(AuthDomainPageTest, TheCompanyHintShowsInTheApplicationsTooltip) {
    AppToolTip::install();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto* help = page->findChild<QLabel*>(QStringLiteral("authDomainHelp"));
    ASSERT_NE(help, nullptr);
    QTest::mouseMove(help, help->rect().center());
    ASSERT_TRUE(waitUntil([] { return AppToolTip::instance().bubble() != nullptr; })) << "the pointer rested on the mark";
    TooltipBubble* bubble = AppToolTip::instance().bubble();
    EXPECT_EQ(bubble->message(), QStringLiteral("AUTH_DOMAIN_TOOLTIP"));
    EXPECT_EQ(bubble->window(), page.get());
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_FALSE(QToolTip::isVisible()) << "no second, system tooltip";
    // Brought into the page's coordinates for the comparison with the bubble's geometry; y grows
    // downwards, so a smaller bottom edge lies higher.
    const QPoint markCentre = help->mapTo(page.get(), help->rect().center());
    EXPECT_LT(bubble->geometry().bottom(), markCentre.y()) << "above the mark";
    QTest::mouseClick(page->companyField()->input(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return AppToolTip::instance().bubble() == nullptr; }));
}

}  // namespace
}  // namespace tovix::auth
