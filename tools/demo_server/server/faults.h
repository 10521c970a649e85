#pragma once

// Faults a test or a person injects: the next N requests of a path fail with a status, answers
// of a path (or of every path) are delayed.

#include "server/http_types.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tovix::demo {

class FaultBook {
public:
    struct Failure {
        QString path;    // as the client sends it, "/api/v1/user-self"; "*" for every path of the retail service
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
        QString path;  // "*" for every path of the retail service
        std::chrono::milliseconds delay{0};
        int remaining = -1;  // -1: until cleared
    };

    // What the server does with the next requests of a path beside answering them as usual:
    // applies them only after `hold` (the client has given up on the answer by then), drops the
    // line after reading them (applied first when `apply`), or applies them and answers `status`.
    struct AnswerFault {
        enum class Mode { applyLate,
                          dropAfterReading,
                          failAfterApplying };
        QString path;    // as for Failure; a trailing "*" matches a prefix
        QString method;  // empty: any
        Mode mode = Mode::applyLate;
        std::chrono::milliseconds hold{0};
        bool apply = true;
        int status = 503;
        int remaining = 1;
    };
    void addAnswerFault(AnswerFault f) { answerFaults_.push_back(std::move(f)); }
    // The fault the request gets, if any (one use is spent).
    std::optional<AnswerFault> takeAnswerFault(const QString& method, const QString& fullPath, bool fiscal = false);
    static std::optional<AnswerFault::Mode> answerModeOf(const QString& name);

    // The kinds of upload whose answers a test may hold back one by one: "orders", "customers",
    // "debt_payments", "goods_receipts", "products", "order_edits".
    static const QStringList& uploadKinds();
    // The answer of the next `count` uploads of the kind is held back by `delay`; the upload
    // itself is taken at once, so a till killed meanwhile never hears that it was kept.
    void addUploadDelay(const QString& kind, std::chrono::milliseconds delay, int count) { uploadDelays_.push_back({kind, delay, count}); }
    std::chrono::milliseconds takeUploadDelay(const QString& kind);

    void addFailure(Failure f) { failures_.push_back(std::move(f)); }
    void addDelay(Delay d) { delays_.push_back(std::move(d)); }
    void addOrderRefusal(OrderRefusal r) { refusals_.push_back(std::move(r)); }
    // The next `count` accepted order uploads are kept in a shape the till cannot read (their
    // "shift_id" a text), so every later answer that holds them is broken the same way.
    void addMalformedOrders(int count) { malformedOrders_ += count; }
    bool takeMalformedOrder() { return malformedOrders_ > 0 && malformedOrders_-- > 0; }
    void clear() {
        malformedOrders_ = 0;
        failures_.clear();
        refusals_.clear();
        delays_.clear();
        uploadDelays_.clear();
        answerFaults_.clear();
    }

    // The failure the request gets, if any (one use is spent).
    std::optional<DemoResponse> takeFailure(const QString& method, const QString& fullPath, bool fiscal = false);
    std::chrono::milliseconds takeDelay(const QString& fullPath, bool fiscal = false);
    // The refusal an uploaded order gets, if any (one use is spent).
    std::optional<OrderRefusal> takeOrderRefusal(const Json& upload);

    Json toJson() const;

private:
    QList<Failure> failures_;
    QList<Delay> delays_;
    QList<OrderRefusal> refusals_;
    struct UploadDelay {
        QString kind;
        std::chrono::milliseconds delay{0};
        int remaining = 1;
    };
    QList<UploadDelay> uploadDelays_;
    int malformedOrders_ = 0;
    QList<AnswerFault> answerFaults_;
};

}  // namespace tovix::demo
