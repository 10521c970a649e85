#pragma once

#include "core/value/value.h"

namespace tovix::network_debugger {

// The bounds of the in-memory traffic list.
struct NetworkDebuggerConfig {
    int historyLimit = 300;           // most entries kept
    qint64 historyBytes = 8388608;    // most bytes kept (sum of entry sizes)
    int messagesPerConnection = 100;  // most message events inside one websocket entry
    int messageLimit = 1000;          // most message events over all websocket entries
    int activeLimit = 300;            // most HTTP calls in flight that are recorded

    bool operator==(const NetworkDebuggerConfig&) const = default;
};
TOVIX_VALUE(NetworkDebuggerConfig, historyLimit, historyBytes, messagesPerConnection, messageLimit, activeLimit)

}  // namespace tovix::network_debugger
