/*
 * Maps each screen's address to its order ids in one process-wide table, behind a single mutex
 * that every function here takes.
 */
#include "core/database_sqlite/daos/open_orders.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace tovix::open_orders {

namespace {

struct Registry {
    QMutex mutex;
    // The address is only a key and is never followed; an entry stays until its screen releases it
    // or holds nothing.
    QHash<const void*, QStringList> byScreen;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void hold(const void* screen, const QStringList& orderIds) {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList ids;
    for (const auto& id : orderIds) {
        if (!id.isEmpty()) ids << id;
    }
    // A list with no usable id, such as one empty string, acts as a release.
    if (ids.isEmpty()) r.byScreen.remove(screen);
    else r.byScreen.insert(screen, ids);
}

void release(const void* screen) {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    r.byScreen.remove(screen);
}

bool isOpen(const QString& orderId) {
    if (orderId.isEmpty()) return false;
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    // Two screens may hold the same order; it stays open until both let go.
    for (auto it = r.byScreen.cbegin(); it != r.byScreen.cend(); ++it) {
        if (it.value().contains(orderId)) return true;
    }
    return false;
}

QSet<QString> all() {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    QSet<QString> out;
    for (auto it = r.byScreen.cbegin(); it != r.byScreen.cend(); ++it) {
        for (const auto& id : it.value()) out.insert(id);
    }
    return out;
}

}  // namespace tovix::open_orders
