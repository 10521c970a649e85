/*
 * Fetches the version document, turns it into an offer for the running version and shows that
 * offer on pages and in the side menu. AppUpdateBloc::checkNewVersion() asks the repository, which
 * awaits the data source and lets offerOf() combine the general and the per-version force flags.
 * Errors travel up this chain as exceptions and are caught in the bloc, which emits a state only
 * for an offer that passes its version comparison. The page prompts and LegacyUpdateButton listen
 * to that state; given a null bloc they do nothing or stay hidden, so it has to exist before they
 * are attached.
 */
#include "features/app_update/legacy_version_check.h"

#include "core/config/env_file.h"
#include "core/network/http/http_client.h"
#include "features/desktop_update/domain/desktop_update_types.h"

#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QVBoxLayout>

#include <stdexcept>

#ifndef TOVIX_LEGACY_VERSION_URL
#define TOVIX_LEGACY_VERSION_URL "https://raw.tovix.example/desktop/desktop_semantics.json"
#endif

namespace tovix::app_update {

namespace {

// A missing key and a JSON null both give none, while a value of the wrong type throws with the
// key's name. T must be bool or QString, the two results the branches can return.
template <class T>
std::optional<T> optionalOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw std::runtime_error(std::string(key) + " must be a boolean");
        return it->get<bool>();
    } else {
        if (!it->is_string()) throw std::runtime_error(std::string(key) + " must be a string");
        return QString::fromStdString(it->get<std::string>());
    }
}

}  // namespace

std::optional<VersionInfoModel> AppUpdateRemoteDataSource::parse(const QByteArray& body) {
    // The last argument turns off parser exceptions: broken JSON yields a discarded value, which
    // is not an object and so raises the same error as a wrong top-level type.
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (!doc.is_object()) throw std::runtime_error("the version document is not a JSON object");
    const auto latest = doc.find("latest");
    if (latest == doc.end() || latest->is_null()) return std::nullopt;
    if (!latest->is_object()) throw std::runtime_error("latest must be an object");
    VersionInfoModel info;
    info.newVersion = optionalOf<QString>(*latest, "windows_new_version");
    info.force = optionalOf<bool>(*latest, "force_windows");
    info.url = optionalOf<QString>(*latest, "url_windows");
    // The whole document is kept, not just "latest", because offerOf() looks up the running
    // version among the top-level keys. Copies of the model share this one document.
    info.versions = std::make_shared<const Json>(doc);
    return info;
}

QCoro::Task<std::optional<VersionInfoModel>> AppUpdateRemoteDataSource::fetchVersionInfo() {
    if (!client_) throw std::logic_error("no version-check client");
    auto getting = client_->get(location_);
    const net::HttpResponse response = co_await std::move(getting);
    co_return parse(response.body);
}

// With "force_windows" false and a top-level "1.4.0": true, a program running 1.4.0 gets a forced
// offer and 1.4.1 an unforced one. A per-version false does not cancel a general force, and a flag
// that is not a boolean throws.
std::optional<NewVersion> AppUpdateRepositoryImpl::offerOf(const std::optional<VersionInfoModel>& info, const QString& runningVersion) {
    if (!info) return std::nullopt;
    std::optional<bool> forcedHere;
    if (info->versions) forcedHere = optionalOf<bool>(*info->versions, runningVersion.toStdString().c_str());
    NewVersion offer;
    offer.newVersion = info->newVersion;
    offer.force = forcedHere.value_or(false) ? true : info->force.value_or(false);
    offer.url = info->url;
    return offer;
}

// The version is taken by value so that the coroutine owns its copy; it is read again after the
// wait, when a caller's string might be gone.
QCoro::Task<std::optional<NewVersion>> AppUpdateRepositoryImpl::checkNewVersion(QString runningVersion) {
    auto fetching = source_->fetchVersionInfo();
    const std::optional<VersionInfoModel> info = co_await std::move(fetching);
    co_return offerOf(info, runningVersion);
}

AppUpdateBloc::AppUpdateBloc(std::shared_ptr<AppUpdateRepository> repository, DesktopDistribution distribution, QString runningVersion,
                             QObject* parent)
    : bloc::Cubit<AppUpdateState>(QStringLiteral("AppUpdateBloc"), AppUpdateState{}, parent),
      repository_(std::move(repository)),
      distribution_(distribution),
      runningVersion_(std::move(runningVersion)) {}

QCoro::Task<void> AppUpdateBloc::checkNewVersion() {
    if (!switchesOf(distribution_).sendsLegacyVersionCheck || !repository_) co_return;
    // Development builds never check.
    if (runningVersion_.startsWith(QLatin1String("0.0."))) co_return;
    // The bloc may be destroyed while the check is waiting, so after the co_await no member may be
    // touched before this pointer has been tested.
    QPointer<AppUpdateBloc> self(this);
    try {
        auto checking = repository_->checkNewVersion(runningVersion_);
        const std::optional<NewVersion> offer = co_await std::move(checking);
        // The order matters: isClosed() is a call on the bloc itself and is valid only once self
        // is known to be set.
        if (!self || isClosed() || !offer) co_return;
        if (!offer->newVersion) throw std::runtime_error("the offer names no version");
        // Any other result of the comparison leaves the state as it was, so listeners hear
        // nothing.
        if (desktop_update::compareVersions(runningVersion_, *offer->newVersion) == 1) emitState(AppUpdateState{offer});
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
}

namespace {

// Does not own the bloc. The QPointer clears itself when the bloc is destroyed, so
// runningAppUpdateBloc() then returns null instead of a dangling pointer.
QPointer<AppUpdateBloc>& runningCheck() {
    static QPointer<AppUpdateBloc> bloc;
    return bloc;
}

// Keeps a listener for as long as its page lives.
class PagePromptHolder : public QObject {
public:
    // As a child of the page the holder is deleted with it, and the subscription goes with the
    // holder.
    explicit PagePromptHolder(QObject* page) : QObject(page) {}
    Subscription subscription;
};

// Follows the check's offers for as long as `page` lives; `shouldShow` decides on each change of
// offer, and `closed` hears when a dialog it opened has gone.
void attachUpdatePrompt(QWidget* page, AppUpdateBloc* bloc, UpdateDialog::Services services,
                        std::function<bool(const std::optional<NewVersion>&, const std::optional<NewVersion>&)> shouldShow,
                        std::function<void()> closed) {
    if (!page || !bloc) return;
    auto* holder = new PagePromptHolder(page);
    QPointer<QWidget> target(page);
    // The comparison starts from the offer the bloc already holds, so one known before attaching
    // is not a change and opens no dialog here. The lambda is mutable because it updates previous
    // on each call.
    holder->subscription = bloc->listen([target, services, shouldShow, closed, previous = bloc->state().newVersion](const AppUpdateState& state) mutable {
        const std::optional<NewVersion> before = std::exchange(previous, state.newVersion);
        // The page is tested first, because a true answer from shouldShow also marks the dialog as
        // shown.
        if (!target || !shouldShow(before, state.newVersion)) return;
        ModalRoute* route = openUpdateDialog(target, state.newVersion, services);
        if (!closed) return;
        // With no route nothing will ever be destroyed to report the closing, so it is reported at
        // once; otherwise the sign-in prompt would stay blocked.
        if (!route) {
            closed();
            return;
        }
        QObject::connect(route, &QObject::destroyed, closed);
    });
}

}  // namespace

AppUpdateBloc* runningAppUpdateBloc() { return runningCheck().data(); }
void setRunningAppUpdateBloc(AppUpdateBloc* bloc) { runningCheck() = bloc; }

UpdateDialog::Services systemUpdateDialogServices() {
    UpdateDialog::Services services;
    services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // QCoreApplication::exit() only asks the event loop to finish and then returns, so the code
    // after the call still runs.
    services.exitProcess = [](int code) { QCoreApplication::exit(code); };
    return services;
}

void attachSignInUpdatePrompt(QWidget* page, AppUpdateBloc* bloc, UpdateDialog::Services services) {
    // Both callbacks must work on the same flag, and std::function copies what it captures, so the
    // prompt is shared by pointer. The callbacks keep it alive even if the dialog closes after the
    // page has gone.
    auto prompt = std::make_shared<SignInUpdatePrompt>();
    attachUpdatePrompt(
        page, bloc, std::move(services), [prompt](const auto& before, const auto& next) { return prompt->shouldShow(before, next); },
        [prompt] { prompt->dialogClosed(); });
}

void attachMainPageUpdatePrompt(QWidget* page, AppUpdateBloc* bloc, UpdateDialog::Services services) {
    auto gate = std::make_shared<UpdatePromptGate>();
    // The gate opens at most one dialog, so it has no use for the closing and passes an empty
    // callback.
    attachUpdatePrompt(page, bloc, std::move(services), [gate](const auto& before, const auto& next) { return gate->shouldShow(before, next); }, {});
}

LegacyUpdateButton::LegacyUpdateButton(AppUpdateBloc* bloc, bool expanded, UpdateDialog::Services services, QWidget* parent)
    : QWidget(parent), expanded_(expanded), services_(std::move(services)) {
    setObjectName(QStringLiteral("legacyUpdateButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!bloc) {
        hide();
        return;
    }
    rebuild(bloc->state());
    QPointer<LegacyUpdateButton> self(this);
    subscription_ = bloc->listen([self](const AppUpdateState& state) {
        if (self) self->rebuild(state);
    });
}

void LegacyUpdateButton::rebuild(const AppUpdateState& state) {
    if (button_) {
        // Deletion waits for the event loop, so the old button is hidden now to keep it from
        // showing beside its replacement.
        button_->hide();
        button_->deleteLater();
    }
    button_ = nullptr;
    if (!state.newVersion) {
        hide();
        return;
    }
    QPointer<LegacyUpdateButton> self(this);
    // The tap keeps its own copy of the offer, so the dialog shows the one this button was built
    // for.
    auto tap = [self, offer = state.newVersion] {
        if (!self) return;
        DialogOptions options;  // a click beside it closes it, forced or not
        openDialog(self, new UpdateDialog(offer, self->services_), options);
    };
    button_ = new AppUpdateButton(AppUpdateButtonPhase::available, state.newVersion->newVersion.value_or(QString()), std::nullopt, expanded_,
                                  tap, this);
    layout()->addWidget(button_);
    show();
}

QUrl legacyVersionLocation() {
    // Trimming makes a value of only blanks count as not set, so the build's address is used.
    const QString configured = EnvFile::value(QStringLiteral("LEGACY_VERSION_URL")).value_or(QString()).trimmed();
    return QUrl(configured.isEmpty() ? QStringLiteral(TOVIX_LEGACY_VERSION_URL) : configured);
}

}  // namespace tovix::app_update
