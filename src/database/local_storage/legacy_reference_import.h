#pragma once

// The one-time copy of the reference data earlier releases kept in the legacy store (staff,
// payment types, currencies, receipt templates, loyalty programs, the catalogue's reference
// lists, the bookmarks and the key-value rows) into the main database, before the key-value
// store loads. A flag of the sync bookkeeping records that it ran; a kind that cannot be read
// keeps its SQLite rows and the others are copied. Secrets stay out of it both ways.

#include <QCoroTask>

#include <memory>

namespace tovix {
class TovixSqliteDatabase;
}

namespace tovix::legacy {

class LegacyObjectStore;

class LegacyReferenceImport {
public:
    LegacyReferenceImport(std::shared_ptr<LegacyObjectStore> store, std::shared_ptr<TovixSqliteDatabase> database);

    // Fails (nothing written, the flag unset) when the bookmarks or the key-value rows cannot be
    // read or anything in the write fails.
    QCoro::Task<void> run();

private:
    std::shared_ptr<LegacyObjectStore> store_;
    std::shared_ptr<TovixSqliteDatabase> database_;
};

}  // namespace tovix::legacy
