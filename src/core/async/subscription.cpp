/*
 * Holds type-erased callbacks under rising ids, so a round calls them in subscription order; the
 * cancel closure holds the registry weakly and does nothing once it is gone.
 */
#include "core/async/subscription.h"

namespace tovix::listeners_detail {

std::shared_ptr<Registry> makeRegistry() { return std::make_shared<Registry>(); }

Subscription subscribe(const std::shared_ptr<Registry>& registry, Erased fn) {
    const int id = registry->nextId++;
    registry->fns.emplace(id, std::move(fn));
    std::weak_ptr<Registry> weak = registry;
    return Subscription([weak, id] {
        if (auto r = weak.lock()) r->fns.erase(id);
    });
}

void notify(const Registry& registry, const void* packedArgs) {
    // Copy first: a listener may subscribe or cancel while being called.
    auto fns = registry.fns;
    for (auto& [id, fn] : fns) {
        // Skips a listener cancelled earlier in this round.
        if (registry.fns.count(id)) fn(packedArgs);
    }
}

}  // namespace tovix::listeners_detail
