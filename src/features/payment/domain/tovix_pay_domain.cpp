/*
 * Turns the payment service's answers into domain values and domain values into text. Invoice and
 * shop statuses are matched against fixed wire words, with unknown as the fallback when reading.
 * The two HTTP helpers take a captured exception and rethrow it to learn its type, so a catch
 * block can ask about a failure without naming the network type. The functions keep no state
 * between calls.
 */
#include "features/payment/domain/tovix_pay_domain.h"

#include "core/network/http/http_types.h"

namespace tovix::payment {

// The comparison is exact and case-sensitive: "success" gives success, while "SUCCESS" or an empty
// text falls through to unknown.
TovixPayInvoiceStatus parseTovixPayInvoiceStatus(const QString& text) {
    static const std::pair<const char*, TovixPayInvoiceStatus> kWire[] = {
        // clang-format off
        {"billing", TovixPayInvoiceStatus::billing},   {"draft", TovixPayInvoiceStatus::draft},
        {"error", TovixPayInvoiceStatus::error},       {"progress", TovixPayInvoiceStatus::progress},
        {"revert", TovixPayInvoiceStatus::revert},     {"success", TovixPayInvoiceStatus::success},
        {"unknown", TovixPayInvoiceStatus::unknown}};
    // clang-format on
    for (const auto& [wire, status] : kWire) {
        if (text == QLatin1String(wire)) return status;
    }
    return TovixPayInvoiceStatus::unknown;
}

// Accepts just this nesting: {"data": {"error_code": 8007, "data": {"status_code": 404, "error":
// {"code": "ERROR_NOT_FOUND"}}}}. A missing or wrongly typed level gives false, so the type checks
// must stay ahead of the reads.
bool isShopUnknownToProvider(const Json& body) {
    if (!body.is_object()) return false;
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) return false;
    const auto code = data->find("error_code");
    if (code == data->end() || !code->is_number() || code->get<double>() != 8007) return false;
    const auto inner = data->find("data");
    if (inner == data->end() || !inner->is_object()) return false;
    const auto status = inner->find("status_code");
    if (status == inner->end() || !status->is_number() || status->get<double>() != 404) return false;
    const auto error = inner->find("error");
    if (error == inner->end() || !error->is_object()) return false;
    const auto errorCode = error->find("code");
    return errorCode != error->end() && errorCode->is_string() && errorCode->get<std::string>() == "ERROR_NOT_FOUND";
}

std::optional<Json> httpErrorBodyOf(std::exception_ptr error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        if (!e.response || e.response->body.isEmpty()) return std::nullopt;
        // The last argument turns parse exceptions off, so malformed text comes back as a
        // discarded value, tested next.
        Json body = Json::parse(e.response->body.constBegin(), e.response->body.constEnd(), nullptr, false);
        if (body.is_discarded()) return std::nullopt;
        return body;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<int> httpStatusOf(std::exception_ptr error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        if (e.response) return e.response->statusCode;
    } catch (...) {
    }
    return std::nullopt;
}

QString wireTextOf(TovixPayShopStatus status) {
    switch (status) {
    case TovixPayShopStatus::active:
        return QStringLiteral("active");
    case TovixPayShopStatus::inactive:
        return QStringLiteral("inactive");
    case TovixPayShopStatus::unknown:
        break;
    }
    return QString();
}

QString toText(const TovixPayShopConfigEntity& c) {
    // The values go into one arg call, which fills the places in a single pass; a value that
    // itself contains "%2" is therefore not expanded again.
    return QStringLiteral("TovixPayShopConfigEntity(shopId: %1, multicardStoreId: %2, paymegoCashboxId: %3, defaultIkpu: %4, "
                          "defaultPackageCode: %5, status: TovixPayShopStatus.%6)")
        .arg(c.shopId, c.multicardStoreId, c.paymegoCashboxId, c.defaultIkpu, c.defaultPackageCode,
             QString::fromUtf8(tovix::enumName(c.status).data(), qsizetype(tovix::enumName(c.status).size())));
}

// Spaces around the secret do not count towards its length, and a blank secret gives empty text
// instead of a mask. Sixteen characters show the last four, twelve show two, eleven show none; the
// number of asterisks stays the same.
QString maskSecret(const QString& secret) {
    const QString trimmed = secret.trimmed();
    if (trimmed.isEmpty()) return QString();
    // Never more than a quarter of the secret, and nothing of one shorter than twelve.
    const qsizetype shown = trimmed.size() >= 16 ? 4 : trimmed.size() >= 12 ? 2
                                                                            : 0;
    return QStringLiteral("********") + trimmed.right(shown);
}

}  // namespace tovix::payment
