#pragma once

// Runs one diagnostic export at a time and exposes its status; a second request while one runs
// is ignored. A failure keeps its safe reason for the caller's flash message.

#include "network_debugger/features/export/diagnostic_export_service.h"

#include "core/bloc/controller.h"

#include <memory>

namespace tovix::network_debugger {

enum class DiagnosticExportStatus { idle,
                                    inProgress,
                                    success,
                                    failure };

struct DiagnosticExportState {
    DiagnosticExportStatus status = DiagnosticExportStatus::idle;
    // The sanitised reason of the last failure; empty otherwise.
    QString reason;
    // What the last failure was, for the words the user reads.
    DiagnosticExportFailure failure = DiagnosticExportFailure::other;
    // Where the last export that succeeded wrote the archive; none when its save was cancelled.
    std::optional<QString> savedPath;
    bool operator==(const DiagnosticExportState&) const = default;
};

// The kind of an export's failure.
DiagnosticExportFailure failureOf(const std::exception_ptr& error);

class DiagnosticExportCubit : public bloc::Cubit<DiagnosticExportState> {
public:
    explicit DiagnosticExportCubit(std::shared_ptr<DiagnosticExportService> service, QObject* parent = nullptr);

    // Never fails: a failure becomes the failure status.
    QCoro::Task<void> shareLogs(DiagnosticExportSources sources);

private:
    std::shared_ptr<DiagnosticExportService> service_;
};

}  // namespace tovix::network_debugger
