#include "app/startup_notice.h"

namespace tovix::app::startup_notice {

namespace {

// The UI thread's: start-up and the credential store's calls run there.
Listener& current() {
    static Listener listener;
    return listener;
}

}  // namespace

void listen(Listener listener) {
    current() = std::move(listener);
}

void show(const QString& messageKey) {
    if (const Listener listener = current()) listener(messageKey);
}

void clear() {
    show(QString());
}

void secureStorageWaiting(bool waiting) {
    if (waiting) {
        show(QStringLiteral("SECURE_STORAGE_WAITING"));
    } else {
        clear();
    }
}

}  // namespace tovix::app::startup_notice
