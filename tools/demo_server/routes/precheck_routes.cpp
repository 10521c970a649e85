// The payment precheck: before a payment through the payment service the cash desk asks whether
// the service would take the payments of an order it already holds. The demo refuses what the
// service refuses on the main road: an order it does not know, a deleted order, and a line
// discount above the company's limit from a user whose role keeps that limit.

#include "routes/routes.h"

namespace tovix::demo {

namespace {

// The discount-limit refusal code the cash desk maps to its own message.
constexpr int kManualDiscountLimitExceeded = 20118;

const Json* orderById(const DemoStore& store, const QString& id) {
    for (const auto& o : store.orders) {
        if (qtext(o, "id") == id) return &o;
    }
    return nullptr;
}

// True only for a JSON true: the service's records hold null where a flag is unset.
bool isTrue(const Json& j, const char* key) {
    if (!j.is_object()) return false;
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

bool activeIn(const Json& permissions, const char* slug) {
    if (!permissions.is_array()) return false;
    for (const auto& p : permissions) {
        if (!p.is_object()) continue;
        if (qtext(p, "slug") == QLatin1String(slug) && isTrue(p, "is_active")) return true;
        if (p.contains("children") && activeIn(p["children"], slug)) return true;
    }
    return false;
}

double numberOr(const Json& j, const char* key, double fallback) {
    if (!j.is_object()) return fallback;
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// A refusal in the shape whose "data" the cash desk reads: the error code, a message and the
// offending products.
DemoResponse discountRefusal(const Json& products) {
    const char* message = "The discount exceeds the allowed limit";
    Json data = Json::object();
    data["error_code"] = kManualDiscountLimitExceeded;
    data["message"] = message;
    data["data"] = {{"products", products}};
    Json body = Json::object();
    body["error"] = {{"message", message}, {"code", kManualDiscountLimitExceeded}};
    body["data"] = data;
    return DemoResponse::json(body, 400);
}

}  // namespace

bool userHasPermission(const DemoStore& store, const QString& userId, const char* slug) {
    const DemoUser* user = store.userById(userId);
    if (!user || !user->sections.is_array()) return false;
    for (const auto& section : user->sections) {
        if (section.is_object() && section.contains("permissions") && activeIn(section["permissions"], slug)) return true;
    }
    return false;
}

DemoResponse precheckOrder(DemoContext& c, const DemoRequest& req) {
    const Json body = req.json();
    const bool shaped = body.is_object() && body.contains("params") && body["params"].is_object() &&
                        body["params"].contains("payments") && body["params"]["payments"].is_array();
    if (!shaped) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"params.payments", "required"}});
    const Json* order = orderById(c.store, req.params.value(QStringLiteral("id")));
    if (!order) return DemoResponse::notFound(QStringLiteral("Order"));
    if (isTrue(*order, "deleted")) return DemoResponse::error(409, QStringLiteral("The order is deleted"));

    if (c.store.discountLimitEnabled && !userHasPermission(c.store, req.userId, "discount-limit")) {
        Json over = Json::array();
        const Json& detail = (*order)["order_detail"];
        const Json items = detail.is_object() && detail.contains("order_items") && detail["order_items"].is_array() ? detail["order_items"] : Json::array();
        for (const auto& item : items) {
            if (numberOr(item, "discount_percent", 0) <= c.store.productDiscountLimit + 1e-9) continue;
            over.push_back({{"product_id", item.contains("product_id") ? item["product_id"] : Json(nullptr)}, {"product_name", item.contains("name") ? item["name"] : Json(nullptr)}});
        }
        if (!over.empty()) return discountRefusal(over);
    }
    return DemoResponse::message(QStringLiteral("Precheck passed"));
}

}  // namespace tovix::demo
