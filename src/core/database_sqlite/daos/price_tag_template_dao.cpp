/*
 * Keeps the price_tag_templates table in step with the lists and layouts handed to it. The static
 * methods work on a Session they are given; the awaitable ones pass a lambda to db_.run and await
 * its result. List and layout arrive separately: writeSummaries and writeLayout both upsert, each
 * leaving the other's own columns alone, so either may come first. Neither removes a template;
 * that takes deleteMissing, clear or replaceAll.
 */
#include "core/database_sqlite/daos/price_tag_template_dao.h"

#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

PriceTagTemplateTableCompanion PriceTagTemplateDao::companionOf(const PriceTagTemplateRow& r) {
    // The Nullable wrappers make a missing value an explicit NULL, where a bare std::nullopt would
    // leave the column out of the statement.
    return PriceTagTemplateTableCompanion::insert(r.id, r.name, Nullable<double>(r.widthMm), Nullable<double>(r.heightMm),
                                                  Nullable<QString>(r.barcodeType), Nullable<QString>(r.propertiesJson), r.sortOrder,
                                                  Nullable<QDateTime>(r.updatedAt));
}

QList<PriceTagTemplateTableData> PriceTagTemplateDao::readAll(sql::Session& s) {
    // Templates that share a position, such as several first stored by writeLayout at 0, come in
    // no fixed order among themselves.
    return PriceTagTemplateTable::select(s, "ORDER BY \"sort_order\"");
}

void PriceTagTemplateDao::writeSummaries(sql::Session& s, const QList<PriceTagTemplateSummaryRow>& summaries) {
    // An empty list changes nothing here, whereas an empty `keep` in deleteMissing empties the
    // table.
    if (summaries.isEmpty()) return;
    s.transaction([&summaries](sql::Session& tx) {
        for (const auto& t : summaries) {
            // The layout columns are never set on this companion, so the upsert leaves a
            // downloaded layout in place. If an id appears twice, say with positions 2 and 5, the
            // later entry wins and 5 is stored.
            PriceTagTemplateTableCompanion c = PriceTagTemplateTableCompanion::insert(t.id, t.name);
            c.set(&PriceTagTemplateTableData::sortOrder, t.sortOrder);
            PriceTagTemplateTable::upsert(tx, c);
        }
    });
}

void PriceTagTemplateDao::deleteMissing(sql::Session& s, const QSet<QString>& keep) {
    if (keep.isEmpty()) return clear(s);
    // The stored ids outside the set, deleted 500 at a time: no statement carries the whole
    // (server-sized) keep list.
    s.transaction([&keep](sql::Session& tx) {
        QStringList gone;
        {
            // The inner block ends the SELECT before the deletes start on the same table.
            auto stmt = tx.prepare("SELECT \"id\" FROM \"price_tag_templates\"");
            while (stmt->step()) {
                QString id = stmt->text(0);
                if (!keep.contains(id)) gone.push_back(std::move(id));
            }
        }
        if (gone.isEmpty()) return;
        // With 1200 ids to remove this runs three deletes, of 500, 500 and 200 ids, all in the one
        // transaction.
        for (const QStringList& chunk : splitIntoSqlChunks(gone)) product_sql::deleteIn<PriceTagTemplateTable>(tx, "id", chunk);
        // Noted once after the last chunk; when no id is gone the early return above skips it, so
        // no write is reported.
        tx.noteWrite(PriceTagTemplateTable::kName);
    });
}

bool PriceTagTemplateDao::replaceAll(sql::Session& s, const QList<PriceTagTemplateRow>& rows) {
    return s.transaction([&rows](sql::Session& tx) {
        // Clearing first means the plain inserts below can only collide with each other, not with
        // rows stored before. An empty list therefore just empties the table and counts as
        // success.
        clear(tx);
        if (rows.isEmpty()) return true;
        for (const auto& r : rows) PriceTagTemplateTable::insert(tx, companionOf(r));
        return countAll(tx) == rows.size();
    });
}

qint64 PriceTagTemplateDao::countAll(sql::Session& s) {
    const auto v = s.scalar("SELECT count(\"id\") FROM \"price_tag_templates\"");
    // A result that is absent or not an integer reads as 0, which makes replaceAll answer false
    // for a non-empty list.
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
}

void PriceTagTemplateDao::clear(sql::Session& s) { PriceTagTemplateTable::deleteAll(s); }

QCoro::Task<QList<PriceTagTemplateTableData>> PriceTagTemplateDao::readAll() {
    // The Session argument picks the static overload, so the lambda needs no `this`. The other
    // awaitable methods here that share a name with a static one work the same way.
    auto body = [](sql::Session& s) { return readAll(s); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<PriceTagTemplateTableData>> PriceTagTemplateDao::readById(QString id) {
    // The id is captured by value, since the body must not depend on a reference into the caller.
    // An unknown id gives an empty optional.
    auto body = [id](sql::Session& s) { return PriceTagTemplateTable::selectOne(s, "WHERE \"id\" = ?", id); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<void> PriceTagTemplateDao::writeSummaries(QList<PriceTagTemplateSummaryRow> summaries) {
    auto body = [summaries](sql::Session& s) { writeSummaries(s, summaries); };
    auto writing = db_.run(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> PriceTagTemplateDao::writeLayout(QString id, QString name, std::optional<double> widthMm, std::optional<double> heightMm,
                                                   std::optional<QString> barcodeType, std::optional<QString> propertiesJson,
                                                   std::optional<QDateTime> updatedAt) {
    // Every layout slot present, a missing value writing NULL; sort_order is left out.
    auto c = PriceTagTemplateTableCompanion::insert(id, name, Nullable<double>(widthMm), Nullable<double>(heightMm),
                                                    Nullable<QString>(barcodeType), Nullable<QString>(propertiesJson), std::nullopt,
                                                    Nullable<QDateTime>(updatedAt));
    // The companion is complete before the body is queued, and a single upsert is all that runs,
    // so no transaction is opened around it.
    auto body = [c](sql::Session& s) { PriceTagTemplateTable::upsert(s, c); };
    auto writing = db_.run(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> PriceTagTemplateDao::deleteMissing(QSet<QString> keep) {
    auto body = [keep](sql::Session& s) { deleteMissing(s, keep); };
    auto deleting = db_.run(std::move(body));
    co_await std::move(deleting);
}

QCoro::Task<bool> PriceTagTemplateDao::replaceAll(QList<PriceTagTemplateRow> rows) {
    auto body = [rows](sql::Session& s) { return replaceAll(s, rows); };
    auto writing = db_.run(std::move(body));
    co_return co_await std::move(writing);
}

QCoro::Task<void> PriceTagTemplateDao::clear() {
    auto body = [](sql::Session& s) { clear(s); };
    auto clearing = db_.run(std::move(body));
    co_await std::move(clearing);
}

}  // namespace tovix
