#pragma once

// Work that a restart into an update must not cut off (a payment, a diagnostic export) holds a
// token while it runs; the updater's restart is refused while any token is held.

#include "core/async/subscription.h"

#include <QStringList>

namespace tovix {

class UpdateRestartBlockers {
public:
    [[nodiscard]] static Subscription hold(const QString& reason);
    static bool isFree();
    static QStringList reasons();
};

}  // namespace tovix
