#pragma once

namespace tovix::app {

// Gives the router the sales history page over the dependency container; until the session
// holds the database and settings the route keeps its stand-in page.
void installAllSalesPages();

}  // namespace tovix::app
