#pragma once

// Session-scope registrations of the payment: its repositories (a new one on every request)
// and the gateway through which a paid order is queued for the server.

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerPayment(di::Container& c);

}  // namespace tovix::app
