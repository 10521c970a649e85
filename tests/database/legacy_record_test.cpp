// The record layout byte by byte, on records these tests write and build by hand.

#include "database/legacy_record.h"
#include "database/order/isar_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace tovix::legacy {
namespace {

// Spaces only group the digits for the reader. The digits themselves must come in pairs, since
// each step takes two characters: "0E00 13" gives 0E, 00 and 13.
std::vector<std::uint8_t> hexBytes(const char* hex) {
    std::vector<std::uint8_t> out;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(std::uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// The static size 14 is two header bytes plus four three-byte slots at 2, 5, 8 and 11. Each slot
// holds the offset of its text, and the texts follow in the order written: "c1" at 14, "b" at 19
// (14 + 3 length bytes + 2), "N" at 23, ending at 27. All these numbers are little-endian.
TEST(LegacyRecordLayout, WorkedExampleOfFourTextsIs27BytesWithEstimate35) {
    // The 0xAA fill makes an untouched byte visible, so the zeros expected in slot 8 prove that
    // writing a null text clears its slot.
    std::vector<std::uint8_t> buffer(35, 0xAA);
    LegacyRecordWriter w(buffer, 14);
    const QString c1 = "c1", b = "b", n = "N";
    w.writeString(2, &c1);
    w.writeString(5, &b);
    w.writeString(8, nullptr);
    w.writeString(11, &n);
    ASSERT_EQ(w.usedBytes(), 27u);
    buffer.resize(27);
    EXPECT_EQ(buffer, hexBytes("0E00 0E0000 130000 000000 170000 020000 6331 010000 62 010000 4E"));
    // The estimate counts three length bytes plus three bytes for each UTF-16 unit: 14 + 9 + 6 + 6
    // = 35. That is an upper bound, which is why the buffer is cut to the used bytes before the
    // comparison.
    EXPECT_EQ(14 + estimateText(c1) + estimateText(b) + estimateText(n), 35u);

    const LegacyRecordReader r(buffer);
    EXPECT_EQ(r.readString(2), QString("c1"));
    EXPECT_EQ(r.readString(5), QString("b"));
    EXPECT_EQ(r.readString(8), std::nullopt);
    EXPECT_EQ(r.readString(11), QString("N"));
}

// The hashes are pinned as literals because records are looked up by the hash of their id: a
// changed result would no longer lead to records already stored.
TEST(LegacyRecordLayout, FastHashOfTheEmptyTextAndOfAbc) {
    EXPECT_EQ(fastHash(""), -3750763034362895579);
    EXPECT_EQ(fastHash("abc"), -1983763625871892739);
    IsarOrder noId;
    IsarOrder emptyId;
    emptyId.id = "";
    // A missing id and an empty one give the same key, so the key alone cannot tell such orders
    // apart.
    EXPECT_EQ(noId.isarId(), emptyId.isarId());
}

TEST(LegacyRecordLayout, NullFormsAndWhatReadsAsNull) {
    std::vector<std::uint8_t> buffer(32, 0xAA);
    // The fields fill the static size exactly: the bool at 2, the long at 3 to 10, the doubles at
    // 11 to 18 and 19 to 26.
    LegacyRecordWriter w(buffer, 27);
    w.writeBool(2, std::nullopt);
    w.writeLong(3, std::nullopt);
    w.writeDouble(11, std::nullopt);
    // A NaN is stored with the same eight bytes as an absent double, so the two cannot be told
    // apart after a write.
    w.writeDouble(19, std::nan(""));
    ASSERT_EQ(w.usedBytes(), 27u);
    // One byte more than the record is compared: the trailing AA shows that the last double did
    // not run past its slot.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 28),
              hexBytes("1B00 00 0000000000000080 000000000000F8FF 000000000000F8FF AA"));

    // Every byte but 1 and 2 is a null bool; any NaN a null double; INT64_MIN a null long.
    for (int byte = 0; byte < 256; ++byte) {
        buffer[2] = std::uint8_t(byte);
        const auto v = LegacyRecordReader(buffer).readBool(2);
        if (byte == 1) EXPECT_EQ(v, false);
        else if (byte == 2) EXPECT_EQ(v, true);
        else EXPECT_EQ(v, std::nullopt) << byte;
    }
    // An exponent of all ones with a nonzero fraction is a NaN, whatever its sign or quiet bit.
    // The patterns go in byte by byte, lowest first, so no conversion through a double can alter
    // them.
    for (std::uint64_t bits : {0x7FF0000000000001ULL, 0x7FF8000000000000ULL, 0xFFFFFFFFFFFFFFFFULL, 0xFFF0000000000001ULL}) {
        for (int i = 0; i < 8; ++i) buffer[11 + i] = std::uint8_t(bits >> (8 * i));
        EXPECT_EQ(LegacyRecordReader(buffer).readDouble(11), std::nullopt) << std::hex << bits;
    }
    // All zero bits are the number 0.0. Zero means null for a bool or a text slot, but not for a
    // double.
    for (int i = 0; i < 8; ++i) buffer[11 + i] = 0;
    EXPECT_EQ(LegacyRecordReader(buffer).readDouble(11), 0.0);
    EXPECT_EQ(LegacyRecordReader(buffer).readLong(3), std::nullopt);
    // The plain read hands back the stored marker itself, so its callers have to compare with
    // kNullLong.
    EXPECT_EQ(LegacyRecordReader(buffer).readLongPlain(3), kNullLong);
    // Fixed-size values are written in place, so a slot can be overwritten. 0 and -1 are ordinary
    // values and must not be taken for null.
    w.writeLong(3, 0);
    EXPECT_EQ(LegacyRecordReader(buffer).readLong(3), 0);
    w.writeLong(3, -1);
    EXPECT_EQ(LegacyRecordReader(buffer).readLong(3), -1);
}

// A null leaves 0 in its slot and adds nothing behind the static part. An empty text or list gets
// a real offset to a three-byte zero count, so the record ends at 14 + 3 + 3 = 20.
TEST(LegacyRecordLayout, AbsentAndEmptyTextsAndListsStayApart) {
    std::vector<std::uint8_t> buffer(64);
    LegacyRecordWriter w(buffer, 14);
    const QString empty = "";
    const QList<QString> emptyList;
    w.writeString(2, &empty);
    w.writeString(5, nullptr);
    w.writeStringList(8, &emptyList);
    w.writeStringList(11, nullptr);
    // The reader gets only the bytes in use, not the whole 64-byte buffer, as it would with a
    // stored record.
    const LegacyRecordReader r(std::span<const std::uint8_t>(buffer.data(), w.usedBytes()));
    EXPECT_EQ(r.readString(2), QString(""));
    EXPECT_EQ(r.readString(5), std::nullopt);
    EXPECT_EQ(r.readStringList(8), QList<QString>{});
    EXPECT_EQ(r.readStringList(11), std::nullopt);
    EXPECT_EQ(w.usedBytes(), 14u + 3 + 3);
}

TEST(LegacyRecordLayout, TextListEntriesAndANullEntryReadAsEmptyText) {
    std::vector<std::uint8_t> buffer(64);
    LegacyRecordWriter w(buffer, 5);
    const QList<QString> list{"a", "", "bc"};
    w.writeStringList(2, &list);
    std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + w.usedBytes());
    // At offset 5 come the count 3, then one three-byte length per entry, then all the text bytes
    // together. An entry's length is stored plus one, so "a", "" and "bc" give 2, 1 and 3, which
    // leaves 0 free to mean null.
    EXPECT_EQ(bytes, hexBytes("0500 050000 030000 020000 010000 030000 616263"));
    EXPECT_EQ(LegacyRecordReader(bytes).readStringList(2), list);
    bytes[11] = 0;  // the middle entry stored as null
    EXPECT_EQ(LegacyRecordReader(bytes).readStringList(2), list);
}

// Short texts and text lists are shared with an earlier read of the same bytes: records whose
// bytes differ anywhere (or are damaged) still read as their own values.
TEST(LegacyRecordLayout, RepeatedShortTextsAndListsReadAsTheirOwnBytes) {
    // The list slot is at 2 and the text slot at 5, giving the static size 8.
    auto recordOf = [](const QList<QString>& list, const QString& text) {
        std::vector<std::uint8_t> buffer(256);
        LegacyRecordWriter w(buffer, 8);
        w.writeStringList(2, &list);
        w.writeString(5, &text);
        buffer.resize(w.usedBytes());
        return buffer;
    };
    // Several of these lists have the same joined text, "shop-0shop-1", and differ only in their
    // counts or entry lengths. Others differ in order or in a single character, so a match on part
    // of the bytes would return the wrong list.
    const QList<QList<QString>> lists{
        // clang-format off
        {"shop-0", "shop-1"}, {"shop-0", "shop-2"}, {"shop-1", "shop-0"}, {"shop-0shop-1"}, {"shop-0", "shop-1", ""},
        {"", "shop-0", "shop-1"}, {QString::fromUtf8("sh\xc3\xb6p-0"), "shop-1"}, {}, {"a long text past the short ones kept", "x"}};
    // clang-format on
    for (int round = 0; round < 3; ++round) {
        for (const QList<QString>& list : lists) {
            // An empty list has no front or back, so it is paired with an empty text. Otherwise
            // the text is the last entry followed by the first, such as "shop-1shop-0".
            const QString text = list.isEmpty() ? QString("") : list.back() + list.front();
            const auto bytes = recordOf(list, text);
            const LegacyRecordReader r(bytes);
            EXPECT_EQ(r.readStringList(2), list) << round;
            EXPECT_EQ(r.readString(5), text) << round;
        }
    }
    // The same list with a malformed byte in its second text fails each time it is read.
    auto damaged = recordOf({"shop-0", "shop-1"}, "t");
    const auto at = std::search(damaged.begin() + 8, damaged.end(), std::begin("shop-1"), std::begin("shop-1") + 6);
    ASSERT_NE(at, damaged.end());
    *(at + 4) = 0xFF;
    // The sound list was read several times above, so a shared copy must not stand in for these
    // bytes. The second round shows that a failed read leaves nothing behind to be returned later.
    for (int round = 0; round < 2; ++round) EXPECT_THROW(LegacyRecordReader(damaged).readStringList(2), LegacyFormatError);
}

TEST(LegacyRecordLayout, SlotsAtOrPastAnOlderStaticSizeReadAsAbsent) {
    // Written when the type had only the first text: the record's own static size is 5.
    std::vector<std::uint8_t> buffer(32);
    LegacyRecordWriter w(buffer, 5);
    const QString a = "x";
    w.writeString(2, &a);
    const LegacyRecordReader r(std::span<const std::uint8_t>(buffer.data(), w.usedBytes()));
    EXPECT_EQ(r.readString(2), QString("x"));
    // The newer slots lie at 5 and beyond, over the old record's dynamic part.
    EXPECT_EQ(r.readString(5), std::nullopt);
    // The bytes at 5 are the length of "x", 01 00 00. Without the check against the static size
    // this would read as a stored false instead of an absent value.
    EXPECT_EQ(r.readBool(5), std::nullopt);
    EXPECT_EQ(r.readLong(5), std::nullopt);
    EXPECT_EQ(r.readLongPlain(5), kNullLong);
    EXPECT_EQ(r.readStringList(6), std::nullopt);
}

TEST(LegacyRecordText, SurrogatePairsUnpairedUnitsAndTheEstimate) {
    struct Case {
        QString text;
        std::vector<std::uint8_t> utf8;
        QString readBack;
    };
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const Case cases[] = {
        {pair, {0xF0, 0x9F, 0x98, 0x80}, pair},
        {QString(QChar(0x044F)), {0xD1, 0x8F}, QString(QChar(0x044F))},
        // A lone high surrogate at the end, a lone low one and a high one before a letter.
        {QString::fromUtf16(u"a\xD83D"), {0x61, 0xEF, 0xBF, 0xBD}, QString::fromUtf16(u"a\xFFFD")},
        {QString::fromUtf16(u"\xDE00"), {0xEF, 0xBF, 0xBD}, QString::fromUtf16(u"\xFFFD")},
        {QString::fromUtf16(u"\xD83Dz"), {0xEF, 0xBF, 0xBD, 0x7A}, QString::fromUtf16(u"\xFFFDz")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Length(c.text), c.utf8.size());
        // Two header bytes, one slot and the estimate. The estimate already includes the three
        // length bytes, so the write must fit, even where an unpaired unit becomes the three-byte
        // U+FFFD.
        std::vector<std::uint8_t> buffer(2 + 3 + estimateText(c.text));
        LegacyRecordWriter w(buffer, 5);
        w.writeString(2, &c.text);
        EXPECT_LE(w.usedBytes(), buffer.size());
        // The text starts at 8, after the static size 5 and the three length bytes.
        const std::vector<std::uint8_t> stored(buffer.begin() + 8, buffer.begin() + w.usedBytes());
        EXPECT_EQ(stored, c.utf8);
        EXPECT_EQ(LegacyRecordReader(std::span<const std::uint8_t>(buffer.data(), w.usedBytes())).readString(2), c.readBack);
    }
    // Two units give 3 + 2 * 3 = 9, though the pair needs only 3 + 4 = 7 bytes.
    EXPECT_EQ(estimateText(pair), 9u);
}

TEST(LegacyRecordText, StrictDecodingRefusesMalformedBytes) {
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x80},                    // lone continuation byte
        {0xC0, 0x80},              // overlong NUL
        {0xE0, 0x80, 0x80},        // overlong
        {0xED, 0xA0, 0x80},        // encoded surrogate
        {0xF4, 0x90, 0x80, 0x80},  // past U+10FFFF
        {0xE2, 0x82},              // cut short
        {0xFF},
    };
    for (const auto& bytes : bad) EXPECT_THROW(decodeUtf8(bytes), LegacyFormatError);
    // The same first two bytes are refused above as cut short; the third completes U+20AC.
    EXPECT_EQ(decodeUtf8(std::vector<std::uint8_t>{0xE2, 0x82, 0xAC}), QString(QChar(0x20AC)));
}

TEST(LegacyRecordText, RepeatedTextsShareOneReadAndTextsReadOnceEvictNone) {
    // The UTF-8 bytes die when the lambda returns, so the returned text must not point into them.
    auto read = [](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        return decodeUtf8Shared({reinterpret_cast<const std::uint8_t*>(utf8.constData()), std::size_t(utf8.size())});
    };
    // Two texts a record reads by turns, the first pair hashing alike: from their second read
    // on, each read shares one text instead of making its own copy.
    const std::vector<std::pair<QString, QString>> pairs{{"colour", "Colour"}, {"shop-0", "shop-1"}, {"UZS", "USD"}};
    std::vector<std::pair<QString, QString>> kept;
    for (const auto& [a, b] : pairs) {
        read(a);
        read(b);
        // The second read is the reference, since sharing is promised only from there on; the
        // first results are dropped.
        const QString secondA = read(a);
        const QString secondB = read(b);
        for (int round = 0; round < 3; ++round) {
            const QString againA = read(a);
            const QString againB = read(b);
            EXPECT_EQ(againA, a);
            EXPECT_EQ(againB, b);
            // Equality would hold for separate copies too. isSharedWith is true only when both
            // strings use the same buffer.
            EXPECT_TRUE(againA.isSharedWith(secondA)) << a.toStdString();
            EXPECT_TRUE(againB.isSharedWith(secondB)) << b.toStdString();
        }
        // Copies of a QString share its buffer, so these keep it alive for the comparison after
        // the flood of other texts.
        kept.emplace_back(secondA, secondB);
    }
    // Thousands of texts read once each (ids, numbers, marks) leave the repeated ones kept.
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("order-%1").arg(i);
        EXPECT_EQ(read(text), text);
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_TRUE(read(pairs[i].first).isSharedWith(kept[i].first)) << pairs[i].first.toStdString();
        EXPECT_TRUE(read(pairs[i].second).isSharedWith(kept[i].second)) << pairs[i].second.toStdString();
    }
    // Far more texts than are kept, read by turns: each still reads as its own bytes.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5000; ++i) {
            // 7919 and 5000 have no common factor, so each round visits every number once in
            // scattered order: 0, 2919, 838 and so on.
            const QString text = QStringLiteral("text-%1").arg(i * 7919 % 5000);
            EXPECT_EQ(read(text), text);
        }
}

TEST(LegacyRecordLimits, ARecordPast24BitsOrAStaticSizePast16BitsFailsTheWrite) {
    // The static size is stored in two bytes, so 70000 is past the limit of 65535.
    EXPECT_THROW(LegacyRecordWriter(std::span<std::uint8_t>(), 70000), LegacyLimitError);
    // 5 592 406 three-byte characters: one text past 16 777 215 bytes.
    const QString huge(5592406, QChar(0x4E00));
    // The buffer has room for the whole text, so the failure comes from the 24-bit limit: 5592406
    // * 3 = 16777218.
    std::vector<std::uint8_t> buffer(5 + estimateText(huge));
    LegacyRecordWriter w(buffer, 5);
    EXPECT_THROW(w.writeString(2, &huge), LegacyLimitError);
}

TEST(LegacyRecordErrors, UnknownPropertyMessages) {
    // A record with a static size of 2 has no slots, so the errors below depend on the property id
    // alone.
    const std::vector<std::uint8_t> record{2, 0};
    const LegacyRecordReader r(record);
    const OffsetsMap map = sequentialOffsets(schemaOf<IsarOrder>());
    // Returns the message as a copy, because the exception ends with its handler. Without a throw
    // it returns "no error", which fails the comparison with a readable text.
    auto message = [&](auto read) {
        try {
            read();
        } catch (const LegacyStoreError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, User>(r, 5, 2, map); }), "Unknown property with id 5");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, Sellers>(r, 3, 2, map); }), "Unknown property with id 3");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, EposInfo>(r, -1, 2, map); }), "Unknown property with id -1");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, MarkingCodeInfo>(r, 2, 2, map); }), "Unknown property with id 2");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<double>, Debt>(r, 14, 2, map); }), "Unknown property with id 14");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, IsarOrder>(r, 32, 2, map); }), "Unknown property with id 32");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, OrderDetail>(r, 39, 2, map); }), "Unknown property with id 39");
    EXPECT_EQ(message([&] { deserializeProp<std::optional<QString>, OrderCustomer>(r, 6, 2, map); }), "Unknown property with id 6");
}

}  // namespace
}  // namespace tovix::legacy
