// The legacy distribution's version check: the document read strictly, the offer for the running
// version, and the controller that offers only a newer version, once, in the legacy distribution.

#include "features/app_update/legacy_version_check.h"

#include "coro_test.h"
#include "update_demo_fixture.h"
#include "core/network/http/http_client.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tovix::app_update {
namespace {

// Follows the legacy version check from the JSON document to the prompts on the pages. The first
// test parses documents and derives the offer without a network. The next two put this stub in
// place of the repository: a test sets offer, runs the controller's checkNewVersion() and reads
// its state or the widgets attached to it. The last test fetches the document from the demo server
// through the real data source.
class StubAppUpdateRepository : public AppUpdateRepository {
public:
    std::optional<NewVersion> offer;
    std::exception_ptr error;
    int calls = 0;
    QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString) override {
        ++calls;
        if (error) std::rethrow_exception(error);
        co_return std::optional<NewVersion>(offer);
    }
};

// The offer is forced when either force_windows or the entry for the running version, here 2.3.1,
// is true. An entry that is false does not lift the general flag, and without a latest release
// there is no offer, whatever the running entry says.
TEST(LegacyVersionDocument, OffersTheLatestReleaseForcedByItsFlagOrTheRunningVersion) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<bool> force;  // none: no offer
        bool fails = false;
    };
    // A wrong type has to throw rather than count as absent: "2.3.1": "yes" fails the whole
    // document although its latest part is valid.
    const Case cases[] = {
        {"no latest, running forced", R"({"2.3.1": true})", std::nullopt},
        {"latest null", R"({"latest": null})", std::nullopt},
        {"forced by the running version", R"({"latest": {"windows_new_version": "2.4.0", "force_windows": false}, "2.3.1": true})", true},
        {"not forced", R"({"latest": {"windows_new_version": "2.4.0", "force_windows": false}})", false},
        {"forced for all", R"({"latest": {"windows_new_version": "2.4.0", "force_windows": true}, "2.3.1": false})", true},
        {"no flag", R"({"latest": {"windows_new_version": "2.4.0"}})", false},
        {"running entry mistyped", R"({"latest": {"windows_new_version": "2.4.0"}, "2.3.1": "yes"})", std::nullopt, true},
        {"latest mistyped", R"({"latest": {"windows_new_version": 24}})", std::nullopt, true},
        {"latest not an object", R"({"latest": []})", std::nullopt, true},
        {"not an object", R"([1])", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Parsing and deriving share one try block, so a row marked as failing may be refused
            // by either step.
            const auto offer = AppUpdateRepositoryImpl::offerOf(AppUpdateRemoteDataSource::parse(QByteArray(c.body)), QStringLiteral("2.3.1"));
            // Reached when nothing was thrown, so a broken document that is accepted fails here;
            // the catch block covers the opposite case.
            EXPECT_FALSE(c.fails);
            ASSERT_EQ(offer.has_value(), c.force.has_value());
            if (offer) {
                EXPECT_EQ(offer->force, c.force);
                EXPECT_EQ(offer->newVersion, QStringLiteral("2.4.0"));
            }
        } catch (const std::exception&) {
            EXPECT_TRUE(c.fails);
        }
    }
}

TEST(LegacyVersionCheck, OffersOnlyANewerVersionInTheLegacyDistribution) {
    auto repository = std::make_shared<StubAppUpdateRepository>();
    // Builds a new controller for each run, so no offer is carried over from the run before. The
    // stub is shared, which lets its call count add up across runs.
    const auto run = [&](DesktopDistribution d, QString running, std::optional<QString> offered) {
        repository->offer = offered ? std::optional<NewVersion>(NewVersion{offered, false, QStringLiteral("https://x")}) : std::nullopt;
        AppUpdateBloc bloc(repository, d, std::move(running));
        tovix::test::runTask(bloc.checkNewVersion());
        return bloc.state().newVersion;
    };
    repository->calls = 0;
    EXPECT_FALSE(run(DesktopDistribution::pilot, QStringLiteral("2.3.1"), QStringLiteral("2.4.0")));
    // Running version 0.0.5 gets no offer even though 2.4.0 is newer. The count of 0 below shows
    // that the controller decided this, like the pilot case, without asking the repository.
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("0.0.5"), QStringLiteral("2.4.0")));
    EXPECT_EQ(repository->calls, 0);
    EXPECT_TRUE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.4.0")));
    // A pre-release of a higher version counts as newer than 2.3.1. The same version, an older one
    // and text that is no version give no offer.
    EXPECT_TRUE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.4.0-beta")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.3.1")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.2.0")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("not a version")));
    // An offer may arrive without a version; it has to be treated as no offer, not as an empty
    // version.
    repository->offer = NewVersion{std::nullopt, false, std::nullopt};
    AppUpdateBloc bloc(repository, DesktopDistribution::legacy, QStringLiteral("2.3.1"));
    tovix::test::runTask(bloc.checkNewVersion());
    EXPECT_FALSE(bloc.state().newVersion);
}

// The offer's prompts on the pages that show it: the sign-in page on every new offer, one dialog at
// a time; the main page only on a forced offer, once; the side menu's button while there is one.
TEST(LegacyVersionCheck, EachPageShowsTheOfferByItsOwnRule) {
    auto repository = std::make_shared<StubAppUpdateRepository>();
    AppUpdateBloc bloc(repository, DesktopDistribution::legacy, QStringLiteral("2.3.1"));
    UpdateDialog::Services services;
    services.downloadHost = QStringLiteral("download.tovix.example");
    // Declared after the controller and so destroyed before it: the prompts and the menu button,
    // which hold its address, do not outlive it.
    QWidget signIn, mainPage;
    for (QWidget* w : {&signIn, &mainPage}) {
        w->resize(1200, 800);
        w->show();
    }
    // The prompts are attached before the first offer, so each dialog below comes from a change of
    // state and not from one already there.
    attachSignInUpdatePrompt(&signIn, &bloc, services);
    attachMainPageUpdatePrompt(&mainPage, &bloc, services);
    auto* menuButton = new LegacyUpdateButton(&bloc, true, services, &mainPage);
    // isHidden() tells the button's own state, whatever its parent shows.
    EXPECT_TRUE(menuButton->isHidden());
    const auto dialogsOn = [](QWidget& page) { return page.findChildren<UpdateDialog*>().size(); };
    const auto offer = [&](const char* version, bool forced) {
        repository->offer = NewVersion{QString::fromLatin1(version), forced, QStringLiteral("https://download.tovix.example/x.exe")};
        tovix::test::runTask(bloc.checkNewVersion());
    };

    // Not forced: the sign-in page opens its dialog, the main page opens none, and the menu button
    // appears.
    offer("2.4.0", false);
    EXPECT_EQ(dialogsOn(signIn), 1);
    EXPECT_EQ(dialogsOn(mainPage), 0);
    ASSERT_TRUE(menuButton->button());
    EXPECT_FALSE(menuButton->isHidden());
    EXPECT_TRUE(menuButton->button()->versionLine().contains(QStringLiteral("2.4.0")));

    // A second offer while the first dialog shows opens none; once it is closed, the next one does.
    offer("2.5.0", true);
    EXPECT_EQ(dialogsOn(signIn), 1);
    EXPECT_EQ(dialogsOn(mainPage), 1);
    closeModal(signIn.findChild<UpdateDialog*>());
    // The dialog is not gone as soon as closeModal() returns. A new offer made before that would
    // still find it and open nothing.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return dialogsOn(signIn) == 0; }));
    offer("2.6.0", true);
    EXPECT_EQ(dialogsOn(signIn), 1);
    EXPECT_EQ(dialogsOn(mainPage), 1) << "the main page shows its forced dialog once";
    EXPECT_TRUE(menuButton->button()->versionLine().contains(QStringLiteral("2.6.0")));

    // The menu's dialog closes by a click beside it even for a forced offer.
    QTest::mouseClick(menuButton->button(), Qt::LeftButton);
    // One is the forced dialog that is still open from 2.5.0, the other the one the click has just
    // opened. The newest is last among the page's children, so last() picks the menu's.
    ASSERT_EQ(dialogsOn(mainPage), 2);
    auto* route = ModalRoute::of(mainPage.findChildren<UpdateDialog*>().last());
    ASSERT_TRUE(route);
    // The point (5, 5) lies in the corner of the route, beside the dialog, so the click lands on
    // the barrier.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    // Looks at the start of closing and does not wait for the route to be destroyed, as its
    // pointer could not be read after that.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return route->isClosing(); }));
}

// Takes the server and post() from the shared fixture; the tests above run without a server.
class LegacyVersionDocumentServed : public desktop_update::fakes::UpdateDemoServerTest {};

TEST_F(LegacyVersionDocumentServed, TheDemoServerServesTheDocument) {
    // Sets the document the server will hand out, so the values checked below are known to have
    // travelled over HTTP and through the parser.
    post(QStringLiteral("/demo/update/legacy"), R"({"latest": {"windows_new_version": "2.4.0", "force_windows": true, "url_windows": "https://download.tovix.example/x.exe"}})");
    AppUpdateRemoteDataSource source(net::HttpClient::create(), QUrl(server->baseUrl() + QStringLiteral("/demo-config/desktop_semantics.json")));
    const auto info = tovix::test::runTask(source.fetchVersionInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->newVersion, QStringLiteral("2.4.0"));
    EXPECT_EQ(info->force, true);
    // The address in the document has to pass the download rule for the app's own host setting,
    // not for a host chosen by the test.
    EXPECT_TRUE(isAllowedDownloadUrl(*info->url, updateDownloadHost()));
}

}  // namespace
}  // namespace tovix::app_update
