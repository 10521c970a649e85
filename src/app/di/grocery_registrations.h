#pragma once

// The grocery sale mode as the container builds it: the grocery controller over the session's
// stores and services, the program's scale reader and the app setting that switches weighing.

#include "features/new_sale/presentation/pages/sale_page.h"

#include <functional>

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The sale page's builder of the grocery module; none when the session lacks the stores.
std::function<QWidget*(new_sale::GroceryCallbacks)> groceryModuleFactory(di::Container& c);

}  // namespace tovix::app
