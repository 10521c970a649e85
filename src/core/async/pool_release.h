#pragma once

#include <QThreadPool>

#include <utility>

namespace tovix::async {

// Frees `value` on a pool thread: a structure of a great many small allocations (a load's
// written rows) would hold its owner's thread while it is freed.
template <class T>
void releaseInPool(T value) {
    auto* held = new T(std::move(value));
    QThreadPool::globalInstance()->start([held] { delete held; });
}

}  // namespace tovix::async
