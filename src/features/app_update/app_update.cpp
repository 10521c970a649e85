/*
 * Turns update states and offers into the buttons, dialog and prompts the user sees. A
 * DesktopUpdater state goes through desktopButtonViewOf() to become a phase, an optional progress
 * and a tap action, from which DesktopUpdateButton builds a new AppUpdateButton. The dialog works
 * from a NewVersion offer instead: openUpdateDialog() decides how it may be dismissed, and
 * updateNow() checks the address before using the callbacks in Services. The two prompt classes at
 * the end hold one flag each; shouldShow() sets it when answering true, so call it once per change
 * of offer and act on the answer.
 */
#include "features/app_update/app_update.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/shared/long_press_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#ifndef TOVIX_UPDATE_DOWNLOAD_HOST
// A build may define this macro itself to name another host. It must stay a plain string literal,
// because updateDownloadHost() wraps it in QStringLiteral.
#define TOVIX_UPDATE_DOWNLOAD_HOST "download.tovix.example"
#endif

namespace tovix::app_update {

namespace {
const QColor kBlue{0x1F, 0x78, 0xFF};
const QColor kLight{0xF4, 0xF5, 0xF7};

// Returns a translation key, which phaseText() translates at each call. The empty string after the
// switch is reached only by a value outside the enum, so a new phase needs its own case here.
QString phaseKey(AppUpdateButtonPhase phase) {
    switch (phase) {
    case AppUpdateButtonPhase::available:
        return QStringLiteral("SIDEBAR_UPDATE_DOWNLOAD");
    case AppUpdateButtonPhase::checking:
        return QStringLiteral("SIDEBAR_UPDATE_CHECKING");
    case AppUpdateButtonPhase::downloading:
        return QStringLiteral("SIDEBAR_UPDATE_DOWNLOADING");
    case AppUpdateButtonPhase::ready:
        return QStringLiteral("SIDEBAR_UPDATE_RESTART");
    case AppUpdateButtonPhase::applying:
        return QStringLiteral("SIDEBAR_UPDATE_APPLYING");
    case AppUpdateButtonPhase::failed:
        return QStringLiteral("SIDEBAR_UPDATE_RETRY");
    }
    return {};
}

// A busy phase refuses taps, keeps the arrow cursor and is painted as a ring instead of an icon.
// The failed phase is not busy, which is what lets a tap try again.
bool isBusy(AppUpdateButtonPhase phase) {
    return phase == AppUpdateButtonPhase::checking || phase == AppUpdateButtonPhase::downloading || phase == AppUpdateButtonPhase::applying;
}

}  // namespace

QString desktopUpdateDisplayVersion(const QString& version) {
    // Anchored at the end, so a marker in the middle of a version is left alone. For
    // "1.4.0-build.17" the match starts at index 5: left(5) gives "1.4.0" and the captured group
    // gives "17".
    static const QRegularExpression marker(QStringLiteral("-build\\.([1-9][0-9]*)$"));
    const auto match = marker.match(version);
    if (!match.hasMatch()) return version;
    return version.left(match.capturedStart()) + QLatin1Char('+') + match.captured(1);
}

// Only the ready phase makes a tap restart; in the failed, idle and available phases a tap
// downloads. The busy phases also carry false, but AppUpdateButton ignores taps there.
DesktopButtonView desktopButtonViewOf(const DesktopUpdateState& state) {
    switch (state.phase) {
    case DesktopUpdatePhase::ready:
        return {AppUpdateButtonPhase::ready, std::nullopt, true};
    case DesktopUpdatePhase::downloading:
        // The updater counts in percent and the button in fractions: 42.5 becomes 0.425, and an
        // overshoot such as 130 is held at 1.0.
        return {AppUpdateButtonPhase::downloading, std::clamp(state.progress / 100.0, 0.0, 1.0), false};
    case DesktopUpdatePhase::checking:
        return {AppUpdateButtonPhase::checking, std::nullopt, false};
    case DesktopUpdatePhase::applying:
        return {AppUpdateButtonPhase::applying, std::nullopt, false};
    case DesktopUpdatePhase::failed:
        return {AppUpdateButtonPhase::failed, std::nullopt, false};
    // An idle updater may still carry a version, and DesktopUpdateButton shows a button whenever
    // there is one, so idle offers the download just as available does.
    case DesktopUpdatePhase::idle:
    case DesktopUpdatePhase::available:
        break;
    }
    return {AppUpdateButtonPhase::available, std::nullopt, false};
}

QString updateDownloadHost() { return QStringLiteral(TOVIX_UPDATE_DOWNLOAD_HOST); }

bool isAllowedDownloadUrl(const QString& url, const QString& downloadHost) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || downloadHost.isEmpty()) return false;
    if (parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return false;
    if (!parsed.userInfo().isEmpty()) return false;
    return parsed.host().compare(downloadHost, Qt::CaseInsensitive) == 0;
}

// Phase, version and progress are fixed for the life of the button; a new state is shown by
// building a new button, as the rebuild() methods do.
AppUpdateButton::AppUpdateButton(AppUpdateButtonPhase phase, QString version, std::optional<double> progress, bool expanded,
                                 std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), phase_(phase), version_(std::move(version)), expanded_(expanded), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("appUpdateButton"));
    if (progress) progress_ = std::clamp(*progress, 0.0, 1.0);
    setFixedHeight(expanded ? 56 : 48);
    if (!expanded) setFixedWidth(48);
    // A collapsed button paints only its symbol, so the tooltip is where its phase and version can
    // be read.
    setToolTip(phaseText() + QLatin1Char('\n') + versionLine());
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A download with a known progress draws that progress as an arc and needs no animation.
    // Checking, applying and a download without progress turn instead. This reads progress_, so it
    // must come after the clamping above.
    const bool spins = isBusy(phase_) && !(phase_ == AppUpdateButtonPhase::downloading && progress_);
    if (spins) {
        auto* spin = new QVariantAnimation(this);
        spin->setStartValue(0.0);
        spin->setEndValue(360.0);
        spin->setDuration(1000);
        // Runs until the button, its parent, is destroyed. One turn takes a second, and the jump
        // from 360 back to 0 cannot be seen because both are the same angle.
        spin->setLoopCount(-1);
        connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            spin_ = v.toDouble();
            update();
        });
        spin->start();
    }
}

bool AppUpdateButton::isTappable() const { return !isBusy(phase_); }
QString AppUpdateButton::phaseText() const { return tovix::tr(phaseKey(phase_)); }
QString AppUpdateButton::versionLine() const { return QStringLiteral("v") + desktopUpdateDisplayVersion(version_); }

// Accepting the press makes this widget receive the matching release; an ignored press would go on
// to the parent.
void AppUpdateButton::mousePressEvent(QMouseEvent* e) { e->accept(); }

void AppUpdateButton::mouseReleaseEvent(QMouseEvent* e) {
    // The release must fall inside the button, so dragging off it cancels the tap. The base class
    // call below still uses this object after the handler has run, so a handler must not delete
    // the button directly; rebuild() uses deleteLater() for that.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isTappable() && onTap_) onTap_();
    QFrame::mouseReleaseEvent(e);
}

void AppUpdateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const int side = 24;
    // Collapsed, the 24-pixel symbol is centred: (48 - 24) / 2 = 12 on both axes. Expanded, it
    // keeps 12 from the left and sits at (56 - 24) / 2 = 16 from the top.
    const QRectF symbol(expanded_ ? 12 : (width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (isBusy(phase_)) {
        p.setPen(QPen(QColor(255, 255, 255, 80), 3));
        p.drawEllipse(symbol.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        if (phase_ == AppUpdateButtonPhase::downloading && progress_) {
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16
            // is therefore the top, and the negative span runs clockwise: a progress of 0.25 gives
            // -1440, a quarter of the ring.
            p.drawArc(symbol.adjusted(2, 2, -2, -2), 90 * 16, -int(*progress_ * 360 * 16));
        } else {
            // A quarter arc of constant length; negating the angle makes it travel clockwise.
            p.drawArc(symbol.adjusted(2, 2, -2, -2), int(-spin_ * 16), 90 * 16);
        }
    } else {
        const QString file = phase_ == AppUpdateButtonPhase::ready ? QStringLiteral("circle-right-arrow.svg")
                                                                   : QStringLiteral("circle-down-arrow.svg");
        p.drawPixmap(symbol.toRect(), AppIcon(file, side, side, QColor(Qt::white)).pixmap());
    }
    if (!expanded_) return;
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    // The symbol ends at 36, so the text starts at 46 and stops 10 before the right edge. At a
    // height of 56 the phase fills 8 to 28, aligned to the bottom, and the version 28 to 48,
    // aligned to the top, so the two lines meet in the middle.
    const QRectF text(symbol.right() + 10, 8, width() - symbol.right() - 20, height() / 2.0 - 8);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, phaseText());
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    const QRectF version(text.left(), height() / 2.0, text.width(), height() / 2.0 - 8);
    p.drawText(version, Qt::AlignLeft | Qt::AlignTop, QFontMetrics(f).elidedText(versionLine(), Qt::ElideRight, int(version.width())));
}

DesktopUpdateButton::DesktopUpdateButton(std::shared_ptr<DesktopUpdater> updater, bool expanded, QWidget* parent)
    : QWidget(parent), updater_(std::move(updater)), expanded_(expanded) {
    setObjectName(QStringLiteral("desktopUpdateButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without an updater the widget stays empty and subscribes to nothing.
    if (!updater_) return;
    rebuild(updater_->state());
    // Becomes null when the widget is destroyed, so a late notification returns before touching
    // it.
    QPointer<DesktopUpdateButton> self(this);
    subscription_ = updater_->subscribe([self](const DesktopUpdateState& state) {
        if (!self) return;
        self->rebuild(state);
        // An error of the updater, unless a forced start-up update is being shown.
        if (!state.error.isEmpty() && !self->updater_->showStartupForceUpdate() && self->window()) {
            AppFlashBar::show(self, tovix::tr(QStringLiteral("SIDEBAR_UPDATE_ERROR")), FlashBarType::error);
        }
    });
}

void DesktopUpdateButton::rebuild(const DesktopUpdateState& state) {
    // The state change may come from a tap on this very button, whose mouse handler is then still
    // running; deleteLater() keeps it alive until that handler has returned.
    if (button_) button_->deleteLater();
    button_ = nullptr;
    if (!state.updateVersion) {
        hide();
        return;
    }
    const DesktopButtonView view = desktopButtonViewOf(state);
    // The handler adds no owner to the updater. It locks it for the length of the call, and a tap
    // after the updater has gone does nothing.
    std::weak_ptr<DesktopUpdater> weak = updater_;
    auto tap = [weak, restarts = view.tapRestarts] {
        if (auto u = weak.lock()) restarts ? u->restart() : u->download();
    };
    button_ = new AppUpdateButton(view.phase, *state.updateVersion, view.progress, expanded_, tap, this);
    layout()->addWidget(button_);
    show();
}

UpdateDialog::UpdateDialog(std::optional<NewVersion> offer, Services services, QWidget* parent)
    : QFrame(parent), offer_(std::move(offer)), services_(std::move(services)) {
    setObjectName(QStringLiteral("updateDialog"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    icon_ = new LongPressIcon(this);
    icon_->setObjectName(QStringLiteral("updateIcon"));
    icon_->setPixmap(AppIcon(QStringLiteral("warning_circular.svg"), 64, 64, kBlue).pixmap());
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    // A long press closes the dialog whether or not the offer is forced.
    connect(icon_, &LongPressIcon::longPressed, this, [this] { closeModal(this); });
    auto* title = new QLabel(tovix::tr(QStringLiteral("UPDATE_AVAILABLE_TITLE")), this);
    QFont f = title->font();
    f.setPixelSize(22);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = new QLabel(tovix::tr(QStringLiteral("UPDATE_AVAILABLE_DESCRIPTION")), this);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    column->addWidget(description);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // A missing offer counts as not forced. For a forced one skip_ stays null, so callers of
    // skipButton() must allow for that.
    if (!offer_ || !offer_->isForced()) {
        skip_ = new CustomButton(tovix::tr(QStringLiteral("UPDATE_SKIP")), kLight, Qt::black, this);
        skip_->setObjectName(QStringLiteral("updateSkip"));
        skip_->setFixedHeight(48);
        buttons->addWidget(skip_);
        connect(skip_, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    }
    update_ = new CustomButton(tovix::tr(QStringLiteral("UPDATE_NOW")), kBlue, Qt::white, this);
    update_->setObjectName(QStringLiteral("updateNow"));
    update_->setFixedHeight(48);
    buttons->addWidget(update_);
    column->addLayout(buttons);
    connect(update_, &QAbstractButton::clicked, this, [this] { updateNow(); });
}

void UpdateDialog::updateNow() {
    if (!offer_) return;
    // A missing address becomes an empty string, which has no https scheme, so it ends in the
    // error message below.
    const QString url = offer_->url.value_or(QString());
    const QString host = services_.downloadHost.isEmpty() ? updateDownloadHost() : services_.downloadHost;
    QString error;
    // Every failure leaves by an exception and meets at the log entry and flash bar after the
    // handlers. The address is opened before the program is told to end, so a throwing openUrl
    // leaves it running.
    try {
        // Only our own download address over https is handed to the system.
        if (!isAllowedDownloadUrl(url, host)) throw std::runtime_error("The update address is not an https address of " + host.toStdString());
        if (!services_.openUrl) throw std::runtime_error("No handler of web addresses");
        services_.openUrl(QUrl(url, QUrl::StrictMode));
        if (services_.exitProcess) services_.exitProcess(1);
        return;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    Log::e(QStringLiteral("patch install error"), error);
    AppFlashBar::show(this,
                      tovix::Translator::instance().tr(QStringLiteral("MAIN_PAGE_UPDATE_ERROR"), {},
                                                       {{QStringLiteral("error"), error}, {QStringLiteral("stacktrace"), QString()}}),
                      FlashBarType::error);
}

ModalRoute* openUpdateDialog(QWidget* context, std::optional<NewVersion> offer, UpdateDialog::Services services) {
    DialogOptions options;
    // Must be read before the offer is moved into the dialog on the next line.
    options.barrierDismissible = !(offer && offer->isForced());
    return openDialog(context, new UpdateDialog(std::move(offer), std::move(services)), options);
}

// After a true answer showing_ blocks further prompts until dialogClosed() is called, so the
// caller must report the closing even if no dialog could be opened.
bool SignInUpdatePrompt::shouldShow(const std::optional<NewVersion>& previous, const std::optional<NewVersion>& next) {
    if (previous == next || showing_) return false;
    showing_ = true;
    return true;
}

// The flag is set only when the answer is true and is never cleared. An unforced offer does not
// use up the one showing: unforced gives false, a later forced one gives true, and another forced
// one after that gives false.
bool UpdatePromptGate::shouldShow(const std::optional<NewVersion>& previous, const std::optional<NewVersion>& next) {
    if (previous == next || !next || !next->isForced()) return false;
    if (shown_) return false;
    shown_ = true;
    return true;
}

}  // namespace tovix::app_update
