#pragma once

// The checkout scale as the selling screens reach it: one stable weight on demand. The serial
// drivers and their auto-detection implement it; every failure reaches the caller as a
// ScaleWeightReadException with one of four types.

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace tovix::scales {

enum class ScaleWeightReadFailureType { disconnected, unstable, parseFailed, unknown };

class ScaleWeightReadException : public std::runtime_error {
public:
    ScaleWeightReadException(ScaleWeightReadFailureType type, QString message)
        : std::runtime_error(message.toStdString()), type(type), message(std::move(message)) {}
    ScaleWeightReadFailureType type;
    QString message;
};

class ScaleWeightRepository {
public:
    virtual ~ScaleWeightRepository() = default;
    // Chooses a driver in the background; never fails.
    virtual QCoro::Task<void> start() = 0;
    // The stable weight in kilograms (may be 0 or negative), or a ScaleWeightReadException.
    virtual QCoro::Task<double> readStableWeight() = 0;
    // Drops the active driver; the next read chooses again.
    virtual QCoro::Task<void> close() = 0;
};

}  // namespace tovix::scales
