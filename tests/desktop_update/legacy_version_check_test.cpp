// The legacy distribution's version check: the document read strictly, the offer for the running
// version, and the controller that offers only a newer version, once, in the legacy distribution.

#include "features/app_update/legacy_version_check.h"

#include "coro_test.h"
#include "update_demo_fixture.h"
#include "core/network/http/http_client.h"

#include <gtest/gtest.h>

namespace tovix::app_update {
namespace {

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

TEST(LegacyVersionDocument, OffersTheLatestReleaseForcedByItsFlagOrTheRunningVersion) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<bool> force;  // none: no offer
        bool fails = false;
    };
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
            const auto offer = AppUpdateRepositoryImpl::offerOf(AppUpdateRemoteDataSource::parse(QByteArray(c.body)), QStringLiteral("2.3.1"));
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
    const auto run = [&](DesktopDistribution d, QString running, std::optional<QString> offered) {
        repository->offer = offered ? std::optional<NewVersion>(NewVersion{offered, false, QStringLiteral("https://x")}) : std::nullopt;
        AppUpdateBloc bloc(repository, d, std::move(running));
        tovix::test::runTask(bloc.checkNewVersion());
        return bloc.state().newVersion;
    };
    repository->calls = 0;
    EXPECT_FALSE(run(DesktopDistribution::pilot, QStringLiteral("2.3.1"), QStringLiteral("2.4.0")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("0.0.5"), QStringLiteral("2.4.0")));
    EXPECT_EQ(repository->calls, 0);
    EXPECT_TRUE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.4.0")));
    EXPECT_TRUE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.4.0-beta")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.3.1")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("2.2.0")));
    EXPECT_FALSE(run(DesktopDistribution::legacy, QStringLiteral("2.3.1"), QStringLiteral("not a version")));
    repository->offer = NewVersion{std::nullopt, false, std::nullopt};
    AppUpdateBloc bloc(repository, DesktopDistribution::legacy, QStringLiteral("2.3.1"));
    tovix::test::runTask(bloc.checkNewVersion());
    EXPECT_FALSE(bloc.state().newVersion);
}

class LegacyVersionDocumentServed : public desktop_update::fakes::UpdateDemoServerTest {};

TEST_F(LegacyVersionDocumentServed, TheDemoServerServesTheDocument) {
    post(QStringLiteral("/demo/update/legacy"), R"({"latest": {"windows_new_version": "2.4.0", "force_windows": true, "url_windows": "https://download.tovix.example/x.exe"}})");
    AppUpdateRemoteDataSource source(net::HttpClient::create(), QUrl(server->baseUrl() + QStringLiteral("/demo-config/desktop_semantics.json")));
    const auto info = tovix::test::runTask(source.fetchVersionInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->newVersion, QStringLiteral("2.4.0"));
    EXPECT_EQ(info->force, true);
    EXPECT_TRUE(isAllowedDownloadUrl(*info->url, updateDownloadHost()));
}

}  // namespace
}  // namespace tovix::app_update
