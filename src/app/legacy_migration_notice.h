#pragma once

// The start after an earlier release: the line the window shows about what the migration brought
// over from that release's store.

#include "database/app_db.h"

#include <QString>

class QWidget;

namespace tovix {
class SessionScopeController;
}

namespace tovix::app {

// "Data of the earlier version brought over: 30 sales, 5 customers, ..." in the interface's
// language, or that it held nothing new.
QString legacyMigrationNoticeText(const legacy::LegacyMigrationSummary& summary);

// Shows the line over the window when the migration of this start took over anything. It stays
// until it is closed or a sign-in (a session becoming active after it showed) is done, so that
// whoever comes to the till first reads it.
void showLegacyMigrationNotice(QWidget* window, const legacy::AppDB& app, SessionScopeController* session);

}  // namespace tovix::app
