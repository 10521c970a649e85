#pragma once

// The first data download on a fresh device: the question, the running download with its
// progress, failure, retry and log export, and the end. Only the last step closes it.

#include "core/async/subscription.h"
#include "features/shared/first_load_progress.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QShowEvent;
class QStackedWidget;

namespace tovix {
class CustomButton;
class LongPressIcon;
}  // namespace tovix

namespace tovix::dashboard {

class PercentBar;

// The diagnostic log export the failure step offers.
struct LogExport {
    // The sources the cashier chose to export; none when the choice was dismissed.
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* context)> chooseSources;
    std::function<QCoro::Task<void>(QStringList sources)> shareLogs;
    // Calls back each time the export moves into failure, with the text to show.
    std::function<Subscription(std::function<void(QString text)>)> watchFailures;
};

class ProgressWidget : public QFrame {
    Q_OBJECT
public:
    ProgressWidget(std::shared_ptr<FirstLoadProgress> progress, std::function<void()> onCompleted, std::function<void()> resetLocalData,
                   LogExport logExport, int startDelayMs, QWidget* parent = nullptr);

    LongPressIcon* downloadIcon() const { return icon_; }
    PercentBar* bar() const { return bar_; }
    QString percentText() const;
    QString counterText() const;
    QString stageText() const;
    QString awaitingText() const;
    QString errorText() const;
    QString reasonText() const;
    QString attemptsText() const;
    bool showsFailure() const;
    CustomButton* retryButton() const { return retry_; }
    CustomButton* logButton() const { return logs_; }
    CustomButton* signOutButton() const { return signOut_; }
    // A way off the dialog while a failure is shown: the user signs out.
    void setSignOut(std::function<void()> signOut);
    bool isExportingLogs() const { return exporting_; }

private:
    void display(const FirstLoadStatus& status);
    static QCoro::Task<void> downloadLogs(QPointer<ProgressWidget> self);

    std::shared_ptr<FirstLoadProgress> progress_;
    std::function<void()> onCompleted_;
    LogExport logExport_;
    Subscription subscription_;
    Subscription failures_;
    bool exporting_ = false;
    bool completed_ = false;
    LongPressIcon* icon_ = nullptr;
    PercentBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* stage_ = nullptr;
    QLabel* awaiting_ = nullptr;
    QWidget* failureBox_ = nullptr;
    QWidget* stageBox_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* attempts_ = nullptr;
    CustomButton* retry_ = nullptr;
    CustomButton* logs_ = nullptr;
    CustomButton* signOut_ = nullptr;
    std::function<void()> signOutAction_;
    QLabel* counter_ = nullptr;
};

class DownloadDataDialog : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<FirstLoadProgress> progress;
        // Adds the hidden reset to the dashboard controller.
        std::function<void()> resetLocalData;
        LogExport logExport;
        // Offered beside the retry while a failure is shown; hidden when not given.
        std::function<void()> signOut;
        int startDelayMs = 500;
    };
    explicit DownloadDataDialog(Services services, QWidget* parent = nullptr);

    enum class Step { ask,
                      progress,
                      done };
    Step step() const { return step_; }
    CustomButton* startButton() const { return start_; }
    CustomButton* startWorkButton() const { return startWork_; }
    ProgressWidget* progressWidget() const { return progressWidget_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStep(Step step);
    // The button Enter presses where the focus is on none: the current step's own.
    QAbstractButton* stepButton() const;

    Services services_;
    Step step_ = Step::ask;
    QStackedWidget* stack_ = nullptr;
    CustomButton* start_ = nullptr;
    CustomButton* startWork_ = nullptr;
    ProgressWidget* progressWidget_ = nullptr;
};

// Opens the dialog over `context` (a tap beside it does not close it); completes when closed.
QCoro::Task<void> showDownloadDataDialog(QWidget* context, DownloadDataDialog::Services services);

}  // namespace tovix::dashboard
