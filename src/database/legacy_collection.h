#pragma once

// A collection of the open legacy store seen as objects of its class: the codec turns objects
// into records on put (a whole batch in one buffer sized by the summed estimates, each record
// starting where the one before ended) and records into objects on reads: fresh ones, or for a
// page read into a caller's list, the objects that list already holds.

#include "database/legacy_object_store.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <memory>

namespace tovix::legacy {

template <class T>
class LegacyCollection {
public:
    explicit LegacyCollection(LegacyObjectStore& store) : store_(&store), schema_(&schemaOf<T>()) {}

    const LegacySchema& schema() const { return *schema_; }

    std::int64_t count() const { return store_->count(*schema_); }
    std::int64_t count(const LegacyFilter& filter) const { return store_->count(*schema_, filter); }

    QList<T> all() const { return page(0, -1); }
    // Objects in signed object-id order.
    QList<T> page(std::int64_t offset, std::int64_t limit) const {
        if (limit < 0 || limit > kDirectLimit) {
            return decodeBuffered([&](const LegacyObjectStore::RecordVisitor& keep) { store_->forEach(*schema_, offset, limit, keep); });
        }
        QList<T> out;
        out.reserve(qsizetype(limit));
        store_->forEach(*schema_, offset, limit, [&](std::int64_t, std::span<const std::uint8_t> bytes) { decodeNext(out, bytes); });
        return out;
    }

    // The same page into out, whose objects are read over in place: a paged copy that keeps its
    // list reads each page into the objects of the one before, and their texts, lists and nested
    // objects keep their storage. out ends equal to what page() returns; a failed read leaves it
    // empty.
    void pageInto(QList<T>& out, std::int64_t offset, std::int64_t limit) const {
        // Objects someone else holds too are not read over.
        if (!out.isDetached()) out = QList<T>();
        if (limit >= 0 && limit <= kDirectLimit) out.reserve(qsizetype(limit));
        qsizetype n = 0;
        try {
            store_->forEach(*schema_, offset, limit, [&](std::int64_t, std::span<const std::uint8_t> bytes) {
                // The next object is fetched while this one is read: its fields are read in id
                // order, not in the order they lie in, and the object was last touched a whole
                // page ago.
                if (n + 1 < out.size()) prefetchBytes(&out[n + 1], sizeof(T));
                // Its object lists, now that its own lines (fetched during the record before)
                // tell where they lie.
                if (n < out.size()) prefetchLists(out[n]);
                decodeInto(n < out.size() ? out[n] : out.emplaceBack(), bytes);
                ++n;
            });
        } catch (...) {
            out.clear();
            throw;
        }
        out.resize(n);
    }

    QList<T> find(const LegacyFilter& filter, std::int64_t offset = 0, std::int64_t limit = -1) const {
        return decodeBuffered(
            [&](const LegacyObjectStore::RecordVisitor& keep) { store_->forEachMatching(*schema_, filter, offset, limit, keep); });
    }

    // One entry per id, absent where no object has it.
    QList<std::optional<T>> getAll(const QList<std::int64_t>& ids) const {
        QList<std::optional<T>> out(ids.size());
        store_->getAll(*schema_, std::span(ids.constData(), std::size_t(ids.size())),
                       [&](std::size_t i, std::span<const std::uint8_t> bytes) { decodeInto(out[qsizetype(i)].emplace(), bytes); });
        return out;
    }
    std::optional<T> get(std::int64_t id) const { return getAll({id}).front(); }

    void put(const T& object) { putAll(QList<T>{object}); }
    // Replaces objects whose id is already stored. A record past the layout's limits fails the
    // whole batch before anything is stored.
    void putAll(const QList<T>& objects) { putAll(std::span<const T>(objects.constData(), std::size_t(objects.size()))); }
    void putAll(std::span<const T> objects) {
        if (objects.empty()) return;
        const OffsetsMap& map = store_->offsetsMap();
        const OffsetsTable& table = map.of(*schema_);
        std::size_t total = 0;
        for (const T& o : objects) total += estimateSize(o, table, map);
        buffer_.resize(total);
        std::vector<LegacyObjectStore::PutRecord> records;
        records.reserve(objects.size());
        std::size_t at = 0;
        for (const T& o : objects) {
            LegacyRecordWriter writer(std::span<std::uint8_t>(buffer_).subspan(at), staticSizeOf(table));
            serialize(o, writer, table, map);
            const std::size_t used = writer.usedBytes();
            if (used > kMaxPosition) throw LegacyLimitError("A record past 24-bit positions and lengths has no stored form");
            records.push_back({o.isarId(), at, used});
            at += used;
        }
        store_->putAll(*schema_, std::span<const std::uint8_t>(buffer_.data(), at), records);
    }

    int deleteAll(const QList<std::int64_t>& ids) {
        return store_->deleteAll(*schema_, std::span(ids.constData(), std::size_t(ids.size())));
    }
    bool remove(std::int64_t id) { return deleteAll({id}) == 1; }
    int deleteWhere(const LegacyFilter& filter) { return store_->deleteWhere(*schema_, filter); }
    void clear() { store_->clear(*schema_); }

private:
    // Up to this many objects a page is made at its size before the read.
    static constexpr std::int64_t kDirectLimit = 4096;

    // For reads of unknown size: the records' bytes are kept as they come and decoded once
    // their number is known, so the list is made at its size and no decoded object (products
    // are large) is moved while it grows.
    // The bytes go into blocks that are filled and never moved: one growing buffer would copy
    // (and fault in) everything kept so far again at each doubling.
    template <class Scan>
    QList<T> decodeBuffered(Scan&& scan) const {
        constexpr std::size_t kBlock = std::size_t(1) << 20;
        std::vector<std::vector<std::uint8_t>> blocks;
        std::vector<std::span<const std::uint8_t>> records;
        scan([&](std::int64_t, std::span<const std::uint8_t> record) {
            if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < record.size())
                blocks.emplace_back().reserve(std::max(kBlock, record.size()));
            std::vector<std::uint8_t>& block = blocks.back();
            const std::size_t at = block.size();
            block.insert(block.end(), record.begin(), record.end());
            records.emplace_back(block.data() + at, record.size());
        });
        QList<T> out;
        out.reserve(qsizetype(records.size()));
        for (const std::span<const std::uint8_t> record : records) decodeNext(out, record);
        return out;
    }

    static void prefetchBytes(const void* data, std::size_t size) {
        const char* at = static_cast<const char*>(data);
        for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(at + offset);
    }
    // The elements of the object's lists of objects (a few cache lines each at most).
    static void prefetchLists(const T& object) {
        boost::mp11::mp_for_each<schema_detail::MembersOf<T>>([&](auto D) {
            using F = std::remove_cvref_t<decltype(object.*D.pointer)>;
            using V = typename schema_detail::Unwrap<F>::type;
            if constexpr (schema_detail::ListOf<V>::value && !std::is_same_v<V, QList<QString>>) {
                if (const V* list = schema_detail::presentOf(object.*D.pointer))
                    prefetchBytes(list->constData(), std::min<std::size_t>(std::size_t(list->size()) * sizeof(typename V::value_type), 1024));
            }
        });
    }

    // A new object at the end of out (which has room for it). Reading it over a copy of the one
    // before pays only where neighbours repeat each other: over a shop's varied orders it cost more
    // than it saved.
    void decodeNext(QList<T>& out, std::span<const std::uint8_t> bytes) const { decodeInto(out.emplaceBack(), bytes); }

    // Reads over whatever the object holds (a fresh one or an earlier page's). A damaged record
    // fails its own read, named by its collection; the others stay readable.
    void decodeInto(T& object, std::span<const std::uint8_t> bytes) const {
        const OffsetsMap& map = store_->offsetsMap();
        const RepeatedBlocks::Scope sharing(repeats_, map);
        try {
            schema_->readInto(&object, LegacyRecordReader(bytes), map.of(*schema_), map);
        } catch (const LegacyFormatError& e) {
            throw LegacyFormatError(std::string(schema_->name) + ": " + e.what());
        }
    }

    LegacyObjectStore* store_;
    const LegacySchema* schema_;
    // The batch buffer, kept between puts so a paged copy allocates once.
    std::vector<std::uint8_t> buffer_;
    // Blocks read before that records repeat (product copies of order lines): kept from page to
    // page, so a paged read decodes each of them once.
    mutable RepeatedBlocks repeats_;
};

}  // namespace tovix::legacy
