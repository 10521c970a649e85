#pragma once

// The identity of this running instance among the instances that share one data folder: a
// fresh id whose lock file ("instances/<id>.lock" in the folder) the instance holds for its
// whole life. QLockFile records the holding process, so the lock of an instance that was killed
// or crashed reads as stale and another instance can tell that it has ended.

#include <QString>

#include <memory>

class QLockFile;

namespace tovix {

class InstanceIdentity {
public:
    // Takes a new identity in `folder`, clearing the stale locks that ended instances left
    // there. Throws when the lock cannot be taken.
    explicit InstanceIdentity(const QString& folder);
    ~InstanceIdentity();
    InstanceIdentity(const InstanceIdentity&) = delete;
    InstanceIdentity& operator=(const InstanceIdentity&) = delete;

    const QString& id() const { return id_; }
    // True when no running process holds the lock of the instance `id` (its lock file is gone
    // or stale). False for this instance, for a live one and for a text that is no identity.
    bool hasEnded(const QString& id) const;

private:
    QString lockPath(const QString& id) const;

    QString folder_;
    QString id_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tovix
