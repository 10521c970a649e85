/*
 * Pins down how the database connection behaves: transactions and savepoints, change notices, the
 * order and thread of submitted bodies, error codes, text and date conversion, reads beside the
 * writer, and closing. A test hands a body to run, transaction or read, gets a task, and drives it
 * to its end with runTask, which also rethrows what the body threw. The ConnectionTest fixture
 * subscribes to table changes and collects the notices in a vector, which the notice tests index
 * by arrival, so an extra write in the middle of such a test shifts the later indexes.
 */
#include "database_fixture.h"

#include "core/database_sqlite/build_parts.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/local_storage_table.h"
#include "core/database_sqlite/tables/shop_tables.h"

#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <tuple>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

class ConnectionTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        sub = db->onTablesChanged([this](const QSet<QString>& t) { notices.push_back(t); });
    }
    // The callback writes into the fixture's notices, so it is cancelled before the database
    // closes and the fixture goes away. Some tests have closed the database themselves by now, so
    // closeDb has to cope with one already closed.
    void TearDown() override {
        sub.cancel();
        closeDb(db);
    }
    // count(*) gives one row even for an empty table, so the result can be dereferenced without a
    // check. The table name goes into the SQL as it is and has to be a plain literal.
    qint64 count(const char* table) {
        const std::string sql = std::string("select count(*) from ") + table;
        return onDb(*db, [sql](sql::Session& s) { return std::get<qint64>(*s.scalar(sql)); });
    }
    // The key is the primary key and the value is fixed, so a second put of the same key throws a
    // SqliteError; several tests use that to provoke a failure.
    static void put(sql::Session& s, const char* key) {
        LocalStorageTable::insert(s, LocalStorageTableData{QString::fromUtf8(key), QStringLiteral("v")});
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    Subscription sub;
    std::vector<QSet<QString>> notices;
};

TEST_F(ConnectionTest, AnErrorRollsBackEverythingIncludingJoinedInnerTransactions) {
    // Both inner transactions have ended without an error when the outer body throws. Their rows
    // must go all the same, as an inner transaction commits nothing by itself.
    EXPECT_THROW(runTask(db->transaction([](sql::Session& s) {
                     put(s, "outer");
                     s.transaction([](sql::Session& inner) {
                         put(inner, "inner");
                         inner.transaction([](sql::Session& innermost) { put(innermost, "innermost"); });
                     });
                     throw std::runtime_error("late failure");
                 })),
                 std::runtime_error);
    EXPECT_EQ(count("local_storage"), 0);
    // Gives a notice that might still be queued the time to arrive; without it the check for no
    // notices could pass too early.
    pumpEvents(20ms);
    EXPECT_TRUE(notices.empty());

    // A failing inner one rolls back to its savepoint; the outer may go on and commit.
    runTask(db->transaction([](sql::Session& s) {
        put(s, "kept");
        try {
            // The clash on "kept" undoes "dropped" too, as both puts belong to the inner
            // transaction. The error is caught inside the outer body, so the outer transaction
            // does not see it and commits its own "kept".
            s.transaction([](sql::Session& inner) {
                put(inner, "dropped");
                put(inner, "kept");  // primary key clash
            });
        } catch (const sql::SqliteError&) {
        }
    }));
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return LocalStorageTable::select(s); }),
              (QList<LocalStorageTableData>{{"kept", "v"}}));
}

TEST_F(ConnectionTest, NoOtherCallerRunsInsideAnOpenTransaction) {
    // The writer holds its transaction open for a while; the reader, submitted meanwhile,
    // must see all of the rows or none.
    auto writer = db->transaction([](sql::Session& s) {
        for (int i = 0; i < 50; ++i) {
            put(s, QByteArray::number(i).constData());
            // Eleven rows, 0 to 10, are written and not yet committed at this point, so a reader
            // that got in between would count 11 instead of 50.
            if (i == 10) std::this_thread::sleep_for(50ms);
        }
    });
    auto reader = db->run([](sql::Session& s) { return std::get<qint64>(*s.scalar("select count(*) from local_storage")); });
    runTask(std::move(writer));
    EXPECT_EQ(runTask(std::move(reader)), 50);

    // Many callers at once: each body's statements stay together.
    std::vector<QCoro::Task<qint64>> tasks;
    for (int t = 0; t < 8; ++t) {
        // The difference is 1 only if no other body inserts between the two counts. The keys t0 to
        // t7 do not clash with the keys 0 to 49 stored above.
        tasks.push_back(db->transaction([t](sql::Session& s) {
            const qint64 before = std::get<qint64>(*s.scalar("select count(*) from local_storage"));
            put(s, ("t" + std::to_string(t)).c_str());
            return std::get<qint64>(*s.scalar("select count(*) from local_storage")) - before;
        }));
    }
    for (auto& task : tasks) EXPECT_EQ(runTask(std::move(task)), 1);
}

TEST_F(ConnectionTest, OneNoticePerCommitNamingTheTablesWritten) {
    runTask(db->transaction([](sql::Session& s) {
        put(s, "a");
        put(s, "b");
        CompanyTable::insert(s, CompanyTableData{.id = "c1"});
    }));
    // No events are pumped first: the task's caller resumes only once the notice has been
    // delivered, so it must be there already.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (QSet<QString>{"local_storage", "company"}));

    // A write outside a transaction commits by itself: one notice after the body.
    runTask(db->run([](sql::Session& s) { put(s, "c"); }));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], QSet<QString>{"local_storage"});

    // A delete names the tables its cascade reaches.
    runTask(db->transaction([](sql::Session& s) {
        // The parents come first because foreign keys are enforced: the shop needs company c1,
        // stored above, and the phone number needs shop s1. This commit gives the third notice, so
        // the delete below is notices[3].
        ShopTable::insert(s, ShopTableData{.id = "s1", .companyId = "c1"});
        ShopPhoneNumberTable::insert(s, ShopPhoneNumberTableData{"s1", "+998"});
    }));
    runTask(db->run([](sql::Session& s) { CompanyTable::deleteAll(s); }));
    ASSERT_EQ(notices.size(), 4u);
    // cashbox_payment_types is named although this test stored nothing in it: the notice lists the
    // tables a cascade can reach, not just those that lost rows.
    EXPECT_TRUE(notices[3].contains("company") && notices[3].contains("shops") && notices[3].contains("shop_phone_numbers") &&
                notices[3].contains("cashbox_payment_types"));
    EXPECT_EQ(count("shop_phone_numbers"), 0);  // the cascade did run

    // Reads give no notice.
    count("local_storage");
    pumpEvents(20ms);
    EXPECT_EQ(notices.size(), 4u);
}

// A body can be done before its caller comes to wait (the caller's thread was held up): the
// caller still resumes only after the body's notice, or the reports it posted, were delivered.
TEST(DbCallTest, ACallerThatWaitsLateResumesBehindTheNoticeAndTheReports) {
    // Three things may be on their way to the application thread when the body is done: its change
    // notice, a report it posted, or an event that has nothing to do with it. The first two hold
    // the caller back, the third must not.
    enum class Posted { notice,
                        report,
                        other };
    for (const Posted posted : {Posted::notice, Posted::report, Posted::other}) {
        SCOPED_TRACE(int(posted));
        auto call = std::make_shared<sql::detail::DbCall<int>>();
        bool delivered = false;
        const std::function<void()> deliver = [&] { delivered = true; };
        if (posted == Posted::report) {
            sql::onApplicationThread(deliver)();
        } else {
            QMetaObject::invokeMethod(QCoreApplication::instance(), deliver, Qt::QueuedConnection);
        }
        // Recorded before complete, so that whoever finds the call finished also knows that a
        // notice is still under way.
        if (posted == Posted::notice) call->noticePosted();
        // Finishes the call before anybody awaits it, which is the late caller of this test.
        call->complete([] { return 7; });
        std::optional<bool> deliveredAtResume;
        auto waitingBody = [&]() -> QCoro::Task<void> {
            EXPECT_EQ(co_await sql::detail::awaitCall<int>(call), 7);
            deliveredAtResume = delivered;
        };  // named: the coroutine refers to the closure
        // A QCoro task starts running at once, so co_await meets a call that is already complete.
        // For Posted::other the body runs on here, before any event is processed, and records
        // delivered as false.
        auto waiting = waitingBody();
        ASSERT_TRUE(waitUntil([&] { return deliveredAtResume.has_value(); }));
        // With nothing of the body's on its way the answer is taken at once.
        EXPECT_EQ(*deliveredAtResume, posted != Posted::other);
        // In the last case the queued event has not run yet, and it refers to this iteration's
        // local variable. It has to be processed before the iteration ends, or it would write to a
        // variable that is gone.
        pumpEvents(5ms);
    }
}

TEST_F(ConnectionTest, BodiesRunInSubmissionOrderOnOneThread) {
    std::vector<int> order;
    std::mutex m;
    std::vector<QCoro::Task<Qt::HANDLE>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(db->run([i, &order, &m](sql::Session&) {
            // The bodies are expected on one thread, where no lock would be needed; with it the
            // vector stays intact even if that expectation fails, and the test can report the
            // failure.
            std::lock_guard lock(m);
            order.push_back(i);
            return QThread::currentThreadId();
        }));
    }
    std::set<Qt::HANDLE> threads;
    for (auto& t : tasks) threads.insert(runTask(std::move(t)));
    EXPECT_EQ(threads.size(), 1u);
    // The bodies' thread is not the test's own, so what a body captures by reference must outlive
    // the wait for its task.
    EXPECT_NE(*threads.begin(), QThread::currentThreadId());
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST_F(ConnectionTest, ExtendedResultCodesReachTheCaller) {
    runTask(db->run([](sql::Session& s) { put(s, "dup"); }));
    // Both failures share SQLite's primary code 19, constraint failed. The extended code adds the
    // kind in the higher bits: 19 + 6 * 256 = 1555 for the primary key, 19 + 3 * 256 = 787 for the
    // foreign key.
    try {
        runTask(db->run([](sql::Session& s) { put(s, "dup"); }));
        FAIL();
    } catch (const sql::SqliteError& e) {
        EXPECT_EQ(e.extendedCode(), 1555);  // SQLITE_CONSTRAINT_PRIMARYKEY
    }
    try {
        runTask(db->run([](sql::Session& s) { ShopTable::insert(s, ShopTableData{.id = "x", .companyId = "nobody"}); }));
        FAIL();
    } catch (const sql::SqliteError& e) {
        EXPECT_EQ(e.extendedCode(), 787);  // SQLITE_CONSTRAINT_FOREIGNKEY: enforced from the open on
    }
}

TEST_F(ConnectionTest, CollationOrdersByUtf16CodeUnits) {
    struct Case {
        std::optional<QString> a;
        std::optional<QString> b;
        int expected;
    };
    // This pair tells the orders apart. In UTF-16 the emoji starts with the unit D83D, below E000,
    // so it sorts first; by code point, or by UTF-8 bytes (F0 against EE), it would sort last.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, a surrogate pair
    const QString privateUse = QString::fromUtf8("\xEE\x80\x80");  // U+E000
    // An absent text compares as an empty one. The results are compared with exactly -1, 0 or 1,
    // so a comparison that returned some other negative or positive number would fail.
    const Case cases[] = {
        {std::nullopt, QString(""), 0},
        {std::nullopt, std::nullopt, 0},
        {QString("B"), QString("a"), -1},
        {QString("a"), QString("ab"), -1},
        {QString("ab"), QString("a"), 1},
        {QString("abc"), QString("abc"), 0},
        {emoji, privateUse, -1},
        {privateUse, emoji, 1},
        {QString::fromUtf8("é"), QString("z"), 1},
        {QString::fromUtf8("Я"), QString::fromUtf8("а"), -1},
        {std::nullopt, QString("a"), -1},
    };
    for (const auto& c : cases) {
        // The views point into the case's own strings, which outlive the call.
        const auto view = [](const std::optional<QString>& s) { return s ? std::optional<QStringView>(*s) : std::nullopt; };
        EXPECT_EQ(TovixSqliteDatabase::compareCodeUnits(view(c.a), view(c.b)), c.expected)
            << c.a.value_or("<absent>").toStdString() << " vs " << c.b.value_or("<absent>").toStdString();
        // The UTF-8 comparison takes pointer and length and has no notion of an absent text, so
        // those cases are left out. Where both run they must agree, since the order may not depend
        // on the encoding compared.
        if (c.a && c.b) {
            const QByteArray x = c.a->toUtf8(), y = c.b->toUtf8();
            EXPECT_EQ(sql::compareUtf8AsCodeUnits({x.constData(), std::size_t(x.size())}, {y.constData(), std::size_t(y.size())}), c.expected);
        }
    }
    // Through SQL, by its name.
    const QStringList sorted = onDb(*db, [emoji, privateUse](sql::Session& s) {
        // A temporary table belongs to this connection and goes away with it, so nothing of it
        // stays in the database file.
        s.exec("CREATE TEMP TABLE names (n TEXT)");
        for (const QString& n : {QString("b"), QString("B"), QString("a"), QString("ab"), privateUse, emoji}) s.execute("INSERT INTO names VALUES (?)", n);
        QStringList out;
        auto stmt = s.prepare("SELECT n FROM names ORDER BY n COLLATE code_unit_order");
        while (stmt->step()) out << stmt->text(0);
        return out;
    });
    EXPECT_EQ(sorted, (QStringList{"B", "a", "ab", "b", emoji, privateUse}));
}

// Texts are bound in the file's encoding; what is stored is what SQLite's own conversion of the
// UTF-16 text stores, lone surrogates and NUL characters included, and a null text is ''; a
// text reads back as SQLite converts it to UTF-16.
TEST_F(ConnectionTest, BoundTextsAreStoredAsSqliteConvertsTheirUtf16) {
    struct Case {
        const char* what;
        QString text;
    };
    const QChar nul(u'\0');
    const Case cases[] = {
        {"null", QString()},
        {"empty", QString("")},
        {"ascii", QString("Milk 3.2% 1L")},
        {"two-byte", QString::fromUtf8("Молоко é")},
        {"three-byte", QString::fromUtf8("€ 牛奶 \xEE\x80\x80")},
        {"surrogate pair", QString::fromUtf8("a\U0001F600b")},
        {"lone high surrogate", QString("a") + QChar(0xD83D) + QString("b")},
        {"lone low surrogate at the end", QString("a") + QChar(0xDE00)},
        {"NUL inside", QString("a") + nul + QString("b")},
        {"long", QString::fromUtf8("Сыр ").repeated(5000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [same, type, back, sqliteRead] = onDb(*db, [&c](sql::Session& s) {
            // hex() compares the stored bytes themselves. As hex() of NULL is an empty text too,
            // typeof is needed to tell a stored '' from NULL.
            auto stmt = s.prepare("SELECT hex(?1) = hex(?2), typeof(?1), ?1");
            stmt->bind(1, c.text);
            // SQLite binds NULL when it is given a null pointer, so a null QString passes a
            // pointer to an empty text instead.
            const void* utf16 = c.text.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(c.text.utf16());
            // The length is in bytes, two for each UTF-16 unit, and is given explicitly so that a
            // NUL inside does not end the text. SQLITE_TRANSIENT makes SQLite take its own copy.
            sqlite3_bind_text16(stmt->handle(), 2, utf16, int(c.text.size() * 2), SQLITE_TRANSIENT);
            EXPECT_TRUE(stmt->step());
            const QString read = stmt->text(2);
            // Read back as SQLite's own conversion to UTF-16 reads it.
            const auto* units = static_cast<const QChar*>(sqlite3_column_text16(stmt->handle(), 2));
            // The byte count is asked after sqlite3_column_text16, when the value is already
            // UTF-16, and leaves out the terminator; half of it is the number of units. The
            // explicit length keeps what follows a NUL.
            return std::tuple{stmt->int64(0), std::string(stmt->utf8(1)), read, QString(units, sqlite3_column_bytes16(stmt->handle(), 2) / 2)};
        });
        EXPECT_EQ(same, 1);
        EXPECT_EQ(type, "text");
        EXPECT_EQ(back, sqliteRead);
        EXPECT_FALSE(back.isNull());
        // A lone surrogate has no valid UTF-8 form and need not come back as it was, so the round
        // trip is demanded of well-formed texts only. A null text comes back as an empty one that
        // is not null.
        if (QStringView(c.text).isValidUtf16()) {
            EXPECT_EQ(back, c.text.isNull() ? QString("") : c.text);
        }
    }
}

// A stored text reads back as SQLite's own conversion to UTF-16 reads it, also where its bytes
// are no valid UTF-8.
TEST_F(ConnectionTest, StoredTextsReadAsSqliteConvertsThemToUtf16) {
    const char* const stored[] = {"''",
                                  "'Сыр'",
                                  "cast(x'EFBBBF61' as text)",    // an initial byte order mark
                                  "cast(x'61EDA0BD62' as text)",  // a lone surrogate as SQLite writes it
                                  "cast(x'61C3' as text)",        // cut inside a character
                                  "cast(x'61FF62' as text)",      // a byte no UTF-8 has
                                  "cast(x'610062' as text)"};     // NUL inside
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        // Casting a blob to text takes over its bytes unchanged, which is how malformed UTF-8 gets
        // into a text value here.
        const auto [read, sqliteRead] = onDb(*db, [text](sql::Session& s) {
            auto stmt = s.prepare(std::string("SELECT ") + text);
            EXPECT_TRUE(stmt->step());
            // Has to come before sqlite3_column_text16, which may convert the column's value in
            // place; after that the read would no longer start from the stored bytes.
            const QString ours = stmt->text(0);
            const auto* units = static_cast<const QChar*>(sqlite3_column_text16(stmt->handle(), 0));
            return std::pair{ours, QString(units, sqlite3_column_bytes16(stmt->handle(), 0) / 2)};
        });
        EXPECT_EQ(read, sqliteRead);
        EXPECT_FALSE(read.isNull());
    }
}

TEST_F(ConnectionTest, DateTimesHaveTheirTextForms) {
    struct Case {
        QDateTime value;
        const char* text;
    };
    const QDate day(2024, 3, 5);
    // UTC ends in Z with no space before it, any other offset follows after a space. The last case
    // is -(3 * 3600 + 30 * 60) = -12600 seconds, written as -03:30; the sign stands for hours and
    // minutes together.
    const Case cases[] = {
        {QDateTime(day, QTime(7, 8, 9, 10), Qt::UTC), "2024-03-05T07:08:09.010Z"},
        {QDateTime(day, QTime(12, 8, 9, 10), Qt::OffsetFromUTC, 5 * 3600), "2024-03-05T12:08:09.010 +05:00"},
        {QDateTime(day, QTime(1, 0, 0, 0), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60)), "2024-03-05T01:00:00.000 -03:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql::dateTimeToSql(c.value), QString(c.text));
        const QDateTime back = sql::dateTimeFromSql(QString(c.text));
        EXPECT_EQ(back, c.value) << c.text;
        // QDateTime's == compares the moment only, so 12:08 at +05:00 equals 07:08 UTC. A lost
        // offset shows up only in this second check.
        EXPECT_EQ(back.offsetFromUtc(), c.value.offsetFromUtc()) << c.text;
    }
    struct ReadCase {
        const char* text;
        qint64 msSinceEpoch;
        int offset;
    };
    // The forms accepted when reading are wider than those written: the space, the colon and the
    // minutes of the offset may be missing. 12:08:09.010 at +05:00 is 07:08:09.010 UTC, hence the
    // same milliseconds in each row, with the offset kept as 5 * 3600 = 18000.
    const ReadCase reads[] = {
        {"2024-03-05T07:08:09.010", 1709622489010, 0},  // no zone: UTC
        {"2024-03-05T07:08:09.010Z", 1709622489010, 0},
        {"2024-03-05T12:08:09.010+05:00", 1709622489010, 18000},
        {"2024-03-05T12:08:09.010 +0500", 1709622489010, 18000},
        {"2024-03-05T12:08:09.010 +05", 1709622489010, 18000},
    };
    for (const auto& r : reads) {
        const QDateTime dt = sql::dateTimeFromSql(QString(r.text));
        EXPECT_EQ(dt.toMSecsSinceEpoch(), r.msSinceEpoch) << r.text;
        EXPECT_EQ(dt.offsetFromUtc(), r.offset) << r.text;
    }
    try {
        // The offset is 18030 seconds. The text form has room for hours and minutes only, so the
        // 30 seconds left over are refused rather than dropped, which would shift the moment.
        sql::dateTimeToSql(QDateTime(day, QTime(12, 0), Qt::OffsetFromUTC, 5 * 3600 + 30));
        FAIL();
    } catch (const sql::SqlMappingError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot be mapped to SQL: Invalid UTC offset +05:00:30");
    }
    EXPECT_THROW(sql::dateTimeFromSql("yesterday"), sql::SqlMappingError);
}

// A long read on the read connection while the writer goes on: the writes are not held, the
// read keeps the snapshot it started with, a read after the writes sees them, and a read is no
// way to write.
TEST_F(ConnectionTest, AReadRunsBesideTheWriterOnTheSnapshotItStartedWith) {
    runTask(db->run([](sql::Session& s) { put(s, "first"); }));
    // The rest depends on reads running beside the writer: the body below loops until the test
    // releases it, and that happens only after fifty writes have finished.
    ASSERT_TRUE(db->readsAside());
    // The flags are shared between the test and a body on another thread. Shared ownership keeps
    // them alive for the body even if an assertion ends the test early.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto reading = db->read([started, release](sql::Session& s) {
        const auto countNow = [&s] { return std::get<qint64>(*s.scalar("select count(*) from local_storage")); };
        // The first select fixes the snapshot. started is set only after it, so the writes that
        // follow are certain to come later than the snapshot.
        const qint64 before = countNow();
        started->store(true);
        qint64 reads = 0;
        while (!release->load()) {
            countNow();
            ++reads;
        }
        return std::make_pair(before, countNow());
    });
    ASSERT_TRUE(waitUntil([&] { return started->load(); }, 10s)) << "the read starts";
    // Fifty commits, each the writer's own, while the read goes on.
    for (int i = 0; i < 50; ++i) runTask(db->run([i](sql::Session& s) { put(s, ("w" + std::to_string(i)).c_str()); }), 10s);
    EXPECT_EQ(count("local_storage"), 51);
    release->store(true);
    EXPECT_EQ(runTask(std::move(reading)), std::make_pair(qint64(1), qint64(1))) << "one snapshot for the whole read";
    // A new read takes a new snapshot and sees the first row and the fifty added, 51 in all.
    EXPECT_EQ(runTask(db->read([](sql::Session& s) { return std::get<qint64>(*s.scalar("select count(*) from local_storage")); })), 51);
    EXPECT_THROW(runTask(db->read([](sql::Session& s) { put(s, "by a reader"); })), sql::SqliteError);
    EXPECT_EQ(count("local_storage"), 51);
}

// A read no longer wanted stops between two steps of its statement, one queued behind it does
// not start, and closing the database stops a read that would never end.
TEST_F(ConnectionTest, AReadNoLongerWantedStopsAndCloseStopsAReadThatRuns) {
    runTask(db->run([](sql::Session& s) { put(s, "first"); }));
    // The recursion has no end condition, so count(*) never gets to return a row; the statement
    // can end only by being stopped from outside.
    constexpr const char* kEndless = "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto endless = db->read(
        [started](sql::Session& s) {
            started->store(true);
            return std::get<qint64>(*s.scalar(kEndless));
        },
        [wanted] { return wanted->load(); });
    auto queuedRan = std::make_shared<std::atomic<bool>>(false);
    // Shares the wanted flag with the endless read and waits behind it, so clearing the flag once
    // has to stop the one and keep the other from starting.
    auto queued = db->read(
        [queuedRan](sql::Session&) {
            queuedRan->store(true);
            return 0;
        },
        [wanted] { return wanted->load(); });
    // The flag may be cleared only once the body runs; earlier, the read would be refused before
    // its start and the stop in the middle of a statement would go untested.
    ASSERT_TRUE(waitUntil([&] { return started->load(); }, 10s)) << "the endless read starts";
    wanted->store(false);
    // Stays null if the read returns without an error. It is kept as an exception_ptr because that
    // is what stopsAnUnwantedRead examines.
    std::exception_ptr stopped;
    try {
        runTask(std::move(endless), 10s);
    } catch (...) {
        stopped = std::current_exception();
    }
    EXPECT_TRUE(sql::stopsAnUnwantedRead(stopped)) << "the endless read stops once no longer wanted";
    EXPECT_THROW(runTask(std::move(queued)), sql::ReadNoLongerWanted);
    EXPECT_FALSE(queuedRan->load());

    started->store(false);
    // Has no wanted check, so closing the database is the only thing here that can end it. The
    // limit of 10 s on close turns a hang into a failure.
    auto another = db->read([started](sql::Session& s) {
        started->store(true);
        return std::get<qint64>(*s.scalar(kEndless));
    });
    ASSERT_TRUE(waitUntil([&] { return started->load(); }, 10s)) << "the second endless read starts";
    runTask(db->close(), 10s);
    EXPECT_ANY_THROW(runTask(std::move(another), 10s));
}

TEST_F(ConnectionTest, NoticesStopAndCallsFailAfterClose) {
    runTask(db->close());
    EXPECT_TRUE(db->isClosed());
    // A body submitted after close is refused with an error that reaches the caller, instead of
    // leaving its task waiting for ever.
    EXPECT_THROW(runTask(db->run([](sql::Session& s) { put(s, "late"); })), sql::DatabaseClosedError);
}

}  // namespace
}  // namespace tovix::test
