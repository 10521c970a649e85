#pragma once

#include "features/catalog/presentation/widgets/product_details_flow.h"

namespace tovix::di {
class Container;
}

namespace tovix::app {

// What a product's details read and offer, wherever they are opened; none without the session's
// database and settings.
catalog::ProductDetailsFlowServices productDetailsFlowOf(di::Container& c);

// Gives the router the real catalogue page, built over the dependency container; until the
// session holds the database and settings the route keeps its stand-in page.
void installCatalogPages();

}  // namespace tovix::app
