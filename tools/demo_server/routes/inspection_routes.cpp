// The inspection and fault interface under "/demo": counts and uploads, and the flags that
// make the next requests fail, slow the answers, drop the websockets or expire the tokens.

#include "routes/routes.h"

#include "fake_label_scale.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace tovix::demo {

namespace {

Json list(const QList<Json>& items) {
    Json out = Json::array();
    for (const auto& j : items) out.push_back(j);
    return out;
}

// "product-N.png" and "user-N.png": a product's or a user's photo drawn here, one colour each, so
// the demo carries no binary assets. Empty for any other name.
QByteArray drawnPhoto(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^(product|user)-(\\d{1,6})\\.png$"));
    const auto match = pattern.match(name);
    if (!match.hasMatch()) return {};
    const int n = match.captured(2).toInt() + (match.captured(1) == QLatin1String("user") ? 180 : 0);
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 90, 235));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((n * 47) % 360, 170, 180));
    painter.drawRoundedRect(QRectF(50, 70, 140, 120), 18, 18);
    painter.drawEllipse(QRectF(90, 40, 60, 60));
    painter.end();
    return pngOf(image);
}

// The receipt template's logo, as large as the template places it: drawn, since the server has
// no binary assets and no fonts.
QByteArray receiptLogo() {
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(4, 8, 64, 64), 12, 12);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(18, 22, 36, 9));
    painter.drawRect(QRectF(31, 22, 10, 38));
    painter.setBrush(Qt::black);
    for (int i = 0; i < 3; ++i) painter.drawRoundedRect(QRectF(80, 16 + i * 18, 112 - i * 24, 10), 4, 4);
    painter.end();
    return pngOf(image);
}

}  // namespace

void addInspectionRoutes(Router& r, DemoContext& c) {
    r.open(QStringLiteral("GET"), QStringLiteral("/demo/state"), [&c](DemoRequest&) {
        Json body = Json::object();
        body["company"] = c.store.companyName.toStdString();
        body["counts"] = c.store.counts();
        body["websocket_connections"] = c.ws.connectionCount();
        body["websocket_frames_sent"] = c.ws.framesSent();
        body["websocket_handshakes"] = c.ws.acceptedCount();
        body["live_access_tokens"] = c.tokens.liveAccessTokens();
        // Each uploaded order says whether the server's copy was deleted since (an abandoned QR
        // payment's order is withdrawn so).
        Json uploaded = Json::array();
        for (const auto& up : c.store.uploadedOrders) {
            Json shown = up;
            const QString id = qtext(up, "order_id");
            for (const auto& o : c.store.orders) {
                if (qtext(o, "id") == id) shown["deleted"] = o.value("deleted", Json(false)) == true;
            }
            uploaded.push_back(std::move(shown));
        }
        body["uploaded_orders"] = uploaded;
        body["invoices"] = list(c.store.invoices);
        Json orderUploads = Json::object();
        for (auto it = c.store.orderUploadCounts.cbegin(); it != c.store.orderUploadCounts.cend(); ++it) orderUploads[it.key().toStdString()] = it.value();
        Json uploadCounts = {{"orders", orderUploads}};
        for (const QString& kind : FaultBook::uploadKinds()) {
            if (kind == QLatin1String("orders")) continue;
            Json ids = Json::object();
            const auto counts = c.store.uploadCounts.value(kind);
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) ids[it.key().toStdString()] = it.value();
            uploadCounts[kind.toStdString()] = ids;
        }
        body["upload_counts"] = uploadCounts;
        body["uploaded_customers"] = list(c.store.uploadedCustomers);
        body["uploaded_products"] = list(c.store.uploadedProducts);
        body["goods_receipts"] = list(c.store.goodsReceipts);
        body["fiscal_transactions"] = list(c.store.fiscalTransactions);
        body["epos_logs"] = list(c.store.eposLogs);
        Json shifts = Json::object();
        for (auto it = c.store.shifts.cbegin(); it != c.store.shifts.cend(); ++it) {
            shifts[it.key().toStdString()] = {{"history_id", it->historyId.toStdString()},
                                              {"action_type", it->actionType.toStdString()},
                                              {"devices", it->devices.size()}};
        }
        body["shifts"] = shifts;
        body["faults"] = c.faults.toJson();
        body["label_scale"] = c.labelScale ? c.labelScale->toJson() : Json(nullptr);
        return DemoResponse::json(body);
    });

    // The label scale's switches: {"silent": true, "busy": 2, "retry_code": 3, "refuse_from": 5,
    // "fail_plu": 7, "error_code": 9}; absent keys leave a switch as it is.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/label-scale/faults"), [&c](DemoRequest& req) {
        if (!c.labelScale) return DemoResponse::error(404, QStringLiteral("no label scale"));
        const Json b = req.json();
        auto& scale = *c.labelScale;
        if (b.contains("silent") && b["silent"].is_boolean()) scale.silent = b["silent"].get<bool>();
        if (b.contains("busy") && b["busy"].is_number_integer()) scale.busyReplies = b["busy"].get<int>();
        if (b.contains("retry_code") && b["retry_code"].is_number_integer()) scale.retryCodeReplies = b["retry_code"].get<int>();
        if (b.contains("refuse_from") && b["refuse_from"].is_number_integer()) {
            scale.refuseFromRequest = int(scale.requests.size()) + b["refuse_from"].get<int>();
        }
        if (b.contains("fail_plu") && b["fail_plu"].is_number_integer()) {
            scale.failingPlus.insert(b["fail_plu"].get<int>(), b.value("error_code", 9));
        }
        return DemoResponse::json(scale.toJson());
    });

    // {"path": "/api/v1/user-self", "status": 500, "count": 1, "method": "GET", "message": "..."}
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/fail"), [&c](DemoRequest& req) {
        const Json b = req.json();
        FaultBook::Failure f;
        f.path = qtext(b, "path");
        f.method = qtext(b, "method");
        f.message = qtext(b, "message");
        if (b.is_object() && b.contains("status") && b["status"].is_number_integer()) f.status = b["status"].get<int>();
        if (b.is_object() && b.contains("count") && b["count"].is_number_integer()) f.remaining = b["count"].get<int>();
        if (f.path.isEmpty() || f.status < 100 || f.status > 599 || f.remaining < 1) {
            return DemoResponse::validation(QStringLiteral("path, status (100-599) and count (at least 1) are needed"),
                                            Json::object());
        }
        c.faults.addFailure(f);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"message": "products archived", "data": [{"product_id": "..."}], "product_id": "...", "count": 1}:
    // the next order uploads (naming the product, when given) are refused with that message and
    // data unless they skip that check.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/refuse-order"), [&c](DemoRequest& req) {
        const Json b = req.json();
        FaultBook::OrderRefusal f;
        f.productId = qtext(b, "product_id");
        f.message = qtext(b, "message");
        if (b.is_object() && b.contains("data")) f.data = b["data"];
        if (b.is_object() && b.contains("count") && b["count"].is_number_integer()) f.remaining = b["count"].get<int>();
        if (f.message.isEmpty() || f.remaining < 1) return DemoResponse::validation(QStringLiteral("message and count (at least 1) are needed"), Json::object());
        c.faults.addOrderRefusal(f);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"count": 1}: the next accepted order uploads are kept malformed (see FaultBook).
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/malformed-order"), [&c](DemoRequest& req) {
        const Json b = req.json();
        int count = 1;
        if (b.is_object() && b.contains("count") && b["count"].is_number_integer()) count = b["count"].get<int>();
        if (count < 1) return DemoResponse::validation(QStringLiteral("count (at least 1) is needed"), Json::object());
        c.faults.addMalformedOrders(count);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"seconds": 60}: the main port refuses connections for that long (the host down, not an
    // error status); nothing can switch it back sooner, as nothing reaches the server meanwhile.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/refuse-connections"), [&c](DemoRequest& req) {
        const Json b = req.json();
        const int seconds = b.is_object() && b.contains("seconds") && b["seconds"].is_number_integer() ? b["seconds"].get<int>() : -1;
        if (seconds < 1 || seconds > 3600) return DemoResponse::validation(QStringLiteral("seconds must be 1 to 3600"), Json::object());
        if (c.refuseConnectionsFor) c.refuseConnectionsFor(std::chrono::seconds(seconds));
        return DemoResponse::json(Json{{"refusing_seconds", seconds}});
    });

    // {"path": "*", "delay_ms": 1500, "count": 3}; count absent: until cleared.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/delay"), [&c](DemoRequest& req) {
        const Json b = req.json();
        FaultBook::Delay d;
        d.path = qtext(b, "path");
        if (d.path.isEmpty()) d.path = QStringLiteral("*");
        const int ms = b.is_object() && b.contains("delay_ms") && b["delay_ms"].is_number_integer() ? b["delay_ms"].get<int>() : -1;
        if (ms < 0 || ms > 600000) return DemoResponse::validation(QStringLiteral("delay_ms must be 0 to 600000"), Json::object());
        d.delay = std::chrono::milliseconds(ms);
        if (b.contains("count") && b["count"].is_number_integer()) d.remaining = b["count"].get<int>();
        c.faults.addDelay(d);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"kind": "customers", "delay_ms": 5000, "count": 1}: the answers of the next uploads of a
    // kind (FaultBook::uploadKinds) are held back; the uploads themselves are taken at once.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/delay-upload"), [&c](DemoRequest& req) {
        const Json b = req.json();
        const QString kind = qtext(b, "kind");
        const int ms = b.is_object() && b.contains("delay_ms") && b["delay_ms"].is_number_integer() ? b["delay_ms"].get<int>() : -1;
        const int count = b.is_object() && b.contains("count") && b["count"].is_number_integer() ? b["count"].get<int>() : 1;
        if (!FaultBook::uploadKinds().contains(kind) || ms < 0 || ms > 600000 || count < 1) {
            return DemoResponse::validation(QStringLiteral("kind (") + FaultBook::uploadKinds().join(QStringLiteral(", ")) +
                                                QStringLiteral("), delay_ms (0 to 600000) and count (at least 1) are needed"),
                                            Json::object());
        }
        c.faults.addUploadDelay(kind, std::chrono::milliseconds(ms), count);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"path": "/api/v1/debt/*", "method": "POST", "mode": "apply-late", "hold_ms": 5000, "count": 1}: the next
    // requests of the path are taken in only after hold_ms ("apply-late"), have their line dropped
    // after they were read ("drop"; applied first with "apply": true), or are applied and answered
    // with "status" (503 unless given; "fail-after-apply").
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/answer"), [&c](DemoRequest& req) {
        const Json b = req.json();
        FaultBook::AnswerFault f;
        f.path = qtext(b, "path");
        f.method = qtext(b, "method");
        const auto mode = FaultBook::answerModeOf(qtext(b, "mode"));
        const auto integer = [&](const char* key, int fallback) {
            return b.is_object() && b.contains(key) && b[key].is_number_integer() ? b[key].get<int>() : fallback;
        };
        f.hold = std::chrono::milliseconds(integer("hold_ms", 0));
        f.status = integer("status", 503);
        f.remaining = integer("count", 1);
        if (b.is_object() && b.contains("apply") && b["apply"].is_boolean()) f.apply = b["apply"].get<bool>();
        else if (mode == FaultBook::AnswerFault::Mode::dropAfterReading) f.apply = false;
        if (f.path.isEmpty() || !mode || f.hold.count() < 0 || f.hold.count() > 600000 || f.status < 100 || f.status > 599 || f.remaining < 1) {
            return DemoResponse::validation(QStringLiteral("path, mode (apply-late, drop, fail-after-apply), hold_ms (0 to 600000), "
                                                           "status (100-599) and count (at least 1) are needed"),
                                            Json::object());
        }
        f.mode = *mode;
        c.faults.addAnswerFault(f);
        return DemoResponse::json(c.faults.toJson());
    });

    // {"code": "135", "count": 1}: the next product creates (online, or create lines of a goods
    // receipt) are refused with that error code, so an offline product parks; with
    // "existing_product": {"name", "sku", "barcode"} the refusal names that server product.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/refuse-product-create"), [&c](DemoRequest& req) {
        const Json b = req.json();
        const QString code = qtext(b, "code");
        const int count = b.is_object() && b.contains("count") && b["count"].is_number_integer() ? b["count"].get<int>() : 1;
        if (code.isEmpty() || count < 1) return DemoResponse::validation(QStringLiteral("code and count (at least 1) are needed"), Json::object());
        c.store.refuseProductCreateCode = code;
        c.store.refuseProductCreates = count;
        // A server card for the conflict dialog: the product the server says it already holds.
        c.store.refuseProductCreateExisting = b.is_object() && b.contains("existing_product") && b["existing_product"].is_object()
                                                  ? b["existing_product"]
                                                  : Json();
        return DemoResponse::json({{"code", code.toStdString()}, {"count", count}, {"existing_product", c.store.refuseProductCreateExisting}});
    });

    // {"delay_ms": 5000, "count": 1}: the next debt edits answer late on the websocket; without
    // "delay_ms" (or below 0) they never answer.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/debt-edit-answer"), [&c](DemoRequest& req) {
        const Json b = req.json();
        const int count = b.is_object() && b.contains("count") && b["count"].is_number_integer() ? b["count"].get<int>() : 1;
        const int delay = b.is_object() && b.contains("delay_ms") && b["delay_ms"].is_number_integer() ? b["delay_ms"].get<int>() : -1;
        if (count < 1) return DemoResponse::validation(QStringLiteral("count (at least 1) is needed"), Json::object());
        c.store.debtEditAnswers = count;
        c.store.debtEditAnswerDelayMs = delay;
        return DemoResponse::json({{"count", count}, {"delay_ms", delay}});
    });

    // {"paid_after_polls": 3, "final_status": "success", "shop_unknown": false}: the payment
    // service's invoices reach the final status ("success", "error", "revert") at their Nth
    // status read (0: only a scanned code pays); with "shop_unknown" the provider knows no shop.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/tovix-pay"), [&c](DemoRequest& req) {
        const Json b = req.json();
        if (!b.is_object()) return DemoResponse::validation(QStringLiteral("an object is needed"), Json::object());
        if (b.contains("paid_after_polls")) {
            if (!b["paid_after_polls"].is_number_integer() || b["paid_after_polls"].get<int>() < 0) {
                return DemoResponse::validation(QStringLiteral("paid_after_polls is a count of 0 or more"), Json::object());
            }
            c.store.tovixPayPaidAfterPolls = b["paid_after_polls"].get<int>();
        }
        if (b.contains("final_status")) {
            const QString status = qtext(b, "final_status");
            if (status != QLatin1String("success") && status != QLatin1String("error") && status != QLatin1String("revert")) {
                return DemoResponse::validation(QStringLiteral("final_status is success, error or revert"), Json::object());
            }
            c.store.tovixPayFinalStatus = status;
        }
        if (b.contains("shop_unknown")) c.store.tovixPayShopUnknown = b["shop_unknown"] == true;
        return DemoResponse::json({{"paid_after_polls", c.store.tovixPayPaidAfterPolls},
                                   {"final_status", c.store.tovixPayFinalStatus.toStdString()},
                                   {"shop_unknown", c.store.tovixPayShopUnknown}});
    });

    r.open(QStringLiteral("POST"), QStringLiteral("/demo/faults/clear"), [&c](DemoRequest&) {
        c.store.tovixPayPaidAfterPolls = 0;
        c.store.tovixPayFinalStatus = QStringLiteral("success");
        c.store.tovixPayShopUnknown = false;
        c.store.refuseProductCreates = 0;
        c.store.refuseProductCreateExisting = Json();
        c.store.debtEditAnswers = 0;
        c.faults.clear();
        if (c.labelScale) {
            c.labelScale->silent = false;
            c.labelScale->busyReplies = 0;
            c.labelScale->retryCodeReplies = 0;
            c.labelScale->refuseFromRequest = -1;
            c.labelScale->failingPlus.clear();
        }
        return DemoResponse::json(c.faults.toJson());
    });

    r.open(QStringLiteral("POST"), QStringLiteral("/demo/ws/drop"), [&c](DemoRequest&) {
        const int n = c.ws.connectionCount();
        c.ws.dropAll();
        return DemoResponse::json({{"dropped", n}});
    });

    r.open(QStringLiteral("POST"), QStringLiteral("/demo/tokens/expire"), [&c](DemoRequest&) {
        c.tokens.expireAccessTokens();
        return DemoResponse::json({{"live_access_tokens", c.tokens.liveAccessTokens()}});
    });

    // A frame pushed to every websocket of a user (or of everybody): lets a test or a person see
    // how the program takes a push.
    r.open(QStringLiteral("POST"), QStringLiteral("/demo/ws/push"), [&c](DemoRequest& req) {
        const Json b = req.json();
        if (!b.is_object()) return DemoResponse::error(400, QStringLiteral("The body must be a JSON object"));
        c.ws.push(qtext(b, "user_id"), b.contains("frame") ? b["frame"] : b);
        return DemoResponse::json({{"connections", c.ws.connectionCount()}});
    });

    // The receipt logo the template names, and every file uploaded in this run.
    r.open(QStringLiteral("GET"), QStringLiteral("/files/{name}"), [&c](DemoRequest& req) {
        const QString name = req.params.value(QStringLiteral("name"));
        if (const auto it = c.store.fileContents.constFind(name); it != c.store.fileContents.cend()) {
            DemoResponse res;
            res.body = it->content;
            res.contentType = it->contentType.isEmpty() ? QByteArray("application/octet-stream") : it->contentType;
            return res;
        }
        if (const QByteArray photo = drawnPhoto(name); !photo.isEmpty()) {
            DemoResponse res;
            res.body = photo;
            res.contentType = "image/png";
            return res;
        }
        if (name != QLatin1String("demo-logo.png")) return DemoResponse::notFound(QStringLiteral("File"));
        DemoResponse res;
        res.body = receiptLogo();
        res.contentType = "image/png";
        return res;
    });
}

}  // namespace tovix::demo
