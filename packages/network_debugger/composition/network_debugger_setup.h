#pragma once

// Start-up of the traffic capture: the file worker on "network_logs" under Documents, the
// program's network debugger (kept in Log::network), and removal of what an interrupted
// diagnostic export left in the temporary folder.

#include <QString>

#include <QCoroTask>

namespace tovix::network_debugger {

// Completes after the worker has started and the clean-up has run. A second call does nothing.
QCoro::Task<void> initializeNetwork();

// The traffic folder: Documents + "/network_logs", "" when there is no Documents folder.
QString trafficFolder();

// Deletes folders named "tovix_export_..." and files "tovix_logs_....zip" directly in `folder`;
// stops silently at the first failure.
void cleanExportLeftovers(const QString& folder);

}  // namespace tovix::network_debugger
