#pragma once

// Helpers every DAO uses: identifier lists cut for SQL IN lists, de-duplication before batch
// writes, and reads that follow table changes.

#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The values of an IN list padded to one of a few lengths by repeating the last one, which the
// list ignores: statements are cached by their text, and lists of every length would leave one
// statement each behind.
template <class T>
QList<T> paddedForInList(QList<T> values) {
    if (values.isEmpty() || values.size() >= kSqlChunkSize) return values;
    qsizetype length = 8;
    while (length < values.size()) length *= 2;
    length = std::min(length, kSqlChunkSize);
    const T last = values.back();
    values.reserve(length);
    while (values.size() < length) values.push_back(last);
    return values;
}

namespace query_detail {

// A key of an item: a key that is no optional is always there.
template <class V>
std::optional<V> asKey(const V& v) {
    return v;
}
template <class V>
const std::optional<V>& asKey(const std::optional<V>& v) {
    return v;
}

}  // namespace query_detail

// Calls `fn(item)` for each item of `items` that `pass` takes and whose key no item taken before
// it has, in input order. `key` is a member or a callable giving the key, or an optional one;
// items without a key are each a first, or share one key (`oneMissing`).
template <class T, class Pass, class Key, class Fn>
void forEachFirstPerKey(const QList<T>& items, bool oneMissing, const Pass& pass, const Key& key, const Fn& fn) {
    const auto keyOf = [&key](const T& item) { return query_detail::asKey(std::invoke(key, item)); };
    using K = typename std::invoke_result_t<decltype(keyOf), const T&>::value_type;
    constexpr qsizetype kFew = 8;  // a longer list keeps a set of the keys met
    std::vector<K> few;
    QSet<K> many;
    if (items.size() > kFew) many.reserve(items.size());
    bool missingMet = false;
    for (const T& item : items) {
        if (!pass(item)) continue;
        const std::optional<K> k = keyOf(item);
        bool first = true;
        if (!k) {
            first = !(oneMissing && std::exchange(missingMet, true));
        } else if (items.size() > kFew) {
            const auto before = many.size();
            many.insert(*k);
            first = many.size() != before;
        } else if (std::find(few.begin(), few.end(), *k) != few.end()) {
            first = false;
        } else {
            few.push_back(*k);
        }
        if (first) fn(item);
    }
}

namespace query_detail {

// The first item of each key in input order; items without a key all stay, or only the first of
// them (`oneMissing`). A list that repeats no key is returned as it is, sharing its items: a
// product's lists hold one or two rows each, a bulk write hundreds of thousands of them.
template <class T, class KeyFn>
QList<T> keepFirstPerKey(const QList<T>& items, KeyFn& key, bool oneMissing) {
    if (items.size() < 2) return items;
    qsizetype kept = 0;
    std::vector<bool> keep(std::size_t(items.size()));
    const auto all = [](const T&) { return true; };
    forEachFirstPerKey(items, oneMissing, all, key, [&](const T& item) {
        keep[std::size_t(&item - items.constData())] = true;
        ++kept;
    });
    if (kept == items.size()) return items;
    QList<T> out;
    out.reserve(kept);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (keep[std::size_t(i)]) out.push_back(items[i]);
    }
    return out;
}

}  // namespace query_detail

// The first item of each key, and every item whose key is null, in input order.
template <class T, class KeyFn>
QList<T> keepFirstPerKey(const QList<T>& items, KeyFn key) {
    return query_detail::keepFirstPerKey(items, key, false);
}

// The same, but items without a key share one key: only the first of them stays.
template <class T, class KeyFn>
QList<T> keepFirstPerKeyOrMissing(const QList<T>& items, KeyFn key) {
    return query_detail::keepFirstPerKey(items, key, true);
}

// How a watch paces its reads. A notice naming any table outside `settled` reads at once; one
// naming only `settled` tables waits until such notices pause for `quiet` (at most `deadline`
// after the first of them), so a burst of transactions, an inbound sync writing the catalogue
// page by page, costs one read after it. A writer slower than `quiet` a transaction leaves no
// pause between its notices but keeps bodies in flight on the database: with `longest` set, the
// read waits on while any are, up to `longest` after the first notice, so it never goes stale
// for good.
struct WatchPacing {
    QSet<QString> settled;
    std::chrono::milliseconds quiet{150};
    std::chrono::milliseconds deadline{1000};
    std::chrono::milliseconds longest{0};
};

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
    // Set while listen() runs: a read that is over before it is awaited must not reach the
    // handlers before the listener holds its subscription and has set itself up.
    bool listening = false;
    // Results waiting for the next turn of the event loop, oldest first; later results queue
    // behind them, so the listener sees the reads in the order they ended.
    std::deque<std::pair<std::optional<T>, std::exception_ptr>> pending;
    Subscription changes;
    Subscription closing;
    WatchPacing pacing;
    std::unique_ptr<QTimer> quiet;
    std::unique_ptr<QTimer> deadline;
    // Since the first notice the read settles on; invalid while none waits.
    QElapsedTimer settling;
};

template <class T>
void closeWhenIdle(const std::shared_ptr<WatchState<T>>& st) {
    if (!st->finished || st->running || st->doneSent || !st->pending.empty()) return;
    st->doneSent = true;
    if (!st->cancelled && st->handlers.onDone) st->handlers.onDone();
}

template <class T>
void stopPacing(WatchState<T>& st) {
    if (st.quiet) st.quiet->stop();
    if (st.deadline) st.deadline->stop();
    st.settling.invalidate();
}

template <class T>
void deliver(WatchState<T>& st, const std::optional<T>& value, const std::exception_ptr& error) {
    if (value && st.handlers.onValue) st.handlers.onValue(*value);
    if (error && st.handlers.onError) st.handlers.onError(error);
}

// Runs fn(state) on the next turn of the event loop, unless the watch has gone by then.
template <class T, class F>
void nextTurn(const std::shared_ptr<WatchState<T>>& st, F fn) {
    std::weak_ptr<WatchState<T>> weak = st;
    QTimer::singleShot(0, [weak, fn = std::move(fn)] {
        if (auto s = weak.lock()) fn(s);
    });
}

// Hands a result over at once, or on the next turn while listen() runs or earlier results wait.
template <class T>
void handOver(const std::shared_ptr<WatchState<T>>& st, std::optional<T> value, std::exception_ptr error) {
    if (!st->listening && st->pending.empty()) return deliver(*st, value, error);
    st->pending.emplace_back(std::move(value), error);
    if (st->pending.size() > 1) return;  // the turn is booked already
    nextTurn(st, [](const std::shared_ptr<WatchState<T>>& s) {
        while (!s->pending.empty() && !s->cancelled) {
            auto [v, e] = std::move(s->pending.front());
            s->pending.pop_front();
            deliver(*s, v, e);
        }
        s->pending.clear();
        closeWhenIdle(s);
    });
}

template <class T>
QCoro::Task<void> readWhileOwed(std::shared_ptr<WatchState<T>> st) {
    if (st->running) co_return;
    st->running = true;
    while (st->owed && !st->cancelled && !st->finished) {
        st->owed = false;
        // This read covers every notice so far, a settling one too.
        stopPacing(*st);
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
        handOver(st, std::move(value), error);
    }
    st->running = false;
    closeWhenIdle(st);
}

template <class T>
void readNow(const std::shared_ptr<WatchState<T>>& st) {
    st->owed = true;
    readWhileOwed(st);
}

template <class T>
void settleThenRead(const std::shared_ptr<WatchState<T>>& st, const TovixSqliteDatabase* db) {
    if (!st->quiet) {
        std::weak_ptr<WatchState<T>> weak = st;
        auto fire = [weak, db] {
            auto s = weak.lock();
            if (!s || s->finished || s->cancelled) return;
            const bool writing = s->pacing.longest.count() > 0 && db->jobsInFlight() > 0;
            if (writing && s->settling.isValid() && s->settling.elapsed() < s->pacing.longest.count()) {
                s->quiet->start();  // looks again once a quiet spell has passed
                return;
            }
            readNow(s);
        };
        for (auto* timer : {&st->quiet, &st->deadline}) {
            *timer = std::make_unique<QTimer>();
            (*timer)->setSingleShot(true);
            QObject::connect(timer->get(), &QTimer::timeout, fire);
        }
        st->quiet->setInterval(st->pacing.quiet);
        st->deadline->setInterval(st->pacing.deadline);
    }
    st->quiet->start();
    if (!st->settling.isValid()) {
        st->settling.start();
        st->deadline->start();
    }
}

}  // namespace query_detail

// A stream of `read()` results: one at once, then one after every change notice naming any of
// `tables`, paced as `pacing` says (by default every notice reads at once). Notices that arrive
// during a read cause exactly one more read after it. Every completed read is emitted (add
// .distinct() to drop repeats), in the order the reads ended and never inside listen(): a read
// over at once reaches the listener on the next turn of the event loop. The stream ends when
// the database closes, dropping a read still running.
template <class T>
Stream<T> watchReads(TovixSqliteDatabase& db, QStringList tables, std::function<QCoro::Task<T>()> read, WatchPacing pacing = {}) {
    TovixSqliteDatabase* database = &db;
    QSet<QString> names(tables.begin(), tables.end());
    return Stream<T>([database, names, read, pacing](StreamHandlers<T> handlers) {
        auto st = std::make_shared<query_detail::WatchState<T>>();
        st->read = read;
        st->tables = names;
        st->pacing = pacing;
        st->handlers = std::move(handlers);
        std::weak_ptr<query_detail::WatchState<T>> weak = st;
        st->changes = database->onTablesChanged([weak, database](const QSet<QString>& changed) {
            auto s = weak.lock();
            if (!s || !s->tables.intersects(changed)) return;
            const QSet<QString> hit = s->tables & changed;
            if (s->pacing.settled.isEmpty() || !(hit - s->pacing.settled).isEmpty()) query_detail::readNow(s);
            else query_detail::settleThenRead(s, database);
        });
        st->closing = database->onClosed([weak] {
            auto s = weak.lock();
            if (!s) return;
            s->finished = true;
            query_detail::stopPacing(*s);
            query_detail::closeWhenIdle(s);
        });
        if (database->isClosed()) {
            // Ended already: the end too reaches the listener after listen() has returned.
            st->finished = true;
            query_detail::nextTurn(st, [](const auto& s) { query_detail::closeWhenIdle(s); });
        } else {
            st->listening = true;
            query_detail::readWhileOwed(st);
            st->listening = false;
        }
        return Subscription([st] {
            st->cancelled = true;
            st->changes.cancel();
            st->closing.cancel();
            query_detail::stopPacing(*st);
        });
    });
}

}  // namespace tovix
