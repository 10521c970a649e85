#pragma once

// The printing preferences as every printing path reads them, from the four printing keys of the
// settings store. Only the printer settings screens write those keys.

#include "core/shared_ui/print/receipt_printing.h"

#include <memory>

namespace tovix {
class LocalStorage;
}

namespace tovix::printing {

class PrinterSettingsRepositoryImpl final : public PrinterSettingsRepository {
public:
    explicit PrinterSettingsRepositoryImpl(std::shared_ptr<LocalStorage> storage);
    QCoro::Task<PrintingPreferencesEntity> getPreferences() override;
    PrintingPreferencesEntity read() const;

private:
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::printing
