#pragma once

// The company's shops with their details; the whole set is replaced at once.

#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class ShopDao {
public:
    explicit ShopDao(TovixSqliteDatabase& db) : db_(db) {}

    // Nothing for an absent id, without a query.
    QCoro::Task<std::optional<ShopSnapshot>> get(std::optional<QString> id);
    QCoro::Task<QList<ShopSnapshot>> getAll();
    // The ids of getAll(), in its order, without the details.
    QCoro::Task<QStringList> getIds();
    // getAll() now and after each change of a shop or a detail; every list is delivered.
    Stream<QList<ShopSnapshot>> watchAll();
    // Refuses (StateError, nothing written) a shop without shop or company id, a detail of
    // another shop, or a repeated shop id. Stored shops keep their place and the columns the new
    // row leaves empty; the details become exactly those given; shops not given go.
    QCoro::Task<void> replaceAll(QList<ShopSnapshot> shops);

    static std::optional<ShopSnapshot> get(sql::Session& s, const QString& id);
    static QList<ShopSnapshot> getAll(sql::Session& s);
    static QStringList getIds(sql::Session& s);
    static void validate(const QList<ShopSnapshot>& shops);
    static void replaceAll(sql::Session& s, const QList<ShopSnapshot>& shops);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
