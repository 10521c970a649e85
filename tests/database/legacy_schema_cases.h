#pragma once

// One row of a schema table: the name and id the schema must have, its property names in id
// order, and a round trip of a fully set and of a new object through the codec.

#include "legacy_fixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace tovix::legacy::test {

struct SchemaCase {
    const LegacySchema& (*schema)();
    const char* name;
    std::int64_t id;
    // Property names in id order.
    const char* properties;
    std::function<void(const OffsetsMap&)> roundTrip;
};

template <class D>
using IsOptionalMember = boost::mp11::mp_bool<schema_detail::Unwrap<typename schema_detail::MemberOf<std::remove_const_t<decltype(D::pointer)>>::type>::optional>;

// The object as its record holds it: fields written as absent are gone.
template <class T>
T asStored(T object) {
    boost::mp11::mp_for_each<schema_detail::MembersOf<T>>([&](auto D) {
        if constexpr (schema_detail::WrittenAbsent<T, decltype(D)::pointer>::value) object.*D.pointer = {};
    });
    return object;
}

template <class T>
SchemaCase schemaCase(const char* name, std::int64_t id, const char* properties) {
    return {[]() -> const LegacySchema& { return schemaOf<T>(); }, name, id, properties, [](const OffsetsMap& map) {
                const T object = filledLegacy<T>(3);
                const OffsetsTable& table = map.of(schemaOf<T>());
                const QByteArray bytes = encodeRecord(object, table, map);
                EXPECT_LE(std::size_t(bytes.size()), estimateSize(object, table, map));
                EXPECT_EQ(decodeRecord<T>(byteView(bytes), table, map), asStored(object)) << schemaOf<T>().name;
                EXPECT_EQ(decodeRecord<T>(byteView(encodeRecord(T{}, table, map)), table, map), T{});
                // A read over an object that holds anything (an earlier read, the caller's own
                // values, texts with room to be rewritten in place) ends as the fresh read.
                const T other = filledLegacy<T>(8);
                const QByteArray records[] = {bytes, encodeRecord(T{}, table, map), encodeRecord(other, table, map),
                                              encodeRecord(withEmptyTexts(object), table, map)};
                const T holders[] = {T{}, object, other, withRoomyTexts(object), withNullTexts(object)};
                for (const QByteArray& record : records) {
                    const T fresh = decodeRecord<T>(byteView(record), table, map);
                    T byTable{};
                    deserializeByTable(byTable, LegacyRecordReader(byteView(record)), table, map);
                    EXPECT_EQ(byTable, fresh) << schemaOf<T>().name;
                    for (const T& holder : holders) {
                        for (const QByteArray& before : records) {
                            for (const bool own : {false, true}) {
                                T read = own ? owned(holder) : holder;
                                refillInto(read, LegacyRecordReader(byteView(before)), table, map);
                                refillInto(read, LegacyRecordReader(byteView(record)), table, map);
                                EXPECT_EQ(read, fresh) << schemaOf<T>().name;
                                EXPECT_EQ(textsOf(read), textsOf(fresh)) << schemaOf<T>().name;
                            }
                        }
                    }
                }
                // A type whose fields may all be absent writes a new object as its static part alone.
                constexpr bool allOptional = boost::mp11::mp_all_of<schema_detail::MembersOf<T>, IsOptionalMember>::value;
                if constexpr (allOptional) {
                    EXPECT_EQ(std::size_t(encodeRecord(T{}, table, map).size()), staticSizeOf(table));
                } }};
}

// Checks every row against maps that hold a table for each of its types.
inline void checkSchemaCases(const std::vector<SchemaCase>& cases, std::initializer_list<const OffsetsMap*> maps) {
    for (const SchemaCase& c : cases) {
        const LegacySchema& schema = c.schema();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(schema.name, c.name);
        EXPECT_EQ(schema.id, c.id);
        EXPECT_EQ(schemaIdOf(c.name), c.id);
        QStringList names;
        for (const LegacyPropertySchema& p : schema.properties) {
            EXPECT_EQ(p.id, names.size());
            names << QString::fromLatin1(p.name.data(), qsizetype(p.name.size()));
        }
        EXPECT_EQ(names.join(' '), QString(c.properties));
        for (const OffsetsMap* map : maps) {
            EXPECT_TRUE(map->contains(schema.id));
            c.roundTrip(*map);
        }
    }
}

}  // namespace tovix::legacy::test
