#pragma once

// Listener lists whose subscriptions end when the subscription object is destroyed.

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace tovix {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool isActive() const { return bool(cancel_); }

private:
    std::function<void()> cancel_;
};

namespace listeners_detail {
// The list itself is one type for every signature, built once in subscription.cpp; a listener
// is stored behind a call that unpacks the arguments from a tuple of pointers.
using Erased = std::function<void(const void*)>;
struct Registry {
    int nextId = 1;
    std::map<int, Erased> fns;
};
std::shared_ptr<Registry> makeRegistry();
Subscription subscribe(const std::shared_ptr<Registry>& registry, Erased fn);
void notify(const Registry& registry, const void* packedArgs);
}  // namespace listeners_detail

template <class... Args>
class Listeners {
public:
    using Fn = std::function<void(const Args&...)>;

    Listeners() : registry_(listeners_detail::makeRegistry()) {}

    [[nodiscard]] Subscription subscribe(Fn fn) {
        return listeners_detail::subscribe(registry_, [fn = std::move(fn)](const void* packed) {
            std::apply([&](const Args*... a) { fn(*a...); }, *static_cast<const std::tuple<const Args*...>*>(packed));
        });
    }

    void notify(const Args&... args) const {
        const std::tuple<const Args*...> packed{&args...};
        listeners_detail::notify(*registry_, &packed);
    }

    bool empty() const { return registry_->fns.empty(); }

private:
    std::shared_ptr<listeners_detail::Registry> registry_;
};

}  // namespace tovix
