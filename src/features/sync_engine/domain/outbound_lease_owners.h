#pragma once

// Who holds the leases an engine takes. Several instances of the program may share one data
// folder: each writes its own identity into its leases, so that a start can take back at once
// the leases of an instance that ended without handing them back (killed, crashed) while the
// leases of one still running beside it are left alone.

#include <QString>

namespace tovix {

class OutboundLeaseOwners {
public:
    virtual ~OutboundLeaseOwners() = default;
    // The owner written on a lease that the pass `passId` takes.
    virtual QString ownerFor(const QString& passId) const = 0;
    // True for an owner this instance wrote.
    virtual bool isOwn(const QString& owner) const = 0;
    // True when the instance that wrote `owner` is known to have ended; false for an owner of
    // a running instance and for one whose writer cannot be told.
    virtual bool hasEnded(const QString& owner) const = 0;
};

}  // namespace tovix
