#pragma once

// A stream of reads that follows a change signal: nothing is read before the first change; a
// change during a read marks the store dirty and the read runs once more after it, so a burst
// costs one further read and the last value reflects the last change seen. A failed read is
// an error event and the loop goes on; the stream ends after the signal ends, once the read
// running then is done.

#include "core/database_sqlite/stream.h"

#include <QCoroTask>
#include <QSet>

#include <functional>
#include <memory>

namespace tovix::draft_postpone {

namespace coalesced_detail {

template <class T>
struct ReadLoop {
    std::function<QCoro::Task<T>()> read;
    StreamHandlers<T> out;
    Subscription changes;
    bool running = false;
    bool dirty = false;
    bool done = false;
    bool cancelled = false;
};

template <class T>
QCoro::Task<void> readUntilCurrent(std::shared_ptr<ReadLoop<T>> loop) {
    loop->running = true;
    do {
        loop->dirty = false;
        std::exception_ptr failure;
        std::optional<T> value;
        try {
            auto reading = loop->read();
            value.emplace(co_await std::move(reading));
        } catch (...) {
            failure = std::current_exception();
        }
        if (loop->cancelled) break;
        if (failure) {
            if (loop->out.onError) loop->out.onError(failure);
        } else if (loop->out.onValue) {
            loop->out.onValue(*value);
        }
    } while (loop->dirty && !loop->cancelled);
    loop->running = false;
    if (loop->done && !loop->cancelled && loop->out.onDone) loop->out.onDone();
}

}  // namespace coalesced_detail

template <class T>
Stream<T> readAfterChanges(Stream<QSet<QString>> changes, std::function<QCoro::Task<T>()> read) {
    return Stream<T>([changes, read](StreamHandlers<T> handlers) {
        auto loop = std::make_shared<coalesced_detail::ReadLoop<T>>();
        loop->read = read;
        loop->out = std::move(handlers);
        std::weak_ptr<coalesced_detail::ReadLoop<T>> weak = loop;
        loop->changes = changes.listen(
            [weak](const QSet<QString>&) {
                auto l = weak.lock();
                if (!l || l->cancelled) return;
                if (l->running) {
                    l->dirty = true;
                    return;
                }
                coalesced_detail::readUntilCurrent(l);
            },
            [weak](std::exception_ptr e) {
                if (auto l = weak.lock(); l && !l->cancelled && l->out.onError) l->out.onError(e);
            },
            [weak] {
                auto l = weak.lock();
                if (!l) return;
                l->done = true;
                if (!l->running && !l->cancelled && l->out.onDone) l->out.onDone();
            });
        return Subscription([loop] {
            loop->cancelled = true;
            loop->changes.cancel();
        });
    });
}

}  // namespace tovix::draft_postpone
