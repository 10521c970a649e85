/*
 * Converts ReceiptPrintMode to and from its stored name; both functions must keep the same
 * case-sensitive spellings, or a mode saved by one would be read back by the other as always.
 */
#include "core/shared_ui/print/receipt_printing.h"

namespace tovix::printing {

ReceiptPrintMode receiptPrintModeFromName(const std::optional<QString>& name) {
    if (name == QLatin1String("never")) return ReceiptPrintMode::never;
    if (name == QLatin1String("ask")) return ReceiptPrintMode::ask;
    return ReceiptPrintMode::always;
}

QString receiptPrintModeName(ReceiptPrintMode mode) {
    switch (mode) {
    case ReceiptPrintMode::never:
        return QStringLiteral("never");
    case ReceiptPrintMode::ask:
        return QStringLiteral("ask");
    case ReceiptPrintMode::always:
        break;
    }
    return QStringLiteral("always");
}

}  // namespace tovix::printing
