#include "database/legacy_record.h"

#include <xxhash.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace tovix::legacy {

void throwUnknownProperty(int id) {
    throw LegacyStoreError("Unknown property with id " + std::to_string(id));
}

namespace {

TOVIX_LEGACY_HOT bool isHighSurrogate(char16_t u) { return (u & 0xFC00) == 0xD800; }
TOVIX_LEGACY_HOT bool isLowSurrogate(char16_t u) { return (u & 0xFC00) == 0xDC00; }

// Whether every byte is below 0x80, eight at a time: most stored texts are ids, codes and times.
TOVIX_LEGACY_HOT bool allAscii(const std::uint8_t* p, std::size_t n) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < n; ++i) high |= p[i];
    return (high & 0x8080808080808080ULL) == 0;
}

[[noreturn]] void failFormat(const char* what) { throw LegacyFormatError(what); }

}  // namespace

std::size_t utf8Length(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) bytes += 1;
        else if (c < 0x800) bytes += 2;
        else if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(u[i + 1])) {
            bytes += 4;
            ++i;
        } else bytes += 3;
    }
    return bytes;
}

std::size_t encodeUtf8(const QString& text, std::uint8_t* out) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    std::uint8_t* p = out;
    for (qsizetype i = 0; i < n; ++i) {
        std::uint32_t c = u[i];
        if (c < 0x80) {
            *p++ = std::uint8_t(c);
            while (i + 1 < n && u[i + 1] < 0x80) *p++ = std::uint8_t(u[++i]);
            continue;
        }
        if (c < 0x800) {
            *p++ = std::uint8_t(0xC0 | (c >> 6));
            *p++ = std::uint8_t(0x80 | (c & 0x3F));
            continue;
        }
        if (isHighSurrogate(char16_t(c)) && i + 1 < n && isLowSurrogate(u[i + 1])) {
            c = 0x10000 + ((c & 0x3FF) << 10) + (u[i + 1] & 0x3FF);
            ++i;
            *p++ = std::uint8_t(0xF0 | (c >> 18));
            *p++ = std::uint8_t(0x80 | ((c >> 12) & 0x3F));
            *p++ = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
            *p++ = std::uint8_t(0x80 | (c & 0x3F));
            continue;
        }
        // An unpaired surrogate has no UTF-8 form: it is kept as the replacement character, so
        // that every written record reads back.
        if (isHighSurrogate(char16_t(c)) || isLowSurrogate(char16_t(c))) c = 0xFFFD;
        *p++ = std::uint8_t(0xE0 | (c >> 12));
        *p++ = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
        *p++ = std::uint8_t(0x80 | (c & 0x3F));
    }
    return std::size_t(p - out);
}

namespace {

// Strict UTF-8 into UTF-16 units (room for one per byte); returns the units written.
std::size_t decodeUtf8Units(const std::uint8_t* p, std::size_t n, char16_t* out) {
    char16_t* o = out;
    const std::uint8_t* end = p + n;
    auto cont = [&](std::size_t k) -> std::uint32_t {
        if (std::size_t(end - p) <= k || (p[k] & 0xC0) != 0x80) failFormat("Malformed UTF-8 in a stored text");
        return p[k] & 0x3F;
    };
    while (p < end) {
        const std::uint32_t b = *p;
        if (b < 0x80) {
            *o++ = char16_t(b);
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            *o++ = char16_t(((b & 0x1F) << 6) | cont(1));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const std::uint32_t c = ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) failFormat("Malformed UTF-8 in a stored text");
            *o++ = char16_t(c);
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const std::uint32_t c = ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            if (c < 0x10000 || c > 0x10FFFF) failFormat("Malformed UTF-8 in a stored text");
            *o++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            p += 4;
        } else {
            failFormat("Malformed UTF-8 in a stored text");
        }
    }
    return std::size_t(o - out);
}

}  // namespace

QString decodeUtf8(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return QString(QLatin1String(""));
    // Plain ASCII needs no checks: Qt's own widening is the fastest way to the UTF-16 form.
    if (allAscii(bytes.data(), bytes.size()))
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    out.truncate(qsizetype(decodeUtf8Units(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data()))));
    return out;
}

namespace {

// Recently read short values of this thread, kept by a hash of their stored bytes: ids of the
// company, shops, currencies, units, states and times (and short lists of them) repeat across the
// records of a page, and a repeated one then shares the value already made instead of
// allocating its own copy. Equal bytes always read as equal values, so a hit needs no checks.
// Two values share a set, and a miss gives up the one of them used less lately: two texts that
// a record reads by turns and that hash alike ("colour", "Colour") then both stay, where one
// slot would make each read of them a fresh decode. A fingerprint of each value's bytes kept in
// the set's first slot turns most misses away without comparing bytes or touching the second.
template <class V, std::size_t Sets, std::size_t MaxBytes>
struct RecentValues {
    static constexpr std::size_t kMaxBytes = MaxBytes;
    static_assert(MaxBytes < 0xFF);
    struct Slot {
        std::uint8_t length = 0xFF;  // empty
        // In the first slot of a set: the slot used last, and the fingerprints of both values.
        std::uint8_t newer = 0;
        std::uint16_t fingerprints[2] = {};
        std::uint8_t bytes[MaxBytes];
        V value;
    };
    struct Set {
        Slot slot[2];
    };
    struct Place {
        Set* set;
        std::uint16_t fingerprint;
        std::uint16_t door;
    };
    Set sets[Sets];
    // The fingerprints of values missed once, by another part of their hash than the set's: a
    // value is kept on its second miss, so ids, numbers and marks that no other record holds
    // pass by without evicting (and releasing) the values that do repeat.
    static constexpr std::size_t kDoors = 4096;
    std::uint16_t doors[kDoors] = {};

    // The set for these bytes (at most MaxBytes): whole words mixed with the length; a clash
    // only costs a fresh decode.
    TOVIX_LEGACY_HOT Place placeOf(const std::uint8_t* p, std::size_t n) {
        std::uint64_t h = n * 0x9E3779B97F4A7C15ULL;
        if (n < 8) {
            h = (h ^ shortWord(p, n)) * 0xC2B2AE3D27D4EB4FULL;
        } else {
            for (std::size_t i = 0; i + 8 < n; i += 8) h = (h ^ word(p + i)) * 0xC2B2AE3D27D4EB4FULL;
            h = (h ^ word(p + n - 8)) * 0xD6E8FEB86659FD93ULL;
        }
        // The top bits of a product depend on every bit below them: a text that differs only in
        // its last byte must not land in the same set.
        h ^= h >> 29;
        h *= 0x165667B19E3779F9ULL;
        return {&sets[std::size_t(h >> 48) % Sets], std::uint16_t(h >> 32), std::uint16_t(h % kDoors)};
    }

    // Whether a value that missed is to be kept: one missed before, or one that evicts nothing.
    TOVIX_LEGACY_HOT bool admits(Place place) {
        std::uint16_t& door = doors[place.door];
        if (door == place.fingerprint) return true;
        door = place.fingerprint;
        return place.set->slot[1 - place.set->slot[0].newer].length == 0xFF;
    }

    // The value kept for these bytes; null when the set holds none.
    TOVIX_LEGACY_HOT static const V* find(Place place, const std::uint8_t* p, std::size_t n) {
        Slot& first = place.set->slot[0];
        if (first.fingerprints[0] == place.fingerprint && holds(first, p, n)) {
            if (first.newer) first.newer = 0;
            return &first.value;
        }
        if (first.fingerprints[1] != place.fingerprint) return nullptr;
        Slot& second = place.set->slot[1];
        if (!holds(second, p, n)) return nullptr;
        if (!first.newer) first.newer = 1;
        return &second.value;
    }

    // Called on a miss before the new value is made: the header of the value that keep() will
    // drop is fetched meanwhile, so that dropping it does not wait for memory (it was mostly last
    // touched hundreds of records ago).
    TOVIX_LEGACY_HOT static void prepareKeep(Place place) {
        const V& dropped = place.set->slot[1 - place.set->slot[0].newer].value;
        // The header lies just before the first element; a prefetch never faults.
        __builtin_prefetch(reinterpret_cast<const void*>(std::uintptr_t(dropped.constData()) - 16), 1);
    }

    TOVIX_LEGACY_HOT static bool holds(const Slot& slot, const std::uint8_t* p, std::size_t n) {
        if (slot.length != n) return false;
        if (n < 8) return shortWord(slot.bytes, n) == shortWord(p, n);
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (word(slot.bytes + i) != word(p + i)) return false;
        return word(slot.bytes + n - 8) == word(p + n - 8);
    }

    TOVIX_LEGACY_HOT static std::uint64_t word(const std::uint8_t* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    // Fewer than eight bytes as one word that, with their number, tells them apart: two
    // overlapping halves, or the first, middle and last byte of up to three.
    TOVIX_LEGACY_HOT static std::uint64_t shortWord(const std::uint8_t* p, std::size_t n) {
        if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            return a | (std::uint64_t(b) << 32);
        }
        if (n == 0) return 0;
        return p[0] | (std::uint64_t(p[n / 2]) << 8) | (std::uint64_t(p[n - 1]) << 16);
    }

    // The value in place of the one of its set used less lately.
    static void keep(Place place, const std::uint8_t* p, std::size_t n, const V& value) {
        Set& set = *place.set;
        const std::uint8_t i = 1 - set.slot[0].newer;
        Slot& slot = set.slot[i];
        slot.length = std::uint8_t(n);
        std::memcpy(slot.bytes, p, n);
        slot.value = value;
        set.slot[0].fingerprints[i] = place.fingerprint;
        set.slot[0].newer = i;
    }
};

using RecentTexts = RecentValues<QString, 512, 32>;
using RecentTextLists = RecentValues<QList<QString>, 128, 96>;

TOVIX_LEGACY_HOT RecentTexts& recentTexts() {
    thread_local RecentTexts texts;
    return texts;
}

RecentTextLists& recentTextLists() {
    thread_local RecentTextLists lists;
    return lists;
}

// The same made in place in a field: no text is moved or dropped on the way.
template <class Field>
TOVIX_LEGACY_HOT void sharedTextInto(Field& out, const std::uint8_t* p, std::size_t n) {
    if (n == 0) {
        out.emplace(QLatin1String(""));
        return;
    }
    if (n > RecentTexts::kMaxBytes) {
        out.emplace(decodeUtf8({p, n}));
        return;
    }
    RecentTexts& recent = recentTexts();
    const RecentTexts::Place place = recent.placeOf(p, n);
    if (const QString* kept = RecentTexts::find(place, p, n)) {
        out.emplace(*kept);
        return;
    }
    if (!recent.admits(place)) {
        out.emplace(decodeUtf8({p, n}));
        return;
    }
    RecentTexts::prepareKeep(place);
    RecentTexts::keep(place, p, n, out.emplace(decodeUtf8({p, n})));
}

TOVIX_LEGACY_HOT QString sharedText(const std::uint8_t* p, std::size_t n) {
    std::optional<QString> text;
    sharedTextInto(text, p, n);
    return std::move(*text);
}

// Whether the text is exactly these bytes, all of them ASCII.
TOVIX_LEGACY_HOT bool holdsAscii(const QString& text, const std::uint8_t* p, std::size_t n) {
    return std::size_t(text.size()) == n && sameAscii(reinterpret_cast<const char16_t*>(text.constData()), p, n);
}

// The stored text into a text an earlier read made, left as sharedText would give it: kept
// when it already reads so, rewritten in place when nothing else holds it and it has room.
// False when it has to be made anew.
TOVIX_LEGACY_HOT bool refillText(QString& text, const std::uint8_t* p, std::size_t n) {
    if (n == 0) {
        if (text.isEmpty() && !text.isNull()) return true;
        if (!text.isDetached()) return false;
        text.resize(0);
        return true;
    }
    if (holdsAscii(text, p, n)) return true;
    if (!text.isDetached() || text.capacity() < qsizetype(n)) return false;
    // Ids of the same form are mostly of one length: then there is nothing to resize.
    if (text.size() != qsizetype(n)) text.resize(qsizetype(n));
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    if (allAscii(p, n)) {
        for (std::size_t i = 0; i < n; ++i) o[i] = p[i];
        return true;
    }
    text.truncate(qsizetype(decodeUtf8Units(p, n, o)));
    return true;
}

// The stored text made anew in a field a read is refilling: one of the recent texts is shared,
// any other is made for the field alone and not kept among them, so that nothing else holds it
// and the next read over the field can rewrite it in place.
TOVIX_LEGACY_HOT void refillTextAnew(QString& text, const std::uint8_t* p, std::size_t n) {
    if (n != 0 && n <= RecentTexts::kMaxBytes) {
        if (const QString* kept = RecentTexts::find(recentTexts().placeOf(p, n), p, n)) {
            if (!text.isSharedWith(*kept)) text = *kept;
            return;
        }
    }
    text = decodeUtf8({p, n});
}

}  // namespace

QString decodeUtf8Shared(std::span<const std::uint8_t> bytes) { return sharedText(bytes.data(), bytes.size()); }

std::size_t estimateTextList(const QList<QString>& list) {
    std::size_t units = 0;
    for (const QString& s : list) units += std::size_t(s.size());
    return 3 + 3 * std::size_t(list.size()) + 3 * units;
}

// ---- writer

LegacyRecordWriter::LegacyRecordWriter(std::span<std::uint8_t> buffer, std::uint32_t staticSize, int depth)
    : buffer_(buffer), cursor_(staticSize), depth_(depth) {
    if (depth > kMaxNesting) failFormat("Record nested too deep to be stored");
    if (staticSize < 2 || staticSize > kMaxStaticSize) throw LegacyLimitError("A static size past 16 bits has no stored form");
    need(0, staticSize);
    buffer_[0] = std::uint8_t(staticSize & 0xFF);
    buffer_[1] = std::uint8_t(staticSize >> 8);
    std::memset(buffer_.data() + 2, 0, staticSize - 2);
}

void LegacyRecordWriter::failOutside() { throw LegacyStoreError("Record write outside its buffer"); }

void LegacyRecordWriter::failLimit() {
    throw LegacyLimitError("A record past 24-bit positions and lengths has no stored form");
}

void LegacyRecordWriter::writeString(std::uint32_t slot, const QString* value) {
    if (!value) return writeNull(slot);
    const std::uint32_t at = cursor_;
    need(at, 3 + 3 * std::size_t(value->size()));
    const std::size_t n = encodeUtf8(*value, buffer_.data() + at + 3);
    putPosition(slot, at);
    put24Checked(at, n);
    advance(3 + n);
}

std::uint32_t LegacyRecordWriter::beginList(std::uint32_t slot, std::size_t count) {
    const std::uint32_t at = cursor_;
    need(at, 3 + 3 * count);
    putPosition(slot, at);
    put24Checked(at, count);
    advance(3 + 3 * count);
    return at + 3;
}

void LegacyRecordWriter::writeStringList(std::uint32_t slot, const QList<QString>* value) {
    if (!value) return writeNull(slot);
    const std::uint32_t entries = beginList(slot, std::size_t(value->size()));
    for (qsizetype i = 0; i < value->size(); ++i) {
        const QString& s = value->at(i);
        need(cursor_, 3 * std::size_t(s.size()));
        const std::size_t n = encodeUtf8(s, buffer_.data() + cursor_);
        put24Checked(entries + 3 * std::uint32_t(i), n + 1);
        advance(n);
    }
}

// ---- reader

void LegacyRecordReader::failTooDeep() { failFormat("Stored record nested too deep"); }
void LegacyRecordReader::failShort() { failFormat("Stored record shorter than its header"); }
void LegacyRecordReader::failStaticSize() { failFormat("Stored record shorter than its static size"); }

void LegacyRecordReader::failOutside() { throw LegacyFormatError("Position or length outside the stored record"); }

std::optional<QString> LegacyRecordReader::readString(std::uint32_t slot) const {
    const auto raw = readStringBytes(slot);
    if (!raw) return std::nullopt;
    return decodeUtf8Shared(*raw);
}

template <class Field>
void LegacyRecordReader::readStringInto(Field& out, std::uint32_t slot) const {
    std::span<const std::uint8_t> text;
    if (!textAt(slot, text)) return out.reset();
    sharedTextInto(out, text.data(), text.size());
}
template void LegacyRecordReader::readStringInto(std::optional<QString>&, std::uint32_t) const;
template void LegacyRecordReader::readStringInto(Maybe<QString>&, std::uint32_t) const;

std::optional<QList<QString>> LegacyRecordReader::readStringList(std::uint32_t slot) const {
    std::optional<QList<QString>> out;
    readStringListInto(out, slot);
    return out;
}

void LegacyRecordReader::readStringListInto(std::optional<QList<QString>>& out, std::uint32_t slot) const {
    const auto list = listAt(slot);
    if (!list) return out.reset();
    // The whole block (count, entries, texts) lies inside the record before anything is made.
    std::size_t content = list->content;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const std::uint32_t entry = get24(list->entries + 3 * std::size_t(i));
        if (entry != 0) content += entry - 1;
    }
    check(list->content, content - list->content);
    const std::uint8_t* block = bytes_.data() + (list->entries - 3);
    const std::size_t blockSize = content - (list->entries - 3);
    std::optional<RecentTextLists::Place> recent;
    if (blockSize <= RecentTextLists::kMaxBytes) {
        recent = recentTextLists().placeOf(block, blockSize);
        if (const QList<QString>* kept = RecentTextLists::find(*recent, block, blockSize)) {
            if (!out || !out->isSharedWith(*kept)) out = *kept;
            return;
        }
        if (recentTextLists().admits(*recent)) RecentTextLists::prepareKeep(*recent);
        else recent.reset();
    }
    QList<QString>& texts = out.emplace();
    texts.reserve(qsizetype(list->count));
    content = list->content;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const std::uint32_t entry = get24(list->entries + 3 * std::size_t(i));
        if (entry == 0) {
            texts.emplaceBack(QLatin1String(""));
            continue;
        }
        const std::size_t length = entry - 1;
        texts.emplaceBack(sharedText(bytes_.data() + content, length));
        content += length;
    }
    if (recent) RecentTextLists::keep(*recent, block, blockSize, texts);
}

bool LegacyRecordReader::readsAsEncoded(const QString& text, std::span<const std::uint8_t> bytes) {
    // Names and ids are short; a longer text is read as any other.
    constexpr std::size_t kMaxUnits = 128;
    const std::size_t units = std::size_t(text.size());
    if (units > kMaxUnits || bytes.size() > 3 * units) return false;
    std::uint8_t encoded[3 * kMaxUnits];
    // A strict read never makes an unpaired surrogate, so the text's UTF-8 form is unique.
    return encodeUtf8(text, encoded) == bytes.size() && std::memcmp(encoded, bytes.data(), bytes.size()) == 0;
}

template <class Field>
void LegacyRecordReader::refillTextSlow(Field& out, std::span<const std::uint8_t> text) {
    // A field that held nothing (a fresh object's) reads as a fresh read does, sharing and
    // keeping the recent texts.
    if (!out) return sharedTextInto(out, text.data(), text.size());
    if (refillText(*out, text.data(), text.size())) return;
    refillTextAnew(*out, text.data(), text.size());
}
template void LegacyRecordReader::refillTextSlow(std::optional<QString>&, std::span<const std::uint8_t>);
template void LegacyRecordReader::refillTextSlow(Maybe<QString>&, std::span<const std::uint8_t>);

void LegacyRecordReader::refillStringListInto(std::optional<QList<QString>>& out, std::uint32_t slot) const {
    if (!out) return readStringListInto(out, slot);
    const auto list = listAt(slot);
    if (!list) return out.reset();
    // The whole block lies inside the record before anything is read from it: each element is
    // checked on the way, compared too where the list may already read as stored (then kept,
    // shared or not).
    bool same = out->size() == qsizetype(list->count);
    std::size_t content = list->content;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const std::uint32_t entry = get24(list->entries + 3 * std::size_t(i));
        const std::size_t length = entry == 0 ? 0 : entry - 1;
        check(content, length);
        if (same) same = holdsAscii(out->at(qsizetype(i)), bytes_.subspan(content, length));
        content += length;
    }
    if (same) return;
    // A list held elsewhere too (a shared one among them) is read as into a fresh field.
    if (!out->isDetached()) return readStringListInto(out, slot);
    QList<QString>& texts = *out;
    texts.resize(qsizetype(list->count));
    content = list->content;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const std::uint32_t entry = get24(list->entries + 3 * std::size_t(i));
        const std::size_t length = entry == 0 ? 0 : entry - 1;
        QString& text = texts[qsizetype(i)];
        if (!refillText(text, bytes_.data() + content, length)) refillTextAnew(text, bytes_.data() + content, length);
        content += length;
    }
}

std::optional<std::span<const std::uint8_t>> LegacyRecordReader::ObjectListCursor::blockBytes() const {
    // The entry table lies inside the record (checked when the cursor was made).
    std::size_t end = entries_ + 3 * std::size_t(count_);
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint32_t entry = load24(owner_->bytes_.data() + entries_ + 3 * std::size_t(i));
        if (entry != 0) end += entry - 1;
    }
    if (end > owner_->bytes_.size()) return std::nullopt;
    return owner_->bytes_.subspan(entries_ - 3, end - (entries_ - 3));
}

void LegacyRecordReader::ObjectListCursor::failPastEnd() { throw LegacyStoreError("Read past the end of a stored list"); }

// ---- keys

std::int64_t fastHash(const QString& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        h = (h ^ (u[i] >> 8)) * 0x100000001B3ULL;
        h = (h ^ (u[i] & 0xFF)) * 0x100000001B3ULL;
    }
    return std::int64_t(h);
}

std::int64_t schemaIdOf(std::string_view name) {
    return std::int64_t(XXH3_64bits(name.data(), name.size()));
}

}  // namespace tovix::legacy
