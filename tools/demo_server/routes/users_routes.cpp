// The signed-in user, the company's users and sellers, the permission tree, the shop switch.

#include "routes/routes.h"

namespace tovix::demo {

void addUsersRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/user-self"), [&c](DemoRequest& req) {
        // The id was set by DemoServer::answer() from the access token, so a request cannot name
        // another user here.
        const DemoUser* u = c.store.userById(req.userId);
        return u ? DemoResponse::json(u->record) : DemoResponse::notFound(QStringLiteral("User"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/user"), [&c](DemoRequest& req) {
        const bool sellers = req.queryValue(QStringLiteral("show_sellers")) == QLatin1String("true");
        // A limit of zero or less gives an empty list, since the size check already holds before
        // the first user is added.
        const int limit = req.queryInt(QStringLiteral("limit"), 1000);
        Json list = Json::array();
        for (const auto& u : c.store.users) {
            // Sellers: the staff who sell at the desk.
            if (sellers && u.role == QStringLiteral("Товаровед")) continue;
            // Checked after the seller filter, so users left out do not use up the limit.
            if (int(list.size()) >= limit) break;
            list.push_back(u.record);
        }
        Json body = Json::object();
        // The whole store, regardless of filter and limit: with 5 users and a limit of 2 this is 5
        // while "count" is 2.
        body["current_users_count"] = c.store.users.size();
        body["blocked_users_count"] = 0;
        body["deleted_users_count"] = 0;
        body["count"] = list.size();
        body["users"] = list;
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/user/{id}/permissions"), [&c](DemoRequest& req) {
        const DemoUser* u = c.store.userById(req.params.value(QStringLiteral("id")));
        if (!u) return DemoResponse::notFound(QStringLiteral("User"));
        Json body = Json::object();
        body["sections"] = u->sections;
        body["user_id"] = u->id.toStdString();
        return DemoResponse::json(body);
    });

    // Accepted at once; the outcome follows on the websocket under the answer's correlation id.
    r.authed(QStringLiteral("PATCH"), QStringLiteral("/v1/user/set-current-shop/{id}"), [&c](DemoRequest& req) {
        DemoUser* u = c.store.userById(req.userId);
        if (!u) return DemoResponse::notFound(QStringLiteral("User"));
        const QString shopId = req.params.value(QStringLiteral("id"));
        bool allowed = false;
        // A shop that does not exist has no link either, so it ends in the same refusal as a
        // forbidden one.
        for (const auto& link : u->record["shops"]) allowed = allowed || qtext(link, "shop_id") == shopId;
        // Made before the branch because the frame and the HTTP answer must carry the same id for
        // the client to pair them.
        const QString cid = newCorrelationId();
        if (allowed) {
            // The record changes right here, so a read of the user shows the new shop even if the
            // frame has not arrived yet.
            u->record["current_shop_id"] = shopId.toStdString();
            c.ws.pushLater(u->id, WsHub::frame(200, {{"shop_id", shopId.toStdString()}, {"user_id", u->id.toStdString()}}, nullptr, cid));
        } else {
            // The refusal shows in the frame alone; the HTTP answer looks the same as for a switch
            // that worked.
            c.ws.pushLater(u->id, WsHub::frame(403, nullptr, {{"message", "The user may not work in this shop"}}, cid));
        }
        return DemoResponse::message(cid);
    });
}

}  // namespace tovix::demo
