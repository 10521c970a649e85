/*
 * Stores customers in SQLite as one row each plus child rows for phones, cards and groups, and
 * turns them back into snapshots. Server pages pass through a merge that protects local changes
 * still in flight, then through putAll, which replaces a customer's row and children and batches
 * the search texts. A first load takes another path: suspendIndexesForLoad drops the indexes,
 * pages go in by plain inserts while LoadTexts collects search texts in memory, and
 * restoreIndexesAfterLoad builds the indexes from them. That path holds only while the triggers
 * are gone and load_ is set; otherwise pages are merged the ordinary way. The asynchronous forms
 * hand the session-taking ones to the database and differ in whether they log a failure or pass it
 * on.
 */
#include "core/database_sqlite/daos/customer_dao.h"

#include "core/async/pool_release.h"
#include "core/database_sqlite/customer_search_index.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tables/customer_card_table.h"
#include "core/database_sqlite/tables/customer_group_table.h"
#include "core/database_sqlite/tables/customer_phone_number_table.h"
#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>

namespace tovix {

namespace {

// Rows per page of fullTextSearch, which starts paging only once there are more matches than this.
constexpr int kPageSize = 10;

// Keeps the first occurrence of each id in the given order: "a", "", "b", "a" becomes "a", "b".
// Callers rely on the distinctness when they split ids into chunks, since an id in two chunks
// would be read twice.
QStringList distinctNonEmpty(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const auto& id : ids) {
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        out.push_back(id);
    }
    return out;
}

// Binds the whole chunk into one IN list per table, so callers split their ids with
// splitIntoSqlChunks first. It opens no transaction of its own; the customer row and its children
// change together only if the caller's transaction spans both.
void deleteCustomerChildren(sql::Session& s, const QStringList& chunk) {
    for (const char* table : {CustomerPhoneNumberTable::kName, CustomerCardTable::kName, CustomerGroupTable::kName}) {
        auto stmt = s.prepare("DELETE FROM " + sql::quoteIdent(table) + " WHERE " + sqlInList("customer_id", chunk.size()));
        bindEach(*stmt, chunk);
        stmt->run();
        s.noteWrite(table);
    }
}

// `tail` is everything after the select list, WHERE included, and its placeholders take `args` in
// order.
QList<CustomerTableData> selectCustomerRows(sql::Session& s, const std::string& tail, const QStringList& args) {
    auto stmt = s.prepare(CustomerTable::selectSql() + " " + tail);
    bindEach(*stmt, args);
    QList<CustomerTableData> rows;
    while (stmt->step()) rows.push_back(CustomerTable::read(*stmt));
    return rows;
}

// The has-flags of the row tell an absent value from an empty one: a customer stored with an empty
// phone list comes back with an empty list, one stored without a list comes back with none. Groups
// have no such flag, so no group rows means no group list.
CustomerSnapshot snapshotOf(const CustomerTableData& r, const QList<QString>& phones, const QList<CustomerCardRecord>& cards,
                            const QList<CustomerGroupRecord>& groups) {
    CustomerSnapshot c;
    c.id = r.id;
    c.createdOffline = r.createdOffline;
    c.serverConfirmedAtMs = r.serverConfirmedAtMs;
    c.localRevision = r.localRevision;
    c.externalId = r.externalId;
    c.companyId = r.companyId;
    c.firstName = r.firstName;
    c.lastName = r.lastName;
    c.middleName = r.middleName;
    c.language = r.language;
    c.dateOfBirth = r.dateOfBirth;
    c.gender = r.gender;
    // The list is taken by the flag rather than by whether child rows were found, so "known to
    // have no phones" survives a round trip.
    if (r.hasPhoneNumbers) c.phoneNumbers = phones;
    c.maritalStatus = r.maritalStatus;
    if (r.hasRegisteredShop) c.registeredShop = CustomerRegisteredShopRecord{r.registeredShopId, r.registeredShopName};
    c.lastPurchaseDate = r.lastPurchaseDate;
    if (r.hasChannel) c.channel = CustomerChannelRecord{r.channelId, r.channelCompanyId, r.channelName};
    c.smsNotification = r.smsNotification;
    c.phoneNotification = r.phoneNotification;
    c.socialNetworkNotification = r.socialNetworkNotification;
    c.purchaseAmount = r.purchaseAmount;
    c.debtAmount = r.debtAmount;
    c.emailNotification = r.emailNotification;
    c.createdAt = r.createdAt;
    c.loyaltyProgramId = r.loyaltyProgramId;
    c.loyaltyProgramLevelId = r.loyaltyProgramLevelId;
    c.lastUpdateDate = r.lastUpdateDate;
    c.balance = r.balance;
    c.companyName = r.companyName;
    c.chatId = r.chatId;
    c.firstPurchaseDate = r.firstPurchaseDate;
    c.sourceId = r.sourceId;
    c.deletedAt = r.deletedAt;
    if (r.hasCards) c.cards = cards;
    if (!groups.isEmpty()) c.groups = groups;
    return c;
}

// The existing customers of a page, by id, and which of them (or of `extra`) have changes in flight.
QHash<QString, CustomerSnapshot> existingOf(sql::Session& s, const QList<CustomerSnapshot>& page) {
    QStringList ids;
    // A customer without an id adds an empty string, which getAll filters out.
    for (const auto& c : page) ids.push_back(c.id.value_or(QString()));
    QHash<QString, CustomerSnapshot> out;
    // The id can be dereferenced because snapshotOf sets it from the row for every customer read.
    for (const auto& c : CustomerDao::getAll(s, ids)) out.insert(*c.id, c);
    return out;
}

// In place: a first load's page is thousands of customers, none of them stored yet.
QList<CustomerSnapshot> merged(QList<CustomerSnapshot> page, const QHash<QString, CustomerSnapshot>& existing, const QSet<QString>& pending) {
    // One time for the whole page, so customers first confirmed by it share the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto& c : page) {
        const QString id = c.id.value_or(QString());
        std::optional<CustomerSnapshot> local;
        if (auto it = existing.find(id); it != existing.end()) local = *it;
        // The element is moved out and assigned back, which keeps the page in its order and at its
        // length. An id that is pending but not stored still takes the server's data, as
        // mergeFromServer needs both conditions to keep the local copy.
        c = CustomerDao::mergeFromServer(pending.contains(id), local, std::move(c), now);
    }
    return page;
}

QSet<QString> keysOf(const QHash<QString, CustomerSnapshot>& map) {
    QSet<QString> out;
    for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key());
    return out;
}

}  // namespace

// With this check no customer counts as having changes in flight, so the server's fields replace
// the stored ones on every merge and applyDeltaPage deletes each id it is told to.
CustomerDao::PendingMutationsAmong CustomerDao::nothingPending() {
    return [](sql::Session&, const QSet<QString>&) { return QSet<QString>(); };
}

// Counts only unresolved operations of the customerCreate kind; a customer whose queued operations
// are all of other kinds is not reported and takes the server's fields.
CustomerDao::PendingMutationsAmong CustomerDao::queuedCreates() {
    return [](sql::Session& s, const QSet<QString>& ids) {
        QSet<QString> out;
        const auto records = OutboundOperationDao::getByEntityIds(s, QStringList(ids.begin(), ids.end()), OutboundOperationDao::unresolvedStatuses(),
                                                                  OutboundOperationKind::customerCreate);
        for (const auto& r : records) out.insert(r.entityId);
        return out;
    };
}

// Joins the trimmed parts in the order first, last, middle and leaves out blank ones, so no double
// space appears: " Anna ", none, "Lee" gives "anna lee". toRow and fillNameLower both use it,
// which keeps new and refilled rows alike.
QString CustomerDao::nameLowerOf(const std::optional<QString>& first, const std::optional<QString>& last, const std::optional<QString>& middle) {
    QStringList parts;
    for (const auto* p : {&first, &last, &middle}) {
        const QString t = p->value_or(QString()).trimmed();
        if (!t.isEmpty()) parts.push_back(t);
    }
    return parts.join(QLatin1Char(' ')).toLower();
}

// Decides field by field who wins. Without pending changes the server's data is taken; with them,
// and a local copy, the local fields stay and only cards and groups come from the server. The
// offline mark and the local revision come from the local copy in both cases, since they are kept
// on this side.
CustomerSnapshot CustomerDao::mergeFromServer(bool pending, const std::optional<CustomerSnapshot>& local, CustomerSnapshot server, qint64 nowMs) {
    // The first known confirmation time sticks: stored at 100 and merged again at 500, it stays
    // 100. Only when neither side has a time does `nowMs` count, as for a customer seen for the
    // first time.
    qint64 confirmedAt = nowMs;
    if (local && local->serverConfirmedAtMs) confirmedAt = *local->serverConfirmedAtMs;
    else if (server.serverConfirmedAtMs) confirmedAt = *server.serverConfirmedAtMs;
    // Must come after the confirmation time is read above, because `server` is moved from here on.
    CustomerSnapshot base = std::move(server);
    if (pending && local) {
        // Taken out before `base` is overwritten with the local copy, which would otherwise
        // discard them. A list the server did not send leaves the local one in place.
        auto cards = std::move(base.cards);
        auto groups = std::move(base.groups);
        base = *local;
        if (cards) base.cards = std::move(cards);
        if (groups) base.groups = std::move(groups);
    }
    base.createdOffline = local ? local->createdOffline : false;
    base.serverConfirmedAtMs = confirmedAt;
    base.localRevision = local ? local->localRevision : 0;
    return base;
}

// The counterpart of snapshotOf for the customer's own row. Child lists leave only their has-flags
// here; their contents go through ChildRows, so a writer needs both for a complete customer.
CustomerTableData CustomerDao::toRow(const CustomerSnapshot& c) {
    // Value-initialised, so the registered shop's and channel's columns have defined contents when
    // the snapshot has neither.
    CustomerTableData r{};
    r.id = c.id.value_or(QString());
    r.serverConfirmedAtMs = c.serverConfirmedAtMs;
    r.localRevision = c.localRevision;
    r.externalId = c.externalId;
    r.companyId = c.companyId;
    r.firstName = c.firstName;
    r.lastName = c.lastName;
    r.middleName = c.middleName;
    // The name search looks here: the name parts, never a date or the word "null".
    r.searchTextLower = nameLowerOf(c.firstName, c.lastName, c.middleName);
    r.language = c.language;
    r.dateOfBirth = c.dateOfBirth;
    r.gender = c.gender;
    // Records that the list was given, even if it is empty; snapshotOf reads it back by this flag.
    r.hasPhoneNumbers = c.phoneNumbers.has_value();
    r.maritalStatus = c.maritalStatus;
    r.hasRegisteredShop = c.registeredShop.has_value();
    if (c.registeredShop) {
        r.registeredShopId = c.registeredShop->id;
        r.registeredShopName = c.registeredShop->name;
    }
    r.lastPurchaseDate = c.lastPurchaseDate;
    r.hasChannel = c.channel.has_value();
    if (c.channel) {
        r.channelId = c.channel->id;
        r.channelCompanyId = c.channel->companyId;
        r.channelName = c.channel->name;
    }
    r.smsNotification = c.smsNotification;
    r.phoneNotification = c.phoneNotification;
    r.socialNetworkNotification = c.socialNetworkNotification;
    r.purchaseAmount = c.purchaseAmount;
    r.debtAmount = c.debtAmount;
    r.emailNotification = c.emailNotification;
    r.createdAt = c.createdAt;
    r.loyaltyProgramId = c.loyaltyProgramId;
    r.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
    r.lastUpdateDate = c.lastUpdateDate;
    r.balance = c.balance;
    r.companyName = c.companyName;
    r.chatId = c.chatId;
    r.firstPurchaseDate = c.firstPurchaseDate;
    r.sourceId = c.sourceId;
    r.deletedAt = c.deletedAt;
    r.hasCards = c.cards.has_value();
    // Both columns hold the same text. fillNameLower writes the two from one parameter as well, so
    // a change to either has to be made in both places.
    r.nameLower = r.searchTextLower;
    r.createdOffline = c.createdOffline;
    return r;
}

namespace {

// A customer's child rows as written: a phone once, the first card and the first named group of
// an id.
struct ChildRows {
    QList<CustomerPhoneNumberTableData> phones;
    QList<CustomerCardTableData> cards;
    QList<CustomerGroupTableData> groups;

    // Appends to what is already collected, so one object can gather a whole page; the rows of the
    // customer just added are the tail of each list. The snapshot must have an id.
    void add(const CustomerSnapshot& c) {
        const QString& id = *c.id;
        if (c.phoneNumbers) {
            // Repeats are skipped within one customer only; two customers may share a number and
            // each gets a row.
            QSet<QString> seen;
            for (const auto& p : *c.phoneNumbers) {
                if (seen.contains(p)) continue;
                seen.insert(p);
                phones.push_back({id, p});
            }
        }
        if (c.cards) {
            for (const auto& card : keepFirstPerKey(*c.cards, [](const CustomerCardRecord& r) { return r.id; })) {
                cards.push_back({id, card.id, card.name, card.code, card.isActive});
            }
        }
        if (c.groups) {
            // Groups with an empty id are dropped before the first of each id is chosen, so they
            // never take part in that choice.
            QList<CustomerGroupRecord> named;
            for (const auto& g : *c.groups) {
                if (!g.id.isEmpty()) named.push_back(g);
            }
            for (const auto& g : keepFirstPerKey(named, [](const CustomerGroupRecord& r) { return std::optional<QString>(r.id); })) {
                groups.push_back({id, g.id, g.name, g.groupType});
            }
        }
    }
    // The customers' own rows should be in the table first, as the child rows refer to them by
    // customer_id.
    void insert(sql::Session& s) const {
        CustomerPhoneNumberTable::insertAll(s, phones, sql::InsertMode::InsertOrReplace);
        CustomerCardTable::insertAll(s, cards, sql::InsertMode::InsertOrReplace);
        CustomerGroupTable::insertAll(s, groups, sql::InsertMode::InsertOrReplace);
    }
};

// Replaces each customer as a whole. `ids` must be the ids of `snapshots`, without repeats; both
// callers see to that.
void writeSnapshots(sql::Session& s, const QStringList& ids, const QList<CustomerSnapshot>& snapshots) {
    // Old children go first. The inserts below only add or replace rows, so without this a phone
    // or card missing from the new snapshot would stay stored.
    for (const auto& chunk : splitIntoSqlChunks(ids)) deleteCustomerChildren(s, chunk);

    QList<CustomerTableData> rows;
    ChildRows children;
    for (const auto& c : snapshots) {
        rows.push_back(CustomerDao::toRow(c));
        children.add(c);
    }
    // Replacing deletes the old row and inserts another, so a stored customer can come out under a
    // different rowid; loadPage looks the rowid up again for that reason. Customers precede
    // children so that a child row finds its customer where foreign keys are enforced.
    CustomerTable::insertAll(s, rows, sql::InsertMode::InsertOrReplace);
    children.insert(s);
}

}  // namespace

namespace {

// The snapshots with an id, the first of each id; a page of distinct ids, as a load's pages are,
// as given (shared, not copied).
QList<CustomerSnapshot> firstOfEachId(const QList<CustomerSnapshot>& given, QStringList& ids) {
    // `ids` is output only: whatever the caller had in it is replaced by the ids of the returned
    // snapshots, in the same order.
    ids.clear();
    ids.reserve(given.size());
    QSet<QString> seen;
    seen.reserve(given.size());
    bool asGiven = true;
    for (const auto& c : given) {
        if (!c.id || c.id->isEmpty() || seen.contains(*c.id)) {
            // One customer without an id, or one repeated id, ends the quick pass. For a, b, a it
            // stops at the third, and the slower pass below yields a, b.
            asGiven = false;
            break;
        }
        seen.insert(*c.id);
        ids.push_back(*c.id);
    }
    // Returning `given` itself only adds a reference to Qt's implicitly shared list, so a large
    // clean page costs no copies of its customers.
    if (asGiven) return given;
    QList<CustomerSnapshot> withId;
    for (const auto& c : given) {
        if (c.id && !c.id->isEmpty()) withId.push_back(c);
    }
    QList<CustomerSnapshot> out = keepFirstPerKey(withId, [](const CustomerSnapshot& c) { return c.id; });
    // The quick pass may have left part of the ids here, so they are collected again from the
    // final list.
    ids.clear();
    for (const auto& c : out) ids.push_back(*c.id);
    return out;
}

}  // namespace

// Replaces the stored customers with the given ones as they are, without merging; callers that
// hold server data merge first. Customers without an id are dropped silently, and of repeats the
// first wins. It opens no transaction itself, so atomicity is up to the caller.
void CustomerDao::putAll(sql::Session& s, const QList<CustomerSnapshot>& given) {
    QStringList ids;
    // `ids` is filled by this call and then used both for clearing the children and for finishing
    // the batch, so it must match `snapshots`.
    const QList<CustomerSnapshot> snapshots = firstOfEachId(given, ids);
    if (snapshots.isEmpty()) return;
    // The search texts of the written customers are written once at the end rather than by the
    // triggers of each row and child row. (No savepoint around it: one open over a bulk write
    // makes every page write slow.) A failure still closes the batch with the texts of what
    // was written, should the caller keep it.
    const bool batched = sql::customer_index::beginBatch(s);
    try {
        writeSnapshots(s, ids, snapshots);
    } catch (...) {
        if (batched) {
            try {
                // A second failure here is swallowed so that the caller receives the first one,
                // which tells why the write failed.
                sql::customer_index::finishBatch(s, ids);
            } catch (...) {
            }
        }
        throw;
    }
    // Runs after all rows and children are in, since the search texts are made from both. It is
    // skipped when beginBatch returned false.
    if (batched) sql::customer_index::finishBatch(s, ids);
}

namespace {

// Child rows grouped by customer id. A customer with no rows of a kind has no entry, and looking
// it up with value() gives an empty list.
struct CustomerChildren {
    QHash<QString, QList<QString>> phones;
    QHash<QString, QList<CustomerCardRecord>> cards;
    QHash<QString, QList<CustomerGroupRecord>> groups;
};

// The three child tables' rows WHERE `condition`, in stored order.
void readCustomerChildren(sql::Session& s, const std::string& condition, const std::function<void(sql::Statement&)>& bind,
                          CustomerChildren& into) {
    // The condition goes into all three statements, so it may name only columns the three tables
    // share, such as customer_id. Ordering by rowid returns each list in the order it was
    // inserted.
    const std::string where = " WHERE " + condition + " ORDER BY rowid";
    {
        auto stmt = s.prepare(CustomerPhoneNumberTable::selectSql() + where);
        // `bind` is called afresh for each of the three statements, so it must bind the same
        // parameters every time and not use them up.
        bind(*stmt);
        while (stmt->step()) {
            auto row = CustomerPhoneNumberTable::read(*stmt);
            into.phones[row.customerId].push_back(row.phoneNumber);
        }
    }
    {
        auto stmt = s.prepare(CustomerCardTable::selectSql() + where);
        bind(*stmt);
        while (stmt->step()) {
            auto row = CustomerCardTable::read(*stmt);
            into.cards[row.customerId].push_back({row.cardId, row.name, row.code, row.isActive});
        }
    }
    {
        auto stmt = s.prepare(CustomerGroupTable::selectSql() + where);
        bind(*stmt);
        while (stmt->step()) {
            auto row = CustomerGroupTable::read(*stmt);
            into.groups[row.customerId].push_back({row.groupId, row.name, row.groupType});
        }
    }
}

QList<CustomerSnapshot> snapshotsOf(const QList<CustomerTableData>& rows, const CustomerChildren& children) {
    QList<CustomerSnapshot> out;
    out.reserve(rows.size());
    // Gives one snapshot per row in the order of the rows, so a sorted query stays sorted. Whether
    // a missing child list becomes an empty or an absent one is left to snapshotOf.
    for (const auto& r : rows) out.push_back(snapshotOf(r, children.phones.value(r.id), children.cards.value(r.id), children.groups.value(r.id)));
    return out;
}

}  // namespace

// Adds the child rows to customer rows already read. Callers read the rows in the same
// transaction, so that no write falls between a customer and its children.
QList<CustomerSnapshot> CustomerDao::hydrate(sql::Session& s, const QList<CustomerTableData>& rows) {
    if (rows.isEmpty()) return {};
    QStringList ids;
    for (const auto& r : rows) ids.push_back(r.id);
    CustomerChildren children;
    // The ids must be distinct across chunks: the results of every chunk are appended to the same
    // lists, and an id in two chunks would get its phones, cards and groups twice.
    for (const auto& chunk : splitIntoSqlChunks(distinctNonEmpty(ids))) {
        readCustomerChildren(
            s, sqlInList("customer_id", chunk.size()), [&](sql::Statement& stmt) { bindEach(stmt, chunk); }, children);
    }
    return snapshotsOf(rows, children);
}

// `bind` runs four times, once for the customers and once per child table, always against the
// placeholders of `where`. `order` is appended directly, so it has to begin with a space and must
// hold no placeholders, since the child queries leave it out.
QList<CustomerSnapshot> CustomerDao::selectHydrated(sql::Session& s, const std::string& where, const std::string& order,
                                                    const std::function<void(sql::Statement&)>& bind) {
    // One transaction for all four queries: the child queries evaluate `where` again and must see
    // the same customers as the first.
    return s.transaction([&](sql::Session& tx) {
        QList<CustomerTableData> rows;
        {
            auto stmt = tx.prepare(CustomerTable::selectSql() + " WHERE " + where + order);
            bind(*stmt);
            while (stmt->step()) rows.push_back(CustomerTable::read(*stmt));
        }
        if (rows.isEmpty()) return QList<CustomerSnapshot>{};
        CustomerChildren children;
        // A subselect in place of an id list means the number of matches is not bounded by the
        // parameter limit and needs no chunks.
        readCustomerChildren(tx, "\"customer_id\" IN (SELECT \"id\" FROM \"customers\" WHERE " + where + ")", bind, children);
        return snapshotsOf(rows, children);
    });
}

std::optional<CustomerSnapshot> CustomerDao::find(sql::Session& s, const QString& id) {
    return s.transaction([&](sql::Session& tx) -> std::optional<CustomerSnapshot> {
        const auto rows = selectCustomerRows(tx, "WHERE \"id\" = ?", {id});
        if (rows.isEmpty()) return std::nullopt;
        // front() is valid because hydrate returns exactly one snapshot per row and the empty case
        // has returned already.
        return hydrate(tx, rows).front();
    });
}

// Ids that are not stored are simply missing from the result, and the order given is not promised
// within a chunk; callers that need a pairing look customers up by id, as existingOf does.
QList<CustomerSnapshot> CustomerDao::getAll(sql::Session& s, const QStringList& given) {
    const QStringList ids = distinctNonEmpty(given);
    if (ids.isEmpty()) return {};
    return s.transaction([&](sql::Session& tx) {
        QList<CustomerTableData> rows;
        for (const auto& chunk : splitIntoSqlChunks(ids)) rows += selectCustomerRows(tx, "WHERE " + sqlInList("id", chunk.size()), chunk);
        return hydrate(tx, rows);
    });
}

// Unknown ids are ignored. Works inside a caller's transaction too, as clearExcept and
// applyDeltaPage use it.
void CustomerDao::deleteByIds(sql::Session& s, const QStringList& given) {
    const QStringList ids = distinctNonEmpty(given);
    if (ids.isEmpty()) return;
    s.transaction([&](sql::Session& tx) {
        for (const auto& chunk : splitIntoSqlChunks(ids)) {
            // Children go before their customer, so no child row is left pointing to a customer
            // that is gone.
            deleteCustomerChildren(tx, chunk);
            auto stmt = tx.prepare("DELETE FROM \"customers\" WHERE " + sqlInList("id", chunk.size()));
            bindEach(*stmt, chunk);
            stmt->run();
        }
        tx.noteWrite(CustomerTable::kName, true);
    });
}

void CustomerDao::clear(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        // The search index goes first, so that the tables empty without a trigger a row, and
        // comes back empty.
        const bool indexed = sql::customer_index::ready(tx);
        // Dropped and rebuilt only if it was ready beforehand: during a load, when it is
        // suspended, clearing the tables does not bring it back.
        if (indexed) sql::customer_index::drop(tx);
        CustomerPhoneNumberTable::deleteAll(tx);
        CustomerCardTable::deleteAll(tx);
        CustomerGroupTable::deleteAll(tx);
        CustomerTable::deleteAll(tx);
        if (indexed) sql::customer_index::ensure(tx);
    });
}

void CustomerDao::clearExcept(sql::Session& s, const QSet<QString>& keep) {
    // With nothing to keep, the whole-table deletes of clear replace the reading and matching of
    // every id.
    if (keep.isEmpty()) return clear(s);
    s.transaction([&](sql::Session& tx) {
        // The ids are collected to the end before anything is deleted, so the select does not walk
        // a table that is changing under it.
        QStringList doomed;
        auto stmt = tx.prepare("SELECT \"id\" FROM \"customers\"");
        while (stmt->step()) {
            const QString id = stmt->text(0);
            if (!keep.contains(id)) doomed.push_back(id);
        }
        deleteByIds(tx, doomed);
    });
}

// Matches stored numbers with GLOB, where * stands for any run of characters: "*1234" finds
// numbers that end in 1234. Patterns outside the rule below are dropped without an error, and if
// none is left the result is empty.
QList<CustomerSnapshot> CustomerDao::searchByPhonePatterns(sql::Session& s, const QStringList& given) {
    // Patterns come from phone digits; anything else could widen the match or the wildcard set.
    QStringList patterns;
    for (const auto& p : distinctNonEmpty(given)) {
        bool digit = false, clean = true;
        for (QChar ch : p) {
            if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digit = true;
            else if (ch != QLatin1Char('*')) clean = false;
        }
        // Needs at least one digit and nothing but digits and stars. "*555*" passes; "*" alone
        // would match every number and fails, as do "55?" and "+7*".
        if (digit && clean) patterns.push_back(p);
    }
    if (patterns.isEmpty()) return {};
    return s.transaction([&](sql::Session& tx) {
        QStringList ids;
        // A customer can match in more than one chunk. DISTINCT works only within one statement,
        // and getAll removes the repeats across them.
        for (const auto& chunk : splitIntoSqlChunks(patterns)) {
            std::string text = "select distinct customer_id from customer_phone_numbers where ";
            for (qsizetype i = 0; i < chunk.size(); ++i) text += i ? " or phone_number glob ?" : "phone_number glob ?";
            auto stmt = tx.prepare(text);
            bindEach(*stmt, chunk);
            while (stmt->step()) ids.push_back(stmt->text(0));
        }
        return getAll(tx, ids);
    });
}

// Finds customers by whole numbers, exactly as stored; searchByPhonePatterns is the one for
// partial matches.
QList<CustomerSnapshot> CustomerDao::searchByPhoneNumber(sql::Session& s, const QStringList& given) {
    QStringList phones;
    for (const auto& p : given) {
        if (!phones.contains(p)) phones.push_back(p);
    }
    if (phones.isEmpty()) return {};
    return s.transaction([&](sql::Session& tx) {
        QList<CustomerTableData> rows;
        for (const auto& chunk : splitIntoSqlChunks(phones)) {
            rows += selectCustomerRows(tx, "WHERE \"id\" IN (SELECT \"customer_id\" FROM \"customer_phone_numbers\" WHERE " + sqlInList("phone_number", chunk.size()) + ")",
                                       chunk);
        }
        // One customer with two of the numbers appears once within a chunk thanks to the IN, but
        // again if the numbers fell into different chunks, so the rows are made unique before
        // hydration.
        rows = keepFirstPerKey(rows, [](const CustomerTableData& r) { return std::optional<QString>(r.id); });
        return hydrate(tx, rows);
    });
}

// Recomputes the lowered name in stored rows. Running it again changes nothing, because the update
// passes over rows that already match.
void CustomerDao::fillNameLower(sql::Session& s) {
    s.transaction([](sql::Session& tx) {
        // All names are read into memory first, so that the updates do not alter the table while
        // the select is still walking it.
        QList<std::pair<QString, QString>> names;
        {
            auto stmt = tx.prepare("SELECT \"id\", \"first_name\", \"last_name\", \"middle_name\" FROM \"customers\"");
            const auto opt = [&](int i) { return stmt->isNull(i) ? std::nullopt : std::optional<QString>(stmt->text(i)); };
            while (stmt->step()) names.push_back({stmt->text(0), nameLowerOf(opt(1), opt(2), opt(3))});
        }
        // The search copy is rebuilt with it: older rows held the first name and a date there.
        // Only rows that change: a written name also writes the customer's search texts again.
        auto stmt = tx.prepare("UPDATE \"customers\" SET \"name_lower\" = ?1, \"search_text_lower\" = ?1 WHERE \"id\" = ?2 AND (\"name_lower\" IS NOT ?1 OR "
                               "\"search_text_lower\" IS NOT ?1)");
        for (const auto& [id, lower] : names) {
            // The first value fills ?1 in both columns and both comparisons. IS NOT treats NULL as
            // a value, so rows whose column was never filled are updated as well.
            stmt->bindAll(lower, id);
            stmt->run();
            // A statement has to be reset before it can be bound and run for the next customer.
            stmt->reset();
        }
        tx.noteWrite(CustomerTable::kName);
    });
}

// Marks customers that have a customerCreate operation, whatever that operation's status. It only
// ever sets the mark, so customers already marked keep it and a repeated run has no effect.
void CustomerDao::fillCreatedOffline(sql::Session& s) {
    s.execute("UPDATE \"customers\" SET \"created_offline\" = 1 WHERE \"created_offline\" = 0 AND \"id\" IN (SELECT \"entity_id\" FROM "
              "\"outbound_operations\" WHERE \"kind\" = ?)",
              QStringLiteral("customerCreate"));
    s.noteWrite(CustomerTable::kName);
}

// ---- asynchronous forms ----

QCoro::Task<void> CustomerDao::put(CustomerSnapshot snapshot) {
    // Goes through putAll, so a snapshot without an id writes nothing and the stored customer is
    // replaced without a merge. A failure reaches the awaiting caller, unlike in importAll.
    return db_.transaction([snapshot = std::move(snapshot)](sql::Session& s) { putAll(s, {snapshot}); });
}

// Writes all snapshots in one transaction: after a failure none of them is stored, the error is
// logged and the result is false. An empty list succeeds without a trip to the database.
QCoro::Task<bool> CustomerDao::importAll(QList<CustomerSnapshot> snapshots) {
    if (snapshots.isEmpty()) co_return true;
    auto body = [snapshots = std::move(snapshots)](sql::Session& s) { putAll(s, snapshots); };
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(QStringLiteral("import customer error"), LogError(failure));
    co_return false;
}

namespace {

// Triggers that write a customer's search texts and counts as its rows change: a first load
// writes without them and builds the index at its end.
bool customersIndexedRowByRow(sql::Session& s) {
    const auto v = s.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", QString::fromLatin1(CustomerTable::kName));
    // An unreadable answer counts as "indexed", which sends the page down the ordinary merge path,
    // the one that does not depend on the triggers being absent.
    return !v || !std::holds_alternative<qint64>(*v) || std::get<qint64>(*v) != 0;
}

// The tables whose writes make the collected search texts stale. LoadTexts compares write stamps
// over this same set, so the set must name each table the texts are made from.
const QSet<QString>& customerTables() {
    static const QSet<QString> tables{QString::fromLatin1(CustomerTable::kName), QString::fromLatin1(CustomerPhoneNumberTable::kName),
                                      QString::fromLatin1(CustomerCardTable::kName), QString::fromLatin1(CustomerGroupTable::kName)};
    return tables;
}

}  // namespace

// A page's rows as a first load inserts them, the customers' in the page's order and their child
// rows (a customer's ending at its `childEnds`), with each customer's search texts and counts.
struct CustomerLoadRows {
    // `customers`, `childEnds`, `texts` and `days` run parallel, one entry per snapshot of the
    // page; loadPage uses one index for them all.
    QList<CustomerTableData> customers;
    QList<CustomerPhoneNumberTableData> phones;
    QList<CustomerCardTableData> cards;
    QList<CustomerGroupTableData> groups;
    // Running totals of phones, cards and groups after each customer. If the first has 2 phones
    // and 1 card and the second 1 phone and 3 groups, the entries are {2, 1, 0} and {3, 1, 3}; the
    // second customer's phones are then rows 2 up to 3.
    std::vector<std::array<qsizetype, 3>> childEnds;
    std::vector<sql::customer_index::TextRow> texts;
    std::vector<std::optional<sql::customer_index::DayRow>> days;
    bool daysExact = true;
};

namespace {

// A customer's search texts and counts from its row and the child rows written with it (those
// from `phonesFrom` and `cardsFrom` on).
std::pair<sql::customer_index::TextRow, std::optional<sql::customer_index::DayRow>> loadTextsOf(const CustomerTableData& row, const ChildRows& children,
                                                                                                qsizetype phonesFrom, qsizetype cardsFrom, bool& exact) {
    QStringList phones;
    // `children` may hold a whole page, so the call has to come right after this customer's rows
    // are added, while they are still the tail of the lists.
    for (qsizetype i = phonesFrom; i < children.phones.size(); ++i) phones.push_back(children.phones[i].phoneNumber);
    QList<std::pair<std::optional<QString>, std::optional<QString>>> cards;
    for (qsizetype i = cardsFrom; i < children.cards.size(); ++i) cards.push_back({children.cards[i].cardId, children.cards[i].code});
    // The rowid is not known before the insert, so 0 stands in until LoadTexts::add puts in the
    // real one.
    return {sql::customer_index::textRowOf(0, row.nameLower, row.externalId, row.companyId, row.deletedAt, std::move(phones), std::move(cards)),
            sql::customer_index::dayRowOf(row.companyId, row.deletedAt, row.dateOfBirth, row.lastPurchaseDate, exact)};
}

}  // namespace

// Does the work of a page that needs no database: removing repeats, building rows and search
// texts. It needs no session, so the database thread can be left with little more than the
// inserts.
CustomerLoadPage CustomerLoadPage::prepare(QList<CustomerSnapshot> page) {
    CustomerLoadPage out;
    // The size before repeats and customers without an id are removed, so it can exceed the number
    // of snapshots.
    out.given = page.size();
    QStringList ids;
    out.snapshots = firstOfEachId(page, ids);
    page = {};  // the snapshots below are then changed in place, not copied
    auto rows = std::make_shared<CustomerLoadRows>();
    rows->customers.reserve(out.snapshots.size());
    rows->childEnds.reserve(std::size_t(out.snapshots.size()));
    rows->texts.reserve(std::size_t(out.snapshots.size()));
    rows->days.reserve(std::size_t(out.snapshots.size()));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ChildRows children;
    for (auto& c : out.snapshots) {
        // Prepared as though no customer were stored yet. For one that is, loadPage merges again
        // with the stored copy and makes its row and texts anew.
        c = CustomerDao::mergeFromServer(false, std::nullopt, std::move(c), now);
        rows->customers.push_back(CustomerDao::toRow(c));
        // Noted before add, so that what lies beyond these positions belongs to this customer
        // alone.
        const qsizetype phonesFrom = children.phones.size(), cardsFrom = children.cards.size();
        children.add(c);
        auto [text, day] = loadTextsOf(rows->customers.back(), children, phonesFrom, cardsFrom, rows->daysExact);
        rows->texts.push_back(std::move(text));
        rows->days.push_back(std::move(day));
        // Taken after add, as the entries mark where a customer's rows end, in the order phones,
        // cards, groups that childRowsOf is indexed by.
        rows->childEnds.push_back({children.phones.size(), children.cards.size(), children.groups.size()});
    }
    rows->phones = std::move(children.phones);
    rows->cards = std::move(children.cards);
    rows->groups = std::move(children.groups);
    out.rows = std::move(rows);
    return out;
}

// The search texts and counts of the customers a first load wrote, worked out as their rows went
// in, while no other write touched the customer tables (their write stamp as the last page left
// it); the index is then built from them and reads only the rows stored before the load.
struct CustomerDao::LoadTexts {
    sql::customer_index::Written written;
    // Strictly ascending, which the binary search in drop depends on, and parallel to
    // written.texts. An entry is never removed from the middle, so positions stay valid.
    std::vector<qint64> rowids;  // of written.texts, as the load wrote them
    quint64 stamp = 0;
    // Once false it stays false for the rest of the load. Giving up the texts does not stop the
    // load; the index is then built without them.
    bool usable = true;

    // Frees the texts as well, as they can be large and will not be used again.
    void forget() {
        usable = false;
        written = {};
        rowids.clear();
    }
    // Any write to the customer tables other than the load's own moves the stamp away from the one
    // noted, which means the texts may no longer describe what is stored.
    bool heldBy(sql::Session& s) const { return usable && s.writeStamp(customerTables()) == stamp; }
    // A customer written under `rowid`, past every rowid before it.
    void add(qint64 rowid, sql::customer_index::TextRow text, std::optional<sql::customer_index::DayRow> day) {
        if (!usable) return;
        // With firstRowid 101, the rows 101 and 102 are accepted; another 102, or a row 40 in a
        // reused place, would break the order, so everything is given up. A 0 from rowidOf,
        // meaning not found, ends here too.
        if (rowid < written.firstRowid || (!rowids.empty() && rowid <= rowids.back())) return forget();
        rowids.push_back(rowid);
        text.rowid = rowid;
        written.texts.push_back(std::move(text));
        written.days.push_back(std::move(day));
    }
    // The customer of `rowid` is written over, under a rowid of its own.
    void drop(qint64 rowid) {
        // Rows below firstRowid were stored before the load and have no text here, so there is
        // nothing to take back.
        if (!usable || rowid < written.firstRowid) return;
        const auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
        // A rowid from the load's range without a text means a row got in that was not noted, so
        // the collection can't be relied on as complete.
        if (it == rowids.end() || *it != rowid) return forget();
        // Marked with rowid 0 rather than erased, which would shift every later position out of
        // step with `rowids`.
        written.texts[std::size_t(it - rowids.begin())].rowid = 0;
    }
};

namespace {

qint64 rowidOf(sql::Session& s, const QString& id) {
    const auto v = s.scalar("SELECT rowid FROM " + sql::quoteIdent(CustomerTable::kName) + " WHERE \"id\" = ?", id);
    // 0 means not stored; LoadTexts::add rejects it because firstRowid starts at 1 or above.
    return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : 0;
}

// The child rows of the customers `keep` marks, in their order.
template <class Row>
QList<Row> childRowsOf(const QList<Row>& rows, const std::vector<std::array<qsizetype, 3>>& ends, const std::vector<bool>& keep, std::size_t table) {
    QList<Row> out;
    // `from` advances past skipped customers as well. With ends 2, 3, 5 and the middle customer
    // not kept, rows 0, 1, 3 and 4 are returned.
    qsizetype from = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (keep[i]) out.append(rows.mid(from, ends[i][table] - from));
        from = ends[i][table];
    }
    return out;
}

// A first load's page, merged as any page: a customer the store does not hold goes in with one
// insert and its children without the deletes that clear a stored customer's (the insert itself
// tells, by the id's key, whether it is stored); one it holds, from before the load or an earlier
// page, is merged with what is stored and written over, at its place in the page.
void loadPage(sql::Session& s, CustomerLoadPage& page, const CustomerDao::PendingMutationsAmong& pendingAmong, CustomerDao::LoadTexts& texts) {
    // Static, so the text is put together once rather than for each page. DO NOTHING turns an id
    // already stored into zero changed rows instead of an error, which the loop below reads as
    // "merge this one".
    static const std::string insertNew = "INSERT INTO " + sql::quoteIdent(CustomerTable::kName) + " (" + CustomerTable::columnList() + ") VALUES (" +
                                         sqlPlaceholders(CustomerTable::columnCount()) + ") ON CONFLICT (\"id\") DO NOTHING";
    if (page.snapshots.isEmpty()) return;
    CustomerLoadRows& rows = *page.rows;
    // One inexact page marks the whole load's day counts as inexact; a later exact page does not
    // undo that.
    if (!rows.daysExact) texts.written.daysExact = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Remembers per customer whether the plain insert took it, which later decides whose prepared
    // child rows are written.
    std::vector<bool> inserted(std::size_t(page.snapshots.size()), true);
    bool allInserted = true;
    auto insert = s.prepare(insertNew);
    for (qsizetype i = 0; i < page.snapshots.size(); ++i) {
        const auto at = std::size_t(i);
        CustomerTable::bindRow(*insert, rows.customers[i]);
        const bool isNew = insert->run() > 0;
        // Comes before the branch, so the statement is ready for the next customer and not left
        // open while a stored one is read and rewritten.
        insert->reset();
        if (isNew) {
            // The last insert rowid is read right after a successful insert and before any other
            // insert on the connection. After a conflict it would still be that of an earlier row.
            texts.add(sqlite3_last_insert_rowid(s.handle()), std::move(rows.texts[at]), std::move(rows.days[at]));
            continue;
        }
        inserted[at] = false;
        allInserted = false;
        const QString& id = *page.snapshots[i].id;
        // Has to come before writeSnapshots, which replaces the row: afterwards the old rowid can
        // no longer be found by id.
        texts.drop(rowidOf(s, id));
        // The ids within a page are distinct, so a conflict is with a customer whose children are
        // already stored, never with one from this page whose children are still waiting for the
        // end of the loop.
        const auto stored = CustomerDao::find(s, id);
        const bool pending = stored && pendingAmong(s, {id}).contains(id);
        const CustomerSnapshot merged = CustomerDao::mergeFromServer(pending, stored, page.snapshots[i], now);
        writeSnapshots(s, {id}, {merged});
        if (!texts.usable) continue;
        // The texts prepared with the page describe the server's data. After a merge the local
        // fields may have won, so they are worked out again from the merged customer, starting at
        // 0 in a list of its own.
        ChildRows children;
        children.add(merged);
        bool exact = true;
        auto [text, day] = loadTextsOf(CustomerDao::toRow(merged), children, 0, 0, exact);
        if (!exact) texts.written.daysExact = false;
        // Looked up by id rather than taken from the last insert, since writeSnapshots inserts
        // child rows after the customer and those move the last rowid on.
        texts.add(rowidOf(s, id), std::move(text), std::move(day));
    }
    s.noteWrite(CustomerTable::kName);
    // When nothing was merged, the prepared child rows go in as they are, with no copy made.
    if (allInserted) {
        CustomerPhoneNumberTable::insertAll(s, rows.phones, sql::InsertMode::InsertOrReplace);
        CustomerCardTable::insertAll(s, rows.cards, sql::InsertMode::InsertOrReplace);
        CustomerGroupTable::insertAll(s, rows.groups, sql::InsertMode::InsertOrReplace);
        return;
    }
    // Customers merged above already have their children from writeSnapshots. Inserting the
    // prepared ones too could bring back phones the merge had left out in favour of the local
    // ones.
    CustomerPhoneNumberTable::insertAll(s, childRowsOf(rows.phones, rows.childEnds, inserted, 0), sql::InsertMode::InsertOrReplace);
    CustomerCardTable::insertAll(s, childRowsOf(rows.cards, rows.childEnds, inserted, 1), sql::InsertMode::InsertOrReplace);
    CustomerGroupTable::insertAll(s, childRowsOf(rows.groups, rows.childEnds, inserted, 2), sql::InsertMode::InsertOrReplace);
}

// Whether a load is writing: its texts kept, the triggers gone.
bool inLoad(sql::Session& s, const std::shared_ptr<CustomerDao::LoadTexts>& load) { return load && !customersIndexedRowByRow(s); }

// The pages of a first load, written while its indexes are suspended.
void loadPages(sql::Session& s, QList<CustomerLoadPage>& pages, const CustomerDao::PendingMutationsAmong& pendingAmong, CustomerDao::LoadTexts& load) {
    // A load's page writes children only of customers it writes, and clears a stored customer's
    // children itself before writing it over: the check of each child row's customer is left
    // out meanwhile.
    const sql::LoweredPragma unchecked(s, "foreign_keys", 0);
    // Something else wrote to the customer tables since the last page, so the texts are given up,
    // but the pages themselves are still written.
    if (!load.heldBy(s)) load.forget();
    try {
        s.transaction([&](sql::Session& tx) {
            for (auto& page : pages) loadPage(tx, page, pendingAmong, load);
        });
    } catch (...) {
        // The rollback takes back the rows, so texts collected for them would point to customers
        // that are not there.
        load.forget();
        throw;
    }
    // Taken after the commit so that it includes this call's own writes; the next page compares
    // against it.
    load.stamp = s.writeStamp(customerTables());
}

// All pages succeed or fail together, and they go one after the other: a customer repeated in a
// later page is merged with what the earlier page stored.
void mergePages(sql::Session& s, QList<QList<CustomerSnapshot>> pages, const CustomerDao::PendingMutationsAmong& pendingAmong) {
    s.transaction([&](sql::Session& tx) {
        for (auto& page : pages) {
            const auto existing = existingOf(tx, page);
            // Only stored customers are asked about, since a customer without a local copy has
            // nothing to keep. On a page of new customers the question is skipped altogether.
            const QSet<QString> pending = existing.isEmpty() ? QSet<QString>() : pendingAmong(tx, keysOf(existing));
            // The exchange hands over the only reference to the page, so merged can change it in
            // place instead of copying it.
            CustomerDao::putAll(tx, merged(std::exchange(page, {}), existing, pending));
        }
    });
}

// A page write on the database thread: false after a failure (logged).
QCoro::Task<bool> writeLogged(TovixSqliteDatabase& db, std::function<void(sql::Session&)> body) {
    std::exception_ptr failure;
    try {
        // Uses run and leaves the transaction to the body. SQLite ignores a change of foreign_keys
        // inside an open transaction, so loadPages must lower it before it begins its own.
        auto writing = db.run(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    Log::e(QStringLiteral("add customer error"), LogError(failure));
    co_return false;
}

}  // namespace

QCoro::Task<bool> CustomerDao::addBulk(QList<CustomerSnapshot> page) {
    // load_ is taken when the call is made, but whether the load is on is checked when the body
    // runs, in order with the other database work. The shared pointer keeps the texts alive even
    // if load_ has been let go by then.
    auto body = [page = std::move(page), pendingAmong = pendingMutationsAmong, load = load_](sql::Session& s) mutable {
        if (inLoad(s, load)) {
            QList<CustomerLoadPage> pages;
            pages.push_back(CustomerLoadPage::prepare(std::move(page)));
            loadPages(s, pages, pendingAmong, *load);
            return;
        }
        QList<QList<CustomerSnapshot>> pages;
        pages.push_back(std::move(page));
        mergePages(s, std::move(pages), pendingAmong);
    };
    return writeLogged(db_, std::move(body));
}

// Like addBulk for pages prepared beforehand, all written in one transaction. `onLogCopy` is
// wrapped to be called on the application thread, as the body runs on the database's.
QCoro::Task<bool> CustomerDao::addLoadPages(QList<CustomerLoadPage> pages, std::function<void()> onLogCopy) {
    auto body = [pages = std::move(pages), pendingAmong = pendingMutationsAmong, load = load_,
                 onLogCopy = sql::onApplicationThread(std::move(onLogCopy))](sql::Session& s) mutable {
        s.noticingLogCopies(onLogCopy, [&] {
            if (inLoad(s, load)) {
                loadPages(s, pages, pendingAmong, *load);
            } else {
                QList<QList<CustomerSnapshot>> plain;
                // Outside a load the prepared rows are of no use, as they assume customers that
                // are not stored; only the snapshots go on to the ordinary merge.
                for (auto& page : pages) plain.push_back(std::exchange(page.snapshots, {}));
                mergePages(s, std::move(plain), pendingAmong);
            }
        });
        // A write's customers are tens of thousands of allocations, freed meanwhile.
        async::releaseInPool(std::move(pages));
    };
    return writeLogged(db_, std::move(body));
}

namespace {

std::vector<const sql::IndexInfo*> loadIndexes() {
    // Suspending and restoring both take their indexes from here, so what is dropped is what is
    // created again.
    return secondaryIndexesOf({CustomerTable::kName, CustomerPhoneNumberTable::kName, CustomerCardTable::kName, CustomerGroupTable::kName});
}

}  // namespace

QCoro::Task<void> CustomerDao::suspendIndexesForLoad() {
    // Filled in by the body, but stored in load_ only after the drops have succeeded; if they
    // fail, later pages do not take this for a running load.
    auto load = std::make_shared<LoadTexts>();
    auto suspending = db_.run([load](sql::Session& s) {
        // Both drops in one transaction, so the tables are not left with only part of their
        // indexes gone.
        s.transaction([](sql::Session& tx) {
            dropIndexes(tx, loadIndexes());
            CustomerListDao::dropListIndex(tx);
        });
        const auto last = s.scalar("SELECT coalesce(max(rowid), 0) FROM " + sql::quoteIdent(CustomerTable::kName));
        // With a highest rowid of 250 the load's own rows begin at 251; for an empty table they
        // begin at 1. Rows below this are the ones the load did not write, and the index reads
        // them from the tables.
        if (last && std::holds_alternative<qint64>(*last)) load->written.firstRowid = std::get<qint64>(*last) + 1;
        else load->forget();
        // Noted after the drops, as the starting point the first page is compared with.
        load->stamp = s.writeStamp(customerTables());
    });
    co_await std::move(suspending);
    load_ = std::move(load);
}

QCoro::Task<void> CustomerDao::restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts) {
    // The tables' indexes, the list's index with the search texts, and the commit.
    const int total = int(loadIndexes().size()) + 2;
    // load_ is emptied when the call is made, so pages requested from here on take the ordinary
    // path, even if the building fails.
    auto building = db_.transaction([load = std::exchange(load_, nullptr), total, report = sql::onApplicationThread(onParts)](sql::Session& s) {
        sql::BuildParts parts(total, report);
        createIndexes(s, loadIndexes(), &parts);
        // The collected texts are passed on only if nothing else has written to the customer
        // tables since the last page; otherwise the index gets null in their place.
        CustomerListDao::ensureListIndex(s, load && load->heldBy(s) ? &load->written : nullptr);
        parts.done();
    });
    co_await std::move(building);
    // Reported only after the await, which returns once the transaction has committed, so the full
    // count is not shown before the indexes are stored. With 5 table indexes the total is 7.
    if (onParts) onParts(total, total);
}

// Applies a page of changes and removals in one transaction and returns the ids chosen for
// deletion, leaving out removals held back by pending changes. After a failure nothing is changed,
// the error is logged and the result is nullopt, which differs from an empty set.
QCoro::Task<std::optional<QSet<QString>>> CustomerDao::applyDeltaPage(QList<CustomerSnapshot> page, QStringList removedIds) {
    auto body = [page = std::move(page), removedIds = std::move(removedIds), pendingAmong = pendingMutationsAmong](sql::Session& s) {
        const QStringList removedList = distinctNonEmpty(removedIds);
        const QSet<QString> removed(removedList.begin(), removedList.end());
        const auto existing = existingOf(s, page);
        // Asks once for both uses: stored customers whose local fields must survive the merge, and
        // removals that have to wait.
        const QSet<QString> asked = keysOf(existing) | removed;
        const QSet<QString> pending = asked.isEmpty() ? QSet<QString>() : pendingAmong(s, asked);
        const QSet<QString> toDelete = removed - pending;
        // Deleting comes before writing, so an id both removed and in the page ends up stored.
        // `existing` was read before either, so such a customer still keeps its local revision and
        // offline mark.
        deleteByIds(s, QStringList(toDelete.begin(), toDelete.end()));
        putAll(s, merged(page, existing, pending));
        return toDelete;
    };
    std::optional<QSet<QString>> result;
    try {
        auto writing = db_.transaction(std::move(body));
        result = co_await std::move(writing);
    } catch (...) {
        Log::e(QStringLiteral("apply customer page error"), LogError(std::current_exception()));
    }
    co_return result;
}

// Returns the number of rows changed, 0 if no customer has the id. No external id writes NULL.
// Other fields stay untouched, and the merge and the local revision are not involved.
QCoro::Task<int> CustomerDao::putExternalId(QString id, std::optional<QString> externalId) {
    return db_.run([id = std::move(id), externalId = std::move(externalId)](sql::Session& s) {
        const int changed = s.execute("UPDATE \"customers\" SET \"external_id\" = ? WHERE \"id\" = ?", externalId, id);
        s.noteWrite(CustomerTable::kName);
        return changed;
    });
}

// Logs a failure and returns nullopt, so a caller can't tell it from a customer that is not
// stored; the asynchronous find passes the failure on instead.
QCoro::Task<std::optional<CustomerSnapshot>> CustomerDao::get(std::optional<QString> id) {
    if (!id || id->isEmpty()) co_return std::nullopt;
    auto body = [id = *id](sql::Session& s) { return find(s, id); };
    std::optional<CustomerSnapshot> result;
    try {
        auto reading = db_.run(std::move(body));
        result = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("get customer error"), LogError(std::current_exception()));
    }
    co_return result;
}

QCoro::Task<std::optional<CustomerSnapshot>> CustomerDao::find(QString id) {
    return db_.run([id = std::move(id)](sql::Session& s) { return find(s, id); });
}
QCoro::Task<QList<CustomerSnapshot>> CustomerDao::getAll(QStringList ids) {
    return db_.run([ids = std::move(ids)](sql::Session& s) { return getAll(s, ids); });
}
QSet<QString> CustomerDao::getIds(sql::Session& s) {
    QSet<QString> out;
    auto stmt = s.prepare("SELECT \"id\" FROM \"customers\"");
    while (stmt->step()) out.insert(stmt->text(0));
    return out;
}
QCoro::Task<QSet<QString>> CustomerDao::getIds() {
    return db_.run([](sql::Session& s) { return getIds(s); });
}
QCoro::Task<qint64> CustomerDao::count() {
    return db_.run([](sql::Session& s) {
        const auto v = s.scalar("SELECT COUNT(*) FROM \"customers\"");
        // A count that can't be read as an integer becomes 0.
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(0);
    });
}
QCoro::Task<QStringList> CustomerDao::getCreatedOfflineIds(QString companyId) {
    auto body = [companyId = std::move(companyId)](sql::Session& s) {
        QStringList out;
        // A deletion time of NULL or 0 both mean not deleted; fullTextSearch uses the same rule.
        auto stmt = s.prepare("SELECT \"id\" FROM \"customers\" WHERE \"created_offline\" = 1 AND \"company_id\" = ? AND "
                              "(\"deleted_at\" IS NULL OR \"deleted_at\" = 0)");
        stmt->bindAll(companyId);
        while (stmt->step()) out.push_back(stmt->text(0));
        return out;
    };
    QStringList result;
    try {
        auto reading = db_.run(std::move(body));
        result = co_await std::move(reading);
    } catch (...) {
        // The failure ends here and the caller gets an empty list, the same as when there are no
        // such customers.
        Log::e(QStringLiteral("get offline customer ids error"), LogError(std::current_exception()));
    }
    co_return result;
}
QCoro::Task<void> CustomerDao::deleteByIds(QStringList ids) {
    // run is enough without a transaction around it, because the session form opens its own.
    return db_.run([ids = std::move(ids)](sql::Session& s) { deleteByIds(s, ids); });
}
QCoro::Task<void> CustomerDao::deleteById(QString id) {
    return db_.run([id = std::move(id)](sql::Session& s) { deleteByIds(s, {id}); });
}
QCoro::Task<void> CustomerDao::clear() {
    return db_.run([](sql::Session& s) { clear(s); });
}
QCoro::Task<void> CustomerDao::clearExcept(QSet<QString> keep) {
    return db_.run([keep = std::move(keep)](sql::Session& s) { clearExcept(s, keep); });
}
QCoro::Task<void> CustomerDao::fillNameLower() {
    return db_.run([](sql::Session& s) { fillNameLower(s); });
}
QCoro::Task<void> CustomerDao::fillCreatedOffline() {
    return db_.run([](sql::Session& s) { fillCreatedOffline(s); });
}

// Returns the number of all matches together with the rows of one page. A failure is logged and
// gives 0 and an empty list.
QCoro::Task<std::pair<qint64, QList<CustomerSnapshot>>> CustomerDao::fullTextSearch(QString text, int page, std::optional<QString> companyId) {
    auto body = [text = std::move(text), page, companyId = std::move(companyId)](sql::Session& s) {
        // Counting, reading the page and reading the children share one transaction, so the total
        // and the rows belong to the same state.
        return s.transaction([&](sql::Session& tx) {
            std::string where =
                "(instr(\"search_text_lower\", ?) > 0 OR \"id\" IN (SELECT \"customer_id\" FROM \"customer_phone_numbers\" WHERE "
                "instr(\"phone_number\", ?) > 0) OR \"id\" IN (SELECT \"customer_id\" FROM \"customer_cards\" WHERE instr(\"code\", ?) > 0))"
                " AND (\"deleted_at\" IS NULL OR \"deleted_at\" = 0)";
            // One value per placeholder in the order they appear above, the company last. Only the
            // name is compared in lower case, as its column is stored that way; phone numbers and
            // card codes are matched as typed. instr looks for plain text, so % and * have no
            // special meaning.
            QStringList args{text.toLower(), text, text};
            if (companyId) {
                where += " AND \"company_id\" = ?";
                args.push_back(*companyId);
            }
            qint64 total = 0;
            {
                auto stmt = tx.prepare("SELECT COUNT(\"id\") FROM \"customers\" WHERE " + where);
                bindEach(*stmt, args);
                if (stmt->step() && !stmt->isNull(0)) total = stmt->int64(0);
            }
            std::string tail = "WHERE " + where + " ORDER BY \"id\" ASC";
            // Up to 10 matches come back whole, whatever page was asked for. Sorting by id keeps
            // the pages from overlapping.
            if (total > kPageSize) tail += " LIMIT " + std::to_string(kPageSize) + " OFFSET ?";
            auto stmt = tx.prepare(CustomerTable::selectSql() + " " + tail);
            bindEach(*stmt, args);
            // The offset follows the other parameters, so it is number 4, or 5 with a company.
            // With 25 matches page 3 starts at offset 20 and gives the last 5; page 0 or a
            // negative one counts as page 1. The product is worked out in 64 bits.
            if (total > kPageSize) stmt->bind(int(args.size()) + 1, qint64(std::max(page, 1) - 1) * kPageSize);
            QList<CustomerTableData> rows;
            while (stmt->step()) rows.push_back(CustomerTable::read(*stmt));
            return std::pair<qint64, QList<CustomerSnapshot>>(total, hydrate(tx, rows));
        });
    };
    std::pair<qint64, QList<CustomerSnapshot>> result{0, {}};
    try {
        auto reading = db_.run(std::move(body));
        result = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("fullTextSearch customer error"), LogError(std::current_exception()));
    }
    co_return result;
}

QCoro::Task<QList<CustomerSnapshot>> CustomerDao::searchByPhonePatterns(QStringList patterns) {
    // Unlike fullTextSearch, the phone searches let a failure reach the awaiting caller.
    return db_.run([patterns = std::move(patterns)](sql::Session& s) { return searchByPhonePatterns(s, patterns); });
}
QCoro::Task<QList<CustomerSnapshot>> CustomerDao::searchByPhoneNumber(QStringList phones) {
    return db_.run([phones = std::move(phones)](sql::Session& s) { return searchByPhoneNumber(s, phones); });
}

}  // namespace tovix
