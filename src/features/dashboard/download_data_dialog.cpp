/*
 * Leads the user through the first data download in three steps: a question, the running download
 * and a closing panel. The dialog creates the later panels only when setStep reaches them, and the
 * progress panel starts the download pass itself once it is built. Statuses from the shared
 * FirstLoadProgress then flow into display(), which redraws the panel and, on completion, moves
 * the dialog to its last step. Failures stay in the progress panel, which offers a retry, the log
 * export and, when supplied, signing out. The start-work button closes the modal, and that ends
 * the wait in showDownloadDataDialog.
 */
#include "features/dashboard/download_data_dialog.h"
#include "core/shared_ui/motion.h"

#include "core/debugging/presentation/diagnostic_export_dialog.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/functions/free_memory.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/dashboard/dashboard_widgets.h"
#include "features/shared/long_press_icon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::dashboard {

namespace {

const QColor kLightRed{0xEF, 0x9A, 0x9A};
const QColor kGreen{0x2E, 0x7D, 0x32};

QLabel* titleLabel(const QString& key, QWidget* parent) {
    auto* label = new QLabel(tovix::tr(key), parent);
    label->setObjectName(QStringLiteral("downloadTitle"));
    QFont f = label->font();
    f.setPixelSize(24);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// One line cut with an ellipsis, at least `minHeight` high also when empty.
class ElidedLine : public QLabel {
public:
    // The minimum height keeps the lines around it from jumping when the text comes and goes, and
    // the ignored width hint lets a long text be cut instead of widening the panel.
    ElidedLine(int minHeight, QWidget* parent) : QLabel(parent) {
        setMinimumHeight(minHeight);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Keeps the uncut text, because the label's own text may already be shortened. The floor of
    // 100 pixels leaves something readable when the text is set before the layout has given a
    // width.
    void setFullText(const QString& text) {
        full_ = text;
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 100)));
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Cut anew from the full text, so a wider line shows more of it again.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 100)));
    }

private:
    QString full_;
};

QWidget* panel(int width, int height, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFixedSize(width, height);
    return w;
}

}  // namespace

// Builds both the running and the failed look at once; display() later switches between them. The
// order at the end matters: a first status is drawn, then the subscription is made, and only then
// is the start scheduled. A null progress leaves a panel that shows the empty status and starts
// nothing.
ProgressWidget::ProgressWidget(std::shared_ptr<FirstLoadProgress> progress, std::function<void()> onCompleted,
                               std::function<void()> resetLocalData, LogExport logExport, int startDelayMs, QWidget* parent)
    : QFrame(parent), progress_(std::move(progress)), onCompleted_(std::move(onCompleted)), logExport_(std::move(logExport)) {
    setObjectName(QStringLiteral("downloadProgress"));
    setFixedSize(768, 450);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 32, 48, 16);
    column->setSpacing(12);
    column->addStretch(1);
    icon_ = new LongPressIcon(this);
    icon_->setObjectName(QStringLiteral("downloadIcon"));
    icon_->setPixmap(AppIcon(QStringLiteral("circle-down-arrow.svg"), 64, 64, AppIcons::kBrandBlue).pixmap());
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    // A long press on the icon runs the reset of local data; without such an action the press does
    // nothing.
    connect(icon_, &LongPressIcon::longPressed, this, [resetLocalData] {
        if (resetLocalData) resetLocalData();
    });
    column->addWidget(titleLabel(QStringLiteral("DASHBOARD_DOWNLOADING_DATA_TITLE"), this));
    column->addWidget(centredText(tovix::tr(QStringLiteral("DASHBOARD_DOWNLOADING_DATA_DESCRIPTION")), this));

    auto* barRow = new QHBoxLayout;
    barRow->addStretch(1);
    bar_ = new PercentBar(this);
    bar_->setFixedWidth(400);
    barRow->addWidget(bar_);
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("downloadPercent"));
    QFont pf = percent_->font();
    pf.setPixelSize(24);
    pf.setBold(true);
    percent_->setFont(pf);
    barRow->addWidget(percent_);
    barRow->addStretch(1);
    column->addLayout(barRow);

    // The stage lines and the failure box share this place in the column, and display() shows
    // exactly one of them.
    stageBox_ = new QWidget(this);
    auto* stageColumn = new QVBoxLayout(stageBox_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stage_ = new ElidedLine(18, stageBox_);
    awaiting_ = new ElidedLine(16, stageBox_);
    stageColumn->addWidget(stage_);
    stageColumn->addWidget(awaiting_);
    column->addWidget(stageBox_);

    failureBox_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failureBox_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    error_ = centredText(QString(), failureBox_);
    error_->setObjectName(QStringLiteral("downloadError"));
    error_->setStyleSheet(QStringLiteral("color:#E53935;"));
    reason_ = new ElidedLine(16, failureBox_);
    attempts_ = centredText(QString(), failureBox_);
    failureColumn->addWidget(error_);
    failureColumn->addWidget(reason_);
    failureColumn->addWidget(attempts_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // The kit's buttons, as the dialog's other steps have them: retry first, in the brand's blue.
    retry_ = new CustomButton(tovix::tr(QStringLiteral("SYNC_QUEUE_RETRY")), AppIcons::kBrandBlue, Qt::white, failureBox_);
    retry_->setObjectName(QStringLiteral("downloadRetry"));
    logs_ = new CustomButton(tovix::tr(QStringLiteral("DOWNLOAD_LOGS")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), failureBox_);
    logs_->setObjectName(QStringLiteral("downloadLogs"));
    // While the logs are exported it says so beside its spinner and takes no second press.
    logs_->setLabelWhileLoading(true);
    signOut_ = new CustomButton(tovix::tr(QStringLiteral("LOGOUT")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), failureBox_);
    signOut_->setObjectName(QStringLiteral("downloadSignOut"));
    // Stays hidden until setSignOut supplies an action.
    signOut_->hide();
    for (CustomButton* b : {retry_, logs_, signOut_}) {
        b->setFixedHeight(48);
        b->setMinimumWidth(160);
        b->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    failureColumn->addLayout(buttons);
    column->addWidget(failureBox_);
    column->addStretch(1);

    auto* cornerRow = new QHBoxLayout;
    cornerRow->addStretch(1);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("downloadCounter"));
    cornerRow->addWidget(counter_);
    column->addLayout(cornerRow);

    // The panel changes nothing itself on a retry; it returns to the running look when the next
    // status that is not failed arrives.
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        if (progress_) progress_->retry();
    });
    // The task is not awaited here. It starts at once and goes on by itself, which is why it gets
    // a guarded pointer and not this.
    connect(logs_, &QAbstractButton::clicked, this, [this] { downloadLogs(QPointer<ProgressWidget>(this)); });
    connect(signOut_, &QAbstractButton::clicked, this, [this] {
        if (signOutAction_) signOutAction_();
    });
    // The export needs both choosing and sharing, so with either one missing the button is not
    // offered.
    if (!logExport_.chooseSources || !logExport_.shareLogs) logs_->hide();
    if (logExport_.watchFailures) {
        // The guarded pointer drops a failure text that arrives after the panel is gone.
        QPointer<ProgressWidget> self(this);
        failures_ = logExport_.watchFailures([self](const QString& text) {
            if (self) AppFlashBar::show(self, text, FlashBarType::error, 560);
        });
    }

    // From its first moment the panel says what it waits for, before the pass has said anything;
    // what an earlier pass ended with is not shown again.
    FirstLoadStatus before = progress_ ? progress_->status() : FirstLoadStatus{};
    if (before.failed || before.isCompleted) before = FirstLoadStatus{};
    display(before);
    // Subscribed before the pass is asked for; statuses published earlier are not replayed.
    if (progress_) {
        QPointer<ProgressWidget> self(this);
        subscription_ = progress_->subscribe([self](const FirstLoadStatus& status) {
            if (self) self->display(status);
        });
        // The timer is tied to this widget, so closing the panel during the delay means the pass
        // is not started from here.
        QTimer::singleShot(screenPause(std::chrono::milliseconds(startDelayMs)), this, [this] {
            if (progress_) progress_->start();
        });
    }
}

// An empty function hides the button again, so it is visible only while there is something to run.
void ProgressWidget::setSignOut(std::function<void()> signOut) {
    signOutAction_ = std::move(signOut);
    signOut_->setVisible(bool(signOutAction_));
}

// Redraws the whole panel from one status and keeps nothing of the previous one, so a status can
// follow any other. Completion is final: it is handled once and later statuses are ignored.
void ProgressWidget::display(const FirstLoadStatus& status) {
    if (completed_) return;
    if (status.isCompleted) {
        completed_ = true;
        subscription_.cancel();
        // Deferred to the event loop because this runs inside the progress object's callback, and
        // the completion handler leads the dialog to remove this very panel. If the panel is
        // destroyed first, the handler isn't called.
        if (onCompleted_) QTimer::singleShot(0, this, onCompleted_);
        return;
    }
    const double fraction = status.progress();
    bar_->setFraction(fraction);
    bar_->setColor(status.failed ? kLightRed : AppIcons::kBrandBlue);
    // Cut, not rounded, so the text doesn't reach 100 early: a fraction of 0.996 shows as 99 %.
    percent_->setText(QString::number(int(fraction * 100)) + QStringLiteral(" %"));
    counter_->setText(QStringLiteral("%1/%2").arg(status.completedRequests).arg(status.totalRequests));
    static_cast<ElidedLine*>(stage_)->setFullText(status.stageText);
    static_cast<ElidedLine*>(awaiting_)->setFullText(status.awaitingText);
    stageBox_->setVisible(!status.failed);
    failureBox_->setVisible(status.failed);
    // The error message is a translation key, with a general text in its place when there is none.
    // The failure text below it is shown as it comes, untranslated.
    error_->setText(status.errorMessage ? tovix::tr(*status.errorMessage) : tovix::tr(QStringLiteral("DASHBOARD_ERROR_OCCURRED")));
    static_cast<ElidedLine*>(reason_)->setFullText(status.failureText.value_or(QString()));
    // Hidden when missing or empty, so the failure box leaves no blank line between the error and
    // the attempts.
    reason_->setVisible(status.failureText.has_value() && !status.failureText->isEmpty());
    attempts_->setVisible(status.retryAttempts > 0);
    attempts_->setText(tovix::Translator::instance().tr(QStringLiteral("SYNC_QUEUE_ATTEMPTS"), {QString::number(status.retryAttempts)}));
    // Set from exporting_ on each status, so one that arrives during an export doesn't take the
    // button out of its loading look.
    logs_->setText(exporting_ ? tovix::tr(QStringLiteral("DOWNLOADING")) : tovix::tr(QStringLiteral("DOWNLOAD_LOGS")));
    logs_->setLoading(exporting_);
}

QString ProgressWidget::percentText() const { return percent_->text(); }
QString ProgressWidget::counterText() const { return counter_->text(); }
QString ProgressWidget::stageText() const { return static_cast<ElidedLine*>(stage_)->fullText(); }
QString ProgressWidget::awaitingText() const { return static_cast<ElidedLine*>(awaiting_)->fullText(); }
QString ProgressWidget::errorText() const { return error_->text(); }
// Measured against the failure box, not the screen: the text counts when its own line is shown,
// even if the panel isn't visible yet. attemptsText works the same way.
QString ProgressWidget::reasonText() const { return reason_->isVisibleTo(failureBox_) ? static_cast<ElidedLine*>(reason_)->fullText() : QString(); }
QString ProgressWidget::attemptsText() const { return attempts_->isVisibleTo(failureBox_) ? attempts_->text() : QString(); }
bool ProgressWidget::showsFailure() const { return failureBox_->isVisibleTo(this); }

// Lets the user choose the log sources, then shares them. It is static and holds a guarded pointer
// because the panel may be destroyed during either wait, so self must be checked again after each
// one.
QCoro::Task<void> ProgressWidget::downloadLogs(QPointer<ProgressWidget> self) {
    // One export at a time; a second call while one runs ends here.
    if (!self || self->exporting_) co_return;
    self->exporting_ = true;
    self->logs_->setText(tovix::tr(QStringLiteral("DOWNLOADING")));
    self->logs_->setLoading(true);
    // Copied into the coroutine so that the functions outlive the panel if it is destroyed during
    // a wait.
    const LogExport exporter = self->logExport_;
    // Every way out after this point goes through here, otherwise the button would stay loading
    // and exporting_ would block the next export. With the panel gone there is nothing to restore.
    const auto clear = [](const QPointer<ProgressWidget>& w) {
        if (!w) return;
        w->exporting_ = false;
        w->logs_->setText(tovix::tr(QStringLiteral("DOWNLOAD_LOGS")));
        w->logs_->setLoading(false);
    };
    std::exception_ptr failure;
    try {
        auto choosing = exporter.chooseSources(self.data());
        const std::optional<QStringList> sources = co_await std::move(choosing);
        // No value from the choice ends the export without sharing, and so does a panel that
        // vanished during the choice. Once sharing has begun it goes on without the panel.
        if (!sources || !self) {
            clear(self);
            co_return;
        }
        auto sharing = exporter.shareLogs(*sources);
        co_await std::move(sharing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The button is restored before the failure goes on, so the user can try again after an error.
    clear(self);
    if (failure) std::rethrow_exception(failure);
}

// Builds only the question panel; the download doesn't start before its button is pressed.
DownloadDataDialog::DownloadDataDialog(Services services, QWidget* parent) : QFrame(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("downloadDataDialog"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    auto* ask = panel(768, 416, stack_);
    ask->setObjectName(QStringLiteral("downloadAsk"));
    auto* askColumn = new QVBoxLayout(ask);
    askColumn->setContentsMargins(48, 32, 48, 32);
    askColumn->addStretch(1);
    auto* warning = new QLabel(ask);
    warning->setPixmap(AppIcon(QStringLiteral("warning_circular.svg"), 64, 64, AppIcons::kBrandBlue).pixmap());
    warning->setAlignment(Qt::AlignCenter);
    askColumn->addWidget(warning);
    askColumn->addWidget(titleLabel(QStringLiteral("DASHBOARD_DOWNLOAD_DATA_TITLE"), ask));
    askColumn->addWidget(centredText(tovix::tr(QStringLiteral("DASHBOARD_DOWNLOAD_DATA_DESCRIPTION")), ask));
    start_ = new CustomButton(tovix::tr(QStringLiteral("DASHBOARD_START_DOWNLOAD")), AppIcons::kBrandBlue, Qt::white, ask);
    start_->setObjectName(QStringLiteral("downloadStart"));
    start_->setFixedSize(256, 56);
    askColumn->addWidget(start_, 0, Qt::AlignHCenter);
    askColumn->addStretch(1);
    stack_->addWidget(ask);
    connect(start_, &QAbstractButton::clicked, this, [this] { setStep(Step::progress); });
    // The dialog has a fixed size that follows the current step, here and in setStep, since the
    // progress panel is taller, 450 against 416.
    setFixedSize(768, 416);
}

// The comparison relies on the steps being declared in the order they are passed through. A
// repeated click on start or a second completion therefore changes nothing, and no step's panel is
// built twice.
void DownloadDataDialog::setStep(Step step) {
    if (int(step) <= int(step_)) return;  // only forward
    step_ = step;
    // The download's buffers are freed by now, but the page that follows is no new route: let the
    // database's caches and the heap's free pages go here, as a page change does.
    if (step == Step::done) releaseKeptMemoryWhenSettled();
    if (step == Step::progress) {
        progressWidget_ = new ProgressWidget(
            services_.progress, [this] { setStep(Step::done); }, services_.resetLocalData, services_.logExport, services_.startDelayMs, stack_);
        // Set before the panel is shown, so the sign-out button is already there if the pass
        // fails.
        if (services_.signOut) progressWidget_->setSignOut(services_.signOut);
        stack_->addWidget(progressWidget_);
        stack_->setCurrentWidget(progressWidget_);
        setFixedSize(768, 450);
        // Focus goes to the dialog itself, since the start button is now on a hidden page. Enter
        // then reaches keyPressEvent, which can press retry once a failure shows it.
        setFocus();
        return;
    }
    auto* done = panel(768, 416, stack_);
    done->setObjectName(QStringLiteral("downloadDone"));
    auto* column = new QVBoxLayout(done);
    column->setContentsMargins(48, 32, 48, 32);
    column->addStretch(1);
    auto* check = new QLabel(done);
    check->setPixmap(AppIcon(QStringLiteral("check-circle.svg"), 64, 64, kGreen).pixmap());
    check->setAlignment(Qt::AlignCenter);
    column->addWidget(check);
    column->addWidget(titleLabel(QStringLiteral("DASHBOARD_DOWNLOAD_COMPLETED_TITLE"), done));
    column->addWidget(centredText(tovix::tr(QStringLiteral("DASHBOARD_DOWNLOAD_COMPLETED_DESCRIPTION")), done));
    startWork_ = new CustomButton(tovix::tr(QStringLiteral("DASHBOARD_START_WORK")), AppIcons::kBrandBlue, Qt::white, done);
    startWork_->setObjectName(QStringLiteral("downloadStartWork"));
    startWork_->setFixedSize(256, 56);
    column->addWidget(startWork_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    stack_->addWidget(done);
    // The progress step goes with its subscription.
    if (progressWidget_) {
        stack_->removeWidget(progressWidget_);
        // Not deleted at once, because the completion callback that led here runs with this widget
        // as its context. Clearing the pointer afterwards keeps stepButton from using a widget
        // that is about to go.
        progressWidget_->deleteLater();
        progressWidget_ = nullptr;
    }
    stack_->setCurrentWidget(done);
    setFixedSize(768, 416);
    // Of the panels' buttons, this is the one that closes the dialog.
    connect(startWork_, &QAbstractButton::clicked, this, [this] { closeModal(this, true); });
    startWork_->setFocus();
}

void DownloadDataDialog::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // The overlay keeps a focus given inside it; without one the keys would go nowhere.
    if (QWidget* focused = focusWidget(); !focused || !isAncestorOf(focused)) {
        // On the question step this is the start button, so Enter works as soon as the dialog
        // appears.
        if (auto* button = stepButton()) button->setFocus();
    }
}

// The button Enter stands for on the current step. It may be null or hidden: the retry button
// exists throughout the progress step but is visible only after a failure, so the caller must
// check both.
QAbstractButton* DownloadDataDialog::stepButton() const {
    switch (step_) {
    case Step::ask: return start_;
    case Step::done: return startWork_;
    case Step::progress: return progressWidget_ ? progressWidget_->retryButton() : nullptr;
    }
    return nullptr;
}

void DownloadDataDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked out because the keypad's Enter carries it; with Shift, Ctrl or
    // another modifier the key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A focused button inside the dialog comes first, so Enter on the log or sign-out button
        // presses that one and not retry.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (!button || !isAncestorOf(button)) button = stepButton();
        // A hidden or disabled button is not pressed. During a running download, with focus on the
        // dialog, Enter therefore goes on to the base class.
        if (button && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

QCoro::Task<void> showDownloadDataDialog(QWidget* context, DownloadDataDialog::Services services) {
    auto* dialog = new DownloadDataDialog(std::move(services));
    DialogOptions options;
    // A press outside the dialog must not close it, so the download can't be dismissed by accident
    // halfway.
    options.barrierDismissible = false;
    auto showing = showDialogCustom<bool>(context, dialog, options);
    // Resumes when the dialog has closed. Its bool result is dropped, so the caller learns only
    // that it is over.
    co_await std::move(showing);
}

}  // namespace tovix::dashboard
