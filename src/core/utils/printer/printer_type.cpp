#include "core/utils/printer/printer_type.h"

namespace tovix {

QString printerTypeName(PrinterType type) {
    return type == PrinterType::xprinter ? QStringLiteral("xprinter") : QStringLiteral("pdf");
}

std::optional<PrinterType> parsePrinterType(const QString& name) {
    for (auto type : {PrinterType::pdf, PrinterType::xprinter}) {
        if (printerTypeName(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace tovix
