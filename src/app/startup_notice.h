#pragma once

// The line the window shows while start-up waits on something outside the program (the credential
// service's prompt, a slow service). Start-up listens while it builds the root scope; at any
// other time nobody does and a notice goes nowhere.

#include <QString>

#include <functional>

namespace tovix::app::startup_notice {

// Told the message key of the wait, or an empty key once the wait is over.
using Listener = std::function<void(const QString& messageKey)>;

// One listener at a time; an empty one stops listening.
void listen(Listener listener);
void show(const QString& messageKey);
void clear();

// The credential store's wait as the store reports it (true: waiting, false: over).
void secureStorageWaiting(bool waiting);

}  // namespace tovix::app::startup_notice
