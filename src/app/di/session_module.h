#pragma once

// Constructions of the session scope that need settings, callbacks or a choice: the session's
// authenticated HTTP client with its token-refresh interceptor and the expiry function that ends
// the session, the interceptor lookup and the product import repository. They join here with the
// HTTP stack, the server API clients and the goods-receipt feature.

namespace tovix::app {

class SessionModule {};

}  // namespace tovix::app
