#pragma once

// What the diagnostic archive may hold, in the order the export dialog lists it.

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tovix {

enum class DiagnosticExportSource { tovixLogs,
                                    networkLogs,
                                    isar,
                                    sqlite };

inline const QList<DiagnosticExportSource>& allDiagnosticExportSources() {
    static const QList<DiagnosticExportSource> all{DiagnosticExportSource::tovixLogs, DiagnosticExportSource::networkLogs,
                                                   DiagnosticExportSource::isar, DiagnosticExportSource::sqlite};
    return all;
}

// The dialog's text key of a source.
inline QString diagnosticExportSourceKey(DiagnosticExportSource source) {
    switch (source) {
    case DiagnosticExportSource::tovixLogs: return QStringLiteral("DIAGNOSTIC_EXPORT_TOVIX_LOGS");
    case DiagnosticExportSource::networkLogs: return QStringLiteral("DIAGNOSTIC_EXPORT_NETWORK_LOGS");
    case DiagnosticExportSource::isar: return QStringLiteral("DIAGNOSTIC_EXPORT_ISAR");
    case DiagnosticExportSource::sqlite: return QStringLiteral("DIAGNOSTIC_EXPORT_SQLITE");
    }
    return {};
}

inline size_t qHash(DiagnosticExportSource source, size_t seed = 0) { return ::qHash(int(source), seed); }

using DiagnosticExportSources = QSet<DiagnosticExportSource>;

// Why an export failed, where the user can do something about it; the rest is `other`, shown with
// its error text as the details.
enum class DiagnosticExportFailure { other,
                                     passwordNotSet,
                                     noApplicationLogs };

// A log download as a screen offers it: first what the archive holds, then the export.
struct DiagnosticLogDownload {
    // The sources chosen over `context`; none when the choice was dismissed.
    std::function<QCoro::Task<std::optional<DiagnosticExportSources>>(QWidget* context)> chooseSources;
    // The export of those sources: the path written, none when its save was cancelled. Fails
    // when the export does.
    std::function<QCoro::Task<std::optional<QString>>(DiagnosticExportSources sources)> exportLogs;
    explicit operator bool() const { return chooseSources && exportLogs; }
};

}  // namespace tovix
