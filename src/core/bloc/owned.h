#pragma once

#include "core/bloc/controller.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace tovix::bloc {

// A page's hold on its controller. When the page lets go, the controller closes at once, but a
// handler still waiting on a slow answer keeps it alive until that handler ends: the late answer
// lands in a closed controller instead of freed memory. The controller must have no QObject
// parent, which would delete it under its running handlers.
template <class T>
class Owned {
public:
    Owned() = default;
    explicit Owned(std::shared_ptr<T> controller) : p_(std::move(controller)) {}
    template <class U>
    Owned(std::unique_ptr<U> controller) : p_(std::move(controller)) {}  // NOLINT: a drop-in for unique_ptr
    Owned(Owned&&) noexcept = default;
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            release();
            p_ = std::move(other.p_);
        }
        return *this;
    }
    template <class U>
    Owned& operator=(std::unique_ptr<U> controller) {
        release();
        p_ = std::move(controller);
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { release(); }

    void reset() { release(); }
    T* get() const { return p_.get(); }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return bool(p_); }

private:
    void release() {
        static_assert(std::is_base_of_v<ControllerBase, T>);
        if (!p_) return;
        p_->close();
        p_.reset();
    }
    std::shared_ptr<T> p_;
};

template <class T, class... Args>
Owned<T> makeOwned(Args&&... args) {
    return Owned<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace tovix::bloc
