#pragma once

// `ordered_concat(value, separator, key)`: group_concat of the values in ascending order of an
// integer key (the rowid of the rows concatenated). The SQLite of Debian 12 has no ORDER BY
// inside group_concat; this aggregate stands in for it on every connection.

struct sqlite3;

namespace tovix::sql {

// Also `rowid_list(rowid)`: the integers of the group as one blob of native 64-bit integers in
// the order the rows came, or NULL for none; a long list of rowids read without text between.
// And `texts_hold(word, text, ...)`: 1 where `instr(text, word) > 0` for any of the texts.
void registerOrderedConcat(sqlite3* db);

}  // namespace tovix::sql
