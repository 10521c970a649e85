/*
 * Adapts two scale readers to the common driver interface, chiefly by translating their exceptions
 * into ScaleWeightReadException. Starts and reads pass through mappedScaleCall with the driver's
 * own mapError, while closes go to the reader unmapped. The chosen type matters to the caller:
 * disconnected is what makes the auto-detecting repository drop a driver and select again.
 */
#include "features/scales/data/scale_drivers.h"

#include "core/services/plugin_isolate_worker.h"
#include "core/utils/exception_text.h"
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"
#include "scale_sdk/weight_sdk/scale_reader.h"

namespace tovix::scales {

namespace {

// Runs a reader call; its failure leaves as the driver's mapped exception.
template <class T, class Map>
QCoro::Task<T> mappedScaleCall(QCoro::Task<T> call, Map map) {
    // Keeps the failure past the handler, so the mapped exception is thrown once the original has
    // been dealt with.
    std::exception_ptr failure;
    try {
        // A void result cannot be held in a variable, so it needs a branch of its own.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            T value = co_await std::move(call);
            co_return value;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    throw map(failure);
}

}  // namespace

QString scaleFailureText(const std::exception_ptr& error) { return exceptionText(error); }

// The id changes with the connection: plain "mertech" without one, and with protocol name P on
// port COM3 it is "mertech/P@COM3". It should not be kept as a fixed key.
QString MertechScaleDriver::id() const {
    const auto& connection = reader_->connection();
    if (!connection) return QStringLiteral("mertech");
    return "mertech/" + scale_sdk::mertechProtocolName(connection->protocol) + "@" + connection->portName;
}

ScaleWeightReadException MertechScaleDriver::mapError(std::exception_ptr error) {
    using Type = ScaleWeightReadFailureType;
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        return e;
    } catch (const scale_sdk::MertechScaleProtocolException& e) {
        return {Type::unknown, e.message};
    } catch (const scale_sdk::MertechScaleParseException& e) {
        return {Type::parseFailed, e.message};
    } catch (const scale_sdk::MertechWeightUnstableException& e) {
        return {Type::unstable, e.message};
    } catch (const scale_sdk::MertechScaleDisconnectedException& e) {
        // A terminated worker, handled next, gets this same type, so both lead to a new selection
        // instead of ending the read on the first attempt.
        return {Type::disconnected, e.message};
    } catch (const PluginIsolateWorkerTerminatedException& e) {
        return {Type::disconnected, e.message};
    } catch (...) {
        return {Type::unknown, scaleFailureText(std::current_exception())};
    }
}

QCoro::Task<void> MertechScaleDriver::start() { return mappedScaleCall(reader_->start(), &MertechScaleDriver::mapError); }

QCoro::Task<double> MertechScaleDriver::readStableWeight() {
    return mappedScaleCall(reader_->readStableWeight(), &MertechScaleDriver::mapError);
}

QCoro::Task<void> MertechScaleDriver::close() { return reader_->close(); }

// Handlers are tried from top to bottom, so ScaleException stays below the three specific types
// and takes only what they did not match; placed higher, it could hide their more exact result.
ScaleWeightReadException WeightSdkScaleDriver::mapError(std::exception_ptr error) {
    using Type = ScaleWeightReadFailureType;
    try {
        std::rethrow_exception(error);
    } catch (const ScaleWeightReadException& e) {
        return e;
    } catch (const scale_sdk::WeightUnstableException& e) {
        return {Type::unstable, e.message};
    } catch (const scale_sdk::ScaleDisconnectedException& e) {
        return {Type::disconnected, e.message};
    } catch (const scale_sdk::ScaleParseException& e) {
        return {Type::parseFailed, e.message};
    } catch (const scale_sdk::ScaleException& e) {
        return {Type::unknown, e.message};
    } catch (...) {
        return {Type::unknown, scaleFailureText(std::current_exception())};
    }
}

QCoro::Task<void> WeightSdkScaleDriver::start() {
    // Makes repeated starts harmless, which readStableWeight relies on.
    if (started_) co_return;
    auto starting = mappedScaleCall(reader_->start(), &WeightSdkScaleDriver::mapError);
    co_await std::move(starting);
    // Set only after the reader has started, so a failed start is tried again by the next call.
    started_ = true;
}

// Starts the reader first when needed, so a read also works after a close or without an earlier
// start; a failed start surfaces as the read's error.
QCoro::Task<double> WeightSdkScaleDriver::readStableWeight() {
    auto starting = start();
    co_await std::move(starting);
    auto reading = mappedScaleCall(reader_->readStableWeight(), &WeightSdkScaleDriver::mapError);
    co_return co_await std::move(reading);
}

QCoro::Task<void> WeightSdkScaleDriver::close() {
    // Cleared before the await, so even when the reader's close throws, the next start reaches the
    // reader again.
    started_ = false;
    auto closing = reader_->close();
    co_await std::move(closing);
}

}  // namespace tovix::scales
