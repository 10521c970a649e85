#pragma once

// Helpers every DAO uses: identifier lists cut for SQL IN lists, de-duplication before batch
// writes, and reads that follow table changes.

#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace tovix {

inline constexpr qsizetype kSqlChunkSize = 500;

// A lazily produced sequence of slices of at most 500 items, in list order.
template <class T>
class SqlChunks {
public:
    explicit SqlChunks(QList<T> items) : items_(std::move(items)) {}

    class iterator {
    public:
        using value_type = QList<T>;
        using difference_type = std::ptrdiff_t;
        iterator(const QList<T>* items, qsizetype start) : items_(items), start_(start) {}
        QList<T> operator*() const { return items_->mid(start_, kSqlChunkSize); }
        iterator& operator++() {
            start_ = std::min(start_ + kSqlChunkSize, items_->size());
            return *this;
        }
        bool operator==(const iterator& o) const { return start_ == o.start_; }

    private:
        const QList<T>* items_;
        qsizetype start_;
    };

    iterator begin() const { return iterator(&items_, 0); }
    iterator end() const { return iterator(&items_, items_.size()); }

private:
    QList<T> items_;
};

template <class T>
SqlChunks<T> splitIntoSqlChunks(QList<T> items) {
    return SqlChunks<T>(std::move(items));
}

// "?, ?, ?" for an IN list of `count` bound values.
inline std::string sqlPlaceholders(qsizetype count) {
    std::string out;
    for (qsizetype i = 0; i < count; ++i) out += i ? ", ?" : "?";
    return out;
}

// The first item of each key, and every item whose key is null, in input order.
template <class T, class KeyFn>
QList<T> keepFirstPerKey(const QList<T>& items, KeyFn key) {
    using K = typename std::invoke_result_t<KeyFn&, const T&>::value_type;
    QSet<K> seen;
    QList<T> out;
    for (const auto& item : items) {
        const std::optional<K> k = key(item);
        if (!k) {
            out.push_back(item);
        } else if (!seen.contains(*k)) {
            seen.insert(*k);
            out.push_back(item);
        }
    }
    return out;
}

// The same, but items without a key share one key: only the first of them stays.
template <class T, class KeyFn>
QList<T> keepFirstPerKeyOrMissing(const QList<T>& items, KeyFn key) {
    using K = typename std::invoke_result_t<KeyFn&, const T&>::value_type;
    QSet<K> seen;
    bool seenMissing = false;
    QList<T> out;
    for (const auto& item : items) {
        const std::optional<K> k = key(item);
        if (!k) {
            if (!std::exchange(seenMissing, true)) out.push_back(item);
        } else if (!seen.contains(*k)) {
            seen.insert(*k);
            out.push_back(item);
        }
    }
    return out;
}

namespace query_detail {

template <class T>
struct WatchState {
    std::function<QCoro::Task<T>()> read;
    QSet<QString> tables;
    StreamHandlers<T> handlers;
    bool owed = true;
    bool running = false;
    bool cancelled = false;
    bool finished = false;
    bool doneSent = false;
    Subscription changes;
    Subscription closing;
};

template <class T>
void closeWhenIdle(const std::shared_ptr<WatchState<T>>& st) {
    if (!st->finished || st->running || st->doneSent) return;
    st->doneSent = true;
    if (!st->cancelled && st->handlers.onDone) st->handlers.onDone();
}

template <class T>
QCoro::Task<void> readWhileOwed(std::shared_ptr<WatchState<T>> st) {
    if (st->running) co_return;
    st->running = true;
    while (st->owed && !st->cancelled && !st->finished) {
        st->owed = false;
        std::optional<T> value;
        std::exception_ptr error;
        try {
            // Named first: GCC 12 destroys a temporary awaited inside a try twice.
            auto reading = st->read();
            value.emplace(co_await std::move(reading));
        } catch (...) {
            error = std::current_exception();
        }
        if (st->cancelled || st->finished) break;
        if (value && st->handlers.onValue) st->handlers.onValue(*value);
        if (error && st->handlers.onError) st->handlers.onError(error);
    }
    st->running = false;
    closeWhenIdle(st);
}

}  // namespace query_detail

// A stream of `read()` results: one at once, then one after every change notice naming any of
// `tables`. Notices that arrive during a read cause exactly one more read after it. Every
// completed read is emitted (add .distinct() to drop repeats); the stream ends when the
// database closes, dropping a read still running.
template <class T>
Stream<T> watchReads(TovixSqliteDatabase& db, QStringList tables, std::function<QCoro::Task<T>()> read) {
    TovixSqliteDatabase* database = &db;
    QSet<QString> names(tables.begin(), tables.end());
    return Stream<T>([database, names, read](StreamHandlers<T> handlers) {
        auto st = std::make_shared<query_detail::WatchState<T>>();
        st->read = read;
        st->tables = names;
        st->handlers = std::move(handlers);
        std::weak_ptr<query_detail::WatchState<T>> weak = st;
        st->changes = database->onTablesChanged([weak](const QSet<QString>& changed) {
            auto s = weak.lock();
            if (!s || !s->tables.intersects(changed)) return;
            s->owed = true;
            query_detail::readWhileOwed(s);
        });
        st->closing = database->onClosed([weak] {
            auto s = weak.lock();
            if (!s) return;
            s->finished = true;
            query_detail::closeWhenIdle(s);
        });
        if (database->isClosed()) {
            st->finished = true;
            query_detail::closeWhenIdle(st);
        } else {
            query_detail::readWhileOwed(st);
        }
        return Subscription([st] {
            st->cancelled = true;
            st->changes.cancel();
            st->closing.cancel();
        });
    });
}

}  // namespace tovix
