#pragma once

// Why the payment service refused a payment for reasons of fiscalisation, with the vendor's
// support phone number from remote configuration. Informative only: one button closes it.

#include "core/async/subscription.h"
#include "features/payment/domain/payment_entities.h"

#include <QCoroTask>
#include <QFrame>

class QLabel;

namespace tovix {
class ConfigValuesService;
}

namespace tovix::tovix_pay {

QString messageKeyStemOf(payment::FiscalizationWarning warning);

// The support phone number in a dashed frame; follows remote-configuration updates.
class SupportContactBlock : public QFrame {
    Q_OBJECT
public:
    explicit SupportContactBlock(std::shared_ptr<ConfigValuesService> config, QWidget* parent = nullptr);
    QString phoneText() const;

private:
    QLabel* phone_ = nullptr;
    Subscription sub_;
};

class FiscalizationWarningDialog : public QFrame {
    Q_OBJECT
public:
    FiscalizationWarningDialog(payment::FiscalizationWarning warning, std::shared_ptr<ConfigValuesService> config, QWidget* parent = nullptr);
    QString messageText() const;

    // Shows it over `parent`'s window (a tap outside closes it too) until it is closed.
    static QCoro::Task<void> open(QWidget* parent, payment::FiscalizationWarning warning, std::shared_ptr<ConfigValuesService> config);

Q_SIGNALS:
    void closeRequested();

private:
    QString message_;
};

}  // namespace tovix::tovix_pay
