/*
 * Keeps serialized records in one SQLite database, each a blob under its integer id, and finds
 * them by id, by position in id order or by a filtered scan. Opening first inspects the file
 * through a read-only connection, then opens it for writing and fixes the byte slot of each
 * property before a record is touched. Record reads and writes run in transaction blocks that
 * share a recursive mutex, a depth counter and the connection, so they can nest as savepoints.
 * Filters and unique keys are worked out from the record bytes by slot. Writes raise a generation
 * number that tells a paged read whether its remembered position still holds.
 */
#include "database/legacy_object_store.h"

#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/statement.h"
#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace tovix::legacy {

namespace {

// "TVXL" in the SQLite header: files of this engine.
constexpr int kLegacyAppId = 0x5456584C;
// 15 characters plus the terminating zero make the 16 bytes that begin an SQLite file, so
// comparing sizeof bytes includes the zero.
constexpr char kSqliteMagic[] = "SQLite format 3";

// Turns SqliteError into LegacyStoreError, so callers of the store need not know SQLite's error
// type. Exceptions unrelated to SqliteError, such as the logic_error of quotedName, pass through
// unchanged.
template <class F>
auto storeSqlGuard(F&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const sql::SqliteError& e) {
        throw LegacyStoreError(std::string("Legacy store: ") + e.what());
    }
}

// Table names come from the program's own schema names; anything else is refused.
std::string quotedName(std::string_view name) {
    // The dollar sign is allowed because the unique and owner names are built with it. The cast
    // matters: isalnum is undefined for a negative char. With quotes refused here, the name can be
    // put between quotes without escaping.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'))
            throw std::logic_error("Legacy schema name not usable as a table name: " + std::string(name));
    return "\"" + std::string(name) + "\"";
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the bytes must stay alive and
// unchanged until the statement has run.
void bindBlob(sql::Statement& st, int index, std::span<const std::uint8_t> bytes) {
    // An empty span may hold a null pointer, which SQLite would bind as NULL and the NOT NULL data
    // column would refuse. Any non-null pointer with length 0 binds an empty blob instead.
    const int rc = sqlite3_bind_blob64(st.handle(), index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                                       sqlite3_uint64(bytes.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) throw sql::SqliteError(rc, "bind blob");
}

// The span points into SQLite's own memory and is good only until the statement is stepped, reset
// or destroyed; whoever needs the bytes longer must copy them. A zero-length blob comes back as a
// null pointer with size 0.
std::span<const std::uint8_t> columnBlob(sql::Statement& st, int column) {
    const void* data = sqlite3_column_blob(st.handle(), column);
    const int n = sqlite3_column_bytes(st.handle(), column);
    return {static_cast<const std::uint8_t*>(data), std::size_t(n)};
}

// A filter prepared for a scan: property names are resolved to slots and the wanted text is
// converted once, not once per record. The slot and texts are filled only for EqualTo and IsNull;
// the other kinds work through their parts.
struct CompiledFilter {
    LegacyFilter::Kind kind;
    std::uint32_t slot = 0;
    QByteArray utf8;
    QString folded;
    bool caseSensitive = true;
    std::vector<CompiledFilter> parts;
    // An or of whole-text equalities on one text (a state among several): the text is read once.
    bool oneTextAnyOf = false;
};

// Compares raw UTF-8 without decoding. The empty case skips memcmp, whose pointers must not be
// null even for length 0.
bool storeTextIs(std::span<const std::uint8_t> bytes, const QByteArray& utf8) {
    return bytes.size() == std::size_t(utf8.size()) && (bytes.empty() || std::memcmp(bytes.data(), utf8.constData(), bytes.size()) == 0);
}

// Evaluates the filter tree against one record, reading just the slots it needs and stopping at
// the first part that settles an And or an Or.
bool storeFilterMatches(const CompiledFilter& f, const LegacyRecordReader& r) {
    switch (f.kind) {
    case LegacyFilter::Kind::IsNull: return !r.readStringBytes(f.slot);
    case LegacyFilter::Kind::EqualTo: {
        const auto bytes = r.readStringBytes(f.slot);
        // An absent text equals nothing, not even an empty text. A Not around this comparison
        // therefore matches records that lack the property.
        if (!bytes) return false;
        if (f.caseSensitive) return storeTextIs(*bytes, f.utf8);
        return decodeUtf8(*bytes).toCaseFolded() == f.folded;
    }
    case LegacyFilter::Kind::And:
        // An And without parts matches every record, while an Or without parts matches none.
        for (const CompiledFilter& p : f.parts)
            if (!storeFilterMatches(p, r)) return false;
        return true;
    case LegacyFilter::Kind::Or:
        if (f.oneTextAnyOf) {
            const auto bytes = r.readStringBytes(f.parts.front().slot);
            if (!bytes) return false;
            for (const CompiledFilter& p : f.parts)
                if (storeTextIs(*bytes, p.utf8)) return true;
            return false;
        }
        for (const CompiledFilter& p : f.parts)
            if (storeFilterMatches(p, r)) return true;
        return false;
    // Only the first part is negated, and there must be one.
    case LegacyFilter::Kind::Not: return !storeFilterMatches(f.parts.front(), r);
    }
    return false;
}

}  // namespace

// What the store keeps per open collection. The schema, index and offsets pointers are borrowed,
// so the schemas passed to open must live as long as the store.
struct LegacyObjectStore::CollectionState {
    struct Unique {
        const LegacyIndexSchema* index;
        std::string table;
        // Runs parallel to index->properties: slots[i] is the place and type of properties[i], and
        // keysOf depends on that order.
        std::vector<std::pair<std::uint32_t, StoredType>> slots;
    };
    const LegacySchema* schema;
    std::string table;
    const OffsetsTable* offsets;
    std::vector<Unique> uniques;

    // Resolves the filter recursively. An unknown or non-text property throws here, before a
    // single record is read, rather than silently matching nothing.
    CompiledFilter compile(const LegacyFilter& f) const {
        CompiledFilter out{f.kind()};
        if (f.kind() == LegacyFilter::Kind::EqualTo || f.kind() == LegacyFilter::Kind::IsNull) {
            const LegacyPropertySchema* p = schema->property(f.property());
            if (!p || p->type != StoredType::String)
                throw LegacyStoreError("Filter names no text property " + f.property() + " of " + std::string(schema->name));
            out.slot = (*offsets)[std::size_t(p->id)];
            out.caseSensitive = f.caseSensitive();
            out.utf8 = f.value().toUtf8();
            out.folded = f.value().toCaseFolded();
        }
        for (const LegacyFilter& part : f.parts()) out.parts.push_back(compile(part));
        // The shortcut compares bytes against one slot, so every part must be a case-sensitive
        // EqualTo on the same slot. For example, three accepted values of one property cost one
        // read and up to three comparisons; a single case-insensitive part sends the whole Or down
        // the general path.
        out.oneTextAnyOf = f.kind() == LegacyFilter::Kind::Or && !out.parts.empty() &&
                           std::all_of(out.parts.begin(), out.parts.end(), [&](const CompiledFilter& p) {
                               return p.kind == LegacyFilter::Kind::EqualTo && p.caseSensitive && p.slot == out.parts.front().slot;
                           });
        return out;
    }

    // The keys a record gives a unique index: none while a property is absent, one per element
    // for an indexed list.
    std::vector<QByteArray> keysOf(const Unique& u, const LegacyRecordReader& r) const {
        // Starts from one empty key so that the first property has something to extend; each round
        // then replaces the keys with every combination of an old key and a new part.
        std::vector<QByteArray> keys{QByteArray()};
        for (std::size_t i = 0; i < u.slots.size(); ++i) {
            const auto [slot, type] = u.slots[i];
            // Case is folded into the key itself, so a plain byte comparison in the unique table
            // treats texts that differ only in case as equal.
            const bool folded = !u.index->properties[i].caseSensitive;
            auto textKey = [&](const QString& s) { return (folded ? s.toCaseFolded() : s).toUtf8(); };
            std::vector<QByteArray> parts;
            switch (type) {
            case StoredType::String:
                if (auto s = r.readString(slot)) parts.push_back(textKey(*s));
                break;
            case StoredType::StringList:
                if (auto list = r.readStringList(slot))
                    for (const QString& s : *list) parts.push_back(textKey(s));
                break;
            case StoredType::Long:
                if (auto v = r.readLong(slot)) parts.push_back(QByteArray::number(*v));
                break;
            case StoredType::Bool:
                if (auto v = r.readBool(slot)) parts.push_back(*v ? "t" : "f");
                break;
            case StoredType::Double:
                // 17 significant digits are enough to tell any two different doubles apart.
                if (auto v = r.readDouble(slot)) parts.push_back(QByteArray::number(*v, 'g', 17));
                break;
            default: throw LegacyStoreError("Index " + std::string(u.index->name) + " on a property that cannot be indexed");
            }
            // An absent property or an empty list leaves the record without keys in this index, so
            // any number of such records can coexist.
            if (parts.empty()) return {};
            std::vector<QByteArray> next;
            for (const QByteArray& k : keys)
                for (const QByteArray& p : parts) {
                    QByteArray key = k;
                    // The byte length in front keeps the parts apart: "ab" and "c" give "2:ab1:c",
                    // while "a" and "bc" give "1:a2:bc". Joined without lengths, both would be
                    // "abc" and collide. A list of x and y followed by the number 7 gives two
                    // keys, "1:x1:7" and "1:y1:7". Keys are stored in the file, so changing this
                    // form would make old keys miss new ones.
                    key.append(QByteArray::number(p.size())).append(':').append(p);
                    next.push_back(std::move(key));
                }
            keys = std::move(next);
        }
        return keys;
    }
};

QString LegacyObjectStore::filePath(const QString& directory, const QString& name) {
    return QDir(directory).filePath(name + QStringLiteral(".tvxstore"));
}

LegacyObjectStore::LegacyObjectStore(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {
    // A single thread is what makes jobs given to run() execute one after another.
    thread_.setMaxThreadCount(1);
    // A negative timeout keeps that thread alive between jobs instead of ending it when idle.
    thread_.setExpiryTimeout(-1);
}

LegacyObjectStore::~LegacyObjectStore() {
    // Queued jobs may still use the connection, so they finish before it is closed.
    thread_.waitForDone();
    sqlite3_close_v2(db_);
}

void LegacyObjectStore::exec(const char* sql) {
    // SQLite allocates this message, and it may stay null on failure. It is copied into a
    // std::string before being freed, because the exception needs the text afterwards.
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw sql::SqliteError(sqlite3_extended_errcode(db_), message);
    }
}

namespace {

enum class StoreFileKind { ours,
                           blank,
                           foreign };

// Whose file it is, read without writing a byte of it: a read-only connection that does not
// merge the write-ahead log into the file when it closes, so another program's unmerged log
// stays its own.
StoreFileKind storeFileKind(const QString& path) {
    // SQLite usually hands back a connection even when opening fails, so the closer is set up
    // before the result is checked and covers the throw as well. Closing a null handle does
    // nothing.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        throw LegacyStoreError("Legacy store: cannot read " + path.toStdString() + ": " + message);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(db, 1);
    auto scalar = [&](const char* sqlText) {
        sql::Statement st(db, sqlText);
        st.step();
        return st.int64(0);
    };
    // A file that cannot be read past its SQLite header throws: it may be our store damaged,
    // holding sales the server never got, so the start stops rather than dropping it.
    const qint64 id = scalar("PRAGMA application_id");
    if (id == kLegacyAppId) return StoreFileKind::ours;
    // 0 is what SQLite reports when no application id was ever set. Such a file counts as blank
    // only if it has no tables or other schema entries; otherwise some program already keeps data
    // in it.
    if (id != 0) return StoreFileKind::foreign;
    return scalar("SELECT count(*) FROM sqlite_master") == 0 ? StoreFileKind::blank : StoreFileKind::foreign;
}

}  // namespace

std::unique_ptr<LegacyObjectStore> LegacyObjectStore::open(const LegacyStoreOptions& options,
                                                           const std::vector<const LegacySchema*>& collections) {
    const QString path = filePath(options.directory, options.name);
    QDir().mkpath(options.directory);
    QFile existing(path);
    // A missing or zero-length file skips the inspection and is simply created below.
    if (existing.exists() && existing.size() > 0) {
        char head[16] = {};
        if (!existing.open(QIODevice::ReadOnly))
            throw LegacyStoreError("Legacy store: cannot read " + path.toStdString());
        const qint64 n = existing.read(head, sizeof head);
        // Closed before SQLite opens the file: on POSIX systems, closing any descriptor of a file
        // drops all locks the process holds on it, including SQLite's.
        existing.close();
        // Fewer than 16 bytes cannot hold the SQLite signature, so a short file is treated like
        // one in another format.
        if (n < qint64(sizeof head) || std::memcmp(head, kSqliteMagic, sizeof kSqliteMagic) != 0) {
            Log::w(QStringLiteral("LegacyObjectStore: %1 is not in this build's store format; left untouched").arg(path));
            return nullptr;
        }
        if (storeFileKind(path) == StoreFileKind::foreign) {
            Log::w(QStringLiteral("LegacyObjectStore: %1 was written by another program; left untouched").arg(path));
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the connection and has to be copied before the close on the next
        // line.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw LegacyStoreError("Legacy store: cannot open " + path.toStdString() + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // From here the store owns the connection, so an exception in any later step closes it through
    // the destructor.
    std::unique_ptr<LegacyObjectStore> store(new LegacyObjectStore(db, path));
    return storeSqlGuard([&]() -> std::unique_ptr<LegacyObjectStore> {
        auto scalar = [&](const char* sqlText) {
            sql::Statement st(db, sqlText);
            st.step();
            return st.int64(0);
        };
        // Ours or blank (checked above without writing): a blank file takes our identity.
        if (scalar("PRAGMA application_id") != kLegacyAppId) store->exec(("PRAGMA application_id = " + std::to_string(kLegacyAppId)).c_str());
        // The journal mode and synchronous settings cannot be changed inside a transaction, so
        // they come before setUpLayout begins one.
        store->exec("PRAGMA journal_mode = WAL");
        store->exec(options.relaxedDurability ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
        // Waits up to 5 seconds for a lock held by another connection before giving up with an
        // error.
        sqlite3_busy_timeout(db, 5000);
        // Pages are read straight from the mapped file rather than copied in by a read call
        // each: a migration reads the whole store once, far past any page cache.
        store->exec("PRAGMA mmap_size = 2147418112");
        // SQLite limits size in pages, not bytes: 8192 MiB with 4096-byte pages gives 2097152
        // pages. The lower bound of 512, SQLite's smallest page size, also rules out a division by
        // zero. The limit is not stored in the file, so it is set at each open; a write that needs
        // more pages fails.
        const qint64 pages = options.maxSizeMiB * 1024 * 1024 / std::max<qint64>(512, scalar("PRAGMA page_size"));
        store->exec(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
        store->setUpLayout(collections);
        // The lambda captures store by reference, so returning it would not move it implicitly.
        return std::move(store);
    });
}

// Gives each type its slots, then creates the tables of each collection. All of it is one
// transaction, so a failure leaves neither a half-recorded layout nor half the tables.
void LegacyObjectStore::setUpLayout(const std::vector<const LegacySchema*>& collections) {
    std::lock_guard lock(mutex_);
    Txn txn(*this, true);
    exec("CREATE TABLE IF NOT EXISTS legacy_types (name TEXT PRIMARY KEY, schema_id INTEGER NOT NULL, "
         "embedded INTEGER NOT NULL, static_size INTEGER NOT NULL)");
    exec("CREATE TABLE IF NOT EXISTS legacy_slots (type_name TEXT NOT NULL, property TEXT NOT NULL, "
         "stored_type INTEGER NOT NULL, slot INTEGER NOT NULL, width INTEGER NOT NULL, PRIMARY KEY (type_name, property))");

    // Each type is laid out once, even when several collections embed it.
    std::vector<const LegacySchema*> types;
    QSet<std::int64_t> seen;
    for (const LegacySchema* c : collections) {
        if (!seen.contains(c->id)) types.push_back(c);
        seen.insert(c->id);
        for (const LegacySchema* e : c->embeddedSchemas()) {
            if (!seen.contains(e->id)) types.push_back(e);
            seen.insert(e->id);
        }
    }

    // Prepared only now because SQLite needs the tables to exist when it compiles a statement.
    sql::Statement readType(db_, "SELECT static_size FROM legacy_types WHERE name = ?");
    sql::Statement readSlots(db_, "SELECT property, stored_type, slot FROM legacy_slots WHERE type_name = ?");
    sql::Statement writeSlot(db_, "INSERT OR REPLACE INTO legacy_slots (type_name, property, stored_type, slot, width) VALUES (?, ?, ?, ?, ?)");
    sql::Statement writeType(db_, "INSERT OR REPLACE INTO legacy_types (name, schema_id, embedded, static_size) VALUES (?, ?, ?, ?)");
    for (const LegacySchema* t : types) {
        const QString name = QString::fromLatin1(t->name.data(), qsizetype(t->name.size()));
        readType.reset();
        readType.bindAll(name);
        // A type not recorded yet starts at 2, so no property is ever given slot 0 or 1.
        const std::uint32_t oldSize = readType.step() ? std::uint32_t(readType.int64(0)) : 2;
        QHash<QString, std::pair<int, std::uint32_t>> slots;
        readSlots.reset();
        readSlots.bindAll(name);
        while (readSlots.step()) slots.insert(readSlots.text(0), {int(readSlots.int64(1)), std::uint32_t(readSlots.int64(2))});

        // One entry more than there are properties: the last holds the static size, and property
        // ids index the ones before it.
        OffsetsTable table(t->properties.size() + 1);
        // New slots go past every static size the type has had, never into old records' bytes.
        std::size_t end = oldSize;
        for (const LegacyPropertySchema& p : t->properties) {
            const QString property = QString::fromLatin1(p.name.data(), qsizetype(p.name.size()));
            const auto it = slots.constFind(property);
            // A slot is reused only if the type still matches. A property whose type changed gets
            // a new slot, and its row is replaced, so old bytes are never read as the wrong type.
            // Rows of properties that left the schema stay, so one that returns with the same type
            // finds its old slot.
            if (it != slots.constEnd() && it->first == int(p.type)) {
                table[std::size_t(p.id)] = it->second;
                continue;
            }
            table[std::size_t(p.id)] = std::uint32_t(end);
            writeSlot.reset();
            writeSlot.bindAll(name, property, int(p.type), qint64(end), int(slotWidth(p.type)));
            writeSlot.run();
            // With widths 8 and 4, a new type places its properties at 2 and 10 and ends at 14. A
            // 4-byte property added later goes to 14, and the size becomes 18.
            end += slotWidth(p.type);
        }
        // Throwing here rolls back the slot rows already written for this and the earlier types.
        if (end > kMaxStaticSize)
            throw LegacyStoreError("Legacy store: the layout of " + std::string(t->name) + " passes 16 bits");
        table.back() = std::uint32_t(end);
        // The size starts from the recorded one and only grows, even when properties are removed.
        writeType.reset();
        writeType.bindAll(name, qint64(t->id), t->embedded, qint64(end));
        writeType.run();
        offsets_.set(*t, std::move(table));
    }

    // A second pass, because the collection states keep pointers into offsets_, which by now holds
    // every layout.
    for (const LegacySchema* c : collections) {
        if (c->embedded) throw std::logic_error("Legacy store opened with an embedded type as a collection");
        auto state = std::make_unique<CollectionState>();
        state->schema = c;
        state->table = quotedName(c->name);
        state->offsets = &offsets_.of(*c);
        exec(("CREATE TABLE IF NOT EXISTS " + state->table + " (id INTEGER PRIMARY KEY, data BLOB NOT NULL)").c_str());
        for (const LegacyIndexSchema& index : c->indexes) {
            // Indexes that are not unique get no table: filters scan the collection and would not
            // use one.
            if (!index.unique) continue;
            CollectionState::Unique u{&index, quotedName(std::string(c->name) + "$unique$" + std::string(index.name)), {}};
            for (const LegacyIndexProperty& ip : index.properties) {
                const LegacyPropertySchema* p = c->property(ip.name);
                u.slots.emplace_back((*state->offsets)[std::size_t(p->id)], p->type);
            }
            // The key is the primary key, so one value has one owner, while an object may own
            // several keys through a list property.
            exec(("CREATE TABLE IF NOT EXISTS " + u.table + " (key BLOB PRIMARY KEY, object_id INTEGER NOT NULL) WITHOUT ROWID").c_str());
            // Finds keys by their owner. Each put and delete removes an object's keys by
            // object_id, which would otherwise scan the whole unique table.
            exec(("CREATE INDEX IF NOT EXISTS " + quotedName(std::string(c->name) + "$owner$" + std::string(index.name)) +
                  " ON " + u.table + " (object_id)")
                     .c_str());
            state->uniques.push_back(std::move(u));
        }
        collections_.push_back(std::move(state));
    }
    txn.commit();
}

// Looks the collection up by schema id, not by address, so another schema object with the same id
// works too.
LegacyObjectStore::CollectionState& LegacyObjectStore::state(const LegacySchema& collection) {
    for (auto& c : collections_)
        if (c->schema->id == collection.id) return *c;
    throw LegacyStoreError("Legacy store: collection " + std::string(collection.name) + " is not open");
}

// ---- transactions

LegacyObjectStore::Txn::Txn(LegacyObjectStore& store, bool write) : store_(store), write_(write), level_(store.depth_) {
    // The outermost block is a real transaction; deeper ones are savepoints named after their
    // depth, so the first nested block is s1 and one inside it s2.
    storeSqlGuard([&] {
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens
        // before any work is done. A write block nested in a read block gets only a savepoint and
        // takes the lock at its first write.
        if (level_ == 0) store_.exec(write_ ? "BEGIN IMMEDIATE" : "BEGIN");
        else store_.exec(("SAVEPOINT s" + std::to_string(level_)).c_str());
    });
    // Raised only after the statement succeeded: if it throws, the destructor does not run and
    // nothing would lower the depth again.
    ++store_.depth_;
}

void LegacyObjectStore::Txn::commit() {
    storeSqlGuard([&] {
        if (level_ == 0) store_.exec("COMMIT");
        else store_.exec(("RELEASE s" + std::to_string(level_)).c_str());
    });
    // Set only after success. If COMMIT or RELEASE throws, the destructor still rolls back and
    // lowers the depth.
    done_ = true;
    --store_.depth_;
}

LegacyObjectStore::Txn::~Txn() {
    if (done_) return;
    --store_.depth_;
    // A destructor must not throw, least of all while another exception is on its way, so a
    // failure is only logged. ROLLBACK can fail because SQLite has already rolled back by itself,
    // as it may after a full disk or an I/O error.
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so a RELEASE has to follow
        // in the nested case.
        if (level_ == 0) store_.exec("ROLLBACK");
        else store_.exec(("ROLLBACK TO s" + std::to_string(level_) + "; RELEASE s" + std::to_string(level_)).c_str());
    } catch (const std::exception& e) {
        Log::w(QStringLiteral("LegacyObjectStore: rollback failed: %1").arg(NetworkLogSanitizer::safeError(e)));
    }
}

// ---- reads

std::int64_t LegacyObjectStore::count(const LegacySchema& collection) {
    return readTxn([&] {
        return storeSqlGuard([&] {
            sql::Statement st(db_, "SELECT count(*) FROM " + state(collection).table);
            st.step();
            return std::int64_t(st.int64(0));
        });
    });
}

std::int64_t LegacyObjectStore::count(const LegacySchema& collection, const LegacyFilter& filter) {
    std::int64_t n = 0;
    // No limit means every record of the collection is read and tested.
    forEachMatching(collection, filter, 0, -1, [&](std::int64_t, std::span<const std::uint8_t>) { ++n; });
    return n;
}

void LegacyObjectStore::forEach(const LegacySchema& collection, std::int64_t offset, std::int64_t limit,
                                const RecordVisitor& visit) {
    readTxn([&] {
        storeSqlGuard([&] {
            const std::string& table = state(collection).table;
            // A negative offset reads from the start.
            offset = std::max<std::int64_t>(0, offset);
            // If a page of 100 ended at id 740, the next call with offset 100 asks for ids above
            // 740 instead of counting past 100 rows. This holds only for the same collection, for
            // exactly the next offset and with no write since; otherwise OFFSET is used. Both
            // queries order by id, so they return the same page.
            const bool resume = offset > 0 && cursor_.collection == collection.id && cursor_.nextOffset == offset &&
                                cursor_.generation == writeGeneration_;
            sql::Statement st(db_, resume ? "SELECT id, data FROM " + table + " WHERE id > ? ORDER BY id LIMIT ?"
                                          : "SELECT id, data FROM " + table + " ORDER BY id LIMIT ? OFFSET ?");
            // The two statements take their parameters in a different order: id then limit here,
            // limit then offset below. SQLite reads a negative LIMIT as no limit.
            if (resume) st.bindAll(qint64(cursor_.lastId), qint64(limit < 0 ? -1 : limit));
            else st.bindAll(qint64(limit < 0 ? -1 : limit), qint64(offset));
            std::int64_t rows = 0;
            std::int64_t lastId = 0;
            while (st.step()) {
                lastId = st.int64(0);
                ++rows;
                visit(lastId, columnBlob(st, 1));
            }
            // Recorded only after all visits have returned, so a visitor that throws leaves the
            // earlier cursor in place; so does an empty page.
            if (rows > 0) cursor_ = {collection.id, offset + rows, lastId, writeGeneration_};
        });
    });
}

void LegacyObjectStore::forEachMatching(const LegacySchema& collection, const LegacyFilter& filter, std::int64_t offset,
                                        std::int64_t limit, const RecordVisitor& visit) {
    readTxn([&] {
        CollectionState& c = state(collection);
        // The slots are resolved once, before the scan.
        const CompiledFilter compiled = c.compile(filter);
        storeSqlGuard([&] {
            sql::Statement st(db_, "SELECT id, data FROM " + c.table + " ORDER BY id");
            std::int64_t skipped = 0;
            std::int64_t taken = 0;
            // The limit is tested before stepping, so a limit of 0 reads nothing, and a full page
            // ends the scan without searching for one more match.
            while ((limit < 0 || taken < limit) && st.step()) {
                const auto bytes = columnBlob(st, 1);
                if (!storeFilterMatches(compiled, LegacyRecordReader(bytes))) continue;
                // The offset counts matching records, not rows: with offset 2 the first two
                // matches are passed over and the third is visited.
                if (skipped++ < offset) continue;
                ++taken;
                // The bytes are valid only during this call; the next step invalidates them.
                visit(st.int64(0), bytes);
            }
        });
    });
}

void LegacyObjectStore::getAll(const LegacySchema& collection, std::span<const std::int64_t> ids,
                               const std::function<void(std::size_t, std::span<const std::uint8_t>)>& visit) {
    readTxn([&] {
        storeSqlGuard([&] {
            sql::Statement st(db_, "SELECT data FROM " + state(collection).table + " WHERE id = ?");
            for (std::size_t i = 0; i < ids.size(); ++i) {
                st.reset();
                st.bindAll(qint64(ids[i]));
                // Ids without a record are passed over, and the position tells the visitor which
                // id was found. An id given twice is visited twice.
                if (st.step()) visit(i, columnBlob(st, 0));
            }
        });
    });
}

// ---- writes

void LegacyObjectStore::deleteObject(CollectionState& c, std::int64_t id) {
    // Keys are found by owner, so the record need not be read to rebuild them. Callers supply the
    // transaction that joins both deletes and must already have raised writeGeneration_. An id
    // without a record is no error.
    for (const auto& u : c.uniques) {
        sql::Statement st(db_, "DELETE FROM " + u.table + " WHERE object_id = ?");
        st.bindAll(qint64(id));
        st.run();
    }
    sql::Statement st(db_, "DELETE FROM " + c.table + " WHERE id = ?");
    st.bindAll(qint64(id));
    st.run();
}

void LegacyObjectStore::putAll(const LegacySchema& collection, std::span<const std::uint8_t> buffer,
                               std::span<const PutRecord> records) {
    writeTxn([&] {
        // Raised inside the block, where the mutex is held. It stays raised even if the batch is
        // rolled back, which costs only one slower page read.
        ++writeGeneration_;
        CollectionState& c = state(collection);
        storeSqlGuard([&] {
            sql::Statement insert(db_, "INSERT OR REPLACE INTO " + c.table + " (id, data) VALUES (?, ?)");
            for (const PutRecord& r : records) {
                // The length is compared with what remains after start, because start + length
                // could overflow. In a buffer of 100 bytes, start 90 with length 20 fails since
                // only 10 remain.
                if (r.start > buffer.size() || r.length > buffer.size() - r.start)
                    throw LegacyStoreError("Legacy store: record outside its batch buffer");
                const auto bytes = buffer.subspan(r.start, r.length);
                if (!c.uniques.empty()) {
                    const LegacyRecordReader reader(bytes);
                    for (const auto& u : c.uniques) {
                        // The object's old keys go first, so values it no longer has are freed for
                        // others.
                        sql::Statement drop(db_, "DELETE FROM " + u.table + " WHERE object_id = ?");
                        drop.bindAll(qint64(r.id));
                        drop.run();
                        sql::Statement owner(db_, "SELECT object_id FROM " + u.table + " WHERE key = ?");
                        sql::Statement add(db_, "INSERT OR IGNORE INTO " + u.table + " (key, object_id) VALUES (?, ?)");
                        for (const QByteArray& key : c.keysOf(u, reader)) {
                            owner.reset();
                            owner.bindAll(key);
                            // The owner can be this same object when a list holds an element
                            // twice; that is no conflict.
                            if (owner.step() && owner.int64(0) != r.id) {
                                // Copied out before the reset below, after which the row can no
                                // longer be read.
                                const std::int64_t other = owner.int64(0);
                                if (!u.index->replace)
                                    throw LegacyStoreError("Unique index " + std::string(u.index->name) + " of " +
                                                           std::string(collection.name) + " already holds that value");
                                owner.reset();
                                // Removes the other object entirely, with its record and its keys
                                // in every unique index, not just the clashing key.
                                deleteObject(c, other);
                            }
                            // OR IGNORE in this statement lets a repeated list element through
                            // without an error.
                            add.reset();
                            add.bindAll(key, qint64(r.id));
                            add.run();
                        }
                    }
                }
                insert.reset();
                insert.bind(1, qint64(r.id));
                // Bound without copying; buffer stays alive through the run on the next line.
                bindBlob(insert, 2, bytes);
                insert.run();
            }
        });
    });
}

int LegacyObjectStore::deleteAll(const LegacySchema& collection, std::span<const std::int64_t> ids) {
    return writeTxn([&] {
        ++writeGeneration_;
        CollectionState& c = state(collection);
        return storeSqlGuard([&] {
            int removed = 0;
            sql::Statement exists(db_, "SELECT 1 FROM " + c.table + " WHERE id = ?");
            for (std::int64_t id : ids) {
                exists.reset();
                exists.bindAll(qint64(id));
                // Only ids that have a record count, so an id listed twice is counted once.
                if (!exists.step()) continue;
                exists.reset();
                deleteObject(c, id);
                ++removed;
            }
            return removed;
        });
    });
}

int LegacyObjectStore::deleteWhere(const LegacySchema& collection, const LegacyFilter& filter) {
    return writeTxn([&] {
        std::vector<std::int64_t> ids;
        // The ids are collected before anything is deleted, because changing a table while a scan
        // steps through it gives unpredictable results. The outer write block keeps the scan and
        // the deletion in one transaction.
        forEachMatching(collection, filter, 0, -1, [&](std::int64_t id, std::span<const std::uint8_t>) { ids.push_back(id); });
        return deleteAll(collection, ids);
    });
}

void LegacyObjectStore::clear(const LegacySchema& collection) {
    writeTxn([&] {
        ++writeGeneration_;
        CollectionState& c = state(collection);
        storeSqlGuard([&] {
            // Keys left behind would make later puts clash with objects that no longer exist. The
            // recorded layout stays, so new records use the same slots.
            for (const auto& u : c.uniques) exec(("DELETE FROM " + u.table).c_str());
            exec(("DELETE FROM " + c.table).c_str());
        });
    });
}

void LegacyObjectStore::copyTo(const QString& targetPath) {
    std::lock_guard lock(mutex_);
    // SQLite refuses VACUUM inside a transaction. The recursive mutex lets a thread that is
    // already in a block through, so the depth has to be checked as well.
    if (depth_ > 0) throw LegacyStoreError("Legacy store: a copy cannot run inside a transaction");
    storeSqlGuard([&] {
        // VACUUM INTO fails if the target already has content, so an earlier copy is removed
        // first; it is gone even if the new copy then fails.
        QFile::remove(targetPath);
        sql::Statement st(db_, "VACUUM INTO ?");
        st.bindAll(targetPath);
        st.run();
    });
}

}  // namespace tovix::legacy
