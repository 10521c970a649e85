#include "network_debugger/composition/network_debugger_setup.h"

#include "network_debugger/features/capture/data/network_log_service.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tovix::network_debugger {

QString trafficFolder() {
    try {
        const QString documents = documentsFolder();
        return documents.isEmpty() ? QString() : documents + QStringLiteral("/network_logs");
    } catch (...) {
        return {};
    }
}

void cleanExportLeftovers(const QString& folder, std::chrono::seconds minimumAge) {
    if (folder.isEmpty()) return;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-minimumAge.count());
    const auto isOld = [&cutoff](const QFileInfo& entry) { return entry.lastModified().toUTC() < cutoff; };
    const QDir dir(folder);
    const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& entry : dir.entryInfoList(filters)) {
        if (entry.isSymLink() || !entry.isDir()) continue;
        if (entry.fileName().startsWith(QStringLiteral("tovix_export_")) && isOld(entry) && !QDir(entry.filePath()).removeRecursively()) {
            return;
        }
    }
    for (const QFileInfo& entry : dir.entryInfoList(filters)) {
        if (entry.isSymLink() || !entry.isFile()) continue;
        const QString name = entry.fileName();
        if (name.startsWith(QStringLiteral("tovix_logs_")) && name.endsWith(QStringLiteral(".zip")) && isOld(entry) &&
            !QFile::remove(entry.filePath())) {
            return;
        }
    }
}

QCoro::Task<void> initializeNetwork() {
    if (Log::network()) co_return;
    auto* worker = new FileLogWorker(trafficFolder());
    auto debugger = std::make_shared<NetworkDebugger>(worker);
    worker->setParent(debugger.get());
    if (!Log::setNetwork(debugger)) co_return;
    co_await debugger->start();
    cleanExportLeftovers(QDir::tempPath());
}

}  // namespace tovix::network_debugger
