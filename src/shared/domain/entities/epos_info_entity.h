#pragma once

#include "core/value/value.h"

namespace tovix {

// Fiscal data that the local fiscal service returned for a sale. A non-empty `qrCodeUrl`
// makes the order fiscal.
struct EposInfoEntity {
    std::optional<QString> qrCodeUrl;
    std::optional<QString> fiscalSign;
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;

    bool operator==(const EposInfoEntity&) const = default;
};
TOVIX_VALUE(EposInfoEntity, qrCodeUrl, fiscalSign, terminalId, receiptSeq, dateTime)
TOVIX_TEXT_STYLE(EposInfoEntity, Braces)

}  // namespace tovix
