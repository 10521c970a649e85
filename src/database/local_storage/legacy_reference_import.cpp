#include "database/local_storage/legacy_reference_import.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalogue_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/services/crash_reporting.h"
#include "database/brands/isar_brand.h"
#include "database/cheque/isar_cheque.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/company_currency/isar_company_currency.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/local_storage/isar_storage.h"
#include "database/local_storage/secret_setting_keys.h"
#include "database/loyalty_program/isar_loyalty_program.h"
#include "database/mappers/deep_copy.h"
#include "database/product_categories/product_categories.h"
#include "database/product_characteristics/isar_product_characteristic.h"
#include "database/product_measurment_units/isar_measurment_unit.h"
#include "database/product_suppliers/isar_supplier.h"
#include "database/user/isar_user.h"
#include "database/user_permissions/isar_user_permissions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <tuple>

namespace tovix::legacy {

namespace {

BookmarkSync bookmarkSyncOf(const QString& text) {
    if (text == QLatin1String("PROCESS")) return BookmarkSync::process;
    if (text == QLatin1String("FAIL")) return BookmarkSync::fail;
    return BookmarkSync::success;
}

BookmarkOp bookmarkOpOf(const QString& text) {
    if (text == QLatin1String("create")) return BookmarkOp::create;
    if (text == QLatin1String("delete")) return BookmarkOp::delete_;
    if (text == QLatin1String("reorder")) return BookmarkOp::reorder;
    return BookmarkOp::none;
}

// One reference kind: its legacy class, its snapshot and the DAO's clear and put.
template <class Legacy, class Snapshot>
struct ReferenceKind {
    const char* label;
    void (*clear)(sql::Session&);
    void (*putAll)(sql::Session&, const QList<Snapshot>&);
    QList<Legacy> read;
    bool failed = false;

    void load(LegacyObjectStore& store) {
        try {
            read = LegacyCollection<Legacy>(store).all();
        } catch (...) {
            Log::e(QStringLiteral("LegacyReferenceImport: the legacy ") + QLatin1String(label) +
                       QStringLiteral(" could not be read and are not copied"),
                   std::current_exception());
            CrashReporting::recordError(QStringLiteral("LegacyReferenceImport: the legacy ") + QLatin1String(label) +
                                            QStringLiteral(" could not be read"),
                                        std::current_exception());
            failed = true;
            read.clear();
        }
    }
    void write(sql::Session& s) const {
        if (failed) return;
        clear(s);
        QList<Snapshot> snapshots;
        snapshots.reserve(read.size());
        for (const Legacy& l : read) {
            Snapshot& snapshot = snapshots.emplaceBack();
            copyDeep(snapshot, l);
            if constexpr (std::is_same_v<Legacy, IsarCheque>) snapshot.localLogoUrl = l.logoUrl;
        }
        putAll(s, snapshots);
    }
};

struct ImportInput {
    std::tuple<ReferenceKind<IsarUser, UserSnapshot>, ReferenceKind<IsarUserPermissions, UserPermissionsSnapshot>,
               ReferenceKind<IsarCompanyPaymentType, CompanyPaymentTypeSnapshot>, ReferenceKind<IsarCompanyCurrency, CompanyCurrencySnapshot>,
               ReferenceKind<IsarCheque, ChequeSnapshot>, ReferenceKind<IsarLoyaltyProgram, LoyaltyProgramSnapshot>,
               ReferenceKind<IsarProductCategory, CatalogCategorySnapshot>, ReferenceKind<IsarBrand, BrandSnapshot>,
               ReferenceKind<IsarSupplier, SupplierSnapshot>, ReferenceKind<IsarProductCharacteristic, ProductCharacteristicSnapshot>,
               ReferenceKind<IsarMeasurementUnit, MeasurementUnitSnapshot>>
        kinds{{"users", &UserDao::deleteAll, &UserDao::putAll},
              {"user permissions", &UserPermissionsDao::deleteAll, &UserPermissionsDao::putAll},
              {"company payment types", &CompanyPaymentTypeDao::clear, &CompanyPaymentTypeDao::putAll},
              {"company currencies", &CompanyCurrencyDao::deleteAll, &CompanyCurrencyDao::putAll},
              {"cheques", &ChequeDao::deleteAll, &ChequeDao::putAll},
              {"loyalty programs", &LoyaltyProgramDao::clear, &LoyaltyProgramDao::putAll},
              {"product categories", &CatalogCategoryDao::clear, &CatalogCategoryDao::putAll},
              {"brands", &BrandDao::clear, &BrandDao::putAll},
              {"suppliers", &SupplierDao::clear, &SupplierDao::putAll},
              {"product characteristics", &ProductCharacteristicDao::clear, &ProductCharacteristicDao::putAll},
              {"measurement units", &MeasurementUnitDao::clear, &MeasurementUnitDao::putAll}};
    QList<IsarCompanyBookmark> bookmarks;
    QList<IsarStorage> rows;
};

CompanyBookmarkSnapshot bookmarkSnapshotOf(const IsarCompanyBookmark& b) {
    CompanyBookmarkSnapshot out;
    copyDeep(out, b);
    out.syncStatus = bookmarkSyncOf(b.syncStatus);
    out.pendingOp = bookmarkOpOf(b.pendingOp);
    out.updatedAt = QDateTime::fromMSecsSinceEpoch(b.updatedAtMs, Qt::UTC);
    out.serverUpdatedAt = QDateTime::fromMSecsSinceEpoch(b.serverUpdatedAtMs, Qt::UTC);
    return out;
}

}  // namespace

LegacyReferenceImport::LegacyReferenceImport(std::shared_ptr<LegacyObjectStore> store, std::shared_ptr<TovixSqliteDatabase> database)
    : store_(std::move(store)), database_(std::move(database)) {}

QCoro::Task<void> LegacyReferenceImport::run() {
    SyncMetadataDao sync(*database_);
    auto reading = sync.readLegacyReferencesCopied();
    if (co_await std::move(reading)) co_return;

    auto input = std::make_shared<ImportInput>();
    if (store_) {
        std::apply([this](auto&... kind) { (kind.load(*store_), ...); }, input->kinds);
        input->bookmarks = isarCompanyBookmarks(*store_).all();
        input->rows = isarStorages(*store_).all();
    }

    LocalStorageDao* keyValues = &database_->localStorageDao();
    auto body = [input, keyValues](sql::Session& s) {
        const auto state = SyncMetadataDao::readGlobalState(s);
        if (state && state->legacyReferencesCopied) return;
        std::apply([&s](const auto&... kind) { (kind.write(s), ...); }, input->kinds);
        QList<CompanyBookmarkSnapshot> bookmarks;
        for (const auto& b : input->bookmarks) bookmarks.push_back(bookmarkSnapshotOf(b));
        CompanyBookmarkTable::deleteAll(s);
        CompanyBookmarkDao::putAll(s, bookmarks);
        QList<QPair<QString, QString>> entries;
        QHash<QString, qsizetype> at;
        for (const IsarStorage& row : input->rows) {
            if (isSecretSettingKey(row.id)) continue;
            if (const auto found = at.constFind(row.id); found != at.constEnd()) {
                entries[*found].second = row.data;
                continue;
            }
            at.insert(row.id, entries.size());
            entries.push_back({row.id, row.data});
        }
        keyValues->replaceAll(s, entries);
        SyncMetadataDao::writeLegacyReferencesCopied(s, true);
    };
    auto importing = database_->transaction(std::move(body));
    co_await std::move(importing);

    if (!store_) co_return;
    // What must not stay behind: a password the users were once stored with, and secrets the
    // key-value rows still hold. One write that is taken back whole when it fails.
    try {
        store_->writeTxn([&] {
            auto users = isarUsers(*store_);
            users.putAll(users.all());
            auto storages = isarStorages(*store_);
            QList<std::int64_t> secrets;
            for (const IsarStorage& row : input->rows)
                if (isSecretSettingKey(row.id)) secrets.push_back(row.isarId());
            storages.deleteAll(secrets);
        });
    } catch (...) {
        Log::e(QStringLiteral("LegacyReferenceImport: the legacy users and secrets could not be rewritten"), std::current_exception());
    }
}

}  // namespace tovix::legacy
