#pragma once

// Text literals of the domain tests, Cyrillic ones included, read as UTF-8.

#include <QString>

namespace tovix::entity_test {

inline QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace tovix::entity_test
