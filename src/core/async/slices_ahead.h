#pragma once

// Reads `count` items a slice of `size` at a time, the next slice read while the last is handed
// on, so the reading and what is done with each slice overlap. A failed hand-over lets the read
// already started finish before the failure goes on.

#include "core/async/async.h"

#include <exception>
#include <utility>

namespace tovix::async {

template <class Slice, class Read, class Hand>
QCoro::Task<void> readSlicesAhead(qsizetype count, qsizetype size, Read read, Hand hand) {
    if (count <= 0) co_return;
    QCoro::Task<Slice> next = read(qsizetype(0));
    for (qsizetype at = 0; at < count; at += size) {
        Slice got = co_await std::move(next);
        const bool more = at + size < count;
        if (more) next = read(at + size);
        std::exception_ptr failure;
        try {
            auto handing = hand(std::move(got));
            co_await std::move(handing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (more) {
                try {
                    co_await std::move(next);
                } catch (...) {
                }
            }
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace tovix::async
