#pragma once

// What the diagnostic archive may hold, in the order the export dialog lists it.

#include <QList>
#include <QSet>
#include <QString>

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

}  // namespace tovix
