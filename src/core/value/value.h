#pragma once

// Value classes: plain structs that name their fields once with TOVIX_VALUE. From that one
// list come the text form, the hash and the JSON readers and writers. Equality stays
// `= default` on the struct itself.
//
//   struct Option { std::optional<QString> id; std::optional<QString> name;
//                   bool operator==(const Option&) const = default; };
//   TOVIX_VALUE(Option, id, name)
//
// Customisation, all found by argument-dependent lookup on a `const T*` tag:
//   TOVIX_JSON_STYLE(T, Snake)             JSON keys in snake_case (transfer records)
//   TOVIX_JSON_RENAME(T, {"field", "key"}) explicit keys where a key differs
//   TOVIX_JSON_OMIT(T, field, ...)         fields that are neither written nor read
//   TOVIX_JSON_CONVERTER(T, field, Conv)   a field read and written by Conv::fromJson/toJson
//   TOVIX_TEXT_STYLE(T, Braces)            text form "T{a: 1, b: null}" instead of "T(...)"
//   TOVIX_TEXT_FORM(T, fn)                 a text form of the type's own
//   TOVIX_HASH(T, fn)                      a hash of the type's own, for types whose own
//                                          equality looks at fewer fields (see hashOfMembers)
//   TOVIX_ENUM(E, a, b, c)                 enums, read and written by name
//   TOVIX_VALUE_EXTENDS(T, Base, more...)  structs wider than 52 fields (base described first)

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovix {

using Json = nlohmann::ordered_json;

enum class JsonKeyStyle { Camel,
                          Snake };

enum class TextStyle { Parens,
                       Braces };

// Names one field of a value class at compile time (`FieldTag<&T::field>`), for the per-field
// customisation points.
template <auto MemberPointer>
struct FieldTag {};

struct JsonRename {
    std::string_view field;
    std::string_view key;
};

// A field read from JSON with the wrong type (strict readers), or a required field missing.
class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const std::string& what) : std::runtime_error(what) {}
};

struct JsonReadOptions {
    // A value of the wrong type fails the read; when false it reads as absent.
    bool strict = true;
    // Null elements of a list are skipped instead of failing (or becoming default values).
    bool skipNullsInLists = false;
};

struct JsonWriteOptions {
    // Absent optional fields are written as null; when false they are left out.
    bool includeNulls = true;
};

// A value held on the heap with value semantics: copies share the immutable payload, equality
// and hash look through it. For members that nest their own type (an error holding an order
// holding errors).
template <class T>
class Boxed {
public:
    Boxed() : ptr_(std::make_shared<const T>()) {}
    Boxed(T value) : ptr_(std::make_shared<const T>(std::move(value))) {}  // NOLINT(implicit)
    const T& operator*() const { return *ptr_; }
    const T* operator->() const { return ptr_.get(); }
    const T& get() const { return *ptr_; }
    bool operator==(const Boxed& other) const { return ptr_ == other.ptr_ || *ptr_ == *other.ptr_; }

private:
    std::shared_ptr<const T> ptr_;
};

// A member compared by identity: two holders are equal only when they hold the very same
// object (or both hold none). For types that have no value equality of their own.
template <class T>
using Identity = std::shared_ptr<const T>;

// "Absent" and "set, possibly to null", for records where the two differ on the wire: the outer
// optional is whether the key is there, the inner one whether its value is null.
template <class T>
using Nullable = std::optional<std::optional<T>>;

// A number that keeps the form its source gave it, integer (5) or floating point (5.0), for
// fields that hold either: compared and hashed by numeric value (5 equals 5.0), printed and
// written to JSON in its own form, and read as a double wherever one is expected.
class Number {
public:
    constexpr Number() = default;
    template <class A>
    requires(std::is_integral_v<A> && !std::is_same_v<A, bool>) constexpr Number(A v) {  // NOLINT(implicit)
        if constexpr (std::is_unsigned_v<A> && sizeof(A) >= sizeof(std::int64_t)) {
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                real_ = static_cast<double>(v);
                integer_ = false;
                return;
            }
        }
        int_ = static_cast<std::int64_t>(v);
    }
    template <class A>
    requires std::is_floating_point_v<A>
    constexpr Number(A v) : real_(static_cast<double>(v)), integer_(false) {}  // NOLINT(implicit)

    constexpr bool isInteger() const { return integer_; }
    // Only meaningful when isInteger().
    constexpr std::int64_t intValue() const { return int_; }
    constexpr double toDouble() const { return integer_ ? static_cast<double>(int_) : real_; }
    constexpr operator double() const { return toDouble(); }  // NOLINT(implicit)

    friend constexpr bool operator==(const Number& a, const Number& b) {
        return a.integer_ && b.integer_ ? a.int_ == b.int_ : a.toDouble() == b.toDouble();
    }
    friend constexpr std::partial_ordering operator<=>(const Number& a, const Number& b) {
        if (a.integer_ && b.integer_) return a.int_ <=> b.int_;
        return a.toDouble() <=> b.toDouble();
    }
    // Exact matches for plain numbers, so that `n == 5` and `n > 0` are not ambiguous between
    // these operators and the built-in ones reached through the conversion to double.
    template <class A>
    requires(std::is_arithmetic_v<A> && !std::is_same_v<A, bool>) friend constexpr bool operator==(const Number& a, A b) {
        return a == Number(b);
    }
    template <class A>
    requires(std::is_arithmetic_v<A> && !std::is_same_v<A, bool>) friend constexpr std::partial_ordering operator<=>(const Number& a, A b) {
        return a <=> Number(b);
    }

private:
    std::int64_t int_ = 0;
    double real_ = 0;
    bool integer_ = true;
};

namespace value_detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsNullable : std::false_type {};
template <class T> struct IsNullable<std::optional<std::optional<T>>> : std::true_type {};
template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<QList<T>> : std::true_type {};
template <class T> struct IsBoxed : std::false_type {};
template <class T> struct IsBoxed<Boxed<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <class T>
constexpr bool isDescribedStruct = boost::describe::has_describe_members<T>::value;
template <class T>
constexpr bool isDescribedEnum = boost::describe::has_describe_enumerators<T>::value;

// Fallbacks for the customisation points; the type's own overloads win by exact match.
constexpr JsonKeyStyle tovixJsonKeyStyle(const void*) { return JsonKeyStyle::Camel; }
inline std::span<const JsonRename> tovixJsonRenames(const void*) { return {}; }
inline std::nullptr_t tovixTextForm(const void*) { return nullptr; }
constexpr TextStyle tovixTextStyle(const void*) { return TextStyle::Parens; }
inline std::nullptr_t tovixHash(const void*) { return nullptr; }
template <auto P>
constexpr bool tovixJsonOmit(const void*, FieldTag<P>) { return false; }
template <auto P>
std::nullptr_t tovixJsonConverter(const void*, FieldTag<P>) { return nullptr; }

template <class T>
constexpr JsonKeyStyle keyStyleOf() {
    return tovixJsonKeyStyle(static_cast<const T*>(nullptr));
}

template <class T>
std::span<const JsonRename> renamesOf() {
    return tovixJsonRenames(static_cast<const T*>(nullptr));
}

template <class T>
constexpr bool hasOwnTextForm =
    !std::is_same_v<decltype(tovixTextForm(std::declval<const T*>())), std::nullptr_t>;

template <class T>
constexpr bool hasOwnHash = !std::is_same_v<decltype(tovixHash(std::declval<const T*>())), std::nullptr_t>;

template <class T>
constexpr TextStyle textStyleOf() {
    return tovixTextStyle(static_cast<const T*>(nullptr));
}

template <class T, auto P>
constexpr bool jsonOmitted() {
    return tovixJsonOmit(static_cast<const T*>(nullptr), FieldTag<P>{});
}

template <class T, auto P>
using JsonConverterOf = decltype(tovixJsonConverter(static_cast<const T*>(nullptr), FieldTag<P>{}));

template <class T, auto P>
constexpr bool hasJsonConverter = !std::is_same_v<JsonConverterOf<T, P>, std::nullptr_t>;

std::string camelToSnake(std::string_view name);

template <class T>
std::string jsonKeyFor(std::string_view field) {
    for (const auto& r : renamesOf<T>()) {
        if (r.field == field) return std::string(r.key);
    }
    if constexpr (keyStyleOf<T>() == JsonKeyStyle::Snake) return camelToSnake(field);
    return std::string(field);
}

// ---- hash ----

inline std::size_t mix(std::size_t seed, std::size_t value) {
    // boost::hash_combine's 64-bit mixer
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
    return seed;
}

std::size_t hashDouble(double v);
std::size_t hashJson(const Json& j);
std::size_t hashText(std::string_view s);

// ---- text ----

QString doubleText(double v);
QString jsonText(const Json& j);
QString dateTimeText(const QDateTime& dt);

}  // namespace value_detail

template <class T> QString toText(const T& v);
template <class T> std::size_t hashOf(const T& v);
template <class T> Json toJson(const T& v, const JsonWriteOptions& opts = {});
template <class T> T fromJson(const Json& j, const JsonReadOptions& opts = {});

// The type name of a described struct or enum.
template <class T>
constexpr std::string_view typeNameOf() {
    return tovixTypeName(static_cast<const T*>(nullptr));
}

// An enumerator's name. One spelled with a trailing underscore only because its name is a C++
// keyword (`delete_`) is named without it: the stored and sent text is "delete".
constexpr std::string_view enumeratorName(std::string_view spelled) {
    return spelled.size() > 1 && spelled.back() == '_' ? spelled.substr(0, spelled.size() - 1) : spelled;
}

template <class E>
std::optional<E> enumFromName(std::string_view name) {
    std::optional<E> out;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (!out && name == enumeratorName(d.name)) out = d.value;
    });
    return out;
}

template <class E>
std::string_view enumName(E value) {
    std::string_view out;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (out.empty() && value == d.value) out = enumeratorName(d.name);
    });
    return out;
}

namespace value_detail {

template <class T>
QString textOf(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (IsOptional<U>::value) {
        return v ? textOf(*v) : QStringLiteral("null");
    } else if constexpr (IsBoxed<U>::value) {
        return textOf(v.get());
    } else if constexpr (IsShared<U>::value) {
        return v ? textOf(*v) : QStringLiteral("null");
    } else if constexpr (std::is_same_v<U, QString>) {
        return v;
    } else if constexpr (std::is_same_v<U, bool>) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_floating_point_v<U>) {
        return doubleText(static_cast<double>(v));
    } else if constexpr (std::is_integral_v<U>) {
        return QString::number(v);
    } else if constexpr (std::is_same_v<U, Number>) {
        return v.isInteger() ? QString::number(v.intValue()) : doubleText(v.toDouble());
    } else if constexpr (std::is_same_v<U, QDateTime>) {
        return dateTimeText(v);
    } else if constexpr (std::is_same_v<U, Json>) {
        return jsonText(v);
    } else if constexpr (IsList<U>::value) {
        QString out = QStringLiteral("[");
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i) out += QStringLiteral(", ");
            out += textOf(v.at(i));
        }
        return out + QStringLiteral("]");
    } else if constexpr (isDescribedEnum<U>) {
        return QString::fromUtf8(typeNameOf<U>().data(), qsizetype(typeNameOf<U>().size())) +
               QLatin1Char('.') + QString::fromUtf8(enumName(v).data(), qsizetype(enumName(v).size()));
    } else if constexpr (isDescribedStruct<U> || hasOwnTextForm<U>) {
        return toText(v);
    } else {
        static_assert(sizeof(U) == 0, "no text form for this member type");
    }
}

template <class T>
std::size_t hashMember(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (IsOptional<U>::value) {
        return v ? mix(1, hashMember(*v)) : 0;
    } else if constexpr (IsBoxed<U>::value) {
        return hashMember(v.get());
    } else if constexpr (IsShared<U>::value) {
        return std::hash<const void*>{}(v.get());  // identity members hash by identity
    } else if constexpr (std::is_same_v<U, QString>) {
        return qHash(v);
    } else if constexpr (std::is_same_v<U, bool>) {
        return v ? 0x51 : 0x17;
    } else if constexpr (std::is_arithmetic_v<U>) {
        return hashDouble(static_cast<double>(v));  // numbers hash by value: 1 and 1.0 agree
    } else if constexpr (std::is_same_v<U, Number>) {
        return hashDouble(v.toDouble());
    } else if constexpr (std::is_same_v<U, QDateTime>) {
        return v.isValid() ? std::hash<qint64>{}(v.toMSecsSinceEpoch()) : 0;
    } else if constexpr (std::is_same_v<U, Json>) {
        return hashJson(v);
    } else if constexpr (IsList<U>::value) {
        std::size_t h = 0x4c;
        for (const auto& e : v) h = mix(h, hashMember(e));
        return h;
    } else if constexpr (std::is_enum_v<U>) {
        return std::hash<std::underlying_type_t<U>>{}(static_cast<std::underlying_type_t<U>>(v));
    } else if constexpr (isDescribedStruct<U>) {
        return hashOf(v);
    } else {
        return std::hash<U>{}(v);
    }
}

// ---- JSON writing ----

template <class T>
Json write(const T& v, const JsonWriteOptions& opts) {
    using U = std::remove_cvref_t<T>;
    if constexpr (IsOptional<U>::value) {
        return v ? write(*v, opts) : Json(nullptr);
    } else if constexpr (IsBoxed<U>::value) {
        return write(v.get(), opts);
    } else if constexpr (IsShared<U>::value) {
        return v ? write(*v, opts) : Json(nullptr);
    } else if constexpr (std::is_same_v<U, QString>) {
        return Json(v.toStdString());
    } else if constexpr (std::is_same_v<U, bool>) {
        return Json(v);
    } else if constexpr (std::is_arithmetic_v<U>) {
        return Json(v);
    } else if constexpr (std::is_same_v<U, Number>) {
        return v.isInteger() ? Json(v.intValue()) : Json(v.toDouble());
    } else if constexpr (std::is_same_v<U, QDateTime>) {
        return v.isValid() ? Json(v.toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
    } else if constexpr (std::is_same_v<U, Json>) {
        return v;
    } else if constexpr (IsList<U>::value) {
        Json arr = Json::array();
        for (const auto& e : v) arr.push_back(write(e, opts));
        return arr;
    } else if constexpr (isDescribedEnum<U>) {
        return Json(std::string(enumName(v)));
    } else if constexpr (isDescribedStruct<U>) {
        return toJson(v, opts);
    } else {
        static_assert(sizeof(U) == 0, "no JSON form for this member type");
    }
}

// ---- JSON reading ----

[[noreturn]] void throwWrongType(std::string_view path, std::string_view expected, const Json& got);

// Whether a whole double lies inside the range of the integer type U.
template <class U>
bool fitsInteger(double d) {
    // 2^digits is exact as a double; the lower bound is exact for signed types too.
    constexpr double upper = 2.0 * static_cast<double>(std::uint64_t(1) << (std::numeric_limits<U>::digits - 1));
    constexpr double lower = std::is_signed_v<U> ? -upper : 0.0;
    return d >= lower && d < upper;
}

// Reads `j` into `out`. Returns false (and leaves `out` as it was) when a lenient read meets a
// wrong type; strict reads throw instead.
template <class T>
bool read(const Json& j, T& out, const JsonReadOptions& opts, std::string_view path) {
    using U = std::remove_cvref_t<T>;
    auto wrong = [&](std::string_view expected) -> bool {
        if (opts.strict) throwWrongType(path, expected, j);
        return false;
    };
    if constexpr (IsOptional<U>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename U::value_type inner{};
        if (!read(j, inner, opts, path)) {
            out.reset();
            return false;
        }
        out = std::move(inner);
        return true;
    } else if constexpr (IsBoxed<U>::value) {
        using Inner = std::remove_cvref_t<decltype(out.get())>;
        Inner inner{};
        if (!read(j, inner, opts, path)) return false;
        out = Boxed<Inner>(std::move(inner));
        return true;
    } else if constexpr (IsShared<U>::value) {
        using Inner = std::remove_cv_t<typename U::element_type>;
        if (j.is_null()) {
            out.reset();
            return true;
        }
        Inner inner{};
        if (!read(j, inner, opts, path)) return false;
        out = std::make_shared<typename U::element_type>(std::move(inner));
        return true;
    } else if constexpr (std::is_same_v<U, QString>) {
        if (!j.is_string()) return wrong("text");
        out = QString::fromStdString(j.get_ref<const std::string&>());
        return true;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (!j.is_boolean()) return wrong("flag");
        out = j.get<bool>();
        return true;
    } else if constexpr (std::is_floating_point_v<U>) {
        if (!j.is_number()) return wrong("number");
        out = j.get<U>();
        return true;
    } else if constexpr (std::is_integral_v<U>) {
        // A value the member cannot hold is a wrong value, not a silently wrapped one.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<U>::max())) {
                out = static_cast<U>(u);
                return true;
            }
        } else if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if (std::in_range<U>(i)) {
                out = static_cast<U>(i);
                return true;
            }
        } else if (j.is_number_float()) {
            const double d = j.get<double>();
            // 5.0 is the integer 5
            if (std::isfinite(d) && std::trunc(d) == d && fitsInteger<U>(d)) {
                out = static_cast<U>(d);
                return true;
            }
        }
        return wrong("integer");
    } else if constexpr (std::is_same_v<U, Number>) {
        if (j.is_number_unsigned()) {
            out = Number(j.get<std::uint64_t>());
        } else if (j.is_number_integer()) {
            out = Number(j.get<std::int64_t>());
        } else if (j.is_number_float()) {
            out = Number(j.get<double>());
        } else {
            return wrong("number");
        }
        return true;
    } else if constexpr (std::is_same_v<U, QDateTime>) {
        if (!j.is_string()) return wrong("date-time text");
        const auto dt = QDateTime::fromString(QString::fromStdString(j.get<std::string>()), Qt::ISODateWithMs);
        if (!dt.isValid()) return wrong("date-time text");
        out = dt;
        return true;
    } else if constexpr (std::is_same_v<U, Json>) {
        out = j;
        return true;
    } else if constexpr (IsList<U>::value) {
        if (!j.is_array()) return wrong("list");
        U list;
        list.reserve(qsizetype(j.size()));
        for (const auto& e : j) {
            if (e.is_null() && opts.skipNullsInLists) continue;
            typename U::value_type item{};
            if (read(e, item, opts, path)) list.push_back(std::move(item));
        }
        out = std::move(list);
        return true;
    } else if constexpr (isDescribedEnum<U>) {
        if (!j.is_string()) return wrong("enum name");
        auto e = enumFromName<U>(j.get_ref<const std::string&>());
        if (!e) return wrong("known enum name");
        out = *e;
        return true;
    } else if constexpr (isDescribedStruct<U>) {
        if (!j.is_object()) return wrong("object");
        out = fromJson<U>(j, opts);
        return true;
    } else {
        static_assert(sizeof(U) == 0, "no JSON reader for this member type");
    }
}

}  // namespace value_detail

template <class T>
QString toText(const T& v) {
    if constexpr (value_detail::hasOwnTextForm<T>) {
        return tovixTextForm(&v);
    } else if constexpr (value_detail::isDescribedEnum<T>) {
        return value_detail::textOf(v);
    } else {
        static_assert(value_detail::isDescribedStruct<T>, "declare the type with TOVIX_VALUE");
        constexpr auto name = typeNameOf<T>();
        constexpr bool braces = value_detail::textStyleOf<T>() == TextStyle::Braces;
        QString out = QString::fromUtf8(name.data(), qsizetype(name.size()));
        out += QLatin1Char(braces ? '{' : '(');
        bool first = true;
        using Members = boost::describe::describe_members<T, boost::describe::mod_any_access | boost::describe::mod_inherited>;
        boost::mp11::mp_for_each<Members>([&](auto d) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += QLatin1String(d.name);
            out += QStringLiteral(": ");
            out += value_detail::textOf(v.*d.pointer);
        });
        out += QLatin1Char(braces ? '}' : ')');
        return out;
    }
}

template <class T>
std::size_t hashOf(const T& v) {
    static_assert(value_detail::isDescribedStruct<T>, "declare the type with TOVIX_VALUE");
    if constexpr (value_detail::hasOwnHash<T>) {
        return tovixHash(&v);
    } else {
        std::size_t h = value_detail::hashText(typeNameOf<T>());
        using Members = boost::describe::describe_members<T, boost::describe::mod_any_access | boost::describe::mod_inherited>;
        boost::mp11::mp_for_each<Members>([&](auto d) { h = value_detail::mix(h, value_detail::hashMember(v.*d.pointer)); });
        return h;
    }
}

template <class T>
Json toJson(const T& v, const JsonWriteOptions& opts) {
    using U = std::remove_cvref_t<T>;
    if constexpr (!value_detail::isDescribedStruct<U>) {
        return value_detail::write(v, opts);
    } else {
        Json obj = Json::object();
        using Members = boost::describe::describe_members<U, boost::describe::mod_any_access | boost::describe::mod_inherited>;
        boost::mp11::mp_for_each<Members>([&](auto d) {
            constexpr auto P = decltype(d)::pointer;
            if constexpr (value_detail::jsonOmitted<U, P>()) return;
            const auto& member = v.*d.pointer;
            using M = std::remove_cvref_t<decltype(member)>;
            const std::string key = value_detail::jsonKeyFor<U>(d.name);
            if constexpr (value_detail::hasJsonConverter<U, P>) {
                if constexpr (value_detail::IsOptional<M>::value) {
                    if (!member && !opts.includeNulls) return;
                }
                obj[key] = value_detail::JsonConverterOf<U, P>::toJson(member);
                return;
            } else if constexpr (value_detail::IsNullable<M>::value) {
                // Absent leaves the key out, null writes null.
                if (member) obj[key] = *member ? value_detail::write(**member, opts) : Json(nullptr);
                return;
            } else if constexpr (value_detail::IsOptional<M>::value) {
                if (!member && !opts.includeNulls) return;
            }
            obj[key] = value_detail::write(member, opts);
        });
        return obj;
    }
}

template <class T>
T fromJson(const Json& j, const JsonReadOptions& opts) {
    using U = std::remove_cvref_t<T>;
    if constexpr (!value_detail::isDescribedStruct<U>) {
        U out{};
        value_detail::read(j, out, opts, "$");
        return out;
    } else {
        if (!j.is_object()) value_detail::throwWrongType(typeNameOf<U>(), "object", j);
        U out{};
        using Members = boost::describe::describe_members<U, boost::describe::mod_any_access | boost::describe::mod_inherited>;
        // Walk the object's members once and dispatch on the key; unknown keys are ignored.
        constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
        static const std::array<std::string, count> keys = [] {
            std::array<std::string, count> k;
            std::size_t i = 0;
            boost::mp11::mp_for_each<Members>([&](auto d) { k[i++] = value_detail::jsonKeyFor<U>(d.name); });
            return k;
        }();
        if constexpr (count > 0)
            for (auto it = j.begin(); it != j.end(); ++it) {
                const std::string& key = it.key();
                std::size_t index = 0;
                while (index < count && keys[index] != key) ++index;
                if (index == count) continue;
                boost::mp11::mp_with_index<count>(index, [&](auto I) {
                    constexpr auto d = boost::mp11::mp_at_c<Members, I>();
                    constexpr auto P = decltype(d)::pointer;
                    auto& member = out.*d.pointer;
                    using M = std::remove_cvref_t<decltype(member)>;
                    const std::string_view path = key;
                    if constexpr (value_detail::jsonOmitted<U, P>()) {
                        return;
                    } else if constexpr (value_detail::hasJsonConverter<U, P>) {
                        // The converter sees every present value, null included.
                        try {
                            member = value_detail::JsonConverterOf<U, P>::fromJson(it.value());
                        } catch (const JsonReadError& e) {
                            if (opts.strict) throw JsonReadError(key + ": " + e.what());
                        }
                    } else if constexpr (value_detail::IsNullable<M>::value) {
                        typename M::value_type inner;
                        if (value_detail::read(it.value(), inner, opts, path)) member = std::move(inner);
                    } else if constexpr (!value_detail::IsOptional<M>::value && !value_detail::IsShared<M>::value) {
                        // A required member keeps its default when the value is null.
                        if (it.value().is_null()) return;
                        value_detail::read(it.value(), member, opts, path);
                    } else {
                        value_detail::read(it.value(), member, opts, path);
                    }
                });
            }
        return out;
    }
}

// Deep JSON equality: numbers by value (1 equals 1.0), arrays element by element in order,
// objects by their keys and values whatever the key order.
bool jsonEquals(const Json& a, const Json& b);

namespace value_detail {

template <class T>
bool memberEquals(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, Json>) {
        return jsonEquals(a, b);
    } else if constexpr (IsOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a || memberEquals(*a, *b));
    } else {
        return a == b;
    }
}

}  // namespace value_detail

// Field-by-field equality with JSON members compared by jsonEquals. For the `operator==` of a
// value class holding free-form JSON (define it after TOVIX_VALUE).
template <class T>
bool valueEquals(const T& a, const T& b) {
    static_assert(value_detail::isDescribedStruct<T>, "declare the type with TOVIX_VALUE");
    bool equal = true;
    using Members = boost::describe::describe_members<T, boost::describe::mod_any_access | boost::describe::mod_inherited>;
    boost::mp11::mp_for_each<Members>([&](auto d) {
        if (equal) equal = value_detail::memberEquals(a.*d.pointer, b.*d.pointer);
    });
    return equal;
}

// The hash of the class and the named members only: for a class whose equality looks at those.
template <class T, class... M>
std::size_t hashOfMembers(const T& v, M T::*... members) {
    std::size_t h = value_detail::hashText(typeNameOf<T>());
    ((h = value_detail::mix(h, value_detail::hashMember(v.*members))), ...);
    return h;
}

// Reads any JSON number into an optional integer member, dropping the fraction (12.7 gives 12);
// null gives absent, another type or a number out of range is a wrong type.
template <class I>
struct TruncatingIntConverter {
    static std::optional<I> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (j.is_number()) {
            const Json whole = j.is_number_float() ? Json(std::trunc(j.get<double>())) : j;
            std::optional<I> out;
            if (value_detail::read(whole, out, {.strict = false}, {}) && out) return out;
        }
        throw JsonReadError(std::string("expected an integer number, got ") + j.type_name());
    }
    static Json toJson(const std::optional<I>& v) { return v ? Json(*v) : Json(nullptr); }
};

// std::hash-compatible functor for described structs.
struct ValueHash {
    template <class T>
    std::size_t operator()(const T& v) const { return hashOf(v); }
};

}  // namespace tovix

#define TOVIX_VALUE(C, ...)                     \
    BOOST_DESCRIBE_STRUCT(C, (), (__VA_ARGS__)) \
    [[maybe_unused]] constexpr std::string_view tovixTypeName(const C*) { return #C; }

// For structs wider than Boost.Describe's 52 members: describe a base holding the first fields
// with TOVIX_VALUE, derive, and name the rest here. Fields keep base-first order.
#define TOVIX_VALUE_EXTENDS(C, BASE, ...)           \
    BOOST_DESCRIBE_STRUCT(C, (BASE), (__VA_ARGS__)) \
    [[maybe_unused]] constexpr std::string_view tovixTypeName(const C*) { return #C; }

#define TOVIX_VALUE_NO_FIELDS(C)     \
    BOOST_DESCRIBE_STRUCT(C, (), ()) \
    [[maybe_unused]] constexpr std::string_view tovixTypeName(const C*) { return #C; }

#define TOVIX_ENUM(E, ...)              \
    BOOST_DESCRIBE_ENUM(E, __VA_ARGS__) \
    [[maybe_unused]] constexpr std::string_view tovixTypeName(const E*) { return #E; }

#define TOVIX_JSON_STYLE(C, STYLE)                                                 \
    [[maybe_unused]] constexpr ::tovix::JsonKeyStyle tovixJsonKeyStyle(const C*) { \
        return ::tovix::JsonKeyStyle::STYLE;                                       \
    }

#define TOVIX_JSON_RENAME(C, ...)                                                             \
    [[maybe_unused]] inline std::span<const ::tovix::JsonRename> tovixJsonRenames(const C*) { \
        static constexpr ::tovix::JsonRename renames[] = {__VA_ARGS__};                       \
        return renames;                                                                       \
    }

#define TOVIX_TEXT_FORM(C, FN) \
    [[maybe_unused]] inline QString tovixTextForm(const C* v) { return FN(*v); }

#define TOVIX_TEXT_STYLE(C, STYLE)                                           \
    [[maybe_unused]] constexpr ::tovix::TextStyle tovixTextStyle(const C*) { \
        return ::tovix::TextStyle::STYLE;                                    \
    }

#define TOVIX_HASH(C, FN) \
    [[maybe_unused]] inline std::size_t tovixHash(const C* v) { return FN(*v); }

#define TOVIX_JSON_CONVERTER(C, FIELD, CONVERTER) \
    [[maybe_unused]] inline CONVERTER tovixJsonConverter(const C*, ::tovix::FieldTag<&C::FIELD>) { return {}; }

#define TOVIX_DETAIL_JSON_OMIT_ONE(r, C, FIELD) \
    [[maybe_unused]] constexpr bool tovixJsonOmit(const C*, ::tovix::FieldTag<&C::FIELD>) { return true; }

#define TOVIX_JSON_OMIT(C, ...) \
    BOOST_PP_SEQ_FOR_EACH(TOVIX_DETAIL_JSON_OMIT_ONE, C, BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))

// A value class's text form, hash and JSON compiled once: TOVIX_VALUE_EXTERN(C) in its header
// (in namespace tovix or at file scope) and TOVIX_VALUE_INSTANTIATE(C) in one source file. Every
// other file only calls them; without the pair they are compiled wherever they are used.
#define TOVIX_VALUE_EXTERN(C)                                                               \
    extern template QString tovix::toText<C>(const C&);                                     \
    extern template std::size_t tovix::hashOf<C>(const C&);                                 \
    extern template tovix::Json tovix::toJson<C>(const C&, const tovix::JsonWriteOptions&); \
    extern template C tovix::fromJson<C>(const tovix::Json&, const tovix::JsonReadOptions&)

#define TOVIX_VALUE_INSTANTIATE(C)                                                   \
    template QString tovix::toText<C>(const C&);                                     \
    template std::size_t tovix::hashOf<C>(const C&);                                 \
    template tovix::Json tovix::toJson<C>(const C&, const tovix::JsonWriteOptions&); \
    template C tovix::fromJson<C>(const tovix::Json&, const tovix::JsonReadOptions&)
