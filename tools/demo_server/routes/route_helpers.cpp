/*
 * Turns stored JSON into what the route handlers send: pages of lists, chunk descriptors, ranged
 * byte bodies and PNG bytes. A partial download takes two steps: requestedRangeStart reads the
 * header, and rangedBytes builds the answer from its result. The three paging functions share the
 * same arithmetic, with pages counted from 1. findProduct hands out a product row in place, which
 * moveStock can then change.
 */
#include "routes/routes.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <QUuid>

namespace tovix::demo {

QString qtext(const Json& j, const char* key) {
    return textOf(j, key);
}

Json listPage(const QList<Json>& items, int page, int limit) {
    Json out = Json::array();
    // A limit of zero or less means the whole list on page 1; page 2 then starts at the end and is
    // empty.
    if (limit <= 0) limit = int(items.size());
    // Page 3 with limit 20 starts at index 40 and ends before 60. A page below 1 is read as page
    // 1, and the product is computed as qsizetype, so a large page does not overflow an int.
    const qsizetype from = qsizetype(std::max(page, 1) - 1) * limit;
    for (qsizetype i = from; i < items.size() && i < from + limit; ++i) out.push_back(items[i]);
    return out;
}

QByteArray listPageText(const QList<Json>& items, int page, int limit) {
    if (limit <= 0) limit = int(items.size());
    const qsizetype from = qsizetype(std::max(page, 1) - 1) * limit;
    std::string text = "[";
    for (qsizetype i = from; i < items.size() && i < from + limit; ++i) {
        if (i > from) text += ',';
        text += items[i].dump();
    }
    text += ']';
    return QByteArray::fromStdString(text);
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

// The index maps an id to a position in store.products. The result points at the stored row, so
// edits through it change the store; an unknown id gives null.
Json* findProduct(DemoStore& store, const QString& id) {
    auto it = store.productIndex.constFind(id);
    return it == store.productIndex.constEnd() ? nullptr : &store.products[*it];
}

void moveStock(Json& product, const QString& shopId, double delta) {
    for (auto& st : product["shop_measurement_values"]) {
        if (qtext(st, "shop_id") != shopId) continue;
        // A missing or non-numeric total counts as 0. A shop without a row is left out, not added.
        const double now = (st["total_measurement_value"].is_number() ? st["total_measurement_value"].get<double>() : 0) + delta;
        st["total_measurement_value"] = now;
        st["total_active_measurement_value"] = now;
    }
    product["updated_at"] = DemoStore::nowText().toStdString();
}

Json chunkList(DemoContext& c, const char* kind, qsizetype total, const QString& unionId) {
    Json chunks = Json::array();
    // For 2500 records the chunks start at 0, 1000 and 2000, have ids 1 to 3 and hold 1000, 1000
    // and 500; a total of 0 gives an empty list.
    for (qsizetype from = 0, n = 1; from < total; from += kCacheChunkSize, ++n) {
        Json chunk = Json::object();
        chunk["company_id"] = c.store.companyId.toStdString();
        chunk["created_at"] = DemoStore::nowText().toStdString();
        chunk["current_records"] = std::min<qsizetype>(kCacheChunkSize, total - from);
        chunk["id"] = n;
        chunk["method"] = kind;
        chunk["total_records"] = total;
        chunk["union_id"] = unionId.toStdString();
        chunk["updated_at"] = chunk["created_at"];
        chunk["url"] = QStringLiteral("http://127.0.0.1:%1/cache/%2/%3").arg(c.port).arg(QLatin1String(kind)).arg(n).toStdString();
        chunks.push_back(chunk);
    }
    return chunks;
}

std::optional<qint64> requestedRangeStart(const DemoRequest& req) {
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-$"));
    const auto m = pattern.match(QString::fromLatin1(req.header("range")).trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

DemoResponse rangedBytes(const QByteArray& bytes, std::optional<qint64> start) {
    const qint64 size = bytes.size();
    // An empty body has no valid start, so even 0 is answered with 416.
    if (start && *start >= size) {
        DemoResponse r = DemoResponse::text(QByteArray(), 416);
        r.headers.push_back({"Content-Range", "bytes */" + QByteArray::number(size)});
        return r;
    }
    DemoResponse r;
    r.contentType = "application/octet-stream";
    if (start) {
        r.status = 206;
        r.body = bytes.mid(*start);
        // The last position is inclusive: 10 bytes from 4 give six bytes and "bytes 4-9/10".
        r.headers.push_back({"Content-Range", "bytes " + QByteArray::number(*start) + '-' + QByteArray::number(size - 1) + '/' +
                                                  QByteArray::number(size)});
    } else {
        r.body = bytes;
    }
    r.headers.push_back({"Accept-Ranges", "bytes"});
    return r;
}

QByteArray pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

}  // namespace tovix::demo
