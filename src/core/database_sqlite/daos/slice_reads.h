#pragma once

// Reads of a slice of rows by id, for the exports: the slice's ids go in once per statement as
// one JSON array, and each row names its id by its place in the array, so no id is read back or
// looked up.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/statement.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovix::slice_reads {

inline QString idArrayOf(const QStringList& ids) {
    QString json;
    json.reserve(ids.size() * 40);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) json += QLatin1Char(',');
        json += QLatin1Char('"');
        for (const QChar c : ids.at(i)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                json += QLatin1Char('\\');
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

// Texts are made from the stored UTF-8 without SQLite's UTF-16 copy.
inline std::optional<QString> textOrNone(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    const std::string_view utf8 = stmt.utf8(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Texts a slice repeats (names, genders, shops, groups) made once: a later row with the same bytes
// shares the first one's QString instead of converting and allocating again. Bounded, so a
// column of unique texts costs only its lookups.
class SharedTexts {
public:
    std::optional<QString> of(const sql::Statement& stmt, int column) {
        if (stmt.isNull(column)) return std::nullopt;
        return of(stmt.utf8(column));
    }
    QString of(std::string_view utf8) {
        if (const auto it = texts_.find(utf8); it != texts_.end()) return it->second;
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        if (texts_.size() < kMost) texts_.emplace(std::string(utf8), text);
        return text;
    }

private:
    static constexpr std::size_t kMost = 4096;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts_;
};

inline std::optional<double> realOrNone(const sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    return stmt.real(column);
}

// A slice's ids in key order, with each one's place in the slice: looked up in this order, the
// key index is walked forward instead of jumping about it. Repeats stay, one entry each.
struct KeyOrder {
    QString idArray;
    std::vector<std::size_t> places;  // by position in idArray
};

inline KeyOrder keyOrderOf(const QStringList& ids) {
    // The store compares ids as UTF-8 bytes; code-unit order differs only beyond the basic
    // plane, which only costs locality, never a row.
    KeyOrder out;
    out.places.resize(std::size_t(ids.size()));
    for (std::size_t i = 0; i < out.places.size(); ++i) out.places[i] = i;
    std::stable_sort(out.places.begin(), out.places.end(), [&ids](std::size_t a, std::size_t b) {
        return QStringView(ids.at(qsizetype(a))).compare(QStringView(ids.at(qsizetype(b)))) < 0;
    });
    QStringList ordered;
    ordered.reserve(ids.size());
    for (const std::size_t place : out.places) ordered.push_back(ids.at(qsizetype(place)));
    out.idArray = idArrayOf(ordered);
    return out;
}

// A slice's rowids in ascending order, with each one's place in the slice: the table is then
// walked forward by its own key, without a second index. Repeats stay, one entry each.
inline KeyOrder rowidOrderOf(const std::vector<qint64>& rowids) {
    KeyOrder out;
    out.places.resize(rowids.size());
    for (std::size_t i = 0; i < out.places.size(); ++i) out.places[i] = i;
    std::stable_sort(out.places.begin(), out.places.end(), [&rowids](std::size_t a, std::size_t b) { return rowids[a] < rowids[b]; });
    std::string json;
    json.reserve(rowids.size() * 8 + 2);
    json += '[';
    for (std::size_t k = 0; k < out.places.size(); ++k) {
        if (k) json += ',';
        json += std::to_string(rowids[out.places[k]]);
    }
    json += ']';
    out.idArray = QString::fromLatin1(json.data(), qsizetype(json.size()));
    return out;
}

// Each row of `sql`, whose one parameter is `order`'s id array and whose first column a place
// there, as `each(place, row)`, in lookup order.
template <class Each>
void eachSliceRow(sql::Session& s, const std::string& sql, const KeyOrder& order, Each each) {
    auto stmt = s.prepare(sql);
    stmt->bind(1, order.idArray);
    while (stmt->step()) {
        const auto at = std::size_t(stmt->int64(0));
        if (at < order.places.size()) each(order.places[at], *stmt);
    }
}

// Whether the text in `column` is `id`.
inline bool holdsText(const sql::Statement& stmt, int column, const QString& id) {
    if (stmt.isNull(column)) return false;
    const std::string_view utf8 = stmt.utf8(column);
    return QAnyStringView::equal(QUtf8StringView(utf8.data(), qsizetype(utf8.size())), id);
}

// The row of `table` of each of a slice's ids (`ids`, in key order as `idOrder`), as
// `each(place, row, first)` with `columns` (over `c`) from column `first` on. Each is sought by
// the rowid the search found it at (`rowidOrder`, none for all by id) where that row still holds
// the id in `idColumn`, and by the id where not: a replacing write gives a row a new rowid, and
// the old one may hold another row by then. An id without a row gives nothing.
template <class Each>
void eachRowByRowidOrId(sql::Session& s, const std::string& columns, const std::string& table, const std::string& idColumn,
                        const QStringList& ids, const KeyOrder& idOrder, const KeyOrder& rowidOrder, Each each) {
    std::vector<bool> found(std::size_t(ids.size()), false);
    if (!rowidOrder.places.empty()) {
        eachSliceRow(s,
                     "SELECT j.\"key\", c.\"" + idColumn + "\", " + columns + " FROM json_each(?) j CROSS JOIN \"" + table +
                         "\" c ON c.rowid = j.\"value\"",
                     rowidOrder, [&](std::size_t place, const sql::Statement& row) {
                         if (place >= found.size() || found[place] || !holdsText(row, 1, ids.at(qsizetype(place)))) return;
                         found[place] = true;
                         each(place, row, 2);
                     });
    }
    QStringList missed;
    std::vector<std::size_t> missedPlaces;
    for (std::size_t p = 0; p < found.size(); ++p) {
        if (found[p]) continue;
        missed.push_back(ids.at(qsizetype(p)));
        missedPlaces.push_back(p);
    }
    if (missed.isEmpty()) return;
    const bool all = missed.size() == ids.size();
    const KeyOrder missedOrder = all ? KeyOrder{} : keyOrderOf(missed);
    eachSliceRow(s,
                 "SELECT j.\"key\", " + columns + " FROM json_each(?) j CROSS JOIN \"" + table + "\" c ON c.\"" + idColumn + "\" = j.\"value\"",
                 all ? idOrder : missedOrder, [&](std::size_t at, const sql::Statement& row) { each(missedPlaces[at], row, 1); });
}

// Each row of `SELECT place, rowid, <columns>` (columns from column 2 on) of `table` whose
// `keyColumn` holds one of the ids (as `order` lists them), as eachSliceRow gives it.
template <class Each>
void eachChildRow(sql::Session& s, const std::string& columns, const std::string& table, const std::string& keyColumn, const KeyOrder& order,
                  Each each) {
    eachSliceRow(s,
                 "SELECT j.\"key\", c.rowid, " + columns + " FROM json_each(?) j CROSS JOIN \"" + table + "\" c ON c.\"" + keyColumn +
                     "\" = j.\"value\"",
                 order, each);
}

// Rows that name their place in a slice (`place`, 0..count-1) and their stored order (`rowid`):
// the rows of place p are rows[order[starts[p]]] .. rows[order[starts[p + 1] - 1]], by rowid.
struct PlaceRanges {
    std::vector<std::size_t> starts;
    std::vector<std::size_t> order;

    template <class Row>
    PlaceRanges(const std::vector<Row>& rows, std::size_t count) : starts(count + 1, 0), order(rows.size()) {
        for (const Row& r : rows) {
            if (r.place < count) ++starts[r.place + 1];
        }
        for (std::size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        order.resize(starts.back());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (rows[k].place < count) order[next[rows[k].place]++] = k;
        }
        for (std::size_t p = 0; p < count; ++p) {
            const auto first = order.begin() + std::ptrdiff_t(starts[p]);
            const auto last = order.begin() + std::ptrdiff_t(starts[p + 1]);
            if (last - first > 1) std::sort(first, last, [&rows](std::size_t a, std::size_t b) { return rows[a].rowid < rows[b].rowid; });
        }
    }
    template <class Rows, class Each>
    void forEach(Rows& rows, std::size_t place, Each each) const {
        for (std::size_t k = starts[place]; k < starts[place + 1]; ++k) each(rows[order[k]]);
    }
};

// `add(record, row)` takes each row `read` makes (from column 2 on, see eachChildRow) for a
// record the slice holds (`records[place]`, empty where the id had none), record by record and a
// record's rows in stored (rowid) order. They come in lookup order: sorting them here costs less
// than a sort in SQL.
template <class Record, class Read, class Add>
void childRowsInStoredOrder(sql::Session& s, const std::string& columns, const std::string& table, const std::string& keyColumn,
                            const KeyOrder& order, std::vector<std::optional<Record>>& records, Read read, Add add) {
    using Row = std::decay_t<decltype(read(std::declval<const sql::Statement&>()))>;
    struct Found {
        std::size_t place;
        qint64 rowid;
        Row row;
    };
    std::vector<Found> found;
    eachChildRow(s, columns, table, keyColumn, order, [&](std::size_t place, const sql::Statement& stmt) {
        if (place < records.size() && records[place]) found.push_back({place, stmt.int64(1), read(stmt)});
    });
    const PlaceRanges ranges(found, records.size());
    for (std::size_t p = 0; p < records.size(); ++p) ranges.forEach(found, p, [&](Found& f) { add(*records[p], std::move(f.row)); });
}

// The rows of `table` whose `keyColumn` holds one of the ids, each appended to `into` with its
// place and rowid set and `read(row, stmt)` filling the rest (see eachChildRow), in lookup
// order: PlaceRanges puts them in order later, off the database thread.
template <class Row, class Read>
void childRowsAsFound(sql::Session& s, const std::string& columns, const std::string& table, const std::string& keyColumn, const KeyOrder& order,
                      std::vector<Row>& into, Read read) {
    eachChildRow(s, columns, table, keyColumn, order, [&](std::size_t place, const sql::Statement& stmt) {
        Row& row = into.emplace_back();
        row.place = place;
        row.rowid = stmt.int64(1);
        read(row, stmt);
    });
}

// A text as the store holds it (UTF-8), kept in a slice's RawTexts: the database thread copies
// bytes only, and the texts are made where the slice is used. `size` -1 is none.
struct RawText {
    std::uint32_t at = 0;
    std::int32_t size = -1;
};

class RawTexts {
public:
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
    RawText add(const sql::Statement& stmt, int column) {
        if (stmt.isNull(column)) return {};
        const std::string_view utf8 = stmt.utf8(column);
        const RawText text{std::uint32_t(bytes_.size()), std::int32_t(utf8.size())};
        bytes_.append(utf8);
        return text;
    }
    std::optional<std::string_view> view(RawText text) const {
        if (text.size < 0) return std::nullopt;
        return std::string_view(bytes_.data() + text.at, std::size_t(text.size));
    }
    // The text made from the bytes; none gives the empty text.
    QString text(RawText text) const {
        const auto v = view(text);
        return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
    }
    std::optional<QString> textOrNone(RawText text) const {
        if (text.size < 0) return std::nullopt;
        return this->text(text);
    }

private:
    std::string bytes_;
};

}  // namespace tovix::slice_reads
