/*
 * Turns two watched flags, service reachable and queue sending, into one of three phases and
 * dresses the widget for it. Each callback stores its flag and calls present(), which also keeps
 * wasDown_, the memory that separates a return after an outage from ordinary running. The "again"
 * phase ends when sending stops or when againTimer_ fires, whichever is first.
 */
#include "features/shared/service_status_notice.h"

#include "core/localization/translator.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

namespace {
// The selector must match the object name set in the constructor, or the frame and background do
// not appear.
const QString kDown = QStringLiteral("#serviceStatusNotice { background: #FEF3F2; border: 1px solid #F04438; border-radius: 8px; }"
                                     " QLabel { color: #B42318; }");
const QString kAgain = QStringLiteral("#serviceStatusNotice { background: #ECFDF3; border: 1px solid #12B76A; border-radius: 8px; }"
                                      " QLabel { color: #027A48; }");
}  // namespace

ServiceStatusNotice::ServiceStatusNotice(Watch reachable, Watch sending, Form form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("serviceStatusNotice"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("serviceStatusTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setWordWrap(true);
    column->addWidget(title_);
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("serviceStatusText"));
    body_->setWordWrap(true);
    column->addWidget(body_);
    againTimer_ = new QTimer(this);
    againTimer_->setSingleShot(true);
    againTimer_->setInterval(kAgainShownFor);
    // Clearing wasDown_ makes present() choose "hidden" even though the queue is still sending.
    connect(againTimer_, &QTimer::timeout, this, [this] {
        wasDown_ = false;
        present();
    });
    // Comes before the subscriptions: they call back at once and may already show the notice.
    hide();
    // A missing watch leaves its flag at the default. Without this one sending_ stays false, and a
    // return goes straight from "down" to "hidden".
    if (sending) sendingSub_ = sending([this](bool on) {
                     sending_ = on;
                     present();
                 });
    if (reachable) reachableSub_ = reachable([this](bool on) {
                       reachable_ = on;
                       present();
                   });
}

QString ServiceStatusNotice::text() const {
    // The labels keep their last texts while hidden, so the phase decides.
    if (phase_ == QStringLiteral("hidden")) return {};
    return body_->text().isEmpty() ? title_->text() : title_->text() + QLatin1Char('\n') + body_->text();
}

void ServiceStatusNotice::present() {
    // For example, reachable false sets wasDown_ and gives "down"; reachable true while sending
    // gives "again"; sending false then clears wasDown_ and gives "hidden". Sending that starts
    // later shows nothing, as wasDown_ is already cleared.
    if (!reachable_) wasDown_ = true;
    // Back, with nothing (left) to send: the return is told through.
    if (reachable_ && !sending_) wasDown_ = false;
    const QString phase = !reachable_ ? QStringLiteral("down") : wasDown_ ? QStringLiteral("again")
                                                                          : QStringLiteral("hidden");
    // Repeated values must not restart the timer, or "again" could stay beyond its 15 seconds.
    if (phase == phase_) return;
    phase_ = phase;
    againTimer_->stop();
    if (phase == QStringLiteral("hidden")) {
        hide();
        return;
    }
    const bool compact = form_ == Form::compact;
    if (phase == QStringLiteral("down")) {
        setStyleSheet(kDown);
        const QString title = tovix::tr(QStringLiteral("SERVICE_UNREACHABLE_TITLE"));
        const QString body = tovix::tr(QStringLiteral("SERVICE_UNREACHABLE_TEXT"));
        // The compact form has room for one sign, so its wording moves to the tooltip.
        title_->setText(compact ? QStringLiteral("!") : title);
        body_->setText(compact ? QString() : body);
        setToolTip(title + QLatin1Char('\n') + body);
    } else {
        setStyleSheet(kAgain);
        const QString again = tovix::tr(QStringLiteral("SERVICE_ANSWERS_AGAIN"));
        title_->setText(compact ? QStringLiteral("✓") : again);
        body_->setText(QString());
        setToolTip(again);
        againTimer_->start();
    }
    // A hidden label takes no room in the layout, so an empty body leaves no gap.
    body_->setVisible(!body_->text().isEmpty());
    title_->setAlignment(compact ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    QWidget::show();
}

}  // namespace tovix
