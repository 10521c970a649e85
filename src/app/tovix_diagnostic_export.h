#pragma once

// The process's diagnostic export: one controller for the whole run over the service built from
// the traffic capture, the application log, the legacy store and the main database; and the
// log-download action that asks for the sources and runs it.

#include "core/services/logging/diagnostic_export_source.h"
#include "network_debugger/features/export/diagnostic_export_service.h"

#include <QCoroTask>

#include <memory>

class QWidget;

namespace tovix::network_debugger {
class DiagnosticExportCubit;
}
namespace tovix::dashboard {
struct LogExport;
}

namespace tovix::app {

// What the process's export service is built with; one set for every screen that exports.
network_debugger::DiagnosticExportService::Operations diagnosticExportOperations();
std::shared_ptr<network_debugger::DiagnosticExportCubit> diagnosticExportCubit();

// The profile sheet's log download: the sources dialog, then the export over the controller,
// which fails (DiagnosticExportFailedError, with the sanitised reason) when the export does.
DiagnosticLogDownload diagnosticLogDownload();

// The first download's log export over the same controller: the sources dialog, the export and
// a call back each time an export ends in failure.
dashboard::LogExport dashboardLogExport();

}  // namespace tovix::app
