#pragma once

// Records of the payment service: invoices, scan-to-pay and each shop's settings. The shop's
// provider secret lives in memory only: its text form shows "***" and the traffic log redacts it.

#include "tovix_client/shared/api_record.h"

namespace tovix::api::tovix_pay {

struct TovixPayInvoiceRequest {
    std::optional<QString> orderId;
    std::optional<QString> shopId;
    std::optional<Number> amount;
    std::optional<bool> withOfd;
    std::optional<bool> skipOrderExistance;
    TOVIX_API_REQUEST(TovixPayInvoiceRequest)
};

struct TovixPayInvoiceDataResponse {
    QString checkoutUrl;  // required
    QString uuid;         // required
    TOVIX_API_ANSWER(TovixPayInvoiceDataResponse)
};

struct TovixPayInvoiceErrorResponse {
    std::optional<QString> message;  // "code" is read and type-checked, not kept
    TOVIX_API_ANSWER(TovixPayInvoiceErrorResponse)
};

// "status_code", "correlation_id" and "topic" are read and type-checked, not kept.
struct TovixPayInvoiceResponse {
    std::optional<TovixPayInvoiceErrorResponse> error;
    std::optional<TovixPayInvoiceDataResponse> data;
    TOVIX_API_ANSWER(TovixPayInvoiceResponse)
};

// Every key required.
struct TovixPayInvoiceStatusResponse {
    QString uuid;
    QString orderId;
    QString status;  // as sent
    QString checkoutUrl;
    QString receiptUrl;
    QString ps;
    qint64 amountCoins = 0;  // hundredths of the main unit
    bool withOfd = false;
    TOVIX_API_ANSWER(TovixPayInvoiceStatusResponse)
};

struct TovixPayScanPayRequest {
    std::optional<QString> invoiceId;
    std::optional<QString> code;
    TOVIX_API_REQUEST(TovixPayScanPayRequest)
};

enum class TovixPayScanStatus { success,
                                failed,
                                unknown };
QString toString(TovixPayScanStatus status);  // "TovixPayScanStatus.failed"

// "ps" and "receipt_url" are read and type-checked, not kept.
struct TovixPayScanPayResponse {
    // Lower-cased before matching; another value gives unknown, absent or null gives null.
    std::optional<TovixPayScanStatus> status;
    TOVIX_API_ANSWER(TovixPayScanPayResponse)
};

enum class TovixPayShopStatusDto { active,
                                   inactive,
                                   unknown };
QString toString(TovixPayShopStatusDto status);

// "fiscal_as_single_item_enabled" is read and type-checked, not kept.
struct TovixPayShopResponse {
    std::optional<QString> shopId;
    // "active", "inactive", "unknown" as written; another value gives unknown.
    std::optional<TovixPayShopStatusDto> status;
    std::optional<QString> multicardStoreId;
    std::optional<QString> paymegoCashboxId;
    std::optional<QString> paymegoSecret;
    std::optional<QString> defaultIkpu;
    std::optional<QString> defaultPackageCode;
    TOVIX_API_ANSWER(TovixPayShopResponse)
};

struct TovixPayShopsResponse {
    std::optional<QList<TovixPayShopResponse>> shops;
    TOVIX_API_ANSWER(TovixPayShopsResponse)
};

struct TovixPayOnboardingShopRequest {
    std::optional<QString> shopId;
    std::optional<QString> status;
    std::optional<QString> multicardStoreId;    // left out when null
    std::optional<QString> paymegoCashboxId;    // left out when null
    std::optional<QString> paymegoSecret;       // left out when null
    std::optional<QString> defaultIkpu;         // left out when null
    std::optional<QString> defaultPackageCode;  // left out when null
    TOVIX_API_REQUEST(TovixPayOnboardingShopRequest)
};

struct TovixPayOnboardingRequest {
    QList<TovixPayOnboardingShopRequest> shops;
    TOVIX_API_REQUEST(TovixPayOnboardingRequest)
};

}  // namespace tovix::api::tovix_pay
