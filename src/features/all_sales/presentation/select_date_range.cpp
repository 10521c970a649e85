/*
 * Lets a person choose a period through a calendar, five presets or six typed fields, and shows it
 * on a button in the page's title bar. Each of the three ways sets start_ and end_ and then calls
 * refresh, which writes the dates back into the fields and the calendar. Nothing leaves the picker
 * until apply hands the dates and the preset's text to the callback. The title bar then reports
 * the period, keeps the text and closes the route, but its own dates change only when setValues is
 * called.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/select_date_range.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tovix::all_sales {

namespace {

// The order is shared with the date texts in the constructor and the cases in pressPreset; all
// three go by the same index and must change together.
const char* const kPresetKeys[] = {"DATE_YESTERDAY", "DATE_TODAY", "DATE_THIS_WEEK", "DATE_THIS_MONTH", "DATE_THIS_YEAR"};

QString pickerDay(const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy")); }

bool allDigits(const QString& text) {
    // The check for empty text is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Two lines of a button, one over the other.
QWidget* twoLines(QLabel*& upper, QLabel*& lower, const QString& upperStyle, const QString& lowerStyle, QWidget* parent) {
    // The labels belong to the returned widget; the two references let the caller set their texts
    // later.
    auto* lines = new QWidget(parent);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    upper = new QLabel(lines);
    upper->setStyleSheet(upperStyle);
    lower = new QLabel(lines);
    lower->setStyleSheet(lowerStyle);
    column->addWidget(upper);
    column->addWidget(lower);
    return lines;
}

}  // namespace

// Days and months out of range roll on instead of failing, because both are added to 1 January.
// 31.02.2024 becomes 1 February plus 30 days, which is 02.03.2024; month 13 is January of the next
// year, and day 0 is the last day of the month before.
QDateTime rolledDate(int year, int month, int day) {
    return QDateTime(QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1), QTime(0, 0));
}

SelectDateRange::SelectDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end, ApplyFn apply, QDateTime now, QWidget* parent)
    : QFrame(parent), today_(std::move(now)), start_(std::move(start)), end_(std::move(end)), preset_(tovix::tr(QStringLiteral("DATE_TODAY"))),
      apply_(std::move(apply)) {
    setObjectName(QStringLiteral("salesDateRange"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#salesDateRange { background: white; border-radius: 16px; }"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    auto* upper = new QHBoxLayout;
    calendar_ = new AppDateSelect(DateSelectMode::range, std::nullopt, today_.date(), this);
    calendar_->setMinimumSize(320, 260);
    // The days are the picker's own keys (a ring the arrows move): the calendar's grid would
    // keep them to itself.
    setFocusPolicy(Qt::StrongFocus);
    calendar_->setFocusPolicy(Qt::NoFocus);
    for (auto* child : calendar_->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    upper->addWidget(calendar_, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    upper->addWidget(divider);
    auto* presets = new QVBoxLayout;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days and a
    // Sunday 6.
    const QDateTime monday = today_.addDays(-(today_.date().dayOfWeek() - 1));
    const QDateTime monthStart(QDate(today_.date().year(), today_.date().month(), 1), QTime(0, 0));
    const QDateTime yearStart(QDate(today_.date().year(), 1, 1), QTime(0, 0));
    // The running week, month and year end today, not on their last day: on 12.06 the month reads
    // from 01.06 to 12.06.
    const QString dates[] = {pickerDay(today_.addSecs(-86400)), pickerDay(today_), pickerDay(monday) + QStringLiteral(" - ") + pickerDay(today_),
                             pickerDay(monthStart) + QStringLiteral(" - ") + pickerDay(today_),
                             pickerDay(yearStart) + QStringLiteral(" - ") + pickerDay(today_)};
    for (int i = 0; i < 5; ++i) {
        QLabel *name = nullptr, *date = nullptr;
        auto* b = new WidgetButton(twoLines(name, date, QStringLiteral("color: #1F78FF; font-size: 14px; font-weight: 600;"),
                                            QStringLiteral("color: #9E9E9E; font-size: 12px;"), this),
                                   this);
        name->setText(tovix::tr(QString::fromLatin1(kPresetKeys[i])));
        date->setText(dates[i]);
        b->setObjectName(QStringLiteral("salesPreset"));
        b->setFill(Qt::transparent);
        b->setHoverColor(QColor(0xEE, 0xF4, 0xFF));
        b->setRadius(8);
        b->setPadding(12, 6, 12, 6);
        connect(b, &WidgetButton::clicked, this, [this, i] { pressPreset(i); });
        presets_[i] = b;
        presets->addWidget(b);
    }
    presets->addStretch();
    upper->addLayout(presets);
    root->addLayout(upper);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    root->addWidget(rule);
    auto* lower = new QHBoxLayout;
    // Fields 0 to 2 are the start's day, month and year, and 3 to 5 the end's. The remainder 2
    // marks the years, at 2 and 5.
    for (int i = 0; i < 6; ++i) {
        auto* f = new CustomTextField(this);
        const bool year = i % 3 == 2;
        // These lengths matter beyond the layout: typed waits for exactly 2, 2 and 4 characters,
        // and eventFilter uses the limit to tell that a field is full.
        f->setMaxLength(year ? 4 : 2);
        f->setPadding(10, 8);
        f->input()->setAlignment(Qt::AlignCenter);
        f->setFixedWidth(year ? 76 : 56);
        f->input()->installEventFilter(this);
        // Every change of the text counts, typed or set; the picker's own refresh excepted.
        connect(f, &CustomTextField::changed, this, [this, i] { typed(i < 3); });
        fields_[i] = f;
        lower->addWidget(f);
        if (i == 2) lower->addWidget(new QLabel(QStringLiteral("→"), this));
    }
    lower->addStretch();
    applyButton_ = new CustomButton(tovix::tr(QStringLiteral("DATE_APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    applyButton_->setFixedHeight(44);
    connect(applyButton_, &CustomButton::clicked, this, &SelectDateRange::apply);
    lower->addWidget(applyButton_);
    root->addLayout(lower);

    connect(calendar_, &AppDateSelect::rangePicked, this, [this](std::optional<QDate> s, std::optional<QDate> e) {
        // A range with one end still open is ignored, so start_ and end_ change together.
        if (!s || !e) return;
        start_ = QDateTime(*s, QTime(0, 0));
        end_ = QDateTime(*e, QTime(0, 0));
        refresh();
    });
    // Fills the fields and the calendar for the first time, so it has to come after both exist.
    refresh();
}

// The index runs from 0 to 5, as the fields were created, and is not checked.
QLineEdit* SelectDateRange::field(int index) const { return fields_[index]->input(); }

// A day, month or year typed over: the field is always full, so a digit typed into it with nothing
// marked starts the part afresh, as a person types a new day over the old one.
bool SelectDateRange::eventFilter(QObject* watched, QEvent* event) {
    auto* input = qobject_cast<QLineEdit*>(watched);
    if (input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shift is let through because some keyboard layouts need it for digits, and the keypad
        // flag comes with the number pad. With Ctrl or Alt held the key goes on as usual.
        const bool digit = text.size() == 1 && text.at(0).isDigit() && !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
        if (digit && !input->hasSelectedText() && input->maxLength() > 0 && input->text().size() >= input->maxLength()) {
            // In a field holding 12, typing 3 leaves 3, and a following 5 makes 35. The key must
            // be swallowed here, or the line edit would add its digit once more and show 33.
            input->setText(text);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Arrows ring a day (Left and Right one, Up and Down a week, PageUp and PageDown a month);
// Return picks the ringed day, the range's start and then its end, and with no day ringed
// applies, as does Return on the Apply button; on a preset Tab reached it takes and applies it.
void SelectDateRange::keyPressEvent(QKeyEvent* event) {
    // Arrows and Enter on the number pad carry the keypad flag, so it does not count as a
    // modifier.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const int key = event->key();
    int days = 0;
    if (key == Qt::Key_Left) days = -1;
    if (key == Qt::Key_Right) days = 1;
    if (key == Qt::Key_Up) days = -7;
    if (key == Qt::Key_Down) days = 7;
    if (plain && days != 0) {
        calendar_->moveMark(days);
        return;
    }
    if (plain && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        calendar_->moveMarkByMonths(key == Qt::Key_PageUp ? -1 : 1);
        return;
    }
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The cast gives null when the focus is on no button, for example on the picker itself or
        // in a text field; the branches below test for that.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (const auto preset = std::find(std::begin(presets_), std::end(presets_), button); button && preset != std::end(presets_)) {
            // Enter on a preset takes it and applies it; a click or Space only takes it.
            pressPreset(int(preset - std::begin(presets_)));
            apply();
        } else if (button && button != applyButton_ && isAncestorOf(button)) {
            // A button that is neither a preset nor Apply keeps its own action on Return.
            button->click();
        } else if (const auto day = calendar_->markedDay(); day && button != applyButton_) {
            calendar_->pick(*day);
            // With both ends picked the ring goes, so the next Return finds no marked day and
            // applies the range.
            if (calendar_->rangeStart() && calendar_->rangeEnd()) calendar_->clearMark();
        } else {
            apply();
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

// Only changes the picker: the dates and the preset's text are set, and the callback waits for
// apply.
void SelectDateRange::pressPreset(int index) {
    const QDateTime monday = today_.addDays(-(today_.date().dayOfWeek() - 1));
    switch (index) {
    // Both ends get the same value, time of day included. PageTitleBar::dateText compares full
    // date-times, and so shows a single date for one day.
    case 0: start_ = end_ = today_.addSecs(-86400); break;
    case 1: start_ = end_ = today_; break;
    case 2: start_ = monday, end_ = today_; break;
    case 3: start_ = QDateTime(QDate(today_.date().year(), today_.date().month(), 1), QTime(0, 0)), end_ = today_; break;
    default: start_ = QDateTime(QDate(today_.date().year(), 1, 1), QTime(0, 0)), end_ = today_; break;
    }
    refresh();
    // An index above 4 takes the year here, as it does in the switch.
    preset_ = tovix::tr(QString::fromLatin1(kPresetKeys[qBound(0, index, 4)]));
}

void SelectDateRange::apply() {
    // An end that was never set is passed on empty; the title bar fills it with its current one.
    // Closing the picker is left to the callback too.
    if (apply_) apply_(start_, end_, preset_);
}

void SelectDateRange::refresh() {
    // The setText calls below report changes as typing does; the flag makes typed ignore them,
    // which would otherwise read half-written dates and call refresh again.
    refreshing_ = true;
    // An unset end shows today in its fields, while the calendar below is told that it is unset.
    const QDate s = (start_ ? *start_ : today_).date();
    const QDate e = (end_ ? *end_ : today_).date();
    const int parts[] = {s.day(), s.month(), s.year(), e.day(), e.month(), e.year()};
    for (int i = 0; i < 6; ++i) {
        QString text = QString::number(parts[i]);
        // Days and months get a leading zero, 5 becoming 05, because typed accepts them only with
        // two digits.
        if (i % 3 != 2 && text.size() < 2) text.prepend(QLatin1Char('0'));
        fields_[i]->input()->setText(text);
    }
    calendar_->setPickedRange(start_ ? std::optional<QDate>(start_->date()) : std::nullopt, end_ ? std::optional<QDate>(end_->date()) : std::nullopt);
    // The calendar turns to the month of the start, so the preset for this year shows January.
    calendar_->setShownMonth(s);
    refreshing_ = false;
}

// Handles a change in one half of the fields, the start's or the end's. Until all three parts are
// full and numeric it returns, and the earlier date stays in force.
void SelectDateRange::typed(bool startSide) {
    if (refreshing_) return;
    const int base = startSide ? 0 : 3;
    const QString day = fields_[base]->text(), month = fields_[base + 1]->text(), year = fields_[base + 2]->text();
    if (day.size() != 2 || month.size() != 2 || year.size() != 4) return;
    if (!allDigits(day) || !allDigits(month) || !allDigits(year)) return;
    const QDateTime date = rolledDate(year.toInt(), month.toInt(), day.toInt());
    (startSide ? start_ : end_) = date;
    // Writes the resulting date back, so a day that does not exist is seen to roll over:
    // 31.02.2024 turns into 02.03.2024 in the fields.
    refresh();
}

WidgetButton* periodButton(const QString& objectName, QLabel*& presetLine, QLabel*& datesLine, QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* inner = new QHBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* icon = new QLabel(content);
    // Drawn for the screen's pixel ratio, so the icon stays sharp on dense displays.
    icon->setPixmap(AppIcons::calendarDate().pixmap(content->devicePixelRatioF()));
    inner->addWidget(icon);
    inner->addWidget(twoLines(presetLine, datesLine, QStringLiteral("color: #9E9E9E; font-size: 12px;"), QStringLiteral("font-weight: 600;"), content), 1);
    auto* button = new WidgetButton(content, parent);
    button->setObjectName(objectName);
    button->setFill(Qt::white);
    button->setBorderColor(QColor(0xE0, 0xE0, 0xE0));
    button->setRadius(12);
    button->setPadding(12, 4, 12, 4);
    // The tip only names the keys; nothing in this function binds them.
    button->setToolTip(QStringLiteral("Ctrl+D"));
    return button;
}

ModalRoute* openRangePicker(QWidget* context, SelectDateRange* picker) {
    picker->setFixedWidth(640);
    DialogOptions options;
    // An alpha of 51 out of 255 dims the page by a fifth.
    options.barrierColor = QColor(0, 0, 0, 51);
    options.backgroundColor = Qt::white;
    ModalRoute* route = openDialog(context, picker, options);
    // The picker itself takes the focus, because the calendar refuses it and the arrows are
    // handled in the picker's keyPressEvent.
    picker->setFocus(Qt::OtherFocusReason);
    return route;
}

PageTitleBar::PageTitleBar(PeriodFn onPeriod, QWidget* parent) : QWidget(parent), onPeriod_(std::move(onPeriod)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(tovix::tr(QStringLiteral("MENU_ALL_SALES")), this);
    title->setObjectName(QStringLiteral("salesTitle"));
    title->setStyleSheet(QStringLiteral("#salesTitle { font-size: 28px; font-weight: 600; }"));
    row->addWidget(title);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("salesCount"));
    count_->setStyleSheet(QStringLiteral("#salesCount { background: #EEF4FF; color: #1F78FF; border-radius: 14px; padding: 4px 12px; font-weight: 600; }"));
    row->addWidget(count_);
    row->addStretch();
    dateButton_ = periodButton(QStringLiteral("salesDateButton"), presetLine_, datesLine_, this);
    dateButton_->setMinimumSize(200, 52);
    // Reached by Ctrl+D or a click: as a stop of Tab it kept the focus after the picker closed,
    // and the Space meant for a day of the list opened the picker again.
    dateButton_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(dateButton_);
    connect(dateButton_, &WidgetButton::clicked, this, [this] { openPicker(); });
}

// Shows what the owner gives: a count not yet known appears as a dash, and until a period has been
// applied the upper line says today.
void PageTitleBar::setValues(std::optional<qint64> count, QDateTime start, QDateTime end, bool mayChange) {
    start_ = std::move(start);
    end_ = std::move(end);
    mayChange_ = mayChange;
    count_->setText(count ? formatNumber(double(*count)) : QStringLiteral("—"));
    presetLine_->setText(preset_.value_or(tovix::tr(QStringLiteral("DATE_TODAY"))));
    datesLine_->setText(dateText());
    // The cursor is only a hint; openPicker is what refuses when changes are not allowed.
    dateButton_->setCursor(mayChange ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString PageTitleBar::dateText() const {
    QString text = pickerDay(start_);
    if (end_ != start_) text += QStringLiteral(" - ") + pickerDay(end_);
    return text;
}

QString PageTitleBar::countText() const { return count_->text(); }

SelectDateRange* PageTitleBar::openPicker() {
    // Returns null when the period may not be changed or a picker is still open, so callers must
    // expect it.
    if (!mayChange_ || picker_) return nullptr;
    // The callback sits in the picker and may be called after this bar is gone, so it holds a
    // guarded pointer instead of this.
    QPointer<PageTitleBar> self(this);
    auto* picker = new SelectDateRange(start_, end_, [self](std::optional<QDateTime> s, std::optional<QDateTime> e, QString preset) {
        if (self) self->applied(std::move(s), std::move(e), std::move(preset));
    });
    picker_ = picker;
    route_ = openRangePicker(this, picker);
    return picker;
}

void PageTitleBar::applied(std::optional<QDateTime> start, std::optional<QDateTime> end, QString preset) {
    // An end left empty keeps the bar's current date. The new preset is not stored yet, so if the
    // owner answers with setValues at once, that call still writes the old text.
    if (onPeriod_) onPeriod_(start.value_or(start_), end.value_or(end_));
    preset_ = std::move(preset);
    if (route_) route_->close();
    // Sets the upper line again, so the new preset stands there even when setValues ran before it
    // was stored.
    presetLine_->setText(*preset_);
}

}  // namespace tovix::all_sales
