// The start-up migration killed at random moments, again and again, and started on the same
// files each time: at the end every legacy sale and customer is in SQLite once, every queued
// legacy operation is in the SQLite queue once, and what was not queued keeps its unsent mark.

#include "support/legacy_store_fixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using legacy::IsarCustomer;
using legacy::IsarOrder;
using legacy::IsarOutboundOperation;

class LegacyKillLoop : public LegacyStoreTest {};

TEST_F(LegacyKillLoop, NothingIsLostAndNothingQueuedTwice) {
    constexpr int kOrders = 6000;
    constexpr int kQueued = 400;
    QList<IsarOrder> orders;
    QList<IsarOutboundOperation> queue;
    for (int i = 0; i < kOrders; ++i) {
        const QString id = QStringLiteral("o%1").arg(i, 5, 10, QLatin1Char('0'));
        const bool unsent = i % 2 == 0;
        orders.push_back(legacyOrder(id, unsent ? std::optional<QString>(QStringLiteral("PROCESS")) : QStringLiteral("SUCCESS")));
        if (unsent && queue.size() < kQueued) queue.push_back(legacyOperation(QStringLiteral("orderCreate:") + id, QStringLiteral("orderCreate"), id));
    }
    QList<IsarCustomer> customers;
    for (int i = 0; i < 3000; ++i) customers.push_back(legacyCustomer(QStringLiteral("c%1").arg(i), QStringLiteral("FAIL")));
    arrange(orders);
    arrange(queue);
    arrange(customers);
    arrangeSetting(QStringLiteral("dbVersion"), QStringLiteral("6"));

    int kills = 0;
    bool finished = false;
    for (int attempt = 0; attempt < 60 && !finished; ++attempt) {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral(TOVIX_MIGRATION_DRIVER), {});
        ASSERT_TRUE(driver.waitForStarted(10000));
        // Later and later kills: the first ones land in the copies, the later ones in the move.
        const int killAfterMs = 30 + attempt * attempt * 15;
        QElapsedTimer clock;
        clock.start();
        while (driver.state() != QProcess::NotRunning && clock.elapsed() < killAfterMs) driver.waitForFinished(5);
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(10000);
            ++kills;
            continue;
        }
        const QByteArray output = driver.readAll();
        ASSERT_EQ(driver.exitCode(), 0) << output.toStdString();
        finished = output.contains("done");
    }
    ASSERT_TRUE(finished);
    EXPECT_GT(kills, 0);

    start();
    EXPECT_EQ(one("SELECT count(*) FROM orders"), std::to_string(kOrders));
    EXPECT_EQ(one("SELECT count(*) FROM customers"), "3000");
    EXPECT_EQ(one("SELECT count(*), count(DISTINCT entity_id) FROM outbound_operations"),
              std::to_string(kQueued) + "|" + std::to_string(kQueued));
    EXPECT_EQ(legacy::isarOutboundOperations(store()).count(), 0);
    // The queued sales are settled in the legacy store; the other unsent ones still say so,
    // so the session's move of legacy work queues them (once) from their mark.
    const auto unsent = runTask(app().getLegacyUnsentOrders(QStringLiteral("company-1")));
    EXPECT_EQ(unsent.size(), kOrders / 2 - kQueued);
    QSet<QString> queued;
    for (const auto& row : rows("SELECT entity_id FROM outbound_operations")) queued.insert(QString::fromStdString(row));
    for (const auto& o : unsent) EXPECT_FALSE(queued.contains(o.orderId)) << o.orderId.toStdString();
}

}  // namespace
}  // namespace tovix::test
