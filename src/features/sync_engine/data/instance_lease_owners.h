#pragma once

// Lease owners from the instance identity: a lease is written as "<instance id>:<pass id>",
// and its instance has ended when the identity's lock is gone. Owners of another form (leases
// taken before instances had identities) are never taken for ended: they run out as before.

#include "features/sync_engine/domain/outbound_lease_owners.h"

#include <memory>

namespace tovix {

class InstanceIdentity;

class InstanceLeaseOwners final : public OutboundLeaseOwners {
public:
    explicit InstanceLeaseOwners(std::shared_ptr<const InstanceIdentity> identity) : identity_(std::move(identity)) {}

    QString ownerFor(const QString& passId) const override;
    bool isOwn(const QString& owner) const override;
    bool hasEnded(const QString& owner) const override;

private:
    std::shared_ptr<const InstanceIdentity> identity_;
};

}  // namespace tovix
