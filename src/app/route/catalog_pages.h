#pragma once

namespace tovix::app {

// Gives the router the real catalogue page, built over the dependency container; until the
// session holds the database and settings the route keeps its stand-in page.
void installCatalogPages();

}  // namespace tovix::app
