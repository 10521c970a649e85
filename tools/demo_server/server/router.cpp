#include "server/router.h"

#include <QUrl>

namespace tovix::demo {

namespace {

QStringList segmentsOf(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool matches(const QStringList& pattern, const QStringList& path, QHash<QString, QString>* params) {
    if (pattern.size() != path.size()) return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& p = pattern[i];
        if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
            found.insert(p.mid(1, p.size() - 2), path[i]);
        } else if (p != path[i]) {
            return false;
        }
    }
    if (params) *params = std::move(found);
    return true;
}

}  // namespace

void Router::add(const QString& method, const QString& pattern, Access access, Handler handler) {
    routes_.push_back(Route{method.toUpper(), segmentsOf(pattern), access, std::move(handler)});
}

Router::Match Router::find(DemoRequest& request) const {
    Match m;
    // Split where the client put the slashes, then decode each segment, so an id holding an
    // encoded "/" stays one segment. An empty id segment is kept so that "/v2/user//permissions"
    // does not match "/v2/user/{id}/permissions" by accident.
    const QString& source = request.encodedPath.isEmpty() ? request.path : request.encodedPath;
    QStringList path = source.split(QLatin1Char('/')).mid(1);
    if (!request.encodedPath.isEmpty()) {
        for (auto& segment : path) segment = QUrl::fromPercentEncoding(segment.toUtf8());
    }
    QStringList trimmed = path;
    if (!trimmed.isEmpty() && trimmed.last().isEmpty()) trimmed.removeLast();
    for (const Route& r : routes_) {
        QHash<QString, QString> params;
        if (!matches(r.segments, trimmed, &params)) continue;
        if (r.method != request.method) {
            m.pathKnown = true;
            continue;
        }
        request.params = std::move(params);
        m.handler = &r.handler;
        m.access = r.access;
        m.pathKnown = true;
        return m;
    }
    return m;
}

}  // namespace tovix::demo
