/*
 * Drives one export through in-progress to success or failure and publishes each step as state.
 * The error is caught around the awaited service call and turned into a sanitised reason plus a
 * kind for the user's message.
 */
#include "network_debugger/features/export/diagnostic_export_cubit.h"

#include "core/services/logging/network_log_sanitizer.h"
#include "core/services/update_restart_blockers.h"

#include <QPointer>

namespace tovix::network_debugger {

DiagnosticExportFailure failureOf(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the type inside an exception_ptr is found; types not named here fall
        // through to `other`.
        std::rethrow_exception(error);
    } catch (const ExportPasswordError&) {
        return DiagnosticExportFailure::passwordNotSet;
    } catch (const MissingLogFolderError&) {
        return DiagnosticExportFailure::noApplicationLogs;
    } catch (...) {
    }
    return DiagnosticExportFailure::other;
}

DiagnosticExportCubit::DiagnosticExportCubit(std::shared_ptr<DiagnosticExportService> service, QObject* parent)
    : bloc::Cubit<DiagnosticExportState>(QStringLiteral("DiagnosticExportCubit"), DiagnosticExportState{}, parent),
      service_(std::move(service)) {}

QCoro::Task<void> DiagnosticExportCubit::shareLogs(DiagnosticExportSources sources) {
    // The status changes before the first suspension, so a second call during the export returns
    // here.
    if (state().status == DiagnosticExportStatus::inProgress || isClosed()) co_return;
    emitState({DiagnosticExportStatus::inProgress, {}, {}, std::nullopt});
    // An update restart waits until the export is written.
    const Subscription holdingRestart = UpdateRestartBlockers::hold(QStringLiteral("diagnostic export"));
    // The cubit may be destroyed while the export is awaited; the local service copy keeps the
    // service alive until then.
    QPointer<DiagnosticExportCubit> self(this);
    auto service = service_;
    std::exception_ptr failure;
    std::optional<QString> saved;
    try {
        auto sharing = service->shareLogs(sources);
        saved = co_await std::move(sharing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // `saved` is empty after a cancelled dialog, which still counts as success.
        emitState({DiagnosticExportStatus::success, {}, {}, saved});
        co_return;
    }
    reportError(failure);
    emitState({DiagnosticExportStatus::failure, NetworkLogSanitizer::safeError(failure), failureOf(failure), std::nullopt});
}

}  // namespace tovix::network_debugger
