#pragma once

// What the traffic page shows of the captured records: filters, search, sort, the row texts
// and the time range of the waterfall. Pure functions over copies of the records, cheap enough
// to run on every rebuild (the capture keeps at most 300 records).

#include "network_debugger/features/capture/data/network_log_service.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovix::network_debugger {

struct NetworkTrafficFilter {
    QString transport = QStringLiteral("All");  // "All", "HTTP", "Socket", "Errors"
    QString method = QStringLiteral("Any method");
    QString status = QStringLiteral("Any status");  // "2xx" .. "5xx"
    QString sortKey = QStringLiteral("Started");    // "Started", "Name", "Status", "Time"
    bool reverse = false;
    QString query;
    bool operator==(const NetworkTrafficFilter&) const = default;
};

struct NetworkTrafficRange {
    qint64 start = 0;
    qint64 end = 1;
    bool operator==(const NetworkTrafficRange&) const = default;
};

namespace traffic {

inline const QStringList kTransports{QStringLiteral("All"), QStringLiteral("HTTP"), QStringLiteral("Socket"), QStringLiteral("Errors")};
inline const QStringList kMethods{QStringLiteral("Any method"), QStringLiteral("GET"), QStringLiteral("POST"),
                                  QStringLiteral("PUT"), QStringLiteral("PATCH"), QStringLiteral("DELETE"),
                                  QStringLiteral("HEAD"), QStringLiteral("OPTIONS")};
inline const QStringList kStatuses{QStringLiteral("Any status"), QStringLiteral("2xx"), QStringLiteral("3xx"), QStringLiteral("4xx"),
                                   QStringLiteral("5xx")};
inline const QStringList kSortKeys{QStringLiteral("Started"), QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Time")};

bool isWebSocket(const Json& record);
// A value put into a text: texts as they are, an absent value "null", others as JSON.
QString valueText(const Json& record, const char* key);
// The row key: "connectionId", else "attemptId", else "requestId".
QString rowKey(const Json& record);
// "startedAt" in microseconds since the epoch; 0 when absent or not parsable.
qint64 rowStart(const Json& record);
std::optional<qint64> durationMicros(const Json& record);
NetworkTrafficRange rangeOf(const QList<NetworkLogRecord>& records);
bool passes(const Json& record, const NetworkTrafficFilter& filter);
// A strict weak ordering on the sort key's values: numbers before texts, numbers by value,
// texts by code units; reversed when asked.
bool sortsBefore(const Json& a, const Json& b, const QString& sortKey, bool reverse);
// The records that pass, ordered.
QList<NetworkLogRecord> visibleRows(const QList<NetworkLogRecord>& records, const NetworkTrafficFilter& filter);

// The row's texts.
QString rowName(const Json& record);
QString rowMethod(const Json& record);
QString rowStatus(const Json& record);
QString rowTime(const Json& record);
bool rowFailed(const Json& record);
// Milliseconds with one decimal and " ms".
QString millisText(qint64 micros);
// The waterfall bar within `width`: its left edge and width.
std::pair<double, double> waterfallBar(const Json& record, const NetworkTrafficRange& range, double width);

}  // namespace traffic

}  // namespace tovix::network_debugger
