#pragma once

// MaybeShared<T>: an optional object that repeats across records (an order line's product copy),
// held on the heap and shared by its copies: a copy costs one reference count, and a change
// through a non-const access first gives the holder an object of its own (copy on write). Its
// interface is std::optional's, as Maybe's is (maybe.h), and the value facility treats it as an
// optional member.

#include "core/value/maybe.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovix {

template <class T>
class MaybeShared {
public:
    using value_type = T;

    MaybeShared() noexcept = default;
    MaybeShared(std::nullopt_t) noexcept {}  // NOLINT(implicit)
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        MaybeShared(U&& v) : ptr_(std::make_shared<T>(std::forward<U>(v))) {}  // NOLINT(implicit)
    MaybeShared(const std::optional<T>& v) {                                   // NOLINT(implicit)
        if (v) emplace(*v);
    }
    MaybeShared(std::optional<T>&& v) {  // NOLINT(implicit)
        if (v) emplace(std::move(*v));
    }

    MaybeShared& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        MaybeShared&
        operator=(U&& v) {
        if (ptr_ && isDetached()) *ptr_ = T(std::forward<U>(v));
        else ptr_ = std::make_shared<T>(std::forward<U>(v));
        return *this;
    }
    MaybeShared& operator=(const std::optional<T>& v) {
        if (v) *this = *v;
        else reset();
        return *this;
    }
    MaybeShared& operator=(std::optional<T>&& v) {
        if (v) *this = std::move(*v);
        else reset();
        return *this;
    }

    operator std::optional<T>() const {  // NOLINT(implicit)
        return ptr_ ? std::optional<T>(*ptr_) : std::nullopt;
    }

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    const T& operator*() const noexcept { return *ptr_; }
    T& operator*() { return own(); }
    const T* operator->() const noexcept { return ptr_.get(); }
    T* operator->() { return &own(); }

    const T& value() const {
        if (!ptr_) throw std::bad_optional_access();
        return *ptr_;
    }
    T& value() {
        if (!ptr_) throw std::bad_optional_access();
        return own();
    }
    template <class U>
    T value_or(U&& other) const {
        return ptr_ ? *ptr_ : static_cast<T>(std::forward<U>(other));
    }

    void reset() noexcept { ptr_.reset(); }
    template <class... A>
    T& emplace(A&&... args) {
        ptr_ = std::make_shared<T>(std::forward<A>(args)...);
        return *ptr_;
    }
    void swap(MaybeShared& other) noexcept { ptr_.swap(other.ptr_); }

    // Whether no other copy holds the object (an absent one holds none).
    bool isDetached() const noexcept { return ptr_.use_count() <= 1; }
    bool isSharedWith(const MaybeShared& other) const noexcept { return ptr_ && ptr_ == other.ptr_; }

    friend bool operator==(const MaybeShared& a, const MaybeShared& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.ptr_ == b.ptr_ || *a.ptr_ == *b.ptr_);
    }
    friend bool operator==(const MaybeShared& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const MaybeShared& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!b || *a.ptr_ == *b);
    }
    friend bool operator==(const std::optional<T>& a, const MaybeShared& b) { return b == a; }

private:
    // The object made this holder's own before a change. The count is exact here: a copy made
    // meanwhile would read this holder while it is being changed, which no caller may do.
    T& own() {
        if (!isDetached()) ptr_ = std::make_shared<T>(std::as_const(*ptr_));
        return *ptr_;
    }

    std::shared_ptr<T> ptr_;
};

namespace value_detail {
template <class T>
struct IsOptional<MaybeShared<T>> : std::true_type {};
}  // namespace value_detail

}  // namespace tovix
