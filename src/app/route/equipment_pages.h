#pragma once

// The equipment settings page and the price-tag print dialog over the dependency container.

#include "features/price_tags/price_tag_print_entry.h"

namespace tovix::di {
class Container;
}

namespace tovix::app {

void installEquipmentPages();

// The opener the catalogue and the goods receipts hand their products to; it does nothing
// until the session holds the stores it needs.
price_tags::OpenPriceTagPrintDialog priceTagPrintOpenerOf(di::Container& c);

}  // namespace tovix::app
