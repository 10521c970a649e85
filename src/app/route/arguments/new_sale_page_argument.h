#pragma once

#include "app/route/arguments/argument.h"
#include "core/value/value.h"

namespace tovix::app {

// "/newSale" and "/grocerySale".
struct NewSalePageArgument : Argument {
    // The company's finance features are on (as the main page's state holds it).
    bool financeEnabled = false;
    // The current shop sells through the WebKassa online register: the sale page is blocked.
    bool shopHasWebKassa = false;
    // The sale page refreshes the cashier from the server first.
    bool getUserFromApi = false;
    // Open the weighed-goods mode.
    bool isGrocerySale = false;
    bool operator==(const NewSalePageArgument&) const = default;
};
TOVIX_VALUE(NewSalePageArgument, financeEnabled, shopHasWebKassa, getUserFromApi, isGrocerySale)

}  // namespace tovix::app
