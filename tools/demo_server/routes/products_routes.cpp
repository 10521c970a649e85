// Products: pages, look-up by ids, cache bootstrap, create and update, PLU codes, extra
// barcodes, brands, suppliers, characteristics, categories, units, settings, the classifier
// snapshot, and the goods-receipt upload. Answers are JSON built here and in
// store/order_shapes.cpp.

#include "routes/routes.h"
#include "store/order_shapes.h"

#include <cmath>

namespace tovix::demo {

namespace {

// An accepted receipt sets the shop's supply and retail prices of its products, as the till did
// when it accepted it; a price the line leaves out stays. The receipt's prices are in the retail
// currency: a supply price kept in another currency stays in it, at the company's rate.
void takeReceiptPrices(DemoStore& store, Json& product, const QString& shopId, const Json& line) {
    // A missing key, a null and a number sent as text all read as "no price", while a plain 0 is a
    // price and is written to the row.
    const auto priceOf = [&line](const char* key) -> std::optional<double> {
        auto it = line.find(key);
        return it != line.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
    };
    const std::optional<double> supply = priceOf("supply_price");
    const std::optional<double> retail = priceOf("retail_price");
    // A line without prices leaves before a shop row is made and before this function moves the
    // change time.
    if (!supply && !retail) return;
    // Reading a missing key through [] inserts a null, so a product without the key and one
    // holding null both get an empty array here.
    if (!product["shop_prices"].is_array()) product["shop_prices"] = Json::array();
    Json* row = nullptr;
    for (auto& sp : product["shop_prices"]) {
        if (qtext(sp, "shop_id") == shopId) {
            row = &sp;
            break;
        }
    }
    if (!row) {
        // Both prices start as null, so one the receipt leaves out stays null in a new row.
        product["shop_prices"].push_back({{"shop_id", shopId.toStdString()}, {"retail_price", nullptr}, {"supply_price", nullptr}});
        // The pointer is taken after the append, because an append may move the rows of the array
        // in memory.
        row = &product["shop_prices"].back();
    }
    if (supply) {
        // The currency the receipt's numbers are in: the row's own retail currency, or the
        // company's where the row names none.
        const QString retailCurrency = qtext(*row, "retail_currency").isEmpty() ? store.retailCurrencyCode() : qtext(*row, "retail_currency");
        const QString kept = qtext(*row, "supply_currency");
        // A row without a supply currency takes the number as it stands, at rate 1. Otherwise the
        // price is multiplied by the rate: a receipt price of 200 at a rate of 0.5 is stored as
        // 100 in the kept currency.
        const double rate = kept.isEmpty() ? 1 : store.rateOf(retailCurrency, kept);
        if (rate > 0) {
            (*row)["supply_price"] = *supply * rate;
        } else {
            // No rate to keep its currency by: the price is the receipt's, in its currency.
            (*row)["supply_price"] = *supply;
            (*row)["supply_currency"] = retailCurrency.toStdString();
        }
    }
    // The retail price needs no conversion, since the receipt is already in the retail currency.
    if (retail) (*row)["retail_price"] = *retail;
    // The row is settled after both prices are in, so it is handed over with the receipt's final
    // numbers and supply currency.
    store.settleShopPrice(*row);
    // Product search orders and filters by this time. Without the new value, a till asking for
    // changes since its last cursor could miss the new prices.
    product["updated_at"] = DemoStore::nowText().toStdString();
}

// Used where a single product or an extra barcode is refused. The goods receipt reports a taken
// barcode with a row code of its own, 135.
constexpr int kBarcodeTaken = 3101;

// Spends one use of the product-create refusal switch; its code, or empty when it is off.
QString takeCreateRefusal(DemoStore& store) {
    // The switch needs both a positive count and a code; with either missing nothing is spent.
    if (store.refuseProductCreates <= 0 || store.refuseProductCreateCode.isEmpty()) return {};
    // Each call that returns a code uses one up, so a caller asks once per product and keeps the
    // answer. The count is shared by the single create and the receipt's create rows: at 2, the
    // next two creates to get this far are refused, whichever route they came by.
    --store.refuseProductCreates;
    return store.refuseProductCreateCode;
}

// A code that reads as an int goes out as a JSON number and anything else as text: "3101" becomes
// 3101, "NO_CREATE" stays a string, and so does a number too large for an int.
Json codeJson(const QString& code) {
    bool numeric = false;
    const int n = code.toInt(&numeric);
    return numeric ? Json(n) : Json(code.toStdString());
}

// Walks the products in store order, checking each one's main barcode and then its extra ones.
// Deleted products are not left out, so their barcodes still count as taken. The pointer leads
// into the store's list and must not be kept across an addProduct, which may move the products.
Json* findProductByBarcode(DemoStore& store, const QString& barcode) {
    // An empty barcode matches nothing, so products without one do not block each other.
    if (barcode.isEmpty()) return nullptr;
    for (auto& p : store.products) {
        if (qtext(p, "barcode") == barcode) return &p;
        // A product without extra barcodes gives an empty array and the loop is passed over.
        for (const auto& extra : p.value("additional_barcodes", Json::array())) {
            if (qtext(extra, "barcode") == barcode) return &p;
        }
    }
    return nullptr;
}

// The way a new product enters the store, keeping the id index in step with the list. The index
// holds positions, so removing or reordering products would make its entries point at the wrong
// ones.
void addProduct(DemoStore& store, Json product) {
    // Done before the append, for two reasons: the size is still the new product's position (with
    // 3 products stored, the new one is at 3), and the id is read before the product is moved
    // away.
    store.productIndex.insert(qtext(product, "id"), store.products.size());
    store.products.push_back(std::move(product));
}

// A product without a text change time gives an empty string. It sorts first, so it is found by a
// search without a cursor and falls before any cursor that is set.
std::string changeTimeOf(const Json& product) {
    const auto it = product.find("updated_at");
    return it != product.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The products in change-time order, rebuilt only when a request may have changed them.
const DemoStore::ProductOrder& productOrder(DemoStore& store) {
    auto& order = store.productOrder;
    // The kept order is good while both marks match. The size catches an added product even under
    // the same revision; a product changed in place is noticed through the revision alone.
    if (order.revision == store.revision && order.size == store.products.size()) return order;
    QList<std::pair<std::string, qsizetype>> keyed;
    keyed.reserve(store.products.size());
    for (qsizetype i = 0; i < store.products.size(); ++i) keyed.push_back({changeTimeOf(store.products[i]), i});
    // Times are compared as text, which gives time order as long as they are all written in one
    // format, largest unit first. The stable sort keeps products of the same time in store order,
    // so rows do not change places between pages after a rebuild.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order.positions.clear();
    order.changedAt.clear();
    order.positions.reserve(keyed.size());
    order.changedAt.reserve(std::size_t(keyed.size()));
    // The two lists run side by side: changedAt[i] is the time of the product at positions[i]. The
    // search looks up the cursor in one and reads positions from the other, so they must be filled
    // together.
    for (auto& [time, position] : keyed) {
        order.positions.push_back(position);
        order.changedAt.push_back(std::move(time));
    }
    // The marks are set once the lists are complete, and describe the state they were built from.
    order.revision = store.revision;
    order.size = store.products.size();
    return order;
}

// {"products": [the page], "count": all}, written straight from the stored products: the same
// text as that object's dump, without copying a page of products into it first.
DemoResponse productsPage(const QList<const Json*>& selected, int page, int limit) {
    std::string text = "{\"products\":[";
    // A page below 1 counts as page 1. Page 3 with a limit of 100 starts at row 200 and ends
    // before row 300. The product is worked out in qsizetype, so a large page number does not
    // overflow an int.
    const qsizetype from = qsizetype(std::max(page, 1) - 1) * limit;
    // A page past the end writes no rows and gives an empty array, still with the full count.
    for (qsizetype i = from; i < selected.size() && i < from + limit; ++i) {
        if (i > from) text += ',';
        text += selected[i]->dump();
    }
    // The count is of all selected products, not of this page, so the caller can work out how many
    // pages there are.
    text += "],\"count\":" + std::to_string(selected.size()) + "}";
    DemoResponse r;
    r.body = QByteArray::fromStdString(text);
    return r;
}

}  // namespace

// Registers the handlers, which run later, one per request. They hold the context by reference, so
// it must outlive the router, and they all work on the same store: what one request creates, the
// next one finds.
void addProductsRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/product-search"), [&c](DemoRequest& req) {
        const std::string after = req.queryValue(QStringLiteral("last_update_date")).toStdString();
        // Only the exact text "true" brings the deleted products in.
        const bool withDeleted = req.queryValue(QStringLiteral("with_deleted")) == QLatin1String("true");
        const auto& order = productOrder(c.store);
        // Rows strictly newer than the cursor: the first after every row with that time or older.
        const qsizetype from = after.empty() ? 0
                                             : qsizetype(std::upper_bound(order.changedAt.begin(), order.changedAt.end(), after) -
                                                         order.changedAt.begin());
        // Holds pointers into the store's products, so no product may be added until the page has
        // been written out.
        QList<const Json*> selected;
        selected.reserve(order.positions.size() - from);
        for (qsizetype i = from; i < order.positions.size(); ++i) {
            const Json& p = c.store.products[order.positions[i]];
            // Deleted rows are dropped before paging, so the count and the page borders are about
            // the rows the caller can see.
            if (!withDeleted && p["deleted"] == true) continue;
            selected.push_back(&p);
        }
        // A limit of 0 or less becomes 1, and one above 5000 becomes 5000.
        const int limit = std::clamp(req.queryInt(QStringLiteral("limit"), 100), 1, 5000);
        return productsPage(selected, req.queryInt(QStringLiteral("page"), 1), limit);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/product-search-with-filters"), [&c](DemoRequest& req) {
        const Json body = req.json();
        // "ids" wins over "product_ids". A body with neither, or one that is not an object, asks
        // for nothing and gets an empty list.
        Json ids = body.is_object() ? body.value("ids", body.value("product_ids", Json::array())) : Json::array();
        Json found = Json::array();
        for (const auto& id : ids) {
            if (!id.is_string()) continue;
            // Unknown ids are left out without an error. The answer follows the order of the
            // request, and an id sent twice comes back twice.
            if (const Json* p = findProduct(c.store, QString::fromStdString(id.get<std::string>()))) found.push_back(*p);
        }
        return DemoResponse::json({{"products", found}, {"count", found.size()}});
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/product-search/cache"), [&c](DemoRequest& req) {
        // Ties the two halves of the answer together: the HTTP reply carries this id at once, and
        // the frame pushed to the user later carries the same one, so the caller can match them.
        const QString cid = newCorrelationId();
        const QString unionId = newCorrelationId();
        // All stored products, the deleted ones included.
        const qsizetype total = c.store.products.size();
        Json data = {{"current_records", total}, {"product_cache", chunkList(c, "products", total, unionId)}, {"total_records", total}, {"union_id", unionId.toStdString()}};
        // The frame is queued with the configured delay and goes to the user who asked; the list
        // of chunks travels in it and not in the HTTP reply.
        c.ws.pushLater(req.userId, WsHub::frame(200, data, nullptr, cid), c.options.cacheAnswerDelay);
        return DemoResponse::message(cid);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/product"), [&c](DemoRequest& req) {
        const Json body = req.json();
        // A create names no id of its own: it is counted by its barcode (else its SKU), which a
        // till sending it again sends again; one with neither by the id it is given.
        QString countedAs;
        for (const char* key : {"id", "barcode", "sku"}) {
            if (countedAs.isEmpty()) countedAs = qtext(body, key);
        }
        // Counted ahead of the checks, so an attempt that is refused below is counted too.
        c.store.countUpload("products", countedAs);
        if (!body.is_object() || qtext(body, "name").trimmed().isEmpty()) {
            return DemoResponse::json({{"id", nullptr}, {"error", {{"code", "VALIDATION_ERROR"}, {"message", "name is required"}}}, {"status_code", 422}, {"message", "Validation failed"}},
                                      422);
        }
        // Placed between the two other refusals: a create without a name does not use up the
        // switch, while one with a taken barcode does. The code goes out as text here, unlike in
        // the receipt, which turns numeric codes into numbers.
        if (const QString refused = takeCreateRefusal(c.store); !refused.isEmpty()) {
            // clang-format off
            return DemoResponse::json({{"id", nullptr}, {"error", {{"code", refused.toStdString()}, {"message", "The product was refused by the demo switch"}}},
                                       {"status_code", 200}, {"message", "refused"}});
            // clang-format on
        }
        if (findProductByBarcode(c.store, qtext(body, "barcode"))) {
            // clang-format off
            return DemoResponse::json({{"id", nullptr}, {"error", {{"code", kBarcodeTaken}, {"message", "The barcode belongs to another product"}}},
                                       {"status_code", 409}, {"message", "The barcode belongs to another product"}},
                                      // clang-format on
                                      409);
        }
        Json product = productFromRequest(body, c.store);
        // Copied now, because the product is moved into the store before the answer is built.
        const Json id = product["id"];
        // A body with no id, barcode or SKU had only an empty key to be counted by above; now the
        // new product has an id to count it under.
        if (countedAs.isEmpty()) c.store.countUpload("products", qtext(product, "id"));
        // Keeps the request as it was sent, next to the product made from it.
        c.store.uploadedProducts.push_back(body);
        addProduct(c.store, std::move(product));
        return DemoResponse::json({{"id", id}, {"error", nullptr}, {"status_code", 200}, {"message", "created"}});
    });

    r.authed(QStringLiteral("PUT"), QStringLiteral("/v2/product/{id}"), [&c](DemoRequest& req) {
        Json* p = findProduct(c.store, req.params.value(QStringLiteral("id")));
        if (!p) return DemoResponse::notFound(QStringLiteral("Product"));
        const Json body = req.json();
        if (!body.is_object()) return DemoResponse::error(400, QStringLiteral("The body must be a JSON object"));
        // A whole product is built from the body just to get its fields in stored form. Only those
        // the body names are then copied over, so a field left out keeps its stored value and the
        // product keeps its id.
        Json updated = productFromRequest(body, c.store);
        // The fields an update may change; any other key in the body is ignored. A field sent as
        // null counts as sent.
        for (const char* key : {"name", "sku", "barcode", "retail_price", "supply_price", "shop_prices", "categories", "category_id",
                                "brand_id", "is_marked", "free_price", "description"}) {
            if (body.contains(key)) (*p)[key] = updated[key];
        }
        // The name belongs to the brand id, so the two change together.
        if (body.contains("brand_id")) (*p)["brand_name"] = updated["brand_name"];
        (*p)["updated_at"] = DemoStore::nowText().toStdString();
        return DemoResponse::message(QStringLiteral("updated"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/plu-codes/generate"), [&c](DemoRequest& req) {
        const int count = std::clamp(req.queryInt(QStringLiteral("count"), 1), 1, 100);
        Json codes = Json::array();
        // The counter is raised before it is used and stays raised: from 500, a request for 3
        // gives "501", "502" and "503", and the next request goes on from 504.
        for (int i = 0; i < count; ++i) codes.push_back(QString::number(++c.store.pluCounter).toStdString());
        return DemoResponse::json({{"plu_code", codes}});
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/product/additional-barcode"), [&c](DemoRequest& req) {
        const Json body = req.json();
        Json* p = findProduct(c.store, qtext(body, "product_id"));
        const QString barcode = qtext(body, "barcode");
        // An unknown product and an empty barcode get the same refusal, which names both fields.
        if (!p || barcode.isEmpty()) {
            return DemoResponse::json({{"error", {{"code", "VALIDATION_ERROR"}, {"message", "product_id and barcode are needed"}}},
                                       {"message", "Validation failed"}},
                                      422);
        }
        // The look-up covers the product itself, so adding a barcode it already has is answered
        // with 409 as well.
        if (findProductByBarcode(c.store, barcode)) {
            return DemoResponse::json({{"error", {{"code", kBarcodeTaken}, {"message", "The barcode belongs to another product"}}},
                                       {"message", "The barcode belongs to another product"}},
                                      409);
        }
        (*p)["additional_barcodes"].push_back({{"id", c.store.makeId("barcode").toStdString()}, {"barcode", barcode.toStdString()}});
        (*p)["updated_at"] = DemoStore::nowText().toStdString();
        return DemoResponse::json({{"error", nullptr}, {"message", "added"}});
    });

    // What differs between creating a brand and creating a supplier, so that one handler can serve
    // both: the route, the store's list and the word its ids are made from.
    struct OptionList {
        const char* path;
        // A pointer to a member, not to a list: it is applied to the store when the request runs.
        QList<Json> DemoStore::*list;
        const char* key;
    };
    for (const OptionList& o : {OptionList{"/v2/brand", &DemoStore::brands, "brands"}, OptionList{"/v1/supplier", &DemoStore::suppliers, "suppliers"}}) {
        // The entry is captured by value, because the list it comes from is gone once the loop
        // ends, long before a request arrives.
        r.authed(QStringLiteral("POST"), QString::fromLatin1(o.path), [&c, o](DemoRequest& req) {
            const QString name = qtext(req.json(), "name").trimmed();
            if (name.isEmpty()) {
                return DemoResponse::json({{"data", nullptr}, {"id", nullptr}, {"error", {{"code", "VALIDATION_ERROR"}, {"message", "name is required"}}}, {"message", "Validation failed"}},
                                          422);
            }
            Json item = {{"id", c.store.makeId(o.key).toStdString()}, {"name", name.toStdString()}, {"company_id", c.store.companyId.toStdString()}};
            (c.store.*o.list).push_back(item);
            return DemoResponse::json({{"data", item}, {"id", item["id"]}, {"error", nullptr}, {"message", "created"}});
        });
    }
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/brand"), [&c](DemoRequest&) {
        Json list = Json::array();
        for (const auto& b : c.store.brands) list.push_back(b);
        return DemoResponse::json({{"brands", list}, {"count", list.size()}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/supplier"), [&c](DemoRequest&) {
        Json list = Json::array();
        for (const auto& s : c.store.suppliers) list.push_back(s);
        // clang-format off
        return DemoResponse::json({{"count", list.size()}, {"total_debt_value", 0}, {"total_purchase_price", 0}, {"total_paid_purchase_price", 0},
                                   {"total_purchase_measurement_value", 0}, {"suppliers", list}});
        // clang-format on
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/product-characteristic"), [&c](DemoRequest&) {
        Json list = Json::array();
        for (const auto& ch : c.store.characteristics) list.push_back(ch);
        // All stored characteristics are reported as active.
        return DemoResponse::json({{"product_characteristics", list}, {"active_count", list.size()}, {"deleted_count", 0}});
    });
    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/product-characteristic"), [&c](DemoRequest& req) {
        const QString name = qtext(req.json(), "name").trimmed();
        if (name.isEmpty()) {
            return DemoResponse::json({{"id", nullptr}, {"error", {{"code", "VALIDATION_ERROR"}, {"message", "name is required"}}}, {"message", "Validation failed"}},
                                      422);
        }
        // clang-format off
        Json ch = {{"id", c.store.makeId("characteristic").toStdString()}, {"name", name.toStdString()}, {"company_id", c.store.companyId.toStdString()},
                   {"values", Json::array()}, {"system_name", ""}, {"is_editable", true}, {"is_dynamic", true}, {"is_deletable", true},
                   {"visible_when_deleted", false}, {"deleted_at", 0}, {"type", "TEXT"}};
        // clang-format on
        c.store.characteristics.push_back(ch);
        return DemoResponse::json({{"id", ch["id"]}, {"error", nullptr}, {"message", "created"}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/product-custom-field-value"), [&c](DemoRequest& req) {
        const QString field = req.queryValue(QStringLiteral("custom_field_id"));
        Json values = Json::array();
        for (const auto& ch : c.store.characteristics) {
            // An unknown field id matches nothing and gives an empty list, not an error.
            if (qtext(ch, "id") != field) continue;
            int n = 0;
            for (const auto& v : ch["values"]) {
                // The values have no ids of their own, so one is made from the characteristic's id
                // and the position counted from 1: the second value of "c7" gets "c7-value-2". It
                // stays the same between requests as long as the order of the values does.
                values.push_back({{"id", qtext(ch, "id").toStdString() + "-value-" + std::to_string(++n)}, {"custom_field_id", ch["id"]}, {"value", v}, {"name", v}});
            }
        }
        return DemoResponse::json({{"count", values.size()}, {"product_custom_fields", values}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/category"), [&c](DemoRequest& req) {
        // The page is a copy, so the defaults filled in below reach the answer and leave the
        // stored categories as they are.
        Json page = listPage(c.store.categories, req.queryInt(QStringLiteral("page"), 1), req.queryInt(QStringLiteral("limit"), 500));
        // The tree form: every key of a tree record, top-level categories without children.
        for (auto& cat : page) {
            if (!cat.contains("parent_id") || cat["parent_id"].is_null()) cat["parent_id"] = "";
            for (const char* key : {"product_count", "level_number", "deleted_at"}) {
                if (!cat.contains(key) || cat[key].is_null()) cat[key] = 0;
            }
            for (const char* key : {"is_open", "from_parent"}) {
                if (!cat.contains(key) || cat[key].is_null()) cat[key] = false;
            }
            if (!cat.contains("super_parent_id") || cat["super_parent_id"].is_null()) cat["super_parent_id"] = "";
            if (!cat.contains("sub_rows")) cat["sub_rows"] = Json::array();
        }
        // The count is of all categories, not of this page.
        return DemoResponse::json({{"count", c.store.categories.size()}, {"categories", page}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/measurement-unit"), [&c](DemoRequest&) {
        Json list = Json::array();
        for (const auto& u : c.store.units) list.push_back(u);
        return DemoResponse::json({{"count", list.size()}, {"measurement_units", list}});
    });
    // The discount limit shown here comes from the same two store fields the order precheck reads,
    // so the till and the precheck work from one limit.
    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/product-setting"), [&c](DemoRequest&) {
        // clang-format off
        return DemoResponse::json({{"company_id", c.store.companyId.toStdString()}, {"allow_negative_balance", true},
                                   {"permit_negative_marginality", false}, {"gs1", c.gs1 && c.gs1->settingEnabled}, {"multiple_barcodes", true},
                                   {"discount_limit_enabled", c.store.discountLimitEnabled}, {"product_discount_limit", c.store.productDiscountLimit}, {"free_price_limit", false},
                                   {"no_discount_below_cost", true}, {"discounts", Json::array()}});
        // clang-format on
    });

    // ---- goods receipts ----
    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/product-import/create-with-products"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString shopId = qtext(body, "shop_id");
        // The one check that refuses the whole upload. Past it every row is judged on its own and
        // the answer is a 200, with the failed rows listed in its data.
        if (shopId.isEmpty() || !body.contains("products") || !body["products"].is_array()) {
            // clang-format off
            return DemoResponse::json({{"correlation_id", nullptr}, {"status_code", 422},
                                       {"error", {{"code", "VALIDATION_ERROR"}, {"message", "shop_id and products are needed"}, {"errors", Json::array()}}}},
                                      // clang-format on
                                      422);
        }
        Json created = Json::array();
        Json skipped = Json::array();
        Json errors = Json::array();
        // Remember which kinds of row were met, to pick the delays at the end; a row that fails or
        // is skipped sets them too.
        bool receipt = false;
        bool creates = false;
        // Line numbers are the zero-based rows of the request.
        qint64 line = -1;
        // Rows are applied one by one with no rollback: when the third is refused, the first two
        // stay in the store.
        for (const auto& item : body["products"]) {
            ++line;
            const QString op = qtext(item, "operation");
            // A missing or non-numeric quantity counts as 0, and the row is still taken.
            const double qty = item.contains("measurement_value") && item["measurement_value"].is_number() ? item["measurement_value"].get<double>() : 0;
            if (op == QLatin1String("attach")) {
                const QString itemId = qtext(item, "import_item_id");
                // Counted before the product is looked up, so a line for an unknown product, or
                // one sent again, is counted too.
                c.store.countUpload("goods_receipts", itemId);
                receipt = true;
                Json* p = findProduct(c.store, qtext(item, "id"));
                if (!p) {
                    errors.push_back({{"line", line}, {"message", "Product not found"}, {"error_info", nullptr}, {"error_code", 404}, {"data", Json::object()}});
                    continue;
                }
                // The same line again: its stock was taken already.
                if (!itemId.isEmpty() && c.store.receivedImportItems.contains(itemId)) {
                    // clang-format off
                    skipped.push_back({{"line", line}, {"import_item_id", itemId.toStdString()},
                                       {"existing_product", {{"id", (*p)["id"]}, {"name", (*p)["name"]}, {"sku", (*p)["sku"]}, {"barcode", (*p)["barcode"]}}},
                                       {"id", (*p)["id"]}, {"name", (*p)["name"]}, {"sku", (*p)["sku"]}, {"barcode", (*p)["barcode"]}});
                    // clang-format on
                    continue;
                }
                // Marks the line as received, which is what makes a repeat of it a skip. A line
                // without an item id cannot be recognised, so its stock is added each time it is
                // sent.
                if (!itemId.isEmpty()) c.store.receivedImportItems[itemId] += 1;
                moveStock(*p, shopId, qty);
                takeReceiptPrices(c.store, *p, shopId, item);
                created.push_back({{"id", (*p)["id"]}, {"name", (*p)["name"]}, {"sku", (*p)["sku"]}, {"barcode", (*p)["barcode"]}});
            } else if (op == QLatin1String("create")) {
                c.store.countUpload("products", qtext(item, "id"));
                creates = true;
                // The same id again: already created, skipped with the server's copy.
                if (Json* existing = findProduct(c.store, qtext(item, "id"))) {
                    // clang-format off
                    skipped.push_back({{"line", line}, {"import_item_id", item.value("import_item_id", Json(nullptr))},
                                       {"existing_product", {{"id", (*existing)["id"]}, {"name", (*existing)["name"]}, {"sku", (*existing)["sku"]},
                                                             {"barcode", (*existing)["barcode"]}}},
                                       {"id", item.value("id", Json(nullptr))}, {"name", item.value("name", Json(nullptr))},
                                       {"sku", item.value("sku", Json(nullptr))}, {"barcode", item.value("barcode", Json(nullptr))}});
                    // clang-format on
                    continue;
                }
                // Asked after the check for an existing id, so sending a created product again
                // does not use up the switch, and before the barcode check.
                if (const QString refused = takeCreateRefusal(c.store); !refused.isEmpty()) {
                    Json data = Json::object();
                    // A configured product is passed along as the one already there; without it
                    // the data stays an empty object.
                    if (c.store.refuseProductCreateExisting.is_object()) data["existing_product"] = c.store.refuseProductCreateExisting;
                    // clang-format off
                    errors.push_back({{"line", line}, {"message", "The product was refused by the demo switch"}, {"error_info", nullptr},
                                      {"error_code", codeJson(refused)}, {"data", std::move(data)}});
                    // clang-format on
                    continue;
                }
                // Another product holds the barcode: the row is refused as a duplicate, naming it.
                if (Json* holder = findProductByBarcode(c.store, qtext(item, "barcode"))) {
                    // clang-format off
                    errors.push_back({{"line", line}, {"message", "A product with this SKU and barcode already exists"}, {"error_info", nullptr},
                                      {"error_code", 135},
                                      {"data", {{"existing_product", {{"id", (*holder)["id"]}, {"name", (*holder)["name"]}, {"sku", (*holder)["sku"]},
                                                                      {"barcode", (*holder)["barcode"]}}}}}});
                    // clang-format on
                    continue;
                }
                Json p = productFromRequest(item, c.store);
                // The quantity is put on the product while it is still local, so it enters the
                // store with its stock.
                moveStock(p, shopId, qty);
                // The summary is written before the next line moves the product away.
                created.push_back({{"id", p["id"]}, {"name", p["name"]}, {"sku", p["sku"]}, {"barcode", p["barcode"]}});
                // From here on the product is in the store, so later rows of the same upload are
                // checked against it as well.
                addProduct(c.store, std::move(p));
            } else {
                errors.push_back({{"line", line}, {"message", "Unknown operation"}, {"error_info", nullptr}, {"error_code", 1001}, {"data", Json::object()}});
            }
        }
        // The upload is kept as sent, even when some or all of its rows were skipped or refused.
        c.store.goodsReceipts.push_back(body);
        DemoResponse response = DemoResponse::json({{"correlation_id", newCorrelationId().toStdString()},
                                                    {"status_code", 200},
                                                    {"data", {{"products", created}, {"service_products", Json::array()}, {"skipped", skipped}, {"errors", errors}}},
                                                    {"error", nullptr}});
        // Only the answer is held back; the store has changed by now. A till that gives up waiting
        // and sends the same lines again has those with known ids skipped, not taken twice.
        if (receipt) response.delay = c.faults.takeUploadDelay(QStringLiteral("goods_receipts"));
        // An upload with both kinds of row waits for the longer delay, not for their sum: 2000 and
        // 5000 give 5000.
        if (creates) response.delay = std::max(response.delay, c.faults.takeUploadDelay(QStringLiteral("products")));
        return response;
    });
}

}  // namespace tovix::demo
