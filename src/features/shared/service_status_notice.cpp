#include "features/shared/service_status_notice.h"

#include "core/localization/translator.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix {

namespace {
const QString kDown = QStringLiteral("#serviceStatusNotice { background: #FEF3F2; border: 1px solid #F04438; border-radius: 8px; }"
                                     " QLabel { color: #B42318; }");
const QString kAgain = QStringLiteral("#serviceStatusNotice { background: #ECFDF3; border: 1px solid #12B76A; border-radius: 8px; }"
                                      " QLabel { color: #027A48; }");
}  // namespace

ServiceStatusNotice::ServiceStatusNotice(Watch watch, Form form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("serviceStatusNotice"));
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
    connect(againTimer_, &QTimer::timeout, this, [this] {
        phase_ = QStringLiteral("hidden");
        hide();
    });
    hide();
    if (watch) subscription_ = watch([this](bool reachable) { present(reachable); });
}

QString ServiceStatusNotice::text() const {
    if (phase_ == QStringLiteral("hidden")) return {};
    return body_->text().isEmpty() ? title_->text() : title_->text() + QLatin1Char('\n') + body_->text();
}

void ServiceStatusNotice::present(bool reachable) {
    if (last_ == reachable) return;
    const bool wasDown = last_ == std::optional<bool>(false);
    last_ = reachable;
    const bool compact = form_ == Form::compact;
    if (!reachable) {
        againTimer_->stop();
        phase_ = QStringLiteral("down");
        setStyleSheet(kDown);
        const QString title = tovix::tr(QStringLiteral("SERVICE_UNREACHABLE_TITLE"));
        const QString body = tovix::tr(QStringLiteral("SERVICE_UNREACHABLE_TEXT"));
        title_->setText(compact ? QStringLiteral("!") : title);
        body_->setText(compact ? QString() : body);
        setToolTip(title + QLatin1Char('\n') + body);
    } else if (wasDown) {
        phase_ = QStringLiteral("again");
        setStyleSheet(kAgain);
        const QString again = tovix::tr(QStringLiteral("SERVICE_ANSWERS_AGAIN"));
        title_->setText(compact ? QStringLiteral("✓") : again);
        body_->setText(QString());
        setToolTip(again);
        againTimer_->start();
    } else {
        return;
    }
    body_->setVisible(!body_->text().isEmpty());
    title_->setAlignment(compact ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    QWidget::show();
}

}  // namespace tovix
