/*
 * Turns a stored order snapshot into the page's entity by way of JSON, then fills in by hand the
 * sellers, the offline and revision values and the server's refusals. A refusal may carry a whole
 * order, which goes through the same conversion with an empty error object, so the nesting ends
 * after one level. Error text is expected to pass through decodeErrorData first, which yields an
 * object whatever it is given.
 */
#include "features/order_single/data/order_entity_mapping.h"

#include "core/services/logging/log.h"
#include "shared/data/mappers/order_table_mapper.h"

namespace tovix::order_single {

namespace {

// Compared for exact equality with the refusal's message; with any other wording the attached
// order stays undecoded.
const QString kUpdatedOnline = QStringLiteral("order is updated in online");

// The snapshot writes its nested records (the line's product with its unit, stocks, prices and
// characteristics, the payment type, the debts, the customer and user copies, ...) with snake
// case keys, and the entity reads camel case at every level: the keys are turned before reading,
// or every field of more than one word would read as absent.
std::string camelKey(const std::string& key) {
    // For example, seller_id becomes sellerId. A leading underscore is kept because out is still
    // empty, a run of underscores counts as one, and a digit after an underscore is copied
    // unchanged, so line_2 becomes line2.
    std::string out;
    out.reserve(key.size());
    bool upper = false;
    for (char c : key) {
        if (c == '_' && !out.empty()) {
            upper = true;
            continue;
        }
        out.push_back(upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        upper = false;
    }
    return out;
}

Json withCamelKeys(Json j) {
    if (j.is_array()) {
        for (auto& element : j) element = withCamelKeys(std::move(element));
    } else if (j.is_object()) {
        // Keys cannot be renamed in place, so a new object is built. If two keys turn into the
        // same name, the one visited later wins.
        Json out = Json::object();
        for (auto& [key, value] : j.items()) out[camelKey(key)] = withCamelKeys(std::move(value));
        return out;
    }
    return j;
}

SellersEntity sellersEntityOf(const OrderSellersRecord& r) {
    SellersEntity e;
    e.id = r.id;
    e.sellerId = r.sellerId;
    if (r.seller) e.seller = SellerEntity{r.seller->name, r.seller->firstName, r.seller->lastName, r.seller->phoneNumber, r.seller->roles};
    return e;
}

std::optional<OrderEntity> webOrderOf(const Json& data) {
    try {
        const auto dto = api::orders::OrderDto::fromJson(data);
        // The empty object leaves this order's own errors absent, which stops the recursion
        // through errorEntitiesOf.
        return dbOrderToEntity(OrderTableMapper::toSqliteSnapshot(dto), Json::object());
    } catch (...) {
        Log::e(QStringLiteral("decoding the web order attached to a sync error failed"), LogError(std::current_exception()));
        return std::nullopt;
    }
}

}  // namespace

std::optional<QList<ErrorEntity>> errorEntitiesOf(const Json& errors) {
    if (!errors.is_object()) return std::nullopt;
    const auto it = errors.find("errors");
    if (it == errors.end() || !it->is_array()) return std::nullopt;
    QList<ErrorEntity> out;
    for (const auto& element : *it) {
        // An element that is not an object, or has no text message, still adds a default entry, so
        // the result is as long as the server's list.
        ErrorEntity e;
        if (element.is_object()) {
            if (const auto m = element.find("message"); m != element.end() && m->is_string()) {
                e.message = QString::fromStdString(m->get<std::string>());
            }
            if (const auto d = element.find("data"); d != element.end()) e.data = *d;
            if (e.message == kUpdatedOnline && e.data.is_object()) {
                if (auto web = webOrderOf(e.data)) e.webOrder = Boxed<OrderEntity>(std::move(*web));
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

OrderEntity dbOrderToEntity(const OrderSnapshot& snapshot, const Json& errors) {
    OrderEntity e = fromJson<OrderEntity>(withCamelKeys(toJson(snapshot)), JsonReadOptions{false, true});
    if (snapshot.orderDetail && e.orderDetail) {
        const auto& d = *snapshot.orderDetail;
        auto& ed = *e.orderDetail;
        // Sellers are paired with items by index, so differing sizes leave the sellers as the JSON
        // reading gave them.
        if (d.orderItems && ed.orderItems && d.orderItems->size() == ed.orderItems->size()) {
            for (qsizetype i = 0; i < d.orderItems->size(); ++i) {
                const auto& sellers = (*d.orderItems)[i].sellers;
                auto& target = (*ed.orderItems)[i].sellers;
                // Absent and empty stay distinct: no list resets the target, while an empty list
                // gives an empty one.
                if (!sellers) {
                    target.reset();
                    continue;
                }
                QList<SellersEntity> list;
                for (const auto& s : *sellers) list.push_back(sellersEntityOf(s));
                target = list;
            }
        }
    }
    e.createdOffline = snapshot.createdOffline;
    e.localRevision = int(snapshot.localRevision);
    e.errors = errorEntitiesOf(errors);
    return e;
}

Json decodeErrorData(const QString& text) {
    try {
        Json j = Json::parse(text.toStdString());
        // Valid JSON of another kind, such as [1], does not throw; it falls through to the second
        // log line.
        if (j.is_object()) return j;
    } catch (...) {
        Log::e(QStringLiteral("Error"), LogError(std::current_exception()));
        return Json::object();
    }
    Log::e(QStringLiteral("Error"));
    return Json::object();
}

}  // namespace tovix::order_single
