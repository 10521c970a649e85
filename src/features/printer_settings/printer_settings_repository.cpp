#include "features/printer_settings/printer_settings_repository.h"

#include "core/local_source/local_storage.h"

namespace tovix::printing {

PrinterSettingsRepositoryImpl::PrinterSettingsRepositoryImpl(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}

PrintingPreferencesEntity PrinterSettingsRepositoryImpl::read() const {
    PrintingPreferencesEntity p;
    p.receiptPrinterUrl = storage_->printer().value_or(QString());
    p.priceTagPrinterUrl = storage_->priceTagPrinter().value_or(QString());
    p.paperSizeMm = storage_->paperSize();
    p.hasExplicitPaperSize = storage_->hasPaperSize();
    p.receiptPrintMode = receiptPrintModeFromName(storage_->receiptPrintMode());
    return p;
}

QCoro::Task<PrintingPreferencesEntity> PrinterSettingsRepositoryImpl::getPreferences() {
    PrintingPreferencesEntity p = read();
    co_return p;
}

}  // namespace tovix::printing
