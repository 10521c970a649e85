// Instances on one data folder tell a live instance from an ended one by the lock the process
// holds, never by the process id the lock file names: that id may belong to another live
// process once the instance is gone.

#include "core/services/instance_identity.h"

#include "temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QUuid>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

class InstanceIdentityTest : public TempDirTest {
protected:
    QString lockOf(const QString& id) const { return QDir(tempPath(QStringLiteral("instances"))).filePath(id + QStringLiteral(".lock")); }
};

TEST_F(InstanceIdentityTest, ALockNamingALiveProcessOfThisProgramButHeldByNoneHasEnded) {
    // What a killed instance leaves when its process id is in use again: after a restart of the
    // machine, or on a busy one, by this very program.
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("instances"))));
    const QString killed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile left(lockOf(killed));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    left.close();

    const InstanceIdentity mine(tempPath());
    EXPECT_TRUE(mine.hasEnded(killed));
    EXPECT_FALSE(QFile::exists(lockOf(killed))) << "the start clears the lock an ended instance left";
    EXPECT_FALSE(mine.hasEnded(mine.id()));
    EXPECT_FALSE(mine.hasEnded(QStringLiteral("../instances")));
}

TEST_F(InstanceIdentityTest, AnInstanceIsLiveWhileItsProcessHoldsTheLockAndEndedOnceItIsKilled) {
    const InstanceIdentity beside(tempPath());
    const InstanceIdentity mine(tempPath());
    EXPECT_FALSE(mine.hasEnded(beside.id())) << "another instance in this process";

    // Another process holding an instance's lock, as a running till does, then killed.
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcess holder;
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\" && flock -x 9 && echo held && exec sleep 60"), lockOf(other)});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "the flock tool holds the lock";
    EXPECT_FALSE(mine.hasEnded(other));
    EXPECT_TRUE(QFile::exists(lockOf(other)));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(mine.hasEnded(other));
}

TEST_F(InstanceIdentityTest, AnInstanceThatEndsRemovesItsLock) {
    QString id;
    {
        const InstanceIdentity gone(tempPath());
        id = gone.id();
        EXPECT_TRUE(QFile::exists(lockOf(id)));
    }
    EXPECT_FALSE(QFile::exists(lockOf(id)));
    EXPECT_TRUE(InstanceIdentity(tempPath()).hasEnded(id));
}

}  // namespace
}  // namespace tovix::test
