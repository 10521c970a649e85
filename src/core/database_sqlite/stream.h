/*
 * Wraps a function that starts a run for one listener and returns the Subscription that holds it.
 * Nothing runs until listen() hands over the three handlers. Derived streams wrap the listen
 * function of their source: values pass through the added step, while errors and the end go
 * straight to the listener's own handlers.
 */
#pragma once

// A stream of values: listening gives a Subscription, and the stream ends for that listener
// when the Subscription goes. Each listen() starts its own run (not a broadcast).

#include "core/async/subscription.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovix {

template <class T>
struct StreamHandlers {
    // Any of the three may be empty, and calling an empty std::function throws, so a source has to
    // test each before the call.
    std::function<void(const T&)> onValue;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

template <class T>
class Stream {
public:
    using ListenFn = std::function<Subscription(StreamHandlers<T>)>;

    explicit Stream(ListenFn listen) : listen_(std::move(listen)) {}

    [[nodiscard]] Subscription listen(std::function<void(const T&)> onValue, std::function<void(std::exception_ptr)> onError = {},
                                      std::function<void()> onDone = {}) const {
        return listen_(StreamHandlers<T>{std::move(onValue), std::move(onError), std::move(onDone)});
    }

    template <class F>
    auto map(F f) const -> Stream<std::invoke_result_t<F&, const T&>> {
        using U = std::invoke_result_t<F&, const T&>;
        // A copy rather than a reference to this stream, so the derived stream may outlive the one
        // it was made from.
        auto inner = listen_;
        return Stream<U>([inner, f = std::move(f)](StreamHandlers<U> h) mutable {
            auto onValue = std::move(h.onValue);
            // Each listener gets its own copy of the function, so state inside it is not shared
            // between runs.
            auto fn = f;
            return inner(StreamHandlers<T>{[onValue, fn](const T& v) mutable {
                                               if (onValue) onValue(fn(v));
                                           },
                                           std::move(h.onError), std::move(h.onDone)});
        });
    }

    // Drops a value equal to the one given just before.
    Stream<T> distinct() const {
        auto inner = listen_;
        return Stream<T>([inner](StreamHandlers<T> h) {
            // One memory per listener, shared by all copies of the handler below. It starts empty,
            // so the first value always passes.
            auto last = std::make_shared<std::optional<T>>();
            auto onValue = std::move(h.onValue);
            return inner(StreamHandlers<T>{[onValue, last](const T& v) {
                                               // Only neighbours are compared: 1, 1, 2, 1 arrives
                                               // as 1, 2, 1. The new value is remembered before the
                                               // handler runs, so a value given from within the
                                               // handler is compared with it.
                                               if (*last && **last == v) return;
                                               *last = v;
                                               if (onValue) onValue(v);
                                           },
                                           std::move(h.onError), std::move(h.onDone)});
        });
    }

private:
    ListenFn listen_;
};

}  // namespace tovix
