/*
 * Fits the application's settings, remote configuration, credential store and traffic log to the
 * interfaces the network code asks for. The asynchronous factories hand out an object only after
 * its first read or set-up has been awaited, so a caller never sees one half made. A recorded
 * download goes from begin, which gives out an id, through one of the body readers to finishRead,
 * which closes the entry. The reachability watch joins two independent sources into one yes or no.
 */
#include "app/di/network_adapters.h"

#include "core/database_sqlite/daos/app_settings_dao.h"
#include "core/debugging/log.h"
#include "core/local_source/secure_storage.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/connectivity_service.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "network_debugger/features/capture/data/network_log_service.h"

#include <stdexcept>

namespace tovix::app {

QCoro::Task<std::shared_ptr<SettingsRequestLanguage>> SettingsRequestLanguage::create(std::shared_ptr<AppSettingsDao> dao) {
    std::shared_ptr<SettingsRequestLanguage> self(new SettingsRequestLanguage());
    self->dao_ = dao;
    auto reading = dao->readLocaleCode();
    // Read before the object is handed out, so languageCode() already has the stored code for the
    // first request.
    self->code_ = co_await std::move(reading);
    // The object lives as long as the root scope; the subscription goes with it.
    SettingsRequestLanguage* raw = self.get();
    // A bare pointer on purpose: the object owns the subscription, and a shared pointer in its
    // callback would be a cycle that keeps both alive for good.
    self->following_ = dao->watchLocaleCode().listen([raw](const QString& code) { raw->code_ = code; },
                                                     [](std::exception_ptr error) {
                                                         // A failed watch is only logged, and the last code
                                                         // read stays in use.
                                                         Log::e(QStringLiteral("SettingsRequestLanguage: following the language failed"),
                                                                LogError(error));
                                                     });
    co_return self;
}

QCoro::Task<std::shared_ptr<FeatureFlagsServiceImpl>> FeatureFlagsServiceImpl::create(std::shared_ptr<RemoteConfigService> remote) {
    std::shared_ptr<FeatureFlagsServiceImpl> self(new FeatureFlagsServiceImpl(std::move(remote)));
    auto initializing = self->initialize();
    co_await std::move(initializing);
    co_return self;
}

QCoro::Task<void> FeatureFlagsServiceImpl::initialize() {
    std::exception_ptr failure;
    try {
        auto setting = remote_->setDefaultConfigParameters({});
        co_await std::move(setting);
    } catch (...) {
        // Kept for the warning below and not rethrown, so the awaited registration of the flags
        // goes on without the defaults set.
        failure = std::current_exception();
    }
    if (failure) Log::w(QStringLiteral("FeatureFlagsService: setting defaults failed"), LogError(failure));
}

quint64 NetworkLogFetchTrafficLog::begin(const QString& method, const QUrl& url) {
    // Ids start at 1 and go up by one: the first request gets 1, the second 2, and 0 is never
    // given out.
    const quint64 id = next_++;
    open_[id] = log_->begin(method, url);
    return id;
}

void NetworkLogFetchTrafficLog::finish(quint64 entry, std::optional<int> status, const net::HeaderList& headers,
                                       const QByteArray& body, const QString& error) {
    // The one-step form of readBody and finishRead. The two body readers are const and leave the
    // open entries alone; only begin and finishRead change them.
    finishRead(entry, status, headers, readBody(body, headers), error);
}

std::any NetworkLogFetchTrafficLog::readBody(const QByteArray& body, const net::HeaderList& headers) const {
    return network_debugger::HttpLoggingInterceptor::captureBody(body, net::headerValue(headers, "Content-Type"));
}

std::any NetworkLogFetchTrafficLog::readDecoded(const Json& document, const QByteArray& body, const net::HeaderList& headers) const {
    // A text the capture reads as JSON too: its cut is taken from the decoded document rather
    // than from a second pass over megabytes of text.
    if (!document.is_structured() || !network_debugger::HttpLoggingInterceptor::readsAsJson(body)) return readBody(body, headers);
    return CaptureValue(NetworkLogSanitizer::prunedForSnapshot(document));
}

void NetworkLogFetchTrafficLog::finishRead(quint64 entry, std::optional<int> status, const net::HeaderList& headers, std::any body,
                                           const QString& error) {
    auto it = open_.find(entry);
    // An unknown id is ignored. The entry is taken out before the log is told, so a second finish
    // for the same id ends here too.
    if (it == open_.end()) return;
    auto call = std::move(it->second);
    open_.erase(it);
    std::exception_ptr failure;
    // Only the error text makes a failure: a status of 500 with an empty text is recorded as an
    // answer, without an exception.
    if (!error.isEmpty()) failure = std::make_exception_ptr(std::runtime_error(error.toStdString()));
    // The pointer form of any_cast gives null for an empty or differently typed body instead of
    // throwing; JSON null is then recorded.
    const auto* captured = std::any_cast<CaptureValue>(&body);
    log_->finish(call, status, network_debugger::HttpLoggingInterceptor::responseHeaders(headers), captured ? *captured : CaptureValue(Json(nullptr)),
                 failure);
}

QCoro::Task<std::shared_ptr<SecureStorageService>> openSecureStorage(std::shared_ptr<SecureStorage> platform, std::shared_ptr<KeyValueStore> settings) {
    std::exception_ptr failure;
    std::shared_ptr<SecureStorageService> service;
    try {
        auto creating = SecureStorageService::create(platform, settings);
        service = co_await std::move(creating);
    } catch (const SecureStorageError&) {
        // Only a SecureStorageError leads to the store in memory; other exceptions go on to the
        // caller. The fallback waits until after the handler because co_await is not allowed
        // inside one.
        failure = std::current_exception();
    }
    if (service) co_return service;
    Log::w(QStringLiteral("Secure storage unavailable: credentials are kept in memory for this run only"), LogError(failure));
    auto memory = SecureStorageService::create(std::make_shared<MemorySecureStorage>(), settings);
    co_return co_await std::move(memory);
}

std::function<Subscription(std::function<void(bool)>)> serviceReachabilityWatch(std::shared_ptr<ConnectivityService> connectivity,
                                                                                std::shared_ptr<net::ServiceHealth> health) {
    return [connectivity, health](std::function<void(bool)> fn) {
        // A missing source counts as good. Online but not answering gives false; online with no
        // health object gives true.
        auto current = [connectivity, health] { return (!connectivity || connectivity->isOnline()) && (!health || health->isAnswering()); };
        // The value passed by the source is dropped and both are asked again, since one source's
        // "true" says nothing about the other.
        auto tell = [fn, current](bool) { fn(current()); };
        auto online = connectivity ? std::make_shared<Subscription>(connectivity->onChange(tell)) : nullptr;
        auto answering = health ? std::make_shared<Subscription>(health->onChange(tell)) : nullptr;
        // Called after both subscriptions are in place, so no change falls between the first
        // answer and the watch. The caller does not hold the Subscription yet during this call and
        // cannot cancel from within it.
        fn(current());
        return Subscription([online, answering] {
            if (online) online->cancel();
            if (answering) answering->cancel();
        });
    };
}

}  // namespace tovix::app
