#include "routes/routes.h"

#include <QUuid>

namespace tovix::demo {

QString qtext(const Json& j, const char* key) {
    return textOf(j, key);
}

Json listPage(const QList<Json>& items, int page, int limit) {
    Json out = Json::array();
    if (limit <= 0) limit = int(items.size());
    const qsizetype from = qsizetype(std::max(page, 1) - 1) * limit;
    for (qsizetype i = from; i < items.size() && i < from + limit; ++i) out.push_back(items[i]);
    return out;
}

Json listPage(const QList<const Json*>& items, int page, int limit) {
    Json out = Json::array();
    if (limit <= 0) limit = int(items.size());
    const qsizetype from = qsizetype(std::max(page, 1) - 1) * limit;
    for (qsizetype i = from; i < items.size() && i < from + limit; ++i) out.push_back(*items[i]);
    return out;
}

QString newCorrelationId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace tovix::demo
