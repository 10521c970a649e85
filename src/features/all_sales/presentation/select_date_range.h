#pragma once

// The period title bar of the sales history (title, number of orders, date button) and the
// date-range picker it opens: presets, a range calendar and typed day, month and year fields.
// The picker never closes itself; its owner closes the layer.

#include "core/utils/functions/shop_clock.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tovix {
class AppDateSelect;
class CustomButton;
class CustomTextField;
class ModalRoute;
class WidgetButton;
}  // namespace tovix

namespace tovix::all_sales {

// Day, month and year as a local date at 00:00; out-of-range parts roll over.
QDateTime rolledDate(int year, int month, int day);

class SelectDateRange : public QFrame {
    Q_OBJECT
public:
    using ApplyFn = std::function<void(std::optional<QDateTime>, std::optional<QDateTime>, QString)>;

    SelectDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end, ApplyFn apply, QDateTime now = ShopClock::now(),
                    QWidget* parent = nullptr);

    const std::optional<QDateTime>& start() const { return start_; }
    const std::optional<QDateTime>& end() const { return end_; }
    const QString& presetName() const { return preset_; }
    // 0 start day, 1 start month, 2 start year, 3 end day, 4 end month, 5 end year.
    CustomTextField* dateField(int index) const { return fields_[index]; }
    QLineEdit* field(int index) const;
    WidgetButton* presetButton(int index) const { return presets_[index]; }
    AppDateSelect* calendar() const { return calendar_; }
    CustomButton* applyButton() const { return applyButton_; }
    void pressPreset(int index);
    void apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void typed(bool startSide);

    QDateTime today_;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
    QString preset_;
    ApplyFn apply_;
    CustomTextField* fields_[6] = {};
    WidgetButton* presets_[5] = {};
    AppDateSelect* calendar_ = nullptr;
    CustomButton* applyButton_ = nullptr;
    bool refreshing_ = false;
};

// The period button of a page's title: a calendar icon beside two lines, the chosen preset over
// the dates.
WidgetButton* periodButton(const QString& objectName, QLabel*& presetLine, QLabel*& datesLine, QWidget* parent);
// Shows the picker over the window the context belongs to; the picker never closes itself.
ModalRoute* openRangePicker(QWidget* context, SelectDateRange* picker);

class PageTitleBar : public QWidget {
    Q_OBJECT
public:
    using PeriodFn = std::function<void(QDateTime, QDateTime)>;

    explicit PageTitleBar(PeriodFn onPeriod, QWidget* parent = nullptr);

    // No count while the selection's own is not known yet: a dash, never the count of another.
    void setValues(std::optional<qint64> count, QDateTime start, QDateTime end, bool mayChange);
    // Opens the picker over the window; nothing when the period may not be changed.
    SelectDateRange* openPicker();
    SelectDateRange* picker() const { return picker_; }
    WidgetButton* dateButton() const { return dateButton_; }
    QString dateText() const;
    QString countText() const;

private:
    void applied(std::optional<QDateTime> start, std::optional<QDateTime> end, QString preset);

    PeriodFn onPeriod_;
    QDateTime start_;
    QDateTime end_;
    bool mayChange_ = false;
    std::optional<QString> preset_;
    QLabel* count_ = nullptr;
    WidgetButton* dateButton_ = nullptr;
    QLabel* presetLine_ = nullptr;
    QLabel* datesLine_ = nullptr;
    QPointer<SelectDateRange> picker_;
    QPointer<ModalRoute> route_;
};

}  // namespace tovix::all_sales
