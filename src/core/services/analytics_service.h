#pragma once

// Product analytics: named events with a fixed set of parameters, sent only in production.
//
// The back end speaks a measurement protocol over HTTP: POST <address> with the JSON body
// {"client_id": <device GUID>, "user_id": <id, when set>, "user_properties": {"company":
// {"value": <name>}} (when set), "events": [{"name": <event>, "params": {...}}]}. The address
// is the environment file's "ANALYTICS_URL"; without one nothing is sent.

#include "core/local_source/local_storage.h"
#include "core/network/http/http_client.h"
#include "core/services/device_info_service.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace tovix {

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual bool isInitialized() const = 0;
    // Fire and forget.
    virtual void sendEvent(const QString& name, const Json& params) = 0;
    virtual QCoro::Task<void> setUserId(QString userId) = 0;
    virtual QCoro::Task<void> setUserProperty(QString name, QString value) = 0;
};

class MeasurementProtocolAnalytics : public AnalyticsBackend {
public:
    MeasurementProtocolAnalytics(QString address, QString clientId);
    static std::shared_ptr<MeasurementProtocolAnalytics> fromEnvironment(QString clientId);

    bool isInitialized() const override { return !address_.isEmpty(); }
    void sendEvent(const QString& name, const Json& params) override;
    QCoro::Task<void> setUserId(QString userId) override;
    QCoro::Task<void> setUserProperty(QString name, QString value) override;

private:
    QCoro::Task<void> post(Json body);

    QString address_;
    QString clientId_;
    std::optional<QString> userId_;
    Json userProperties_ = Json::object();
    std::shared_ptr<net::HttpClient> http_;
};

class AnalyticsService {
public:
    AnalyticsService(std::shared_ptr<LocalStorage> storage, std::shared_ptr<const DeviceInfoService> device,
                     std::shared_ptr<AnalyticsBackend> backend);

    void sendEvent(const QString& name, const std::optional<QString>& subEventName = std::nullopt);
    QCoro::Task<void> setProfile(QString userId, QString companyName);

    // "yyyy-MM-dd HH:mm:ss." with milliseconds, and microseconds when not zero.
    static QString timeText(const QDateTime& time, int microseconds = 0);

private:
    bool inProduction() const { return storage_->serverType() == QLatin1String("PROD"); }

    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<const DeviceInfoService> device_;
    std::shared_ptr<AnalyticsBackend> backend_;
};

}  // namespace tovix
