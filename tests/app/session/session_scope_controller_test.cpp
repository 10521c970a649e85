#include "app/di/injection.h"
#include "app/di/network_adapters.h"
#include "app/di/session_module.h"
#include "app/session/frame_wait.h"
#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"
#include "core/async/async.h"
#include "core/bloc/controller.h"
#include "core/di/container.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/logging/log.h"
#include "core/services/session_events.h"
#include "features/shared/service_status_notice.h"
#include "network_debugger/features/capture/data/network_log_service.h"

#include "coro_test.h"
#include "log_capture.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

namespace tovix::app {
namespace {

using di::Container;
using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;

// Stand-ins for the session's services; each writes into the shared journal.
struct Journal {
    QStringList events;
};
struct Socket {
    explicit Socket(Journal& j) : journal(j) {}
    Journal& journal;
};
struct SyncEngine {
    explicit SyncEngine(Journal& j) : journal(j) {}
    Journal& journal;
};
struct RootThing {};

// Awaits `task` and then raises the flag (parameters by value: the frame owns them).
QCoro::Task<void> track(QCoro::Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}
QCoro::Task<void> count(QCoro::Task<void> task, int* finished) {
    co_await std::move(task);
    ++*finished;
}

class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() {
        runTask(container.pushScope(QStringLiteral("root"), [](Container& c) {
            c.lazy<RootThing>([](Container&) { return std::make_shared<RootThing>(); });
            c.lazy<net::ServiceHealth>([](Container&) { return std::make_shared<net::ServiceHealth>(); });
        }));
    }

    // The session registrations of the test: created only by the service lookups.
    QCoro::Task<void> initScope(Container& c) {
        ++pushes;
        journal.events << "push";
        if (pushDelay.count() > 0) co_await async::delay(pushDelay);
        co_await c.pushScope(QStringLiteral("session"), [this](Container& c) {
            c.lazy<Socket>([this](Container&) {
                journal.events << "create socket";
                return std::make_shared<Socket>(journal);
            },
                           {.dispose = [](std::shared_ptr<Socket> s) { s->journal.events << "dispose socket"; }});
            c.lazy<SyncEngine>([this](Container&) {
                journal.events << "create engine";
                return std::make_shared<SyncEngine>(journal);
            },
                               {.dispose = [](std::shared_ptr<SyncEngine> e) { e->journal.events << "dispose engine"; }});
            c.lazy<SessionEvents>([](Container&) { return std::make_shared<SessionEvents>(); },
                                  {.dispose = di::disposeBy(&SessionEvents::dispose)});
        });
    }

    SessionScopeControllerImpl::Steps steps() {
        SessionScopeControllerImpl::Steps s;
        s.initScope = [this](Container& c) { return initScope(c); };
        s.waitForFrames = [this]() -> QCoro::Task<void> {
            journal.events << "wait for frames";
            if (frameDelay.count() > 0) co_await async::delay(frameDelay);
        };
        s.resetDiagnostics = [this] { journal.events << "reset diagnostics"; };
        s.services.lookUpServices = [this](Container& c) {
            if (failLookup) throw std::runtime_error("websocket could not be built");
            auto socket = c.get<Socket>();
            auto engine = c.get<SyncEngine>();
            SessionServices services;
            services.connectWebSocket = [this] { journal.events << "connect"; };
            services.startInboundSync = [this]() -> QCoro::Task<void> {
                journal.events << "start inbound";
                if (failInboundStart) throw std::runtime_error("inbound start failed");
                co_return;
            };
            services.startFeatureFlags = [this] { journal.events << "start flags"; };
            return services;
        };
        s.services.abandonPendingAnswers = [this](Container&) { journal.events << "abandon answers"; };
        s.services.closeSessionRequests = [this](Container& c) {
            journal.events << (c.isCreated<Socket>() ? "close requests" : "close requests (nothing created)");
        };
        return s;
    }

    std::shared_ptr<LocalDataWiper> wiper() {
        LocalDataWiper::Steps s;
        s.clearKeyValueStorage = [this]() -> QCoro::Task<void> {
            journal.events << "wipe settings";
            co_return;
        };
        s.clearLocalDatabase = [this](OutboundRetentionPolicy policy) -> QCoro::Task<void> {
            policies << policy;
            journal.events << "wipe database";
            co_return;
        };
        s.clearHydratedStorage = [this]() -> QCoro::Task<void> {
            journal.events << "wipe hydrated";
            co_return;
        };
        s.clearSyncCursors = [this]() -> QCoro::Task<void> {
            journal.events << "wipe cursors";
            co_return;
        };
        return std::make_shared<LocalDataWiper>(std::move(s));
    }

    std::unique_ptr<SessionScopeControllerImpl> makeController() {
        auto c = std::make_unique<SessionScopeControllerImpl>(container, wiper(), steps());
        QObject::connect(c.get(), &SessionScopeController::stateChanged, [this](SessionState s) {
            const char* names[] = {"inactive", "active", "ending"};
            journal.events << QStringLiteral("state %1").arg(QString::fromLatin1(names[int(s)]));
        });
        return c;
    }

    test::LogCapture log;
    Container container;
    Journal journal;
    QList<OutboundRetentionPolicy> policies;
    int pushes = 0;
    std::chrono::milliseconds pushDelay{0};
    std::chrono::milliseconds frameDelay{0};
    bool failLookup = false;
    bool failInboundStart = false;
};

TEST_F(SessionFixture, BeginStartsTheServicesAndEndTearsDownInOrder) {
    auto controller = makeController();
    runTask(controller->begin());
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_TRUE(container.hasScope(QStringLiteral("session")));

    runTask(controller->end(controller->generation(), false));
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));
    EXPECT_TRUE(container.isRegistered<RootThing>());
    EXPECT_EQ(journal.events, (QStringList{
                                  "push",
                                  "create socket",
                                  "create engine",
                                  "connect",
                                  "start inbound",
                                  "start flags",
                                  "state active",
                                  "state ending",
                                  "wait for frames",
                                  "reset diagnostics",
                                  "abandon answers",
                                  "close requests",
                                  "dispose engine",
                                  "dispose socket",
                                  "wipe settings",
                                  "wipe database",
                                  "wipe hydrated",
                                  "wipe cursors",
                                  "state inactive",
                              }));
    EXPECT_EQ(policies, QList<OutboundRetentionPolicy>{OutboundRetentionPolicy::discardEverything});
}

TEST_F(SessionFixture, TheWipeKeepsUnresolvedWorkOnlyWhenAsked) {
    const struct {
        bool keepUnresolved;
        OutboundRetentionPolicy policy;
    } cases[] = {
        {false, OutboundRetentionPolicy::discardEverything},
        {true, OutboundRetentionPolicy::keepUnresolved},
    };
    auto controller = makeController();
    for (const auto& c : cases) {
        policies.clear();
        runTask(controller->begin());
        runTask(controller->end(controller->generation(), c.keepUnresolved));
        EXPECT_EQ(policies, QList<OutboundRetentionPolicy>{c.policy}) << "keepUnresolved " << c.keepUnresolved;
    }
    EXPECT_EQ(controller->generation(), 2);
}

TEST_F(SessionFixture, ConcurrentBeginsBuildTheScopeOnce) {
    pushDelay = 20ms;
    auto controller = makeController();
    bool firstDone = false;
    bool secondDone = false;
    auto first = track(controller->begin(), &firstDone);
    auto second = track(controller->begin(), &secondDone);
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_EQ(controller->state(), SessionState::active);

    // A begin while active changes nothing.
    runTask(controller->begin());
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(controller->generation(), 1);
}

TEST_F(SessionFixture, EndWhileBeginRunsWaitsForTheBeginThenTearsDown) {
    pushDelay = 20ms;
    auto controller = makeController();
    bool began = false;
    auto beginning = track(controller->begin(), &began);
    // The begin is pending, the state still inactive: the end must not be dropped.
    EXPECT_EQ(controller->state(), SessionState::inactive);
    runTask(controller->end(controller->generation(), false));
    EXPECT_TRUE(began);
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));
    EXPECT_EQ(policies.size(), 1);
    EXPECT_LT(journal.events.indexOf("state active"), journal.events.indexOf("state ending"));
}

TEST_F(SessionFixture, ConcurrentEndsShareOneTeardown) {
    frameDelay = 10ms;
    auto controller = makeController();
    runTask(controller->begin());
    const int generation = controller->generation();
    int finished = 0;
    auto a = count(controller->end(generation, false), &finished);
    EXPECT_EQ(controller->state(), SessionState::ending);
    auto b = count(controller->end(generation, true), &finished);
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(policies, QList<OutboundRetentionPolicy>{OutboundRetentionPolicy::discardEverything});
}

TEST_F(SessionFixture, EndOfAnEarlierSessionIsIgnored) {
    auto controller = makeController();
    runTask(controller->begin());
    runTask(controller->end(controller->generation(), true));
    runTask(controller->begin());
    ASSERT_EQ(controller->generation(), 2);

    // A late 401 of the first session.
    runTask(controller->end(1, true));
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_TRUE(container.hasScope(QStringLiteral("session")));
    EXPECT_EQ(policies.size(), 1);
}

TEST_F(SessionFixture, EndWithoutSessionWipesNothing) {
    auto controller = makeController();
    QSignalSpy states(controller.get(), &SessionScopeController::stateChanged);
    runTask(controller->end(controller->generation(), false));
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_TRUE(policies.isEmpty());
    EXPECT_EQ(states.count(), 0);
}

TEST_F(SessionFixture, BeginWhileEndingWaitsForTheEndAndStartsANewSession) {
    frameDelay = 10ms;
    auto controller = makeController();
    runTask(controller->begin());
    bool ended = false;
    auto ending = track(controller->end(controller->generation(), false), &ended);
    ASSERT_EQ(controller->state(), SessionState::ending);
    runTask(controller->begin());
    EXPECT_TRUE(ended);
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_EQ(controller->generation(), 2);
    EXPECT_EQ(pushes, 2);
    EXPECT_LT(journal.events.lastIndexOf("wipe cursors"), journal.events.lastIndexOf("push"));
}

TEST_F(SessionFixture, FailedBeginDropsTheScopeAndPassesTheError) {
    failLookup = true;
    auto controller = makeController();
    EXPECT_THROW(runTask(controller->begin()), std::runtime_error);
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));
    EXPECT_TRUE(log.contains(QStringLiteral("SessionScopeController: the session could not begin")));
    EXPECT_TRUE(log.contains(QStringLiteral("websocket could not be built")));

    failLookup = false;
    runTask(controller->begin());
    EXPECT_EQ(controller->state(), SessionState::active);
    EXPECT_EQ(controller->generation(), 2);
}

TEST_F(SessionFixture, FailingEngineStartIsOnlyLogged) {
    failInboundStart = true;
    auto controller = makeController();
    runTask(controller->begin());
    EXPECT_EQ(controller->state(), SessionState::active);
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("SessionScopeController: starting the inbound sync failed")); }));
}

TEST_F(SessionFixture, FailingTeardownStepsAreLoggedAndTheEndCompletes) {
    auto s = steps();
    s.waitForFrames = []() -> QCoro::Task<void> {
        throw std::runtime_error("no frames");
        co_return;
    };
    s.services.closeSessionRequests = [](Container&) { throw std::runtime_error("close failed"); };
    SessionScopeControllerImpl controller(container, wiper(), std::move(s));
    runTask(controller.begin());
    runTask(controller.end(controller.generation(), false));
    EXPECT_EQ(controller.state(), SessionState::inactive);
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));
    EXPECT_TRUE(log.contains(QStringLiteral("SessionScopeController: waiting for the screens to go failed")));
    EXPECT_TRUE(log.contains(QStringLiteral("SessionScopeController: closing the session's requests failed")));
    EXPECT_EQ(policies.size(), 1);
}

TEST_F(SessionFixture, SessionEventsStopAfterTheScopeIsDropped) {
    auto controller = makeController();
    runTask(controller->begin());
    auto events = container.get<SessionEvents>();
    QSignalSpy changes(events.get(), &SessionEvents::cashboxHistoryChanges);
    events->notifyCashboxHistoryChanged();
    runTask(controller->end(controller->generation(), false));
    events->notifyCashboxHistoryChanged();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(events->isClosed());
}

// The service's notice as a cashier meets it across requests, the queue and the session's own
// start and end: red only while the service does not answer, gone at its first answer after a
// failure whatever request it was, "answers again" only while the queue has sales to send, and
// nothing of one session's outage in the next.
TEST_F(SessionFixture, TheServiceNoticeSaysOnlyWhatHoldsNow) {
    enum class Do { fail,        // a request answered 503
                    unanswered,  // a request that got no answer
                    answer,      // a request answered below 500
                    queueHolds,  // sales wait in the queue
                    queueSent,   // the queue has sent them
                    signOut,     // and the sign-in page's notice
                    signIn };    // the next session, and its pages' notice
    struct Step {
        Do what;
        const char* phase;  // the notice's after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"every request fails", {{Do::fail, "hidden"}, {Do::unanswered, "hidden"}, {Do::fail, "down"}, {Do::unanswered, "down"}}},
        {"the first answer after the outage, nothing queued", {{Do::fail, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "down"}, {Do::answer, "hidden"}}},
        {"the first answer while sales wait, then sent",
         {{Do::queueHolds, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "down"}, {Do::answer, "again"}, {Do::queueSent, "hidden"}}},
        {"sales queued only after the service is back: no word of its return",
         {{Do::fail, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "down"}, {Do::answer, "hidden"}, {Do::queueHolds, "hidden"}}},
        {"one request keeps failing between answers",
         {{Do::fail, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "down"}, {Do::answer, "hidden"}, {Do::fail, "hidden"}, {Do::answer, "hidden"}, {Do::fail, "hidden"}, {Do::answer, "hidden"}}},
        {"a sign-out in an outage", {{Do::fail, "hidden"}, {Do::fail, "hidden"}, {Do::fail, "down"}, {Do::signOut, "hidden"}}},
        {"the next user after an outage",
         {{Do::queueHolds, "hidden"}, {Do::unanswered, "hidden"}, {Do::unanswered, "hidden"}, {Do::unanswered, "down"}, {Do::signOut, "hidden"}, {Do::signIn, "hidden"}, {Do::fail, "hidden"}, {Do::answer, "hidden"}}},
    };
    auto health = container.get<net::ServiceHealth>();
    auto controller = makeController();
    for (const auto& c : cases) {
        runTask(controller->begin());
        bool queued = false;
        Listeners<bool> queue;
        const ServiceStatusNotice::Watch sending = [&](std::function<void(bool)> fn) {
            fn(queued);
            return queue.subscribe(std::move(fn));
        };
        const ServiceStatusNotice::Watch reachable = serviceReachabilityWatch(nullptr, health);
        auto notice = std::make_unique<ServiceStatusNotice>(reachable, sending, ServiceStatusNotice::Form::banner);
        EXPECT_EQ(notice->phase(), QStringLiteral("hidden")) << c.name << ": a session starts clean";
        int i = 0;
        for (const auto& step : c.steps) {
            switch (step.what) {
            case Do::fail: health->answered(503); break;
            case Do::unanswered: health->unanswered(); break;
            case Do::answer: health->answered(200); break;
            case Do::queueHolds:
            case Do::queueSent:
                queued = step.what == Do::queueHolds;
                queue.notify(queued);
                break;
            case Do::signOut:
            case Do::signIn:
                if (step.what == Do::signOut) {
                    runTask(controller->end(controller->generation(), true));
                } else {
                    runTask(controller->begin());
                }
                // The session's pages went; the next page's notice reads the service anew.
                notice = std::make_unique<ServiceStatusNotice>(reachable, sending, ServiceStatusNotice::Form::banner);
                break;
            }
            EXPECT_EQ(notice->phase(), QString::fromLatin1(step.phase)) << c.name << ", step " << i;
            EXPECT_EQ(notice->isHidden(), notice->phase() == QStringLiteral("hidden")) << c.name << ", step " << i;
            ++i;
        }
        notice.reset();
        if (controller->state() == SessionState::active) runTask(controller->end(controller->generation(), true));
    }
}

TEST(LocalDataWiper, AFailingStepIsLoggedAndTheNextStillRuns) {
    test::LogCapture log;
    QStringList ran;
    LocalDataWiper::Steps s;
    s.clearKeyValueStorage = [&]() -> QCoro::Task<void> {
        ran << "settings";
        throw std::runtime_error("disk full");
        co_return;
    };
    s.clearLocalDatabase = [&](OutboundRetentionPolicy) -> QCoro::Task<void> {
        ran << "database";
        co_return;
    };
    // The default persisted-state step, with no store installed.
    bloc::HydratedStorage::install(nullptr);
    s.clearSyncCursors = [&]() -> QCoro::Task<void> {
        ran << "cursors";
        co_return;
    };
    LocalDataWiper wiper(std::move(s));
    runTask(wiper.wipe(OutboundRetentionPolicy::discardEverything));
    EXPECT_EQ(ran, (QStringList{"settings", "database", "cursors"}));
    EXPECT_TRUE(log.contains(QStringLiteral("LocalDataWiper: clearing the key-value storage failed")));
    EXPECT_TRUE(log.contains(QStringLiteral("LocalDataWiper: clearing the hydrated bloc storage failed")));
    EXPECT_FALSE(log.contains(QStringLiteral("clearing the local database failed")));
}

class MemoryHydratedStorage : public bloc::HydratedStorage {
public:
    std::optional<Json> read(const QString& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<Json>(it->second);
    }
    void write(const QString& key, const Json& value) override { values[key] = value; }
    void remove(const QString& key) override { values.erase(key); }
    void clear() override { values.clear(); }
    std::map<QString, Json> values;
};

TEST(LocalDataWiper, ClearsTheInstalledPersistedStateStore) {
    auto storage = std::make_shared<MemoryHydratedStorage>();
    storage->write(QStringLiteral("GroceryCubit"), Json::object({{"cheque", 1}}));
    bloc::HydratedStorage::install(storage);
    LocalDataWiper wiper(LocalDataWiper::Steps{});
    runTask(wiper.wipe(OutboundRetentionPolicy::keepUnresolved));
    EXPECT_FALSE(storage->read(QStringLiteral("GroceryCubit")).has_value());
    bloc::HydratedStorage::install(nullptr);
}

TEST(FrameWait, EndsWithoutWindowsAndAfterAPaintWithOne) {
    runTask(waitForScreensToGo());
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    int painted = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            return false;
        }
    } counter(&painted);
    window.installEventFilter(&counter);
    runTask(waitForScreensToGo(2, 5s));
    EXPECT_GE(painted, 2);
}

// A window its page covers whole paints nothing on an update of its own: the frame still ends,
// long before the cut-off (which would outlast the run's limit).
TEST(FrameWait, EndsAfterTheFrameOfAWindowItsPageCoversWhole) {
    QWidget window;
    window.resize(200, 100);
    auto* page = new QWidget(&window);
    page->setAutoFillBackground(true);
    page->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    runTask(waitForScreensToGo(2, 60s), 10s);
}

}  // namespace
}  // namespace tovix::app

namespace tovix::app {
namespace {

TEST(SessionScope, TheRealRegistrationsCreateNothingAtPushAndDisposeAtEnd) {
    QTemporaryDir profile;
    test::ScopedEnv userProfile("USERPROFILE", profile.path().toUtf8());
    // The session's websocket records its traffic in the process-wide traffic log.
    if (!Log::network()) Log::setNetwork(std::make_shared<network_debugger::NetworkDebugger>(nullptr));
    Container container;
    runTask(configureDependencies(container));
    auto controller = container.get<SessionScopeController>();
    EXPECT_EQ(controller, container.get<SessionScopeController>());
    EXPECT_EQ(container.get<LocalDataWiper>(), container.get<LocalDataWiper>());
    EXPECT_THROW(container.get<SessionEvents>(), di::ContainerError) << "no session type without a session";

    runTask(controller->begin());
    ASSERT_TRUE(container.hasScope(QStringLiteral("session")));
    EXPECT_FALSE(container.isCreated<SessionEvents>());
    auto events = container.get<SessionEvents>();
    runTask(controller->end(controller->generation(), false));
    EXPECT_TRUE(events->isClosed());
    EXPECT_FALSE(container.hasScope(QStringLiteral("session")));

    // The next session gets objects of its own.
    runTask(controller->begin());
    EXPECT_NE(container.get<SessionEvents>(), events);
    EXPECT_EQ(controller->generation(), 2);
}

}  // namespace
}  // namespace tovix::app

namespace tovix::app {
namespace {

TEST_F(SessionFixture, ExpiryOfAnEarlierSessionDoesNothing) {
    std::shared_ptr<SessionScopeControllerImpl> controller = makeController();
    QStringList sent;
    auto expiry = SessionModule::sessionExpiry(controller, [&](const QString& name, const std::optional<QString>& sub) {
        sent << name + QLatin1Char('_') + sub.value_or(QString());
    });
    runTask(controller->begin());
    const int first = controller->generation();
    runTask(controller->end(first, false));
    runTask(controller->begin());

    runTask(expiry(first));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(controller->state(), SessionState::active);

    runTask(expiry(controller->generation()));
    EXPECT_EQ(sent, QStringList{"clear_shared_preferences_session_expired"});
    EXPECT_EQ(controller->state(), SessionState::inactive);
    EXPECT_EQ(policies.last(), OutboundRetentionPolicy::keepUnresolvedAndDrafts) << "an expired session keeps the drafts";
}

}  // namespace
}  // namespace tovix::app
