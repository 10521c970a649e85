#pragma once

// Objects and object lists read from stored blocks that repeat byte for byte across records: an
// order line holds a copy of its product and of its sellers, and a shop sells the same goods all
// day. A block read once is kept with a copy of its bytes; the same bytes afterwards (same type,
// same nesting, same layouts) give a copy of that read, which for values of implicitly shared
// texts and lists is a few reference counts instead of a decode and its allocations.
// Only a read that succeeded is kept, so damaged bytes fail exactly as they did; the table holds
// copies only (of the bytes and of the values), so it points at nothing it could outlive.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <new>
#include <memory>
#include <span>
#include <vector>

namespace tovix::legacy {

class OffsetsMap;

class RepeatedBlocks {
public:
    // Blocks past this many bytes are read every time, and no more than the budget of bytes is
    // kept (beside the values): the table's memory stays bounded whatever the records hold.
    static constexpr std::size_t kMaxBytes = 2048;
    static constexpr std::size_t kBudgetBytes = std::size_t(8) << 20;
    static constexpr std::size_t kSets = 1024;
    static constexpr std::size_t kWays = 4;

    RepeatedBlocks() = default;
    // A copy starts empty: what the table holds is a cache, no part of its holder's value.
    RepeatedBlocks(const RepeatedBlocks&) {}
    RepeatedBlocks& operator=(const RepeatedBlocks&) { return *this; }
    ~RepeatedBlocks();

    // The reads of this thread share through the table while a scope is open; those reads use
    // the map given (a table that served another map starts over).
    class Scope {
    public:
        Scope(RepeatedBlocks& blocks, const OffsetsMap& map);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RepeatedBlocks* outer_;
    };
    // The table of the innermost open scope of this thread, or none.
    static RepeatedBlocks* current();

    // The lookup of one block of values of type V read at this depth: the kept value when the
    // same bytes were read before, else where to keep the read (a block too long is not kept).
    template <class V>
    struct Probe {
        const V* hit = nullptr;
        bool keepable = false;
        std::uint64_t hash = 0;
    };
    template <class V>
    Probe<V> probe(std::span<const std::uint8_t> bytes, int depth);
    // Keeps a copy of the value read from the bytes the probe was made for.
    template <class V>
    void keep(const Probe<V>& probe, std::span<const std::uint8_t> bytes, int depth, const V& value);

    void clear() {
        tables_.clear();
        heldBytes_ = 0;
    }

private:
    struct TableBase {
        virtual ~TableBase() = default;
    };
    template <class V>
    struct Table : TableBase {
        // The value, then the bytes it was read from, in one allocation: a hit reads one block.
        struct Entry {
            V value;
            int depth = 0;
            std::uint32_t length = 0;
            std::uint32_t capacity = 0;
            std::uint32_t used = 0;
            std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
        };
        struct Drop {
            void operator()(Entry* e) const {
                e->~Entry();
                ::operator delete(e);
            }
        };
        struct Way {
            std::uint64_t hash = 0;
            std::unique_ptr<Entry, Drop> entry;
        };
        // A set's ways in one cache line: a probe that misses reads nothing else.
        struct alignas(64) Set {
            Way ways[kWays];
        };
        std::vector<Set> sets = std::vector<Set>(kSets);
        std::uint32_t clock = 0;
    };

    static std::uint64_t hashOf(std::span<const std::uint8_t> bytes, int depth);
    static std::size_t nextTypeIndex();
    template <class V>
    static std::size_t typeIndex() {
        static const std::size_t index = nextTypeIndex();
        return index;
    }
    template <class V>
    Table<V>* table() {
        const std::size_t i = typeIndex<V>();
        return i < tables_.size() ? static_cast<Table<V>*>(tables_[i].get()) : nullptr;
    }

    const OffsetsMap* map_ = nullptr;
    std::vector<std::unique_ptr<TableBase>> tables_;
    std::size_t heldBytes_ = 0;
};

template <class V>
RepeatedBlocks::Probe<V> RepeatedBlocks::probe(std::span<const std::uint8_t> bytes, int depth) {
    Probe<V> out;
    if (bytes.size() > kMaxBytes) return out;
    out.keepable = true;
    out.hash = hashOf(bytes, depth);
    Table<V>* t = table<V>();
    if (!t) return out;
    auto& set = t->sets[out.hash & (kSets - 1)];
    for (auto& way : set.ways) {
        if (way.hash != out.hash || !way.entry) continue;
        auto& e = *way.entry;
        if (e.depth != depth || e.length != bytes.size() || std::memcmp(e.bytes(), bytes.data(), bytes.size()) != 0) continue;
        e.used = ++t->clock;
        out.hit = &e.value;
        return out;
    }
    return out;
}

template <class V>
void RepeatedBlocks::keep(const Probe<V>& probe, std::span<const std::uint8_t> bytes, int depth, const V& value) {
    using Entry = typename Table<V>::Entry;
    if (!probe.keepable) return;
    const std::size_t i = typeIndex<V>();
    if (i >= tables_.size()) tables_.resize(i + 1);
    if (!tables_[i]) tables_[i] = std::make_unique<Table<V>>();
    auto& t = static_cast<Table<V>&>(*tables_[i]);
    // The read may have kept blocks of its own in this set since the probe: the way is chosen now,
    // an empty one or else the one used longest ago.
    auto& set = t.sets[probe.hash & (kSets - 1)];
    auto* victim = &set.ways[0];
    for (auto& way : set.ways) {
        if (!way.entry) {
            victim = &way;
            break;
        }
        if (way.entry->used < victim->entry->used) victim = &way;
    }
    if (victim->entry && victim->entry->capacity >= bytes.size()) {
        victim->entry->value = value;
    } else {
        // Room for blocks of about this size, so that the way is mostly refilled in place.
        const std::uint32_t capacity = std::uint32_t(std::min(kMaxBytes, bytes.size() + bytes.size() / 4));
        const std::size_t freed = victim->entry ? victim->entry->capacity : 0;
        if (heldBytes_ - freed + capacity > kBudgetBytes) return;
        void* room = ::operator new(sizeof(Entry) + capacity);
        try {
            victim->entry.reset(new (room) Entry{value, 0, 0, capacity});
        } catch (...) {
            ::operator delete(room);
            throw;
        }
        heldBytes_ = heldBytes_ - freed + capacity;
    }
    Entry& e = *victim->entry;
    if (!bytes.empty()) std::memcpy(e.bytes(), bytes.data(), bytes.size());
    e.length = std::uint32_t(bytes.size());
    e.depth = depth;
    e.used = ++t.clock;
    victim->hash = probe.hash;
}

}  // namespace tovix::legacy
