#pragma once

// One print job at a time in the whole process, in the order they were asked for; a job whose
// key is already waiting or printing is dropped.

#include "core/async/completer.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {

class PrintJobGuard {
public:
    PrintJobGuard();

    // The job's value; none at once (the job not run) when the key is already queued. A job's
    // failure frees its key, lets the next job start and reaches the caller.
    QCoro::Task<std::optional<bool>> run(QString key, std::function<QCoro::Task<bool>()> job);

    bool isQueued(const QString& key) const { return keys_.contains(key); }

private:
    QSet<QString> keys_;
    std::shared_ptr<async::Completer<void>> last_;
};

}  // namespace tovix
