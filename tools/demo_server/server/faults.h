#pragma once

// Faults a test or a person injects: the next N requests of a path fail with a status, answers
// of a path (or of every path) are delayed.

#include "server/http_types.h"

#include <QList>

#include <optional>

namespace tovix::demo {

class FaultBook {
public:
    struct Failure {
        QString path;    // as the client sends it, "/api/v1/user-self"; "*" for every path
        QString method;  // empty: any
        int status = 500;
        int remaining = 1;
        QString message;
    };
    // The next order uploads (each naming the product, when one is given) are refused with the
    // message and data, unless the upload skips that check.
    struct OrderRefusal {
        QString productId;
        QString message;
        Json data;
        int remaining = 1;
    };
    struct Delay {
        QString path;  // "*" for every path
        std::chrono::milliseconds delay{0};
        int remaining = -1;  // -1: until cleared
    };

    void addFailure(Failure f) { failures_.push_back(std::move(f)); }
    void addDelay(Delay d) { delays_.push_back(std::move(d)); }
    void addOrderRefusal(OrderRefusal r) { refusals_.push_back(std::move(r)); }
    void clear() {
        failures_.clear();
        refusals_.clear();
        delays_.clear();
    }

    // The failure the request gets, if any (one use is spent).
    std::optional<DemoResponse> takeFailure(const QString& method, const QString& fullPath);
    std::chrono::milliseconds takeDelay(const QString& fullPath);
    // The refusal an uploaded order gets, if any (one use is spent).
    std::optional<OrderRefusal> takeOrderRefusal(const Json& upload);

    Json toJson() const;

private:
    QList<Failure> failures_;
    QList<Delay> delays_;
    QList<OrderRefusal> refusals_;
};

}  // namespace tovix::demo
