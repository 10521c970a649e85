#pragma once

#include <stdexcept>

namespace tovix {

// A call made in a state that does not allow it.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace tovix
