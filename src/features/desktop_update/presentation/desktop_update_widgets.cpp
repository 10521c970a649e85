/*
 * Builds the updater's widgets, each a picture of the controller's state that is drawn once on
 * construction and again on every change it hears of. Clicks go the other way: a handler calls the
 * controller, and the new look comes back through the subscription, not from the handler. The
 * listener owns no picture of its own; it turns changes into opening or closing the dialog, put
 * off to a later turn of the event loop. Controllers and windows are held through QPointer, so
 * each widget copes with a null controller and callbacks test their widget before touching it.
 */
#include "features/desktop_update/presentation/desktop_update_widgets.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::desktop_update {

namespace {

const QColor kUpdateBlue{0x1F, 0x78, 0xFF};

// With pixelSize 0 the label keeps the inherited font size, and with bold false as well its font
// is not touched.
QLabel* centredLabel(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (pixelSize > 0 || bold) {
        QFont f = label->font();
        if (pixelSize > 0) f.setPixelSize(pixelSize);
        f.setBold(bold);
        label->setFont(f);
    }
    return label;
}

// Empty without an update; callers hide the label in that case, so the blank text is not seen.
QString versionText(const DesktopUpdateState& s) {
    return s.update ? QStringLiteral("v") + app_update::desktopUpdateDisplayVersion(s.update->version) : QString();
}

}  // namespace

// While one of these phases lasts, the dialog and the recovery panel keep their buttons disabled,
// so a second click cannot start another operation.
bool isBusyPhase(DesktopUpdatePhase phase) {
    return phase == DesktopUpdatePhase::checking || phase == DesktopUpdatePhase::downloading || phase == DesktopUpdatePhase::applying;
}

DesktopForceUpdateDialog::DesktopForceUpdateDialog(QPointer<DesktopUpdateCubit> cubit, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("desktopForceUpdateDialog"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon(QStringLiteral("warning_circular.svg"), 36, 41, kUpdateBlue).pixmap());
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(centredLabel(tovix::tr(QStringLiteral("UPDATE_AVAILABLE_TITLE")), this, 22, true));
    column->addWidget(centredLabel(tovix::tr(QStringLiteral("UPDATE_AVAILABLE_DESCRIPTION")), this));
    // The error line has one fixed text; render() shows or hides it and never displays the error
    // value held in the state.
    error_ = centredLabel(tovix::tr(QStringLiteral("SIDEBAR_UPDATE_ERROR")), this);
    error_->setObjectName(QStringLiteral("desktopUpdateError"));
    column->addWidget(error_);
    version_ = centredLabel(QString(), this);
    column->addWidget(version_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    column->addWidget(progress_);
    button_ = new CustomButton(QString(), kUpdateBlue, Qt::white, this);
    button_->setObjectName(QStringLiteral("desktopForceUpdateButton"));
    button_->setFixedHeight(48);
    button_->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(button_);
    // The phase is read at the moment of the click, so one connection serves every label of the
    // button: ready restarts into the update, anything else starts a download, which covers the
    // retry after a failure too.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (!cubit_) return;
        if (cubit_->state().phase == DesktopUpdatePhase::ready) {
            cubit_->restart();
        } else {
            cubit_->download();
        }
    });
    if (!cubit_) return;
    // Draws the current state at once, so the dialog does not depend on a later change to look
    // right.
    render(cubit_->state());
    QPointer<DesktopForceUpdateDialog> self(this);
    subscription_ = cubit_->listen([self](const DesktopUpdateState& s) {
        if (self) self->render(s);
    });
}

// Sets every changing part from the state alone, without regard to what was shown before, so it
// may be called any number of times and in any order of phases.
void DesktopForceUpdateDialog::render(const DesktopUpdateState& s) {
    error_->setVisible(s.error.has_value());
    version_->setVisible(s.update.has_value());
    version_->setText(versionText(s));
    progress_->setVisible(s.update && s.phase == DesktopUpdatePhase::downloading);
    // The bar's range is 0 to 100, and QProgressBar ignores a value outside its range; clamped, a
    // progress of 104 shows as 100 instead of leaving the old value.
    progress_->setValue(std::clamp(s.progress, 0, 100));
    button_->setVisible(s.update.has_value());
    const char* key = s.phase == DesktopUpdatePhase::ready ? "SIDEBAR_UPDATE_RESTART" : s.phase == DesktopUpdatePhase::failed ? "SIDEBAR_UPDATE_RETRY"
                                                                                                                              : "UPDATE_NOW";
    button_->setText(tovix::tr(QString::fromLatin1(key)));
    button_->setLoading(isBusyPhase(s.phase));
    button_->setEnabled(!isBusyPhase(s.phase));
    // isVisible() is false until the dialog itself is on screen, so the call from the constructor
    // takes no focus; later renders give it to the button once it can be pressed.
    if (button_->isVisible() && button_->isEnabled()) button_->setFocus();
}

// The window is both the QObject parent and the widget the dialog opens over. The first check is
// scheduled as well, so an update that is already forced is shown without waiting for a change.
DesktopForceUpdateListener::DesktopForceUpdateListener(QPointer<DesktopUpdateCubit> cubit, QWidget* window)
    : QObject(window), cubit_(std::move(cubit)), window_(window) {
    if (!cubit_) return;
    QPointer<DesktopForceUpdateListener> self(this);
    subscription_ = cubit_->listen([self](const DesktopUpdateState&) {
        if (self) self->scheduleSync();
    });
    scheduleSync();
}

DesktopForceUpdateListener::~DesktopForceUpdateListener() {
    // Gone with the wrapped content: the dialog goes too, at the end of this turn.
    if (route_) {
        // The timer's callback runs after this object is gone, so it holds its own pointer and
        // uses nothing of the listener. With the route as the timer's context, the call is dropped
        // if the route is destroyed first.
        QPointer<ModalRoute> route = route_;
        route_ = nullptr;
        QTimer::singleShot(0, route, [route] {
            if (route) route->close();
        });
    }
}

// Folds a burst into one check: with three changes in one turn, the first starts the timer and the
// other two return here. sync() then reads the controller's latest state, so the skipped ones lose
// nothing.
void DesktopForceUpdateListener::scheduleSync() {
    if (syncPending_) return;
    syncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before sync(), so a change reported while sync() runs can schedule a further
        // check.
        syncPending_ = false;
        sync();
    });
}

// Brings the open dialog in line with the controller: opens one if it is wanted and missing,
// closes it if it is there and no longer wanted, and otherwise does nothing. A controller that has
// gone counts as not wanted.
void DesktopForceUpdateListener::sync() {
    if (!window_) return;
    const bool show = cubit_ && cubit_->showStartupForceUpdate() && cubit_->state().update;
    if (show) {
        if (route_) return;
        DialogOptions options;
        // A click beside the dialog must not close it, as it stands for as long as the update is
        // forced.
        options.barrierDismissible = false;
        ModalRoute* route = openDialog(window_, new DesktopForceUpdateDialog(cubit_), options);
        route->setObjectName(QStringLiteral("desktopForceUpdateRoute"));
        route_ = route;
        QPointer<DesktopForceUpdateListener> self(this);
        connect(route, &ModalRoute::finished, this, [self, route] {
            // Compares the route first, so a late signal from an earlier dialog cannot clear the
            // pointer to a newer one.
            if (self && self->route_ == route) self->route_ = nullptr;
        });
        return;
    }
    // route_ is emptied before close(), so the finished handler finds nothing left to clear, and a
    // check made during the close sees no open dialog.
    if (QPointer<ModalRoute> route = std::exchange(route_, nullptr)) route->close();
}

// Unlike the dialog, the button stays visible without an update, since pressing it is how one is
// looked for; check(true) searches and downloads in one go.
DesktopUpdateRecoveryPanel::DesktopUpdateRecoveryPanel(QPointer<DesktopUpdateCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("desktopUpdateRecoveryPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);
    version_ = centredLabel(QString(), this);
    column->addWidget(version_);
    spinner_ = new AppLoadingIndicator(28, kUpdateBlue, this);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    error_ = centredLabel(tovix::tr(QStringLiteral("SIDEBAR_UPDATE_ERROR")), this);
    column->addWidget(error_);
    button_ = new CustomButton(QString(), kUpdateBlue, Qt::white, this);
    button_->setObjectName(QStringLiteral("desktopUpdateRecoveryButton"));
    button_->setFixedHeight(48);
    button_->setMinimumWidth(320);
    button_->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (!cubit_) return;
        if (cubit_->state().phase == DesktopUpdatePhase::ready) {
            cubit_->restart();
        } else {
            cubit_->check(true);
        }
    });
    if (!cubit_) return;
    render(cubit_->state());
    QPointer<DesktopUpdateRecoveryPanel> self(this);
    subscription_ = cubit_->listen([self](const DesktopUpdateState& s) {
        if (self) self->render(s);
    });
}

void DesktopUpdateRecoveryPanel::render(const DesktopUpdateState& s) {
    version_->setVisible(s.update.has_value());
    version_->setText(versionText(s));
    spinner_->setVisible(isBusyPhase(s.phase));
    error_->setVisible(s.error.has_value());
    button_->setText(tovix::tr(s.phase == DesktopUpdatePhase::ready ? QStringLiteral("SIDEBAR_UPDATE_RESTART") : QStringLiteral("UPDATE_RECOVERY_CHECK_DOWNLOAD")));
    button_->setEnabled(!isBusyPhase(s.phase));
    button_->setDisabledLook(isBusyPhase(s.phase));
}

DesktopUpdateTrackSwitch::DesktopUpdateTrackSwitch(QPointer<DesktopUpdateCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("desktopUpdateTrackSwitch"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Without a controller toggle_ and subtitle_ stay null; no subscription is made on this path,
    // so render(), which uses both, is not reached.
    if (!cubit_) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    toggle_ = new QCheckBox(tovix::tr(QStringLiteral("UPDATE_INTERNAL_TRACK_TITLE")), this);
    toggle_->setObjectName(QStringLiteral("desktopUpdateTrackToggle"));
    QFont f = toggle_->font();
    f.setPixelSize(15);
    f.setBold(true);
    toggle_->setFont(f);
    column->addWidget(toggle_);
    subtitle_ = new QLabel(this);
    subtitle_->setStyleSheet(QStringLiteral("font-size: 12px; color: #71717A;"));
    column->addWidget(subtitle_);
    // clicked comes from the user's action and not from setChecked(), so drawing the state cannot
    // start another switch of the track.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool checked) { flip(checked); });
    render(cubit_->state());
    QPointer<DesktopUpdateTrackSwitch> self(this);
    subscription_ = cubit_->listen([self](const DesktopUpdateState& s) {
        if (self) self->render(s);
    });
}

void DesktopUpdateTrackSwitch::render(const DesktopUpdateState& s) {
    // Keeps the box's signals from reaching listeners while it is set from the state rather than
    // by the user.
    const QSignalBlocker block(toggle_);
    toggle_->setChecked(s.internalUpdates);
    toggle_->setEnabled(cubit_ && cubit_->canSelectUpdateTrack());
    subtitle_->setText(tovix::tr(s.internalUpdates ? QStringLiteral("UPDATE_INTERNAL_TRACK_ENABLED") : QStringLiteral("UPDATE_INTERNAL_TRACK_DISABLED")));
}

// Asks the controller for the new track and waits. Both pointers are copied first because the
// widget or the controller may be destroyed during the wait; after it, members are used only if
// the widget still exists.
QCoro::Task<void> DesktopUpdateTrackSwitch::flip(bool value) {
    QPointer<DesktopUpdateTrackSwitch> self(this);
    QPointer<DesktopUpdateCubit> cubit = cubit_;
    if (!cubit) co_return;
    auto switching = cubit->setInternalUpdates(value);
    const bool ok = co_await std::move(switching);
    if (!self) co_return;
    // The switch follows the controller: a refused switch shows the old value again.
    if (cubit) render(cubit->state());
    if (!ok && window()) AppFlashBar::show(this, tovix::tr(QStringLiteral("UPDATE_INTERNAL_TRACK_ERROR")), FlashBarType::error);
}

}  // namespace tovix::desktop_update
