#pragma once

// Listener lists whose subscriptions end when the subscription object is destroyed.

#include <functional>
#include <map>
#include <memory>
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

template <class... Args>
class Listeners {
public:
    using Fn = std::function<void(const Args&...)>;

    Listeners() : registry_(std::make_shared<Registry>()) {}

    [[nodiscard]] Subscription subscribe(Fn fn) {
        const int id = registry_->nextId++;
        registry_->fns.emplace(id, std::move(fn));
        std::weak_ptr<Registry> weak = registry_;
        return Subscription([weak, id] {
            if (auto r = weak.lock()) r->fns.erase(id);
        });
    }

    void notify(const Args&... args) const {
        // Copy first: a listener may subscribe or cancel while being called.
        auto fns = registry_->fns;
        for (auto& [id, fn] : fns) {
            if (registry_->fns.count(id)) fn(args...);
        }
    }

    bool empty() const { return registry_->fns.empty(); }

private:
    struct Registry {
        int nextId = 1;
        std::map<int, Fn> fns;
    };
    std::shared_ptr<Registry> registry_;
};

}  // namespace tovix
