#pragma once

// The generic scale's answer to the poll byte "P", and the store that turns a stream of answers
// into a stable weight: stable after 500 ms of one weight, disconnected after more than 1 s
// without an answer.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tovix::scale_sdk {

class ScaleException : public std::runtime_error {
public:
    ScaleException(const char* className, QString message, QString code)
        : std::runtime_error((QString::fromLatin1(className) + "(" + code + "): " + message).toStdString()),
          className(QString::fromLatin1(className)), message(std::move(message)), code(std::move(code)) {}
    QString className;
    QString message;
    QString code;
};
class ScaleDisconnectedException : public ScaleException {
public:
    ScaleDisconnectedException() : ScaleException("ScaleDisconnectedException", QStringLiteral("scale disconnected"), QStringLiteral("12314")) {}
};
class WeightUnstableException : public ScaleException {
public:
    WeightUnstableException() : ScaleException("WeightUnstableException", QStringLiteral("weight is not stable"), QStringLiteral("12315")) {}
};
class UnstableScaleFrameException : public ScaleException {
public:
    UnstableScaleFrameException() : ScaleException("UnstableScaleFrameException", QStringLiteral("unstable weight"), QStringLiteral("12315")) {}
};
class ScaleParseException : public ScaleException {
public:
    explicit ScaleParseException(QString message) : ScaleException("ScaleParseException", std::move(message), QStringLiteral("12316")) {}
};

// The weight in kilograms, or a ScaleParseException / UnstableScaleFrameException. In debug mode
// every byte is printed to the console.
double parseWeightFrame(const QByteArray& bytes, bool debug = false);

// Microseconds of a monotonic clock.
using ScaleClock = std::function<qint64()>;
qint64 steadyMicros();

class WeightStore {
public:
    static constexpr qint64 kDisconnectMicros = 1000000;
    static constexpr qint64 kStableMicros = 500000;

    explicit WeightStore(ScaleClock clock = steadyMicros) : clock_(std::move(clock)) {}
    void set(double weight);
    void markUnstable();
    // The stable weight, or ScaleDisconnectedException / WeightUnstableException.
    double get() const;
    // When the current weight will have held for the stable duration, if one is held.
    std::optional<qint64> stableAt() const {
        if (!stableSince_) return std::nullopt;
        return *stableSince_ + kStableMicros;
    }

private:
    ScaleClock clock_;
    double weight_ = 0;
    std::optional<qint64> stableSince_;
    std::optional<qint64> lastSeen_;
};

// The port that answered last, kept for the worker's life.
class MemoryScalePortCache {
public:
    std::optional<QString> read() const { return name_; }
    void write(QString name) { name_ = std::move(name); }
    void clear() { name_.reset(); }

private:
    std::optional<QString> name_;
};

}  // namespace tovix::scale_sdk
