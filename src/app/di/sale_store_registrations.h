#pragma once

// Session-scope registrations of the open sale's store and rules.

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The device clock, the one serialised step of "orderSequence", the sale's database client,
// the discount-limit price bases and the sale repository. Needs the database and the settings
// store of the root scope.
void registerSaleStore(di::Container& c);

}  // namespace tovix::app
