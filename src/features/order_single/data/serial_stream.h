#pragma once

// A stream whose values pass one at a time through an asynchronous step: the next value is
// taken only once the step for the one before has finished, so a slow step never lets an older
// reading land after a newer one. A step that answers nothing emits nothing; a failed step ends
// the stream with its error.

#include "core/database_sqlite/stream.h"

#include <QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovix::order_single {

template <class T, class U>
Stream<U> serialStep(Stream<T> source, std::function<QCoro::Task<std::optional<U>>(T)> step) {
    return Stream<U>([source, step](StreamHandlers<U> h) {
        struct Run {
            std::deque<T> queue;
            bool busy = false;
            bool ended = false;
            Subscription inner;
            StreamHandlers<U> out;
            std::function<QCoro::Task<std::optional<U>>(T)> step;
        };
        auto run = std::make_shared<Run>();
        run->out = std::move(h);
        run->step = step;

        struct Pump {
            static QCoro::Task<void> drain(std::shared_ptr<Run> r) {
                r->busy = true;
                while (!r->ended && !r->queue.empty()) {
                    T next = std::move(r->queue.front());
                    r->queue.pop_front();
                    try {
                        auto stepping = r->step(std::move(next));
                        std::optional<U> value = co_await std::move(stepping);
                        if (!r->ended && value && r->out.onValue) r->out.onValue(*value);
                    } catch (...) {
                        if (r->ended) break;
                        r->ended = true;
                        r->queue.clear();
                        r->inner.cancel();
                        if (r->out.onError) r->out.onError(std::current_exception());
                        break;
                    }
                }
                r->busy = false;
            }
        };

        std::weak_ptr<Run> weak = run;
        run->inner = source.listen(
            [weak](const T& value) {
                auto r = weak.lock();
                if (!r || r->ended) return;
                r->queue.push_back(value);
                if (!r->busy) Pump::drain(r);
            },
            [weak](std::exception_ptr error) {
                auto r = weak.lock();
                if (!r || r->ended) return;
                r->ended = true;
                if (r->out.onError) r->out.onError(error);
            });
        return Subscription([run] {
            run->ended = true;
            run->queue.clear();
            run->inner.cancel();
        });
    });
}

}  // namespace tovix::order_single
