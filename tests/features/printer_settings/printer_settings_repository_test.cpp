/*
 * Checks how stored key-value rows become printing preferences. Each case seeds an in-memory
 * storage, builds a repository over it and compares the paper width, whether it was set
 * explicitly, and the receipt mode; a last storage checks the two printer addresses.
 */
#include "features/printer_settings/printer_settings_repository.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/local_storage.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::printing {
namespace {

// The rows are in the backend before the storage is created over it, so the repository finds them
// as settings saved earlier.
std::shared_ptr<LocalStorage> storageWith(std::map<QString, QString> rows) {
    auto backend = std::make_shared<MemoryKeyValueBackend>(std::move(rows));
    auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
    return test::runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
}

// Every receipt after a sale is printed by what these keys say; older builds stored the paper
// width as a label, and a missing or unknown mode must still print.
TEST(PrinterSettingsRepositoryTest, PreferencesComeFromThePrintingKeysWithTheirOldForms) {
    // "72/80 mm" must give 80, not 72. "wide" falls back to 80 but still counts as explicit,
    // because the key is present. "Ask" with a capital is not recognised and falls back to the
    // always mode.
    struct Case {
        std::map<QString, QString> rows;
        int paperSizeMm;
        bool explicitPaper;
        ReceiptPrintMode mode;
    } cases[] = {
        {{}, 80, false, ReceiptPrintMode::always},
        {{{"paperSize", "58"}, {"receiptPrintMode", "never"}}, 58, true, ReceiptPrintMode::never},
        {{{"paperSize", "58 mm"}, {"receiptPrintMode", "ask"}}, 58, true, ReceiptPrintMode::ask},
        {{{"paperSize", "72/80 mm"}, {"receiptPrintMode", "Ask"}}, 80, true, ReceiptPrintMode::always},
        {{{"paperSize", "wide"}}, 80, true, ReceiptPrintMode::always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paperSizeMm);
        PrinterSettingsRepositoryImpl repository(storageWith(c.rows));
        const PrintingPreferencesEntity p = test::runTask(repository.getPreferences());
        EXPECT_EQ(p.paperSizeMm, c.paperSizeMm);
        EXPECT_EQ(p.hasExplicitPaperSize, c.explicitPaper);
        EXPECT_EQ(p.receiptPrintMode, c.mode);
    }
    // The receipt and price tag printers have separate keys and must not be swapped.
    PrinterSettingsRepositoryImpl chosen(storageWith({{"printer", "ipp://till/receipts"}, {"priceTagPrinter", "ipp://till/tags"}}));
    const auto p = chosen.read();
    EXPECT_EQ(p.receiptPrinterUrl, QStringLiteral("ipp://till/receipts"));
    EXPECT_EQ(p.priceTagPrinterUrl, QStringLiteral("ipp://till/tags"));
}

}  // namespace
}  // namespace tovix::printing
