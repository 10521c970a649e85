#pragma once

// The parts of a long build on the database thread (what a bulk load left out, built again at
// its end), told as each one ends, so that a screen can say how far the build has got instead of
// standing still for seconds.

#include "core/database_sqlite/db_call.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <functional>

namespace tovix::sql {

// `fn` heard on the application's thread, whichever thread calls the one answered (a report from
// the database thread to the screen's side).
template <class... Args>
std::function<void(Args...)> onApplicationThread(std::function<void(Args...)> fn) {
    if (!fn) return {};
    return [fn = std::move(fn)](Args... args) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [fn, args...] { fn(args...); }, Qt::QueuedConnection);
        detail::postedToCaller = true;
    };
}

class BuildParts {
public:
    // Hears the parts done and their number.
    using Report = std::function<void(int done, int total)>;

    // Tells 0 of `total` at once.
    BuildParts(int total, Report report) : total_(std::max(total, 1)), report_(std::move(report)) { tell(); }

    void done(int parts = 1) { reach(done_ + parts); }
    // At least `parts` done (a piece that had nothing to build counts its parts at once).
    void reach(int parts) {
        const int next = std::clamp(parts, done_, total_);
        if (next == done_) return;
        done_ = next;
        tell();
    }
    int doneCount() const { return done_; }
    int total() const { return total_; }

private:
    void tell() const {
        if (report_) report_(done_, total_);
    }

    int total_;
    int done_ = 0;
    Report report_;
};

}  // namespace tovix::sql
