// Signing out while the first download is still under way: the session's engines stop with
// their pages half written or still on their way, the wipe leaves nothing of the user behind,
// and the next sign-in downloads the whole company again.

#include "main_road_fixture.h"

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/services/session_scope_controller.h"
#include "features/shared/first_load_progress.h"

#include <functional>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

class SignOutDuringDownload : public MainRoadTest {
protected:
    // Enough pages that the download is caught between them.
    SignOutDuringDownload() { seedProducts = 6000; }

    qint64 storedProducts() { return runTask(c.get<ProductDao>()->count()); }
};

struct Moment {
    const char* name;
    std::function<bool(const FirstLoadStatus&)> reached;
    // Every answer of the server held back this long, so that some are still on their way.
    std::chrono::milliseconds serverDelay{0};
};

TEST_F(SignOutDuringDownload, LeavesNothingOfTheUserAndTheNextSignInDownloadsEverything) {
    const Moment moments[] = {
        {"rows of a step partly written", [](const FirstLoadStatus& s) { return s.stepShare > 0 && s.stepShare < 1; }},
        {"a third of the requests done", [](const FirstLoadStatus& s) { return s.totalRequests > 0 && s.completedRequests * 3 >= s.totalRequests; }},
        // The last answer held back a little, so that a loaded machine sees the moment before it.
        {"all but the last request done", [](const FirstLoadStatus& s) { return s.totalRequests > 0 && s.completedRequests + 1 >= s.totalRequests; }, 300ms},
        {"answers still on their way", [](const FirstLoadStatus& s) { return s.completedRequests >= 2; }, 300ms},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        ASSERT_NO_FATAL_FAILURE(signIn());
        if (moment.serverDelay.count() > 0) server->faults().addDelay({QStringLiteral("*"), moment.serverDelay});
        auto progress = c.get<FirstLoadProgress>();
        progress->start();
        ASSERT_TRUE(waitUntil([&] { return moment.reached(progress->status()) || progress->status().isCompleted; }, 60s));
        ASSERT_FALSE(progress->status().isCompleted) << "the download was over before the moment came";
        progress.reset();

        ASSERT_NO_FATAL_FAILURE(signOut());
        server->faults().clear();
        EXPECT_EQ(c.get<SessionScopeController>()->state(), SessionState::inactive);
        // What was still running or on its way has had time to arrive: none of it is written.
        test::pumpEvents(1500ms);
        EXPECT_EQ(storedProducts(), 0) << "no page is written after the wipe";
        EXPECT_TRUE(runTask(c.get<SyncMetadataDao>()->readAll()).isEmpty()) << "no cursor is kept after the wipe";

        // The next sign-in starts from nothing and gets every product.
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        ASSERT_NO_FATAL_FAILURE(signOut());
    }
}

}  // namespace
}  // namespace tovix::e2e
