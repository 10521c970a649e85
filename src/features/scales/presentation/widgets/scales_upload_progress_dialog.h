#pragma once

// The upload's dialog: progress with the time left, the refused and lost connections (the lost
// one lets the address, port and PIN be corrected in place and tried again) and success.

#include "features/scales/presentation/bloc/scales_upload_bloc.h"

#include <QMetaType>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace tovix {
class CustomButton;
}

namespace tovix::scales {

class ScalesConnectionFields;

// What the dialog tells the sheet when it closes; both false: nothing to do.
struct ScalesUploadProgressDialogResult {
    bool closeSheet = false;
    bool connectionFailed = false;
};

// The bar's fraction: uploaded / total, 0 without a total, within 0 and 1.
double scalesUploadFraction(int uploaded, int total);
// The whole percent, truncated: "66%" for 2 of 3.
QString scalesUploadPercentText(int uploaded, int total);
// The seconds left from the rate since the first progress; none while there is nothing to
// estimate (no start time, no rows since it, or all written).
std::optional<qint64> scalesRemainingSeconds(std::optional<qint64> elapsedMs, int baseline, int uploaded, int total);
// "SCALES_UPLOADED_COUNT", and " • " with "SCALES_REMAINING" when an estimate is known.
QString scalesUploadDetail(int uploaded, int total, std::optional<qint64> remainingSeconds);

// One paragraph line of the error view, with its accent on a line of its own under it.
struct ScalesErrorLine {
    QString text;
    std::optional<QString> accent;
};

class ScalesUploadErrorView : public QWidget {
    Q_OBJECT
public:
    ScalesUploadErrorView(QWidget* icon, const QString& title, const QList<ScalesErrorLine>& lines, const QList<QWidget*>& actions,
                          QWidget* parent = nullptr);
    QLabel* paragraph() const { return paragraph_; }

private:
    QLabel* paragraph_ = nullptr;
};

// The pieces of the count line around the highlighted number.
struct ScalesCountLine {
    QString head;
    QString tail;
};
ScalesCountLine scalesSuccessCountLine(const QString& translatedWithNul);

class ScalesUploadSuccessView : public QWidget {
    Q_OBJECT
public:
    ScalesUploadSuccessView(std::function<void()> onContinue, QWidget* parent = nullptr);
    void setTotal(int total);
    CustomButton* continueButton() const { return continue_; }
    QLabel* countLine() const { return count_; }

private:
    QLabel* count_ = nullptr;
    CustomButton* continue_ = nullptr;
};

class ScalesUploadProgressDialog : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString host;
        QString port;
        QString pin;
        ScalableProductsLoader loader;
        std::function<void()> uploaded;
        std::function<void()> closeSheet;
        std::shared_ptr<ShtrihScalesRepository> repository;
        // Microseconds of a monotonic clock; tests hand in their own.
        std::function<qint64()> nowUs;
    };
    static constexpr int kWidth = 768;

    explicit ScalesUploadProgressDialog(Params params, QWidget* parent = nullptr);
    ~ScalesUploadProgressDialog() override;

    ScalesUploadBloc* bloc() const { return bloc_; }
    QStackedWidget* body() const { return stack_; }
    QWidget* progressPage() const { return progressPage_; }
    QWidget* lostPage() const { return lostPage_; }
    QWidget* refusedPage() const { return refusedPage_; }
    ScalesUploadSuccessView* successPage() const { return successPage_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* percent() const { return percent_; }
    QLabel* detail() const { return detail_; }
    ScalesConnectionFields* fields() const { return fields_; }
    CustomButton* cancelButton() const { return cancel_; }
    CustomButton* lostCancelButton() const { return lostCancel_; }
    CustomButton* retryButton() const { return retry_; }
    CustomButton* gotItButton() const { return gotIt_; }

Q_SIGNALS:
    // Just before the dialog closes with its result.
    void finishing(tovix::scales::ScalesUploadProgressDialogResult result);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onState(const ScalesUploadState& state);
    void render(const ScalesUploadState& state);
    void retry();
    void finish(ScalesUploadProgressDialogResult result);
    void showErrors();
    qint64 nowUs() const;

    Params params_;
    ScalesUploadBloc* bloc_ = nullptr;
    Subscription subscription_;
    QStackedWidget* stack_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* lostPage_ = nullptr;
    QWidget* refusedPage_ = nullptr;
    ScalesUploadSuccessView* successPage_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* detail_ = nullptr;
    ScalesConnectionFields* fields_ = nullptr;
    CustomButton* cancel_ = nullptr;
    CustomButton* lostCancel_ = nullptr;
    CustomButton* retry_ = nullptr;
    CustomButton* gotIt_ = nullptr;
    QList<bool> octetErrors_{false, false, false, false};
    bool portError_ = false;
    std::optional<qint64> startUs_;
    int baseline_ = 0;
    bool sheetClosed_ = false;
    bool finished_ = false;
};

}  // namespace tovix::scales

Q_DECLARE_METATYPE(tovix::scales::ScalesUploadProgressDialogResult)
