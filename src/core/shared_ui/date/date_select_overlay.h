#pragma once

// The kit's date input: a field that shows the chosen date (or "start - end") and drops a
// month calendar below itself; and the calendar itself, with single-day and range picking,
// weeks from Monday and the days outside the allowed span closed.

#include <QCalendarWidget>
#include <QDateTime>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;

namespace tovix {

class CustomTextField;
class SearchFieldWithOverlay;

enum class DateSelectMode { single,
                            range };

class AppDateSelect : public QCalendarWidget {
    Q_OBJECT
public:
    // Without limits: from now less 1000 days to now.
    explicit AppDateSelect(DateSelectMode mode, std::optional<QDate> minDate = std::nullopt,
                           std::optional<QDate> maxDate = std::nullopt, QWidget* parent = nullptr);

    DateSelectMode mode() const { return mode_; }
    void setPickedDate(std::optional<QDate> date);
    void setPickedRange(std::optional<QDate> start, std::optional<QDate> end);
    void setShownMonth(std::optional<QDate> date);
    // What the header names: the month shown and its year ("февраль 2027").
    QString headerText() const;
    // Rings `day` for the keys where it is open; none (or a closed day) rings nothing.
    void setMark(std::optional<QDate> day);
    std::optional<QDate> rangeStart() const { return start_; }
    std::optional<QDate> rangeEnd() const { return end_; }
    // Picks `date` as a tap on its cell does; a closed day is ignored.
    void pick(QDate date);
    // Where the day is drawn, in the calendar's coordinates; empty when it is not on show.
    QRect cellRect(QDate date) const;
    // The day the keys reached (ringed), moved by `days` from it, or from the picked day or
    // today at first; kept within the open days, its month shown.
    void moveMark(int days);
    void moveMarkByMonths(int months);
    std::optional<QDate> markedDay() const { return marked_; }
    void clearMark() {
        marked_.reset();
        updateCells();
    }

Q_SIGNALS:
    void datePicked(QDate date);
    // After every tap in range mode: a start alone first, then the complete range.
    void rangePicked(std::optional<QDate> start, std::optional<QDate> end);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    DateSelectMode mode_;
    std::optional<QDate> start_;
    std::optional<QDate> end_;
    std::optional<QDate> marked_;
};

class DateSelectOverlay : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;
        QString label;
        QWidget* suffix = nullptr;  // taken over by the field
        QWidget* prefix = nullptr;
        bool editable = false;
        DateSelectMode mode = DateSelectMode::single;
        std::optional<QDateTime> date;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
        QString dateFormat;  // "dd.MM.yyyy" when empty
        std::optional<QDate> minDate;
        std::optional<QDate> maxDate;
        // The words of a typed day outside minDate..maxDate, with {from} and {to}; the kit's own
        // when empty. With `date` outside the span (which stays allowed), the words of
        // refusalKeptKey instead, with {kept} too.
        QString refusalKey;
        QString refusalKeptKey;
    };

    explicit DateSelectOverlay(Options options, QWidget* parent = nullptr);

    // New values from the caller; a value equal to the previous one changes nothing.
    void setDate(std::optional<QDateTime> date);
    void setRange(std::optional<QDateTime> start, std::optional<QDateTime> end);

    QString text() const;
    const QString& dateFormat() const { return format_; }
    std::optional<QDateTime> chosenDate() const { return chosen_; }
    bool isOpen() const;
    CustomTextField* field() const { return field_; }
    AppDateSelect* calendar() const { return calendar_; }
    SearchFieldWithOverlay* overlay() const { return overlay_; }
    // What the open calendar takes under the field: the gap, the calendar and the room kept
    // below it. A dialog this much taller than the field's bottom holds its calendar whole.
    int calendarRoom() const;
    // The typed text judged as the keys leaving the field judge it: true when it is empty or the
    // chosen date; otherwise the span is named under the field, which keeps the text.
    bool commitTyped();
    bool isRefused() const;
    QLabel* refusalLabel() const { return refusal_; }

    // The text of a date or a range; empty when absent or when either end is absent.
    static QString formatDate(const std::optional<QDateTime>& date, const QString& format);
    static QString formatRange(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                               const QString& format);

Q_SIGNALS:
    // Single mode: the date picked or typed; none when the typed text is no valid date.
    void dateChanged(std::optional<QDateTime> date);
    void rangeSelected(QDateTime start, QDateTime end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed(const QString& text);
    // A digit typed over a whole date takes the place of the one at the caret.
    bool typeOver(const QKeyEvent* key);
    std::optional<QDate> allowedDay(const QString& text) const;
    // The month a whole text names, also where its day does not exist.
    std::optional<QDate> monthNamed(const QString& text) const;
    // The calendar on the field's date: the month its text names, else the chosen date's; open,
    // that day ringed where it may be picked.
    void showFieldsMonth();
    void refuse();
    void picked(QDate day);
    void rangePicked(std::optional<QDate> start, std::optional<QDate> end);

    Options options_;
    QString format_;
    CustomTextField* field_ = nullptr;
    SearchFieldWithOverlay* overlay_ = nullptr;
    AppDateSelect* calendar_ = nullptr;
    QWidget* calendarHolder_ = nullptr;
    QLabel* refusal_ = nullptr;
    std::optional<QDateTime> chosen_;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
};

}  // namespace tovix
