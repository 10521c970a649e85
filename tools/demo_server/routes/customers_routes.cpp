// Customers: the upload of customers made offline (with the phone-number check), the change
// pages and the cache bootstrap whose chunks are files of this server.

#include "routes/routes.h"

#include "tovix_client/customers/customers_records.h"

namespace tovix::demo {

namespace {

// Sent as the error_code of a failed upload whose data lists the customers already holding the
// number, so a client can tell it from the missing id, which has 1001 and an empty list.
constexpr int kPhoneTaken = 2004;
constexpr int kChunkSize = 500;

// Half of the sort key of the change pages; the id is the other half. Dates are compared as text,
// so they must be written in a form whose text order is their time order.
QString lastUpdateOf(const Json& customer) {
    return qtext(customer, "last_update_date");
}

// Created from an uploaded customer as the server keeps it.
Json storedCustomer(const Json& up, DemoContext& c) {
    // The record is built field by field, so whatever else the upload contains is not kept.
    // Purchases, debt and balance start at 0 even if the upload names other amounts.
    api::customers::CustomerDto d;
    d.id = qtext(up, "id");
    // Counts the uploads accepted so far: the first gets 6000, the next 6001. The caller must
    // therefore add the upload to that list after this call and not before.
    d.externalId = QString::number(6000 + c.store.uploadedCustomers.size());
    d.companyId = c.store.companyId;
    d.firstName = qtext(up, "first_name");
    d.lastName = qtext(up, "last_name");
    d.middleName = qtext(up, "middle_name");
    d.dateOfBirth = qtext(up, "date_of_birth");
    d.gender = qtext(up, "gender");
    for (const auto& p : up.value("phone_numbers", Json::array())) {
        // Entries that are not text are dropped without an error.
        if (p.is_string()) d.phoneNumbers.push_back(QString::fromStdString(p.get<std::string>()));
    }
    const QString shopId = qtext(up, "shop_id");
    for (const auto& shop : c.store.shops) {
        // A shop_id that matches no shop is not an error; the customer is then stored without a
        // registered shop.
        if (qtext(shop, "id") == shopId) d.registeredShop = api::customers::RegisteredShopDto{shopId, qtext(shop, "name")};
    }
    // The comparison is between JSON values, so null or the text "true" counts as false and does
    // not throw.
    d.smsNotification = up.value("sms_notification", Json(false)) == true;
    d.phoneNotification = up.value("phone_notification", Json(false)) == true;
    d.emailNotification = up.value("email_notification", Json(false)) == true;
    d.socialNetworkNotification = up.value("social_network_notification", Json(false)) == true;
    d.purchaseAmount = Number(0);
    d.debtAmount = Number(0);
    d.createdAt = DemoStore::nowText();
    d.lastUpdateDate = DemoStore::nowText();
    d.balance = Number(0);
    d.companyName = c.store.companyName;
    // 0 stands for a customer who is not deleted; the tests in the routes below look for a number
    // above 0.
    d.deletedAt = Number(0);
    d.cards = QList<api::customers::CardDto>{};
    return d.toJson();
}

}  // namespace

// The routes share the store's customer list: the upload appends to it, the change pages sort a
// view of it, and the cache route announces it in chunks. An uploaded customer can thus be found
// by the next list request without a further step.
void addCustomersRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/customer-offline"), [&c](DemoRequest& req) {
        const Json body = req.json();
        if (!body.is_object() || !body.contains("customers") || !body["customers"].is_array()) {
            return DemoResponse::validation(QStringLiteral("Validation failed"), {{"customers", "required"}});
        }
        Json verdicts = Json::array();
        // Each customer gets its own verdict, in the order of the upload. A failed one does not
        // stop those after it, and the answer as a whole still says 200, so a client has to read
        // the verdicts one by one.
        for (const auto& up : body["customers"]) {
            Json v = Json::object();
            const QString id = qtext(up, "id");
            v["id"] = id.toStdString();
            // Counted before any check, so repeated and refused uploads are counted too.
            c.store.countUpload("customers", id);
            if (id.isEmpty()) {
                v["status"] = "failed";
                v["error"] = {{"error_code", 1001}, {"message", "id is required"}, {"data", Json::array()}};
                verdicts.push_back(v);
                continue;
            }
            const Json* existing = nullptr;
            Json holders = Json::array();
            for (const auto& known : c.store.customers) {
                if (qtext(known, "id") == id) existing = &known;
            }
            // Must be settled before the phone check: a customer sent a second time would
            // otherwise meet its own stored number and fail as taken, where it should be reported
            // as skipped.
            if (existing) {
                // The same upload again: the server already has it.
                v["status"] = "skipped";
                v["deleted"] = (*existing)["deleted_at"].is_number() && (*existing)["deleted_at"].get<double>() > 0;
                // Just the external id is sent back here, while a newly created customer is
                // returned in full.
                v["customer"] = {{"external_id", (*existing)["external_id"]}};
                verdicts.push_back(v);
                continue;
            }
            for (const auto& phone : up.value("phone_numbers", Json::array())) {
                for (const auto& known : c.store.customers) {
                    const Json phones = known.value("phone_numbers", Json::array());
                    // Numbers are compared as exact values, so the same number written with and
                    // without a plus sign counts as two. Customers created earlier in this upload
                    // are already in the list, so of two new ones sharing a number the second is
                    // refused.
                    if (std::find(phones.begin(), phones.end(), phone) == phones.end()) continue;
                    holders.push_back({{"id", known["id"]},
                                       {"external_id", known["external_id"]},
                                       {"first_name", known["first_name"]},
                                       {"last_name", known["last_name"]},
                                       {"middle_name", known["middle_name"]},
                                       {"phone_list", phones}});
                }
            }
            if (!holders.empty()) {
                v["status"] = "failed";
                v["error"] = {{"error_code", kPhoneTaken}, {"message", "A customer with this phone number already exists"}, {"data", holders}};
                verdicts.push_back(v);
                continue;
            }
            // Built before either list grows, because the external id is taken from the number of
            // uploads accepted so far.
            const Json stored = storedCustomer(up, c);
            c.store.customers.push_back(stored);
            // The upload as it was received is kept next to the stored form.
            c.store.uploadedCustomers.push_back(up);
            v["status"] = "created";
            v["deleted"] = false;
            v["customer"] = stored;
            verdicts.push_back(v);
        }
        Json answer = Json::object();
        answer["status_code"] = 200;
        answer["data"] = {{"customers", verdicts}};
        DemoResponse response = DemoResponse::json(answer);
        // The customers are already stored at this point, so a client that gives up waiting and
        // sends them again gets "skipped" and makes no duplicates.
        response.delay = c.faults.takeUploadDelay(QStringLiteral("customers"));
        return response;
    });

    // Changes after a cursor (last update, then id), oldest first.
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/customers-list"), [&c](DemoRequest& req) {
        if (req.queryValue(QStringLiteral("has_debt")) == QLatin1String("true")) {
            // The debtors' list of the debts page.
            const int page = req.queryInt(QStringLiteral("page"), 1);
            const int limit = req.queryInt(QStringLiteral("limit"), 10);
            const QString search = req.queryValue(QStringLiteral("search")).toLower();
            QList<Json> owing;
            for (const auto& cu : c.store.customers) {
                // A debt that is null or not a number is treated as none, and 0 does not count as
                // owing.
                if (!cu["debt_amount"].is_number() || cu["debt_amount"].get<double>() <= 0) continue;
                const QString name = (qtext(cu, "first_name") + QLatin1Char(' ') + qtext(cu, "last_name")).toLower();
                // The list of numbers is searched as one JSON text, so part of a number is enough:
                // "4567" finds any phone containing it. Names are searched as first name, space,
                // last name in lower case, so the end of one and the start of the other can be
                // typed together.
                const QString phone = QString::fromStdString(cu["phone_numbers"].dump());
                if (!search.isEmpty() && !name.contains(search) && !phone.contains(search)) continue;
                owing.push_back(cu);
            }
            Json body = Json::object();
            // The number of debtors that matched, before the page is cut out.
            body["count"] = owing.size();
            body["last_week_count"] = 0;
            body["customers"] = listPage(owing, page, limit);
            return DemoResponse::json(body);
        }
        // Keeps the page between 1 and 5000 records: 0 becomes 1, and 9999 becomes 5000. With at
        // least one record per page a client can always move its cursor on.
        const int limit = std::clamp(req.queryInt(QStringLiteral("limit"), 100), 1, 5000);
        const QString after = req.queryValue(QStringLiteral("last_update_date"));
        const QString lastId = req.queryValue(QStringLiteral("last_id"));
        const bool withDeleted = req.queryValue(QStringLiteral("with_deleted")) == QLatin1String("true");
        // The customers in their change order by reference: a shop's fifty thousand records are
        // not copied for every page.
        std::vector<std::pair<std::pair<QString, QString>, const Json*>> sorted;
        sorted.reserve(std::size_t(c.store.customers.size()));
        // Holds pointers into the store's list, which stay good because nothing in this handler
        // changes that list.
        for (const auto& cu : c.store.customers) sorted.push_back({{lastUpdateOf(cu), qtext(cu, "id")}, &cu});
        // The key is the date, then the id, so customers changed at the same moment still have a
        // fixed order and a page may end between them.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Json page = Json::array();
        qint64 matching = 0;
        for (const auto& [key, held] : sorted) {
            const Json& cu = *held;
            // Deleted customers are left out of the count as well as the page unless with_deleted
            // is "true".
            if (!withDeleted && cu["deleted_at"].is_number() && cu["deleted_at"].get<double>() > 0) continue;
            // The cursor names the last record already received, so that record is skipped too.
            // After date D and id "b", the records (D, "a") and (D, "b") are passed over and (D,
            // "c") is sent. Without a date the list starts from the beginning, whatever last_id
            // says.
            if (!after.isEmpty() && key <= std::pair(after, lastId)) continue;
            // Goes on counting once the page is full: with 250 customers left and a limit of 100,
            // the page has 100 and the count is 250, which tells the client that more remain.
            ++matching;
            if (int(page.size()) < limit) page.push_back(cu);
        }
        Json body = Json::object();
        body["count"] = matching;
        body["customers"] = page;
        return DemoResponse::json(body);
    });

    // Accepted at once; the chunk list follows on the websocket.
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/customer/cache"), [&c](DemoRequest& req) {
        const QString cid = newCorrelationId();
        // Put into each chunk and into the message around them, so the client can tell which
        // chunks belong together.
        const QString unionId = newCorrelationId();
        Json chunks = Json::array();
        const qsizetype total = c.store.customers.size();
        // With 1200 customers the chunks hold 500, 500 and 200; with 1000 there are exactly two.
        // The test for n == 1 lets an empty list through once, so the client still gets one chunk,
        // with 0 records.
        for (qsizetype from = 0, n = 1; from < total || n == 1; from += kChunkSize, ++n) {
            api::customers::CustomerCacheDto chunk;
            chunk.companyId = c.store.companyId;
            chunk.createdAt = DemoStore::nowText();
            chunk.currentRecords = Number(std::min<qsizetype>(kChunkSize, total - from));
            chunk.id = Number(n);
            chunk.method = QStringLiteral("customers");
            chunk.totalRecords = Number(total);
            chunk.unionId = unionId;
            chunk.updatedAt = chunk.createdAt;
            // Chunks are numbered from 1, and the address uses the port the server really has.
            chunk.url = QStringLiteral("http://127.0.0.1:%1/cache/customers/%2").arg(c.port).arg(n);
            chunks.push_back(chunk.toJson());
            if (total == 0) break;
        }
        Json data = Json::object();
        // Equal to the total, because this message covers the chunks together; the size of a
        // single chunk stands in the chunk itself.
        data["current_records"] = total;
        data["customer_cache"] = chunks;
        data["total_records"] = total;
        data["union_id"] = unionId.toStdString();
        // Sent after the configured delay under the id returned below, by which the client matches
        // the list to its request.
        c.ws.pushLater(req.userId, WsHub::frame(200, data, nullptr, cid), c.options.cacheAnswerDelay);
        return DemoResponse::message(cid);
    });
}

}  // namespace tovix::demo
