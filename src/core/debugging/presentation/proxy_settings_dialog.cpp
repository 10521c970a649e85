#include "core/debugging/presentation/proxy_settings_dialog.h"

#include "core/services/logging/log.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>

namespace tovix {

ProxySettingsDialog::ProxySettingsDialog(Save save, QWidget* parent) : DebugDialogFrame(QStringLiteral("Proxy settings"), parent), save_(std::move(save)) {
    setObjectName(QStringLiteral("proxySettingsDialog"));
    setStyleSheet(QStringLiteral("#proxySettingsDialog { background: white; border-radius: 24px; }"));
    setMinimumWidth(440);
    if (!save_) save_ = [](DebugProxyConfig config) { return DebugProxyService::saveConfig(std::move(config)); };
    const DebugProxyConfig current = DebugProxyService::config();
    enabled_ = new QCheckBox(QStringLiteral("Enable proxy"), this);
    enabled_->setObjectName(QStringLiteral("proxyEnabled"));
    enabled_->setChecked(current.enabled);
    enabled_->setStyleSheet(QStringLiteral("font-size: 15px;"));
    body()->addWidget(enabled_);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("proxySubtitle"));
    subtitle_->setStyleSheet(QStringLiteral("color: #71717A;"));
    body()->addWidget(subtitle_);
    host_ = new CustomTextField(this);
    host_->setObjectName(QStringLiteral("proxyHost"));
    host_->setTitle(QStringLiteral("Proxy host"));
    host_->setHint(QStringLiteral("127.0.0.1"));
    host_->input()->setText(current.host.isEmpty() ? QStringLiteral("127.0.0.1") : current.host);
    body()->addWidget(host_);
    port_ = new CustomTextField(this);
    port_->setObjectName(QStringLiteral("proxyPort"));
    port_->setTitle(QStringLiteral("Proxy port"));
    port_->setHint(QStringLiteral("8888"));
    port_->input()->setValidator(new QIntValidator(0, 99999, port_));
    port_->input()->setText(current.port.isEmpty() ? QStringLiteral("8888") : current.port);
    host_->setNextFocus(port_->input());
    body()->addWidget(port_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new CustomButton(QStringLiteral("Cancel"), QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD), this);
    cancel->setObjectName(QStringLiteral("proxyCancel"));
    cancel->setMinimumHeight(44);
    apply_ = new CustomButton(QStringLiteral("Apply"), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("proxyApply"));
    apply_->setMinimumHeight(44);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(apply_, 1);
    body()->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(apply_, &QAbstractButton::clicked, this, &ProxySettingsDialog::apply);
    connect(enabled_, &QCheckBox::toggled, this, &ProxySettingsDialog::refreshSubtitle);
    connect(host_, &CustomTextField::changed, this, &ProxySettingsDialog::refreshSubtitle);
    connect(port_, &CustomTextField::changed, this, &ProxySettingsDialog::refreshSubtitle);
    connect(port_, &CustomTextField::submitted, this, &ProxySettingsDialog::apply);
    refreshSubtitle();
    enabled_->setFocus();
}

void ProxySettingsDialog::refreshSubtitle() {
    subtitle_->setText(enabled_->isChecked() ? host_->input()->text() + QLatin1Char(':') + port_->input()->text() : QStringLiteral("Direct connection"));
}

void ProxySettingsDialog::apply() {
    if (saving_) return;
    const QString host = host_->input()->text().trimmed();
    const QString port = port_->input()->text().trimmed();
    bool ok = false;
    const int number = port.toInt(&ok);
    if (enabled_->isChecked() && (host.isEmpty() || !ok || number < 1 || number > 65535)) {
        AppFlashBar::show(this, QStringLiteral("Enter a valid proxy host and port."), FlashBarType::error);
        return;
    }
    saving_ = true;
    apply_->setLoading(true);
    runSave(QPointer<ProxySettingsDialog>(this), save_, DebugProxyConfig{enabled_->isChecked(), host, port});
}

QCoro::Task<void> ProxySettingsDialog::runSave(QPointer<ProxySettingsDialog> self, Save save, DebugProxyConfig config) {
    std::exception_ptr failure;
    try {
        auto saving = save(config);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    self->saving_ = false;
    self->apply_->setLoading(false);
    if (failure) {
        Log::e(QStringLiteral("Proxy settings could not be saved"), LogError(failure));
        AppFlashBar::show(self, QStringLiteral("Proxy settings could not be saved: ") + NetworkLogSanitizer::safeError(failure), FlashBarType::error);
        co_return;
    }
    // The window stays when the dialog has gone.
    QWidget* host = self->window() != self.data() ? self->window() : self->parentWidget();
    self->accept();
    AppFlashBar::show(host ? host : self.data(), QStringLiteral("Proxy settings updated. Restart to apply it to existing connections."),
                      FlashBarType::success);
}

QCoro::Task<void> showProxySettingsDialog(QWidget* context) {
    if (!context) co_return;
    auto showing = showDialogCustom<bool>(topLayerOver(context), new ProxySettingsDialog);
    co_await std::move(showing);
}

}  // namespace tovix
