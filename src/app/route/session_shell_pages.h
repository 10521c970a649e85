#pragma once

#include "features/open_cashbox/open_cashbox_page.h"

namespace tovix::app {

// Gives the router the real pages of the session shell (sign-in for now), built over the
// dependency container. Until the container holds what a page needs, the route keeps its
// stand-in page.
void installSessionShellPages();

// The cashbox shift gate over the session's cashbox client, websocket and connectivity, for a
// host that shows it (the closed-shift dialog, the sale screen); nullptr before the session.
QWidget* openCashboxPage(open_cashbox::OpenCashboxPage::Arguments arguments);

}  // namespace tovix::app
