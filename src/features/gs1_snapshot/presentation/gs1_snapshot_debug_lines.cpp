/*
 * Formats a snapshot status as English text for the dialog, without changing anything it is given.
 * Two small helpers write dates and sizes, and the three describe functions build on them. A
 * missing value becomes a dash in most lines, so gaps stay visible instead of looking like zeros.
 */
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_lines.h"

#include "core/utils/functions/shop_clock.h"

namespace tovix::gs1 {

namespace {
const QString kDash = QStringLiteral("\u2014");

// Only an absent value gives the dash; a stored 0 is printed as "0".
QString gs1OrDash(const std::optional<qint64>& v) { return v ? QString::number(*v) : kDash; }
}  // namespace

QString gs1DebugDate(const std::optional<QDateTime>& instant) {
    if (!instant) return kDash;
    // ShopClock picks the wall clock time to show, and the format cuts it to the minute.
    return ShopClock::wallClock(*instant).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// One megabyte is 1024 * 1024 bytes here, with one decimal: 1572864 bytes give "1.5".
QString gs1DebugMegabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

QString describeGs1Phase(const Gs1SnapshotStatusEntity& status) {
    const auto& state = status.state;
    QString line;
    switch (status.phase) {
    case Gs1SnapshotPhase::idle: line = QStringLiteral("Idle"); break;
    case Gs1SnapshotPhase::waitingInitialSync: line = QStringLiteral("Waiting for the first sync"); break;
    case Gs1SnapshotPhase::disabled: line = QStringLiteral("Disabled for the company (no gs1 setting or no flag)"); break;
    case Gs1SnapshotPhase::offline: line = QStringLiteral("Offline"); break;
    case Gs1SnapshotPhase::unavailable: line = QStringLiteral("veviza.sqlite could not be opened, the base is in memory"); break;
    case Gs1SnapshotPhase::checking: line = QStringLiteral("Checking"); break;
    case Gs1SnapshotPhase::downloading: {
        // An unknown total of 0 would divide by zero, so it shows 0%. Multiplying first keeps the
        // integer result useful: 512 of 2048 bytes give 51200 / 2048 = 25, while dividing first
        // would give 0.
        const qint64 percent = status.totalBytes == 0 ? 0 : status.receivedBytes * 100 / status.totalBytes;
        line = QStringLiteral("Downloading %1% (%2 of %3 MB)")
                   .arg(percent)
                   .arg(gs1DebugMegabytes(status.receivedBytes), gs1DebugMegabytes(status.totalBytes));
        break;
    }
    case Gs1SnapshotPhase::importing: line = QStringLiteral("Importing: %1 lines").arg(status.importedLines); break;
    case Gs1SnapshotPhase::upToDate: line = QStringLiteral("Up to date"); break;
    case Gs1SnapshotPhase::noSnapshot: line = QStringLiteral("The server has no snapshot"); break;
    case Gs1SnapshotPhase::rejected:
        // Returns at once, as the failed phase does, so the message is not added a second time
        // below. The stored reason wins here and the message is the fallback; for a failure the
        // message comes first and the stored error second.
        return QStringLiteral("Version ") + gs1OrDash(state.rejectedVersion) + QStringLiteral(" rejected: ") +
               state.rejectedReason.value_or(status.message.value_or(kDash));
    case Gs1SnapshotPhase::failed: return QStringLiteral("Error: ") + status.message.value_or(state.lastError.value_or(kDash));
    }
    // Other phases carry their message in brackets, for example "Offline (no route)".
    if (status.message) line += QStringLiteral(" (") + *status.message + QStringLiteral(")");
    return line;
}

QStringList describeGs1Installed(const VevizaSnapshotState& s) {
    // The installed version decides alone: without it a pending download is not listed here
    // either.
    if (!s.installedVersion) return {QStringLiteral("Nothing installed")};
    QStringList lines;
    lines << QStringLiteral("Version %1, created %2").arg(*s.installedVersion).arg(gs1DebugDate(s.installedCreatedAt));
    lines << QStringLiteral("Installed %1, environment %2").arg(gs1DebugDate(s.installedAt), s.environment.value_or(kDash));
    lines << QStringLiteral("Lines in the file: %1, stored with a barcode: %2").arg(gs1OrDash(s.installedRecords), gs1OrDash(s.installedRows));
    if (s.pendingVersion) {
        lines << QStringLiteral("Downloading version %1 (%2 MB)").arg(*s.pendingVersion).arg(gs1DebugMegabytes(s.pendingSize.value_or(0)));
    }
    return lines;
}

QStringList describeGs1Checks(const VevizaSnapshotState& s) {
    QStringList lines;
    lines << QStringLiteral("Last answered check: ") + gs1DebugDate(s.lastCheckedAt);
    QString attempt = QStringLiteral("Last attempt: ") + gs1DebugDate(s.lastAttemptAt);
    if (s.lastError) attempt += QStringLiteral(" \u2014 ") + *s.lastError;
    lines << attempt;
    // 345600 seconds are 4 days of 86400, so a check answered on the 1st at 10:00 gives the 5th at
    // 10:00. The count starts from the last answered check, not the last attempt; without an
    // answered check the line shows a dash.
    const std::optional<QDateTime> next = s.lastCheckedAt ? std::optional<QDateTime>(s.lastCheckedAt->addSecs(345600)) : std::nullopt;
    lines << QStringLiteral("Next check after: ") + gs1DebugDate(next);
    return lines;
}

}  // namespace tovix::gs1
