#pragma once

// GCC 12 at -O2 reports a false array-bounds overflow inside std::string when it inlines the
// "no handler" text of Bloc::add for events with long type names. Include first in the
// translation units that add events.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
