#pragma once

#include "core/value/value.h"

namespace tovix {

// A cash-box shift that the server closed while this till still holds sales made in it.
struct ClosedHistoryData {
    std::optional<QString> shopId;
    std::optional<QString> cashboxId;
    QString historyId;
};
TOVIX_VALUE(ClosedHistoryData, shopId, cashboxId, historyId)

}  // namespace tovix
