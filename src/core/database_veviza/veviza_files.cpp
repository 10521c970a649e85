#include "core/database_veviza/veviza_files.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/utils/state_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tovix {

QCoro::Task<VevizaFiles> VevizaFiles::resolve() {
    try {
        co_return VevizaFiles(TovixSqliteDatabase::defaultDirectory());
    } catch (...) {
        Log::e(QStringLiteral("gs1 snapshot: no database directory, keeping the snapshot in memory"), LogError(std::current_exception()));
    }
    co_return VevizaFiles();
}

std::optional<QString> VevizaFiles::databaseFile() const {
    if (!directory_) return std::nullopt;
    return QDir::toNativeSeparators(QDir(*directory_).filePath(QStringLiteral("veviza.sqlite")));
}

QString VevizaFiles::partOf(qint64 version) const {
    if (!directory_) throw StateError("the tasnif files are unavailable");
    return QDir::toNativeSeparators(
        QDir(*directory_).filePath(QStringLiteral("veviza-snapshot-") + QString::number(version) + QStringLiteral(".ndjson.zst.part")));
}

void VevizaFiles::deletePartsNow(std::optional<qint64> keepVersion) const {
    if (!directory_) return;
    const QDir dir(*directory_);
    if (!dir.exists()) return;
    const QString kept = keepVersion ? QFileInfo(partOf(*keepVersion)).fileName() : QString();
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(QLatin1String("veviza-snapshot-")) || !name.endsWith(QLatin1String(".part")) || name == kept) continue;
        if (!QFile::remove(entry.filePath())) throw std::runtime_error("cannot delete " + entry.filePath().toStdString());
    }
}

QCoro::Task<void> VevizaFiles::deleteParts(std::optional<qint64> keepVersion) const {
    deletePartsNow(keepVersion);
    co_return;
}

}  // namespace tovix
