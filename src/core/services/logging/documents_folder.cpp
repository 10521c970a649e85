/*
 * Hands out the process-wide override while it is non-empty and otherwise asks the platform; the
 * mutex covers the override alone, so threads may read and replace it concurrently.
 */
#include "core/services/logging/documents_folder.h"

#include <QStandardPaths>

#include <mutex>

namespace tovix {

namespace {
std::mutex g_mutex;
QString g_override;
}  // namespace

QString documentsFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.isEmpty()) return g_override;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setDocumentsFolderOverride(const QString& path) {
    std::lock_guard lock(g_mutex);
    g_override = path;
}

}  // namespace tovix
