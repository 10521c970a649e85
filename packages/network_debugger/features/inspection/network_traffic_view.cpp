/*
 * Reads captured JSON records by key and works out which rows the traffic list shows, in what
 * order, with which texts and waterfall bars. Field lookups go through one helper that treats a
 * missing key, a JSON null and a non-object record alike, so a damaged record yields fallback
 * texts. For the list, visibleRows filters with passes and then sorts with sortsBefore. For the
 * waterfall, rangeOf must run first, because waterfallBar scales each record against the range it
 * returns. No state is kept between calls.
 */
#include "network_debugger/features/inspection/network_traffic_view.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace tovix::network_debugger::traffic {

namespace {

// The pointer leads into the record itself, so it must not outlive the record or a change to it.
const Json* member(const Json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

QString jsonText(const Json* value) {
    if (!value) return QStringLiteral("null");
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

// Only a JSON boolean true counts; a text "true" or a number 1 reads as false.
bool flag(const Json& record, const char* key) {
    const Json* v = member(record, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

bool isWebSocket(const Json& record) {
    const Json* t = member(record, "transport");
    return t && t->is_string() && t->get<std::string>() == "websocket";
}

QString valueText(const Json& record, const char* key) { return jsonText(member(record, key)); }

// The first id present wins, so a record with both a connectionId and a requestId is keyed by its
// connectionId.
QString rowKey(const Json& record) {
    for (const char* key : {"connectionId", "attemptId", "requestId"}) {
        if (member(record, key)) return valueText(record, key);
    }
    return QStringLiteral("null");
}

qint64 rowStart(const Json& record) {
    const Json* v = member(record, "startedAt");
    if (!v || !v->is_string()) return 0;
    // Qt gives milliseconds, and the factor 1000 brings them to the microseconds that durations
    // use, so start and duration can be added.
    const QDateTime t = QDateTime::fromString(QString::fromStdString(v->get<std::string>()), Qt::ISODateWithMs);
    return t.isValid() ? t.toMSecsSinceEpoch() * 1000 : 0;
}

std::optional<qint64> durationMicros(const Json& record) {
    const Json* v = member(record, "durationMicros");
    if (!v || !v->is_number()) return std::nullopt;
    // A fractional number is cut to whole microseconds: 1500.7 gives 1500.
    return v->get<qint64>();
}

NetworkTrafficRange rangeOf(const QList<NetworkLogRecord>& records) {
    if (records.isEmpty()) return {};
    // Starts with the extremes swapped so that the first record replaces both. Records starting at
    // 1000 with duration 500 and at 2000 without one give 1000 to 2000.
    NetworkTrafficRange r{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    for (const auto& record : records) {
        const qint64 start = rowStart(*record);
        r.start = std::min(r.start, start);
        r.end = std::max(r.end, start + durationMicros(*record).value_or(0));
    }
    return r;
}

// Each filter can only reject, so a record must satisfy them all; the default filter values skip
// their checks.
bool passes(const Json& record, const NetworkTrafficFilter& filter) {
    const bool socket = isWebSocket(record);
    if (filter.transport == QLatin1String("HTTP") && socket) return false;
    if (filter.transport == QLatin1String("Socket") && !socket) return false;
    if (filter.transport == QLatin1String("Errors") && !flag(record, "failed")) return false;
    if (filter.status != QLatin1String("Any status")) {
        const Json* s = member(record, "status");
        if (!s || !s->is_number_integer()) return false;
        // Integer division leaves the class digit: 404 / 100 is 4, giving "4xx". A record that has
        // no status yet was already rejected above.
        if (QString::number(s->get<qint64>() / 100) + QStringLiteral("xx") != filter.status) return false;
    }
    if (filter.method != QLatin1String("Any method")) {
        const Json* m = member(record, "method");
        if (!m || !m->is_string() || QString::fromStdString(m->get<std::string>()) != filter.method) return false;
    }
    if (!filter.query.isEmpty()) {
        // The spaces keep a query from matching across the joint of two fields. An absent field
        // goes in as "null", so a search for that word finds records lacking one of these fields.
        const QString haystack = (valueText(record, "url") + QLatin1Char(' ') + valueText(record, "method") + QLatin1Char(' ') +
                                  valueText(record, "status") + QLatin1Char(' ') + valueText(record, "requestId") + QLatin1Char(' ') +
                                  valueText(record, "event"))
                                     .toLower();
        if (!haystack.contains(filter.query.toLower())) return false;
    }
    return true;
}

namespace {

// An unknown sort key falls back to the start time, like "Started".
const char* sortField(const QString& sortKey) {
    if (sortKey == QLatin1String("Name")) return "url";
    if (sortKey == QLatin1String("Status")) return "status";
    if (sortKey == QLatin1String("Time")) return "durationMicros";
    return "startedAt";
}

// Negative, zero or positive; numbers before texts.
int compareValues(const Json* a, const Json* b) {
    // An absent value is no number, so it is compared as the text "null" and lands after the
    // numbers, for example a pending row sorted by duration.
    const bool an = a && a->is_number();
    const bool bn = b && b->is_number();
    if (an && bn) {
        const double x = a->get<double>();
        const double y = b->get<double>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (an != bn) return an ? -1 : 1;
    return jsonText(a).compare(jsonText(b));
}

}  // namespace

bool sortsBefore(const Json& a, const Json& b, const QString& sortKey, bool reverse) {
    const char* key = sortField(sortKey);
    const int c = compareValues(member(a, key), member(b, key));
    // Reversing tests c > 0 rather than negating c < 0, so equal rows compare false both ways, as
    // the sort requires.
    return reverse ? c > 0 : c < 0;
}

QList<NetworkLogRecord> visibleRows(const QList<NetworkLogRecord>& records, const NetworkTrafficFilter& filter) {
    QList<NetworkLogRecord> out;
    out.reserve(records.size());
    for (const auto& r : records) {
        if (passes(*r, filter)) out.append(r);
    }
    // The stable sort leaves rows with equal values in their incoming order, also when reversed.
    std::stable_sort(out.begin(), out.end(), [&filter](const NetworkLogRecord& a, const NetworkLogRecord& b) {
        return sortsBefore(*a, *b, filter.sortKey, filter.reverse);
    });
    return out;
}

QString rowName(const Json& record) {
    const Json* u = member(record, "url");
    QString name;
    if (u) {
        const QString text = jsonText(u);
        const QUrl url(text, QUrl::StrictMode);
        QString last;
        if (url.isValid() && !url.path().isEmpty()) {
            // Skipping empty parts makes a path "/api/items/" give "items". A bare "/" leaves no
            // segment, and the row then shows the whole URL text.
            const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!segments.isEmpty()) last = segments.back();
        }
        name = last.isEmpty() ? text : last;
    }
    if (isWebSocket(record)) name = valueText(record, "event") + QStringLiteral(" · ") + name;
    return name;
}

QString rowMethod(const Json& record) { return isWebSocket(record) ? QStringLiteral("WS") : valueText(record, "method"); }

// The order of the checks decides: an unfinished request is "Pending" even if it already has a
// status, and a finished one with a status shows that number even when it is flagged as failed.
QString rowStatus(const Json& record) {
    if (isWebSocket(record)) return valueText(record, "event");
    if (!member(record, "finishedAt")) return QStringLiteral("Pending");
    if (member(record, "status")) return valueText(record, "status");
    const Json* outcome = member(record, "outcome");
    if (outcome && outcome->is_string() && outcome->get<std::string>() == "cancelled") return QStringLiteral("Cancelled");
    if (flag(record, "failed")) return QStringLiteral("Failed");
    return QStringLiteral("\u2014");
}

// 1234 microseconds become "1.2 ms".
QString millisText(qint64 micros) { return QString::number(double(micros) / 1000.0, 'f', 1) + QStringLiteral(" ms"); }

QString rowTime(const Json& record) {
    const auto d = durationMicros(record);
    return d ? millisText(*d) : QStringLiteral("\u2014");
}

bool rowFailed(const Json& record) { return flag(record, "failed"); }

std::pair<double, double> waterfallBar(const Json& record, const NetworkTrafficRange& range, double width) {
    // At least 1, so a range of zero length does not divide by zero. With a range of 0 to 1000 and
    // width 100, a record starting at 250 and lasting 500 gets left 25 and bar 50.
    const double span = double(std::max<qint64>(1, range.end - range.start));
    // Stopping 2 short of the right edge leaves room for the smallest bar.
    const double left = std::clamp(double(rowStart(record) - range.start) / span * width, 0.0, std::max(0.0, width - 2));
    // The inner max keeps the upper bound from falling below 2, since std::clamp is undefined when
    // its bounds cross. A record without a duration still gets a bar 2 wide.
    const double bar = std::clamp(double(durationMicros(record).value_or(0)) / span * width, 2.0, std::max(2.0, width - left));
    return {left, bar};
}

}  // namespace tovix::network_debugger::traffic
