#pragma once

#include "features/new_sale/presentation/pages/sale_page.h"

namespace tovix::new_sale {

// Fills every empty dialog hook of the page and its panels with the sale screen's own dialogs
// (marking codes, sellers, parking, the parked-order notice, the receipt preview, the choice
// among several products).
void fillSaleScreenDialogs(NewSalePageServices& services);

}  // namespace tovix::new_sale
