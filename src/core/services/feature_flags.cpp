#include "core/services/feature_flags.h"

#include "core/async/async.h"
#include "core/config/env_file.h"
#include "core/debugging/log.h"

#include <QUrlQuery>

namespace tovix {

HttpFeatureFlagClient::HttpFeatureFlagClient(FeatureFlagClientConfig config)
    : config_(std::move(config)), http_(net::HttpClient::create({std::chrono::seconds(30), std::chrono::seconds(30), {}, {}})) {}

HttpFeatureFlagClient::~HttpFeatureFlagClient() {
    stop();
}

QCoro::Task<void> HttpFeatureFlagClient::setContext(QHash<QString, QString> properties) {
    context_ = std::move(properties);
    co_return;
}

QCoro::Task<void> HttpFeatureFlagClient::fetch() {
    if (config_.address.isEmpty()) co_return;
    QUrl url(config_.address);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("appName"), config_.appName);
    query.addQueryItem(QStringLiteral("environment"), config_.environment);
    for (auto it = context_.cbegin(); it != context_.cend(); ++it) query.addQueryItem(it.key(), it.value());
    url.setQuery(query);
    net::HeaderList headers{{"Authorization", config_.clientKey.toUtf8()}};
    const net::HttpResponse response = co_await http_->get(url, headers);
    const Json body = Json::parse(response.body.constBegin(), response.body.constEnd());
    QHash<QString, bool> flags;
    if (body.is_object() && body.contains("toggles") && body["toggles"].is_array()) {
        for (const auto& t : body["toggles"]) {
            if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) continue;
            flags.insert(QString::fromStdString(t["name"].get<std::string>()),
                         t.contains("enabled") && t["enabled"].is_boolean() && t["enabled"].get<bool>());
        }
    }
    flags_ = std::move(flags);
}

QCoro::Task<void> HttpFeatureFlagClient::sendMetrics() {
    if (config_.address.isEmpty() || usage_.isEmpty()) co_return;
    Json toggles = Json::object();
    for (auto it = usage_.cbegin(); it != usage_.cend(); ++it) {
        toggles[it.key().toStdString()] = Json{{"yes", it.value().first}, {"no", it.value().second}};
    }
    Json body = Json::object();
    body["appName"] = config_.appName.toStdString();
    body["environment"] = config_.environment.toStdString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    body["bucket"] = Json{{"start", bucketStart_.toString(Qt::ISODateWithMs).toStdString()},
                          {"stop", now.toString(Qt::ISODateWithMs).toStdString()},
                          {"toggles", toggles}};
    usage_.clear();
    bucketStart_ = now;
    net::HeaderList headers{{"Authorization", config_.clientKey.toUtf8()}};
    const QUrl url(config_.address + QStringLiteral("/client/metrics"));
    co_await http_->postJson(url, std::move(body), std::move(headers));
}

QCoro::Task<void> HttpFeatureFlagClient::start() {
    running_ = true;
    bucketStart_ = QDateTime::currentDateTimeUtc();
    refresh_ = std::make_unique<QTimer>();
    QObject::connect(refresh_.get(), &QTimer::timeout, refresh_.get(), [this] {
        [](HttpFeatureFlagClient* self) -> QCoro::Task<void> {
            try {
                auto fetched = self->fetch();
                co_await std::move(fetched);
            } catch (...) {
                Log::w(QStringLiteral("Feature flags could not be refreshed"), LogError(std::current_exception()));
            }
        }(this);
    });
    refresh_->start(config_.refreshInterval);
    metrics_ = std::make_unique<QTimer>();
    QObject::connect(metrics_.get(), &QTimer::timeout, metrics_.get(), [this] {
        [](HttpFeatureFlagClient* self) -> QCoro::Task<void> {
            try {
                auto sent = self->sendMetrics();
                co_await std::move(sent);
            } catch (...) {
                Log::w(QStringLiteral("Feature flag usage could not be reported"), LogError(std::current_exception()));
            }
        }(this);
    });
    metrics_->start(config_.metricsInterval);
    co_await fetch();
}

void HttpFeatureFlagClient::stop() {
    running_ = false;
    refresh_.reset();
    metrics_.reset();
    http_->close(true);
}

bool HttpFeatureFlagClient::isEnabled(const QString& flag) {
    const bool on = flags_.value(flag, false);
    auto& count = usage_[flag];
    (on ? count.first : count.second) += 1;
    return on;
}

CompanyFeatureFlags::CompanyFeatureFlags(std::shared_ptr<LocalStorage> storage, ClientFactory factory,
                                         std::chrono::milliseconds startDelay)
    : storage_(std::move(storage)), factory_(std::move(factory)), startDelay_(startDelay) {
    if (!factory_) factory_ = [](const FeatureFlagClientConfig& c) { return std::make_shared<HttpFeatureFlagClient>(c); };
}

void CompanyFeatureFlags::start() {
    if (started_) return;
    started_ = true;
    ready_ = false;
    run();
}

QCoro::Task<void> CompanyFeatureFlags::run() {
    std::weak_ptr<bool> alive = alive_;
    auto loading = load();
    co_await std::move(loading);
    if (alive.expired()) co_return;
    ready_ = true;
    readyListeners_.notify();
}

QCoro::Task<void> CompanyFeatureFlags::load() {
    std::weak_ptr<bool> alive = alive_;
    try {
        const QString serverType = storage_->serverType();
        if (!EnvFile::isLoaded()) throw EnvFileError("The environment file was not loaded");
        const QString key = EnvFile::value(serverType == QLatin1String("PROD") ? QStringLiteral("VITE_APP_UNLEASH_TOKEN")
                                                                               : QStringLiteral("VITE_APP_UNLEASH_DEV_TOKEN"))
                                .value_or(QString());
        if (key.isEmpty()) {
            Log::e(QStringLiteral("Feature flag client key is empty for serverType=") + serverType +
                   QStringLiteral("; all flags will be disabled"));
        }
        FeatureFlagClientConfig config;
        config.clientKey = key;
        config.address = EnvFile::value(QStringLiteral("VITE_APP_UNLEASH_URL")).value_or(QString());
        config.appName = QStringLiteral("tovix-admin");
        config.environment = QStringLiteral("default");
        client_ = factory_(config);
        auto client = client_;
        QHash<QString, QString> context;
        context.insert(QStringLiteral("company_id"), storage_->companyId());
        auto contextSet = client->setContext(std::move(context));
        co_await std::move(contextSet);
        if (alive.expired()) co_return;
        auto pause = async::delay(startDelay_);
        co_await std::move(pause);
        if (alive.expired() || disposed_) co_return;
        auto started = client->start();
        co_await std::move(started);
        if (alive.expired()) co_return;
        if (disposed_) client->stop();
    } catch (...) {
        if (alive.expired()) co_return;
        Log::e(QStringLiteral("Feature flags: the flags could not be loaded"), LogError(std::current_exception()));
    }
}

void CompanyFeatureFlags::dispose() {
    disposed_ = true;
    if (!client_) return;
    try {
        client_->stop();
    } catch (...) {
        Log::e(QStringLiteral("Feature flags: stopping the client failed"), LogError(std::current_exception()));
    }
}

bool CompanyFeatureFlags::isSalesQuickCreateProductEnabled() const {
    return client_ ? client_->isEnabled(QStringLiteral("sales-quick-create-product")) : false;
}

}  // namespace tovix
