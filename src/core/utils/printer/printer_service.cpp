#include "core/utils/printer/printer_service.h"

#include "core/services/logging/log.h"

namespace tovix {

std::shared_ptr<PrinterService> PrinterServiceResolver::resolve() const {
    Log::i(QStringLiteral("[Printer] resolve impl=pdf platform=windows"));
    return pdf_;
}

QString receiptPrintJobKey(const std::optional<QString>& orderId, const std::optional<QString>& orderOwnId) {
    return QStringLiteral("receipt:") + orderId.value_or(orderOwnId.value_or(QString()));
}

}  // namespace tovix
