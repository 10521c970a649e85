// JSON shapes of the orders and products areas, built in one place so that they can later be
// written through the orders and products areas' own records.

#include "store/order_shapes.h"

#include "store/demo_store.h"

#include <QTimeZone>

namespace tovix::demo {

namespace {

// Reads a string member without throwing. A missing key, a null, a number or a value that is not
// an object at all gives an empty QString, so callers need only one isEmpty() test for "absent"
// and "not text".
QString text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The fallback stands in for a missing key only: a key present with null gives null back. With
// {"paid_amount": null} and a fallback of 0 the result is null, which is why sums below test
// is_number() before adding. The value returned is a copy, so a large array costs a deep one.
Json valueOr(const Json& j, const char* key, Json fallback = nullptr) {
    auto it = j.find(key);
    return it == j.end() ? fallback : *it;
}

// No record has an empty id: an order without a customer or a cash box costs no walk of the list.
const Json* byId(const QList<Json>& list, const QString& id) {
    if (id.isEmpty()) return nullptr;
    // Walks the list in order and returns the first match. The pointer leads into the list itself,
    // so it holds only while the list is neither changed nor destroyed.
    for (const auto& j : list) {
        if (text(j, "id") == id) return &j;
    }
    return nullptr;
}

// The copy of the sold product that the server puts on each order line, from the catalogue; null
// for a product the catalogue does not hold (the till keeps nothing then to return it by). Found
// through the catalogue's index: a shop's history has hundreds of thousands of lines.
Json lineProductOf(const QString& productId, const DemoStore& store) {
    // The index gives the product's position in the products list, not the product itself.
    const auto at = store.productIndex.constFind(productId);
    // The position is checked against the list's bounds as well, so an entry outside the list
    // counts as an unknown product instead of being read.
    if (at == store.productIndex.constEnd() || *at < 0 || *at >= store.products.size()) return nullptr;
    const Json* p = &store.products[*at];
    Json out = Json::object();
    // Each of these keys is written even when the catalogue product lacks it, then as null, so the
    // set of keys on an order line does not depend on the product.
    for (const char* key : {"id", "name", "base_name", "barcode", "sku", "brand_name", "category_id", "brand_id", "main_image_url",
                            "retail_price", "supply_price", "measurement_unit", "product_type_id", "shop_measurement_values",
                            "set_products", "free_price", "is_marked", "custom_fields"}) {
        out[key] = valueOr(*p, key);
    }
    const Json categories = valueOr(*p, "categories", Json::array());
    // The line shows one category name, that of the first category in the list. An empty list, or
    // a value that is no array, gives null.
    out["category_name"] = categories.is_array() && !categories.empty() ? valueOr(categories[0], "name") : Json(nullptr);
    Json prices = Json::array();
    // The loop runs over a copy that lives until the loop ends. A null "shop_prices" is walked as
    // an empty list, so the result is then an empty array rather than null.
    for (const auto& sp : valueOr(*p, "shop_prices", Json::array())) {
        Json price = Json::object();
        // Only the shop id and the seven price figures go on the line; the row's currency prices
        // and promotions stay in the catalogue.
        for (const char* key : {"shop_id", "retail_price", "supply_price", "wholesale_price", "min_price", "max_price", "min_supply_price",
                                "max_supply_price"}) {
            price[key] = valueOr(sp, key);
        }
        prices.push_back(price);
    }
    out["shop_prices"] = prices;
    return out;
}

}  // namespace

// The result is an array in every case: input that is not a list gives an empty one, so the
// order's payments can be walked without a test. The payments keep the order in which they were
// sent.
Json serverPayments(const Json& list, const QString& orderId, const DemoStore& store) {
    Json payments = Json::array();
    if (!list.is_array()) return payments;
    for (const auto& p : list) {
        Json pay = Json::object();
        // A payment sent without an id gets one from the order id and its place in the list. The
        // size is read before the push, so the second payment of order A becomes "A-pay-2". The
        // same upload therefore yields the same ids each time.
        pay["id"] = valueOr(p, "id", QStringLiteral("%1-pay-%2").arg(orderId).arg(payments.size() + 1).toStdString());
        pay["company_payment_type_id"] = valueOr(p, "company_payment_type_id");
        // The payment type's id stays on the payment as sent even when the store has no such type;
        // only the nested record is then null.
        const Json* type = byId(store.paymentTypes, text(p, "company_payment_type_id"));
        // byId matched this record on its "id", so the key is there, as operator[] on a constant
        // JSON object requires.
        pay["company_payment_type"] = type ? store.companyPaymentTypeOf((*type)["id"]) : Json(nullptr);
        pay["paid_amount"] = valueOr(p, "paid_amount", 0);
        pay["returned_amount"] = valueOr(p, "returned_amount", 0);
        pay["gift_card_id"] = nullptr;
        pay["is_certificate"] = false;
        pay["is_voucher"] = false;
        payments.push_back(pay);
    }
    return payments;
}

// An empty id and an unknown one both give null, because byId returns no record for either. The
// result is a shortened copy, so later changes to the customer do not reach orders built before
// them.
Json serverCustomer(const QString& customerId, const DemoStore& store) {
    const Json* customer = byId(store.customers, customerId);
    if (!customer) return nullptr;
    // These reads use operator[] on a constant object, which needs the key to exist. A customer
    // record must therefore carry the names, the phone numbers and the balance, if only as null.
    return Json{{"name", (text(*customer, "first_name") + QLatin1Char(' ') + text(*customer, "last_name")).toStdString()},
                {"first_name", (*customer)["first_name"]},
                {"last_name", (*customer)["last_name"]},
                {"customer_type", "individual"},
                {"phone_numbers", (*customer)["phone_numbers"]},
                {"balance", (*customer)["balance"]}};
}

// "yyyy-MM-dd HH:mm:ss" at the start of `text` as a UTC instant, read digit by digit: a seeded
// history makes hundreds of thousands of these, and a format parse goes through the local zone.
static std::optional<QDateTime> utcOfText(const std::string& text) {
    // "2024-01-15 10:00:00" has exactly 19 characters. Whatever follows them is ignored, so a text
    // with fractions of a second reads as the whole second.
    if (text.size() < 19) return std::nullopt;
    int fields[6] = {};
    // The three tables go together by index: field f starts at starts[f], is widths[f] digits long
    // and is followed by separators[f]. The hour, for instance, is the two digits from position
    // 11, followed by a colon. The last field has no separator to check.
    const int starts[6] = {0, 5, 8, 11, 14, 17};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    const char separators[6] = {'-', '-', ' ', ':', ':', '\0'};
    for (int f = 0; f < 6; ++f) {
        for (int i = starts[f]; i < starts[f] + widths[f]; ++i) {
            // A sign, a space or a letter inside a field rejects the whole text, so no half-read
            // time comes out.
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            // "15" builds up as 0 * 10 + 1 = 1, then 1 * 10 + 5 = 15. With at most four digits a
            // field cannot overflow an int.
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
        // The separator must match exactly: a text with "T" between date and time is refused here,
        // since position 10 has to be a space.
        if (separators[f] != '\0' && text[starts[f] + widths[f]] != separators[f]) return std::nullopt;
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    // Digits in the right places may still name no real time, such as February 30 or hour 25; Qt's
    // own checks turn these away.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

// A UTC time of the upload ("yyyy-MM-dd HH:mm:ss") on the company's clock ("time_zone_gmt");
// what does not read stays as sent.
static Json shopTimeOf(const Json& upload, const char* key, const DemoStore& store) {
    // A missing key gives null here, which the next line hands back, so an upload without the time
    // yields a null time.
    const Json value = valueOr(upload, key);
    if (!value.is_string()) return value;
    const auto utc = utcOfText(value.get<std::string>());
    if (!utc) return value;
    return store.shopTimeText(*utc).toStdString();
}

// Works from the inside out. The uploaded lines become order items while their quantities, returns
// and discounts are summed; the sums, payments, customer and shift go into the detail; the order
// record then takes the detail in. Values the upload leaves out get a default, so the record's
// keys stay the same for each upload.
Json serverOrderFromUpload(const Json& upload, const DemoStore& store) {
    const QString orderId = text(upload, "order_id");
    // The cash box, shop and user may each be unknown to the store. The pointers are then null,
    // and every use below has a null branch, so the order is still built.
    const Json* box = byId(store.cashBoxes, text(upload, "cashbox_id"));
    const Json* shop = byId(store.shops, text(upload, "shop_id"));
    const DemoUser* user = store.userById(text(upload, "user_id"));

    Json items = Json::array();
    double discount = 0;
    double quantity = 0;
    double returned = 0;
    int seq = 0;
    // A missing or null "order_items" is walked as an empty list and gives an order without lines
    // and with zero sums.
    for (const auto& it : valueOr(upload, "order_items", Json::array())) {
        Json item = Json::object();
        item["id"] = valueOr(it, "id");
        item["sellers"] = valueOr(it, "sellers", Json::array());
        // The product is looked up at the time the order is built, so the copy shows the catalogue
        // as it is then. The line's own name, sku, barcode and prices below come from the upload
        // and may differ from it.
        item["product"] = lineProductOf(text(it, "product_id"), store);
        item["product_id"] = valueOr(it, "product_id");
        item["product_type_id"] = valueOr(it, "product_type_id");
        item["product_variant_id"] = nullptr;
        item["name"] = valueOr(it, "name");
        item["sku"] = valueOr(it, "sku");
        item["barcode"] = valueOr(it, "barcode");
        item["retail_price"] = valueOr(it, "retail_price", 0);
        item["supply_price"] = 0;
        item["total_price"] = valueOr(it, "total_price", 0);
        item["price"] = valueOr(it, "price", 0);
        item["sale_price"] = valueOr(it, "sale_price", 0);
        item["rounding_price"] = 0;
        item["discount_value"] = valueOr(it, "discount_value", 0);
        item["discount_unit"] = valueOr(it, "discount_unit", "PERCENTAGE");
        item["discount_amount"] = 0;
        item["discount_percent"] = valueOr(it, "discount_percent", 0);
        item["measurement_value"] = valueOr(it, "measurement_value", 0);
        item["returned_measurement_value"] = valueOr(it, "returned_measurement_value", 0);
        item["measurement_type"] = nullptr;
        // Lines are numbered from 1 in the order they were uploaded.
        item["sequence_number"] = ++seq;
        item["is_returned"] = valueOr(it, "is_returned", false);
        item["has_manual_discount"] = valueOr(it, "has_manual_discount", false);
        item["promo_id"] = nullptr;
        item["promo_ids"] = Json::array();
        item["used_wholesale_price"] = valueOr(it, "used_wholesale_price", false);
        item["return_days_with_discount"] = nullptr;
        item["free_price"] = valueOr(it, "free_price", false);
        item["marking_codes"] = valueOr(it, "marking_codes", Json::array());
        item["marking_code_infos"] = Json::array();
        // The value may have been sent as null or as text, on which get<double>() would throw;
        // such a line adds nothing to the sum. Lines of 2 and 0.5 give a quantity of 2.5.
        if (item["measurement_value"].is_number()) quantity += item["measurement_value"].get<double>();
        if (item["returned_measurement_value"].is_number()) returned += item["returned_measurement_value"].get<double>();
        if (it.contains("discount_value") && it["discount_value"].is_number()) discount += it["discount_value"].get<double>();
        items.push_back(item);
    }
    const Json payments = serverPayments(valueOr(upload, "order_payments", Json::array()), orderId, store);

    Json detail = Json::object();
    // The detail's id is derived from the order's, so order A has the detail "A-detail" however
    // often it is built.
    detail["id"] = (orderId + QStringLiteral("-detail")).toStdString();
    detail["order_id"] = orderId.toStdString();
    // The id is kept as sent even when the store does not know the customer; only the "customer"
    // object below is then null.
    detail["customer_id"] = valueOr(upload, "customer_id");
    detail["customer"] = serverCustomer(text(upload, "customer_id"), store);
    detail["user_id"] = valueOr(upload, "user_id");
    // The cashier's copy with the name the order's pages show.
    detail["user"] = user ? Json{{"id", user->id.toStdString()},
                                 {"name", (text(user->record, "first_name") + QLatin1Char(' ') + text(user->record, "last_name")).trimmed().toStdString()},
                                 {"first_name", user->record["first_name"]},
                                 {"last_name", user->record["last_name"]},
                                 {"phone_number", user->record.value("phone_number", Json(nullptr))}}
                          : Json(nullptr);
    detail["cashbox_name"] = box ? (*box)["name"] : Json(nullptr);
    detail["cashbox_id"] = valueOr(upload, "cashbox_id");
    // An order sent without its shift (one made while the till knew none) is booked on the shift
    // open on its cash box.
    QString historyId = text(upload, "cashbox_history_id");
    // The shift named by the upload wins; the cash box's current one is used only when none was
    // sent.
    if (historyId.isEmpty()) {
        // Shifts are kept by cash box id. An entry whose last action is not "open" is passed over,
        // so the order is not booked on a closed shift.
        const auto open = store.shifts.constFind(text(upload, "cashbox_id"));
        if (open != store.shifts.cend() && open->actionType == QLatin1String("open")) historyId = open->historyId;
    }
    // When neither the upload nor the cash box gives a shift, the uploaded value itself is passed
    // on, with null for a missing key.
    detail["cashbox_history_id"] = historyId.isEmpty() ? valueOr(upload, "cashbox_history_id") : Json(historyId.toStdString());
    detail["cheque_id"] = box ? (*box)["cheque_id"] : Json(nullptr);
    // Uses the id settled above, so it has to come after the fallback to the open shift: otherwise
    // an order sent without a shift would get no shift number. An unknown id gives null.
    const auto shift = store.shiftNumbers.constFind(historyId);
    detail["shift_id"] = shift != store.shiftNumbers.cend() ? Json(*shift) : Json(nullptr);
    detail["shop_id"] = valueOr(upload, "shop_id");
    detail["shop"] = shop ? Json{{"id", (*shop)["id"]}, {"name", (*shop)["name"]}} : Json(nullptr);
    detail["total_price"] = valueOr(upload, "total_price", 0);
    detail["discount_value"] = discount;
    detail["discount_unit"] = "PERCENTAGE";
    detail["has_discount"] = discount > 0;
    detail["total_products_measurement_value"] = quantity;
    detail["total_sets_measurement_value"] = 0;
    detail["total_services_measurement_value"] = 0;
    detail["total_returned_measurement_value"] = returned;
    detail["version_number"] = 1;
    detail["comment"] = valueOr(upload, "comment");
    // Both times are converted once and reused below, so the detail and the order cannot show
    // different ones.
    const Json createdAt = shopTimeOf(upload, "created_at", store);
    const Json soldAt = shopTimeOf(upload, "sold_at", store);
    detail["created_at"] = createdAt;
    // The items are moved, not copied, as an order may have many lines; the variable must not be
    // read after this.
    detail["order_items"] = std::move(items);
    detail["order_payments"] = payments;
    detail["with_cashback"] = valueOr(upload, "with_cashback", 0);
    detail["returned_cashback"] = 0;
    detail["loyalty_balance_income"] = 0;
    detail["loyalty_balance_outcome"] = 0;
    detail["loyalty_payment"] = 0;
    detail["not_loyalty_payment"] = 0;
    detail["gift_card_payment"] = 0;
    detail["is_authorized"] = true;
    detail["has_certificate"] = false;
    detail["has_voucher"] = false;
    detail["promo_codes"] = Json::array();
    detail["without_cashback"] = false;
    detail["user_has_auth_role"] = true;

    Json order = Json::object();
    order["id"] = orderId.toStdString();
    order["parent_id"] = valueOr(upload, "parent_id");
    order["company_id"] = store.companyId.toStdString();
    order["order_number"] = valueOr(upload, "order_number");
    order["order_status"] = "finished";
    // The detail is moved in as well, so anything the order needs from it must be set before this
    // line.
    order["order_detail"] = std::move(detail);
    order["order_type"] = valueOr(upload, "order_type", "sale");
    // The upload's times are UTC; the shown ones read on the company's clock, as the service
    // answers them.
    order["created_at"] = createdAt;
    // The text goes through as it was sent, next to the converted one, so the instant can be read
    // without knowing the company's time zone.
    order["created_at_utc"] = valueOr(upload, "created_at");
    order["future_time"] = valueOr(upload, "future_time");
    order["debt"] = valueOr(upload, "debt");
    order["parent_order_debt"] = nullptr;
    order["deleted"] = valueOr(upload, "deleted", false);
    order["webkassa_log_qty"] = 0;
    order["epos_log_qty"] = 0;
    // The order counts as finished when it was sold: this field and the three other sale times
    // below share one converted value.
    order["finished_at"] = soldAt;
    order["display_finished_at"] = soldAt;
    order["sold_at"] = soldAt;
    order["sold_at_utc"] = valueOr(upload, "sold_at");
    // This is the moment the record is built, not a time from the upload, so building the same
    // upload twice gives two different values here.
    order["updated_at"] = DemoStore::nowText().toStdString();
    order["display_sold_at"] = soldAt;
    order["park_status"] = valueOr(upload, "park_status");
    order["exchange_disabled"] = false;
    order["order_debt_payments"] = Json::array();
    order["epos_logs"] = Json::array();
    return order;
}

}  // namespace tovix::demo

namespace tovix::demo {

// Takes the first ten characters of "created_at" without checking them: "2024-01-15 10:00:00"
// gives "2024-01-15". A missing or non-text value gives an empty string. For orders built above
// this is the day on the company's clock, which near midnight can differ from the UTC day.
QString dayOf(const Json& order) {
    auto it = order.find("created_at");
    return it != order.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).left(10) : QString();
}

// The product's own parts from what the request names, by the ids it sends: its brand's name, the
// custom fields with their characteristics' names, the unit, the suppliers, the photos and the
// stock of each shop (the shops it names hold what it sends, the others nothing).
void ownPartsFromRequest(Json& p, const Json& request, const DemoStore& store) {
    // A request that does not mention the brand leaves it alone. One that sends null or an id the
    // store does not know clears both id and name, so the two cannot disagree.
    if (request.contains("brand_id")) {
        const Json* brand = request["brand_id"].is_string() ? byId(store.brands, text(request, "brand_id")) : nullptr;
        p["brand_id"] = brand ? (*brand)["id"] : Json(nullptr);
        p["brand_name"] = brand ? (*brand)["name"] : Json(nullptr);
    }
    if (request.contains("product_custom_fields") && request["product_custom_fields"].is_array()) {
        // The list sent replaces the product's whole list; nothing is merged with the fields it
        // had.
        Json fields = Json::array();
        for (const auto& f : request["product_custom_fields"]) {
            const Json* characteristic = byId(store.characteristics, text(f, "product_characteristic_id"));
            // A field is stored under its characteristic's id and names, so one whose
            // characteristic is unknown has nothing to be stored under and is dropped.
            if (!characteristic) continue;
            fields.push_back({{"custom_field_id", (*characteristic)["id"]},
                              {"custom_field_name", valueOr(*characteristic, "name")},
                              {"custom_field_system_name", valueOr(*characteristic, "system_name")},
                              {"custom_field_value", valueOr(f, "value")},
                              {"from_parent", false}});
        }
        p["custom_fields"] = fields;
    }
    // An empty or unknown unit id finds no record, and the product keeps the unit it has.
    if (const Json* unit = byId(store.units, text(request, "measurement_unit_id"))) p["measurement_unit"] = *unit;
    if (request.contains("supplier_ids")) {
        const Json ids = request["supplier_ids"].is_array() ? request["supplier_ids"] : Json::array();
        p["supplier_ids"] = ids;
        // The single supplier is the first of the list: ids [B, C] give B, and an empty list gives
        // null.
        p["supplier_id"] = ids.empty() ? Json(nullptr) : ids[0];
    }
    if (request.contains("images") && request["images"].is_array()) {
        p["images"] = request["images"];
        // Cleared first, so a set of photos with none marked as main leaves the product without a
        // main photo. If several are marked, the last one stands.
        p["main_image_url"] = nullptr;
        for (const auto& image : request["images"]) {
            if (image.value("is_main", false)) p["main_image_url"] = valueOr(image, "image_url");
        }
    }
    // Without shipments the stock rows stay as the caller left them; with them the rows are built
    // anew for all the store's shops.
    if (!request.contains("shipments") || !request["shipments"].is_array()) return;
    // The stock's retail sum needs the new price, so the caller has to set "retail_price" before
    // it calls this.
    const double retail = p.value("retail_price", Json(0)).is_number() ? p["retail_price"].get<double>() : 0.0;
    Json stocks = Json::array();
    for (const auto& shop : store.shops) {
        double quantity = 0;
        double threshold = 0;
        bool trigger = false;
        for (const auto& shipment : request["shipments"]) {
            // Shipments are matched to the store's shops, so one for an unknown shop has no
            // effect. If two name the same shop, the later one replaces the earlier; they are not
            // added up.
            if (shipment.value("shop_id", Json()) != shop["id"]) continue;
            quantity = shipment.value("quantity", Json(0)).is_number() ? shipment["quantity"].get<double>() : 0.0;
            threshold = shipment.value("small_left_measurement_value", Json(0)).is_number() ? shipment["small_left_measurement_value"].get<double>() : 0.0;
            trigger = shipment.value("has_trigger", false);
        }
        // With 3 pieces, a threshold of 5 and a price of 12 000 the row is marked as running low
        // and its retail sum is 36 000. A quantity equal to the threshold is not marked.
        stocks.push_back({{"shop_id", shop["id"]},
                          {"total_measurement_value", quantity},
                          {"total_active_measurement_value", quantity},
                          {"small_left_measurement_value", threshold},
                          {"has_trigger", trigger},
                          {"is_small_left", quantity < threshold},
                          {"total_retail_sum", quantity * retail}});
    }
    p["shop_measurement_values"] = stocks;
}

// The order of steps matters: the product's prices come first, since the shop rows and the stock
// sums are worked out from them, and the template's stock is zeroed before the request's own is
// written. The product is only returned; the caller has to add it to the product list and to its
// index.
Json productFromRequest(const Json& request, DemoStore& store) {
    // A seeded product is the template, so every key the catalogue reads is present; what is the
    // product's own comes from the request and never from the template.
    Json p = store.products.isEmpty() ? Json::object() : store.products.first();
    // An id sent by the cash desk is kept, so the product can be found under the id the desk
    // already uses.
    const QString id = text(request, "id").isEmpty() ? store.makeId("product") : text(request, "id");
    const QString now = DemoStore::nowText();
    p["id"] = id.toStdString();
    p["company_id"] = store.companyId.toStdString();
    for (const char* key : {"name", "sku", "barcode", "description", "category_id", "product_type_id", "measurement_type", "is_marked",
                            "free_price", "is_scalable", "scale_code", "scale_plu"}) {
        // Presence decides, not the value: a key sent as null is written as null.
        if (request.contains(key)) p[key] = request[key];
    }
    p["base_name"] = p.value("name", Json(""));
    if (request.contains("retail_price") && request["retail_price"].is_number()) p["retail_price"] = request["retail_price"];
    if (request.contains("supply_price") && request["supply_price"].is_number()) p["supply_price"] = request["supply_price"];
    if (request.contains("category_ids")) {
        Json cats = Json::array();
        for (const auto& cid : request["category_ids"].is_array() ? request["category_ids"] : Json::array()) {
            for (const auto& cat : store.categories) {
                // Categories are taken in the order of the request, with the store's names; ids
                // the store does not know drop out.
                if (cat["id"] == cid) cats.push_back({{"id", cat["id"]}, {"name", cat["name"]}});
            }
        }
        p["categories"] = cats;
        // Replaces the "category_id" copied above, so when a list is sent its first known category
        // is the product's main one.
        p["category_id"] = cats.empty() ? Json(nullptr) : cats[0]["id"];
    }
    // An empty list counts as none sent; otherwise the product would have no price in any shop.
    if (request.contains("shop_prices") && request["shop_prices"].is_array() && !request["shop_prices"].empty()) {
        p["shop_prices"] = request["shop_prices"];
    } else {
        // A goods receipt's new product gives one price for every shop; its supply price is in
        // the company's supply currency, as the editor that made it shows it. Nothing of the
        // template's own prices, dollar figures or promotions stays.
        Json rows = Json::array();
        for (const auto& shop : store.shops) {
            rows.push_back({{"shop_id", shop["id"]}, {"retail_price", p.value("retail_price", Json(nullptr))}, {"retail_currency", store.retailCurrencyCode().toStdString()}, {"supply_currency", store.supplyCurrencyCode().toStdString()}, {"supply_price", p.value("supply_price", Json(nullptr))}, {"wholesale_price", request.value("wholesale_price", Json(nullptr))}, {"min_price", nullptr}, {"max_price", nullptr}, {"from_supply_price", 0}, {"currency_prices", Json::array()}, {"promo_price", nullptr}, {"promos", Json::array()}});
        }
        p["shop_prices"] = rows;
    }
    // Rows sent by the request and rows made here both go through the same settling, which works
    // on the row in place, hence the reference.
    for (auto& sp : p["shop_prices"]) store.settleShopPrice(sp);
    // The template's quantities belong to another product. Only the figures are reset; the rows
    // keep their shop ids. This must come before the next call, or it would wipe the quantities
    // the request sends.
    if (p.contains("shop_measurement_values")) {
        for (auto& st : p["shop_measurement_values"]) {
            st["total_measurement_value"] = 0;
            st["total_active_measurement_value"] = 0;
            st["is_small_left"] = true;
            st["total_retail_sum"] = 0;
        }
    }
    ownPartsFromRequest(p, request, store);
    p["set_products"] = Json::array();
    p["additional_barcodes"] = Json::array();
    p["product_attributes"] = Json::array();
    p["suppliers"] = Json::array();
    p["product_supplier_stock"] = Json::array();
    p["created_at"] = now.toStdString();
    p["updated_at"] = now.toStdString();
    p["is_archived"] = false;
    p["deleted"] = false;
    return p;
}

}  // namespace tovix::demo
