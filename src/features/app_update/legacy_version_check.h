#pragma once

// The legacy distribution's version check: once at start-up a JSON document names the latest
// Windows release, whether it is forced and where to get it, and may force single versions by a
// top-level key; a newer release becomes the offer of the update dialog.

#include "core/bloc/controller.h"
#include "core/config/desktop_distribution.h"
#include "features/app_update/app_update.h"

#include <QHash>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace tovix::net {
class HttpClient;
}

namespace tovix::app_update {

struct VersionInfoModel {
    std::optional<QString> newVersion;
    std::optional<bool> force;
    std::optional<QString> url;
    // The whole document; the per-version flags are its top-level keys.
    std::shared_ptr<const Json> versions;
    bool operator==(const VersionInfoModel& o) const {
        return newVersion == o.newVersion && force == o.force && url == o.url &&
               (versions == o.versions || (versions && o.versions && *versions == *o.versions));
    }
};

class AppUpdateRemoteDataSource {
public:
    // `client`: the root scope's version-check client; `location`: the document's address.
    AppUpdateRemoteDataSource(std::shared_ptr<net::HttpClient> client, QUrl location) : client_(std::move(client)), location_(std::move(location)) {}
    // None without "latest"; throws for a body that is not a JSON object or a mistyped value.
    QCoro::Task<std::optional<VersionInfoModel>> fetchVersionInfo();
    // The same, over a body already fetched.
    static std::optional<VersionInfoModel> parse(const QByteArray& body);

private:
    std::shared_ptr<net::HttpClient> client_;
    QUrl location_;
};

class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    virtual QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString runningVersion) = 0;
};

class AppUpdateRepositoryImpl : public AppUpdateRepository {
public:
    explicit AppUpdateRepositoryImpl(std::shared_ptr<AppUpdateRemoteDataSource> source) : source_(std::move(source)) {}
    QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString runningVersion) override;
    // The offer from a fetched document for the running version.
    static std::optional<NewVersion> offerOf(const std::optional<VersionInfoModel>& info, const QString& runningVersion);

private:
    std::shared_ptr<AppUpdateRemoteDataSource> source_;
};

struct AppUpdateState {
    std::optional<NewVersion> newVersion;
    bool operator==(const AppUpdateState&) const = default;
};

// One check per process; every failure goes to the error hook and leaves the state unchanged.
class AppUpdateBloc : public bloc::Cubit<AppUpdateState> {
    Q_OBJECT
public:
    AppUpdateBloc(std::shared_ptr<AppUpdateRepository> repository, DesktopDistribution distribution, QString runningVersion,
                  QObject* parent = nullptr);
    // The event CheckNewVersion.
    QCoro::Task<void> checkNewVersion();

private:
    std::shared_ptr<AppUpdateRepository> repository_;
    DesktopDistribution distribution_;
    QString runningVersion_;
};

// The process's legacy version check, when this build runs one (null otherwise).
AppUpdateBloc* runningAppUpdateBloc();
void setRunningAppUpdateBloc(AppUpdateBloc* bloc);

// What the update dialog does with the system: open the address, end the program.
UpdateDialog::Services systemUpdateDialogServices();

// The pages' prompts over the check's offers, for as long as `page` lives. The sign-in page opens
// the dialog on every new offer (one at a time); the main page only on a forced one, once.
void attachSignInUpdatePrompt(QWidget* page, AppUpdateBloc* bloc, UpdateDialog::Services services);
void attachMainPageUpdatePrompt(QWidget* page, AppUpdateBloc* bloc, UpdateDialog::Services services);

// The side menu's button for the legacy offer: hidden until the check knows one; a tap opens the
// dialog, which a click beside it closes.
class LegacyUpdateButton : public QWidget {
    Q_OBJECT
public:
    LegacyUpdateButton(AppUpdateBloc* bloc, bool expanded, UpdateDialog::Services services, QWidget* parent = nullptr);
    AppUpdateButton* button() const { return button_; }

private:
    void rebuild(const AppUpdateState& state);

    bool expanded_;
    UpdateDialog::Services services_;
    Subscription subscription_;
    QPointer<AppUpdateButton> button_;
};

// The document's address of this build: the environment file's "LEGACY_VERSION_URL" (development),
// else the build setting.
QUrl legacyVersionLocation();

}  // namespace tovix::app_update
