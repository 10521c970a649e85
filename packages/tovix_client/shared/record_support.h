#pragma once

// For the record .cpp files only: the field descriptions and the reading rules that the
// facility does not carry itself. Never include this from a header.

#include "tovix_client/shared/api_record.h"
#include "tovix_client/shared/skipped_records.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace tovix::api::records {

// "integer": any JSON number, the fraction dropped toward zero.
using TruncInt = TruncatingIntConverter<qint64>;

// An integer that is 0 when absent or null.
struct TruncIntOrZero {
    static qint64 fromJson(const Json& j) { return TruncInt::fromJson(j).value_or(0); }
    static Json toJson(qint64 v) { return Json(v); }
};

// A nested record read and written by its own reader and writer (for records with rules of
// their own: required keys, keys read but not kept).
template <class T>
struct Via {
    static std::optional<T> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_object()) throw JsonReadError(std::string("expected object, got ") + j.type_name());
        return T::fromJson(j);
    }
    static Json toJson(const std::optional<T>& v) { return v ? v->toJson() : Json(nullptr); }
};

template <class T>
QList<T> readItems(const Json& j) {
    if (!j.is_array()) throw JsonReadError(std::string("expected list, got ") + j.type_name());
    QList<T> out;
    out.reserve(qsizetype(j.size()));
    for (const auto& e : j) {
        if (!e.is_object()) throw JsonReadError(std::string("expected object, got ") + e.type_name());
        out.push_back(T::fromJson(e));
    }
    return out;
}

template <class T>
Json writeItems(const QList<T>& items) {
    Json out = Json::array();
    for (const auto& e : items) out.push_back(e.toJson());
    return out;
}

// A list of nested records, each read and written by its own reader and writer; null when null.
template <class T>
struct ViaList {
    static std::optional<QList<T>> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return readItems<T>(j);
    }
    static Json toJson(const std::optional<QList<T>>& v) { return v ? writeItems(*v) : Json(nullptr); }
};

// The same for a list that is never null (empty when absent or null).
template <class T>
struct ViaItems {
    static QList<T> fromJson(const Json& j) { return j.is_null() ? QList<T>{} : readItems<T>(j); }
    static Json toJson(const QList<T>& v) { return writeItems(v); }
};

// A list of nested records that skips JSON null elements; null when absent or null. Every other
// element must be an object, read and written by the record's own reader and writer.
template <class T>
struct TolerantList {
    static std::optional<QList<T>> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_array()) throw JsonReadError(std::string("expected list, got ") + j.type_name());
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        for (const auto& e : j) {
            if (e.is_null()) continue;
            if (!e.is_object()) throw JsonReadError(std::string("expected object, got ") + e.type_name());
            out.push_back(T::fromJson(e));
        }
        return out;
    }
    static Json toJson(const std::optional<QList<T>>& v) { return v ? writeItems(*v) : Json(nullptr); }
};

// The element's id for the skipped-record note: its "id" text or number, else "".
QString elementId(const Json& e);

// A page's list of records: with a SkippedRecordsScope open, an element that cannot be read is
// left out and noted; without one it fails the read as ViaList does. Null when absent or null.
template <class T>
struct SkippingList {
    static QList<T> readAll(const Json& j) {
        if (!j.is_array()) throw JsonReadError(std::string("expected list, got ") + j.type_name());
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        const bool skipping = SkippedRecordsScope::isOpen();
        for (const auto& e : j) {
            if (!skipping) {
                if (!e.is_object()) throw JsonReadError(std::string("expected object, got ") + e.type_name());
                out.push_back(T::fromJson(e));
                continue;
            }
            try {
                if (!e.is_object()) throw JsonReadError(std::string("expected object, got ") + e.type_name());
                out.push_back(T::fromJson(e));
            } catch (const JsonReadError& error) {
                SkippedRecordsScope::note({elementId(e), QString::fromUtf8(error.what())});
            }
        }
        return out;
    }
    static std::optional<QList<T>> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return readAll(j);
    }
    static Json toJson(const std::optional<QList<T>>& v) { return v ? writeItems(*v) : Json(nullptr); }
};

// The same for a list that is never null (empty when absent or null).
template <class T>
struct SkippingItems {
    static QList<T> fromJson(const Json& j) { return j.is_null() ? QList<T>{} : SkippingList<T>::readAll(j); }
    static Json toJson(const QList<T>& v) { return writeItems(v); }
};

void logSkipped(const char* answer, const QList<SkippedRecord>& skipped);

// A page answer read with its unreadable records left out and listed in its `skipped`.
template <class R>
R readPageAnswer(const Json& json, const char* answer) {
    SkippedRecordsScope scope;
    R out = R::fromJson(json);
    out.skipped = scope.take();
    if (!out.skipped.isEmpty()) logSkipped(answer, out.skipped);
    return out;
}

// A strict list of records held by identity: a record holding it is equal to another only when
// both hold the very same element objects.
template <class T>
struct IdentityList {
    static std::optional<QList<Identity<T>>> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_array()) throw JsonReadError(std::string("expected list, got ") + j.type_name());
        QList<Identity<T>> out;
        out.reserve(qsizetype(j.size()));
        for (const auto& e : j) {
            if (!e.is_object()) throw JsonReadError(std::string("expected object, got ") + e.type_name());
            out.push_back(std::make_shared<const T>(T::fromJson(e)));
        }
        return out;
    }
    static Json toJson(const std::optional<QList<Identity<T>>>& v) {
        if (!v) return Json(nullptr);
        Json out = Json::array();
        for (const auto& e : *v) out.push_back(e ? e->toJson() : Json(nullptr));
        return out;
    }
};

// A real number written by the whole-number rule: a whole value as an integer (3.0 as 3), every
// other value as a real (2.5, and 1e21, whose shortest form has no ".0").
Json wholeNumberJson(double v);

struct WholeNumber {
    static std::optional<double> fromJson(const Json& j) {
        if (j.is_null()) return std::nullopt;
        if (!j.is_number()) throw JsonReadError(std::string("expected number, got ") + j.type_name());
        return j.get<double>();
    }
    static Json toJson(const std::optional<double>& v) { return v ? wholeNumberJson(*v) : Json(nullptr); }
};

// The written object without the named keys when they hold null ("omitted when null").
Json withoutNulls(Json j, std::initializer_list<const char*> keys);
// The written object without the named keys ("read, never written").
Json without(Json j, std::initializer_list<const char*> keys);

enum class Kind { text,
                  number,
                  boolean,
                  object,
                  list };

// Keys that are read and type-checked although the record does not keep them: absent and null
// pass, another type is a decode failure.
void checkKinds(const Json& j, std::initializer_list<std::pair<const char*, Kind>> keys);

// Keys that must be present and not null.
void requireKeys(const Json& j, std::initializer_list<const char*> keys);

// The text form with the named members shown as "***" when set: for records holding secrets.
template <class T>
QString maskedText(const T& v, std::initializer_list<std::string_view> secret) {
    constexpr auto name = typeNameOf<T>();
    QString out = QString::fromUtf8(name.data(), qsizetype(name.size())) + QLatin1Char('(');
    bool first = true;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_any_access>>([&](auto d) {
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(d.name) + QStringLiteral(": ");
        bool hidden = false;
        for (auto s : secret) hidden = hidden || s == d.name;
        const auto& member = v.*d.pointer;
        if (hidden) {
            out += member ? QStringLiteral("***") : QStringLiteral("null");
        } else {
            out += value_detail::textOf(member);
        }
    });
    return out + QLatin1Char(')');
}

}  // namespace tovix::api::records

// A transfer record's field list, with snake_case keys.
#define API_DESCRIBE(C, ...)    \
    TOVIX_VALUE(C, __VA_ARGS__) \
    TOVIX_JSON_STYLE(C, Snake)

#define API_DEFINE_READER(C) \
    C C::fromJson(const ::tovix::Json& json) { return ::tovix::fromJson<C>(json); }
#define API_DEFINE_WRITER(C) \
    ::tovix::Json C::toJson() const { return ::tovix::toJson(*this); }
#define API_DEFINE_VALUE(C)                                        \
    QString C::toString() const { return ::tovix::toText(*this); } \
    std::size_t C::hash() const { return ::tovix::hashOf(*this); }

#define API_DEFINE_ANSWER(C) API_DEFINE_READER(C) API_DEFINE_VALUE(C)
#define API_DEFINE_REQUEST(C) API_DEFINE_WRITER(C) API_DEFINE_VALUE(C)
#define API_DEFINE_RECORD(C) API_DEFINE_READER(C) API_DEFINE_WRITER(C) API_DEFINE_VALUE(C)

#define API_TRUNC(C, FIELD) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::TruncInt)
// Nested records with rules of their own.
#define API_VIA(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::Via<T>)
#define API_VIA_LIST(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::ViaList<T>)
#define API_VIA_ITEMS(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::ViaItems<T>)
#define API_SKIPPING_LIST(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::SkippingList<T>)
#define API_SKIPPING_ITEMS(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::SkippingItems<T>)
#define API_TOLERANT_LIST(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::TolerantList<T>)
#define API_IDENTITY_LIST(C, FIELD, T) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::IdentityList<T>)
#define API_WHOLE_NUMBER(C, FIELD) TOVIX_JSON_CONVERTER(C, FIELD, ::tovix::api::records::WholeNumber)
#define API_DEFINE_PLAIN_READER(C) API_DEFINE_READER(C)
#define API_DEFINE_PLAIN_WRITER(C) API_DEFINE_WRITER(C)
#define API_DEFINE_PLAIN_RECORD(C) API_DEFINE_READER(C) API_DEFINE_WRITER(C)
// A writer that leaves out the named keys when null.
#define API_DEFINE_WRITER_OMITTING_NULLS(C, ...) \
    ::tovix::Json C::toJson() const { return ::tovix::api::records::withoutNulls(::tovix::toJson(*this), {__VA_ARGS__}); }
