// The status parts and the sync engine have types of like names; the parts must never take
// the engine's registration for their own.
#include "core/di/container.h"
#include "core/shared_ui/status/outbound_status.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::app::lookup_probe {
void registerEngineStatusReader(di::Container& c, bool& built);
}

namespace tovix::app {
namespace {

TEST(OutboundStatusLookup, TheStatusPartsDoNotTakeTheEnginesReaderForTheirs) {
    auto& container = di::Container::instance();
    bool built = false;
    tovix::test::runTask(container.pushScope(QStringLiteral("statusProbe"), [&built](di::Container& c) { lookup_probe::registerEngineStatusReader(c, built); }));
    std::shared_ptr<EntityStatusSource> reader;
    EXPECT_NO_THROW(reader = EntityStatusSources::reader());
    EXPECT_EQ(reader, nullptr);
    EXPECT_FALSE(built);
    tovix::test::runTask(container.dropScope(QStringLiteral("statusProbe")));
}

}  // namespace
}  // namespace tovix::app
