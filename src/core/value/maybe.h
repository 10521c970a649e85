#pragma once

// Maybe<T>: an optional text or number held in the room of the value itself, for records of
// many mostly-absent fields that are read by the thousand (std::optional<QString> is 32 bytes
// where a QString is 24 and already tells null from empty; std::optional<double> is 16 bytes).
//   - Maybe<QString>: the null text is absence; a present text is never null (a null one given
//     as a value is kept as the empty text, as std::optional would keep it present).
//   - Maybe<double>: one NaN bit pattern that no arithmetic makes is absence; any other value,
//     other NaNs included, is present.
// MaybeBoxed<T>: an optional object that is mostly absent, held on the heap: one pointer of room
// when absent, a copy of the whole object when copied.
// The interface of both is std::optional's (has_value, bool, *, ->, value, value_or, reset,
// emplace, nullopt, ==), and they convert to and from std::optional<T>, so callers read and
// write the fields as they would optional ones. The value facility treats them as optional
// members.

#include "core/value/value.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tovix {

template <class T>
struct MaybeRepr;

template <>
struct MaybeRepr<QString> {
    static QString absent() { return QString(); }
    static bool isAbsent(const QString& v) { return v.isNull(); }
    static void makePresent(QString& v) {
        if (v.isNull()) v = QString(QLatin1String(""));
    }
};

template <>
struct MaybeRepr<double> {
    // A quiet NaN with a payload of its own: operations give the default NaN, not this one.
    static constexpr std::uint64_t kAbsentBits = 0x7FF8'A85E'4E7A'B5E7ULL;
    static constexpr double absent() { return std::bit_cast<double>(kAbsentBits); }
    static constexpr bool isAbsent(double v) { return std::bit_cast<std::uint64_t>(v) == kAbsentBits; }
    // The absent pattern given as a value would read as absent: it is kept as the default NaN.
    static constexpr void makePresent(double& v) {
        if (isAbsent(v)) v = std::bit_cast<double>(0x7FF8'0000'0000'0000ULL);
    }
};

template <class T>
class Maybe;
template <class T>
class MaybeBoxed;

namespace maybe_detail {
template <class U> struct IsMaybe : std::false_type {};
template <class U> struct IsMaybe<Maybe<U>> : std::true_type {};
template <class U> struct IsMaybe<MaybeBoxed<U>> : std::true_type {};
template <class U> struct IsStdOptional : std::false_type {};
template <class U> struct IsStdOptional<std::optional<U>> : std::true_type {};
// A value a Maybe<T> is made from or compared with: not another optional of any kind.
template <class U>
constexpr bool isPlain = !IsMaybe<std::remove_cvref_t<U>>::value && !IsStdOptional<std::remove_cvref_t<U>>::value &&
                         !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>;
}  // namespace maybe_detail

template <class T>
class Maybe {
    using Repr = MaybeRepr<T>;

public:
    using value_type = T;

    Maybe() noexcept(std::is_nothrow_default_constructible_v<T>) : value_(Repr::absent()) {}
    Maybe(std::nullopt_t) noexcept(std::is_nothrow_default_constructible_v<T>) : Maybe() {}  // NOLINT(implicit)
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        Maybe(U&& v) : value_(std::forward<U>(v)) {  // NOLINT(implicit)
        Repr::makePresent(value_);
    }
    Maybe(const std::optional<T>& v) : Maybe() {  // NOLINT(implicit)
        if (v) emplace(*v);
    }
    Maybe(std::optional<T>&& v) : Maybe() {  // NOLINT(implicit)
        if (v) emplace(std::move(*v));
    }

    Maybe& operator=(std::nullopt_t) {
        reset();
        return *this;
    }
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        Maybe&
        operator=(U&& v) {
        value_ = T(std::forward<U>(v));
        Repr::makePresent(value_);
        return *this;
    }
    Maybe& operator=(const std::optional<T>& v) {
        if (v) emplace(*v);
        else reset();
        return *this;
    }
    Maybe& operator=(std::optional<T>&& v) {
        if (v) emplace(std::move(*v));
        else reset();
        return *this;
    }

    operator std::optional<T>() const& {  // NOLINT(implicit)
        return has_value() ? std::optional<T>(value_) : std::nullopt;
    }
    operator std::optional<T>() && {  // NOLINT(implicit)
        return has_value() ? std::optional<T>(std::move(value_)) : std::nullopt;
    }

    bool has_value() const noexcept { return !Repr::isAbsent(value_); }
    explicit operator bool() const noexcept { return has_value(); }

    // Unchecked, as std::optional's.
    const T& operator*() const& noexcept { return value_; }
    T& operator*() & noexcept { return value_; }
    T&& operator*() && noexcept { return std::move(value_); }
    const T* operator->() const noexcept { return &value_; }
    T* operator->() noexcept { return &value_; }

    const T& value() const& {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    T& value() & {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    template <class U>
    T value_or(U&& other) const& {
        return has_value() ? value_ : static_cast<T>(std::forward<U>(other));
    }
    template <class U>
    T value_or(U&& other) && {
        return has_value() ? std::move(value_) : static_cast<T>(std::forward<U>(other));
    }

    // An absent value is left unwritten.
    void reset() noexcept {
        if (has_value()) value_ = Repr::absent();
    }
    template <class... A>
    T& emplace(A&&... args) {
        value_ = T(std::forward<A>(args)...);
        Repr::makePresent(value_);
        return value_;
    }
    void swap(Maybe& other) noexcept { std::swap(value_, other.value_); }

    friend bool operator==(const Maybe& a, const Maybe& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || a.value_ == b.value_);
    }
    friend bool operator==(const Maybe& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const Maybe& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!b || a.value_ == *b);
    }
    // Spelled out in this order too: std::optional's own comparison with any value would
    // otherwise be chosen and read two absent values as different.
    friend bool operator==(const std::optional<T>& a, const Maybe& b) { return b == a; }
    template <class U>
    requires(maybe_detail::isPlain<U>&& requires(const T& t, const U& u) { t == u; }) friend bool operator==(const Maybe& a, const U& b) {
        return a.has_value() && a.value_ == b;
    }

private:
    T value_;
};

template <class T>
class MaybeBoxed {
public:
    using value_type = T;

    MaybeBoxed() noexcept = default;
    MaybeBoxed(std::nullopt_t) noexcept {}  // NOLINT(implicit)
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        MaybeBoxed(U&& v) : ptr_(std::make_unique<T>(std::forward<U>(v))) {}  // NOLINT(implicit)
    MaybeBoxed(const std::optional<T>& v) {                                   // NOLINT(implicit)
        if (v) emplace(*v);
    }
    MaybeBoxed(std::optional<T>&& v) {  // NOLINT(implicit)
        if (v) emplace(std::move(*v));
    }
    MaybeBoxed(const MaybeBoxed& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    MaybeBoxed(MaybeBoxed&&) noexcept = default;
    MaybeBoxed& operator=(const MaybeBoxed& other) {
        if (this == &other) return *this;
        if (!other.ptr_) reset();
        else if (ptr_) *ptr_ = *other.ptr_;
        else ptr_ = std::make_unique<T>(*other.ptr_);
        return *this;
    }
    MaybeBoxed& operator=(MaybeBoxed&&) noexcept = default;

    MaybeBoxed& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    template <class U = T>
    requires(maybe_detail::isPlain<U>&& std::is_constructible_v<T, U&&>)
        MaybeBoxed&
        operator=(U&& v) {
        if (ptr_) *ptr_ = T(std::forward<U>(v));
        else ptr_ = std::make_unique<T>(std::forward<U>(v));
        return *this;
    }
    MaybeBoxed& operator=(const std::optional<T>& v) {
        if (v) *this = *v;
        else reset();
        return *this;
    }
    MaybeBoxed& operator=(std::optional<T>&& v) {
        if (v) *this = std::move(*v);
        else reset();
        return *this;
    }

    operator std::optional<T>() const& {  // NOLINT(implicit)
        return ptr_ ? std::optional<T>(*ptr_) : std::nullopt;
    }
    operator std::optional<T>() && {  // NOLINT(implicit)
        return ptr_ ? std::optional<T>(std::move(*ptr_)) : std::nullopt;
    }

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    const T& operator*() const& noexcept { return *ptr_; }
    T& operator*() & noexcept { return *ptr_; }
    T&& operator*() && noexcept { return std::move(*ptr_); }
    const T* operator->() const noexcept { return ptr_.get(); }
    T* operator->() noexcept { return ptr_.get(); }

    const T& value() const& {
        if (!ptr_) throw std::bad_optional_access();
        return *ptr_;
    }
    T& value() & {
        if (!ptr_) throw std::bad_optional_access();
        return *ptr_;
    }
    template <class U>
    T value_or(U&& other) const& {
        return ptr_ ? *ptr_ : static_cast<T>(std::forward<U>(other));
    }

    void reset() noexcept { ptr_.reset(); }
    template <class... A>
    T& emplace(A&&... args) {
        ptr_ = std::make_unique<T>(std::forward<A>(args)...);
        return *ptr_;
    }
    void swap(MaybeBoxed& other) noexcept { ptr_.swap(other.ptr_); }

    friend bool operator==(const MaybeBoxed& a, const MaybeBoxed& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a.ptr_ == *b.ptr_);
    }
    friend bool operator==(const MaybeBoxed& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const MaybeBoxed& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!b || *a.ptr_ == *b);
    }
    friend bool operator==(const std::optional<T>& a, const MaybeBoxed& b) { return b == a; }

private:
    std::unique_ptr<T> ptr_;
};

namespace value_detail {
template <class T>
struct IsOptional<Maybe<T>> : std::true_type {};
template <class T>
struct IsOptional<MaybeBoxed<T>> : std::true_type {};
}  // namespace value_detail

}  // namespace tovix
