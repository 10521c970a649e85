#pragma once

// The start after an earlier release: the line the window shows about what the migration brought
// over from that release's store.

#include "database/app_db.h"

#include <QString>

class QWidget;

namespace tovix::app {

// "Data of the earlier version brought over: 30 sales, 5 customers, ..." in the interface's
// language, or that it held nothing new.
QString legacyMigrationNoticeText(const legacy::LegacyMigrationSummary& summary);

// Shows the line over the window when the migration of this start took over anything.
void showLegacyMigrationNotice(QWidget* window, const legacy::AppDB& app);

}  // namespace tovix::app
