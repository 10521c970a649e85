#pragma once

// A notice of whether the retail service serves: while it does not, that it is unreachable and
// that the sales are kept and queued; once it answers again, that for a while; otherwise
// nothing. Fed by a watch that calls back at once with the current value and on every change.

#include "core/async/subscription.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace tovix {

class ServiceStatusNotice : public QWidget {
    Q_OBJECT
public:
    using Watch = std::function<Subscription(std::function<void(bool reachable)>)>;
    enum class Form { banner,
                      compact };
    static constexpr std::chrono::milliseconds kAgainShownFor{15000};

    ServiceStatusNotice(Watch watch, Form form, QWidget* parent = nullptr);

    // "down", "again" or "hidden".
    QString phase() const { return phase_; }
    QString text() const;

private:
    void present(bool reachable);

    Form form_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QTimer* againTimer_ = nullptr;
    QString phase_ = QStringLiteral("hidden");
    std::optional<bool> last_;
    std::optional<Subscription> subscription_;
};

}  // namespace tovix
