/*
 * Moves instants to the company's zone, whose text comes from one source function shared by the
 * whole process. The zone is read anew for each conversion, so a changed setting counts from the
 * next call.
 */
#include "core/utils/functions/shop_clock.h"

#include "core/utils/functions/app_functions.h"

#include <QMutex>

namespace tovix::ShopClock {

namespace {

QMutex g_mutex;
std::function<QString()>& zoneSource() {
    static std::function<QString()> source;
    return source;
}

QString zone() {
    std::function<QString()> source;
    {
        QMutexLocker lock(&g_mutex);
        // Copied under the lock but called outside it, so a source may call back into this code
        // without a deadlock.
        source = zoneSource();
    }
    return source ? source().trimmed() : QString();
}

}  // namespace

void setZoneSource(std::function<QString()> source) {
    QMutexLocker lock(&g_mutex);
    zoneSource() = std::move(source);
}

QDateTime wallClock(const QDateTime& instant) {
    if (!instant.isValid()) return instant;
    const QString z = zone();
    if (z.size() < 4) return instant.toLocalTime();
    return instant.toOffsetFromUtc(AppFunctions::calculateTimezoneOffsetInMinutes(z) * 60);
}

QDateTime ofStoredText(const QDateTime& read) { return read.timeSpec() == Qt::LocalTime ? read : wallClock(read); }

QDateTime now() { return wallClock(QDateTime::currentDateTimeUtc()); }

QDate today() { return now().date(); }

}  // namespace tovix::ShopClock
