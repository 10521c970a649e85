#pragma once

#include <QByteArray>

namespace tovix::shtrih {

// Accepts a reply or throws the failure it stands for (ShtrihStateError,
// StateErrorWithStatusCode). The reply's command is not matched against the request's.
class ShtrihResponseValidator {
public:
    static void validate(const QByteArray& reply);
    static constexpr int kBusyRetryCode = 123;
};

}  // namespace tovix::shtrih
