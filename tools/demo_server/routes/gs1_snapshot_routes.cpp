/*
 * Serves classifier snapshots in two steps: an authorised request gets a descriptor with a signed,
 * expiring link, and the open storage route serves the bytes to whoever presents that link. Both
 * read the shared `gs1` state, which holds the files, the counters and the pending faults. Control
 * routes publish or withdraw a snapshot and set those faults; later descriptor and storage
 * requests use them up one at a time. The feature-flag answer comes from the same state.
 */
#include "routes/routes.h"

#include <QRegularExpression>

namespace tovix::demo {

namespace {

// Builds a fresh link on every call, so a client whose link ran out gets a working one by asking
// again.
Json gs1Descriptor(DemoContext& c, const DemoGs1File& f) {
    DemoGs1Snapshots& gs1 = *c.gs1;
    QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(gs1.linkSeconds);
    if (gs1.faults.expiredLinkCount > 0) {
        --gs1.faults.expiredLinkCount;
        // The link is signed over this past time as well, and gs1Storage turns it down because its
        // `expires` lies before the current time.
        expires = QDateTime::currentDateTimeUtc().addSecs(-10);
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/demo-storage/gs1/%2?expires=%3&sig=%4")
                            .arg(c.port)
                            .arg(f.version)
                            .arg(expires.toSecsSinceEpoch())
                            .arg(gs1.sign(f.version, expires));
    // Records and hash are the announced values, asked for separately from the file's own, which
    // the publish route returns.
    return {{"version", f.version},
            {"url", url.toStdString()},
            {"expires_at", expires.toString(Qt::ISODate).toStdString()},
            {"compression", f.compression.toStdString()},
            {"size", f.bytes.size()},
            {"records", gs1.announcedRecords(f)},
            {"sha256", gs1.announcedSha256(f).toStdString()},
            {"created_at", f.createdAt.toStdString()}};
}

// The order of the steps decides what is counted and which fault is used: a refusal or an
// unsatisfiable answer returns early and leaves the later faults pending, while a wrong offset and
// a cut can meet in one answer.
DemoResponse gs1Storage(DemoContext& c, DemoRequest& req) {
    DemoGs1Snapshots& gs1 = *c.gs1;
    const DemoGs1File* f = gs1.find(req.params.value(QStringLiteral("version")).toLongLong());
    if (!f) return DemoResponse::text("no such object", 404);
    const qint64 expires = req.queryValue(QStringLiteral("expires")).toLongLong();
    // The expiry is read from the link itself and handed to verify together with the version and
    // the signature.
    if (!gs1.verify(f->version, expires, req.queryValue(QStringLiteral("sig"))) || QDateTime::currentSecsSinceEpoch() > expires) {
        return DemoResponse::text("the signature is not valid or has expired", 403);
    }
    // Links refused above are not counted, but downloads turned away by the fault below are.
    ++gs1.downloads;
    DemoGs1Faults& faults = gs1.faults;
    if (faults.refuseCount > 0) {
        --faults.refuseCount;
        return DemoResponse::text("access denied", 403);
    }
    const qint64 size = f->bytes.size();
    auto start = requestedRangeStart(req);
    if (start) ++gs1.rangedDownloads;
    if (faults.unsatisfiableCount > 0) {
        --faults.unsatisfiableCount;
        // Starting at the size is one past the last byte: a file of 500 bytes ends at offset 499,
        // so nothing is left to send.
        return rangedBytes(f->bytes, size);
    }
    // Applies to requests without a range too. An offset outside the file is passed over and its
    // count stays.
    if (faults.wrongOffsetCount > 0 && faults.wrongOffset >= 0 && faults.wrongOffset < size) {
        --faults.wrongOffsetCount;
        start = faults.wrongOffset;
    }
    DemoResponse r = rangedBytes(f->bytes, start);
    // An answer without content has nothing to cut, so the cut is kept for a later download.
    if (r.status == 416) return r;
    if (faults.cutCount > 0 && faults.cutAfter >= 0) {
        --faults.cutCount;
        r.cutAfter = faults.cutAfter;
    }
    return r;
}

}  // namespace

// The descriptor and the publicly reachable routes go on separate routers; both must be given the
// same context, as the link made by one is checked by the other.
void addGs1SnapshotRoutes(Router& api, Router& root, DemoContext& c) {
    api.authed(QStringLiteral("GET"), QStringLiteral("/v2/gs1-snapshot"), [&c](DemoRequest& req) {
        // Without a version the current snapshot is described; with one, an older file can be
        // asked for as long as find still knows it.
        const DemoGs1File* f = req.hasQuery(QStringLiteral("version")) ? c.gs1->find(req.queryValue(QStringLiteral("version")).toLongLong())
                                                                       : c.gs1->current();
        if (!f) return DemoResponse::notFound(QStringLiteral("Classifier snapshot"));
        return DemoResponse::json(gs1Descriptor(c, *f));
    });
    // Open, since the signature in the query takes the place of a login.
    root.open(QStringLiteral("GET"), QStringLiteral("/demo-storage/gs1/{version}"), [&c](DemoRequest& req) { return gs1Storage(c, req); });
    // {"version": 2, "records": 500, "damage": ""}: a new version the descriptor names from now on.
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/gs1/publish"), [&c](DemoRequest& req) {
        const Json body = req.json();
        const DemoGs1File* current = c.gs1->current();
        // With version 4 current, an empty object publishes version 5 with the same number of
        // records; with no snapshot it publishes version 1 with 1000.
        const qint64 version = body.value("version", current ? current->version + 1 : 1);
        const qint64 records = body.value("records", current ? current->records : 1000);
        const QString damage = QString::fromStdString(body.value("damage", std::string()));
        const DemoGs1File& f = c.gs1->publish(version, records, damage);
        return DemoResponse::json({{"version", f.version}, {"records", f.records}, {"size", f.bytes.size()}, {"sha256", f.sha256.toStdString()}});
    });
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/gs1/withdraw"), [&c](DemoRequest&) {
        c.gs1->withdraw();
        return DemoResponse::message(QStringLiteral("the server has no snapshot now"));
    });
    // {"cut_after": N, "refuse": n, "unsatisfiable": n, "wrong_offset": N, "expired_links": n, "count": n,
    //  "setting": true}: the storage's next answers.
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/gs1/faults"), [&c](DemoRequest& req) {
        const Json body = req.json();
        DemoGs1Faults& f = c.gs1->faults;
        // Used by "cut_after" and "wrong_offset", whose own values are byte positions; the other
        // faults carry their count as their value. {"cut_after": 1000, "count": 2} cuts two
        // downloads.
        const int count = body.value("count", 1);
        if (body.contains("cut_after")) {
            f.cutAfter = body["cut_after"].get<qint64>();
            f.cutCount = count;
        }
        if (body.contains("refuse")) f.refuseCount = body["refuse"].get<int>();
        if (body.contains("unsatisfiable")) f.unsatisfiableCount = body["unsatisfiable"].get<int>();
        if (body.contains("wrong_offset")) {
            f.wrongOffset = body["wrong_offset"].get<qint64>();
            f.wrongOffsetCount = count;
        }
        if (body.contains("expired_links")) f.expiredLinkCount = body["expired_links"].get<int>();
        if (body.contains("setting")) c.gs1->settingEnabled = body["setting"].get<bool>();
        // Comes last, so "clear" also wipes faults set in the same request. The setting switch and
        // the download counters are kept outside the faults and stay.
        if (body.value("clear", false)) f = DemoGs1Faults{};
        return DemoResponse::json({{"downloads", c.gs1->downloads}, {"ranged_downloads", c.gs1->rangedDownloads}});
    });
    // The feature-flag service's front-end API, for a run whose environment file names
    // "<base>/flags/frontend": the classifier's flag is on unless the setting switch is off.
    root.open(QStringLiteral("GET"), QStringLiteral("/flags/frontend"), [&c](DemoRequest&) {
        // Read at each request, so a changed switch shows the next time the flags are fetched.
        return DemoResponse::json({{"toggles", Json::array({{{"name", "sales-quick-create-product"}, {"enabled", c.gs1->settingEnabled}}})}});
    });
    root.open(QStringLiteral("POST"), QStringLiteral("/flags/frontend/client/metrics"), [](DemoRequest&) { return DemoResponse::json(Json::object()); });
    root.open(QStringLiteral("GET"), QStringLiteral("/demo/gs1/state"), [&c](DemoRequest&) {
        const DemoGs1File* f = c.gs1->current();
        // The version is null when there is no current snapshot; reading the state changes no
        // counter.
        return DemoResponse::json({{"version", f ? Json(f->version) : Json(nullptr)},
                                   {"downloads", c.gs1->downloads},
                                   {"ranged_downloads", c.gs1->rangedDownloads}});
    });
}

}  // namespace tovix::demo
