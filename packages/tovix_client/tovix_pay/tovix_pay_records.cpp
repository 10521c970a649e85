/*
 * Turns the payment service's JSON into records and back. The descriptions name the fields,
 * converters override how single fields are read, and the text forms hide the provider secret.
 * Where an answer has keys to insist on or extra keys to check, its fromJson inspects the raw
 * object first and only then hands it to the shared ::tovix::fromJson, so a malformed answer is
 * met before any record is built.
 */
#include "tovix_client/tovix_pay/tovix_pay_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::tovix_pay {

namespace {

using records::Kind;

// Reads the scan result without regard to case: "FAILED" becomes "failed" and matches. A new
// enumerator needs its own line here, or its text keeps reading as unknown.
struct ScanStatus {
    static std::optional<TovixPayScanStatus> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (j.is_string()) {
            const QString text = QString::fromStdString(j.get<std::string>()).toLower();
            if (text == QLatin1String("success")) return TovixPayScanStatus::success;
            if (text == QLatin1String("failed")) return TovixPayScanStatus::failed;
        }
        // Values that aren't strings end here too, so a status sent as 1 reads as unknown instead
        // of failing the whole answer.
        return TovixPayScanStatus::unknown;
    }
};

// Unlike ScanStatus this match is case-sensitive: "active" gives active, but "Active" gives
// unknown. The literal text "unknown" needs no branch, since it falls through to the same result.
struct ShopStatus {
    static std::optional<TovixPayShopStatusDto> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (j.is_string()) {
            // Borrows the string held inside j rather than copying it, which is fine because it is
            // used only while j is alive. The is_string test has to come first, as get_ref rejects
            // a value of another type.
            const auto& text = j.get_ref<const std::string&>();
            if (text == "active") return TovixPayShopStatusDto::active;
            if (text == "inactive") return TovixPayShopStatusDto::inactive;
        }
        return TovixPayShopStatusDto::unknown;
    }
};

}  // namespace

TOVIX_ENUM(TovixPayScanStatus, success, failed, unknown)
TOVIX_ENUM(TovixPayShopStatusDto, active, inactive, unknown)

API_DESCRIBE(TovixPayInvoiceRequest, orderId, shopId, amount, withOfd, skipOrderExistance)
API_DESCRIBE(TovixPayInvoiceDataResponse, checkoutUrl, uuid)
API_DESCRIBE(TovixPayInvoiceErrorResponse, message)
API_DESCRIBE(TovixPayInvoiceResponse, error, data)
TOVIX_JSON_CONVERTER(TovixPayInvoiceResponse, error, records::Via<TovixPayInvoiceErrorResponse>)
TOVIX_JSON_CONVERTER(TovixPayInvoiceResponse, data, records::Via<TovixPayInvoiceDataResponse>)
API_DESCRIBE(TovixPayInvoiceStatusResponse, uuid, orderId, status, checkoutUrl, receiptUrl, ps, amountCoins, withOfd)
TOVIX_JSON_CONVERTER(TovixPayInvoiceStatusResponse, amountCoins, records::TruncIntOrZero)
API_DESCRIBE(TovixPayScanPayRequest, invoiceId, code)
API_DESCRIBE(TovixPayScanPayResponse, status)
TOVIX_JSON_CONVERTER(TovixPayScanPayResponse, status, ScanStatus)
API_DESCRIBE(TovixPayShopResponse, shopId, status, multicardStoreId, paymegoCashboxId, paymegoSecret, defaultIkpu,
             defaultPackageCode)
TOVIX_JSON_CONVERTER(TovixPayShopResponse, status, ShopStatus)
API_DESCRIBE(TovixPayShopsResponse, shops)
TOVIX_JSON_CONVERTER(TovixPayShopsResponse, shops, records::ViaList<TovixPayShopResponse>)
API_DESCRIBE(TovixPayOnboardingShopRequest, shopId, status, multicardStoreId, paymegoCashboxId, paymegoSecret, defaultIkpu,
             defaultPackageCode)
API_DESCRIBE(TovixPayOnboardingRequest, shops)
API_VIA_ITEMS(TovixPayOnboardingRequest, shops, TovixPayOnboardingShopRequest)

namespace {
// The mask takes the member's name, paymegoSecret, not the wire key paymego_secret used in the
// writer's omit list below. Renaming the member means changing it here as well.
QString shopText(const TovixPayShopResponse& v) { return records::maskedText(v, {"paymegoSecret"}); }
// The onboarding request carries the same secret outwards, so it needs a mask of its own.
QString onboardingShopText(const TovixPayOnboardingShopRequest& v) { return records::maskedText(v, {"paymegoSecret"}); }
}  // namespace
// Ties the masking helpers to their records; the helpers must be declared above these lines.
TOVIX_TEXT_FORM(TovixPayShopResponse, shopText)
TOVIX_TEXT_FORM(TovixPayOnboardingShopRequest, onboardingShopText)

API_DEFINE_REQUEST(TovixPayInvoiceRequest)
API_DEFINE_VALUE(TovixPayInvoiceDataResponse)
API_DEFINE_VALUE(TovixPayInvoiceErrorResponse)
API_DEFINE_VALUE(TovixPayInvoiceResponse)
API_DEFINE_VALUE(TovixPayInvoiceStatusResponse)
API_DEFINE_REQUEST(TovixPayScanPayRequest)
API_DEFINE_VALUE(TovixPayScanPayResponse)
API_DEFINE_VALUE(TovixPayShopResponse)
API_DEFINE_ANSWER(TovixPayShopsResponse)
API_DEFINE_WRITER_OMITTING_NULLS(TovixPayOnboardingShopRequest, "multicard_store_id", "paymego_cashbox_id", "paymego_secret", "default_ikpu", "default_package_code")
API_DEFINE_VALUE(TovixPayOnboardingShopRequest)
API_DEFINE_REQUEST(TovixPayOnboardingRequest)

TovixPayInvoiceDataResponse TovixPayInvoiceDataResponse::fromJson(const Json& json) {
    // Both members are plain strings with no null state, so once the record is built an absent key
    // could not be told from an empty value.
    records::requireKeys(json, {"checkout_url", "uuid"});
    return ::tovix::fromJson<TovixPayInvoiceDataResponse>(json);
}

TovixPayInvoiceErrorResponse TovixPayInvoiceErrorResponse::fromJson(const Json& json) {
    // No member receives "code", so this check is the place where a wrongly typed one is noticed.
    records::checkKinds(json, {{"code", Kind::text}});
    return ::tovix::fromJson<TovixPayInvoiceErrorResponse>(json);
}

TovixPayInvoiceResponse TovixPayInvoiceResponse::fromJson(const Json& json) {
    // These keys describe the envelope rather than the invoice. Nothing here demands exactly one
    // of error and data, so callers have to test both.
    records::checkKinds(json, {{"status_code", Kind::number}, {"correlation_id", Kind::text}, {"topic", Kind::text}});
    return ::tovix::fromJson<TovixPayInvoiceResponse>(json);
}

TovixPayInvoiceStatusResponse TovixPayInvoiceStatusResponse::fromJson(const Json& json) {
    // The list matches the eight members one for one, and a new required member must be added to
    // it. amountCoins starts at 0 and withOfd at false, so without the check a missing key could
    // pass for a real zero or false.
    records::requireKeys(json, {"uuid", "order_id", "status", "checkout_url", "receipt_url", "ps", "amount_coins", "with_ofd"});
    return ::tovix::fromJson<TovixPayInvoiceStatusResponse>(json);
}

TovixPayScanPayResponse TovixPayScanPayResponse::fromJson(const Json& json) {
    // status is left out of this list because ScanStatus accepts a value of any kind.
    records::checkKinds(json, {{"ps", Kind::text}, {"receipt_url", Kind::text}});
    return ::tovix::fromJson<TovixPayScanPayResponse>(json);
}

TovixPayShopResponse TovixPayShopResponse::fromJson(const Json& json) {
    // As with the scan answer, status is not listed: ShopStatus turns odd values into unknown.
    records::checkKinds(json, {{"fiscal_as_single_item_enabled", Kind::boolean}});
    return ::tovix::fromJson<TovixPayShopResponse>(json);
}

// Yields the qualified name, not the wire text: "TovixPayScanStatus.failed" fed back to ScanStatus
// would read as unknown.
QString toString(TovixPayScanStatus status) { return ::tovix::toText(status); }
QString toString(TovixPayShopStatusDto status) { return ::tovix::toText(status); }

}  // namespace tovix::api::tovix_pay
