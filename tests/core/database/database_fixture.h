#pragma once

// A main database on a fresh file in a temporary folder, and a raw connection to look at the
// file from outside the layer.

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "support/coro_test.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tovix::test {

// A plain SQLite connection for arranging and inspecting files.
class RawDb {
public:
    explicit RawDb(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The database thread may be writing on its own meanwhile (the search index's catch-up
        // after a write); a write from here waits for it as the program's connection would.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs SQL; returns the error text, empty on success.
    std::string exec(const std::string& sql) {
        char* msg = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
        std::string out = rc == SQLITE_OK ? "" : (msg ? msg : "error");
        sqlite3_free(msg);
        return out;
    }
    // Every row of a query, columns joined by '|'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {"<prepare failed: " + std::string(sqlite3_errmsg(db_)) + ">"};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) row += "|";
                const auto* t = sqlite3_column_text(stmt, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? "" : r.front();
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class DatabaseTest : public TempDirTest {
protected:
    QString dbPath() const { return tempPath(QStringLiteral("tovix.sqlite")); }

    std::shared_ptr<TovixSqliteDatabase> openDb(bool keepUnusableFile = true) {
        return runTask(TovixSqliteDatabase::openFile(dbPath(), keepUnusableFile));
    }
    void closeDb(std::shared_ptr<TovixSqliteDatabase>& db) {
        if (db) runTask(db->close());
        db.reset();
    }

    template <class F>
    auto onDb(TovixSqliteDatabase& db, F fn) {
        return runTask(db.run(std::move(fn)));
    }
};

// A table's name and the CREATE statement the file must hold for it.
struct StoredSql {
    const char* name;
    const char* sql;
};

}  // namespace tovix::test
