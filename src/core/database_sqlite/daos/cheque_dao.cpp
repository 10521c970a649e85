/*
 * Stores receipt templates in two tables: one row per template with the logo flattened into
 * columns, and one row per option line. Writes turn snapshots into rows through rowOf and
 * itemRowOf; reads come back through hydrate, which fetches the lines in bulk and joins them to
 * their templates. The static methods work in a session given by the caller, and the task methods
 * bring that session from the database. The static putAll and deleteAll open no transaction, so
 * the caller must hold one to keep templates and lines in step.
 */
#include "core/database_sqlite/daos/cheque_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QHash>

namespace tovix {

namespace {

// The option is rebuilt when at least one of its columns holds a value. The test is for presence,
// so a stored sequence number of 0 still counts. An option whose fields were all absent reads back
// as no option.
ChequeItemSnapshot itemOf(const ChequeItemTableData& r) {
    std::optional<ChequeOptionSnapshot> option;
    if (r.optionId || r.optionBlockType || r.optionName || r.optionSequenceNumber) {
        option = ChequeOptionSnapshot{r.optionId, r.optionBlockType, r.optionName, r.optionSequenceNumber};
    }
    return ChequeItemSnapshot{r.itemId, r.chequeOptionId, r.productCharacteristicId, option, r.sequenceNumber, r.isActive};
}

ChequeSnapshot snapshotOf(const ChequeTableData& r, QList<ChequeItemSnapshot> items) {
    std::optional<ChequeLogoImageSnapshot> logo;
    // As with the option of a line, a logo exists if one of its nine columns is set, and a width
    // or rotation of 0 is enough.
    if (r.logoImageId || r.logoImageFileUrl || r.logoImageFileName || r.logoImageWidth || r.logoImageHeight || r.logoImageXAxis ||
        r.logoImageYAxis || r.logoImageRotation || r.logoImageContainerHeight) {
        logo = ChequeLogoImageSnapshot{r.logoImageId, r.logoImageFileUrl, r.logoImageFileName,
                                       r.logoImageWidth, r.logoImageHeight, r.logoImageXAxis,
                                       r.logoImageYAxis, r.logoImageRotation, r.logoImageContainerHeight};
    }
    return ChequeSnapshot{r.id,
                          r.name,
                          r.companyId,
                          r.hasLogo,
                          r.logo,
                          r.localLogoUrl,
                          logo,
                          r.width,
                          r.length,
                          r.alignmentType,
                          r.xAxis,
                          r.yAxis,
                          r.rotation,
                          r.hasInformationBlock,
                          r.hasAdditionalInfo,
                          r.hasLowerBlock,
                          r.displayText,
                          std::move(items),
                          r.hasBarCode,
                          r.isDefault};
}

// The id is dereferenced unchecked, so it must be present; putAll filters the list before calling
// this. Lines are not part of the row and are written separately.
ChequeTableData rowOf(const ChequeSnapshot& c) {
    const auto& l = c.logoImage;
    // Picks one field of the logo, or null when there is no logo, so a template saved without one
    // clears all nine logo columns.
    auto logo = [&](auto member) { return l ? (*l).*member : std::nullopt; };
    return ChequeTableData{*c.id,
                           c.name,
                           c.companyId,
                           c.hasLogo,
                           c.logo,
                           c.localLogoUrl,
                           c.width,
                           c.length,
                           c.alignmentType,
                           c.xAxis,
                           c.yAxis,
                           c.rotation,
                           c.hasInformationBlock,
                           c.hasAdditionalInfo,
                           c.hasLowerBlock,
                           c.displayText,
                           c.hasBarCode,
                           c.isDefault,
                           logo(&ChequeLogoImageSnapshot::id),
                           logo(&ChequeLogoImageSnapshot::fileUrl),
                           logo(&ChequeLogoImageSnapshot::fileName),
                           logo(&ChequeLogoImageSnapshot::width),
                           logo(&ChequeLogoImageSnapshot::height),
                           logo(&ChequeLogoImageSnapshot::xAxis),
                           logo(&ChequeLogoImageSnapshot::yAxis),
                           logo(&ChequeLogoImageSnapshot::rotation),
                           logo(&ChequeLogoImageSnapshot::containerHeight)};
}

ChequeItemTableData itemRowOf(const QString& chequeId, const ChequeItemSnapshot& i) {
    const auto& o = i.chequeOption;
    return ChequeItemTableData{chequeId,
                               i.id,
                               i.chequeOptionId,
                               i.productCharacteristicId,
                               i.sequenceNumber,
                               i.isActive,
                               o ? o->id : std::nullopt,
                               o ? o->blockType : std::nullopt,
                               o ? o->name : std::nullopt,
                               o ? o->sequenceNumber : std::nullopt};
}

// Returns one snapshot per row, in the order of the rows. The lines are read with one bulk call
// and grouped by template id, instead of a query per template.
QList<ChequeSnapshot> hydrate(sql::Session& s, const QList<ChequeTableData>& rows, bool everyLine) {
    QList<ChequeSnapshot> out;
    if (rows.isEmpty()) return out;
    // Left absent when everyLine is set, so the ids are not bound one by one for a read of the
    // whole table.
    std::optional<QStringList> filter;
    if (!everyLine) {
        filter.emplace();
        for (const auto& r : rows) filter->push_back(r.id);
    }
    QHash<QString, QList<ChequeItemSnapshot>> lines;
    for (const auto& line : company_store::selectIn<ChequeItemTable>(s, "cheque_id", filter)) lines[line.chequeId].push_back(itemOf(line));
    out.reserve(rows.size());
    // A template without lines gets an empty list from value().
    for (const auto& r : rows) out.push_back(snapshotOf(r, lines.value(r.id)));
    return out;
}

}  // namespace

QList<ChequeSnapshot> ChequeDao::getAll(sql::Session& s) {
    // Templates and lines come from two queries; the transaction makes both see the same state.
    return s.transaction([](sql::Session& tx) { return hydrate(tx, ChequeTable::select(tx, "ORDER BY rowid"), true); });
}

// Templates without a usable id are passed over, and the first of each id is kept. With none left,
// nothing is touched.
void ChequeDao::putAll(sql::Session& s, const QList<ChequeSnapshot>& cheques) {
    QList<ChequeSnapshot> withId;
    for (const auto& c : cheques) {
        if (company_store::hasText(c.id)) withId.push_back(c);
    }
    const auto unique = keepFirstPerKey(withId, [](const ChequeSnapshot& c) { return c.id; });
    if (unique.isEmpty()) return;
    QStringList ids;
    for (const auto& c : unique) ids.push_back(*c.id);
    // The old lines go first. Otherwise a line missing from the new snapshot would stay: stored
    // lines A and B, given A alone, must leave A.
    company_store::deleteIn<ChequeItemTable>(s, "cheque_id", ids);
    for (const auto& c : unique) ChequeTable::upsert(s, ChequeTable::toCompanion(rowOf(c)));
    QList<ChequeItemTableData> lines;
    for (const auto& c : unique) {
        for (const auto& item : keepFirstPerKey(c.chequeItems, [](const ChequeItemSnapshot& i) { return i.id; })) {
            lines.push_back(itemRowOf(*c.id, item));
        }
    }
    ChequeItemTable::insertAll(s, lines, sql::InsertMode::InsertOrReplace);
}

void ChequeDao::deleteAll(sql::Session& s) {
    ChequeItemTable::deleteAll(s);
    ChequeTable::deleteAll(s);
}

QCoro::Task<std::optional<ChequeSnapshot>> ChequeDao::get(std::optional<QString> id) {
    if (!id) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        auto reading = db_.run([id = *id](sql::Session& s) {
            return s.transaction([&](sql::Session& tx) -> std::optional<ChequeSnapshot> {
                const auto row = ChequeTable::selectOne(tx, "WHERE \"id\" = ?", id);
                if (!row) return std::nullopt;
                // hydrate gives one snapshot for the one row, so front() has an element.
                return hydrate(tx, {*row}, false).front();
            });
        });
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("get cheque error"), failure);
    co_return std::nullopt;
}

QCoro::Task<QList<ChequeSnapshot>> ChequeDao::getAll() {
    auto body = [](sql::Session& s) { return getAll(s); };
    co_return co_await db_.run(std::move(body));
}

// Both tables are watched because a change to the lines alone also alters a snapshot. The closure
// holds the database pointer, not the DAO, so the database must outlive the stream.
Stream<QList<ChequeSnapshot>> ChequeDao::watchAll() {
    TovixSqliteDatabase* db = &db_;
    return watchReads<QList<ChequeSnapshot>>(db_, {QStringLiteral("cheques"), QStringLiteral("cheque_items")},
                                             [db]() { return db->run([](sql::Session& s) { return getAll(s); }); });
}

// Deleting and writing share one transaction, so a failed write leaves the former templates in
// place. An empty list leaves the tables empty.
QCoro::Task<bool> ChequeDao::replaceAll(QList<ChequeSnapshot> cheques) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([cheques](sql::Session& s) {
            deleteAll(s);
            putAll(s, cheques);
        });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("replace cheques error"), failure);
    co_return false;
}

// Unlike replaceAll, a failure here is not caught and reaches the awaiting caller.
QCoro::Task<void> ChequeDao::putAll(QList<ChequeSnapshot> cheques) {
    auto writing = db_.transaction([cheques](sql::Session& s) { putAll(s, cheques); });
    co_await std::move(writing);
}

QCoro::Task<void> ChequeDao::clear() {
    auto clearing = db_.transaction([](sql::Session& s) { deleteAll(s); });
    co_await std::move(clearing);
}

QCoro::Task<qint64> ChequeDao::count() {
    auto counting = db_.run([](sql::Session& s) { return company_store::countRows<ChequeTable>(s); });
    co_return co_await std::move(counting);
}

}  // namespace tovix
