#pragma once

// The sale page's use of the outbound sync: moving unsent sales of a shift closed on the server
// to the shift just joined. Apart from sale_pages.cpp because the gateway's header and the main
// page's header each declare a closed-shift record of their own.

namespace tovix::di {
class Container;
}
namespace tovix::new_sale {
struct NewSalePageServices;
}

namespace tovix::app {

// Fills the page's two hooks when the container holds the outbound gateway.
void addStrandedSalesMove(di::Container& c, new_sale::NewSalePageServices& services);

}  // namespace tovix::app
