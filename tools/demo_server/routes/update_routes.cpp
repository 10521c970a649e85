/*
 * Plays an update service from memory: packages posted to the publish route are listed in their
 * channel's feed and can then be downloaded, whole or from an offset. Beside them it keeps the
 * policy text and the legacy version document, which tests set with POST and clients read with
 * GET. The handlers share one state object, which lives as long as they do. Faults are armed ahead
 * as counters there, and later feed reads and downloads use them up.
 */
#include "routes/routes.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace tovix::demo {

namespace {

// One published package, held whole in memory.
struct DemoUpdateRelease {
    QString version;
    QString notes;
    QByteArray bytes;
    // Lower-case hex digest of the bytes, worked out once at publishing so that reading a feed
    // need not hash the package again.
    QString sha256;
};

struct DemoUpdates {
    // Empty means no policy, and the key is then left out of the configuration.
    QString policyText;                                          // the remote configuration's "desktop_update_policy"
    std::optional<Json> legacyDocument;                          // the legacy version check's document
    std::map<QString, std::vector<DemoUpdateRelease>> channels;  // release feeds by channel name
    // Spent per release listed, not per feed read: with 2 armed and three releases in the feed,
    // the first two entries are wrong and the third is right.
    int wrongHashCount = 0;
    int wrongSizeCount = 0;
    // Length at which a download breaks off; negative means no cut, whatever the count says.
    qint64 cutAfter = -1;
    int cutCount = 0;
    // Counts requests for a package that exists, including those whose range is then refused.
    int downloads = 0;
    int rangedDownloads = 0;
};

// The first character must be a letter or digit and a slash is not accepted, so a name stays one
// path segment: "2.1.0" passes, ".." does not. The longest name is 81 characters.
const QRegularExpression& safeName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._-]{0,80}$"));
    return pattern;
}

// The version comes first in the name although the channel is the first argument:
// "pilot-linux-x64" and "2.1.0" give "tovix-2.1.0-pilot-linux-x64.pkg". The feed and the lookup
// both build names here, so they agree.
QString packageName(const QString& channel, const QString& version) {
    return QStringLiteral("tovix-%1-%2.pkg").arg(version, channel);
}

// Builds the name of every release until one matches instead of taking the name apart, as versions
// and channels may both contain hyphens. The pointer leads into the channel's vector, so use it
// before anything is published there again.
const DemoUpdateRelease* findPackage(const DemoUpdates& u, const QString& name) {
    for (const auto& [channel, releases] : u.channels) {
        for (const auto& r : releases) {
            if (packageName(channel, r.version) == name) return &r;
        }
    }
    return nullptr;
}

// Reading a feed changes the state, because it spends the armed faults. An unknown channel gets an
// empty release list, not an error.
Json feedOf(DemoUpdates& u, const QString& channel) {
    Json releases = Json::array();
    // A lookup with find() keeps a mere read from creating the channel, as operator[] would.
    const auto it = u.channels.find(channel);
    if (it != u.channels.end()) {
        for (const auto& r : it->second) {
            QString sha = r.sha256;
            qint64 size = r.bytes.size();
            if (u.wrongHashCount > 0) {
                --u.wrongHashCount;
                // Hashing the bytes plus one more gives a well-formed digest that does not fit the
                // package, so a client fails at the comparison and not at parsing.
                sha = QString::fromLatin1(QCryptographicHash::hash(r.bytes + "x", QCryptographicHash::Sha256).toHex());
            }
            if (u.wrongSizeCount > 0) {
                --u.wrongSizeCount;
                // A package of 1000 bytes is announced as 1007, while the download keeps its real
                // length.
                size += 7;
            }
            releases.push_back({{"version", r.version.toStdString()},
                                {"notes", r.notes.toStdString()},
                                {"file", ("../packages/" + packageName(channel, r.version)).toStdString()},
                                {"size", size},
                                {"sha256", sha.toStdString()}});
        }
    }
    return {{"channel", channel.toStdString()}, {"releases", releases}};
}

DemoResponse packageAnswer(DemoUpdates& u, DemoRequest& req) {
    const DemoUpdateRelease* r = findPackage(u, req.params.value(QStringLiteral("name")));
    if (!r) return DemoResponse::text("no such package", 404);
    ++u.downloads;
    const std::optional<qint64> start = requestedRangeStart(req);
    if (start) ++u.rangedDownloads;
    DemoResponse answer = rangedBytes(r->bytes, start);
    // A refused range has no package bytes to cut, so it leaves the armed cut for the next
    // download.
    if (answer.status == 416) return answer;
    // The cut is measured in this answer's body, not in the whole package. If it lies at or past
    // the body's end, respond() sends everything, yet the count is spent.
    if (u.cutCount > 0 && u.cutAfter >= 0) {
        --u.cutCount;
        answer.cutAfter = u.cutAfter;
    }
    return answer;
}

}  // namespace

void addUpdateRoutes(Router& root, DemoContext&) {
    auto u = std::make_shared<DemoUpdates>();
    // The remote configuration document: key to value, texts as they are.
    root.open(QStringLiteral("GET"), QStringLiteral("/demo-config/remote"), [u](DemoRequest&) {
        Json doc = Json::object();
        if (!u->policyText.isEmpty()) doc["desktop_update_policy"] = u->policyText.toStdString();
        return DemoResponse::json(doc);
    });
    // The policy array itself, or {"value": "<any text>"} for a malformed one; {} removes it.
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/update/policy"), [u](DemoRequest& req) {
        const Json body = req.json();
        if (body.is_array()) {
            // The array is stored as its JSON text, so the configuration delivers a string that
            // the client has to parse itself.
            u->policyText = QString::fromStdString(body.dump());
        } else if (body.is_object() && body.contains("value") && body["value"].is_string()) {
            u->policyText = QString::fromStdString(body["value"].get<std::string>());
        } else {
            u->policyText.clear();
        }
        return DemoResponse::json({{"desktop_update_policy", u->policyText.toStdString()}});
    });
    // ?channel=pilot-linux-x64&version=2.1.0&notes=...: the body is the package.
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/update/publish"), [u](DemoRequest& req) {
        const QString channel = req.queryValue(QStringLiteral("channel"));
        const QString version = req.queryValue(QStringLiteral("version"));
        // Checked before the channel is touched, so a refused request leaves no empty channel
        // behind.
        if (!safeName().match(channel).hasMatch() || !safeName().match(version).hasMatch() || req.body.isEmpty()) {
            return DemoResponse::error(400, QStringLiteral("channel, version and a package body are needed"));
        }
        auto& releases = u->channels[channel];
        // Publishing a version again replaces it and moves it to the end: 1.0, 2.0 and then 1.0
        // again are listed as 2.0, 1.0.
        std::erase_if(releases, [&](const DemoUpdateRelease& r) { return r.version == version; });
        releases.push_back({version, req.queryValue(QStringLiteral("notes")), req.body,
                            QString::fromLatin1(QCryptographicHash::hash(req.body, QCryptographicHash::Sha256).toHex())});
        return DemoResponse::json({{"file", packageName(channel, version).toStdString()},
                                   {"size", req.body.size()},
                                   {"sha256", releases.back().sha256.toStdString()}});
    });
    root.open(QStringLiteral("GET"), QStringLiteral("/demo-updates/{channel}/releases.json"),
              [u](DemoRequest& req) { return DemoResponse::json(feedOf(*u, req.params.value(QStringLiteral("channel")))); });
    root.open(QStringLiteral("GET"), QStringLiteral("/demo-updates/packages/{name}"), [u](DemoRequest& req) { return packageAnswer(*u, req); });
    // {"wrong_hash": n, "wrong_size": n, "cut_after": bytes, "count": n, "clear": true}: the next
    // feed reads announce a wrong digest or size; the next package downloads break off.
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/update/faults"), [u](DemoRequest& req) {
        const Json body = req.json();
        if (!body.is_object()) return DemoResponse::error(400, QStringLiteral("a JSON object is needed"));
        // Clearing comes first, so one request can drop the old faults and arm new ones. The
        // download counters are not reset.
        if (body.value("clear", false)) {
            u->wrongHashCount = u->wrongSizeCount = u->cutCount = 0;
            u->cutAfter = -1;
        }
        if (body.contains("wrong_hash")) u->wrongHashCount = body["wrong_hash"].get<int>();
        if (body.contains("wrong_size")) u->wrongSizeCount = body["wrong_size"].get<int>();
        if (body.contains("cut_after")) {
            u->cutAfter = body["cut_after"].get<qint64>();
            // "count" is read only together with "cut_after"; without it one download is cut.
            u->cutCount = body.value("count", 1);
        }
        return DemoResponse::json({{"downloads", u->downloads}, {"ranged_downloads", u->rangedDownloads}});
    });
    root.open(QStringLiteral("GET"), QStringLiteral("/demo/update/state"), [u](DemoRequest&) {
        return DemoResponse::json({{"downloads", u->downloads}, {"ranged_downloads", u->rangedDownloads}, {"desktop_update_policy", u->policyText.toStdString()}});
    });
    // The legacy distribution's version document.
    root.open(QStringLiteral("GET"), QStringLiteral("/demo-config/desktop_semantics.json"), [u](DemoRequest&) {
        if (!u->legacyDocument) return DemoResponse::text("no version document", 404);
        return DemoResponse::text(QByteArray::fromStdString(u->legacyDocument->dump()), 200);
    });
    root.open(QStringLiteral("POST"), QStringLiteral("/demo/update/legacy"), [u](DemoRequest& req) {
        const Json body = req.json();
        // A JSON null removes the document, and the GET route answers 404 again; any other value
        // is stored as it is.
        if (body.is_null()) {
            u->legacyDocument.reset();
        } else {
            u->legacyDocument = body;
        }
        return DemoResponse::json(Json::object());
    });
}

}  // namespace tovix::demo
