// One start of the till's storage layer on the files of this profile ("USERPROFILE"): the
// legacy store opened, the settings bound over it, the start-up migration run. Prints "done"
// and exits 0 when the migration finished; the kill-loop test stops it at random moments.

#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "database/app_db.h"
#include "database/local_storage/bind_key_value_store.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<void> startOnce(int* exitCode) {
    using namespace tovix;
    try {
        auto store = legacy::AppDB::getInstance();
        auto opening = TovixSqliteDatabase::openFile(TovixSqliteDatabase::defaultDatabaseFile(), true);
        auto db = co_await std::move(opening);
        auto binding = legacy::bindKeyValueStore(db, store);
        auto keyValues = co_await std::move(binding);
        auto creating = LocalStorage::create(keyValues, std::make_shared<MemorySecureStorage>());
        auto storage = co_await std::move(creating);
        legacy::AppDB app(store, db, storage);
        auto migrating = app.performMigrationDB();
        co_await std::move(migrating);
        auto closing = db->close();
        co_await std::move(closing);
        std::printf("done\n");
        std::fflush(stdout);
        *exitCode = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        *exitCode = 2;
    }
    QCoreApplication::exit(*exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&exitCode] {
        auto starting = startOnce(&exitCode);
        Q_UNUSED(starting);
    });
    return app.exec();
}
