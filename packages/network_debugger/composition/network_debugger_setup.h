#pragma once

// Start-up of the traffic capture: the file worker on "network_logs" under Documents, the
// program's network debugger (kept in Log::network), and removal of what an interrupted
// diagnostic export left in the temporary folder.

#include <QString>

#include <QCoroTask>

#include <chrono>

namespace tovix::network_debugger {

// Completes after the worker has started and the clean-up has run. A second call does nothing.
QCoro::Task<void> initializeNetwork();

// The traffic folder: Documents + "/network_logs", "" when there is no Documents folder.
QString trafficFolder();

// Deletes folders named "tovix_export_..." and files "tovix_logs_....zip" directly in `folder`
// whose last change is older than `minimumAge` (the export time-out), so the running export of
// a second instance is left alone; stops silently at the first failure.
void cleanExportLeftovers(const QString& folder, std::chrono::seconds minimumAge = std::chrono::seconds(600));

}  // namespace tovix::network_debugger
