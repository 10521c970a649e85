/*
 * Finds a release in the JSON feed, downloads its package into the staging folder and hands it to
 * a detached helper. initialize comes first, then checkForUpdates, which leaves its choice in
 * last_; downloadUpdate and waitExitThenApply work on that choice and throw without it. Two things
 * on disk outlive the process: the package, named after its version, and staged.json, from which
 * applyCompletedAtStartup decides in the next run whether the package is still wanted. Size and
 * SHA-256 are compared after a download, before a staged package is kept at start-up, and again
 * before the hand-over.
 */
#include "features/desktop_update/data/installer_framework.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <stdexcept>

namespace tovix::desktop_update {

namespace {

[[noreturn]] void feedFormat(const QString& message) { throw DesktopUpdateFormatError(QStringLiteral("Invalid release feed: ") + message); }

// Negative numbers, fractions and quoted numbers fail is_number_unsigned. Zero is refused as well,
// because fetchPackage divides by the release size.
quint64 feedSize(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_unsigned() || it->get<quint64>() == 0) feedFormat(QString::fromLatin1(key) + QStringLiteral(" must be a positive integer"));
    return it->get<quint64>();
}

// A null counts as absent: a required key then throws and an optional one gives an empty text. A
// value of another type throws even for an optional key.
QString feedText(const Json& j, const char* key, bool required) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) feedFormat(QString::fromLatin1(key) + QStringLiteral(" is missing"));
        return {};
    }
    if (!it->is_string()) feedFormat(QString::fromLatin1(key) + QStringLiteral(" must be a string"));
    return QString::fromStdString(it->get<std::string>());
}

// Size and digest are stored beside the path so that the next run can check the package without
// asking the feed.
QString stagedRecordText(const InstallerRelease& r, const QString& file) {
    const Json j = {{"version", r.version.toStdString()}, {"size", r.size}, {"sha256", r.sha256.toStdString()}, {"file", file.toStdString()}};
    return QString::fromStdString(j.dump());
}

struct StagedRecord {
    QString version;
    quint64 size = 0;
    QString sha256;
    QString file;
};

std::optional<StagedRecord> readStagedRecord(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // With exceptions switched off, damaged JSON gives a value that is not an object, so a
    // half-written record reads as no record.
    const Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    StagedRecord r;
    r.version = QString::fromStdString(j.value("version", std::string()));
    r.size = j.value("size", quint64(0));
    r.sha256 = QString::fromStdString(j.value("sha256", std::string()));
    r.file = QString::fromStdString(j.value("file", std::string()));
    if (r.version.isEmpty() || r.file.isEmpty()) return std::nullopt;
    return r;
}

// The file is the package the feed announced: its size, then its digest.
bool packageMatches(const QString& path, quint64 size, const QString& sha256) {
    // The size is compared first because it is cheap; a package of the wrong length is not hashed.
    // The digests are compared as text, which works because the feed's is lower-cased on reading
    // and sha256OfFile gives lower case.
    const QFileInfo info(path);
    return info.exists() && quint64(info.size()) == size && sha256OfFile(path) == sha256;
}

}  // namespace

bool isAllowedFeedUrl(const QUrl& url, bool allowLoopbackHttp) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http") || !allowLoopbackHttp) return false;
    if (url.host() == QLatin1String("localhost")) return true;
    // Names other than localhost are not looked up: they leave the address null and are refused,
    // even if they would resolve to this machine.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QString hostRuntimeIdentifier() {
#if defined(Q_OS_WIN)
    const QString os = QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    const QString os = QStringLiteral("osx");
#else
    const QString os = QStringLiteral("linux");
#endif
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Only the Intel name needs mapping to the identifiers' spelling: "x86_64" becomes "x64",
    // while "arm64" stays as it is.
    const QString arch = cpu == QLatin1String("x86_64") ? QStringLiteral("x64") : cpu;
    return os + QLatin1Char('-') + arch;
}

QString sha256OfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

// One bad release refuses the whole feed. When `deltas` is given it gains one entry per release,
// in the same order, so an index means the same release in both lists; checkForUpdates depends on
// that when handed an empty list.
QList<InstallerRelease> parseReleaseFeed(const QByteArray& body, const QUrl& feedUrl, bool allowLoopbackHttp,
                                         QList<std::pair<QString, QList<quint64>>>* deltas) {
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (!doc.is_object()) feedFormat(QStringLiteral("not a JSON object"));
    const auto releases = doc.find("releases");
    if (releases == doc.end() || !releases->is_array()) feedFormat(QStringLiteral("releases must be a list"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    QList<InstallerRelease> out;
    for (const Json& r : *releases) {
        if (!r.is_object()) feedFormat(QStringLiteral("a release must be an object"));
        InstallerRelease release;
        release.version = feedText(r, "version", true);
        SemanticVersion::parse(release.version);
        release.notes = feedText(r, "notes", false);
        release.size = feedSize(r, "size");
        // Lower-cased before the pattern is tried, so a digest in capitals is accepted and later
        // compares equal.
        release.sha256 = feedText(r, "sha256", true).toLower();
        if (!hex.match(release.sha256).hasMatch()) feedFormat(QStringLiteral("sha256 must be 64 hexadecimal digits"));
        // The package comes from where the feed allows: a name beside the feed or an address
        // under the same rules as the feed's own.
        release.url = feedUrl.resolved(QUrl(feedText(r, "file", true)));
        // Tested after resolving, so a full address in "file" cannot get round the rules. A bare
        // name replaces the last segment of feedUrl, here "releases.json".
        if (!isAllowedFeedUrl(release.url, allowLoopbackHttp)) feedFormat(QStringLiteral("the package address is not allowed"));
        if (deltas) {
            QList<quint64> sizes;
            // An absent or non-list "deltas" and entries that are not objects are passed over, but
            // an object with a bad size still throws.
            if (const auto d = r.find("deltas"); d != r.end() && d->is_array()) {
                for (const Json& delta : *d) {
                    if (delta.is_object()) sizes.append(feedSize(delta, "size"));
                }
            }
            deltas->append({feedText(r, "base", false), sizes});
        }
        out.append(release);
    }
    return out;
}

FeedInstallerFramework::FeedInstallerFramework(Options options) : options_(std::move(options)) {
    // A caller may share its own network manager; without one the framework makes its own.
    if (!options_.network) options_.network = std::make_shared<QNetworkAccessManager>();
}

FeedInstallerFramework::~FeedInstallerFramework() = default;

void FeedInstallerFramework::initialize(QUrl feed, QString channel) {
    // The channel becomes a segment of the feed path, so slashes, dots and capitals are kept out:
    // "stable-win-x64" passes, "stable/win" does not.
    static const QRegularExpression safeChannel(QStringLiteral("^[a-z0-9-]+$"));
    if (!safeChannel.match(channel).hasMatch()) throw std::invalid_argument("invalid release channel");
    feed_ = std::move(feed);
    channel_ = std::move(channel);
    if (!QDir().mkpath(options_.stagingFolder)) throw std::runtime_error("cannot create the update folder");
}

QString FeedInstallerFramework::packagePath(const QString& version) const {
    return QDir(options_.stagingFolder).filePath(version + QStringLiteral(".pkg"));
}

QString FeedInstallerFramework::stagedRecordPath() const { return QDir(options_.stagingFolder).filePath(QStringLiteral("staged.json")); }

QCoro::Task<std::optional<InstallerUpdateInfo>> FeedInstallerFramework::checkForUpdates(bool allowDowngrade, std::optional<QString> targetVersion) {
    // An empty channel_ means initialize has not accepted one, since its pattern needs at least
    // one character.
    if (channel_.isEmpty()) throw std::logic_error("the installer framework is not initialised");
    QUrl url = feed_;
    // Adds a slash only where the feed path lacks one: "/updates" and "/updates/" both give
    // "/updates/stable-win-x64/releases.json".
    url.setPath(feed_.path() + (feed_.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + channel_ + QStringLiteral("/releases.json"));
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    // Redirects are not followed, so the feed is read only from the configured address; a 3xx
    // answer fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(options_.network->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // The status is 0 when no HTTP answer arrived, and then Qt's error text is reported.
        throw std::runtime_error("the release feed answered " + (status ? std::to_string(status) : reply->errorString().toStdString()));
    }
    QList<std::pair<QString, QList<quint64>>> deltas;
    const QList<InstallerRelease> releases = parseReleaseFeed(reply->readAll(), url, options_.allowLoopbackHttp, &deltas);
    const SemanticVersion installed = SemanticVersion::parse(options_.installedVersion);
    std::optional<qsizetype> chosen;
    for (qsizetype i = 0; i < releases.size(); ++i) {
        const SemanticVersion v = SemanticVersion::parse(releases[i].version);
        // With a target, only the exact version text counts, and the last of duplicates wins.
        // Without one, the highest version above the installed one is chosen, the first of equals
        // winning: with 2.0.0 installed, a feed of 1.9.0, 2.1.0 and 2.2.0 gives 2.2.0.
        if (targetVersion) {
            if (releases[i].version == *targetVersion) chosen = i;
        } else if (installed < v && (!chosen || SemanticVersion::parse(releases[*chosen].version) < v)) {
            chosen = i;
        }
    }
    // Cleared only after the feed has been read in full, so a failed check leaves the earlier
    // selection in place.
    last_.reset();
    if (chosen) {
        const SemanticVersion v = SemanticVersion::parse(releases[*chosen].version);
        const int order = v.compare(installed);
        // The installed version itself is no update, even when targeted. An older one gets here
        // only as a target and needs the permission: with 2.0.0 installed, target 1.9.0 is found
        // as a downgrade or not at all.
        if (order > 0 || (order < 0 && allowDowngrade)) {
            InstallerUpdateInfo info;
            info.target = releases[*chosen];
            const auto& [base, sizes] = deltas[*chosen];
            if (!base.isEmpty()) info.baseRelease = base;
            info.deltaSizes = sizes;
            info.isDowngrade = order < 0;
            last_ = info;
        }
    }
    co_return std::optional<InstallerUpdateInfo>(last_);
}

QCoro::Task<void> FeedInstallerFramework::downloadUpdate(bool allowDowngrade, std::function<bool(int)> progress) {
    // The permission is asked for again, so a downgrade found by an earlier check is not fetched
    // once it is withdrawn.
    if (!last_ || (last_->isDowngrade && !allowDowngrade)) throw std::logic_error("no update to download");
    const InstallerRelease release = last_->target;
    const QString path = packagePath(release.version);
    // A package already complete from an earlier attempt is reused without touching the network.
    if (!packageMatches(path, release.size, release.sha256)) {
        QFile::remove(path);
        auto fetching = fetchPackage(release, progress);
        co_await std::move(fetching);
    }
    // Written after the package is in place, so the record does not name an unfinished file. If
    // the program ends in between, the next download finds the package matching and only writes
    // the record.
    QFile record(stagedRecordPath());
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) || record.write(stagedRecordText(release, path).toUtf8()) < 0 || !record.flush()) {
        throw std::runtime_error("cannot record the staged update: " + record.errorString().toStdString());
    }
    // 100 only once the package is checked and staged.
    progress(100);
}

// Collects the body in a ".part" file and renames it to the package path only after size and
// digest match. A part left by an interrupted attempt is continued with a range request.
QCoro::Task<void> FeedInstallerFramework::fetchPackage(InstallerRelease release, std::function<bool(int)> progress) {
    const QString part = packagePath(release.version) + QStringLiteral(".part");
    QFile file(part);
    const qint64 have = file.exists() ? file.size() : 0;
    // A part as long as the package, or longer, leaves nothing to request, so it is dropped and
    // the download starts from zero.
    if (quint64(have) >= release.size) QFile::remove(part);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) throw std::runtime_error("cannot write the update: " + file.errorString().toStdString());
    QNetworkRequest request(release.url);
    request.setTransferTimeout(30000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // With 100 bytes on disk this asks for "bytes=100-", the first byte still lacking.
    if (file.size() > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(file.size()) + '-');
    std::unique_ptr<QNetworkReply> reply(options_.network->get(request));
    QString writeError;
    bool stopped = false;
    bool checkedStatus = false;
    int lastPercent = -1;
    const auto onBody = [&] {
        // Decided once, before the first bytes are written: a 206 is appended after the existing
        // part, while a 200 carries the package from its beginning and must not land behind old
        // bytes.
        if (!checkedStatus) {
            checkedStatus = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A whole answer to a resume starts the file again.
            if (status == 200 && file.size() > 0) file.resize(0);
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) return;
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        // Ends an oversized body at the first chunk past the announced size, not after all of it
        // has been stored.
        if (quint64(file.size()) > release.size) {
            writeError = QStringLiteral("the package is larger than the feed says");
            reply->abort();
            return;
        }
        // Stops at 99, leaving 100 to downloadUpdate: 100 of 200 bytes give 49, all 200 give 99.
        // Bytes resumed from an earlier attempt count too. Progress is called only when the number
        // changes.
        const int percent = int(quint64(file.size()) * 99 / release.size);
        if (percent != lastPercent) {
            lastPercent = percent;
            if (!progress(percent)) {
                stopped = true;
                reply->abort();
            }
        }
    };
    // The lambda refers to locals of this coroutine, which stay alive across the co_await; with
    // the reply as context, the connection ends with it.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), onBody);
    co_await qCoro(reply.get()).waitForFinished();
    // Picks up bytes still unread when the reply finished. It is skipped after a stop or an error,
    // where writing more would serve nothing.
    if (!stopped && writeError.isEmpty() && reply->error() == QNetworkReply::NoError) onBody();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool flushed = file.flush();
    // Closed before the checks below, which read the file again by its path.
    file.close();
    // Tested before the reply's own error, because abort() makes the reply report one as well. The
    // part file stays, so a later download can resume.
    if (stopped) throw std::runtime_error("the download was stopped");
    if (!writeError.isEmpty() || !flushed) {
        QFile::remove(part);
        throw std::runtime_error("cannot write the update: " + (writeError.isEmpty() ? file.errorString() : writeError).toStdString());
    }
    if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 206)) {
        // A broken-off body is kept for the next attempt to resume; a refusal is not.
        if (status >= 400) QFile::remove(part);
        throw std::runtime_error("the package download failed: " + (status >= 400 ? std::to_string(status) : reply->errorString().toStdString()));
    }
    const QFileInfo info(part);
    if (quint64(info.size()) != release.size) {
        QFile::remove(part);
        throw std::runtime_error("the package has " + std::to_string(info.size()) + " bytes, the feed says " + std::to_string(release.size));
    }
    // Also catches a part resumed against a package that has changed at the same address; deleting
    // it makes the next attempt start afresh.
    if (sha256OfFile(part) != release.sha256) {
        QFile::remove(part);
        throw std::runtime_error("the package's SHA-256 does not match the feed");
    }
    const QString final = packagePath(release.version);
    // QFile::rename does not overwrite, so an older file of this name has to go first.
    QFile::remove(final);
    if (!QFile::rename(part, final)) {
        QFile::remove(part);
        throw std::runtime_error("cannot keep the checked package");
    }
}

void FeedInstallerFramework::removeStaged() {
    // The record is the only source for the package's path, so it is read before it is deleted.
    // Without a readable record only staged.json is removed.
    if (const auto staged = readStagedRecord(stagedRecordPath())) QFile::remove(staged->file);
    QFile::remove(stagedRecordPath());
}

// Starts nothing itself: true means the staged package is still wanted and intact, false that
// there was none or that it was cleared away. No expected version also clears it. last_ is not set
// here, so waitExitThenApply still needs a check in this process.
QCoro::Task<bool> FeedInstallerFramework::applyCompletedAtStartup(std::optional<QString> expectedVersion) {
    const auto staged = readStagedRecord(stagedRecordPath());
    if (!staged) co_return false;
    // Kept only while the policy still asks for it and the file is still the checked one; a
    // package the helper has already installed is cleared away.
    const bool keep = expectedVersion && *expectedVersion == staged->version && staged->version != options_.installedVersion &&
                      packageMatches(staged->file, staged->size, staged->sha256);
    if (!keep) removeStaged();
    co_return keep;
}

// Returns as soon as the helper has started. The helper is given this process's id, and the
// program has to exit by itself.
QCoro::Task<void> FeedInstallerFramework::waitExitThenApply(bool allowDowngrade) {
    if (!last_ || (last_->isDowngrade && !allowDowngrade)) throw std::logic_error("no update to apply");
    const InstallerRelease release = last_->target;
    const QString package = packagePath(release.version);
    // Checked again right before it is handed over: nothing unchecked is ever started.
    if (!packageMatches(package, release.size, release.sha256)) {
        removeStaged();
        throw std::runtime_error("the staged package no longer matches the feed");
    }
    if (options_.helperProgram.isEmpty() || !QFileInfo(options_.helperProgram).isExecutable()) {
        throw std::runtime_error("the update helper is missing");
    }
    // The arguments go over as a list, without a shell, so paths with spaces need no quoting. The
    // closing "--" separates the helper's own options from the arguments for the restarted
    // program.
    QStringList args{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid()),
                     QStringLiteral("--package"), package,
                     QStringLiteral("--sha256"), release.sha256,
                     QStringLiteral("--size"), QString::number(release.size),
                     QStringLiteral("--target"), options_.targetExecutable,
                     QStringLiteral("--record"), stagedRecordPath(),
                     QStringLiteral("--")};
    args += options_.restartArguments;
    if (!QProcess::startDetached(options_.helperProgram, args)) throw std::runtime_error("cannot start the update helper");
    co_return;
}

}  // namespace tovix::desktop_update
