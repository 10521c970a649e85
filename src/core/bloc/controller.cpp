/*
 * Holds the process-wide observer and storage behind one mutex, and runs the life cycle that
 * controllers share. Construction, closing and errors are reported to whichever observer is
 * installed at that moment, or to nobody. The lock covers just the pointer access, so observer
 * callbacks run outside it.
 */
#include "core/bloc/controller.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace tovix::bloc {

namespace {
std::mutex g_mutex;
std::shared_ptr<ControllerObserver> g_observer;
std::shared_ptr<HydratedStorage> g_storage;
}  // namespace

std::exception_ptr detail::noHandlerError(const std::type_info& event) {
    return std::make_exception_ptr(std::logic_error(std::string("no handler for event ") + event.name()));
}

void ControllerObserver::install(std::shared_ptr<ControllerObserver> observer) {
    std::lock_guard lock(g_mutex);
    g_observer = std::move(observer);
}

ControllerObserver* ControllerObserver::current() {
    std::lock_guard lock(g_mutex);
    return g_observer.get();
}

void HydratedStorage::install(std::shared_ptr<HydratedStorage> storage) {
    std::lock_guard lock(g_mutex);
    g_storage = std::move(storage);
}

std::shared_ptr<HydratedStorage> HydratedStorage::current() {
    std::lock_guard lock(g_mutex);
    // The copy keeps the storage alive for the caller even if another is installed meanwhile.
    return g_storage;
}

ControllerBase::ControllerBase(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    if (auto* observer = ControllerObserver::current()) observer->onCreate(*this);
}

ControllerBase::~ControllerBase() {
    // Derived parts are already destroyed here, so an onClosing() override runs only if close()
    // was called earlier.
    close();
}

void ControllerBase::close() {
    if (closed_) return;
    // Set first, so a nested close() returns at once.
    closed_ = true;
    onClosing();
    if (auto* observer = ControllerObserver::current()) observer->onClose(*this);
    Q_EMIT closed();
}

void ControllerBase::reportError(std::exception_ptr error) const {
    if (auto* observer = ControllerObserver::current()) observer->onError(*this, error);
}

}  // namespace tovix::bloc
