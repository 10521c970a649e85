#pragma once

// The identity of this running instance among the instances that share one data folder: a
// fresh id whose lock file ("instances/<id>.lock" in the folder) the instance holds for its
// whole life. The lock goes with the process that holds it, so another instance can tell that
// one which was killed or crashed has ended.

#include <QString>

#include <memory>

namespace tovix {

class InstanceLock;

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
    // or held by none). False for this instance, for a live one and for a text that is no identity.
    bool hasEnded(const QString& id) const;

private:
    QString lockPath(const QString& id) const;

    QString folder_;
    QString id_;
    std::unique_ptr<InstanceLock> lock_;
};

}  // namespace tovix
