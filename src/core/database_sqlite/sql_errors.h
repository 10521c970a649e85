#pragma once

// Errors of the database layer. SQLite failures keep their extended result code all the way to
// the caller, so that a corrupt or foreign file can be told apart from a busy one.

#include <exception>
#include <stdexcept>
#include <string>

#include "core/utils/state_error.h"

namespace tovix::sql {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int extendedCode, const std::string& message);
    int extendedCode() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }

private:
    int code_;
};

// An error raised on the database thread and handed on by another layer, holding its cause.
class DatabaseCallError : public std::runtime_error {
public:
    explicit DatabaseCallError(std::exception_ptr cause);
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// A NULL (or missing) value in a column that the row type cannot hold as absent.
class NullValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that has no stored form (a date-time whose offset has seconds, a list of the wrong
// shape).
class SqlMappingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The database was closed, or the call came after close().
class DatabaseClosedError : public std::runtime_error {
public:
    DatabaseClosedError() : std::runtime_error("the database is closed") {}
};

// A read on the read connection whose caller no longer wants it (a newer read of the same
// question came): it stopped before it started or between two steps of a statement.
class ReadNoLongerWanted : public std::runtime_error {
public:
    ReadNoLongerWanted() : std::runtime_error("the read is no longer wanted") {}
};

// Whether the error is a statement interrupted (sqlite3_interrupt, or a progress handler's answer).
bool isInterruption(std::exception_ptr error);

// Whether the error stops a read that is no longer wanted (see ReadNoLongerWanted), whose
// caller drops it rather than reading another way.
bool stopsAnUnwantedRead(std::exception_ptr error);

// True when the error is, or wraps (at most 8 levels deep), an SQLite error whose primary code
// says the file is corrupt (11) or not a database (26).
bool describesUnusableDatabaseFile(std::exception_ptr error);

}  // namespace tovix::sql
