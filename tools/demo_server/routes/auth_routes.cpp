// Company look-up, client location, password sign-in and token refresh.

#include "routes/routes.h"

#include "tovix_client/auth/auth_records.h"

namespace tovix::demo {

namespace {

// "dev:demo" and "demo" name the same company: the prefix only chooses the environment.
QString bareCompanyName(QString name) {
    // Cuts at the first colon: "dev:demo" gives "demo", "a:b:c" gives "b:c", and a name without a
    // colon stays whole.
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) name = name.mid(colon + 1);
    // Trimming comes after the cut, so a space behind the prefix goes too: "dev: Demo " ends as
    // "demo". The result is compared exactly with the store's company name, which therefore has to
    // be in lower case itself.
    return name.trimmed().toLower();
}

// Turns an issued pair into the record the sign-in answer carries. The end of the access token is
// given twice, as a point in time and as a number of seconds, both taken from the pair, while the
// creation time is the moment of this call.
api::auth::TokenDto tokenRecord(const TokenPair& pair) {
    api::auth::TokenDto t;
    t.accessToken = pair.accessToken;
    t.createdAt = DemoStore::utcIsoNow();
    t.expiresAt = pair.accessExpiresAt.toString(Qt::ISODateWithMs);
    t.refreshInSeconds = pair.expiresIn;
    t.refreshToken = pair.refreshToken;
    // Copied and not read from the clock again, so a new token's two times are equal to the last
    // digit.
    t.updatedAt = t.createdAt;
    return t;
}

}  // namespace

// These routes are registered with open, unlike the cash box, company and customer routes, because
// a client calling them has no valid access token yet. The handlers keep a reference to c, so the
// context must live as long as the router can call them. Sign-in issues a token pair for a user
// and a device number, and refresh trades a refresh token for another pair.
void addAuthRoutes(Router& r, DemoContext& c) {
    r.open(QStringLiteral("GET"), QStringLiteral("/v1/company-search"), [&c](DemoRequest& req) {
        const QString name = bareCompanyName(req.queryValue(QStringLiteral("name")));
        if (name != c.store.companyName) return DemoResponse::error(404, QStringLiteral("Company not found"));
        Json body = Json::object();
        body["id"] = c.store.companyId.toStdString();
        body["name"] = c.store.companyName.toStdString();
        body["subdomen"] = c.store.subdomain.toStdString();
        return DemoResponse::json(body);
    });

    // A fixed answer that reads neither the request nor the store, which is why the handler
    // captures nothing.
    r.open(QStringLiteral("GET"), QStringLiteral("/v1/api/string"), [](DemoRequest&) {
        api::auth::IpAddressInfoDto info;
        info.country = QStringLiteral("UZ");
        info.timezone = QStringLiteral("Asia/Tashkent");
        info.gmt = QStringLiteral("+05:00");
        info.currency = api::auth::CurrencyDto{QStringLiteral("Uzbekistan Sum"), QStringLiteral("Узбекский сум"),
                                               QStringLiteral("O'zbek so'mi"), QStringLiteral("UZS")};
        return DemoResponse::json(info.toJson());
    });

    r.open(QStringLiteral("POST"), QStringLiteral("/v2/auth/standard/login"), [&c](DemoRequest& req) {
        const Json body = req.json();
        // Anything but an object is turned away first, since the checks below read the body by
        // key.
        if (!body.is_object()) return DemoResponse::error(400, QStringLiteral("The body must be a JSON object"));
        Json missing = Json::object();
        // Gathers the missing fields before answering, so a body with just a phone is told about
        // company_id and password in one reply. Empty text counts as missing.
        for (const char* key : {"company_id", "phone", "password"}) {
            if (qtext(body, key).isEmpty()) missing[key] = "required";
        }
        if (!missing.empty()) return DemoResponse::validation(QStringLiteral("Validation failed"), missing);
        if (qtext(body, "company_id") != c.store.companyId) return DemoResponse::error(404, QStringLiteral("Company not found"));
        const DemoUser* user = c.store.userByPhone(qtext(body, "phone"));
        // An unknown phone and a wrong password share one answer. The null test must stay on the
        // left, because it keeps the password from being read through a null pointer.
        if (!user || user->password != qtext(body, "password")) {
            // The program knows the refusal by these very words and shows its own text for them.
            return DemoResponse::error(400, QStringLiteral("username or password is wrong"), "INVALID_CREDENTIALS");
        }
        const QString guid = qtext(body, "device_guid");
        // Sign-ins without a device_guid share one entry under "(none)". The map creates an entry
        // with 0 for a new key, and the reference lets the next line fill it in place.
        qint64& device = c.store.deviceNumbers[guid.isEmpty() ? QStringLiteral("(none)") : guid];
        // 0 marks a device not numbered yet. With the counter at 4, a new guid gets 5, and a later
        // sign-in with the same guid finds 5 and leaves the counter alone.
        if (device == 0) device = ++c.store.deviceCounter;

        // The token is tied to the device number as well as the user. The cash box routes read
        // that number back from the request to find the device among those of a shift.
        const TokenPair pair = c.tokens.issue(user->id, device);
        api::auth::AuthDataDto data;
        // The values are matched to the fields by position, so their order has to follow the
        // record's declaration.
        data.clientType = api::auth::ClientTypeDto{QStringLiteral("phone"), false, c.store.makeId("client-type"), true,
                                                   QStringLiteral("CASHIER"), true, false, false, QStringLiteral("standard")};
        data.companyId = c.store.companyId;
        data.subdomen = c.store.subdomain;
        data.token = tokenRecord(pair);
        api::auth::UserDto u;
        u.active = 1;
        u.id = user->id;
        // The user's record must have at least one role, with role_id and created_at as text: get
        // throws on a value of another type.
        u.roleId = QString::fromStdString(user->record["roles"][0]["role_id"].get<std::string>());
        u.createdAt = QString::fromStdString(user->record["created_at"].get<std::string>());
        data.user = u;
        data.userFound = true;
        data.userId = user->id;
        data.userSessions = QList<api::auth::UserSessionsDto>{};
        // The same number the token was issued for, so the client can recognise its own entry in a
        // shift's device list.
        data.deviceId = device;
        Json answer = Json::object();
        answer["code"] = 200;
        answer["data"] = data.toJson();
        answer["message"] = "success";
        return DemoResponse::json(answer);
    });

    r.open(QStringLiteral("POST"), QStringLiteral("/v2/auth/refresh"), [&c](DemoRequest& req) {
        const TokenPair pair = c.tokens.refresh(qtext(req.json(), "refresh_token"));
        // A refused refresh is told by an empty access token in the returned pair, so this test
        // comes before anything else of the pair is used.
        if (pair.accessToken.isEmpty()) return DemoResponse::error(401, QStringLiteral("Refresh token is invalid or expired"));
        api::auth::RefreshTokenDataDto data;
        data.tokenType = QStringLiteral("Bearer");
        data.accessToken = pair.accessToken;
        // The refresh token is sent back along with the access token, so a client should keep this
        // one for its next refresh.
        data.refreshToken = pair.refreshToken;
        data.expiresIn = pair.expiresIn;
        data.refreshExpiresIn = pair.refreshExpiresIn;
        Json answer = Json::object();
        answer["code"] = 200;
        answer["message"] = "success";
        answer["error"] = nullptr;
        answer["data"] = data.toJson();
        return DemoResponse::json(answer);
    });
}

}  // namespace tovix::demo
