/*
 * Wires the process's diagnostic export to the data it collects and to the two places that start
 * it. Four small operations reach the traffic capture, the application log, the legacy store and
 * the main database, and one controller, built on first use, runs the exports over them. The
 * profile's download and the dashboard's both go through that controller, so they share its state.
 * The profile path turns a failed state into an exception, while the dashboard path reports it to
 * a listener.
 */
#include "app/tovix_diagnostic_export.h"

#include "app/di/injection.h"
#include "core/async/async.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/presentation/diagnostic_export_dialog.h"
#include "core/di/container.h"
#include "core/services/logging/log.h"
#include "core/services/logging/application_log.h"
#include "database/legacy_collections.h"
#include "database/legacy_support_copy.h"
#include "features/dashboard/download_data_dialog.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/export/diagnostic_export_cubit.h"

#include <QPointer>

#include <stdexcept>

namespace tovix::app {

namespace {

// Opening and copying both happen inside the pool job, so neither holds up the calling thread. An
// exception thrown in the job comes out of the co_await below.
QCoro::Task<void> copyLegacyStoreTo(QString path) {
    auto copying = async::runInPool([path] {
        auto store = legacy::LegacyObjectStore::open({.directory = TovixSqliteDatabase::defaultDirectory()}, legacy::legacyCollectionSchemas());
        // A null store would otherwise be dereferenced on the next line.
        if (!store) throw std::runtime_error("the legacy store file belongs to another engine");
        legacy::copyLegacyStoreForSupport(*store, path);
    });
    co_await std::move(copying);
}

QCoro::Task<void> snapshotMainDatabase(QString path) {
    auto& c = getIt();
    // Checked first, so an export asked for before the database is registered fails with a
    // readable reason.
    if (!c.isRegistered<TovixSqliteDatabase>()) throw std::runtime_error("the main database is not open");
    auto db = c.get<TovixSqliteDatabase>();
    auto copying = db->exportSnapshot(path);
    co_await std::move(copying);
}

// The dashboard names the sources by their dialog keys.
QStringList diagnosticSourceKeys(const DiagnosticExportSources& sources) {
    // Keys follow the order of allDiagnosticExportSources(), whatever order the set keeps.
    QStringList keys;
    for (DiagnosticExportSource s : allDiagnosticExportSources())
        if (sources.contains(s)) keys.append(diagnosticExportSourceKey(s));
    return keys;
}

// The inverse of diagnosticSourceKeys(). A key that matches no source is dropped silently and a
// repeated one counts once, so a list of only unknown keys gives an empty set.
DiagnosticExportSources diagnosticSourcesOfKeys(const QStringList& keys) {
    DiagnosticExportSources sources;
    for (DiagnosticExportSource s : allDiagnosticExportSources())
        if (keys.contains(diagnosticExportSourceKey(s))) sources.insert(s);
    return sources;
}

QCoro::Task<std::optional<QStringList>> chooseDashboardSources(QWidget* context) {
    auto choosing = showDiagnosticExportDialog(context);
    const std::optional<DiagnosticExportSources> sources = co_await std::move(choosing);
    // No value means the dialog gave no choice; it stays distinct from an empty list of keys.
    if (!sources) co_return std::nullopt;
    co_return diagnosticSourceKeys(*sources);
}

// A failed state is not thrown from here; the dashboard hears of it through watchFailures.
QCoro::Task<void> shareDashboardLogs(QStringList keys) {
    auto cubit = diagnosticExportCubit();
    auto sharing = cubit->shareLogs(diagnosticSourcesOfKeys(keys));
    co_await std::move(sharing);
}

}  // namespace

network_debugger::DiagnosticExportService::Operations diagnosticExportOperations() {
    network_debugger::DiagnosticExportService::Operations ops;
    ops.worker = []() -> network_debugger::FileLogWorker* {
        // Looked up at each call rather than held, and null when there is no network log.
        auto network = Log::network();
        return network ? network->worker() : nullptr;
    };
    ops.flushApplicationLogs = [] { return Log::flushApplicationLogs(); };
    ops.copyLegacyStore = &copyLegacyStoreTo;
    ops.snapshotDatabase = &snapshotMainDatabase;
    ops.captureDropped = [] {
        auto network = Log::network();
        return network ? network->droppedCount() : qint64(0);
    };
    ops.chooseSaveLocation = network_debugger::DiagnosticExportService::fileDialogSaveLocation(nullptr);
    // Named on the log's own clock, from the first download (before the company's zone is
    // known) as from the profile: the name reads as the lines inside it.
    ops.now = &applicationLogClock;
    return ops;
}

// The static local is initialised once, even with concurrent first calls, and keeps the controller
// until the process exits. The operations are therefore gathered a single time.
std::shared_ptr<network_debugger::DiagnosticExportCubit> diagnosticExportCubit() {
    static const auto cubit =
        std::make_shared<network_debugger::DiagnosticExportCubit>(std::make_shared<network_debugger::DiagnosticExportService>(diagnosticExportOperations()));
    return cubit;
}

namespace {

QCoro::Task<std::optional<QString>> exportDiagnosticLogs(DiagnosticExportSources sources) {
    auto cubit = diagnosticExportCubit();
    auto sharing = cubit->shareLogs(sources);
    co_await std::move(sharing);
    // Read only after the await, when the state tells how this run ended.
    const network_debugger::DiagnosticExportState& state = cubit->state();
    if (state.status == network_debugger::DiagnosticExportStatus::failure) throw DiagnosticExportFailedError(state.failure, state.reason);
    // Any status but failure returns the saved path as it stands. The explicit optional copies it,
    // so the controller's state keeps its own.
    co_return std::optional<QString>(state.savedPath);
}

}  // namespace

DiagnosticLogDownload diagnosticLogDownload() {
    DiagnosticLogDownload d;
    d.chooseSources = &showDiagnosticExportDialog;
    d.exportLogs = &exportDiagnosticLogs;
    return d;
}

dashboard::LogExport dashboardLogExport() {
    dashboard::LogExport e;
    e.chooseSources = &chooseDashboardSources;
    e.shareLogs = &shareDashboardLogs;
    // The listener is on the shared controller, so it also hears failures of exports started from
    // diagnosticLogDownload(). The result of listen() goes back to the caller.
    e.watchFailures = [](std::function<void(QString)> fn) {
        return diagnosticExportCubit()->listen([fn](const network_debugger::DiagnosticExportState& state) {
            if (state.status == network_debugger::DiagnosticExportStatus::failure) fn(diagnosticExportFailureText(state.failure, state.reason));
        });
    };
    return e;
}

}  // namespace tovix::app
