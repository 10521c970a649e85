// Cash boxes, the shift status, opening and closing a shift, joining or leaving it, and the
// change of the user's cash box. Shift actions are accepted over HTTP with a correlation id and
// confirmed on the websocket.

#include "routes/routes.h"

#include "tovix_client/cashbox/cashbox_records.h"

namespace tovix::demo {

namespace {

// Returns a pointer into the store's own list, or null for an unknown id. The pointer holds only
// until that list changes; the handlers below use it just to test that the box exists.
const Json* findBox(const DemoStore& store, const QString& id) {
    for (const auto& b : store.cashBoxes) {
        if (qtext(b, "id") == id) return &b;
    }
    return nullptr;
}

// Builds the shift record for both the status answer and the websocket confirmation, so a client
// reads the same shape in either place.
Json historyJson(const DemoStore& store, const QString& boxId, const DemoShift& shift) {
    api::cashbox::HistoryDto h;
    h.id = shift.historyId;
    h.cashboxId = boxId;
    h.companyId = store.companyId;
    h.userId = shift.userId;
    h.actionType = shift.actionType;
    h.comment = QString();
    h.createdAt = shift.createdAt;
    Json j = h.toJson();
    // The balances are already stored as JSON, so they are added after the conversion as they are.
    j["amount"] = shift.balances;
    return j;
}

// The error part of a websocket frame; the calls below pass it with null in the place of the data.
Json refusal(const char* message) {
    return Json{{"message", message}};
}

}  // namespace

// The store keeps one shift record per cash box, under the box id, and opening or closing
// overwrites it. Malformed requests and unknown boxes are refused in the HTTP answer itself. Later
// outcomes, such as a shift already open, go to the user as a websocket frame, and the HTTP answer
// holds just the correlation id that frame will carry. A client therefore has to wait for the
// frame to know whether its action worked.
void addCashboxRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/cash-box"), [&c](DemoRequest& req) {
        const QString shop = req.queryValue(QStringLiteral("shop_id"));
        Json list = Json::array();
        for (const auto& b : c.store.cashBoxes) {
            // Without a shop_id the whole list is returned. The count below is that of the
            // filtered list.
            if (shop.isEmpty() || qtext(b, "shop_id") == shop) list.push_back(b);
        }
        Json body = Json::object();
        body["cash_boxes"] = list;
        body["count"] = list.size();
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/cashbox-current-status"), [&c](DemoRequest& req) {
        const QString boxId = req.queryValue(QStringLiteral("cashbox_id"));
        // An empty id is not refused here; it goes on to the shift look-up like any other.
        if (!boxId.isEmpty() && !findBox(c.store, boxId)) return DemoResponse::notFound(QStringLiteral("Cash box"));
        Json body = Json::object();
        auto it = c.store.shifts.constFind(boxId);
        // A box without a shift record answers with a single zero balance in UZS and no "history"
        // key, so the key's absence tells this case from the one below.
        if (it == c.store.shifts.constEnd()) {
            api::cashbox::BalancesDto zero;
            zero.currencyId = QStringLiteral("UZS");
            zero.currencyName = QStringLiteral("UZS");
            zero.cashAmount = Number(0);
            zero.cashlessAmount = Number(0);
            zero.frozenAmount = Number(0);
            zero.frozenCashAmount = Number(0);
            zero.frozenCashlessAmount = Number(0);
            body["balances"] = Json::array({zero.toJson()});
            return DemoResponse::json(body);
        }
        // A closed shift keeps its record, so this also serves a box closed earlier; the action
        // type in the history then says "close".
        body["balances"] = it->balances;
        body["history"] = historyJson(c.store, boxId, *it);
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/cashbox-history"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString action = qtext(body, "action_type");
        const QString boxId = qtext(body, "cashbox_id");
        if (action.isEmpty() || boxId.isEmpty()) {
            Json fields = Json::object();
            if (action.isEmpty()) fields["action_type"] = "required";
            if (boxId.isEmpty()) fields["cashbox_id"] = "required";
            return DemoResponse::validation(QStringLiteral("Validation failed"), fields);
        }
        if (!findBox(c.store, boxId)) return DemoResponse::notFound(QStringLiteral("Cash box"));
        if (action == QLatin1String("open")) {
            // Checked before anything is stored and refused over HTTP: -1 is turned away and 0
            // passes. An amount that is missing or not a number passes too and is stored as 0
            // further down.
            for (const auto& a : body.value("amount", Json::array())) {
                if (a.contains("amount") && a["amount"].is_number() && a["amount"].get<double>() < 0) {
                    return DemoResponse::validation(QStringLiteral("The opening amount cannot be below 0"), {{"amount", "min:0"}});
                }
            }
        }
        // Made before the outcome is known, because each branch below sends it and the HTTP answer
        // returns it. That answer looks the same for an accepted action and a refused one.
        const QString cid = newCorrelationId();
        // The index operator adds a default record for a box that has none, so the code below can
        // fill it through the reference.
        DemoShift& shift = c.store.shifts[boxId];
        const bool open = shift.actionType == QLatin1String("open");
        // For an open shift "open" gets 409 and "close" is accepted; for a shift that is not open
        // it is the other way round. Any other word matches neither of the first two tests and
        // gets 400 from the third.
        if (action == QLatin1String("open") && open) {
            c.ws.pushLater(req.userId, WsHub::frame(409, nullptr, refusal("The cash box shift is already open"), cid));
        } else if (action == QLatin1String("close") && !open) {
            c.ws.pushLater(req.userId, WsHub::frame(409, nullptr, refusal("The cash box shift is not open"), cid));
        } else if (action != QLatin1String("open") && action != QLatin1String("close")) {
            c.ws.pushLater(req.userId, WsHub::frame(400, nullptr, refusal("Unknown action"), cid));
        } else {
            // Opening and closing each put a new id in place of the old one. The device list is
            // looked up by this id, so the id from the opening no longer finds the shift once it
            // is closed.
            shift.historyId = c.store.makeId("cashbox-history");
            // Shifts are numbered in the order they are opened: with three numbers given out, the
            // next opening gets 4. The size is read before the insertion, and closing takes no
            // number.
            if (action == QLatin1String("open")) c.store.shiftNumbers.insert(shift.historyId, c.store.shiftNumbers.size() + 1);
            shift.actionType = action;
            shift.userId = req.userId;
            shift.createdAt = DemoStore::nowText();
            // Both actions empty the device list, so a desk has to join after the shift is opened.
            shift.devices = Json::array();
            // The balances are rebuilt from the request and not added to the earlier ones. One
            // amount of 50000 in UZS gives one balance with 50000 in cash and 0 elsewhere; a
            // request without amounts leaves an empty list.
            shift.balances = Json::array();
            for (const auto& a : body.value("amount", Json::array())) {
                api::cashbox::BalancesDto b;
                b.currencyId = qtext(a, "currency_id");
                b.currencyName = b.currencyId;
                b.cashAmount = a.contains("amount") && a["amount"].is_number() ? Number(a["amount"].get<double>()) : Number(0);
                b.cashlessAmount = Number(0);
                b.frozenAmount = Number(0);
                b.frozenCashAmount = Number(0);
                b.frozenCashlessAmount = Number(0);
                shift.balances.push_back(b.toJson());
            }
            // The frame is built after the fields are set, so it shows the new state of the shift.
            c.ws.pushLater(req.userId, WsHub::frame(200, historyJson(c.store, boxId, shift), nullptr, cid));
        }
        return DemoResponse::message(cid);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/cashbox-history-device"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString boxId = qtext(body, "cashbox_id");
        if (boxId.isEmpty()) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"cashbox_id", "required"}});
        if (!findBox(c.store, boxId)) return DemoResponse::notFound(QStringLiteral("Cash box"));
        // True means the device leaves the shift; a request without the field joins it.
        const bool leave = body.value("is_closable", false) == true;
        const QString cid = newCorrelationId();
        auto it = c.store.shifts.find(boxId);
        // Looks up with find and not with the index operator, so asking about a box without a
        // shift adds no record for it.
        if (it == c.store.shifts.end() || it->actionType != QLatin1String("open")) {
            c.ws.pushLater(req.userId, WsHub::frame(409, nullptr, refusal("The cash box shift is not open"), cid));
            return DemoResponse::message(cid);
        }
        const QString deviceName = qtext(body, "device_name");
        // The device is the one the caller's token was issued for, under the number the sign-in
        // gave it, so the desk finds itself among the shift's devices.
        const qint64 device = req.deviceNumber;
        // With a device number the entries are compared by device alone, so device 3 matches its
        // entry even if another user made it. A token without a device number falls back to the
        // user id. The default of 0 for a missing device_id cannot equal a number above 0.
        auto sameDevice = [&](const Json& d) {
            return device > 0 ? d.value("device_id", Json(0)) == Json(device) : qtext(d, "user_id") == req.userId;
        };
        // A device sells in one shift at a time: joining one leaves any other.
        for (auto& shift : c.store.shifts) {
            // Compares addresses to pick out the one shift being left. On joining nothing is
            // skipped, so the joined shift is filtered as well, and a device that joins twice has
            // its old entry replaced instead of standing there double.
            if (leave && &shift != &*it) continue;
            Json kept = Json::array();
            for (const auto& d : shift.devices) {
                if (!sameDevice(d)) kept.push_back(d);
            }
            shift.devices = kept;
        }
        if (!leave) {
            Json d = Json::object();
            d["id"] = c.store.makeId("history-device").toStdString();
            d["is_closable"] = false;
            d["skip_closable_validation"] = false;
            // Without a device number the next one is drawn from the counter the sign-in uses, so
            // the two sources do not hand out the same number.
            d["device_id"] = device > 0 ? device : ++c.store.deviceCounter;
            d["device_name"] = deviceName.isEmpty() ? Json(nullptr) : Json(deviceName.toStdString());
            d["created_at"] = DemoStore::nowText().toStdString();
            d["updated_at"] = d["created_at"];
            // Kept for the comparison by user above; the device list route takes it out before
            // answering.
            d["user_id"] = req.userId.toStdString();
            it->devices.push_back(d);
        }
        // The iterator is still valid here: the steps above changed the contents of shift records
        // but added and removed none.
        Json data = Json::object();
        data["history_id"] = it->historyId.toStdString();
        data["cashbox_id"] = boxId.toStdString();
        data["joined"] = !leave;
        c.ws.pushLater(req.userId, WsHub::frame(200, data, nullptr, cid));
        return DemoResponse::message(cid);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/cashbox-history/{id}/device"), [&c](DemoRequest& req) {
        const QString historyId = req.params.value(QStringLiteral("id"));
        // Shifts are stored by cash box, so a history id has to be searched for. It finds a box's
        // latest record, not the earlier ones.
        for (const auto& shift : c.store.shifts) {
            if (shift.historyId != historyId) continue;
            Json list = Json::array();
            // Taken by value on purpose: erasing user_id from a reference would remove it from the
            // stored shift, and joining or leaving without a device number needs it there.
            for (Json d : shift.devices) {
                d.erase("user_id");
                list.push_back(d);
            }
            return DemoResponse::json(list);
        }
        return DemoResponse::notFound(QStringLiteral("Cash box history"));
    });

    r.authed(QStringLiteral("PUT"), QStringLiteral("/v1/change-cashbox/{id}"), [&c](DemoRequest& req) {
        const QString boxId = req.params.value(QStringLiteral("id"));
        if (!findBox(c.store, boxId)) return DemoResponse::notFound(QStringLiteral("Cash box"));
        // The choice is kept in the user's own record. No shift is opened or joined by it; that
        // takes the two POST routes above.
        if (DemoUser* u = c.store.userById(req.userId)) u->record["current_cashbox_id"] = boxId.toStdString();
        // The desk takes the message as the correlation id of the confirmation that follows.
        const QString cid = newCorrelationId();
        Json data = Json::object();
        data["cashbox_id"] = boxId.toStdString();
        data["user_id"] = req.userId.toStdString();
        c.ws.pushLater(req.userId, WsHub::frame(200, data, nullptr, cid));
        return DemoResponse::message(cid);
    });
}

}  // namespace tovix::demo
