#pragma once

#include "tovix_client/shared/api_record.h"

namespace tovix::api::logs {

// The fiscal details of a sale fiscalised by the local fiscal service; every key always written.
struct EposLogRequest {
    std::optional<QString> shopId;
    std::optional<QString> orderId;
    std::optional<QString> chequeId;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> shiftId;
    std::optional<QString> qrCode;
    std::optional<QString> fiscalSign;
    std::optional<QString> userId;
    std::optional<QString> createdAt;
    TOVIX_API_REQUEST(EposLogRequest)
};

}  // namespace tovix::api::logs
