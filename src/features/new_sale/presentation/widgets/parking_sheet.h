#pragma once

// Parking a sale: the sheet that picks the time until which the order waits, the note and
// whether to print a receipt (CreatePostponeSheet), and the notice shown when a restored parked
// order would be changed (EditDisabledPostponeDialog).

#include "core/utils/functions/shop_clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QPlainTextEdit;

namespace tovix {
class CustomButton;
class DateSelectOverlay;
}  // namespace tovix

namespace tovix::new_sale {

struct PostponeAnswer {
    QString comment;
    QString time;  // "yyyy-MM-dd HH:mm:ss"
    bool print = false;
    bool operator==(const PostponeAnswer&) const = default;
};

class CreatePostponeSheet : public QDialog {
    Q_OBJECT
public:
    using PrintDefault = std::function<QCoro::Task<bool>()>;
    static constexpr int kWidth = 384;
    // `now` stands for the clock (tests fix it); `note` is the sale's note, which the sheet's note
    // starts with, so that parking keeps it unless the cashier changes it.
    explicit CreatePostponeSheet(
        PrintDefault printDefault, QWidget* parent = nullptr,
        std::function<QDateTime()> now = [] { return ShopClock::now(); }, QString note = {});
    // The answer when applied, none when closed otherwise.
    static QCoro::Task<std::optional<PostponeAnswer>> open(QWidget* parent, PrintDefault printDefault, QString note = {});

    // The date field's choice: none clears it; a past day or one beyond next year is refused.
    void onSelectedDate(std::optional<QDateTime> date);
    void selectPreset(qint64 seconds);

    std::optional<QDateTime> selectedTime() const { return selected_; }
    bool print() const { return print_; }
    QString comment() const { return comment_; }
    std::optional<PostponeAnswer> answer() const { return answer_; }

    DateSelectOverlay* dateField() const { return date_; }
    QPlainTextEdit* noteField() const { return note_; }
    QCheckBox* printBox() const { return printBox_; }
    CustomButton* applyButton() const { return apply_; }
    QWidget* closeButton() const { return close_; }
    QList<CustomButton*> presetButtons() const { return presets_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> readPrintDefault(PrintDefault printDefault);
    void refresh();
    void keepRoomForTheCalendar();
    std::function<QDateTime()> now_;
    std::optional<QDateTime> selected_;
    bool print_ = false;
    bool printTouched_ = false;
    QString comment_;
    std::optional<PostponeAnswer> answer_;
    DateSelectOverlay* date_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QCheckBox* printBox_ = nullptr;
    CustomButton* apply_ = nullptr;
    QWidget* close_ = nullptr;
    QList<CustomButton*> presets_;
};

class EditDisabledPostponeDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditDisabledPostponeDialog(QWidget* parent = nullptr);
    static QCoro::Task<void> open(QWidget* parent);
    CustomButton* closeButton() const { return close_; }

private:
    CustomButton* close_ = nullptr;
};

}  // namespace tovix::new_sale
