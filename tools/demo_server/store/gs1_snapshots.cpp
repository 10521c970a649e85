/*
 * Generates product classifier files as JSON lines, compresses them and keeps them by version with
 * their digest. Publishing also selects the current version; withdrawing clears that choice but
 * leaves the files available by version. A requested damage enters at the stage it concerns: the
 * records, the compressed bytes or the announced digest. Link signatures are computed from the
 * seed, version and expiry, so no issued link has to be stored.
 */
#include "store/gs1_snapshots.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>
#include <zstd.h>

#include <random>

namespace tovix::demo {

namespace {

QByteArray demoGs1Lines(quint32 seed, qint64 version, qint64 records, bool badRecord) {
    static const char* brands[] = {"Nestle", "Coca-Cola", "Lactalis", "Orzu", "Bahor", "Musaffo"};
    static const char* categories[] = {"Dairy", "Drinks", "Bakery", "Sweets", "Groceries", "Household"};
    // Mixing the version into the seed gives versions their own sequence of brands and categories,
    // repeatable for the same inputs.
    std::mt19937 rng(seed ^ quint32(version * 2654435761u));
    std::uniform_int_distribution<int> pick(0, 5);
    QByteArray out;
    out.reserve(int(records * 150));
    for (qint64 i = 0; i < records; ++i) {
        nlohmann::ordered_json r;
        r["barcode"] = "478" + std::to_string(1000000000LL + i);  // 13 digits, outside the catalogue's codes
        r["name"] = "Classifier product " + std::to_string(i + 1) + " v" + std::to_string(version);
        r["ikpu"] = std::to_string(10100000000000000LL + i);
        r["package_code"] = std::to_string(1500000 + i % 1000);
        r["brand_name"] = brands[pick(rng)];
        r["category_name"] = categories[pick(rng)];
        // Overwrites the brand after both random draws, so the other records stay the same as in a
        // sound file. With 5 records, the one at index 2 is hit.
        if (badRecord && i == records / 2) r["brand_name"] = 7;
        out += QByteArray::fromStdString(r.dump());
        out += '\n';
    }
    return out;
}

QByteArray demoGs1Compress(const QByteArray& text) {
    // The bound covers the worst case, so the output always has room; the buffer is cut to the
    // real size afterwards.
    QByteArray out(int(ZSTD_compressBound(std::size_t(text.size()))), Qt::Uninitialized);
    const std::size_t n = ZSTD_compress(out.data(), std::size_t(out.size()), text.constData(), std::size_t(text.size()), 3);
    if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
    out.resize(int(n));
    return out;
}

}  // namespace

DemoGs1Snapshots::DemoGs1Snapshots(quint32 seed, qint64 version, qint64 records) : seed_(seed) {
    // With no records nothing is published, and current() answers null until publish() is called.
    if (records > 0) publish(version, records);
}

const DemoGs1File& DemoGs1Snapshots::publish(qint64 version, qint64 records, const QString& damage) {
    DemoGs1File f;
    f.version = version;
    f.records = records;
    // The file loses a record while `f.records` keeps the full number, which creates the mismatch.
    const qint64 written = damage == QLatin1String("count") ? std::max<qint64>(records - 1, 0) : records;
    f.bytes = demoGs1Compress(demoGs1Lines(seed_, version, written, damage == QLatin1String("bad-record")));
    // Cuts a third, at most 64 bytes: 90 bytes lose 30, 600 lose 64. The digest is taken after the
    // cut, so it matches the shortened file and the damage shows only on decompression.
    if (damage == QLatin1String("truncated")) f.bytes.chop(std::min<qsizetype>(f.bytes.size() / 3, 64));
    f.sha256 = QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex());
    f.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Publishing a version again replaces its file and its damage.
    files_[version] = f;
    damage_[version] = damage;
    current_ = version;
    return files_[version];
}

const DemoGs1File* DemoGs1Snapshots::current() const { return current_ ? find(*current_) : nullptr; }

const DemoGs1File* DemoGs1Snapshots::find(qint64 version) const {
    auto it = files_.find(version);
    return it == files_.end() ? nullptr : &it.value();
}

qint64 DemoGs1Snapshots::announcedRecords(const DemoGs1File& f) const { return f.records; }

QString DemoGs1Snapshots::announcedSha256(const DemoGs1File& f) const {
    // The stored digest stays correct; the announced copy alone is altered, at the same length.
    if (damage_.value(f.version) == QLatin1String("sha256")) return QString(f.sha256).replace(0, 4, QStringLiteral("0000"));
    return f.sha256.toUpper();  // the client compares without regard to case
}

// The expiry enters as whole seconds, so verify() can rebuild the same text from the number in a
// link.
QString DemoGs1Snapshots::sign(qint64 version, const QDateTime& expires) const {
    const QByteArray text = QByteArray::number(seed_) + ':' + QByteArray::number(version) + ':' + QByteArray::number(expires.toSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32));
}

bool DemoGs1Snapshots::verify(qint64 version, qint64 expires, const QString& signature) const {
    return sign(version, QDateTime::fromSecsSinceEpoch(expires)) == signature;
}

}  // namespace tovix::demo
