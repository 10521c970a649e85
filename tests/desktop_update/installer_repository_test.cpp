// The installer layer against the demo server's release feed: the feed address rules, a check,
// a download with progress that is kept only when its size and SHA-256 match the feed, resume
// after a cut, refusals, the start-up apply step and the hand-over to the installer command.

#include "update_demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tovix::desktop_update {
namespace {

using fakes::UpdateDemoServerTest;

// Drives the installer layer end to end over HTTP against a demo server, after two plain tests of
// the feed address rule and of the size mapping. The server tests publish a package, check for it,
// download it and look at what is left in the staging folder. The repository keeps state between
// those calls: a download needs the selection made by the last check, and start-up and restart
// work on the package the download staged. Faults are switched on at the server through post(), so
// failures travel the same path as real answers.
TEST(InstallerFeedAddress, HttpsOnlyWithoutUserInfoQueryOrFragment) {
    struct Case {
        const char* url;
        bool production;
        bool development;
    };
    const Case cases[] = {
        {"https://updates.example/desktop", true, true},
        {"https://user:pw@updates.example/desktop", false, false},
        {"https://updates.example/desktop?x=1", false, false},
        {"https://updates.example/desktop#f", false, false},
        {"https:///desktop", false, false},
        {"http://updates.example/desktop", false, false},
        {"http://127.0.0.1:8080/demo-updates", false, true},
        {"http://localhost:8080/demo-updates", false, true},
        {"http://[::1]:8080/demo-updates", false, true},
        {"http://10.0.0.1/demo-updates", false, false},
        {"ftp://updates.example/desktop", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAllowedFeedUrl(QUrl(QString::fromLatin1(c.url)), false), c.production) << c.url;
        EXPECT_EQ(isAllowedFeedUrl(QUrl(QString::fromLatin1(c.url)), true), c.development) << c.url;
    }
}

TEST(InstallerUpdateMapper, SumsDeltasOnlyWithABaseRelease) {
    InstallerUpdateInfo info;
    // 2^63 is 9223372036854775808, one more than a qint64 can hold. The mapper has to clamp it to
    // the maximum; a plain cast would give a negative size.
    info.target = {QStringLiteral("2.1.0"), QStringLiteral("n"), quint64(1) << 63, {}, {}};
    EXPECT_EQ(toEntity(info).fullBytes, std::numeric_limits<qint64>::max());
    // Deltas of 10 and 20 mean nothing without the release they apply to, so there is no sum yet.
    // Once the base release is set below, the sum is 30.
    info.deltaSizes = {10, 20};
    EXPECT_FALSE(toEntity(info).deltaBytes);
    info.baseRelease = QStringLiteral("2.0.0");
    EXPECT_EQ(toEntity(info).deltaBytes, 30);
    // A base release with no deltas gives no value rather than 0, which would read as an update
    // that needs no download.
    info.deltaSizes.clear();
    EXPECT_FALSE(toEntity(info).deltaBytes);
}

class InstallerRepositoryTest : public UpdateDemoServerTest {
protected:
    // The same 34592 bytes on each call: 4000 numbers, one to a line, together 30592 digits and
    // 4000 line ends. That is long enough for a cut after 5000 bytes to fall well inside, and
    // varied enough for a part joined at the wrong offset to show.
    QByteArray package() const {
        QByteArray bytes;
        for (int i = 0; i < 4000; ++i) bytes += QByteArray::number(i * 7919) + '\n';
        return bytes;
    }
    QString staging() const { return dir.filePath(QStringLiteral("updates")); }
    QTemporaryDir dir;
};

TEST_F(InstallerRepositoryTest, RefusesTheLegacyDistributionAndFeedsThatAreNotAllowed) {
    const auto make = [&](QUrl feedUrl, bool loopback, QString runtime) {
        return std::make_shared<InstallerDesktopUpdateRepository>(framework(QStringLiteral("2.0.0"), staging()),
                                                                  InstallerDesktopUpdateRepository::Settings{feedUrl, runtime, loopback});
    };
    // Gives the kind of the refusal. When initialize() accepts the settings the result is unknown,
    // which matches none of the expectations below, so a missing refusal fails the test.
    const auto kindOf = [](std::shared_ptr<InstallerDesktopUpdateRepository> r, DesktopDistribution d) {
        try {
            tovix::test::runTask(r->initialize(d));
        } catch (const DesktopUpdateError& e) {
            return e.kind();
        }
        return DesktopUpdateFailure::unknown;
    };
    // Each of the three calls has one thing wrong: the distribution, then the loopback permission
    // the demo server's address needs, then a runtime that is not supported.
    EXPECT_EQ(kindOf(make(feed(), true, hostRuntimeIdentifier()), DesktopDistribution::legacy), DesktopUpdateFailure::unsupported);
    EXPECT_EQ(kindOf(make(feed(), false, hostRuntimeIdentifier()), DesktopDistribution::pilot), DesktopUpdateFailure::unsupported);
    EXPECT_EQ(kindOf(make(feed(), true, QStringLiteral("win-riscv")), DesktopDistribution::pilot), DesktopUpdateFailure::unsupported);
    // The channel name joins distribution and runtime, and can be asked for without initialize().
    EXPECT_EQ(make(feed(), true, QStringLiteral("win-x64"))->channel(DesktopDistribution::pilot), QStringLiteral("pilot-win-x64"));
}

TEST_F(InstallerRepositoryTest, ChecksDownloadsAndKeepsOnlyAVerifiedPackage) {
    const QByteArray bytes = package();
    publish(channel(), QStringLiteral("2.1.0"), bytes);
    auto f = framework(QStringLiteral("2.0.0"), staging());
    auto repo = repository(f);
    EXPECT_EQ(tovix::test::runTask(repo->installedVersion()), QStringLiteral("2.0.0"));
    const auto found = tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, QStringLiteral("2.1.0"));
    EXPECT_EQ(found->notes, QStringLiteral("Fixes"));
    EXPECT_EQ(found->fullBytes, bytes.size());
    // A check that finds nothing also drops the earlier selection. That is why the download below
    // fails with noSelection although found still holds a valid update.
    EXPECT_FALSE(tovix::test::runTask(repo->check(false, QStringLiteral("9.9.9"))));
    // A download of an update the last check did not find.
    try {
        tovix::test::runTask(repo->download(*found, [](int) { return true; }));
        // Reached when nothing was thrown; without it a download that wrongly succeeds would pass
        // unnoticed.
        ADD_FAILURE() << "downloaded";
    } catch (const DesktopUpdateError& e) {
        EXPECT_EQ(e.kind(), DesktopUpdateFailure::noSelection);
    }
    // Selects the update again after the empty check.
    ASSERT_TRUE(tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0"))));

    // Each fault fails the download with its reason and leaves no package behind.
    struct Fault {
        const char* name;
        QByteArray switchBody;
        const char* failurePath;
        const char* reason;
    };
    const Fault faults[] = {
        {"wrong hash", R"({"wrong_hash": 1})", nullptr, "SHA-256"},
        {"wrong size", R"({"wrong_size": 1})", nullptr, "bytes"},
        {"server error", {}, "/demo-updates/packages/*", "503"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A row uses either a switch of the demo update service or a failing path, and the other
        // one stays empty or null.
        if (!fault.switchBody.isEmpty()) post(QStringLiteral("/demo/update/faults"), fault.switchBody);
        if (fault.failurePath) {
            // The count of 1 limits the fault to a single request, so it does not spill over into
            // the resume steps after the loop.
            post(QStringLiteral("/demo/faults/fail"), QByteArray(R"({"path": ")") + fault.failurePath + R"(", "status": 503, "count": 1})");
        }
        const auto again = tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0")));
        ASSERT_TRUE(again);
        try {
            tovix::test::runTask(repo->download(*again, [](int) { return true; }));
            ADD_FAILURE() << "downloaded";
        } catch (const DesktopUpdateError& e) {
            EXPECT_EQ(e.kind(), DesktopUpdateFailure::nativeOperation);
            // All three faults have the same kind, so the cause text is what shows that the
            // download failed for the intended reason.
            EXPECT_TRUE(e.causeText().contains(QString::fromLatin1(fault.reason))) << e.causeText().toStdString();
        }
        // Neither the package nor the record of it may remain, or a later start could take a
        // rejected package for a finished one.
        EXPECT_FALSE(QFile::exists(f->packagePath(QStringLiteral("2.1.0"))));
        EXPECT_FALSE(QFile::exists(f->stagedRecordPath()));
    }

    // A cut download keeps its part and the next one resumes from there.
    post(QStringLiteral("/demo/update/faults"), R"({"cut_after": 5000, "count": 1})");
    auto update = tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0")));
    EXPECT_ANY_THROW(tovix::test::runTask(repo->download(*update, [](int) { return true; })));
    EXPECT_TRUE(QFile::exists(f->packagePath(QStringLiteral("2.1.0")) + QStringLiteral(".part")));
    QList<int> progress;
    // The same update is downloaded again with no new check: a failed download keeps the
    // selection, unlike a check that finds nothing.
    tovix::test::runTask(repo->download(*update, [&](int p) {
        progress << p;
        return true;
    }));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    // Equal neighbours are allowed; what must not happen is progress falling back when the
    // download resumes.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const QByteArray state = call("GET", QStringLiteral("/demo/update/state"));
    // The server's own count shows that the rest was asked for by range. The right bytes alone
    // would not, as a download from the start gives them too.
    EXPECT_TRUE(state.contains("\"ranged_downloads\":1")) << state.constData();
    QFile kept(f->packagePath(QStringLiteral("2.1.0")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
}

TEST_F(InstallerRepositoryTest, StartUpKeepsAStagedPackageOnlyForTheExpectedVersion) {
    publish(channel(), QStringLiteral("2.1.0"), package());
    auto f = framework(QStringLiteral("2.0.0"), staging());
    auto repo = repository(f);
    // Check and download belong together, because the download accepts only what the last check
    // selected.
    const auto download = [&] {
        const auto update = tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0")));
        tovix::test::runTask(repo->download(*update, [](int) { return true; }));
    };
    download();
    // For the expected version the answer is true and the package stays on the disk, ready for the
    // restart.
    EXPECT_TRUE(tovix::test::runTask(repo->applyCompletedAtStartup(QStringLiteral("2.1.0"))));
    EXPECT_TRUE(QFile::exists(f->packagePath(QStringLiteral("2.1.0"))));
    EXPECT_FALSE(tovix::test::runTask(repo->applyCompletedAtStartup(QStringLiteral("2.2.0"))));
    EXPECT_FALSE(QFile::exists(f->packagePath(QStringLiteral("2.1.0"))));
    // Needed again, since the call for 2.2.0 has just removed the staged package. With no expected
    // version at all the record has to go as well.
    download();
    EXPECT_FALSE(tovix::test::runTask(repo->applyCompletedAtStartup(std::nullopt)));
    EXPECT_FALSE(QFile::exists(f->stagedRecordPath()));
}

TEST_F(InstallerRepositoryTest, HandsOnlyACheckedPackageToTheInstallerCommand) {
    publish(channel(), QStringLiteral("2.1.0"), package());
    // The installer command of the test: writes its arguments down.
    const QString helper = dir.filePath(QStringLiteral("fake_helper.sh"));
    const QString argsFile = dir.filePath(QStringLiteral("helper_args.txt"));
    {
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes each argument on a line of its own, so a flag's value is the line after it. arg()
        // fills in %1 and leaves %s alone, as its markers are a percent sign and a digit.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(argsFile).toUtf8());
    }
    // A new file is not executable by default, and the script is started as a program.
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto f = framework(QStringLiteral("2.0.0"), staging(), helper);
    auto repo = repository(f);
    const auto update = tovix::test::runTask(repo->check(false, QStringLiteral("2.1.0")));
    tovix::test::runTask(repo->download(*update, [](int) { return true; }));
    // Changed on the disk after the check: refused, nothing started.
    {
        // The block closes the file, so the change is on the disk before the restart reads it. One
        // byte at offset 10 becomes X, which the package of digits and line ends never contains:
        // the size stays the same and only the hash can tell.
        QFile p(f->packagePath(QStringLiteral("2.1.0")));
        ASSERT_TRUE(p.open(QIODevice::ReadWrite));
        p.seek(10);
        p.write("X");
    }
    try {
        tovix::test::runTask(repo->scheduleRestart());
        ADD_FAILURE() << "scheduled";
    } catch (const DesktopUpdateError& e) {
        EXPECT_EQ(e.kind(), DesktopUpdateFailure::nativeOperation);
    }
    EXPECT_FALSE(QFile::exists(argsFile));
    // Downloading again replaces the changed package, and the same hand-over then goes through.
    tovix::test::runTask(repo->download(*update, [](int) { return true; }));
    tovix::test::runTask(repo->scheduleRestart());
    // The helper is a process of its own and the shell creates the output file empty before it
    // writes. Waiting for the file to exist could therefore read it too early.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return QFileInfo(argsFile).size() > 0; }));
    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'));
    // value() gives an empty string past the end of the list, so missing output fails the
    // comparison instead of stopping the test run.
    EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("--package")) + 1), f->packagePath(QStringLiteral("2.1.0")));
    EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("--sha256")) + 1), sha256OfFile(f->packagePath(QStringLiteral("2.1.0"))));
    EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("--pid")) + 1), QString::number(QCoreApplication::applicationPid()));
}

}  // namespace
}  // namespace tovix::desktop_update
