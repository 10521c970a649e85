#include "coro_test.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <utility>

namespace tovix {
namespace {

using namespace std::chrono_literals;

// A desktop session hands the programs started in it its name and a session bus: named by its
// address, or found by the D-Bus libraries in the user's runtime folder. Here that bus is a socket
// that only counts who connects; a test program (the probe, on the main they all share, drawing on
// an X server) must never reach it, nor take the desktop's look.
TEST(DesktopSession, TestProgramsMeetNoSessionBusOfTheDesktopTheyRunOn) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString socket = runtime.filePath(QStringLiteral("bus"));
    QLocalServer bus;
    bus.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(bus.listen(socket)) << bus.errorString().toStdString();
    int connections = 0;
    QObject::connect(&bus, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* peer = bus.nextPendingConnection()) {
            ++connections;
            peer->setParent(&bus);
        }
    });

    struct Row {
        const char* desktop;
        QList<std::pair<QString, QString>> set;
        QStringList unset;
    };
    const Row rows[] = {
        {"the session's address names its bus", {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket}}, {}},
        {"the user's runtime folder holds the bus", {{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}}, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        environment.insert(QStringLiteral("TOVIX_TEST_XVFB"), QStringLiteral("1366x768"));
        for (const auto& [name, value] : row.set) environment.insert(name, value);
        for (const QString& name : row.unset) environment.remove(name);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(TOVIX_DESKTOP_SESSION_PROBE), {});
        ASSERT_TRUE(probe.waitForStarted());
        // The bus accepts while the probe runs; a probe that reached it waits there for an answer.
        ASSERT_TRUE(test::waitUntil([&] { return probe.state() == QProcess::NotRunning || connections > 0; }, 60s));
        EXPECT_EQ(connections, 0) << "the probe reached the desktop's session bus";
        if (connections > 0) {
            probe.kill();
            probe.waitForFinished();
            connections = 0;
            continue;
        }
        const QByteArray output = probe.readAll();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    }
}

}  // namespace
}  // namespace tovix
