#pragma once

// Update prompts: the legacy offer's dialog, the side-menu update button and the desktop
// updater's button. The updaters themselves live elsewhere; these parts see them through the
// small contracts below.

#include "core/async/subscription.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tovix {
class CustomButton;
class LongPressIcon;
class ModalRoute;
}  // namespace tovix

namespace tovix::app_update {

// An offer of the legacy version check.
struct NewVersion {
    std::optional<QString> newVersion;
    std::optional<bool> force;
    std::optional<QString> url;
    bool operator==(const NewVersion&) const = default;
    bool isForced() const { return force.value_or(false); }
};

enum class AppUpdateButtonPhase { available,
                                  checking,
                                  downloading,
                                  ready,
                                  applying,
                                  failed };

enum class DesktopUpdatePhase { idle,
                                checking,
                                available,
                                downloading,
                                ready,
                                applying,
                                failed };

struct DesktopUpdateState {
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    // The available update's version; none when no update is available.
    std::optional<QString> updateVersion;
    double progress = 0;  // percent
    QString error;        // empty when none
    bool operator==(const DesktopUpdateState&) const = default;
};

// The desktop updater as the side menu sees it.
class DesktopUpdater {
public:
    virtual ~DesktopUpdater() = default;
    virtual DesktopUpdateState state() const = 0;
    [[nodiscard]] virtual Subscription subscribe(std::function<void(const DesktopUpdateState&)> fn) = 0;
    virtual void download() = 0;
    virtual void restart() = 0;
    // True while a forced update required at start-up is the available one.
    virtual bool showStartupForceUpdate() const = 0;
};

// "1.4.0-build.17" shows as "1.4.0+17"; a number with a leading zero or any other text stays.
QString desktopUpdateDisplayVersion(const QString& version);

// What the desktop update button shows for an updater state.
struct DesktopButtonView {
    AppUpdateButtonPhase phase = AppUpdateButtonPhase::available;
    std::optional<double> progress;  // 0..1
    bool tapRestarts = false;        // else a tap downloads
    bool operator==(const DesktopButtonView&) const = default;
};
DesktopButtonView desktopButtonViewOf(const DesktopUpdateState& state);

// The update offer's download address may be opened: https on the configured download host.
bool isAllowedDownloadUrl(const QString& url, const QString& downloadHost);
// The download host of this build.
QString updateDownloadHost();

class AppUpdateButton : public QFrame {
    Q_OBJECT
public:
    AppUpdateButton(AppUpdateButtonPhase phase, QString version, std::optional<double> progress, bool expanded,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    AppUpdateButtonPhase phase() const { return phase_; }
    bool isTappable() const;
    QString phaseText() const;
    QString versionLine() const;
    std::optional<double> progress() const { return progress_; }
    bool isExpanded() const { return expanded_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    AppUpdateButtonPhase phase_;
    QString version_;
    std::optional<double> progress_;
    bool expanded_;
    std::function<void()> onTap_;
    qreal spin_ = 0;
};

// Follows the desktop updater: nothing without an available update, else its button.
class DesktopUpdateButton : public QWidget {
    Q_OBJECT
public:
    DesktopUpdateButton(std::shared_ptr<DesktopUpdater> updater, bool expanded, QWidget* parent = nullptr);
    AppUpdateButton* button() const { return button_; }

private:
    void rebuild(const DesktopUpdateState& state);

    std::shared_ptr<DesktopUpdater> updater_;
    bool expanded_;
    Subscription subscription_;
    QPointer<AppUpdateButton> button_;
};

class UpdateDialog : public QFrame {
    Q_OBJECT
public:
    struct Services {
        // Hands the address to the system's handler of web addresses; throws when it cannot.
        std::function<bool(const QUrl&)> openUrl;
        // Ends the program with the exit code.
        std::function<void(int)> exitProcess;
        // The host the download address must name; the build's host when empty.
        QString downloadHost;
    };
    UpdateDialog(std::optional<NewVersion> offer, Services services, QWidget* parent = nullptr);

    LongPressIcon* icon() const { return icon_; }
    CustomButton* skipButton() const { return skip_; }
    CustomButton* updateButton() const { return update_; }

private:
    void updateNow();

    std::optional<NewVersion> offer_;
    Services services_;
    LongPressIcon* icon_ = nullptr;
    CustomButton* skip_ = nullptr;
    CustomButton* update_ = nullptr;
};

// Opens the dialog over `context`; beside it closes it only when the offer is not forced. The
// route, for callers that follow its closing.
ModalRoute* openUpdateDialog(QWidget* context, std::optional<NewVersion> offer, UpdateDialog::Services services);

// The main page's hook: a forced offer opens the dialog once per main page.
class UpdatePromptGate {
public:
    // True when this change of offer asks for the dialog now (and marks it shown).
    bool shouldShow(const std::optional<NewVersion>& previous, const std::optional<NewVersion>& next);
    bool hasShown() const { return shown_; }

private:
    bool shown_ = false;
};

// The company sign-in page's hook: every new offer opens the dialog, unless one is showing.
class SignInUpdatePrompt {
public:
    // True when this change of offer asks for the dialog now (and marks it showing).
    bool shouldShow(const std::optional<NewVersion>& previous, const std::optional<NewVersion>& next);
    void dialogClosed() { showing_ = false; }
    bool isShowing() const { return showing_; }

private:
    bool showing_ = false;
};

}  // namespace tovix::app_update
