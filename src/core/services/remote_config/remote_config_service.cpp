/*
 * Keeps named string values fetched from a configured address, falls back to defaults, and derives
 * the support phone number and payment commissions from them. RemoteConfigServiceImpl starts a
 * first fetch, repeats it on a timer and notifies its watchers after a success; failures go to the
 * reporter, which logs repeats once and counts the rest. ConfigValuesServiceImpl registers its
 * defaults with that service, then reads and parses the current strings on each request, so an
 * update needs no copying between the two.
 */
#include "core/services/remote_config/remote_config_service.h"

#include "core/config/env_file.h"
#include "core/debugging/log.h"

#include <QDateTime>
#include <QRegularExpression>

#include <typeinfo>

#ifndef TOVIX_SUPPORT_PHONE
// A build may define its own number; it has to be a string literal, since it is passed to
// QStringLiteral.
#define TOVIX_SUPPORT_PHONE "+998 71 000 00 00"
#endif

namespace tovix {

using namespace std::chrono_literals;

// The base class is initialised before the members, so its text is built before the arguments are
// moved away. Example: "[remote-config/invalid-answer] the answer is not a JSON object".
RemoteConfigException::RemoteConfigException(QString p, QString c, QString m)
    : std::runtime_error(("[" + p + "/" + c + "] " + m).toStdString()), plugin(std::move(p)), code(std::move(c)),
      message(std::move(m)) {}

// ---- HTTP client ----

HttpRemoteConfigClient::HttpRemoteConfigClient(QString address) : address_(std::move(address)) {}

std::shared_ptr<HttpRemoteConfigClient> HttpRemoteConfigClient::fromEnvironment() {
    // Without the variable the address is empty, and fetches then succeed without any request.
    return std::make_shared<HttpRemoteConfigClient>(EnvFile::value(QStringLiteral("REMOTE_CONFIG_URL")).value_or(QString()));
}

QCoro::Task<void> HttpRemoteConfigClient::setSettings(std::chrono::milliseconds fetchTimeout, std::chrono::milliseconds minimumInterval) {
    timeout_ = fetchTimeout;
    minimumInterval_ = minimumInterval;
    co_return;
}

QCoro::Task<void> HttpRemoteConfigClient::setDefaults(QHash<QString, QString> defaults) {
    // Merges into the earlier defaults: a repeated key is overwritten, other keys stay.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) defaults_.insert(it.key(), it.value());
    co_return;
}

QCoro::Task<bool> HttpRemoteConfigClient::fetchAndActivate() {
    if (address_.isEmpty()) co_return true;  // nothing configured: the defaults are the values
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // True here means "values usable", not "new values". With a minimum of 300 s, a call 299 s
    // after the last success sends nothing. A failed fetch does not set lastFetch_, so the next
    // call tries again.
    if (lastFetch_ && now - *lastFetch_ < minimumInterval_.count()) co_return true;
    net::HttpClientOptions options;
    options.connectTimeout = timeout_;
    options.receiveTimeout = timeout_;
    auto client = net::HttpClient::create(options);
    const net::HttpResponse response = co_await client->get(QUrl(address_));
    // Parsing without exceptions gives a discarded value for bad text, so malformed JSON and a
    // JSON array end in the same error below.
    const Json body = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (!body.is_object()) throw RemoteConfigException(QStringLiteral("remote-config"), QStringLiteral("invalid-answer"),
                                                       QStringLiteral("the answer is not a JSON object"));
    QHash<QString, QString> values;
    // Non-string values are kept as JSON text: 5 becomes "5". A commissions entry may therefore
    // arrive as an object or as a string holding one.
    for (auto it = body.begin(); it != body.end(); ++it) {
        values.insert(QString::fromStdString(it.key()),
                      it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()));
    }
    // Replaced as a whole and only after parsing succeeded: a failure keeps the old values, and a
    // key gone from the answer falls back to its default.
    active_ = std::move(values);
    lastFetch_ = now;
    co_return true;
}

QString HttpRemoteConfigClient::getString(const QString& key) const {
    // An active value wins even when it is empty; a key found in neither map gives a null string.
    if (auto it = active_.constFind(key); it != active_.constEnd()) return *it;
    return defaults_.value(key);
}

// ---- error reporter ----

QString RemoteConfigErrorReporter::causeText(const QString& text) {
    // Hexadecimal addresses differ between occurrences of one failure; masking them lets "failed
    // at 0x3a" and "failed at 0x9f" compare equal.
    static const QRegularExpression hex(QStringLiteral("0x[0-9A-Fa-f]+"));
    QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    line.replace(hex, QStringLiteral("0x\u2026"));
    return line.left(240);
}

QString RemoteConfigErrorReporter::description(std::exception_ptr error) {
    QString text;
    try {
        // The error must not be null. RemoteConfigException is caught before std::exception, its
        // base, to keep its plugin and code.
        std::rethrow_exception(error);
    } catch (const RemoteConfigException& e) {
        text = QLatin1Char('[') + e.plugin + QLatin1Char('/') + e.code + QStringLiteral("] ") + e.message;
    } catch (const net::HttpError& e) {
        text = e.message;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A text of 240 characters stays as it is; one of 241 becomes 240 and an ellipsis.
    if (text.size() >= 241) text = text.left(240) + QStringLiteral("\u2026");
    return text;
}

void RemoteConfigErrorReporter::report(const QString& operation, std::exception_ptr error, const QString& stack) {
    // The signature leaves out the operation, so the same failure from another operation counts as
    // a repeat. Configuration errors and timeouts are logged as warnings, other failures as errors
    // with the stack.
    Signature signature;
    bool warning = false;
    try {
        std::rethrow_exception(error);
    } catch (const RemoteConfigException& e) {
        signature = {causeText(e.message), e.code, e.plugin, QStringLiteral("RemoteConfigException")};
        warning = true;
    } catch (const net::HttpError& e) {
        const bool timeout = e.type == net::HttpErrorType::ConnectionTimeout || e.type == net::HttpErrorType::ReceiveTimeout ||
                             e.type == net::HttpErrorType::SendTimeout;
        signature = {causeText(e.message), {}, {}, QStringLiteral("HttpError")};
        warning = timeout;
    } catch (const std::exception& e) {
        signature = {causeText(QString::fromUtf8(e.what())), {}, {}, QString::fromLatin1(typeid(e).name())};
    } catch (...) {
        signature = {{}, {}, {}, QStringLiteral("unknown")};
    }
    if (std::find(seen_.begin(), seen_.end(), signature) != seen_.end()) {
        ++suppressed_;
        return;
    }
    seen_.push_back(signature);
    // The 65th distinct failure pushes out the oldest, which would be logged again if it returned.
    if (seen_.size() > 64) seen_.pop_front();
    if (warning) {
        Log::w(QStringLiteral("RemoteConfig: ") + operation + QStringLiteral(" failed \u2014 ") + description(error));
    } else {
        Log::e(QStringLiteral("RemoteConfig: ") + operation + QStringLiteral(" failed"), LogError(error), stack);
    }
}

void RemoteConfigErrorReporter::reportSuppressedSummary() {
    if (suppressed_ <= 0) return;
    Log::w(QStringLiteral("RemoteConfig: suppressed ") + QString::number(suppressed_) + QStringLiteral(" repeated failures"));
    suppressed_ = 0;
}

// ---- service ----

QCoro::Task<std::shared_ptr<RemoteConfigServiceImpl>> RemoteConfigServiceImpl::create(std::shared_ptr<RemoteConfigClient> client) {
    // A null client selects the HTTP one. The service is returned without waiting for the first
    // fetch; firstFetch() is there for that.
    auto service = withClient(client ? std::move(client) : HttpRemoteConfigClient::fromEnvironment());
    co_await service->initialize();
    co_return service;
}

std::shared_ptr<RemoteConfigServiceImpl> RemoteConfigServiceImpl::withClient(std::shared_ptr<RemoteConfigClient> client) {
    return std::shared_ptr<RemoteConfigServiceImpl>(new RemoteConfigServiceImpl(std::move(client)));
}

RemoteConfigServiceImpl::~RemoteConfigServiceImpl() {
    refetch_.reset();
}

QCoro::Task<void> RemoteConfigServiceImpl::initialize() {
    if (initialized_) co_return;
    // Set before the first suspension, so an overlapping second call does not start another timer.
    initialized_ = true;
    try {
        auto settings = client_->setSettings(60s, 300s);
        co_await std::move(settings);
    } catch (...) {
        reporter_.report(QStringLiteral("setConfigSettings"), std::current_exception());
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would vanish with the temporary lambda at the end of this statement.
    [](RemoteConfigServiceImpl* self) -> QCoro::Task<void> {
        const bool ok = co_await self->fetchAndActivate();
        self->firstFetch_->complete(ok);
        if (ok) self->updates_.notify();
    }(this);
    // Started whatever the first fetch brings, so a service that began offline picks up values
    // later.
    refetch_ = std::make_unique<QTimer>();
    refetch_->setInterval(refetchInterval_);
    QObject::connect(refetch_.get(), &QTimer::timeout, refetch_.get(), [this] { periodic(); });
    refetch_->start();
}

QCoro::Task<void> RemoteConfigServiceImpl::periodic() {
    if (refetching_ || disposed_) co_return;  // one run at a time
    refetching_ = true;
    const bool ok = co_await fetchAndActivate();
    // Reached on failure as well, because fetchAndActivate() turns a failed fetch into false.
    // disposed_ is tested again below since dispose() can run during the await.
    refetching_ = false;
    if (ok && !disposed_) updates_.notify();
}

QCoro::Task<bool> RemoteConfigServiceImpl::fetchAndActivate() {
    try {
        auto fetched = client_->fetchAndActivate();
        co_await std::move(fetched);
        fetchedOnce_ = true;
        co_return true;
    } catch (...) {
        reporter_.report(QStringLiteral("fetchAndActivate"), std::current_exception());
        // Releases those waiting for the first fetch without making them wait for the next timer
        // tick.
        firstFetch_->complete(false);
        co_return false;
    }
}

QString RemoteConfigServiceImpl::getStringConfigParameter(const QString& key) const {
    return client_->getString(key);
}

QCoro::Task<void> RemoteConfigServiceImpl::setDefaultConfigParameters(QHash<QString, QString> defaults) {
    co_await client_->setDefaults(std::move(defaults));
}

Subscription RemoteConfigServiceImpl::watchConfigUpdates(std::function<void()> fn) {
    return updates_.subscribe(std::move(fn));
}

QCoro::Task<bool> RemoteConfigServiceImpl::firstFetch() const {
    // The wait uses its own copy of the pointer and touches no member after suspending. A later
    // periodic success is announced to watchers, not here.
    auto first = firstFetch_;
    co_return co_await first->wait();
}

void RemoteConfigServiceImpl::dispose() {
    if (disposed_) return;
    // A periodic fetch still under way finishes but no longer notifies watchers.
    disposed_ = true;
    reporter_.reportSuppressedSummary();
    refetch_.reset();
}

// ---- configuration values ----

const QHash<QString, QString>& ConfigValuesServiceImpl::defaultCommissions() {
    static const QHash<QString, QString> defaults{
        {QStringLiteral("payme"), QStringLiteral("1%")},
        {QStringLiteral("click"), QStringLiteral("1.2%")},
        {QStringLiteral("uzum"), QStringLiteral("1.2%")},
    };
    return defaults;
}

QString ConfigValuesServiceImpl::defaultSupportPhoneNumber() {
    return QStringLiteral(TOVIX_SUPPORT_PHONE);
}

QCoro::Task<std::shared_ptr<ConfigValuesServiceImpl>> ConfigValuesServiceImpl::create(std::shared_ptr<RemoteConfigService> remote) {
    std::shared_ptr<ConfigValuesServiceImpl> service(new ConfigValuesServiceImpl(remote));
    // Repeats the values of defaultCommissions(). This text is parsed over that map in
    // commissionsFrom(), so the two have to be changed together.
    Json commissions = Json::object();
    commissions["payme"] = "1%";
    commissions["click"] = "1.2%";
    commissions["uzum"] = "1.2%";
    QHash<QString, QString> defaults{
        {QStringLiteral("support_phone_number"), defaultSupportPhoneNumber()},
        {QStringLiteral("tovix_pay_commissions"), QString::fromStdString(commissions.dump())},
    };
    try {
        auto defaultsSet = remote->setDefaultConfigParameters(std::move(defaults));
        co_await std::move(defaultsSet);
    } catch (...) {
        // Not fatal: commissionsFrom() still supplies the built-in commissions when the text is
        // empty.
        Log::w(QStringLiteral("ConfigValuesService: setting defaults failed"), LogError(std::current_exception()));
    }
    co_return service;
}

QHash<QString, QString> ConfigValuesServiceImpl::commissionsFrom(const QString& text) {
    // The text is laid over the defaults: {"click":"2%"} changes click and leaves payme at 1% and
    // uzum at 1.2%. Unknown names are added; a non-string such as {"click":2} is ignored.
    QHash<QString, QString> map = defaultCommissions();
    Json decoded;
    try {
        decoded = Json::parse(text.toStdString());
    } catch (const Json::parse_error&) {
        Log::w(QStringLiteral("ConfigValuesService: malformed tovix_pay_commissions"), LogError(std::current_exception()));
        return map;
    }
    // Valid JSON of another kind, such as a list, gives the defaults without a warning.
    if (!decoded.is_object()) return map;
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
        if (it->is_string()) map.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    }
    return map;
}

ConfigValues ConfigValuesServiceImpl::getConfigValues() const {
    return {remote_->getStringConfigParameter(QStringLiteral("support_phone_number")),
            commissionsFrom(remote_->getStringConfigParameter(QStringLiteral("tovix_pay_commissions")))};
}

Subscription ConfigValuesServiceImpl::watchConfigValues(std::function<void(const ConfigValues&)> fn) {
    // Called once before subscribing, so the watcher starts with current values. Later calls
    // follow successful fetches, not changes, so equal values can arrive again.
    fn(getConfigValues());
    return remote_->watchConfigUpdates([this, fn] { fn(getConfigValues()); });
}

}  // namespace tovix
