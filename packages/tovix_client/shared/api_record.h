#pragma once

// Declarations every transfer record of the server API carries. The field lists, readers and
// writers live in one .cpp per API area, so including a record header stays cheap.
//
//   struct ShopDto { std::optional<QString> name; TOVIX_API_RECORD(ShopDto) };
//
// Readers take a JSON object and throw tovix::JsonReadError on a value of the wrong type;
// writers give the keys in declaration order.

#include "core/value/value.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// An answer: read from the server, never written.
#define TOVIX_API_ANSWER(T)                       \
    static T fromJson(const ::tovix::Json& json); \
    QString toString() const;                     \
    std::size_t hash() const;                     \
    bool operator==(const T&) const = default;

// A request body: written, never read.
#define TOVIX_API_REQUEST(T)      \
    ::tovix::Json toJson() const; \
    QString toString() const;     \
    std::size_t hash() const;     \
    bool operator==(const T&) const = default;

// Read and written.
#define TOVIX_API_RECORD(T)                       \
    static T fromJson(const ::tovix::Json& json); \
    ::tovix::Json toJson() const;                 \
    QString toString() const;                     \
    std::size_t hash() const;                     \
    bool operator==(const T&) const = default;

// Plain records: read and written, but without value equality, hash or text form of their
// own (records that compare by identity where another record holds them).
#define TOVIX_API_PLAIN_ANSWER(T) \
    static T fromJson(const ::tovix::Json& json);
#define TOVIX_API_PLAIN_REQUEST(T) \
    ::tovix::Json toJson() const;
#define TOVIX_API_PLAIN_RECORD(T)                 \
    static T fromJson(const ::tovix::Json& json); \
    ::tovix::Json toJson() const;
