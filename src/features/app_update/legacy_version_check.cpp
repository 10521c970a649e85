#include "features/app_update/legacy_version_check.h"

#include "core/config/env_file.h"
#include "core/network/http/http_client.h"
#include "features/desktop_update/domain/desktop_update_types.h"

#include <stdexcept>

#ifndef TOVIX_LEGACY_VERSION_URL
#define TOVIX_LEGACY_VERSION_URL "https://raw.tovix.example/desktop/desktop_semantics.json"
#endif

namespace tovix::app_update {

namespace {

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
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (!doc.is_object()) throw std::runtime_error("the version document is not a JSON object");
    const auto latest = doc.find("latest");
    if (latest == doc.end() || latest->is_null()) return std::nullopt;
    if (!latest->is_object()) throw std::runtime_error("latest must be an object");
    VersionInfoModel info;
    info.newVersion = optionalOf<QString>(*latest, "windows_new_version");
    info.force = optionalOf<bool>(*latest, "force_windows");
    info.url = optionalOf<QString>(*latest, "url_windows");
    info.versions = std::make_shared<const Json>(doc);
    return info;
}

QCoro::Task<std::optional<VersionInfoModel>> AppUpdateRemoteDataSource::fetchVersionInfo() {
    if (!client_) throw std::logic_error("no version-check client");
    auto getting = client_->get(location_);
    const net::HttpResponse response = co_await std::move(getting);
    co_return parse(response.body);
}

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
    QPointer<AppUpdateBloc> self(this);
    try {
        auto checking = repository_->checkNewVersion(runningVersion_);
        const std::optional<NewVersion> offer = co_await std::move(checking);
        if (!self || isClosed() || !offer) co_return;
        if (!offer->newVersion) throw std::runtime_error("the offer names no version");
        if (desktop_update::compareVersions(runningVersion_, *offer->newVersion) == 1) emitState(AppUpdateState{offer});
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
}

QUrl legacyVersionLocation() {
    const QString configured = EnvFile::value(QStringLiteral("LEGACY_VERSION_URL")).value_or(QString()).trimmed();
    return QUrl(configured.isEmpty() ? QStringLiteral(TOVIX_LEGACY_VERSION_URL) : configured);
}

}  // namespace tovix::app_update
