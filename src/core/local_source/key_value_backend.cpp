/*
 * Keeps the rows in a map that reads answer from at once, while writes and removals run as links
 * of one chain and so take effect in call order. A link changes the map first and then tells the
 * watchers of that key; a key in `failingKeys` throws before either happens.
 */
#include "core/local_source/key_value_backend.h"

#include <stdexcept>

namespace tovix {

std::optional<QString> MemoryKeyValueBackend::read(const QString& key) const {
    const auto it = rows_.find(key);
    if (it == rows_.end()) return std::nullopt;
    return it->second;
}

QSet<QString> MemoryKeyValueBackend::keys() const {
    QSet<QString> out;
    for (const auto& [k, v] : rows_) out.insert(k);
    return out;
}

QCoro::Task<void> MemoryKeyValueBackend::write(QString key, QString value) {
    std::function<QCoro::Task<void>()> link = [this, key, value]() -> QCoro::Task<void> {
        if (failingKeys.contains(key)) throw std::runtime_error("disk I/O error");
        rows_[key] = value;
        changed(key);
        co_return;
    };
    auto task = chain_.enqueue<void>(std::move(link));
    co_await std::move(task);
}

QCoro::Task<void> MemoryKeyValueBackend::remove(QString key) {
    std::function<QCoro::Task<void>()> link = [this, key]() -> QCoro::Task<void> {
        if (failingKeys.contains(key)) throw std::runtime_error("disk I/O error");
        rows_.erase(key);
        changed(key);
        co_return;
    };
    auto task = chain_.enqueue<void>(std::move(link));
    co_await std::move(task);
}

void MemoryKeyValueBackend::changed(const QString& key) {
    const auto current = read(key);
    // This second owner keeps the map alive even if a callback destroys the backend.
    auto watches = watches_;
    // Ids are collected first because a callback may add or cancel watches while the round is
    // running.
    std::vector<int> ids;
    for (const auto& [id, w] : *watches) {
        if (w.key == key) ids.push_back(id);
    }
    for (int id : ids) {
        auto it = watches->find(id);
        // An earlier callback of this round may have cancelled this watch.
        if (it == watches->end()) continue;
        if (it->second.last && *it->second.last == current) continue;
        it->second.last = current;
        // Copied, since the callback may erase its own entry while it runs.
        auto fn = it->second.fn;
        fn(current);
    }
}

Subscription MemoryKeyValueBackend::watch(const QString& key, Watcher watcher) {
    const int id = nextWatch_++;
    const auto current = read(key);
    (*watches_)[id] = Watch{key, watcher, current};
    watcher(current);
    std::weak_ptr<std::map<int, Watch>> weak = watches_;
    return Subscription([weak, id] {
        if (auto w = weak.lock()) w->erase(id);
    });
}

}  // namespace tovix
