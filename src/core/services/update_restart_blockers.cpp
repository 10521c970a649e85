/*
 * Keeps the held reasons in one process-wide map under a growing id; a token's callback erases its
 * own id alone, so two holders with the same reason count as two and isFree() waits for both.
 */
#include "core/services/update_restart_blockers.h"

#include <map>

namespace tovix {

namespace {

std::map<int, QString>& heldRestartBlockers() {
    static std::map<int, QString> held;
    return held;
}

}  // namespace

Subscription UpdateRestartBlockers::hold(const QString& reason) {
    static int next = 0;
    const int id = ++next;
    heldRestartBlockers()[id] = reason;
    return Subscription([id] { heldRestartBlockers().erase(id); });
}

bool UpdateRestartBlockers::isFree() { return heldRestartBlockers().empty(); }

QStringList UpdateRestartBlockers::reasons() {
    QStringList out;
    for (const auto& [id, reason] : heldRestartBlockers()) out.append(reason);
    return out;
}

}  // namespace tovix
