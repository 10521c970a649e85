// The whole apply cycle on this host: a throwaway program in its first version checks the demo
// server's feed, downloads the second version's package, hands it to the update helper and exits;
// the helper replaces the program and starts it, and the second version reports itself. A package
// that fails its checks never replaces the program.

#include "update_demo_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tovix::desktop_update {
namespace {

class UpdateApplyCycleTest : public fakes::UpdateDemoServerTest {
protected:
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString program() const { return dir.filePath(QStringLiteral("app/update_probe")); }
    QString report() const { return dir.filePath(QStringLiteral("report.txt")); }

    // Runs the installed program until it exits; its exit code.
    int runProgram() {
        QProcess process;
        process.start(program(), {QStringLiteral("--feed"), feed().toString(), QStringLiteral("--staging"), dir.filePath(QStringLiteral("staging")),
                                  QStringLiteral("--report"), report(), QStringLiteral("--helper"), QStringLiteral(TOVIX_UPDATE_HELPER)});
        if (!process.waitForStarted(5000)) return -1;
        // The demo server answers in this process: keep its event loop turning.
        if (!tovix::test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30))) return -2;
        return process.exitCode();
    }

    QTemporaryDir dir;
};

TEST_F(UpdateApplyCycleTest, FirstVersionUpdatesIntoTheSecondThroughTheHelper) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("app"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVIX_UPDATE_PROBE_V1), program()));
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray first = bytesOf(program());
    const QByteArray second = bytesOf(QStringLiteral(TOVIX_UPDATE_PROBE_V2));
    ASSERT_FALSE(second.isEmpty());
    publish(channel(), QStringLiteral("2.0.0"), second);

    // A feed whose digest does not match the package: the download is refused, nothing changes.
    post(QStringLiteral("/demo/update/faults"), R"({"wrong_hash": 1})");
    EXPECT_EQ(runProgram(), 3);
    EXPECT_EQ(bytesOf(program()), first);
    EXPECT_TRUE(bytesOf(report()).contains("failed"));

    EXPECT_EQ(runProgram(), 0);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bytesOf(report()).endsWith("2.0.0\n"); }, std::chrono::seconds(20)))
        << bytesOf(report()).constData();
    EXPECT_EQ(bytesOf(program()), second);
    EXPECT_TRUE(QFileInfo(program()).isExecutable());
    const QList<QByteArray> lines = bytesOf(report()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "1.0.0");
    EXPECT_TRUE(lines[1].startsWith("failed"));
    EXPECT_EQ(lines[2], "1.0.0");
    EXPECT_EQ(lines[3], "2.0.0");
}

}  // namespace
}  // namespace tovix::desktop_update
