// The company record, its currencies and payment types, receipt templates and loyalty program.

#include "routes/routes.h"

namespace tovix::demo {

namespace {

// A limit of 0 or less means no limit. Otherwise the first items are taken in stored order: five
// items with a limit of 2 give the first two, and there is no way to ask for the rest by page.
Json listOf(const QList<Json>& items, int limit) {
    Json out = Json::array();
    for (const auto& j : items) {
        if (limit > 0 && int(out.size()) >= limit) break;
        out.push_back(j);
    }
    return out;
}

// Reference lists belong to the signed-in company only.
bool otherCompany(const DemoRequest& req, const DemoContext& c) {
    // A request without company_id passes, since the signed-in company is then meant. Only an id
    // that is given and differs counts as another company.
    const QString id = req.queryValue(QStringLiteral("company_id"));
    return !id.isEmpty() && id != c.store.companyId;
}

}  // namespace

// Apart from the loyalty program, which is written out here, these routes answer from the store as
// it is at the time of the request, through the reference to c. That context must therefore
// outlive the router's handlers.
void addCompanyRoutes(Router& r, DemoContext& c) {
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/company"), [&c](DemoRequest&) { return DemoResponse::json(c.store.company); });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/company-currencies"),
             [&c](DemoRequest&) { return DemoResponse::json(c.store.currencies); });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/company-payment-type"), [&c](DemoRequest& req) {
        if (otherCompany(req, c)) return DemoResponse::error(403, QStringLiteral("Another company"));
        Json body = Json::object();
        body["company_payment_types"] = listOf(c.store.paymentTypes, req.queryInt(QStringLiteral("limit"), 0));
        // The size of the whole list and not of the part sent: with five payment types and a limit
        // of 2, two are returned and the count is 5.
        body["count"] = c.store.paymentTypes.size();
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/cheque"), [&c](DemoRequest& req) {
        if (otherCompany(req, c)) return DemoResponse::error(403, QStringLiteral("Another company"));
        Json body = Json::object();
        // A copy, so the addresses written into it below do not reach the store, which goes on
        // holding bare paths.
        Json cheques = listOf(c.store.cheques, req.queryInt(QStringLiteral("limit"), 0));
        // The service names a logo by its whole address; the seed keeps this server's path.
        const auto absolute = [&c](Json& holder, const char* key) {
            const QString path = qtext(holder, key);
            // A path such as "/logo.png" gets the host and port put in front; empty text or a full
            // address does not start with a slash and stays as it is. The port is read for each
            // request, since it may be known only after the server has started. The path is filled
            // in last, so a percent sign inside it is not taken for a placeholder.
            if (path.startsWith(QLatin1Char('/'))) holder[key] = QStringLiteral("http://127.0.0.1:%1%2").arg(c.port).arg(path).toStdString();
        };
        for (auto& cheque : cheques) {
            absolute(cheque, "logo_url");
            // A template may lack a logo_image or hold null there, so the type is tested before
            // the nested address is touched.
            if (cheque.contains("logo_image") && cheque["logo_image"].is_object()) absolute(cheque["logo_image"], "file_url");
        }
        body["cheques"] = cheques;
        // Counts the stored templates, whatever the limit cut off.
        body["count"] = c.store.cheques.size();
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/loyalty-program"), [&c](DemoRequest&) {
        Json level = Json::object();
        level["id"] = "c5b8a0e2-0000-4000-8000-000000000001";
        // Has to equal the program's own id set further down, as it links the level to the
        // program.
        level["loyalty_program_id"] = "c5b8a0e2-0000-4000-8000-000000000000";
        level["name"] = "Базовый";
        level["purchase_price"] = 0;
        level["discount"] = 3;
        level["sequence_number"] = 1;
        // Starts as a copy, so the second level shares the program id and differs in the fields
        // set below. A field added to the first level above this line appears in both.
        Json gold = level;
        gold["id"] = "c5b8a0e2-0000-4000-8000-000000000002";
        gold["name"] = "Золотой";
        gold["purchase_price"] = 5000000;
        gold["discount"] = 5;
        gold["sequence_number"] = 2;
        Json body = Json::object();
        body["id"] = "c5b8a0e2-0000-4000-8000-000000000000";
        body["company_id"] = c.store.companyId.toStdString();
        body["loyalty_program_type"] = "cashback";
        body["is_added_by_one_time_purchase"] = false;
        body["one_time_purchase_amount"] = 0;
        body["notify_on_entrance"] = false;
        body["notify_on_new_level"] = false;
        body["cashback_payment_percent"] = 50;
        body["bonus_expire_period"] = 365;
        body["joining_point"] = 0;
        body["loyalty_entrance_notification"] = Json::array();
        body["new_level_notification"] = Json::array();
        // Listed in the order of their sequence_number, 1 before 2.
        body["loyalty_program_levels"] = Json::array({level, gold});
        return DemoResponse::json(body);
    });
}

}  // namespace tovix::demo
