/*
 * Plays back a queue of weights and exceptions in the order they were pushed, one per read, and
 * counts the calls made to it. Tests fill the queue and set the pause directly through the public
 * fields or the push methods.
 */
#pragma once

// A checkout scale for tests: each read answers the next scripted weight or failure, after an
// optional pause so that a read can be caught while it is loading.

#include "features/scales/domain/scale_weight_repository.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <variant>

namespace tovix::test {

class FakeScaleWeightRepository : public scales::ScaleWeightRepository {
public:
    using Answer = std::variant<double, std::exception_ptr>;

    void push(double kilograms) { answers.push_back(kilograms); }
    void pushFailure(scales::ScaleWeightReadFailureType type) {
        answers.push_back(std::make_exception_ptr(scales::ScaleWeightReadException(type, QStringLiteral("scripted"))));
    }
    void pushError(std::exception_ptr error) { answers.push_back(std::move(error)); }

    QCoro::Task<void> start() override {
        ++starts;
        co_return;
    }
    // The queue is looked at after the pause, so an answer pushed while the read is waiting still
    // counts for it.
    QCoro::Task<double> readStableWeight() override {
        ++reads;
        if (pause.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(pause);
            co_await timer;
        }
        // An exhausted script reads as a disconnected scale instead of waiting for more.
        if (answers.empty()) throw scales::ScaleWeightReadException(scales::ScaleWeightReadFailureType::disconnected, QStringLiteral("none"));
        Answer next = answers.front();
        // Removed before the rethrow, so a scripted failure is used up by one read and the next
        // read moves on.
        answers.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&next)) std::rethrow_exception(*error);
        co_return std::get<double>(next);
    }
    QCoro::Task<void> close() override {
        ++closes;
        co_return;
    }

    std::deque<Answer> answers;
    std::chrono::milliseconds pause{0};
    int starts = 0;
    int reads = 0;
    int closes = 0;
};

}  // namespace tovix::test
