#pragma once

namespace tovix::app {

// Gives the router the sale page for "/newSale" and "/grocerySale", built over the dependency
// container. When the container lacks what the sale controller needs, the page shows which
// services are missing instead of selling.
void installSalePages();

}  // namespace tovix::app
