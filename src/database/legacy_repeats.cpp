#include "database/legacy_repeats.h"

#include <xxhash.h>

#include <atomic>

namespace tovix::legacy {

namespace {

thread_local RepeatedBlocks* tCurrent = nullptr;

}  // namespace

RepeatedBlocks::~RepeatedBlocks() = default;

RepeatedBlocks::Scope::Scope(RepeatedBlocks& blocks, const OffsetsMap& map) : outer_(tCurrent) {
    // What was read with another map's layouts may read otherwise with these.
    if (blocks.map_ != &map) {
        blocks.clear();
        blocks.map_ = &map;
    }
    tCurrent = &blocks;
}

RepeatedBlocks::Scope::~Scope() { tCurrent = outer_; }

RepeatedBlocks* RepeatedBlocks::current() { return tCurrent; }

std::uint64_t RepeatedBlocks::hashOf(std::span<const std::uint8_t> bytes, int depth) {
    return XXH3_64bits_withSeed(bytes.data(), bytes.size(), std::uint64_t(depth));
}

std::size_t RepeatedBlocks::nextTypeIndex() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

}  // namespace tovix::legacy
