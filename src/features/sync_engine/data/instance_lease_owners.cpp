#include "features/sync_engine/data/instance_lease_owners.h"

#include "core/services/instance_identity.h"

namespace tovix {

namespace {

constexpr QChar kOwnerSeparator = QLatin1Char(':');

QString instanceOf(const QString& owner) {
    const qsizetype at = owner.indexOf(kOwnerSeparator);
    return at < 0 ? QString() : owner.left(at);
}

}  // namespace

QString InstanceLeaseOwners::ownerFor(const QString& passId) const { return identity_->id() + kOwnerSeparator + passId; }

bool InstanceLeaseOwners::isOwn(const QString& owner) const {
    const QString instance = instanceOf(owner);
    return !instance.isEmpty() && instance == identity_->id();
}

bool InstanceLeaseOwners::hasEnded(const QString& owner) const {
    const QString instance = instanceOf(owner);
    return !instance.isEmpty() && identity_->hasEnded(instance);
}

}  // namespace tovix
