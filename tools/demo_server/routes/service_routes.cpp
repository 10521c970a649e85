// Smaller areas: file upload, fiscal logs, applications, the QR payment service, bookmarks,
// price-tag templates and the goods-receipt upload.

#include "routes/routes.h"

#include "tovix_client/applications/applications_records.h"
#include "tovix_client/price_tag/price_tag_records.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace tovix::demo {

namespace {

// Builds one catalogue row per entry of the table: shared defaults first, then the fields that
// differ for the payment service and, when eposActive is set, for the fiscal module. The columns
// are name, category and fixed id.
Json applicationsSeed(DemoStore& store, bool eposActive) {
    Json out = Json::array();
    // The client knows the payment service, the fiscal module and the label scales by their
    // catalogue ids. The payment service comes installed, with the first shop connected.
    const char* names[][3] = {{"Tovix Pay", "Платежи", "fba7245c-8522-48fb-a1a4-9afd778878e9"},
                              {"Telegram-бот", "marketing", ""},
                              {"Весы", "equipment", "b1ab72a1-1327-449f-b669-3ac34cfcadd2"},
                              {"E-POS", "equipment", "dd2462f2-099d-49be-be54-830bd06212ba"}};
    for (const auto& n : names) {
        api::applications::ApplicationDto a;
        // A row with an empty third column gets a generated id; the others keep the fixed one,
        // because the client looks them up by it.
        a.id = *n[2] ? QString::fromLatin1(n[2]) : store.makeId("application");
        a.language = QStringLiteral("ru");
        a.name = QString::fromUtf8(n[0]);
        a.shortDescription = a.name;
        a.price = Number(0);
        a.priceCurrency = QStringLiteral("UZS");
        a.trialDaysLimit = Number(14);
        a.category = QString::fromUtf8(n[1]);
        a.status = Number(1);
        a.createdAt = QStringLiteral("2024-01-01 00:00:00");
        a.appCompanyStatus = Number(0);
        // The special rows are picked by comparing the name with the table above, so a name
        // changed there has to be changed here too, or the row silently keeps the plain defaults.
        if (qstrcmp(n[0], "Tovix Pay") == 0) {
            a.shortDescription = QStringLiteral("Оплата по QR-коду и кодам кошельков Click, Payme и Uzum");
            a.fullDescription = QStringLiteral("Покупатель оплачивает покупку, сканируя QR-код счёта в приложении кошелька, "
                                               "или показывает кассиру платёжный код кошелька. Чек фискализируется автоматически.");
            a.createdBy = QStringLiteral("Tovix");
            a.priceInfo = QStringLiteral("Комиссия с платежа");
            a.site = QStringLiteral("https://pay.example.invalid");
            a.phoneNumbers = {QStringLiteral("+998 71 200 00 00")};
            // 1 is also what the activate route writes to app_company_status, so this application
            // starts out as already installed.
            a.appCompanyStatus = Number(1);
            a.appActivateDate = QStringLiteral("2024-03-01 09:00:00");
        }
        if (qstrcmp(n[0], "E-POS") == 0 && eposActive) {
            // "Касса 1" fiscalises every sale, so the fiscal module is on and marked goods ask their codes.
            a.appCompanyStatus = Number(1);
            a.appActivateDate = QStringLiteral("2024-03-01 09:00:00");
        }
        out.push_back(a.toJson());
    }
    return out;
}

// Builds one element of a template with plain, left-aligned, unturned text as the default; the
// callers change only what differs. Position and size are in the millimetres of the tag, and the
// height goes into the field called length.
api::price_tag::PriceTagPropertyDto tagElement(DemoStore& store, const char* key, const char* type, double x, double y, double w, double h,
                                               double fontSize = 12) {
    api::price_tag::PriceTagPropertyDto p;
    p.id = store.makeId("price-tag-property");
    p.name = QString::fromLatin1(key);
    p.type = QString::fromLatin1(type);
    p.xAxis = x;
    p.yAxis = y;
    p.width = w;
    p.length = h;
    p.fontSize = fontSize;
    p.fontFamily = QStringLiteral("Roboto");
    p.isBold = false;
    p.isItalic = false;
    p.isUnderlined = false;
    p.isLineThrough = false;
    p.isQrCode = false;
    p.alignmentType = QStringLiteral("LEFT");
    p.rotation = 0;
    return p;
}

// The shop's logo for the pictured template, a file of this server.
QByteArray demoLogoPng() {
    // The white shapes form a T: a bar from 24 to 96 across the top and a stem from 51 to 69,
    // centred on 60, the middle of the 120 pixel square. The fill comes first because a new QImage
    // holds undefined pixels.
    QImage logo(120, 120, QImage::Format_ARGB32);
    logo.fill(QColor(0x1F, 0x78, 0xFF));
    // Shapes only: the server has no fonts to draw with.
    QPainter p(&logo);
    p.fillRect(QRect(24, 24, 72, 18), Qt::white);
    p.fillRect(QRect(51, 24, 18, 72), Qt::white);
    // Painting is ended before the image is encoded, so the painter no longer holds it when the
    // PNG is written.
    p.end();
    return pngOf(logo);
}

// Three templates: a plain one, one with a picture and a QR code (the texts 2 mm clear of it), and
// one with a turned name.
void seedPriceTags(DemoStore& store) {
    using api::price_tag::PriceTagDto;
    PriceTagDto plain;
    plain.id = store.makeId("price-tag");
    plain.name = QStringLiteral("Ценник 58x40");
    plain.width = 58;
    plain.length = 40;
    plain.barcodeType = QStringLiteral("EAN13");
    // The three elements stack with a gap of 1 between them: name from 2 to 12, price from 13 to
    // 22, barcode from 23 to 38. Each spans 2 to 56 of the 58 width, which leaves a margin of 2 on
    // every side.
    auto name = tagElement(store, "product_name", "text", 2, 2, 54, 10, 14);
    name.isBold = true;
    auto price = tagElement(store, "retail_price", "text", 2, 13, 54, 9, 20);
    price.fontFamily = QStringLiteral("Gilroy");
    price.isBold = true;
    price.alignmentType = QStringLiteral("RIGHT");
    plain.properties = {name, price, tagElement(store, "barcode", "barcode", 2, 23, 54, 15)};
    store.priceTags.push_back(plain.toJson());

    PriceTagDto pictured;
    pictured.id = store.makeId("price-tag");
    pictured.name = QStringLiteral("Ценник с логотипом 70x40");
    pictured.width = 70;
    pictured.length = 40;
    pictured.barcodeType = QStringLiteral("CODE128");
    // The logo fills 2 to 16 across and the QR code below it 2 to 18, so the texts start at 20.
    // Being 48 wide they end at 68 of 70.
    auto logo = tagElement(store, "", "image", 2, 2, 14, 14);
    logo.image = QStringLiteral("/files/price-tag-logo.png");  // made absolute when served
    auto title = tagElement(store, "product_name", "text", 20, 2, 48, 14, 13);
    title.fontFamily = QStringLiteral("Inter");
    auto amount = tagElement(store, "retail_price", "text", 20, 17, 48, 8, 18);
    amount.fontFamily = QStringLiteral("Gilroy-Bold");
    auto qr = tagElement(store, "barcode", "customField", 2, 20, 16, 16);
    // The flag is what sets this element apart from an ordinary custom field: its type stays
    // "customField" and its key is the same "barcode" the plain template uses.
    qr.isQrCode = true;
    auto date = tagElement(store, "print_date", "text", 20, 30, 48, 6, 9);
    date.isItalic = true;
    pictured.properties = {logo, title, amount, qr, date};
    store.priceTags.push_back(pictured.toJson());
    // The key is the bare file name, the last segment of the image path set above; the two have to
    // stay the same for the picture to be found.
    store.fileContents.insert(QStringLiteral("price-tag-logo.png"), {demoLogoPng(), "image/png"});

    PriceTagDto turned;
    turned.id = store.makeId("price-tag");
    turned.name = QStringLiteral("Полочный 60x40, повёрнутый");
    turned.width = 60;
    turned.length = 40;
    turned.barcodeType = QStringLiteral("EAN13");
    // Before turning, the box is 36 wide and 8 high at x 10. Turned by 90 degrees about that
    // corner it covers 2 to 10 across and 2 to 38 down, which is why x is 10 and not 2, and why
    // the other elements start at 12.
    auto side = tagElement(store, "product_sku", "text", 10, 2, 36, 8, 10);
    side.rotation = 90;  // turns about its top-left corner, so it runs down the left edge
    auto big = tagElement(store, "retail_price", "text", 12, 4, 46, 12, 22);
    big.isBold = true;
    big.alignmentType = QStringLiteral("CENTER");
    auto label = tagElement(store, "product_name", "text", 12, 17, 46, 8, 11);
    label.alignmentType = QStringLiteral("CENTER");
    turned.properties = {side, big, label, tagElement(store, "barcode", "barcode", 12, 26, 46, 12)};
    store.priceTags.push_back(turned.toJson());
}

// Fills the store with applications, price tags and the first shop's payment settings. The
// applications list serves as the marker for all three: once it has rows, a further call does
// nothing, so later edits by the routes are not overwritten.
void seedOnce(DemoContext& c) {
    if (!c.store.applications.isEmpty()) return;
    for (const auto& a : applicationsSeed(c.store, c.options.eposApplication)) c.store.applications.push_back(a);
    seedPriceTags(c.store);
    // The shops must already be in the store at this point. Without any, no shop gets payment
    // settings, and the marker above keeps a later call from adding them.
    if (!c.store.shops.isEmpty()) {
        c.store.payServiceShops[qtext(c.store.shops.front(), "id")] = {{"status", "active"},
                                                                       {"multicard_store_id", "5d3c1f0a-7b2e-4c6d-9a8f-1e2d3c4b5a69"}};
    }
}

// The content and content type of the form's first file part.
DemoStore::StoredFile filePartOf(const QByteArray& body) {
    // Works on the raw body: the first line is the boundary, the lines up to the blank line are
    // the part's headers, and the content runs until the boundary comes again. The result stays
    // empty when either line end is not found.
    DemoStore::StoredFile out;
    const qsizetype firstLineEnd = body.indexOf("\r\n");
    const qsizetype headersEnd = body.indexOf("\r\n\r\n");
    if (firstLineEnd < 0 || headersEnd < 0) return out;
    // The leading dashes stay part of the boundary, so the search for the closing one needs no
    // extra prefix.
    const QByteArray boundary = body.left(firstLineEnd);
    const QByteArray headers = body.mid(firstLineEnd + 2, headersEnd - firstLineEnd - 2);
    for (const QByteArray& line : headers.split('\n')) {
        // Only the comparison is in lower case; the value is cut from the line as sent, after the
        // 13 characters of "content-type:". Splitting at the line feed leaves a carriage return at
        // the end, which trimmed() removes.
        if (line.toLower().startsWith("content-type:")) out.contentType = line.mid(13).trimmed();
    }
    const qsizetype start = headersEnd + 4;
    // The line break before the boundary belongs to the delimiter, not to the file, so it is part
    // of the search text and does not end up in the content. Without a closing boundary, the
    // length -1 takes everything to the end.
    const qsizetype end = body.indexOf("\r\n" + boundary, start);
    out.content = body.mid(start, end < 0 ? -1 : end - start);
    return out;
}

// Sets the three fields that make an invoice paid, so that polling and scanning leave it in the
// same form. The receipt address is built from the invoice's own uuid, which must be set before.
void markPaid(Json& invoice, const char* provider) {
    invoice["status"] = "success";
    invoice["ps"] = provider;
    invoice["receipt_url"] = QStringLiteral("https://pay.example.invalid/receipt/%1").arg(qtext(invoice, "uuid")).toStdString();
}

// Returns the stored invoice itself, so a change through the pointer is seen by the next read. It
// is meant for use within one request, as adding an invoice can move the list's elements.
Json* findInvoice(DemoStore& store, const QString& id) {
    for (auto& i : store.invoices) {
        if (qtext(i, "uuid") == id) return &i;
    }
    return nullptr;
}

}  // namespace

void addServiceRoutes(Router& r, DemoContext& c) {
    // Seeding comes before the routes are added, so the first request already finds the data. The
    // handlers hold the context by reference, and it has to outlive the router.
    seedOnce(c);

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/upload"), [&c](DemoRequest& req) {
        // A prefix test, because the header value goes on with the boundary parameter.
        if (!req.header("Content-Type").startsWith("multipart/form-data")) {
            return DemoResponse::error(415, QStringLiteral("A multipart form with a \"file\" field is needed"));
        }
        // Only the part's file name is kept; it becomes a name of this server, never a path.
        static const QRegularExpression nameRe(QStringLiteral("name=\"file\"; filename=\"([^\"]*)\""));
        // Only the first 4096 bytes are searched, since the part's headers stand at the start and
        // the rest may be a large binary file.
        const auto m = nameRe.match(QString::fromUtf8(req.body.left(4096)));
        if (!m.hasMatch()) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"file", "required"}});
        // The name is cut after the last slash and then after the last backslash, so paths of both
        // styles lose their folders. Each other character outside the allowed set becomes an
        // underscore: "docs\my photo.png" is kept as "my_photo.png".
        QString safe = m.captured(1).section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
        const QString stored = c.store.makeId("file") + QLatin1Char('-') + safe;
        c.store.files.push_back({{"filename", stored.toStdString()}, {"size", req.body.size()}});
        // The content is stored under the same name that ends file_url, so the address given to
        // the client leads back to this entry.
        c.store.fileContents.insert(stored, filePartOf(req.body));
        Json body = Json::object();
        body["filename"] = stored.toStdString();
        body["file_url"] = QStringLiteral("http://127.0.0.1:%1/files/%2").arg(c.port).arg(stored).toStdString();
        return DemoResponse::json(body);
    });

    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/order/add-e-pos-log"), [&c](DemoRequest& req) {
        Json body = req.json();
        if (qtext(body, "order_id").isEmpty()) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"order_id", "required"}});
        // Replaces an id the client may have sent; all its other fields are kept as they came.
        body["id"] = c.store.makeId("epos-log").toStdString();
        // The log is added before the orders are updated, because the count and the list written
        // to the order have to include it. A log for an order the store does not hold is still
        // kept and answered as saved.
        c.store.eposLogs.push_back(body);
        // The kept order counts its fiscal logs from now on, and a later read carries the count.
        const QString orderId = qtext(body, "order_id");
        for (auto& order : c.store.orders) {
            if (qtext(order, "id") != orderId) continue;
            order["epos_log_qty"] = c.store.eposLogCountOf(orderId);
            order["epos_logs"] = c.store.eposLogsOf(orderId);
            order["updated_at"] = DemoStore::nowText().toStdString();
        }
        return DemoResponse::message(QStringLiteral("Fiscal log saved"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/application"), [&c](DemoRequest&) {
        Json list = Json::array();
        for (const auto& a : c.store.applications) list.push_back(a);
        return DemoResponse::json({{"count", list.size()}, {"applications", list}});
    });
    for (const char* action : {"activate", "deactivate"}) {
        // Worked out once per route and captured by value, so each of the two handlers keeps its
        // own direction after the loop has moved on.
        const bool on = qstrcmp(action, "activate") == 0;
        r.authed(QStringLiteral("POST"), QStringLiteral("/v1/application/") + QLatin1String(action), [&c, on](DemoRequest& req) {
            const QString id = qtext(req.json(), "application_id");
            for (auto& a : c.store.applications) {
                if (qtext(a, "id") != id) continue;
                a["app_company_status"] = on ? 1 : 0;
                // Deactivating clears the date with null, so a date is present only while the
                // application is on.
                a["app_activate_date"] = on ? Json(DemoStore::nowText().toStdString()) : Json(nullptr);
                return DemoResponse::message(on ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
            }
            return DemoResponse::notFound(QStringLiteral("Application"));
        });
    }

    // The QR payment service: an invoice in "draft" until a scanned code pays it.
    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/tovix-pay/invoice"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString orderId = qtext(body, "order_id");
        const double amount = body.value("amount", Json(0)).is_number() ? body["amount"].get<double>() : 0.0;
        if (orderId.isEmpty() || amount <= 0) {
            return DemoResponse::json({{"error", {{"code", "VALIDATION_ERROR"}, {"message", "order_id and a positive amount are needed"}}},
                                       {"data", nullptr}},
                                      422);
        }
        // Checked after the request's own fields, so a malformed request gets 422 even with this
        // switch on. No invoice is stored in this case.
        if (c.store.tovixPayShopUnknown) {
            // The provider's answer for a shop it does not know, as the service relays it.
            return DemoResponse::json({{"message", "shop is not registered with the provider"},
                                       {"data", {{"error_code", 8007}, {"data", {{"status_code", 404}, {"error", {{"code", "ERROR_NOT_FOUND"}, {"message", "store not found"}}}}}}}},
                                      400);
        }
        const QString id = c.store.makeId("invoice");
        Json inv = Json::object();
        inv["uuid"] = id.toStdString();
        inv["order_id"] = orderId.toStdString();
        inv["status"] = "draft";
        inv["checkout_url"] = QStringLiteral("https://pay.example.invalid/checkout/%1").arg(id).toStdString();
        inv["receipt_url"] = "";
        inv["ps"] = "";
        // Rounded, not cut: 19.99 times 100 is slightly below 1999 as a double, and a plain cast
        // would store 1998.
        inv["amount_coins"] = qint64(std::llround(amount * 100));
        // Only a JSON true switches this on; a missing key, the number 1 or the text "true" all
        // give false.
        inv["with_ofd"] = body.value("with_ofd", Json(false)) == true;
        c.store.invoices.push_back(inv);
        return DemoResponse::json({{"error", nullptr},
                                   {"data", {{"checkout_url", inv["checkout_url"]}, {"uuid", inv["uuid"]}}},
                                   {"status_code", 200},
                                   {"correlation_id", nullptr},
                                   {"topic", nullptr}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/tovix-pay/invoice/{id}"), [&c](DemoRequest& req) {
        const QString id = req.params.value(QStringLiteral("id"));
        Json* inv = findInvoice(c.store, id);
        if (!inv) return DemoResponse::notFound(QStringLiteral("Invoice"));
        // Counts this read as well, separately for each invoice. With a threshold of 3 the first
        // two reads answer "draft" and the third already carries the final status. An unknown id
        // has returned before and is not counted.
        const int reads = ++c.store.invoiceReads[id];
        // The customer "pays" the QR code once the invoice has been read often enough.
        if (c.store.tovixPayPaidAfterPolls > 0 && reads >= c.store.tovixPayPaidAfterPolls && qtext(*inv, "status") == QLatin1String("draft")) {
            const QString final = c.store.tovixPayFinalStatus;
            (*inv)["status"] = final.toStdString();
            // Any other final status changes the status alone; the provider and the receipt
            // address remain empty.
            if (final == QLatin1String("success")) markPaid(*inv, "click");
        }
        return DemoResponse::json(*inv);
    });
    // Only confirms that the invoice exists. Nothing is changed here; the status moves on through
    // the reads or a scan.
    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/tovix-pay/invoice/{id}/start-sync"), [&c](DemoRequest& req) {
        return findInvoice(c.store, req.params.value(QStringLiteral("id"))) ? DemoResponse::message(QStringLiteral("Sync started"))
                                                                            : DemoResponse::notFound(QStringLiteral("Invoice"));
    });
    r.authed(QStringLiteral("POST"), QStringLiteral("/v1/tovix-pay/invoice/scanpay"), [&c](DemoRequest& req) {
        const Json body = req.json();
        Json* inv = findInvoice(c.store, qtext(body, "invoice_id"));
        if (!inv) return DemoResponse::notFound(QStringLiteral("Invoice"));
        // A code of 6 to 32 digits pays, except three prefixes: "99" the provider refuses (with
        // its details), "98" it cannot tell whether the debit went through (the invoice stays
        // unpaid), "97" its callback timed out after the debit (the invoice is paid). Any other
        // code is answered as failed.
        const QString code = qtext(body, "code");
        static const QRegularExpression digits(QStringLiteral("^[0-9]{6,32}$"));
        // Tested before the invoice's status, so a malformed code such as "12345" is answered as
        // failed even for a closed invoice. The invoice itself is not touched.
        if (!digits.match(code).hasMatch()) return DemoResponse::json({{"status", "failed"}, {"ps", "payme"}, {"receipt_url", nullptr}});
        const auto refusal = [](const char* errorCode, const char* details) {
            return DemoResponse::json({{"message", "scan-to-pay refused"},
                                       {"errors", Json::array({{{"code", errorCode}, {"details", details}}})}},
                                      400);
        };
        // A withdrawn invoice (its order deleted) or one paid already takes no payment.
        if (qtext(*inv, "status") != QLatin1String("draft")) return refusal("ERROR_INVOICE_CLOSED", "Счёт закрыт");
        if (code.startsWith(QLatin1String("99"))) return refusal("ERROR_INSUFFICIENT_FUNDS", "Недостаточно средств на счёте кошелька");
        if (code.startsWith(QLatin1String("98"))) return refusal("ERROR_DEBIT_UNKNOWN", "");
        // The place of this call matters: "99" and "98" have returned before it and leave a draft,
        // while "97" is tested after it. A code such as "97123456" therefore gets a 400, yet the
        // next read of the invoice shows it as paid.
        markPaid(*inv, "payme");
        if (code.startsWith(QLatin1String("97"))) return refusal("ERROR_CALLBACK_TIMEOUT", "");
        return DemoResponse::json({{"status", "success"}, {"ps", "payme"}, {"receipt_url", (*inv)["receipt_url"]}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/tovix-pay/onboarding"), [&c](DemoRequest&) {
        Json shops = Json::array();
        for (const auto& s : c.store.shops) {
            // Every shop of the store is listed, starting from these defaults; a shop without
            // saved settings appears as inactive.
            Json shop = {{"shop_id", s["id"]},
                         {"status", "inactive"},
                         {"multicard_store_id", nullptr},
                         {"paymego_cashbox_id", nullptr},
                         {"paymego_secret", nullptr},
                         {"default_ikpu", nullptr},
                         {"default_package_code", nullptr},
                         {"fiscal_as_single_item_enabled", false}};
            const auto saved = c.store.payServiceShops.constFind(qtext(s, "id"));
            if (saved != c.store.payServiceShops.constEnd()) {
                // Saved keys replace the defaults one by one, so a key that was never saved still
                // appears with its default.
                for (auto it = saved->begin(); it != saved->end(); ++it) shop[it.key()] = it.value();
            }
            shops.push_back(shop);
        }
        return DemoResponse::json({{"shops", shops}});
    });
    // Saved settings show up in the next read; keys the request leaves out stay as they were.
    r.authed(QStringLiteral("PUT"), QStringLiteral("/v1/tovix-pay/onboarding"), [&c](DemoRequest& req) {
        const Json body = req.json();
        if (!body.is_object() || !body.contains("shops") || !body["shops"].is_array()) {
            return DemoResponse::validation(QStringLiteral("Validation failed"), {{"shops", "required"}});
        }
        // This first pass only checks, and the second one writes. If the second of two entries
        // names an unknown shop, the first is not saved either, so a refused request changes
        // nothing.
        for (const auto& shop : body["shops"]) {
            const QString id = qtext(shop, "shop_id");
            bool known = false;
            for (const auto& s : c.store.shops) known = known || qtext(s, "id") == id;
            if (!known) return DemoResponse::notFound(QStringLiteral("Shop"));
            // The status is needed in every entry, even when only another setting is meant to
            // change.
            if (qtext(shop, "status").isEmpty()) return DemoResponse::validation(QStringLiteral("Validation failed"), {{"status", "required"}});
        }
        for (const auto& shop : body["shops"]) {
            Json& saved = c.store.payServiceShops[qtext(shop, "shop_id")];
            // The lookup creates the row for a shop without settings; it is made an object before
            // keys are written to it.
            if (!saved.is_object()) saved = Json::object();
            for (const char* key : {"status", "multicard_store_id", "paymego_cashbox_id", "paymego_secret", "default_ikpu", "default_package_code"}) {
                // A null is stored and so clears the setting, while a missing key leaves it alone.
                // Values of other types are passed over without an error.
                if (shop.contains(key) && (shop[key].is_string() || shop[key].is_null())) saved[key] = shop[key];
            }
        }
        return DemoResponse::message(QStringLiteral("Saved"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v2/company-bookmark"), [&c](DemoRequest& req) {
        // "search" narrows the list to the bookmarks whose entity name holds the text.
        const QString search = req.queryValue(QStringLiteral("search")).toLower();
        QList<Json> found;
        for (const auto& b : c.store.bookmarks) {
            const Json& info = b.value("entity_info", Json::object());
            // A bookmark without a text name gets an empty one here: it is listed when there is no
            // search and drops out as soon as there is one.
            const QString name = info.is_object() && info.value("name", Json()).is_string() ? qtext(info, "name").toLower() : QString();
            if (search.isEmpty() || name.contains(search)) found.push_back(b);
        }
        const Json page = listPage(found, req.queryInt(QStringLiteral("page"), 1), req.queryInt(QStringLiteral("limit"), 100));
        // The count covers all matches, not just those on the page, so the client can tell how
        // many pages there are.
        return DemoResponse::json({{"count", found.size()}, {"bookmarks", page}});
    });
    r.authed(QStringLiteral("POST"), QStringLiteral("/v2/company-bookmark"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const QString type = qtext(body, "entity_type");
        const QString entity = qtext(body, "entity_id");
        if (type.isEmpty() || entity.isEmpty()) {
            return DemoResponse::validation(QStringLiteral("Validation failed"), {{"entity_type", "required"}, {"entity_id", "required"}});
        }
        for (const auto& existing : c.store.bookmarks) {
            // The pair of type and id has to be unique; the same id under another type is a
            // separate bookmark.
            if (qtext(existing, "entity_type") == type && qtext(existing, "entity_id") == entity) {
                return DemoResponse::error(409, QStringLiteral("Bookmark already exists"));
            }
        }
        Json info = {{"name", nullptr}, {"image", nullptr}};
        auto it = c.store.productIndex.constFind(entity);
        // The name is copied from the product when the id is found in the product index. Entities
        // of other kinds are accepted too and keep a null name.
        if (it != c.store.productIndex.constEnd()) info["name"] = c.store.products[*it]["name"];
        Json b = Json::object();
        b["id"] = c.store.makeId("bookmark").toStdString();
        b["company_id"] = c.store.companyId.toStdString();
        b["entity_type"] = type.toStdString();
        b["entity_id"] = entity.toStdString();
        b["entity_info"] = info;
        // The list's size is read before the new row is added, so the first bookmark gets position
        // 1.
        b["position"] = c.store.bookmarks.size() + 1;
        b["updated_at"] = DemoStore::nowText().toStdString();
        c.store.bookmarks.push_back(b);
        return DemoResponse::json(b);
    });
    r.authed(QStringLiteral("PATCH"), QStringLiteral("/v2/company-bookmark/positions"), [&c](DemoRequest& req) {
        for (const auto& item : req.json().value("bookmarks", Json::array())) {
            for (auto& b : c.store.bookmarks) {
                // Entries with an unknown id or without a position are passed over, and the answer
                // is the same.
                if (b["id"] == item.value("id", Json(nullptr)) && item.contains("position")) {
                    b["position"] = item["position"];
                    b["updated_at"] = DemoStore::nowText().toStdString();
                }
            }
        }
        // The stored list itself is sorted, because the read route returns bookmarks in list order
        // and does not look at the position. The sort is stable, so bookmarks with equal positions
        // keep their earlier order.
        std::stable_sort(c.store.bookmarks.begin(), c.store.bookmarks.end(),
                         [](const Json& a, const Json& b) { return a["position"].get<qint64>() < b["position"].get<qint64>(); });
        return DemoResponse::message(QStringLiteral("Positions saved"));
    });
    r.authed(QStringLiteral("DELETE"), QStringLiteral("/v2/company-bookmark/{id}"), [&c](DemoRequest& req) {
        const QString id = req.params.value(QStringLiteral("id"));
        const auto before = c.store.bookmarks.size();
        c.store.bookmarks.removeIf([&id](const Json& b) { return qtext(b, "id") == id; });
        // An unchanged size means that no bookmark had this id.
        return before == c.store.bookmarks.size() ? DemoResponse::notFound(QStringLiteral("Bookmark"))
                                                  : DemoResponse::message(QStringLiteral("Deleted"));
    });

    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/price-tag"), [&c](DemoRequest&) {
        Json list = Json::array();
        // The list carries just id and name; the elements of a template come from the route for a
        // single one.
        for (const auto& t : c.store.priceTags) list.push_back({{"id", t["id"]}, {"name", t["name"]}});
        return DemoResponse::json({{"price_tags", list}});
    });
    r.authed(QStringLiteral("GET"), QStringLiteral("/v1/price-tag/{id}"), [&c](DemoRequest& req) {
        for (const auto& t : c.store.priceTags) {
            if (qtext(t, "id") != req.params.value(QStringLiteral("id"))) continue;
            // Pictures of this server are given with its own address.
            Json answer = t;
            // Works on the copy, so the stored template keeps its relative path and the port is
            // filled in anew for each answer. An image that does not begin with a slash is passed
            // on unchanged.
            for (auto& p : answer["properties"]) {
                const QString image = qtext(p, "image");
                if (image.startsWith(QLatin1Char('/'))) p["image"] = QStringLiteral("http://127.0.0.1:%1%2").arg(c.port).arg(image).toStdString();
            }
            return DemoResponse::json(answer);
        }
        return DemoResponse::notFound(QStringLiteral("Price tag"));
    });
}

}  // namespace tovix::demo
