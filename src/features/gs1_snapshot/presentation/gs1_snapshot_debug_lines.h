#pragma once

// The lines of the classifier debug dialog, in plain English like the rest of the debug menu.

#include "features/gs1_snapshot/domain/gs1_snapshot_entities.h"

#include <QStringList>

namespace tovix::gs1 {

QString gs1DebugDate(const std::optional<QDateTime>& instant);
QString gs1DebugMegabytes(qint64 bytes);
// The section "Now".
QString describeGs1Phase(const Gs1SnapshotStatusEntity& status);
// The section "Installed".
QStringList describeGs1Installed(const VevizaSnapshotState& state);
// The section "Checks".
QStringList describeGs1Checks(const VevizaSnapshotState& state);

}  // namespace tovix::gs1
