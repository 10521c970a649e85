#pragma once

// One stored record of the legacy object store: a 16-bit static size, one fixed-width slot per
// property, then the dynamic part (texts, nested records and lists behind 24-bit positions).
// The writer fills a caller's buffer that holds at least the record's estimate; the reader works
// on a view of the stored bytes and checks every access, so a damaged record fails with a
// format error instead of reading outside it.

#include "core/value/maybe.h"

#include <QList>
#include <QString>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-slot accessors are inlined even in builds that inline nothing on their own: a record
// has dozens of slots and each read is a few loads behind a bounds check.
#define TOVIX_LEGACY_HOT [[gnu::always_inline]] inline

namespace tovix::legacy {

enum class StoredType : std::uint8_t { Bool,
                                       Long,
                                       Double,
                                       String,
                                       Object,
                                       StringList,
                                       ObjectList };

// Bytes of a slot of the type.
constexpr std::uint32_t slotWidth(StoredType type) {
    switch (type) {
    case StoredType::Bool: return 1;
    case StoredType::Long:
    case StoredType::Double: return 8;
    default: return 3;
    }
}

constexpr std::int64_t kNullLong = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kNullDoubleBits = 0xFFF8000000000000ULL;
constexpr std::uint32_t kMaxPosition = 0xFFFFFF;
constexpr std::uint32_t kMaxStaticSize = 0xFFFF;
// Nested records deeper than this are taken for damage (also for types that hold themselves).
constexpr int kMaxNesting = 64;

// The store's own error; its message is what callers see ("Unknown property with id 5").
class LegacyStoreError : public std::runtime_error {
public:
    explicit LegacyStoreError(const std::string& message) : std::runtime_error(message) {}
};

// A stored record that cannot be read: malformed UTF-8, a position or length outside it, a list
// whose entries do not fit, nesting past the cap.
class LegacyFormatError : public LegacyStoreError {
public:
    using LegacyStoreError::LegacyStoreError;
};

// An object whose record would not fit the layout's 24-bit positions and lengths (or a static
// size past 16 bits): the put fails before anything is stored.
class LegacyLimitError : public LegacyStoreError {
public:
    using LegacyStoreError::LegacyStoreError;
};

[[noreturn]] void throwUnknownProperty(int id);

// Whether the n code units are exactly the n bytes, all of them ASCII: a text read again over
// the one an earlier record left mostly holds it already, so this runs for most stored texts.
TOVIX_LEGACY_HOT bool sameAscii(const char16_t* units, const std::uint8_t* bytes, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 8) {
        // Eight at a time, the last eight overlapping the ones before: nothing past either end.
        for (std::size_t i = 0;; i += 8) {
            if (i + 8 > n) i = n - 8;
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i widened = _mm_unpacklo_epi8(b, _mm_setzero_si128());
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(widened, u)) != 0xFFFF || _mm_movemask_epi8(b) != 0) return false;
            if (i + 8 == n) return true;
        }
    }
#endif
    std::uint32_t high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (units[i] != bytes[i]) return false;
        high |= bytes[i];
    }
    return high < 0x80;
}

// Bytes written for the text: UTF-8 of its code points, an unpaired surrogate as U+FFFD.
std::size_t utf8Length(const QString& text);
// Writes the UTF-8 form into out (room for 3 bytes per code unit); returns the bytes written.
std::size_t encodeUtf8(const QString& text, std::uint8_t* out);
// Strict decoding: overlong forms, surrogates, code points past U+10FFFF and cut sequences fail.
QString decodeUtf8(std::span<const std::uint8_t> bytes);
// The same; a short text read a moment ago on this thread comes back as that same (shared) text.
QString decodeUtf8Shared(std::span<const std::uint8_t> bytes);

// 3 + 3 per UTF-16 code unit: never below what the writer uses for the text.
inline std::size_t estimateText(const QString& text) { return 3 + 3 * std::size_t(text.size()); }
std::size_t estimateTextList(const QList<QString>& list);

class LegacyRecordWriter {
public:
    // Writes the static size into bytes 0-1 and zeroes the static part. depth counts the records
    // that hold this one; past the nesting cap the write fails as the read would.
    LegacyRecordWriter(std::span<std::uint8_t> buffer, std::uint32_t staticSize, int depth = 0);

    TOVIX_LEGACY_HOT void writeBool(std::uint32_t slot, std::optional<bool> value) {
        need(slot, 1);
        buffer_[slot] = value ? (*value ? 2 : 1) : 0;
    }
    TOVIX_LEGACY_HOT void writeLong(std::uint32_t slot, std::optional<std::int64_t> value) {
        put64(slot, std::uint64_t(value ? *value : kNullLong));
    }
    TOVIX_LEGACY_HOT void writeDouble(std::uint32_t slot, std::optional<double> value) {
        put64(slot, value && !std::isnan(*value) ? std::bit_cast<std::uint64_t>(*value) : kNullDoubleBits);
    }
    void writeString(std::uint32_t slot, const QString* value);
    void writeStringList(std::uint32_t slot, const QList<QString>* value);
    TOVIX_LEGACY_HOT void writeNull(std::uint32_t slot) { put24(slot, 0); }

    // An object block: fill writes the nested record into the writer it is given.
    template <class Fill>
    void writeObject(std::uint32_t slot, std::uint32_t nestedStaticSize, Fill&& fill) {
        const std::uint32_t at = cursor_;
        need(at, 3);
        LegacyRecordWriter nested(buffer_.subspan(at + 3), nestedStaticSize, depth_ + 1);
        fill(nested);
        const std::uint32_t used = nested.usedBytes();
        putPosition(slot, at);
        put24Checked(at, used);
        advance(3 + std::size_t(used));
    }

    // A list block of records: fill(i, writer) writes element i.
    template <class Fill>
    void writeObjectList(std::uint32_t slot, std::size_t count, std::uint32_t elementStaticSize, Fill&& fill) {
        const std::uint32_t entries = beginList(slot, count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t at = cursor_;
            LegacyRecordWriter nested(buffer_.subspan(at), elementStaticSize, depth_ + 1);
            fill(i, nested);
            const std::uint32_t used = nested.usedBytes();
            put24Checked(entries + 3 * std::uint32_t(i), std::size_t(used) + 1);
            advance(used);
        }
    }

    // The record's length: the end of its last dynamic block.
    std::uint32_t usedBytes() const { return cursor_; }

private:
    std::uint32_t beginList(std::uint32_t slot, std::size_t count);
    [[noreturn]] static void failOutside();
    [[noreturn]] static void failLimit();
    // The buffer holds the estimate, so this only trips on a wrong estimate.
    TOVIX_LEGACY_HOT void need(std::size_t at, std::size_t bytes) const {
        if (at > buffer_.size() || bytes > buffer_.size() - at) failOutside();
    }
    TOVIX_LEGACY_HOT void put24(std::uint32_t at, std::uint32_t value) {
        need(at, 3);
        buffer_[at] = std::uint8_t(value);
        buffer_[at + 1] = std::uint8_t(value >> 8);
        buffer_[at + 2] = std::uint8_t(value >> 16);
    }
    TOVIX_LEGACY_HOT void put64(std::uint32_t at, std::uint64_t bits) {
        need(at, 8);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(buffer_.data() + at, &bits, 8);
        } else {
            for (int i = 0; i < 8; ++i) buffer_[at + i] = std::uint8_t(bits >> (8 * i));
        }
    }
    TOVIX_LEGACY_HOT void put24Checked(std::uint32_t at, std::size_t value) {
        if (value > kMaxPosition) failLimit();
        put24(at, std::uint32_t(value));
    }
    TOVIX_LEGACY_HOT void putPosition(std::uint32_t slot, std::uint32_t position) { put24Checked(slot, position); }
    TOVIX_LEGACY_HOT void advance(std::size_t bytes) {
        const std::size_t next = std::size_t(cursor_) + bytes;
        if (next > kMaxPosition + std::size_t(1)) failLimit();
        cursor_ = std::uint32_t(next);
    }

    std::span<std::uint8_t> buffer_;
    std::uint32_t cursor_ = 0;
    int depth_ = 0;
};

class LegacyRecordReader {
public:
    // Fails with a format error when the bytes cannot hold the static size they claim. Made for
    // every nested record and list element, so the checks stay inline and the failures do not.
    TOVIX_LEGACY_HOT explicit LegacyRecordReader(std::span<const std::uint8_t> bytes, int depth = 0) : bytes_(bytes), depth_(depth) {
        if (depth > kMaxNesting) failTooDeep();
        if (bytes.size() < 2) failShort();
        staticSize_ = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8);
        if (staticSize_ < 2 || staticSize_ > bytes.size()) failStaticSize();
    }

    std::uint32_t staticSize() const { return staticSize_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // The records that hold this one.
    int depth() const { return depth_; }
    TOVIX_LEGACY_HOT bool present(std::uint32_t slot) const { return slot < staticSize_; }

    // The slot reads below take Known = true where the caller has made sure once for the whole
    // record that the slot lies inside the static part (a layout known when the code was built,
    // and a static size at least that layout's): then no slot is tested on its own. Positions
    // and lengths read from the slots are checked all the same.

    // Whether the slot holds anything but the null form of its type (absent slots hold nothing).
    // Reading a slot that holds nothing leaves a freshly made field as it is, so a full read
    // skips those; a slot outside the record still fails here.
    template <bool Known = false>
    TOVIX_LEGACY_HOT bool holdsValue(std::uint32_t slot, StoredType type) const {
        if (!isPresent<Known>(slot)) return false;
        switch (type) {
        case StoredType::Bool: {
            const std::uint8_t b = slot8<Known>(slot);
            return b == 1 || b == 2;
        }
        case StoredType::Long: return slot64<Known>(slot) != std::uint64_t(kNullLong);
        case StoredType::Double: return !std::isnan(std::bit_cast<double>(slot64<Known>(slot)));
        default: return slot24<Known>(slot) != 0;
        }
    }

    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<bool> readBool(std::uint32_t slot) const {
        if (!isPresent<Known>(slot)) return std::nullopt;
        const std::uint8_t b = slot8<Known>(slot);
        if (b == 2) return true;
        if (b == 1) return false;
        return std::nullopt;
    }
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<std::int64_t> readLong(std::uint32_t slot) const {
        const std::int64_t v = readLongPlain<Known>(slot);
        if (v == kNullLong) return std::nullopt;
        return v;
    }
    // The eight bytes as they are: the null marker for a null or absent slot.
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::int64_t readLongPlain(std::uint32_t slot) const {
        if (!isPresent<Known>(slot)) return kNullLong;
        return std::int64_t(slot64<Known>(slot));
    }
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<double> readDouble(std::uint32_t slot) const {
        if (!isPresent<Known>(slot)) return std::nullopt;
        const double v = std::bit_cast<double>(slot64<Known>(slot));
        if (std::isnan(v)) return std::nullopt;
        return v;
    }
    std::optional<QString> readString(std::uint32_t slot) const;
    // The same into a field (std::optional<QString> or Maybe<QString>): no text is made for a
    // null one.
    template <class Field>
    void readStringInto(Field& out, std::uint32_t slot) const;
    // The stored UTF-8 bytes of a text slot, unchecked; nullopt for null.
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<std::span<const std::uint8_t>> readStringBytes(std::uint32_t slot) const {
        std::span<const std::uint8_t> text;
        if (!textAt<Known>(slot, text)) return std::nullopt;
        return text;
    }
    // A null element reads as the empty text.
    std::optional<QList<QString>> readStringList(std::uint32_t slot) const;
    void readStringListInto(std::optional<QList<QString>>& out, std::uint32_t slot) const;
    // The same into a field that holds an earlier read: a text equal to the stored one is kept,
    // one that nothing else holds is rewritten in its own storage. The field ends as the read
    // into a fresh one leaves it, and damage fails exactly as that read fails.
    template <bool Known = false, class Field>
    TOVIX_LEGACY_HOT void refillStringInto(Field& out, std::uint32_t slot) const {
        std::span<const std::uint8_t> text;
        if (!textAt<Known>(slot, text)) return out.reset();
        if (out && holdsAscii(*out, text)) return;
        refillTextSlow(out, text);
    }
    void refillStringListInto(std::optional<QList<QString>>& out, std::uint32_t slot) const;
    // The same for a text that mostly reads as one an earlier field of the record holds (like,
    // when there is one): then that text is shared rather than made again.
    template <bool Known = false, class Field>
    TOVIX_LEGACY_HOT void refillStringLike(Field& out, std::uint32_t slot, const QString* like) const {
        std::span<const std::uint8_t> text;
        if (!textAt<Known>(slot, text)) return out.reset();
        if (like && !text.empty() && readsAs(*like, text)) {
            if (!out || !out->isSharedWith(*like)) out.emplace(*like);
            return;
        }
        if (out && holdsAscii(*out, text)) return;
        refillTextSlow(out, text);
    }

    // The nested record of an object slot; nullopt for null.
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<LegacyRecordReader> readObject(std::uint32_t slot) const {
        if (!isPresent<Known>(slot)) return std::nullopt;
        const std::uint32_t at = slot24<Known>(slot);
        if (at == 0) return std::nullopt;
        const std::uint32_t n = get24(at);
        check(std::size_t(at) + 3, n);
        return LegacyRecordReader(bytes_.subspan(std::size_t(at) + 3, n), depth_ + 1);
    }

    // The elements of an object list, one by one: a reader for each stored element, nullopt for
    // a null entry. The whole entry table lies inside the record before the first element.
    class ObjectListCursor {
    public:
        std::uint32_t count() const { return count_; }
        // The whole list block (count, entries, elements) when every element lies inside the
        // record; nullopt otherwise, without failing: the element reads then fail as they do.
        std::optional<std::span<const std::uint8_t>> blockBytes() const;
        TOVIX_LEGACY_HOT std::optional<LegacyRecordReader> next() {
            if (index_ >= count_) failPastEnd();
            const std::uint32_t entry = owner_->get24(entries_ + 3 * std::size_t(index_++));
            if (entry == 0) return std::nullopt;
            const std::size_t length = entry - 1;
            owner_->check(content_, length);
            const std::size_t at = content_;
            content_ += length;
            return LegacyRecordReader(owner_->bytes_.subspan(at, length), owner_->depth_ + 1);
        }

    private:
        friend class LegacyRecordReader;
        [[noreturn]] static void failPastEnd();
        ObjectListCursor(const LegacyRecordReader& owner, std::uint32_t count, std::size_t entries, std::size_t content)
            : owner_(&owner), count_(count), entries_(entries), content_(content) {}
        const LegacyRecordReader* owner_;
        std::uint32_t count_;
        std::uint32_t index_ = 0;
        std::size_t entries_;
        std::size_t content_;
    };
    // nullopt for a null list.
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<ObjectListCursor> readObjectList(std::uint32_t slot) const {
        const auto list = listAt<Known>(slot);
        if (!list) return std::nullopt;
        return ObjectListCursor(*this, list->count, list->entries, list->content);
    }

private:
    struct ListBlock {
        std::uint32_t count;
        std::size_t entries;
        std::size_t content;
    };
    template <bool Known = false>
    TOVIX_LEGACY_HOT std::optional<ListBlock> listAt(std::uint32_t slot) const {
        if (!isPresent<Known>(slot)) return std::nullopt;
        const std::uint32_t at = slot24<Known>(slot);
        if (at == 0) return std::nullopt;
        const std::uint32_t count = get24(at);
        // The whole entry table must lie inside the record before anything is made for it.
        check(std::size_t(at) + 3, 3 * std::size_t(count));
        return ListBlock{count, std::size_t(at) + 3, std::size_t(at) + 3 + 3 * std::size_t(count)};
    }
    // Whether the text is exactly these bytes, all of them ASCII (the empty text as a read gives
    // it, not the null one).
    TOVIX_LEGACY_HOT static bool holdsAscii(const QString& text, std::span<const std::uint8_t> bytes) {
        if (std::size_t(text.size()) != bytes.size()) return false;
        if (bytes.empty()) return !text.isNull();
        return sameAscii(reinterpret_cast<const char16_t*>(text.constData()), bytes.data(), bytes.size());
    }
    // Whether the bytes are the UTF-8 form of the text, which a strict read of them made: then
    // they are valid and read as exactly that text.
    TOVIX_LEGACY_HOT static bool readsAs(const QString& text, std::span<const std::uint8_t> bytes) {
        if (std::size_t(text.size()) == bytes.size()) return holdsAscii(text, bytes);
        return std::size_t(text.size()) < bytes.size() && readsAsEncoded(text, bytes);
    }
    static bool readsAsEncoded(const QString& text, std::span<const std::uint8_t> bytes);
    template <class Field>
    static void refillTextSlow(Field& out, std::span<const std::uint8_t> text);
    [[noreturn]] static void failOutside();
    [[noreturn]] static void failTooDeep();
    [[noreturn]] static void failShort();
    [[noreturn]] static void failStaticSize();
    // Positions and lengths come from 24-bit fields (slots from a 16-bit static part), so their
    // sum cannot wrap: one comparison tells whether the run lies inside the record.
    TOVIX_LEGACY_HOT void check(std::size_t at, std::size_t bytes) const {
        if (at + bytes > bytes_.size()) failOutside();
    }
    // The stored bytes of a text slot into text; false for a null or absent one.
    template <bool Known = false>
    TOVIX_LEGACY_HOT bool textAt(std::uint32_t slot, std::span<const std::uint8_t>& text) const {
        if (!isPresent<Known>(slot)) return false;
        const std::uint32_t at = slot24<Known>(slot);
        if (at == 0) return false;
        const std::uint32_t n = get24(at);
        check(std::size_t(at) + 3, n);
        text = bytes_.subspan(std::size_t(at) + 3, n);
        return true;
    }
    TOVIX_LEGACY_HOT std::uint32_t get24(std::size_t at) const {
        check(at, 3);
        return load24(bytes_.data() + at);
    }
    template <bool Known>
    TOVIX_LEGACY_HOT bool isPresent(std::uint32_t slot) const { return Known || present(slot); }
    // A slot's bytes: checked against the record unless the slot is known to lie in it.
    template <bool Known>
    TOVIX_LEGACY_HOT std::uint8_t slot8(std::uint32_t slot) const {
        if constexpr (!Known) check(slot, 1);
        return bytes_[slot];
    }
    template <bool Known>
    TOVIX_LEGACY_HOT std::uint32_t slot24(std::uint32_t slot) const {
        if constexpr (Known) return load24(bytes_.data() + slot);
        else return get24(slot);
    }
    template <bool Known>
    TOVIX_LEGACY_HOT std::uint64_t slot64(std::uint32_t slot) const {
        if constexpr (!Known) check(slot, 8);
        return load64(bytes_.data() + slot);
    }
    TOVIX_LEGACY_HOT static std::uint32_t load24(const std::uint8_t* p) {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t low;
            std::memcpy(&low, p, 2);
            return std::uint32_t(low) | (std::uint32_t(p[2]) << 16);
        } else {
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        }
    }
    TOVIX_LEGACY_HOT static std::uint64_t load64(const std::uint8_t* p) {
        std::uint64_t bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, p, 8);
        } else {
            for (int i = 0; i < 8; ++i) bits |= std::uint64_t(p[i]) << (8 * i);
        }
        return bits;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint32_t staticSize_ = 0;
    int depth_ = 0;
};

// 64-bit FNV-1a over the text's UTF-16 code units, high byte first: the object id of a record
// keyed by a text.
std::int64_t fastHash(const QString& text);
// The key of a record keyed by a text that may be absent: absent hashes as the empty text.
inline std::int64_t textKey(const std::optional<QString>& text) { return fastHash(text ? *text : QString()); }
inline std::int64_t textKey(const Maybe<QString>& text) { return fastHash(*text); }

// XXH3 64-bit (seed 0) of the UTF-8 name as a signed value: the id of a schema or an index.
std::int64_t schemaIdOf(std::string_view name);

}  // namespace tovix::legacy
