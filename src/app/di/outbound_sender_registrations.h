#pragma once

// Session-scope registrations of the outbound senders: orders (with the order deletion), customers,
// offline products and goods receipts, over the session's API clients, the websocket answers and
// the main database. The outbound engine and its gateway are built from them.

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerOutboundSenders(di::Container& c);

}  // namespace tovix::app
