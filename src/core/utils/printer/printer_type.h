#pragma once

#include <QString>

#include <optional>

namespace tovix {

// The receipt printer implementations the settings can name; stored by member name.
enum class PrinterType { pdf,
                         xprinter };

QString printerTypeName(PrinterType type);
// The kind with that member name; none for any other text.
std::optional<PrinterType> parsePrinterType(const QString& name);

}  // namespace tovix
