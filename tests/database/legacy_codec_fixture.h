#pragma once

// A codec test over the layout a new store gives the named collections and every type they
// embed, with the helpers to build and take apart records by hand.

#include "legacy_fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <random>
#include <vector>

namespace tovix::legacy::test {

// Slots side by side in id order for every collection and each type it reaches: the layout a
// new store gives them, read with the slots known at build time, or (built false) the same
// tables read slot by slot as any other layout is.
inline OffsetsMap sequentialOffsetsOf(const std::vector<const LegacySchema*>& collections, bool built = true) {
    OffsetsMap map;
    auto add = [&](const LegacySchema& s) {
        if (built) map.set(s, sequentialTable(s));
        else map.set(s.id, sequentialTable(s));
    };
    for (const LegacySchema* c : collections) {
        add(*c);
        for (const LegacySchema* e : c->embeddedSchemas()) add(*e);
    }
    return map;
}

inline std::uint32_t u24(const QByteArray& b, std::uint32_t at) {
    return std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8) | (std::uint8_t(b[at + 2]) << 16);
}

inline void put24(QByteArray& b, std::uint32_t at, std::uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
    b[at + 2] = char((v >> 16) & 0xFF);
}

// Appends a list block to the record and points the slot at it; a null element is a null entry.
inline void appendListBlock(QByteArray& record, std::uint32_t slot, const QList<QByteArray>& elements) {
    put24(record, slot, std::uint32_t(record.size()));
    QByteArray block(qsizetype(3 + 3 * elements.size()), '\0');
    put24(block, 0, std::uint32_t(elements.size()));
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (!elements[i].isNull()) put24(block, std::uint32_t(3 + 3 * i), std::uint32_t(elements[i].size() + 1));
    for (const QByteArray& e : elements) block.append(e);
    record.append(block);
}

template <class... Collections>
class LegacyCodecFixture : public ::testing::Test {
protected:
    const OffsetsMap map = sequentialOffsetsOf({&schemaOf<Collections>()...});
    const OffsetsMap slotBySlot = sequentialOffsetsOf({&schemaOf<Collections>()...}, false);
    template <class T>
    const OffsetsTable& table() const { return map.of(schemaOf<T>()); }
    template <class T>
    std::uint32_t slotOf(const char* property) const { return table<T>()[std::size_t(schemaOf<T>().property(property)->id)]; }
    template <class T>
    QByteArray encode(const T& object) const { return encodeRecord(object, table<T>(), map); }
    template <class T>
    T decode(const QByteArray& bytes) const { return decodeRecord<T>(byteView(bytes), table<T>(), map); }
    template <class T>
    std::size_t estimate(const T& object) const { return estimateSize(object, table<T>(), map); }
    template <class T>
    std::size_t staticSize() const { return staticSizeOf(table<T>()); }
    // Every cut of the record and random damage to it either read or fail with the store's
    // error; none reads outside the record (the sanitiser build checks that). A read over an
    // object that holds the good record's read (in storage of its own, or with room to rewrite
    // its texts in place) gives what the fresh read gives, or fails with the same message.
    template <class T>
    void decodeDamaged(const QByteArray& good, unsigned seed, int rounds = 3000) const {
        const T holders[] = {decode<T>(good), withRoomyTexts(decode<T>(good)), withNullTexts(decode<T>(good))};
        // Repeated blocks that read the good record: only bytes read before are handed out again.
        RepeatedBlocks primed;
        {
            const RepeatedBlocks::Scope scope(primed, map);
            decode<T>(good);
        }
        auto check = [&](const QByteArray& bytes) {
            std::optional<T> fresh;
            std::string failure;
            try {
                fresh = decode<T>(bytes);
            } catch (const LegacyStoreError& e) {
                failure = e.what();
            }
            // The same tables read slot by slot.
            try {
                EXPECT_EQ(decodeRecord<T>(byteView(bytes), slotBySlot.of(schemaOf<T>()), slotBySlot), fresh);
                ASSERT_TRUE(fresh) << failure;
            } catch (const LegacyStoreError& e) {
                EXPECT_EQ(e.what(), failure);
            }
            // The unrolled read against the one driven by the property table.
            try {
                T byTable{};
                deserializeByTable(byTable, LegacyRecordReader(byteView(bytes)), table<T>(), map);
                ASSERT_TRUE(fresh) << failure;
                EXPECT_EQ(byTable, *fresh);
            } catch (const LegacyStoreError& e) {
                EXPECT_EQ(e.what(), failure);
            }
            try {
                const RepeatedBlocks::Scope scope(primed, map);
                const T shared = decode<T>(bytes);
                ASSERT_TRUE(fresh) << failure;
                EXPECT_EQ(shared, *fresh);
                EXPECT_EQ(textsOf(shared), textsOf(*fresh));
            } catch (const LegacyStoreError& e) {
                EXPECT_EQ(e.what(), failure);
            }
            for (const T& holder : holders) {
                for (const bool sharing : {false, true}) {
                    T read = owned(holder);
                    try {
                        std::optional<RepeatedBlocks::Scope> scope;
                        if (sharing) scope.emplace(primed, map);
                        refillInto(read, LegacyRecordReader(byteView(bytes)), table<T>(), map);
                        ASSERT_TRUE(fresh) << failure;
                        EXPECT_EQ(read, *fresh);
                        EXPECT_EQ(textsOf(read), textsOf(*fresh));
                    } catch (const LegacyStoreError& e) {
                        EXPECT_EQ(e.what(), failure);
                    }
                }
            }
        };
        for (qsizetype cut = 0; cut < good.size(); ++cut) check(good.left(cut));
        std::mt19937 random(seed);
        for (int round = 0; round < rounds; ++round) {
            QByteArray bad = good;
            for (int k = 0; k < 3; ++k) bad[qsizetype(random() % std::uint32_t(bad.size()))] = char(random() & 0xFF);
            check(bad);
        }
    }
    // The record an older layout of T wrote: its static part ends where property `kept` begins.
    template <class T>
    QByteArray encodeOlder(const T& object, int kept) const {
        const OffsetsTable& t = table<T>();
        QByteArray bytes(qsizetype(estimate(object)), Qt::Uninitialized);
        LegacyRecordWriter w(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size())), t[std::size_t(kept)]);
        for (const LegacyPropertySchema& p : schemaOf<T>().properties)
            if (p.id < kept) p.ops.write(&object, w, t[std::size_t(p.id)], map);
        bytes.truncate(qsizetype(w.usedBytes()));
        return bytes;
    }
};

}  // namespace tovix::legacy::test
