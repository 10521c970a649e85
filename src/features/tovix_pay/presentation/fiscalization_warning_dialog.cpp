/*
 * Builds the warning shown when a payment is refused for fiscalisation reasons, and runs it as a
 * modal. The warning value picks a stem of translation keys, and the three texts under that stem
 * form one message whose middle part is red. Below it sits a framed support number that is filled
 * in and refreshed by a subscription to the configuration values. The dialog does not close
 * itself: its button emits a signal, and the static open() turns that signal into closing the
 * modal its coroutine is waiting on.
 */
#include "features/tovix_pay/presentation/fiscalization_warning_dialog.h"

#include "core/localization/translator.h"
#include "core/services/remote_config/remote_config_service.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::tovix_pay {

// Gives the common start of three translation keys; the constructor adds _HEAD, _ACCENT and _TAIL.
// For double_ the first key is TOVIX_PAY_FISCAL_DOUBLE_HEAD. Every other value falls to the NONE
// stem, so a new enumerator would show that text until it gets a branch here.
QString messageKeyStemOf(payment::FiscalizationWarning warning) {
    return warning == payment::FiscalizationWarning::double_ ? QStringLiteral("TOVIX_PAY_FISCAL_DOUBLE") : QStringLiteral("TOVIX_PAY_FISCAL_NONE");
}

SupportContactBlock::SupportContactBlock(std::shared_ptr<ConfigValuesService> config, QWidget* parent) : QFrame(parent) {
    // The style rules select by object name, so this name and those of the labels must match the
    // selectors below.
    setObjectName(QStringLiteral("supportContactBlock"));
    setStyleSheet(QStringLiteral("#supportContactBlock{border:2px dashed #E0E0E0;border-radius:16px;}"
                                 "#supportPhoneLabel{color:#6F6F6F;font-size:14px;}"
                                 "#supportPhone{color:black;font-size:22px;font-weight:700;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* texts = new QVBoxLayout;
    auto* label = new QLabel(tovix::tr(QStringLiteral("TOVIX_PAY_SUPPORT_PHONE_LABEL")), this);
    label->setObjectName(QStringLiteral("supportPhoneLabel"));
    phone_ = new QLabel(this);
    phone_->setObjectName(QStringLiteral("supportPhone"));
    phone_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(label);
    texts->addWidget(phone_);
    row->addLayout(texts, 1);
    auto* team = new QLabel(this);
    team->setPixmap(AppIcons::support().pixmap().scaledToHeight(40, Qt::SmoothTransformation));
    row->addWidget(team);
    // Without a config service the block still appears, with an empty number. The subscription
    // comes last because its callback writes to phone_, which must exist by then.
    if (config) {
        sub_ = config->watchConfigValues([this](const ConfigValues& values) { phone_->setText(values.supportPhoneNumber); });
    }
}

QString SupportContactBlock::phoneText() const { return phone_->text(); }

FiscalizationWarningDialog::FiscalizationWarningDialog(payment::FiscalizationWarning warning, std::shared_ptr<ConfigValuesService> config,
                                                       QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("fiscalizationWarning"));
    setFixedWidth(520);
    setStyleSheet(QStringLiteral("#fiscalizationWarning{background:white;border-radius:24px;}"
                                 "#fiscalWarningTitle{font-size:22px;font-weight:700;color:#222222;}"
                                 "#fiscalWarningMessage{font-size:16px;color:#222222;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::warningTriangular().pixmap());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(tovix::tr(QStringLiteral("TOVIX_PAY_FISCAL_TITLE")), this);
    title->setObjectName(QStringLiteral("fiscalWarningTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    const QString stem = messageKeyStemOf(warning);
    const QString head = tovix::tr(stem + QStringLiteral("_HEAD"));
    const QString accent = tovix::tr(stem + QStringLiteral("_ACCENT"));
    const QString tail = tovix::tr(stem + QStringLiteral("_TAIL"));
    // Kept as plain text for messageText(), without the markup and escaping that the label needs.
    message_ = head + accent + tail;
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("fiscalWarningMessage"));
    message->setTextFormat(Qt::RichText);
    // Each part is escaped on its own and only the span is real markup. A translation containing
    // "A & B" or "<" therefore shows literally instead of being read as HTML.
    message->setText(head.toHtmlEscaped() + QStringLiteral("<span style=\"color:#E53935\">") + accent.toHtmlEscaped() +
                     QStringLiteral("</span>") + tail.toHtmlEscaped());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addWidget(new SupportContactBlock(std::move(config), this));
    auto* close = new CustomButton(tovix::tr(QStringLiteral("TOVIX_PAY_FISCAL_CLOSE")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    close->setObjectName(QStringLiteral("fiscalWarningClose"));
    close->setFixedHeight(56);
    // The button only asks to be closed. A caller that creates the dialog without open() has to
    // connect closeRequested itself.
    connect(close, &CustomButton::clicked, this, &FiscalizationWarningDialog::closeRequested);
    column->addWidget(close);
}

QString FiscalizationWarningDialog::messageText() const { return message_; }

QCoro::Task<void> FiscalizationWarningDialog::open(QWidget* parent, payment::FiscalizationWarning warning,
                                                   std::shared_ptr<ConfigValuesService> config) {
    auto* dialog = new FiscalizationWarningDialog(warning, std::move(config));
    QObject::connect(dialog, &FiscalizationWarningDialog::closeRequested, dialog, [dialog] { closeModal(dialog); });
    // The modal is held in a named task and awaited, so open() finishes only once the dialog is
    // gone. The bool result carries nothing the caller needs and is dropped.
    auto showing = showDialogCustom<bool>(parent, dialog);
    co_await std::move(showing);
}

}  // namespace tovix::tovix_pay
