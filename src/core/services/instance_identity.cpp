#include "core/services/instance_identity.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <stdexcept>

namespace tovix {

namespace {

const QString kInstancesFolder = QStringLiteral("instances");
const QString kLockSuffix = QStringLiteral(".lock");

// The canonical text of an identity, or empty for a text that is none (never a path).
QString canonicalId(const QString& text) {
    const QUuid uuid = QUuid::fromString(text);
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

// True when the lock at `path` was free or stale; the probe leaves no file behind then.
bool lockIsFree(const QString& path) {
    QLockFile probe(path);
    // Only a dead holder makes a lock stale, never its age: a till runs for days.
    probe.setStaleLockTime(0);
    if (!probe.tryLock(0)) return false;
    probe.unlock();
    return true;
}

}  // namespace

InstanceIdentity::InstanceIdentity(const QString& folder) : folder_(QDir(folder).filePath(kInstancesFolder)) {
    if (!QDir().mkpath(folder_)) throw std::runtime_error("cannot create the folder " + folder_.toStdString());
    const QStringList locks = QDir(folder_).entryList({QStringLiteral("*") + kLockSuffix}, QDir::Files);
    for (const QString& name : locks) {
        const QString other = canonicalId(QFileInfo(name).completeBaseName());
        if (!other.isEmpty()) lockIsFree(lockPath(other));
    }
    id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lock_ = std::make_unique<QLockFile>(lockPath(id_));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) throw std::runtime_error("cannot lock " + lockPath(id_).toStdString());
}

InstanceIdentity::~InstanceIdentity() = default;

QString InstanceIdentity::lockPath(const QString& id) const { return QDir(folder_).filePath(id + kLockSuffix); }

bool InstanceIdentity::hasEnded(const QString& id) const {
    const QString other = canonicalId(id);
    if (other.isEmpty() || other == id_) return false;
    return lockIsFree(lockPath(other));
}

}  // namespace tovix
