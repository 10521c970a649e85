/*
 * Builds the messages of database errors and sorts caught errors into kinds. The tests take an
 * exception_ptr, rethrow it and decide by the catch clause it lands in, so a null pointer or a
 * foreign type answers false. Only the unusable-file test looks inside a DatabaseCallError; for
 * the other two a wrapped error counts as foreign.
 */
#include "core/database_sqlite/sql_errors.h"

#include <sqlite3.h>

namespace tovix::sql {

SqliteError::SqliteError(int extendedCode, const std::string& message)
    : std::runtime_error(message + " (code " + std::to_string(extendedCode) + ")"), code_(extendedCode) {}

namespace {
std::string causeText(const std::exception_ptr& cause) {
    try {
        if (cause) std::rethrow_exception(cause);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}
}  // namespace

// The base class is initialised before cause_, so the text is read from the pointer before it is
// moved away.
DatabaseCallError::DatabaseCallError(std::exception_ptr cause)
    : std::runtime_error(causeText(cause)), cause_(std::move(cause)) {}

bool isInterruption(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        return e.primaryCode() == SQLITE_INTERRUPT;
    } catch (...) {
    }
    return false;
}

bool stopsAnUnwantedRead(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const ReadNoLongerWanted&) {
        return true;
    } catch (...) {
    }
    return isInterruption(error);
}

bool describesUnusableDatabaseFile(std::exception_ptr error) {
    for (int unwrapped = 0; error;) {
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseCallError& wrapper) {
            // Eight wrappers around an SQLITE_CORRUPT error still answer true, a ninth answers
            // false.
            if (unwrapped == 8) return false;
            ++unwrapped;
            error = wrapper.cause();
            continue;
        } catch (const SqliteError& e) {
            return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
        } catch (...) {
            return false;
        }
    }
    return false;
}

}  // namespace tovix::sql
