#include "database/legacy_support_copy.h"

#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/legacy_collections.h"
#include "database/user/isar_user.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace tovix::legacy {

namespace {

// VACUUM INTO writes only the live pages, so the rewritten records leave no old bytes behind.
void compactInto(const QString& source, const QString& target) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    const QByteArray targetName = QFile::encodeName(target);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, targetName.constData(), int(targetName.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw LegacyStoreError("Legacy store: the support copy failed: " + message);
}

}  // namespace

void copyLegacyStoreForSupport(LegacyObjectStore& store, const QString& targetPath) {
    QTemporaryDir work(QFileInfo(targetPath).absolutePath() + QStringLiteral("/legacy_copy_XXXXXX"));
    if (!work.isValid()) throw LegacyStoreError("Legacy store: no folder for the support copy");
    const QString name = QStringLiteral("support");
    store.copyTo(LegacyObjectStore::filePath(work.path(), name));
    {
        auto copy = LegacyObjectStore::open({.directory = work.path(), .name = name}, legacyCollectionSchemas());
        if (!copy) throw LegacyStoreError("Legacy store: the support copy does not open");
        auto users = isarUsers(*copy);
        QList<IsarUser> all = users.all();
        for (IsarUser& user : all) user.password.reset();
        users.putAll(all);
        auto paymentTypes = isarCompanyPaymentTypes(*copy);
        QList<IsarCompanyPaymentType> types = paymentTypes.all();
        for (IsarCompanyPaymentType& type : types) type.token.reset();
        paymentTypes.putAll(types);
    }
    QFile::remove(targetPath);
    compactInto(LegacyObjectStore::filePath(work.path(), name), targetPath);
}

}  // namespace tovix::legacy
