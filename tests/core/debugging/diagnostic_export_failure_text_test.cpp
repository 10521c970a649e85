#include "core/debugging/presentation/diagnostic_export_dialog.h"

#include "shipped_texts.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

// A cause the user can mend is said in the program's words; any other failure is the program's
// sentence with the error's own text under it, never the error alone.
TEST(DiagnosticExportFailureText, KnownCausesAreSentencesAndTheRestKeepsTheErrorAsDetails) {
    test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    const struct {
        DiagnosticExportFailure failure;
        const char* reason;
        const char* shown;
    } cases[] = {
        {DiagnosticExportFailure::passwordNotSet, "LOG_ZIP_PASSWORD not set in .env file",
         "Не удалось выгрузить логи: не задан пароль архива (LOG_ZIP_PASSWORD в файле .env рядом с программой)"},
        {DiagnosticExportFailure::noApplicationLogs, "No application logs directory found",
         "Не удалось выгрузить логи: папки журналов приложения ещё нет. Снимите отметку «Журналы приложения» или повторите позже."},
        {DiagnosticExportFailure::other, "cannot save the archive to /media/usb/logs.zip: Permission denied",
         "Не удалось выгрузить логи\nПодробности: cannot save the archive to /media/usb/logs.zip: Permission denied"},
        {DiagnosticExportFailure::other, "  ", "Не удалось выгрузить логи"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticExportFailureText(c.failure, QString::fromUtf8(c.reason)), QString::fromUtf8(c.shown)) << c.reason;
    }
}

}  // namespace
}  // namespace tovix
