#include "core/services/instance_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <QCoreApplication>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tovix {

namespace {

const QString kInstancesFolder = QStringLiteral("instances");
const QString kLockSuffix = QStringLiteral(".lock");

// The canonical text of an identity, or empty for a text that is none (never a path).
QString canonicalId(const QString& text) {
    const QUuid uuid = QUuid::fromString(text);
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

}  // namespace

#ifdef Q_OS_WIN

class InstanceLock {
public:
    explicit InstanceLock(const QString& path) : lock_(path) { lock_.setStaleLockTime(0); }
    bool take() { return lock_.tryLock(0); }
    // True when the lock at `path` was free or stale; the probe leaves no file behind then.
    static bool isFree(const QString& path) {
        QLockFile probe(path);
        // Only a dead holder makes a lock stale, never its age: a till runs for days.
        probe.setStaleLockTime(0);
        if (!probe.tryLock(0)) return false;
        probe.unlock();
        return true;
    }

private:
    QLockFile lock_;
};

#else

// The kernel's own lock on the file (flock), which goes with the process that holds it. A
// recorded process id cannot tell: after a restart or on a busy machine the id of a killed
// instance may belong to another live process, even one of this program.
class InstanceLock {
public:
    explicit InstanceLock(QString path) : path_(std::move(path)) {}
    ~InstanceLock() {
        if (fd_ < 0) return;
        // Gone while still held: a probe never takes a file that is about to go.
        QFile::remove(path_);
        ::close(fd_);
    }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool take() {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Who holds it, for a person reading the folder.
        const QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                               QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const auto written = ::write(fd_, who.constData(), size_t(who.size()));
        }
        return true;
    }

    // True when no process holds the lock at `path`; a free lock's file is removed then.
    static bool isFree(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free) ::unlink(name.constData());
        ::close(fd);
        return free;
    }

private:
    QString path_;
    int fd_ = -1;
};

#endif

InstanceIdentity::InstanceIdentity(const QString& folder) : folder_(QDir(folder).filePath(kInstancesFolder)) {
    if (!QDir().mkpath(folder_)) throw std::runtime_error("cannot create the folder " + folder_.toStdString());
    const QStringList locks = QDir(folder_).entryList({QStringLiteral("*") + kLockSuffix}, QDir::Files);
    for (const QString& name : locks) {
        const QString other = canonicalId(QFileInfo(name).completeBaseName());
        if (!other.isEmpty()) InstanceLock::isFree(lockPath(other));
    }
    id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lock_ = std::make_unique<InstanceLock>(lockPath(id_));
    if (!lock_->take()) throw std::runtime_error("cannot lock " + lockPath(id_).toStdString());
}

InstanceIdentity::~InstanceIdentity() = default;

QString InstanceIdentity::lockPath(const QString& id) const { return QDir(folder_).filePath(id + kLockSuffix); }

bool InstanceIdentity::hasEnded(const QString& id) const {
    const QString other = canonicalId(id);
    if (other.isEmpty() || other == id_) return false;
    return InstanceLock::isFree(lockPath(other));
}

}  // namespace tovix
