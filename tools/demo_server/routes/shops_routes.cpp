// Shops with their cash boxes and working hours, and the server time.

#include "routes/routes.h"

#include <QDateTime>

namespace tovix::demo {

// The handlers keep a reference to the context, so it must outlive the router they are registered
// in.
void addShopsRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/shop"), [&c](DemoRequest& req) {
        const bool onlyAllowed = req.queryValue(QStringLiteral("only_allowed")) == QLatin1String("true");
        const DemoUser* u = c.store.userById(req.userId);
        Json list = Json::array();
        for (const auto& shop : c.store.shops) {
            // Without the filter this starts true and each shop passes. With it, a shop needs a
            // link in the user's record, and a user missing from the store gets an empty list.
            bool allowed = !onlyAllowed;
            if (u) {
                for (const auto& link : u->record["shops"]) allowed = allowed || link["shop_id"] == shop["id"];
            }
            if (allowed) list.push_back(shop);
        }
        Json body = Json::object();
        body["count"] = list.size();
        body["shops"] = list;
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/system/current-utc-time"), [](DemoRequest&) {
        Json body = Json::object();
        // The text carries no zone mark, so a reader has to know it is UTC; HH is the 24-hour
        // clock.
        body["current_utc_time"] =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        return DemoResponse::json(body);
    });
}

}  // namespace tovix::demo
