#pragma once

namespace tovix::app {

// The common base of the route argument records: what a page needs from the page that opens it.
// Records compare by type and fields.
struct Argument {
    bool operator==(const Argument&) const = default;
};

}  // namespace tovix::app
