/*
 * Sends named analytics events in production and logs a failed send instead of passing it on.
 * AnalyticsService builds the parameters from storage and package data and hands them to its
 * backend; MeasurementProtocolAnalytics wraps them in a JSON body and posts it. The user and
 * company given to setProfile stay in the backend and go out with later events.
 */
#include "core/services/analytics_service.h"

#include "core/config/env_file.h"
#include "core/debugging/log.h"

namespace tovix {

MeasurementProtocolAnalytics::MeasurementProtocolAnalytics(QString address, QString clientId)
    : address_(std::move(address)), clientId_(std::move(clientId)),
      http_(net::HttpClient::create({std::chrono::seconds(30), std::chrono::seconds(30), {}, {}})) {}

// A missing ANALYTICS_URL becomes an empty address, which makes isInitialized false and sendEvent
// return at once.
std::shared_ptr<MeasurementProtocolAnalytics> MeasurementProtocolAnalytics::fromEnvironment(QString clientId) {
    return std::make_shared<MeasurementProtocolAnalytics>(EnvFile::value(QStringLiteral("ANALYTICS_URL")).value_or(QString()),
                                                          std::move(clientId));
}

// sendEvent drops the returned task, so nobody could receive an exception from it; it has to be
// caught here. The body is taken by value because the coroutine outlives the caller's statement.
QCoro::Task<void> MeasurementProtocolAnalytics::post(Json body) {
    try {
        auto posted = http_->postJson(QUrl(address_), std::move(body));
        co_await std::move(posted);
    } catch (...) {
        Log::w(QStringLiteral("Analytics event could not be sent"), LogError(std::current_exception()));
    }
}

void MeasurementProtocolAnalytics::sendEvent(const QString& name, const Json& params) {
    if (!isInitialized()) return;
    Json body = Json::object();
    body["client_id"] = clientId_.toStdString();
    // Tests whether an id was set, not whether it has text: an empty id given to setUserId is
    // still sent.
    if (userId_) body["user_id"] = userId_->toStdString();
    if (!userProperties_.empty()) body["user_properties"] = userProperties_;
    Json event = Json::object();
    event["name"] = name.toStdString();
    event["params"] = params;
    body["events"] = Json::array({event});
    post(std::move(body));
}

QCoro::Task<void> MeasurementProtocolAnalytics::setUserId(QString userId) {
    userId_ = std::move(userId);
    co_return;
}

QCoro::Task<void> MeasurementProtocolAnalytics::setUserProperty(QString name, QString value) {
    // Setting a name again replaces its value; the name "company" with "Acme" is stored as
    // {"company": {"value": "Acme"}}.
    userProperties_[name.toStdString()] = Json{{"value", value.toStdString()}};
    co_return;
}

AnalyticsService::AnalyticsService(std::shared_ptr<LocalStorage> storage, std::shared_ptr<const DeviceInfoService> device,
                                   std::shared_ptr<AnalyticsBackend> backend)
    : storage_(std::move(storage)), device_(std::move(device)), backend_(std::move(backend)) {}

// The microseconds are the three digits below the millisecond, padded with zeros: .123 with 45
// gives .123045. Larger values are reduced modulo 1000, so 1045 also adds 045.
QString AnalyticsService::timeText(const QDateTime& time, int microseconds) {
    QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microseconds > 0) text += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

void AnalyticsService::sendEvent(const QString& name, const std::optional<QString>& subEventName) {
    if (!inProduction() || !backend_ || !backend_->isInitialized()) return;
    // "login" with the sub-event "failed" is sent as "login_failed".
    const QString event = subEventName ? name + QLatin1Char('_') + *subEventName : name;
    Json params = Json::object();
    params["time"] = timeText(QDateTime::currentDateTime()).toStdString();
    params["company"] = storage_->companyName().toStdString();
    params["os"] = "windows";
    params["computer_name"] = storage_->computerName().toStdString();
    const auto& package = device_ ? device_->package() : PackageInfo::ofBuild();
    // Version 1.4.0 with build number 7 gives "1.4.0+7".
    params["app_version"] = (package.version + QLatin1Char('+') + package.buildNumber).toStdString();
    params["user_id"] = storage_->userId().toStdString();
    try {
        backend_->sendEvent(event, params);
    } catch (...) {
        Log::w(QStringLiteral("Analytics event could not be sent"), LogError(std::current_exception()));
    }
}

// Outside production the profile is dropped, not kept for later. If setting the user id throws,
// the company is not set either.
QCoro::Task<void> AnalyticsService::setProfile(QString userId, QString companyName) {
    if (!inProduction() || !backend_ || !backend_->isInitialized()) co_return;
    try {
        auto user = backend_->setUserId(userId);
        co_await std::move(user);
        auto company = backend_->setUserProperty(QStringLiteral("company"), companyName);
        co_await std::move(company);
    } catch (...) {
        Log::w(QStringLiteral("Analytics profile could not be set"), LogError(std::current_exception()));
    }
}

}  // namespace tovix
