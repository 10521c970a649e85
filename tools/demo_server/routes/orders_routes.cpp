// Orders: the upload of offline orders, edit and deletion confirmed on the websocket, precheck,
// search, cache bootstrap and number prefix; and the chunk files of the cache bootstraps.
// Answers are JSON built here and in store/order_shapes.cpp.

#include "routes/routes.h"
#include "store/order_shapes.h"

#include <algorithm>

namespace tovix::demo {

namespace {

constexpr int kAlreadyUploaded = 20029;
constexpr int kShiftClosed = 20048;

Json* findOrder(DemoStore& store, const QString& id) {
    for (auto& o : store.orders) {
        if (qtext(o, "id") == id) return &o;
    }
    return nullptr;
}

// A copy that the payment step registered before its precheck: nothing paid on it yet, no debt,
// no cashback. The till sends the order again when it is paid (or prechecked again after a
// change), and that copy takes the place of this one.
bool isUnpaidRegistration(const Json& order) {
    const Json& detail = order.value("order_detail", Json::object());
    const Json payments = detail.value("order_payments", Json::array());
    const Json cashback = detail.value("with_cashback", Json(0));
    const bool owes = order.contains("debt") && order["debt"].is_object() && !order["debt"].empty();
    return (!payments.is_array() || payments.empty()) && !owes && (!cashback.is_number() || cashback.get<double>() == 0);
}

bool isReturnType(const Json& order) { return qtext(order, "order_type").compare(QLatin1String("return"), Qt::CaseInsensitive) == 0; }

// What one line takes off the shop's stock. A line that sells nothing gives its returned
// quantity back, as the till sends a return's lines.
double stockTakenBy(const Json& item, bool isReturn) {
    const double sold = numberOf(item, "measurement_value");
    if (sold > 0) return isReturn ? -sold : sold;
    return -numberOf(item, "returned_measurement_value");
}

// Moves the stock of the lines: `sign` 1 takes what they take, -1 gives it back.
void moveStockOfLines(DemoStore& store, const Json& items, const QString& shopId, bool isReturn, double sign) {
    if (!items.is_array()) return;
    for (const auto& it : items) {
        if (Json* p = findProduct(store, qtext(it, "product_id"))) moveStock(*p, shopId, -sign * stockTakenBy(it, isReturn));
    }
}

// A return or exchange counts its returned quantities on the sale's lines of the same products
// (`sign` -1 takes them off again), in line order, each line up to what it sold and the rest on
// the last one, as the server does.
void countReturnedOnParent(DemoStore& store, const QString& parentId, const Json& items, double sign) {
    Json* parent = parentId.isEmpty() ? nullptr : findOrder(store, parentId);
    if (!parent || !items.is_array()) return;
    Json& lines = (*parent)["order_detail"]["order_items"];
    if (!lines.is_array()) return;
    bool changed = false;
    for (const auto& it : items) {
        if (numberOf(it, "measurement_value") > 0) continue;
        double left = numberOf(it, "returned_measurement_value");
        Json* last = nullptr;
        for (auto& line : lines) {
            if (left <= 0) break;
            if (line.value("product_id", Json()) != it.value("product_id", Json()) || numberOf(line, "measurement_value") <= 0) continue;
            last = &line;
            const double had = numberOf(line, "returned_measurement_value");
            const double room = sign > 0 ? numberOf(line, "measurement_value") - had : had;
            const double moved = std::min(left, std::max(0.0, room));
            line["returned_measurement_value"] = had + sign * moved;
            left -= moved;
        }
        if (last && left > 0 && sign > 0) (*last)["returned_measurement_value"] = numberOf(*last, "returned_measurement_value") + left;
        changed = changed || last;
    }
    if (changed) (*parent)["updated_at"] = DemoStore::nowText().toStdString();
}

// Takes the lines of a stored server copy back into the stock, as if it had never been sold.
void restoreStock(DemoStore& store, const Json& order) {
    const Json& detail = order.value("order_detail", Json::object());
    moveStockOfLines(store, detail.value("order_items", Json::array()), qtext(detail, "shop_id"), isReturnType(order), -1);
}

Json validateError(int code, const QString& message, const Json& data = Json::array()) {
    return {{"data", data}, {"error_code", code}, {"message", message.toStdString()}};
}

// The verdict on one uploaded order; the order is kept when it is not refused.
Json acceptOrder(DemoContext& c, const Json& up) {
    const QString id = qtext(up, "order_id");
    Json verdict = Json::object();
    Json errors = Json::array();
    verdict["order_id"] = id.toStdString();
    if (!id.isEmpty()) c.store.orderUploadCounts[id] += 1;
    verdict["order_number"] = up.value("order_number", Json(nullptr));
    verdict["user_have_auth_role"] = true;
    if (id.isEmpty()) {
        errors.push_back(validateError(1001, QStringLiteral("order_id is required")));
        verdict["Errors"] = errors;
        verdict["type"] = "fail";
        return verdict;
    }
    Json* registered = findOrder(c.store, id);
    if (registered && !isUnpaidRegistration(*registered)) {
        errors.push_back(validateError(kAlreadyUploaded, QStringLiteral("The order is already on the server")));
        verdict["Errors"] = errors;
        verdict["type"] = "success";
        verdict["message"] = "already uploaded";
        return verdict;
    }
    const QString boxId = qtext(up, "cashbox_id");
    const QString historyId = qtext(up, "cashbox_history_id");
    auto shift = c.store.shifts.constFind(boxId);
    if (!historyId.isEmpty() && shift != c.store.shifts.constEnd() && shift->historyId == historyId &&
        shift->actionType == QLatin1String("close")) {
        errors.push_back(validateError(kShiftClosed, QStringLiteral("The cash box shift is closed")));
        verdict["Errors"] = errors;
        verdict["type"] = "fail";
        return verdict;
    }
    if (auto refusal = c.faults.takeOrderRefusal(up)) {
        // A server that has changed the order answers with its own copy of it.
        const Json data = refusal->message == QLatin1String("order is updated in online") && refusal->data.is_null()
                              ? serverOrderFromUpload(up, c.store)
                              : refusal->data;
        errors.push_back(validateError(20000, refusal->message, data));
        verdict["Errors"] = errors;
        verdict["type"] = "fail";
        return verdict;
    }
    // A withdrawn copy gave its stock and balances back when it was deleted.
    if (registered && registered->value("deleted", Json(false)) != Json(true)) {
        restoreStock(c.store, *registered);
        c.store.moveShiftBalances(*registered, -1);
    }
    Json order = serverOrderFromUpload(up, c.store);
    // A sale fiscalised before it was kept (refused first, then sent again) keeps its fiscal log.
    order["epos_log_qty"] = c.store.eposLogCountOf(id);
    order["epos_logs"] = c.store.eposLogsOf(id);
    c.store.moveShiftBalances(order, 1);
    if (c.faults.takeMalformedOrder()) order["order_detail"]["shift_id"] = "malformed";
    const Json upItems = up.value("order_items", Json::array());
    moveStockOfLines(c.store, upItems, qtext(up, "shop_id"), isReturnType(up), 1);
    if (qtext(up, "order_type").compare(QLatin1String("sale"), Qt::CaseInsensitive) != 0) countReturnedOnParent(c.store, qtext(up, "parent_id"), upItems, 1);
    Json items = Json::array();
    for (const auto& it : upItems) {
        const double qty = numberOf(it, "measurement_value");
        items.push_back({{"measurement_value", qty},
                         {"product_barcode", it.value("barcode", Json(nullptr))},
                         {"product_id", it.value("product_id", Json(nullptr))},
                         {"product_name", it.value("name", Json(nullptr))},
                         {"product_sku", it.value("sku", Json(nullptr))},
                         {"returned_measurement_value", it.value("returned_measurement_value", Json(0))}});
    }
    // A debt on account becomes a client debt of the customer.
    if (up.contains("debt") && up["debt"].is_object() && !qtext(up, "customer_id").isEmpty()) {
        const Json& d = up["debt"];
        Json debt = Json::object();
        debt["id"] = d.value("id", Json(c.store.makeId("debt").toStdString()));
        debt["order_id"] = id.toStdString();
        debt["order_number"] = up.value("order_number", Json(nullptr));
        debt["external_id"] = c.store.nextDebtNumber().toStdString();
        debt["amount"] = d.value("amount", Json(0));
        debt["comment"] = d.value("comment", Json(nullptr));
        debt["repayment_date"] = d.value("repayment_date", Json(nullptr));
        debt["created_by"] = c.store.debtSellerOf(up.value("user_id", Json(nullptr)));
        // The upload's UTC time, answered as a UTC instant.
        const QString created = qtext(up, "created_at");
        debt["created_at"] = created.isEmpty() ? Json(nullptr) : Json((QString(created).replace(QLatin1Char(' '), QLatin1Char('T')) + QStringLiteral(".000Z")).toStdString());
        debt["status"] = "unpaid";
        debt["customer"] = c.store.debtCustomerOf(up["customer_id"]);
        debt["paid_amount"] = 0;
        debt["shop"] = order["order_detail"]["shop"];
        debt["updated_at"] = DemoStore::nowText().toStdString();
        debt["transactions"] = Json::array();
        c.store.debts.push_back(debt);
        for (auto& cu : c.store.customers) {
            if (cu["id"] == up["customer_id"] && debt["amount"].is_number()) {
                cu["debt_amount"] = (cu["debt_amount"].is_number() ? cu["debt_amount"].get<double>() : 0) + debt["amount"].get<double>();
                cu["last_update_date"] = DemoStore::nowText().toStdString();
            }
        }
    }
    verdict["Errors"] = errors;
    verdict["items"] = items;
    verdict["message"] = "created";
    verdict["order_payments"] = order["order_detail"]["order_payments"];
    verdict["type"] = "success";
    if (registered) {
        *registered = std::move(order);
    } else {
        c.store.orders.push_back(std::move(order));
    }
    // One copy an order, as the service keeps it: the paid order replaces the unpaid one its QR
    // payment registered.
    auto held = std::find_if(c.store.uploadedOrders.begin(), c.store.uploadedOrders.end(),
                             [&id](const Json& o) { return qtext(o, "order_id") == id; });
    if (held != c.store.uploadedOrders.end()) {
        *held = up;
    } else {
        c.store.uploadedOrders.push_back(up);
    }
    return verdict;
}

// The sequence behind the highest order number with this prefix: the till writes sequence s as
// the prefix and s + 1000000001 (s + 1 from 1000000000 on).
qint64 lastOrderSequence(const DemoStore& store, const QString& prefix) {
    qint64 last = 0;
    for (const auto& o : store.orders) {
        const QString number = qtext(o, "order_number");
        if (!number.startsWith(prefix)) continue;
        bool ok = false;
        const qint64 digits = number.mid(prefix.size()).toLongLong(&ok);
        if (!ok || digits <= 0) continue;
        last = std::max(last, digits > 1000000000 && digits <= 1999999999 ? digits - 1000000001 : digits - 1);
    }
    return last;
}

bool newerThan(const Json& item, const char* key, const QString& cursor) {
    return cursor.isEmpty() || qtext(item, key) > cursor;
}

}  // namespace

void addOrdersRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/order-offline"), [&c](DemoRequest& req) {
        const Json body = req.json();
        if (!body.is_object() || !body.contains("orders") || !body["orders"].is_array()) {
            return DemoResponse::validation(QStringLiteral("Validation failed"), {{"orders", "required"}});
        }
        Json verdicts = Json::array();
        for (const auto& up : body["orders"]) verdicts.push_back(acceptOrder(c, up.is_object() ? up : Json::object()));
        Json answer = Json::object();
        answer["correlation_id"] = nullptr;
        answer["data"] = {{"orders", verdicts}};
        answer["error"] = nullptr;
        answer["message"] = "success";
        answer["session_id"] = nullptr;
        answer["status_code"] = 200;
        DemoResponse response = DemoResponse::json(answer);
        response.delay = c.faults.takeUploadDelay(QStringLiteral("orders"));
        return response;
    });

    // Edit and deletion: accepted with a correlation id, done and confirmed on the websocket.
    r.authed(QStringLiteral("PUT"), QStringLiteral("/v2/order/{id}"), [&c](DemoRequest& req) {
        c.store.countUpload("order_edits", req.params.value(QStringLiteral("id")));
        Json* order = findOrder(c.store, req.params.value(QStringLiteral("id")));
        if (!order) return DemoResponse::notFound(QStringLiteral("Order"));
        const Json body = req.json();
        if (!body.is_object()) return DemoResponse::error(400, QStringLiteral("The body must be a JSON object"));
        Json& detail = (*order)["order_detail"];
        for (const char* key : {"customer_id", "comment", "user_id", "cashbox_id", "with_cashback"}) {
            if (body.contains(key)) detail[key] = body[key];
        }
        if (body.contains("customer_id")) detail["customer"] = serverCustomer(qtext(body, "customer_id"), c.store);
        if (body.contains("order_payments") && body["order_payments"].is_array()) {
            c.store.moveShiftBalances(*order, -1);
            detail["order_payments"] = serverPayments(body["order_payments"], qtext(*order, "id"), c.store);
            c.store.moveShiftBalances(*order, 1);
        }
        // One seller for every line, as the desk sends it; an empty id leaves the lines unsold by anyone.
        if (body.contains("sellers") && body["sellers"].is_array() && detail.contains("order_items")) {
            const Json& first = body["sellers"].empty() ? Json() : body["sellers"][0];
            const QString seller = first.is_string() ? QString::fromStdString(first.get<std::string>()) : QString();
            for (auto& item : detail["order_items"]) {
                item["sellers"] = seller.isEmpty() ? Json::array()
                                                   : Json::array({{{"id", nullptr}, {"seller_id", seller.toStdString()}, {"seller", nullptr}}});
            }
        }
        if (body.contains("created_at") && body["created_at"].is_string()) {
            (*order)["created_at"] = body["created_at"];
            detail["created_at"] = body["created_at"];
        }
        if (body.contains("sold_at")) (*order)["sold_at"] = body["sold_at"];
        detail["version_number"] = detail.value("version_number", 1) + 1;
        (*order)["updated_at"] = DemoStore::nowText().toStdString();
        const QString cid = newCorrelationId();
        const auto late = c.faults.takeUploadDelay(QStringLiteral("order_edits"));
        // A held-back answer holds back its websocket confirmation too.
        c.ws.pushLater(req.userId, WsHub::frame(200, *order, nullptr, cid), std::max(late, std::chrono::milliseconds(60)));
        DemoResponse response = DemoResponse::message(cid);
        response.delay = late;
        return response;
    });
    r.authed(QStringLiteral("DELETE"), QStringLiteral("/v2/order/{id}"), [&c](DemoRequest& req) {
        Json* order = findOrder(c.store, req.params.value(QStringLiteral("id")));
        if (!order) return DemoResponse::notFound(QStringLiteral("Order"));
        const QString cid = newCorrelationId();
        if ((*order)["deleted"] == true) {
            c.ws.pushLater(req.userId, WsHub::frame(409, nullptr, {{"message", "The order is already deleted"}}, cid));
            return DemoResponse::message(cid);
        }
        (*order)["deleted"] = true;
        (*order)["updated_at"] = DemoStore::nowText().toStdString();
        // A deleted order's unpaid QR invoices are withdrawn with it: they can no longer be paid.
        c.store.withdrawInvoicesOf(qtext(*order, "id"));
        restoreStock(c.store, *order);
        c.store.moveShiftBalances(*order, -1);
        if (qtext(*order, "order_type").compare(QLatin1String("sale"), Qt::CaseInsensitive) != 0) {
            countReturnedOnParent(c.store, qtext(*order, "parent_id"), (*order)["order_detail"]["order_items"], -1);
        }
        c.ws.pushLater(req.userId, WsHub::frame(200, {{"order_id", (*order)["id"]}, {"deleted", true}}, nullptr, cid));
        return DemoResponse::message(cid);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/order-precheck/{id}"), [&c](DemoRequest& req) { return precheckOrder(c, req); });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v3/order-search"), [&c](DemoRequest& req) {
        const QString start = req.queryValue(QStringLiteral("start_date"));
        const QString end = req.queryValue(QStringLiteral("end_date"));
        const QString after = req.queryValue(QStringLiteral("last_update"));
        const bool withDeleted = req.queryValue(QStringLiteral("with_deleted")) == QLatin1String("true");
        QList<const Json*> selected;
        for (const auto& o : c.store.orders) {
            const QString day = dayOf(o);
            if (!start.isEmpty() && day < start) continue;
            if (!end.isEmpty() && day > end) continue;
            if (!newerThan(o, "updated_at", after)) continue;
            if (!withDeleted && o["deleted"] == true) continue;
            selected.push_back(&o);
        }
        const Json page = listPage(selected, req.queryInt(QStringLiteral("page"), 1), req.queryInt(QStringLiteral("limit"), 100));
        Json groups = Json::array();
        for (const auto& o : page) {
            const std::string day = dayOf(o).toStdString();
            if (groups.empty() || groups.back()["date"] != day) groups.push_back({{"date", day}, {"orders", Json::array()}});
            groups.back()["orders"].push_back(o);
        }
        return DemoResponse::json({{"count", selected.size()}, {"orders_sorted_by_date_list", groups}});
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/order-by-date-with-items/cache"), [&c](DemoRequest& req) {
        const QString cid = newCorrelationId();
        const QString unionId = newCorrelationId();
        const qsizetype total = c.store.orders.size();
        Json data = {{"current_records", total}, {"order_cache", chunkList(c, "orders", total, unionId)}, {"total_records", total}, {"union_id", unionId.toStdString()}};
        c.ws.pushLater(req.userId, WsHub::frame(200, data, nullptr, cid), c.options.cacheAnswerDelay);
        return DemoResponse::message(cid);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/order-number-prefix/{id}"), [&c](DemoRequest& req) {
        const QString device = req.params.value(QStringLiteral("id"));
        // One prefix per device: letters from its number, so two desks never share numbers.
        const qint64 n = device.toLongLong();
        const QString prefix = QStringLiteral("D%1-").arg(n > 0 ? n : qHash(device) % 1000);
        // The last sequence the device numbered an order with, so a till whose settings were
        // wiped (another user signed in) numbers on rather than from the start again.
        const qint64 sequence = lastOrderSequence(c.store, prefix);
        return DemoResponse::json({{"company_id", c.store.companyId.toStdString()}, {"mac_address", device.toStdString()}, {"prefix", prefix.toStdString()}, {"sequence", sequence}});
    });
}

// Chunk files of the cache bootstraps: orders as a JSON array of records, products and
// customers as an object holding the array under "products" / "customers".
void addChunkRoutes(Router& r, DemoContext& c) {
    r.open(QStringLiteral("GET"), QStringLiteral("/cache/{kind}/{n}"), [&c](DemoRequest& req) {
        const QString kind = req.params.value(QStringLiteral("kind"));
        const int n = req.params.value(QStringLiteral("n")).toInt();
        const QList<Json>* source = kind == QLatin1String("orders")      ? &c.store.orders
                                    : kind == QLatin1String("products")  ? &c.store.products
                                    : kind == QLatin1String("customers") ? &c.store.customers
                                                                         : nullptr;
        const int size = kind == QLatin1String("customers") ? 500 : kCacheChunkSize;
        if (!source || n < 1 || qsizetype(n - 1) * size >= std::max<qsizetype>(source->size(), 1)) {
            return DemoResponse::notFound(QStringLiteral("Chunk"));
        }
        // Written from the rows as they stand, not from a copy of them.
        DemoResponse out;
        out.body = listPageText(*source, n, size);
        if (kind != QLatin1String("orders")) out.body = "{\"" + kind.toUtf8() + "\":" + out.body + '}';
        return out;
    });
}

}  // namespace tovix::demo
