// The local fiscal service: opening the fiscal day and fiscalising a sale or a refund, answered
// with a fiscal sign, a receipt number and the QR address of the receipt.

#include "routes/routes.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace tovix::demo {

namespace {

constexpr const char* kTerminalId = "UZ170703100371";

}  // namespace

void addFiscalRoutes(Router& r, DemoContext& c, const QString& path) {
    r.open(QStringLiteral("POST"), path, [&c](DemoRequest& req) {
        const Json body = req.json();
        if (!body.is_object()) return DemoResponse::json({{"error", true}, {"message", "The body must be a JSON object"}});
        const QString method = qtext(body, "method");
        if (qtext(body, "token").isEmpty()) return DemoResponse::json({{"error", true}, {"message", "Access token is missing"}});
        if (method == QLatin1String("openZreport")) {
            return DemoResponse::json({{"error", false}, {"message", "Z-report opened"}, {"leftZreportCount", 120}});
        }
        if (method != QLatin1String("sale") && method != QLatin1String("refund")) {
            return DemoResponse::json({{"error", true}, {"message", "Unknown method"}});
        }
        const Json params = body.value("params", Json::object());
        if (!params.is_object() || !params.contains("items") || !params["items"].is_array() || params["items"].empty()) {
            return DemoResponse::json({{"error", true}, {"message", "A receipt needs at least one item"}});
        }
        // The part paid now: what each line leaves after its discount and its part on credit
        // ("other"); a sale with a debt part is received in full when that much came in.
        qint64 total = 0;
        qint64 due = 0;
        for (const auto& item : params["items"]) {
            if (!item.is_object()) continue;
            auto tiyin = [&item](const char* key) { return item.contains(key) && item[key].is_number() ? item[key].get<qint64>() : qint64(0); };
            total += tiyin("price") - tiyin("discount");
            due += std::max<qint64>(tiyin("price") - tiyin("discount") - tiyin("other"), 0);
        }
        const qint64 received = params.value("receivedCash", qint64(0)) + params.value("receivedCard", qint64(0));
        if (method == QLatin1String("sale") && received < due) {
            return DemoResponse::json({{"error", true}, {"message", "Received amount is less than the receipt total"}});
        }
        if (method == QLatin1String("refund") && !body.contains("refundInfo")) {
            return DemoResponse::json({{"error", true}, {"message", "A refund needs the sold receipt"}});
        }
        const int seq = ++c.store.fiscalReceiptSeq;
        // The fiscal service runs on the till and stamps its clock: a till in the shop's zone.
        const QString dateTime = c.store.shopNow().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString externalId = qtext(body, "externalID");
        const QString sign = QString::fromLatin1(
            QCryptographicHash::hash((externalId + QString::number(seq) + dateTime).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(12));
        Json info = Json::object();
        info["terminalId"] = kTerminalId;
        info["receiptSeq"] = QString::number(seq).toStdString();
        info["fiscalSign"] = sign.toStdString();
        info["qrCodeURL"] = QStringLiteral("https://ofd.example.invalid/check?t=%1&r=%2&c=%3&s=%4")
                                .arg(QLatin1String(kTerminalId))
                                .arg(seq)
                                .arg(dateTime, sign)
                                .toStdString();
        info["dateTime"] = dateTime.toStdString();
        Json kept = Json::object();
        kept["externalID"] = externalId.toStdString();
        kept["method"] = method.toStdString();
        kept["paycheckNumber"] = params.value("paycheckNumber", Json(nullptr));
        kept["total"] = total;
        kept["info"] = info;
        // What was sold or refunded, line by line, and the sold receipt a refund names: so that a
        // test can tell which pieces each receipt took.
        Json lines = Json::array();
        for (const auto& item : params["items"]) {
            if (!item.is_object()) continue;
            Json line = {{"barcode", item.value("barcode", Json(nullptr))}, {"amount", item.value("amount", Json(0))}};
            // A marked item's line names its marking code.
            if (item.contains("label") && item["label"].is_string()) line["label"] = item["label"];
            lines.push_back(std::move(line));
        }
        kept["items"] = lines;
        if (body.contains("refundInfo")) kept["refundInfo"] = body["refundInfo"];
        c.store.fiscalTransactions.push_back(kept);
        Json answer = Json::object();
        answer["error"] = false;
        answer["message"] = "success";
        answer["info"] = info;
        answer["paycheck"] = QString::number(seq).toStdString();
        answer["qrPath"] = info["qrCodeURL"];
        return DemoResponse::json(answer);
    });
}

}  // namespace tovix::demo
