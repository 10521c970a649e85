#pragma once

// The demo's product classifier: zstd-compressed files of JSON lines built from the seed, the
// version the descriptor names, the signed links to the files and the storage's fault switches.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace tovix::demo {

struct DemoGs1File {
    qint64 version = 0;
    qint64 records = 0;
    QByteArray bytes;  // compressed
    QString sha256;    // of `bytes`, lowercase hexadecimal
    QString createdAt;
    QString compression = QStringLiteral("zstd");
};

// What the storage does to the next downloads; each switch counts down.
struct DemoGs1Faults {
    qint64 cutAfter = -1;  // the body breaks off after that many bytes
    int cutCount = 0;
    int refuseCount = 0;         // 403
    int unsatisfiableCount = 0;  // 416
    qint64 wrongOffset = -1;     // a 206 from this offset instead of the asked one
    int wrongOffsetCount = 0;
    int expiredLinkCount = 0;  // descriptors whose link has already expired
};

class DemoGs1Snapshots {
public:
    DemoGs1Snapshots(quint32 seed, qint64 version, qint64 records);

    // Builds a version and makes it the one the descriptor names. `damage`: "" for a sound file,
    // "truncated" (the frame cut short), "bad-record" (a number where a text belongs),
    // "sha256" (the descriptor's digest is wrong), "count" (one record fewer than announced).
    const DemoGs1File& publish(qint64 version, qint64 records, const QString& damage = {});
    void withdraw() { current_.reset(); }  // the server has no snapshot

    const DemoGs1File* current() const;
    const DemoGs1File* find(qint64 version) const;
    // The announced record count and digest, as the descriptor gives them.
    qint64 announcedRecords(const DemoGs1File& f) const;
    QString announcedSha256(const DemoGs1File& f) const;

    // A link signed until `expires`; a link is valid for its version until then.
    QString sign(qint64 version, const QDateTime& expires) const;
    bool verify(qint64 version, qint64 expires, const QString& signature) const;

    bool settingEnabled = true;  // the company setting "gs1"
    DemoGs1Faults faults;
    qint64 linkSeconds = 600;
    int downloads = 0;        // storage requests served
    int rangedDownloads = 0;  // of them with "range"

private:
    quint32 seed_;
    QMap<qint64, DemoGs1File> files_;
    QMap<qint64, QString> damage_;
    std::optional<qint64> current_;
};

}  // namespace tovix::demo
