#pragma once

// The debug proxy setting: a switch, the host and the port (proposed 127.0.0.1:8888), applied
// only when valid; a failed save leaves the dialog open with an error message and Apply usable
// again. Fixed English texts. Keys: Enter in the port field applies, Escape closes.

#include "core/debugging/debug_proxy_service.h"
#include "core/debugging/presentation/debug_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;

namespace tovix {

class CustomButton;
class CustomTextField;

class ProxySettingsDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<void>(DebugProxyConfig)>;
    // `save` defaults to DebugProxyService::saveConfig.
    explicit ProxySettingsDialog(Save save = {}, QWidget* parent = nullptr);

    QCheckBox* enabledSwitch() const { return enabled_; }
    CustomTextField* hostField() const { return host_; }
    CustomTextField* portField() const { return port_; }
    CustomButton* applyButton() const { return apply_; }
    QLabel* subtitle() const { return subtitle_; }
    bool isSaving() const { return saving_; }

    void apply();

private:
    void refreshSubtitle();
    static QCoro::Task<void> runSave(QPointer<ProxySettingsDialog> self, Save save, DebugProxyConfig config);

    Save save_;
    QCheckBox* enabled_ = nullptr;
    CustomTextField* host_ = nullptr;
    CustomTextField* port_ = nullptr;
    CustomButton* apply_ = nullptr;
    QLabel* subtitle_ = nullptr;
    bool saving_ = false;
};

QCoro::Task<void> showProxySettingsDialog(QWidget* context);

}  // namespace tovix
