/*
 * Answers which visible products belong to a category, and which values products carry for a
 * characteristic. A product belongs to a category by its own category_id or by a row of
 * product_category_link, and the queries are shaped so that both together count once. The static
 * methods hold the SQL and work on the caller's Session; the awaitable ones copy their arguments
 * into a lambda and run it through db_. Reads that need a second step, loading snapshots or asking
 * for pending work, do both steps in one transaction so that they see the same state.
 */
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_dao_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace product_sql;

namespace {

// "?1, ?2, ..., ?n": the chunk is bound once and named twice in the query.
std::string numberedPlaceholders(qsizetype count) {
    std::string out;
    // Counting starts at 1 because SQLite numbers its parameters from 1; a count of 0 gives an
    // empty string.
    for (qsizetype i = 1; i <= count; ++i) {
        if (i > 1) out += ", ";
        out += '?';
        out += std::to_string(i);
    }
    return out;
}

// A literal, so the queries below are built by the compiler.
#define TOVIX_IN_CATEGORY \
    "p.is_visible = 1 and (p.category_id = ?1 or p.id in (select l.product_id from product_category_link l where l.category_id = ?1))"

}  // namespace

QHash<QString, qint64> ProductDao::countByCategories(sql::Session& s, const QSet<QString>& categoryIds) {
    QHash<QString, qint64> counts;
    if (categoryIds.isEmpty()) return counts;
    const QStringList ids(categoryIds.begin(), categoryIds.end());
    // The ids come from a set, so each category falls into exactly one chunk and its count is
    // complete there; no sums across chunks are needed.
    for (const QStringList& chunk : splitIntoSqlChunks(ids)) {
        const std::string list = numberedPlaceholders(chunk.size());
        // UNION drops equal (product, category) pairs. A product whose own category is A and which
        // has links to A and B yields (p, A) once and (p, B) once, so it adds 1 to each; UNION ALL
        // would count it twice in A.
        auto stmt = s.prepare(
            "select cat, count(*) as c from ( select p.id as pid, p.category_id as cat from products p where p.is_visible = 1 and "
            "p.category_id in (" +
            list +
            ") union select l.product_id as pid, l.category_id as cat from product_category_link l join products p on p.id = "
            "l.product_id where p.is_visible = 1 and l.category_id in (" +
            list + ") ) group by cat");
        // Binding each id once fills both lists, because they use the same parameter numbers.
        bindEach(*stmt, chunk);
        while (stmt->step()) counts.insert(stmt->text(0), stmt->int64(1));
    }
    return counts;
}

qint64 ProductDao::countInCategory(sql::Session& s, const QString& categoryId) {
    // The macro needs the products table under the alias `p` and takes the category as ?1 in both
    // places, so one bind is enough. Its IN subquery tests for a link instead of joining, which
    // keeps a product with both kinds of membership to one row.
    auto stmt = s.prepare("select count(*) as c from products p where " TOVIX_IN_CATEGORY);
    stmt->bind(1, categoryId);
    return stmt->step() ? stmt->int64(0) : 0;
}

QList<ProductSnapshot> ProductDao::getCategoryProducts(sql::Session& s, const QString& categoryId) {
    return s.transaction([&categoryId](sql::Session& tx) {
        constexpr const char* sql = "select p.id from products p where " TOVIX_IN_CATEGORY " order by p.created_at desc, p.id";
        // Only ids are gathered here, in their final order. hydrateIds follows the order of the
        // ids it gets, so the sorting done by the query carries over to the snapshots.
        QStringList ids;
        {
            auto stmt = tx.prepare(sql);
            stmt->bind(1, categoryId);
            while (stmt->step()) ids.push_back(stmt->text(0));
        }
        return hydrateIds(tx, ids);
    });
}

QStringList ProductDao::getCustomFieldValues(sql::Session& s, const QString& characteristicId, const QString& companyId) {
    // Products without a company, NULL or empty, count for every company. Visibility is not asked
    // for, so archived products contribute too. Repeated values are kept: the limit of 100 counts
    // rows, not different values, and without an ORDER BY it is not fixed which rows those are.
    auto stmt = s.prepare(
        "SELECT cf.\"custom_field_value\" FROM \"product_custom_fields\" cf INNER JOIN \"products\" p ON p.\"id\" = cf.\"product_id\" "
        "WHERE cf.\"custom_field_id\" = ? AND cf.\"custom_field_value\" IS NOT NULL "
        "AND (p.\"company_id\" = ? OR p.\"company_id\" IS NULL OR p.\"company_id\" = '') "
        "AND (p.\"deleted\" IS NULL OR p.\"deleted\" = 0) LIMIT 100");
    stmt->bind(1, characteristicId);
    stmt->bind(2, companyId);
    QStringList values;
    while (stmt->step()) values.push_back(stmt->text(0));
    return values;
}

QStringList ProductDao::getUnresolvedCustomFieldValues(sql::Session& s, const ProductPendingCheck& pending, const QString& characteristicId,
                                                       const QString& companyId) {
    return s.transaction([&](sql::Session& tx) {
        // The pairs are read to the end and the statement closed before `pending` runs, as it may
        // query the same session.
        QList<std::pair<QString, QString>> found;
        {
            auto stmt = tx.prepare(
                "SELECT cf.\"product_id\", cf.\"custom_field_value\" FROM \"product_custom_fields\" cf "
                "INNER JOIN \"products\" p ON p.\"id\" = cf.\"product_id\" "
                "WHERE p.\"created_offline\" = 1 AND p.\"company_id\" = ? AND (p.\"deleted\" IS NULL OR p.\"deleted\" = 0) "
                "AND cf.\"custom_field_id\" = ? AND cf.\"custom_field_value\" IS NOT NULL ORDER BY cf.rowid");
            // The company comes first here and the characteristic second, the reverse of
            // getCustomFieldValues. The company must match exactly, so products without one are
            // left out.
            stmt->bind(1, companyId);
            stmt->bind(2, characteristicId);
            while (stmt->step()) found.push_back({stmt->text(0), stmt->text(1)});
        }
        QStringList values;
        // With no candidates the pending check is not called at all.
        if (found.isEmpty()) return values;
        // A product may carry several values, but the check gets its id once. For (p1, red), (p2,
        // blue), (p1, green) it is asked about p1 and p2; if it returns only p1, the result is
        // red, green, still in row order.
        QSet<QString> distinct;
        QStringList ids;
        for (const auto& [id, value] : found) {
            if (!distinct.contains(id)) {
                distinct.insert(id);
                ids.push_back(id);
            }
        }
        const QSet<QString> unresolved = pending(tx, ids);
        for (const auto& [id, value] : found) {
            if (unresolved.contains(id)) values.push_back(value);
        }
        return values;
    });
}

QCoro::Task<QHash<QString, qint64>> ProductDao::countByCategories(QSet<QString> categoryIds) {
    // An empty set is answered at once, without a trip to the database.
    if (categoryIds.isEmpty()) co_return QHash<QString, qint64>{};
    auto body = [categoryIds](sql::Session& s) { return countByCategories(s, categoryIds); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<qint64> ProductDao::countInCategory(QString categoryId) {
    auto body = [categoryId](sql::Session& s) { return countInCategory(s, categoryId); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QList<ProductSnapshot>> ProductDao::getCategoryProducts(QString categoryId) {
    auto body = [categoryId](sql::Session& s) { return getCategoryProducts(s, categoryId); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> ProductDao::getCustomFieldValues(QString characteristicId, QString companyId) {
    auto body = [characteristicId, companyId](sql::Session& s) { return getCustomFieldValues(s, characteristicId, companyId); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> ProductDao::getUnresolvedCustomFieldValues(QString characteristicId, QString companyId) {
    // The check is copied into the lambda, so the body does not read the member while it runs, and
    // replacing the check later does not affect a read already queued.
    auto body = [pending = pending_, characteristicId, companyId](sql::Session& s) {
        return getUnresolvedCustomFieldValues(s, pending, characteristicId, companyId);
    };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

#undef TOVIX_IN_CATEGORY

}  // namespace tovix
