/*
 * Picks one working scale driver out of a list and serves weight reads from it. Reads and
 * detection both go through ensureDriver, which hands out active_ or runs selectDriver under
 * selection_. Only selectDriver sets active_ and only invalidateActiveDriver clears it. Failures
 * reach readStableWeight as exceptions, and their type decides between a second selection and
 * giving up.
 */
#include "features/scales/data/auto_detect_scale_weight_repository.h"

#include "core/services/logging/log.h"
#include "core/utils/state_error.h"
#include "features/scales/data/scale_drivers.h"

namespace tovix::scales {

// Rethrowing is how the stored exception gets matched by type, so error must not be null.
ScaleWeightReadException asScaleError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        return e;
    } catch (...) {
        return {ScaleWeightReadFailureType::unknown, scaleFailureText(std::current_exception())};
    }
}

AutoDetectScaleWeightRepository::AutoDetectScaleWeightRepository(std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers, LogFn logError,
                                                                 LogFn logInfo)
    : drivers_(std::move(drivers)),
      logError_(logError ? std::move(logError) : LogFn([](const QString& m, const QString& e) { Log::e(m, e.isEmpty() ? LogError() : LogError(e)); })),
      logInfo_(logInfo ? std::move(logInfo) : LogFn([](const QString& m, const QString& e) { Log::i(m, e.isEmpty() ? LogError() : LogError(e)); })) {}

QStringList AutoDetectScaleWeightRepository::driverIds() const {
    QStringList ids;
    for (const auto& d : drivers_) ids.push_back(d->id());
    return ids;
}

std::optional<QString> AutoDetectScaleWeightRepository::activeDriverId() const {
    if (!active_) return std::nullopt;
    return active_->id();
}

// A driver that is already active is answered without being probed again; a failed selection
// becomes an empty result.
QCoro::Task<std::optional<QString>> AutoDetectScaleWeightRepository::detect() {
    const auto keep = weak_from_this().lock();
    try {
        auto ensuring = ensureDriver();
        auto driver = co_await std::move(ensuring);
        co_return driver->id();
    } catch (...) {
        co_return std::nullopt;
    }
}

// Returns its own shared pointer, so the driver outlives an invalidation that happens while the
// caller is still reading.
QCoro::Task<std::shared_ptr<ScaleDeviceDriver>> AutoDetectScaleWeightRepository::ensureDriver() {
    const auto keep = weak_from_this().lock();
    if (active_) co_return std::shared_ptr<ScaleDeviceDriver>(active_);
    auto selecting = selection_.run([this]() { return selectDriver(); });
    co_await std::move(selecting);
    // active_ is checked again because another caller may have dropped the driver between the end
    // of the selection and this resumption.
    if (!active_) throw ScaleWeightReadException::noDriverConnected();
    co_return std::shared_ptr<ScaleDeviceDriver>(active_);
}

QCoro::Task<void> AutoDetectScaleWeightRepository::selectDriver() {
    // Holds only the latest failure: if the first driver fails with parseFailed and the second
    // with disconnected, the caller sees disconnected, and a first read attempt then goes through
    // the list again.
    std::exception_ptr last;
    for (const auto& driver : drivers_) {
        try {
            auto starting = driver->start();
            co_await std::move(starting);
            active_ = driver;
            logInfo_("Checkout scale connected with driver=" + driver->id(), {});
            co_return;
        } catch (...) {
            // Only stored here, because co_await is not allowed inside a catch handler and the
            // cleanup below has to await.
            last = std::current_exception();
        }
        logError_("Checkout scale driver=" + driver->id() + " probe failed", scaleFailureText(last));
        // A driver that failed to start is closed before the next one is tried; a failing cleanup
        // is logged and neither stops the loop nor replaces last.
        try {
            auto closing = driver->close();
            co_await std::move(closing);
        } catch (...) {
            logError_("Checkout scale driver=" + driver->id() + " cleanup failed", scaleFailureText(std::current_exception()));
        }
    }
    // Still null only when the list is empty. The StateError then turns into type unknown, which a
    // read does not retry.
    if (!last) last = std::make_exception_ptr(StateError("No scale driver configured"));
    throw asScaleError(last);
}

QCoro::Task<void> AutoDetectScaleWeightRepository::invalidateActiveDriver() {
    // Emptied before the await, so a caller arriving during the close selects anew instead of
    // getting the driver being closed.
    auto driver = std::move(active_);
    active_.reset();
    if (!driver) co_return;
    try {
        auto closing = driver->close();
        co_await std::move(closing);
    } catch (...) {
        logError_("Checkout scale driver=" + driver->id() + " close failed", scaleFailureText(std::current_exception()));
    }
}

// A failure is logged and not passed on; active_ stays empty, so the next read runs a selection
// itself.
QCoro::Task<void> AutoDetectScaleWeightRepository::start() {
    const auto keep = weak_from_this().lock();
    try {
        auto ensuring = ensureDriver();
        co_await std::move(ensuring);
    } catch (...) {
        logError_(QStringLiteral("Checkout scale auto-detection failed"), scaleFailureText(std::current_exception()));
    }
}

QCoro::Task<double> AutoDetectScaleWeightRepository::readFromDriver() {
    auto ensuring = ensureDriver();
    auto driver = co_await std::move(ensuring);
    auto reading = driver->readStableWeight();
    co_return co_await std::move(reading);
}

QCoro::Task<double> AutoDetectScaleWeightRepository::readStableWeight() {
    const auto keep = weak_from_this().lock();
    // Attempt 0 failing with disconnected drops the driver and loops; attempt 1 throws whatever
    // its failure is. An unstable weight on attempt 0 is thrown at once and keeps the driver
    // active.
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto reading = readFromDriver();
            co_return co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        const auto error = asScaleError(failure);
        // Unplugged or moved: one more selection through the list, within this read.
        if (attempt > 0 || error.type != ScaleWeightReadFailureType::disconnected) throw error;
        auto dropping = invalidateActiveDriver();
        co_await std::move(dropping);
    }
}

QCoro::Task<void> AutoDetectScaleWeightRepository::close() {
    const auto keep = weak_from_this().lock();
    // Joins the selection under way, so a driver it is about to make active is closed below rather
    // than left open. The selection's own failure does not matter here.
    if (selection_.isRunning()) {
        try {
            auto waiting = selection_.run([]() -> QCoro::Task<void> { co_return; });
            co_await std::move(waiting);
        } catch (...) {
        }
    }
    auto dropping = invalidateActiveDriver();
    co_await std::move(dropping);
}

}  // namespace tovix::scales
