#pragma once

// Session-scope registrations of the printable documents: the receipt data source over the
// main database and the settings, AppFiles, the printers (the system's and the folder printer),
// the PDF printer service and its resolver, and the printer settings store.

#include <QString>

#include <memory>

namespace tovix {
class LocalStorage;
class SystemPrinting;
}  // namespace tovix
namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerReceipts(di::Container& c);

// Where the folder printer writes: TOVIX_FILE_PRINTER_DIR, else "printed" in the data folder.
QString filePrinterFolder();
// The system's printers, with the folder printer in the development environment or wherever
// TOVIX_FILE_PRINTER_DIR names its folder.
std::shared_ptr<SystemPrinting> systemPrintingOf(std::shared_ptr<LocalStorage> storage);

}  // namespace tovix::app
