/*
 * Brings the legacy store file into the store folder, opens it there, and works out which rows a
 * list of queued operations refers to. getInstance moves before it opens, because openStore looks
 * only in the store folder and would miss a file still in Documents. The two steps treat failure
 * differently: a failed move is logged and start-up goes on, while a failed open throws to the
 * caller. A null store is a valid result, and the constructor accepts it.
 */
#include "database/app_db.h"

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "database/legacy_collections.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tovix::legacy {

QString AppDB::storeFolder() { return TovixSqliteDatabase::defaultDirectory(); }

void AppDB::moveDatabaseFile(const QString& documentsFolder) {
    try {
        const QString documents =
            documentsFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : documentsFolder;
        const QString oldFile = LegacyObjectStore::filePath(documents, QString::fromLatin1(kStoreName));
        const QString folder = storeFolder();
        const QString newFile = LegacyObjectStore::filePath(folder, QString::fromLatin1(kStoreName));
        if (!QFileInfo::exists(oldFile)) return;
        // When both folders are the same, the old file is also the new one. Without this check the
        // test below would find it and warn of a second store that does not exist.
        if (QFileInfo(oldFile).absoluteFilePath() == QFileInfo(newFile).absoluteFilePath()) return;
        // Two stores: the one in use stays, the older copy stays where it is for a person to look at.
        if (QFileInfo::exists(newFile)) {
            Log::w(QStringLiteral("AppDB: a store already stands in ") + QDir::toNativeSeparators(folder) +
                   QStringLiteral("; the copy in the Documents folder is left where it is"));
            return;
        }
        QFile file(oldFile);
        // QFile::rename reports failure through its return value and does not overwrite an
        // existing target. Throwing sends the failure to the single log call below.
        if (!file.rename(newFile)) throw std::runtime_error(file.errorString().toStdString());
    } catch (...) {
        Log::e(QStringLiteral("Error moving file: ") + LogError(std::current_exception()).safeText() + QLatin1Char('\n'),
               std::current_exception());
    }
}

std::shared_ptr<LegacyObjectStore> AppDB::openStore(const QString& folder) {
    // This stands outside the try so that a folder problem is not reported as a damaged store.
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the folder " + folder.toStdString());
    const QString file = LegacyObjectStore::filePath(folder, QString::fromLatin1(kStoreName));
    std::shared_ptr<LegacyObjectStore> store;
    try {
        store = LegacyObjectStore::open({.directory = folder, .name = QString::fromLatin1(kStoreName)}, legacyCollectionSchemas());
    } catch (const std::exception& e) {
        // Start-up stops here: what the file holds may be sales that never reached the server.
        throw std::runtime_error("The legacy store " + QDir::toNativeSeparators(file).toStdString() +
                                 " is damaged and cannot be opened (" + e.what() +
                                 "). Keep a copy of it and move it out of that folder to start without its data.");
    }
    if (!store) {
        Log::w(QStringLiteral("AppDB: ") + LegacyObjectStore::filePath(folder, QString::fromLatin1(kStoreName)) +
               QStringLiteral(" was written by another engine; it is left untouched and the till starts without its data"));
        return nullptr;
    }
    Log::d(QStringLiteral("AppDB: the legacy store is open in ") + folder);
    return store;
}

std::shared_ptr<LegacyObjectStore> AppDB::getInstance(const QString& documentsFolder) {
    moveDatabaseFile(documentsFolder);
    return openStore(storeFolder());
}

AppDB::AppDB(std::shared_ptr<LegacyObjectStore> store, std::shared_ptr<TovixSqliteDatabase> database,
             std::shared_ptr<LocalStorage> localStorage, Clock clock)
    : store_(std::move(store)), database_(std::move(database)), localStorage_(std::move(localStorage)), clock_(std::move(clock)) {
    // now() calls the clock unchecked, and calling an empty std::function throws, so a missing
    // clock becomes the system time in milliseconds.
    if (!clock_) clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString AppDB::companyId() const { return localStorage_ ? localStorage_->companyId() : QString(); }

// Collects ids into sets, so a row named by several operations appears once. An orderCreate for
// "o1" that depends on product "p1" and customer "c1" gives orderIds {o1}, productIds {p1} and
// customerIds {c1}, plus its deduplication key.
NamedRows AppDB::rowsNamedBy(const QList<OutboundOperationRecord>& records) {
    NamedRows out;
    for (const OutboundOperationRecord& r : records) {
        out.operationKeys.insert(r.deduplicationKey);
        switch (r.kind) {
        case OutboundOperationKind::productCreate: out.productIds.insert(r.entityId); break;
        case OutboundOperationKind::customerCreate: out.customerIds.insert(r.entityId); break;
        case OutboundOperationKind::orderCreate:
        case OutboundOperationKind::orderEdit:
        case OutboundOperationKind::orderDelete:
        case OutboundOperationKind::eposLogUpload: out.orderIds.insert(r.entityId); break;
        case OutboundOperationKind::productImportAccept: out.importIds.insert(r.entityId); break;
        }
        for (const OutboundDependencyRecord& d : r.dependencies) {
            // Dependencies that are not entities name no row and are skipped, as are those with an
            // empty id.
            const auto* e = d.asEntity();
            if (!e || e->entityId.isEmpty()) continue;
            // Every entity type other than product is filed as a customer, so a new type needs its
            // own branch here.
            if (e->entityType == OutboundEntityType::product) out.productIds.insert(e->entityId);
            else out.customerIds.insert(e->entityId);
        }
    }
    return out;
}

}  // namespace tovix::legacy
