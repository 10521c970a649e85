#pragma once

// Routes by method and path pattern ("/v1/debt/{id}"); a route is open or needs a valid access
// token.

#include "server/http_types.h"

#include <functional>
#include <vector>

namespace tovix::demo {

class Router {
public:
    using Handler = std::function<DemoResponse(DemoRequest&)>;
    enum class Access { open,
                        signedIn };

    void add(const QString& method, const QString& pattern, Access access, Handler handler);
    void open(const QString& method, const QString& pattern, Handler handler) {
        add(method, pattern, Access::open, std::move(handler));
    }
    void authed(const QString& method, const QString& pattern, Handler handler) {
        add(method, pattern, Access::signedIn, std::move(handler));
    }

    struct Match {
        const Handler* handler = nullptr;
        Access access = Access::open;
        bool pathKnown = false;  // some route has this path with another method
    };
    // Fills the request's params on a match.
    Match find(DemoRequest& request) const;

private:
    struct Route {
        QString method;
        QStringList segments;
        Access access;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace tovix::demo
