#include "tovix_client/shared/skipped_records.h"

#include <QStringList>

#include <utility>

namespace tovix::api {

namespace {
thread_local SkippedRecordsScope* current = nullptr;
}

QString describeSkipped(const QList<SkippedRecord>& skipped, int limit) {
    QStringList parts;
    for (qsizetype i = 0; i < skipped.size() && i < limit; ++i) {
        const auto& r = skipped[i];
        parts << (r.id.isEmpty() ? QStringLiteral("(no id)") : r.id) + QStringLiteral(": ") + r.error;
    }
    if (skipped.size() > limit) parts << QStringLiteral("and %1 more").arg(skipped.size() - limit);
    return parts.join(QStringLiteral("; "));
}

SkippedRecordsScope::SkippedRecordsScope() : outer_(current) { current = this; }

SkippedRecordsScope::~SkippedRecordsScope() { current = outer_; }

QList<SkippedRecord> SkippedRecordsScope::take() { return std::exchange(records_, {}); }

bool SkippedRecordsScope::isOpen() { return current != nullptr; }

void SkippedRecordsScope::note(SkippedRecord record) {
    if (current) current->records_.push_back(std::move(record));
}

}  // namespace tovix::api
