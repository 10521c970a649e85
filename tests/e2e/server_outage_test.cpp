// The demo server answers 503 on every path, then recovers: the shift page works on the cash boxes
// the till holds and says why, the downloads' failures end with the first pass that is answered,
// and the page reads the server again by itself.

#include "main_road_fixture.h"

#include "app/di/network_adapters.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/interceptors/service_health.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/services/connectivity_service.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/applications/domain/applications_repository.h"
#include "features/applications/presentation/applications_pages.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/shared/confirmation_waiter.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "tovix_client/cashbox/cashbox_api_client.h"

#include <QLabel>
#include <QTest>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

class ServerOutage : public MainRoadTest {
protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        if (HasFatalFailure()) return;
        // The program's own API clients, which tell the service health what they meet.
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
    }
    void TearDown() override {
        server->faults().clear();
        MainRoadTest::TearDown();
    }
    // The downloads whose last run failed, as the status line and the dashboard count them.
    int failingResources() {
        int n = 0;
        for (const auto& row : runTask(c.get<SyncMetadataDao>()->readAll())) n += row.consecutiveFailures > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(ServerOutage, TheShiftPageShowsTheStoredCashBoxesSaysWhyAndReadsAgainWhenTheServerServes) {
    auto storage = c.get<LocalStorage>();
    const QString shopId = storage->currentShopId().value_or(QString());
    const auto stored = runTask(c.get<CashboxDao>()->getCashBoxes(shopId.isEmpty() ? std::nullopt : std::optional<QString>(shopId)));
    ASSERT_FALSE(stored.isEmpty()) << "the first download stored the shop's cash boxes";

    server->faults().addFailure({QStringLiteral("*"), QString(), 503, 100000, QStringLiteral("down")});
    auto engine = c.get<sync::InboundSyncEngine>();
    for (auto r : {sync::SyncResource::userSelf, sync::SyncResource::company}) EXPECT_TRUE(runTask(engine->runResource(r, true), 60s).isFailure());
    ASSERT_EQ(failingResources(), 2) << "the outage fails the downloads";

    auto repository = std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(
        c.get<api::cashbox::CashboxApiClient>(), c.get<net::EposCashboxApiClient>(), c.get<CashboxDao>(), net::eposAccessToken());
    WebSocketConfirmationSource confirmations(c.get<net::WebSocketService>());
    open_cashbox::OpenCashboxPage::Services services;
    services.repository = repository;
    services.storage = storage;
    services.confirmations = &confirmations;
    services.deviceName = QStringLiteral("TILL-PC");
    services.watchService = app::serviceReachabilityWatch(c.get<ConnectivityService>(), c.get<net::ServiceHealth>());
    const QString first = stored.front().cashbox.id;
    open_cashbox::OpenCashboxPage page({shopId, std::nullopt, first, {}}, std::move(services));
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.readErrorNote()->isVisible() && !page.bloc()->state().isBusy(); }, 30s));
    EXPECT_TRUE(page.bloc()->state().storedCashBoxes);
    EXPECT_EQ(page.bloc()->state().cashBoxes.size(), stored.size()) << "the cash boxes this till holds";
    EXPECT_TRUE(page.readErrorNote()->text().contains(QStringLiteral("down"))) << page.readErrorNote()->text().toStdString();
    EXPECT_EQ(page.leftPane()->title()->text(), tovix::tr(QStringLiteral("OPEN_CASHBOX_STATUS_UNKNOWN"))) << "not shown as open";

    EXPECT_FALSE(c.get<net::ServiceHealth>()->isAnswering()) << "the outage is known as such";
    // Opening the shift is tried and refused with the reason, never silently.
    QTest::mouseClick(page.actionButton(), Qt::LeftButton);
    QString refusal;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* bar : page.findChildren<AppFlashBar*>()) {
                if (bar->type() == FlashBarType::error) refusal = bar->message();
            }
            return !refusal.isEmpty();
        },
        30s));
    EXPECT_TRUE(refusal.contains(QStringLiteral("down"))) << refusal.toStdString();

    // The server serves again: the next download pass is answered and ends every failure of the
    // outage, and the page reads the server's cash boxes and shift by itself.
    server->faults().clear();
    runTask(engine->runPeriodicPass(), 60s);
    EXPECT_EQ(failingResources(), 0) << "no failure outlives the outage";
    ASSERT_TRUE(waitUntil([&] { return !page.readErrorNote()->isVisible(); }, 30s))
        << page.readErrorNote()->text().toStdString() << " online=" << c.get<ConnectivityService>()->isOnline()
        << " answering=" << c.get<net::ServiceHealth>()->isAnswering();
    const auto& s = page.bloc()->state();
    EXPECT_FALSE(s.storedCashBoxes);
    EXPECT_EQ(s.getCashBoxesStatus, SubmissionStatus::success);
    EXPECT_TRUE(s.cashBoxStatus.has_value()) << "the shift as the server has it";
}

// A read that failed while the service was not yet known as down, and then while nothing else
// asks: the page still reads again by itself once the server serves.
TEST_F(ServerOutage, TheApplicationsPageReadsAgainByItselfAfterAFailureTooShortToBeAnOutage) {
    auto health = c.get<net::ServiceHealth>();
    health->setProbeInterval(100ms);
    server->faults().addFailure({QStringLiteral("/api/v1/application*"), QString(), 503, 100000, QStringLiteral("down")});
    applications::ApplicationsPage page(c.get<applications::ApplicationsRepository>(), {},
                                        app::serviceReachabilityWatch(c.get<ConnectivityService>(), health));
    page.resize(1200, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QStringLiteral("failed"); }, 30s)) << page.shownState().toStdString();
    EXPECT_TRUE(health->isAnswering()) << "one failed read is no outage";

    server->faults().clear();
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QStringLiteral("loaded"); }, 30s)) << page.shownState().toStdString();
    EXPECT_FALSE(health->isProbing());

    // A whole outage, and then nothing but the probe asks: the health learns that the server
    // serves again, and the page reads again.
    server->faults().addFailure({QStringLiteral("*"), QString(), 503, 100000, QStringLiteral("down")});
    for (int i = 0; i < 3; ++i) health->unanswered();
    ASSERT_FALSE(health->isAnswering());
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QStringLiteral("failed"); }, 30s));
    server->faults().clear();
    ASSERT_TRUE(waitUntil([&] { return health->isAnswering() && page.shownState() == QStringLiteral("loaded"); }, 30s))
        << page.shownState().toStdString();
}

}  // namespace
}  // namespace tovix::e2e
