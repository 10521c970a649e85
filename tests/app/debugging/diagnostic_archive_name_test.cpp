// The support archive's name, as every screen that exports proposes it: on the clock the log's
// lines carry, whether the company's zone has been downloaded yet or not.

#include "app/tovix_diagnostic_export.h"

#include "core/services/logging/application_log.h"
#include "core/utils/functions/shop_clock.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using network_debugger::DiagnosticExportService;

// A company zone five hours away from the machine's, as "+05:00" reads.
QString zoneAwayFromTheMachine() {
    int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60 + 5 * 60;
    if (minutes > 14 * 60) minutes -= 10 * 60;
    const QChar sign = minutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int m = std::abs(minutes);
    return sign + QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The name without its seconds, which may tick between two readings.
QString toTheMinute(const QString& name) { return name.left(QStringLiteral("tovix_logs_yyyy-MM-dd_HH-mm").size()); }

TEST(DiagnosticArchiveName, FollowsTheLogsClockBeforeAndAfterTheCompanyZoneIsKnown) {
    const auto ops = diagnosticExportOperations();
    ASSERT_TRUE(ops.now);
    const struct {
        const char* when;
        QString zone;
    } cases[] = {{"before the company is downloaded", QString()}, {"with the company's zone", zoneAwayFromTheMachine()}};
    for (const auto& k : cases) {
        ShopClock::setZoneSource([zone = k.zone] { return zone; });
        const QString named = DiagnosticExportService::proposedName(ops.now());
        EXPECT_EQ(toTheMinute(named), toTheMinute(DiagnosticExportService::proposedName(applicationLogClock()))) << k.when;
    }
    ShopClock::setZoneSource({});
}

}  // namespace
}  // namespace tovix::app
