#pragma once

// A fresh main database for the company-store DAOs, and a recorder of what a stream delivers.

#include "../database_fixture.h"

#include "core/database_sqlite/stream.h"
#include "support/log_capture.h"

#include <QList>

namespace tovix::test {

class CompanyStoreTest : public DatabaseTest {
protected:
    void SetUp() override { db = openDb(); }
    void TearDown() override { closeDb(db); }

    // Plain SQL on the database thread (arranging rows, failing writes on purpose).
    void exec(const std::string& text) {
        onDb(*db, [text](sql::Session& s) { s.exec(text); });
    }
    std::vector<std::string> rows(const std::string& query) {
        return onDb(*db, [query](sql::Session& s) {
            std::vector<std::string> out;
            auto stmt = s.prepare(query);
            while (stmt->step()) {
                std::string row;
                for (int i = 0; i < stmt->columnCount(); ++i) {
                    if (i) row += "|";
                    row += stmt->isNull(i) ? "NULL" : stmt->text(i).toStdString();
                }
                out.push_back(row);
            }
            return out;
        });
    }

    std::shared_ptr<TovixSqliteDatabase> db;
};

template <class T>
struct Recorder {
    QList<T> values;
    int errors = 0;
    Subscription sub;
    explicit Recorder(const Stream<T>& stream)
        : sub(stream.listen([this](const T& v) { values.push_back(v); }, [this](std::exception_ptr) { ++errors; })) {}
    bool waitFor(qsizetype n) {
        return waitUntil([&] { return values.size() >= n; });
    }
};

}  // namespace tovix::test
