#pragma once

// The installer and updater framework, our own: a release feed in JSON read over https, the
// package downloaded with progress and resume into a staging folder and checked against the
// feed's size and SHA-256 before it is kept, and a staged package applied after the program has
// exited by a small helper program started detached, which checks the package again, replaces
// the installed program and starts it.
//
// The feed, "<feed>/<channel>/releases.json":
//   {"channel": "...", "releases": [{"version": "2.1.0", "notes": "...", "file": "<name or address>",
//                                    "size": 123, "sha256": "<64 hex>", "base": "2.0.0", "deltas": [{"size": 10}]}]}

#include "features/desktop_update/domain/desktop_update_types.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tovix::desktop_update {

struct InstallerRelease {
    QString version;
    QString notes;
    quint64 size = 0;
    QString sha256;
    QUrl url;
};

// What a check found, as the mapper reads it.
struct InstallerUpdateInfo {
    InstallerRelease target;
    std::optional<QString> baseRelease;
    QList<quint64> deltaSizes;
    bool isDowngrade = false;
};

// The framework's calls, as the repository makes them.
class InstallerFramework {
public:
    virtual ~InstallerFramework() = default;
    virtual void initialize(QUrl feed, QString channel) = 0;
    virtual QString currentVersion() = 0;
    virtual QCoro::Task<std::optional<InstallerUpdateInfo>> checkForUpdates(bool allowDowngrade, std::optional<QString> targetVersion) = 0;
    // Downloads the last checked update; `progress` answers false to stop.
    virtual QCoro::Task<void> downloadUpdate(bool allowDowngrade, std::function<bool(int)> progress) = 0;
    virtual QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> expectedVersion) = 0;
    virtual QCoro::Task<void> waitExitThenApply(bool allowDowngrade) = 0;
};

// The feed address may be used: https with a host and no user info, query or fragment; plain
// http only for a loopback host when `allowLoopbackHttp` (the development environment).
bool isAllowedFeedUrl(const QUrl& url, bool allowLoopbackHttp);

// "win-x64" on Windows; the host's platform elsewhere ("linux-x64", "osx-arm64", ...).
QString hostRuntimeIdentifier();

// The release feed read strictly; throws DesktopUpdateFormatError.
QList<InstallerRelease> parseReleaseFeed(const QByteArray& body, const QUrl& feedUrl, bool allowLoopbackHttp,
                                         QList<std::pair<QString, QList<quint64>>>* deltas = nullptr);

// The SHA-256 of a file as lower-case hex; empty when it cannot be read.
QString sha256OfFile(const QString& path);

class FeedInstallerFramework : public InstallerFramework {
public:
    struct Options {
        QString installedVersion;
        // Downloads and the staged record live here.
        QString stagingFolder;
        // The installer command: started detached with the package, its digest, this process's id
        // and the program to replace and start again.
        QString helperProgram;
        QString targetExecutable;
        QStringList restartArguments;
        bool allowLoopbackHttp = false;
        std::shared_ptr<QNetworkAccessManager> network;
    };
    explicit FeedInstallerFramework(Options options);
    ~FeedInstallerFramework() override;

    void initialize(QUrl feed, QString channel) override;
    QString currentVersion() override { return options_.installedVersion; }
    QCoro::Task<std::optional<InstallerUpdateInfo>> checkForUpdates(bool allowDowngrade, std::optional<QString> targetVersion) override;
    QCoro::Task<void> downloadUpdate(bool allowDowngrade, std::function<bool(int)> progress) override;
    QCoro::Task<bool> applyCompletedAtStartup(std::optional<QString> expectedVersion) override;
    QCoro::Task<void> waitExitThenApply(bool allowDowngrade) override;

    QString packagePath(const QString& version) const;
    QString stagedRecordPath() const;

private:
    QCoro::Task<void> fetchPackage(InstallerRelease release, std::function<bool(int)> progress);
    void removeStaged();

    Options options_;
    QUrl feed_;
    QString channel_;
    std::optional<InstallerUpdateInfo> last_;
};

}  // namespace tovix::desktop_update
