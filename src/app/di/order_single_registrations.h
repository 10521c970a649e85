#pragma once

// Session-scope registrations of the order page: its store (a new one on every request) and
// the outbound queue's order, customer and product commands it uses.

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerOrderSingle(di::Container& c);

}  // namespace tovix::app
