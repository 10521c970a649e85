#pragma once

// A notice of whether the retail service answers: while it does not, that it is unreachable and
// that the sales are kept and queued; once it answers again, that the saved sales are being sent,
// for as long as the queue has work to send (a while at most: work that keeps failing is the
// queue's row to tell); otherwise nothing. Fed by watches that call back at once with the current
// value and on every change.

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
    using Watch = std::function<Subscription(std::function<void(bool)>)>;
    enum class Form { banner,
                      compact };
    static constexpr std::chrono::milliseconds kAgainShownFor{15000};

    // `sending`: whether the queue holds work to send; none when there is no queue to tell of.
    ServiceStatusNotice(Watch reachable, Watch sending, Form form, QWidget* parent = nullptr);

    // "down", "again" or "hidden".
    QString phase() const { return phase_; }
    QString text() const;

private:
    void present();

    Form form_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QTimer* againTimer_ = nullptr;
    QString phase_ = QStringLiteral("hidden");
    bool reachable_ = true;
    bool sending_ = false;
    // The service was unreachable, and its return has not been told through yet.
    bool wasDown_ = false;
    std::optional<Subscription> reachableSub_;
    std::optional<Subscription> sendingSub_;
};

}  // namespace tovix
