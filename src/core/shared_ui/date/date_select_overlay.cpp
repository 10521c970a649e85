/*
 * Lets a date or a range be chosen by typing in a field or from a calendar that opens under it.
 * AppDateSelect keeps the picked days and the key ring, paints the cells and reports picks by
 * signals; DateSelectOverlay turns these into the field's text and its own signals. The keyboard
 * stays in the field, whose event filter drives the calendar. chosen_ is the last date accepted,
 * while options_.date is the one last given from outside and stays allowed beyond the span. Typed
 * text is judged twice: on each edit, silently, and with a message once the focus leaves.
 */
#include "core/shared_ui/date/date_select_overlay.h"

#include "core/shared_ui/focus_chain.h"
#include "core/debugging/log.h"
#include "core/localization/screen_locale.h"
#include "core/localization/translator.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/functions/shop_clock.h"

#include <QApplication>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

namespace {

const QColor kAccent(0x1F, 0x78, 0xFF);

// Used so that a click on the calendar does not take the keyboard from the field, whose event
// filter moves the ring. The search reaches all levels, so the table and the header's buttons
// inside Qt's calendar are covered too.
void noFocus(QWidget* w) {
    w->setFocusPolicy(Qt::NoFocus);
    for (auto* child : w->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

AppDateSelect::AppDateSelect(DateSelectMode mode, std::optional<QDate> minDate, std::optional<QDate> maxDate,
                             QWidget* parent)
    : QCalendarWidget(parent), mode_(mode) {
    const QDate today = ShopClock::today();
    // Month and day names in the program's language, whatever the machine's.
    setLocale(screenLocale());
    // Set after the locale and regardless of its own first weekday; cellRect() counts its columns
    // from Monday and would point at the wrong cells with another start.
    setFirstDayOfWeek(Qt::Monday);
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Without limits the open days run from 1000 days ago to today. refuse() names the same
    // defaults in its message, so the two must change together.
    setDateRange(minDate.value_or(today.addDays(-1000)), maxDate.value_or(today));
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0xEB, 0x57, 0x57));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    setMinimumSize(320, 300);
    setStyleSheet(QStringLiteral("QCalendarWidget QToolButton { color: #333333; font-size: 16px; font-weight: 600; }"
                                 "QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                                 "QCalendarWidget QAbstractItemView { selection-background-color: transparent;"
                                 " selection-color: #333333; }"));
    connect(this, &QCalendarWidget::clicked, this, &AppDateSelect::pick);
    // A month shown outside the open days (the date a field was given may lie there) is named
    // with its own year: the header's year would otherwise stop at the span's last year.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int year, int) {
        // These object names belong to Qt's own calendar. Where one is not found, the header is
        // left as Qt draws it.
        auto* edit = findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        auto* button = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        if (!edit || !button || edit->value() == year) return;
        // A spin box clamps its value, so its range is widened first. With open days from 2022 to
        // 2024 and a page in 2019 the range becomes 2019 to 2024; without this the value would
        // stop at 2022.
        edit->setRange(std::min(minimumDate().year(), year), std::max(maximumDate().year(), year));
        edit->setValue(year);
        button->setText(edit->text());
    });
    // The month arrows from the kit's icons rather than the platform style's.
    if (auto* prev = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        prev->setIcon(AppIcons::chevronLeft(16).icon());
    }
    if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        const QPixmap left = AppIcons::chevronLeft(16).pixmap(QSizeF(16, 16), devicePixelRatioF());
        next->setIcon(QIcon(left.transformed(QTransform().scale(-1, 1))));
    }
}

// Sets the pick without emitting datePicked, so the field can pass on what was typed without being
// called back. The filled circle is painted from start_; Qt's own selection is kept in step but
// its background is made transparent by the style sheet.
void AppDateSelect::setPickedDate(std::optional<QDate> date) {
    start_ = date;
    end_.reset();
    if (date) setSelectedDate(*date);
    updateCells();
}

// The days are stored as given and not put in order: paintCell() draws a band only where the start
// lies before the end.
void AppDateSelect::setPickedRange(std::optional<QDate> start, std::optional<QDate> end) {
    start_ = start;
    end_ = end;
    updateCells();
}

void AppDateSelect::setShownMonth(std::optional<QDate> date) {
    const QDate d = date.value_or(ShopClock::today());
    setCurrentPage(d.year(), d.month());
}

QString AppDateSelect::headerText() const {
    auto* month = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    return month && year ? month->text() + QLatin1Char(' ') + year->text() : QString();
}

// A missing, invalid or closed day takes the ring away, whereas moveMark() pulls such a day back
// to the nearest open one.
void AppDateSelect::setMark(std::optional<QDate> day) {
    marked_ = day && day->isValid() && *day >= minimumDate() && *day <= maximumDate() ? day : std::nullopt;
    updateCells();
}

// The one way in for mouse clicks and for Return, so the check of the span here holds for both.
void AppDateSelect::pick(QDate date) {
    if (!date.isValid() || date < minimumDate() || date > maximumDate()) return;
    if (mode_ == DateSelectMode::single) {
        start_ = date;
        updateCells();
        Q_EMIT datePicked(date);
        return;
    }
    // A range takes two picks, and a pick after a complete range begins a new one. Picking the
    // 10th and then the 5th gives 5 to 10, because the earlier day becomes the start; picking the
    // 20th next leaves 20 with no end. The same day twice makes a range of one day. The signal
    // goes out after the first pick too, with an empty end.
    if (!start_ || end_) {
        start_ = date;
        end_.reset();
    } else if (date < *start_) {
        end_ = start_;
        start_ = date;
    } else {
        end_ = date;
    }
    updateCells();
    Q_EMIT rangePicked(start_, end_);
}

void AppDateSelect::moveMark(int days) {
    // Without a ring yet, the keys start from the end of a complete range, else from the picked
    // start, else from today. A step of 0 therefore just places the ring. The result is held
    // within the open days: from the 12th, 7 days on with the 15th as the last day lands on the
    // 15th.
    const QDate from = marked_.value_or(mode_ == DateSelectMode::range && end_ ? *end_ : start_.value_or(ShopClock::today()));
    const QDate to = std::clamp(from.addDays(days), minimumDate(), maximumDate());
    marked_ = to;
    setCurrentPage(to.year(), to.month());
    updateCells();
}

void AppDateSelect::moveMarkByMonths(int months) {
    // This guarantees that marked_ has a value for the line below.
    if (!marked_) moveMark(0);
    // addMonths() shortens a day the target month lacks: 31 January goes to the last day of
    // February, and a step back from 28 February then gives 28 January, not the 31st.
    const QDate to = std::clamp(marked_->addMonths(months), minimumDate(), maximumDate());
    marked_ = to;
    setCurrentPage(to.year(), to.month());
    updateCells();
}

// Finds a day's cell by rebuilding the layout of Qt's grid, 6 weeks of 7 days, for the month
// shown. In a month that begins on a Wednesday the grid starts 2 days earlier, so the 15th has
// index 16: week row 2, column 2, and table row 3 below the day names. A day outside the 42 cells
// gives an empty rectangle.
QRect AppDateSelect::cellRect(QDate date) const {
    auto* view = findChild<QTableView*>();
    if (!view || !view->model()) return {};
    const QDate first(yearShown(), monthShown(), 1);
    int offset = (first.dayOfWeek() - int(Qt::Monday) + 7) % 7;
    if (offset == 0) offset = 7;  // a whole week of the previous month leads
    const QDate gridStart = first.addDays(-offset);
    const qint64 index = gridStart.daysTo(date);
    if (index < 0 || index >= 42) return {};
    const int headerRows = horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const QRect cell = view->visualRect(view->model()->index(int(index / 7) + headerRows, int(index % 7)));
    return QRect(view->viewport()->mapTo(this, cell.topLeft()), cell.size());
}

// Paints the whole cell without the base class, background and number included, so a new look for
// a day has to be added here.
void AppDateSelect::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    const bool isStart = start_ && date == *start_;
    const bool isEnd = end_ && date == *end_;
    const bool inside = start_ && end_ && date > *start_ && date < *end_;
    const bool closed = date < minimumDate() || date > maximumDate();
    // Comparing the month alone is enough, as the 42 days shown never reach the same month of
    // another year.
    const bool otherMonth = date.month() != monthShown();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, Qt::white);
    if (inside) painter->fillRect(rect.adjusted(0, 3, 0, -3), QColor(0x1F, 0x78, 0xFF, 40));
    QColor text(0x33, 0x33, 0x33);
    // The later rule wins: grey for another month replaces the weekend's red, the paler grey of a
    // closed day replaces both, and white on a filled circle replaces them all.
    if (date.dayOfWeek() >= 6) text = QColor(0xEB, 0x57, 0x57);
    if (otherMonth) text = QColor(0xBD, 0xBD, 0xBD);
    if (closed) text = QColor(0xE0, 0xE0, 0xE0);
    if (isStart || isEnd) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kAccent);
        // The circle takes the shorter side less 6 pixels, so a cell of 44 by 40 gets one of 34. A
        // picked day that is also today has only the filled circle, not the outline.
        const int d = std::min(rect.width(), rect.height()) - 6;
        painter->drawEllipse(QRectF(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d));
        text = Qt::white;
    } else if (date == ShopClock::today()) {
        painter->setPen(QPen(kAccent, 1.5));
        painter->setBrush(Qt::NoBrush);
        const int d = std::min(rect.width(), rect.height()) - 6;
        painter->drawEllipse(QRectF(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d));
    }
    if (marked_ && date == *marked_) {
        // On a filled circle the ring is a darker blue, since the accent colour would not stand
        // out against itself.
        painter->setPen(QPen(isStart || isEnd ? QColor(0x0B, 0x4F, 0xB8) : kAccent, 2.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 8, 8);
    }
    painter->setPen(text);
    QFont f = painter->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    painter->setFont(f);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

QString DateSelectOverlay::formatDate(const std::optional<QDateTime>& date, const QString& format) {
    return date && date->isValid() ? date->toString(format) : QString();
}

QString DateSelectOverlay::formatRange(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                       const QString& format) {
    // A range with one end missing gives an empty text rather than half a range.
    if (!start || !end) return {};
    return formatDate(start, format) + QStringLiteral(" - ") + formatDate(end, format);
}

DateSelectOverlay::DateSelectOverlay(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    format_ = options_.dateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : options_.dateFormat;
    chosen_ = options_.date;
    start_ = options_.start;
    end_ = options_.end;

    field_ = new CustomTextField;
    field_->setTitle(options_.label);
    field_->setHint(options_.hint);
    field_->setReadOnly(!options_.editable);
    if (options_.prefix) field_->setPrefixWidget(options_.prefix);
    if (options_.suffix) {
        // The calendar icon is only a default: a prefix or a suffix from the options takes its
        // place.
        field_->setSuffixWidget(options_.suffix);
    } else if (!options_.prefix) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("calendarIcon"));
        const AppIcon calendarIcon = AppIcons::calendar();
        icon->setPixmap(calendarIcon.pixmap(calendarIcon.sizeIn(QSizeF(24, 24)), icon->devicePixelRatioF()));
        field_->setSuffixWidget(icon);
    }
    if (chosen_) field_->input()->setText(formatDate(chosen_, format_));
    if (start_ && end_) field_->input()->setText(formatRange(start_, end_, format_));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    overlay_ = new SearchFieldWithOverlay(field_, this);
    column->addWidget(overlay_);
    overlay_->setMaxListHeight(360);
    // Closing on focus loss is left to eventFilter(), which first judges the typed text and then
    // decides whether the calendar goes.
    overlay_->setCloseOnFocusLoss(false);
    overlay_->setCloseOnTapOutside(true);
    // The fetch has no entries to offer, so what the overlay has to show is its empty view, which
    // is set to the calendar below.
    overlay_->setFetch([](QString) -> QCoro::Task<QVariantList> { co_return QVariantList{}; });

    auto* holder = new QWidget;
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(16, 0, 16, 0);
    calendar_ = new AppDateSelect(options_.mode, options_.minDate, options_.maxDate, holder);
    if (options_.mode == DateSelectMode::range) {
        calendar_->setPickedRange(start_ ? std::optional(start_->date()) : std::nullopt,
                                  end_ ? std::optional(end_->date()) : std::nullopt);
        calendar_->setShownMonth(start_ ? std::optional(start_->date()) : std::nullopt);
    } else {
        calendar_->setPickedDate(chosen_ ? std::optional(chosen_->date()) : std::nullopt);
        calendar_->setShownMonth(chosen_ ? std::optional(chosen_->date()) : std::nullopt);
    }
    noFocus(calendar_);
    margins->addWidget(calendar_);
    calendarHolder_ = holder;
    overlay_->setEmptyView(holder);
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("dateRefusal"));
    refusal_->setStyleSheet(QStringLiteral("QLabel#dateRefusal{color:#E53935;font-size:14px;}"));
    refusal_->setWordWrap(true);
    refusal_->hide();
    column->addWidget(refusal_);

    // textEdited, unlike textChanged, is not sent for setText(). The texts written by picked() and
    // setDate() therefore do not come back as typing, and typeOver(), which also uses setText(),
    // has to call typed() itself.
    connect(field_->input(), &QLineEdit::textEdited, this, &DateSelectOverlay::typed);
    connect(calendar_, &AppDateSelect::datePicked, this, &DateSelectOverlay::picked);
    // Open, the calendar rings the day the keys start from: Return takes it as it is.
    connect(overlay_, &SearchFieldWithOverlay::opened, calendar_, [this] {
        // A range has no typed text to follow, so its ring is placed from the picked days; a
        // single date takes month and ring from the field.
        if (options_.mode == DateSelectMode::range) {
            calendar_->moveMark(0);
        } else {
            showFieldsMonth();
        }
    });
    connect(calendar_, &AppDateSelect::rangePicked, this, &DateSelectOverlay::rangePicked);
    field_->input()->installEventFilter(this);
}

QString DateSelectOverlay::text() const { return field_->input()->text(); }

bool DateSelectOverlay::isOpen() const { return overlay_->isOpen(); }

int DateSelectOverlay::calendarRoom() const {
    // The calendar's rows follow its font, which the style gives it.
    calendarHolder_->ensurePolished();
    calendar_->ensurePolished();
    return SearchFieldWithOverlay::kGap + overlay_->cardHeightFor(calendarHolder_->sizeHint().height()) + SearchFieldWithOverlay::kEdge;
}

bool DateSelectOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Typing over a date comes first. The arrows, the page keys and Return carry no printable
    // text, so typeOver() leaves them for the calendar branch below.
    if (watched == field_->input() && event->type() == QEvent::KeyPress && typeOver(static_cast<QKeyEvent*>(event))) return true;
    if (watched == field_->input() && event->type() == QEvent::MouseButtonRelease && options_.editable && !field_->input()->hasSelectedText()) {
        // A click leaves the caret beside the part clicked; the part is marked instead, so that
        // the digits typed next replace it from its first.
        QLineEdit* edit = field_->input();
        const QString t = edit->text();
        int from = edit->cursorPosition();
        // A caret right behind a part counts as in it. In 05.03.2024 a click at position 2 stands
        // before the dot, so the search steps back to 1 and marks positions 0 and 1, the day. A
        // selection made by dragging is not touched.
        if (t.size() == format_.size() && !(from < t.size() && t.at(from).isDigit()) && from > 0 && t.at(from - 1).isDigit()) --from;
        if (t.size() == format_.size() && from < t.size() && t.at(from).isDigit()) {
            int to = from;
            while (from > 0 && t.at(from - 1).isDigit()) --from;
            while (to < t.size() && t.at(to).isDigit()) ++to;
            edit->setSelection(from, to - from);
        }
    }
    if (watched == field_->input() && event->type() == QEvent::KeyPress && overlay_->isOpen()) {
        // The calendar by keys: the arrows move a ring over the days (Left and Right only where
        // no date is typed), PageUp and PageDown a month, Return picks the ringed day.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool typing = options_.editable;
        int days = 0;
        if (plain && key->key() == Qt::Key_Up) days = -7;
        if (plain && key->key() == Qt::Key_Down) days = 7;
        if (plain && !typing && key->key() == Qt::Key_Left) days = -1;
        if (plain && !typing && key->key() == Qt::Key_Right) days = 1;
        if (days != 0) {
            calendar_->moveMark(days);
            return true;
        }
        if (plain && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            calendar_->moveMarkByMonths(key->key() == Qt::Key_PageUp ? -1 : 1);
            return true;
        }
        // Return is swallowed only when a day is ringed; otherwise it goes on to the field.
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && calendar_->markedDay()) {
            calendar_->pick(*calendar_->markedDay());
            return true;
        }
    }
    if (watched == field_->input() && event->type() == QEvent::FocusOut) {
        // While the focus is leaving, its new place is not settled, so the question waits for the
        // next turn of the event loop. With this object as the context the call is dropped if the
        // widget is destroyed first.
        QTimer::singleShot(0, this, [this] {
            QWidget* now = widgetWithTheKeys();
            if (field_->input()->hasFocus()) return;
            // The keys left the field: what is typed there is judged now.
            if (options_.editable) commitTyped();
            // The calendar stays open when no widget has the keys or when they went to one that
            // contains the field; the typed text has been judged by then in either case.
            if (!now || now->isAncestorOf(field_->input())) return;
            overlay_->close();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Overwrites a digit in a whole date so that its length and separators stay. True means the key is
// used up. Keys without a single printable character, such as Backspace, and those with Ctrl or
// Alt return false and edit as usual.
bool DateSelectOverlay::typeOver(const QKeyEvent* key) {
    if (!options_.editable || options_.mode == DateSelectMode::range || field_->input()->isReadOnly()) return false;
    const QString digit = key->text();
    if (digit.size() != 1 || !digit.at(0).isPrint() || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) return false;
    QLineEdit* edit = field_->input();
    QString t = edit->text();
    // Only over a whole date; a shorter text takes digits as any field does.
    if (t.size() != format_.size()) return false;
    int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (!digit.at(0).isDigit()) {
        // A separator typed where the date has it is stepped over (the caret is past it already
        // after the digit before); nothing else has a place in a whole date.
        if (at < t.size() && t.at(at) == digit.at(0)) edit->setCursorPosition(at + 1);
        return true;
    }
    while (at < t.size() && !t.at(at).isDigit()) ++at;
    // Behind the last digit there is nothing to replace; the key is still swallowed, as it would
    // make the text longer than the format.
    if (at >= t.size()) return true;
    int next = at + 1;
    while (next < t.size() && !t.at(next).isDigit()) ++next;
    t[at] = digit.at(0);
    // As typed: the change is the person's, and is judged as every typed change is.
    edit->setText(t);
    // setText() puts the caret at the end, so it is set to the next digit here. In 05.03.2024 with
    // the caret at 2, typing 1 skips the dot, gives 05.13.2024 and leaves the caret at 4. Whether
    // such a date exists is for typed() to judge.
    edit->setCursorPosition(next);
    typed(t);
    return true;
}

std::optional<QDate> DateSelectOverlay::allowedDay(const QString& text) const {
    const QDateTime parsed = QDateTime::fromString(text, format_);
    if (!parsed.isValid()) return std::nullopt;
    const QDate day = parsed.date();
    // The date the field was given stays allowed, also where it lies outside the span.
    if (options_.date && options_.date->date() == day) return day;
    if ((options_.minDate && day < *options_.minDate) || (options_.maxDate && day > *options_.maxDate)) return std::nullopt;
    return day;
}

// Reads month and year from the places they have in the format, so a text can name a month even
// when its day does not exist: 31.02.2024 gives 1 February 2024, while 05.13.2024 gives nothing.
// The format must contain MM and yyyy.
std::optional<QDate> DateSelectOverlay::monthNamed(const QString& text) const {
    const qsizetype m = format_.indexOf(QStringLiteral("MM"));
    const qsizetype y = format_.indexOf(QStringLiteral("yyyy"));
    if (text.size() != format_.size() || m < 0 || y < 0) return std::nullopt;
    bool monthRead = false, yearRead = false;
    const int month = text.mid(m, 2).toInt(&monthRead);
    const int year = text.mid(y, 4).toInt(&yearRead);
    const QDate first(year, month, 1);
    if (!monthRead || !yearRead || !first.isValid()) return std::nullopt;
    return first;
}

void DateSelectOverlay::showFieldsMonth() {
    const QString text = field_->input()->text();
    const QDateTime parsed = QDateTime::fromString(text, format_);
    const std::optional<QDate> named = monthNamed(text);
    // A day the calendar has no cell for (31.02) rings nothing; a text not yet whole stands for
    // the date chosen before it.
    std::optional<QDate> day;
    if (parsed.isValid()) day = parsed.date();
    else if (!named && chosen_) day = chosen_->date();
    if (!named && !day) {
        // Nothing in the field: the calendar rings today (or the span's nearest day), as before.
        if (isOpen()) calendar_->moveMark(0);
        return;
    }
    calendar_->setShownMonth(named ? named : day);
    // An empty day removes the ring, so Return cannot pick a day the field does not name. While
    // closed no ring is set; opening calls this method again.
    if (isOpen()) calendar_->setMark(day);
}

void DateSelectOverlay::typed(const QString& text) {
    if (options_.mode == DateSelectMode::range) return;
    // Every digit moves the calendar to the month the field names, whatever the day.
    showFieldsMonth();
    if (text.size() < format_.size()) {
        // Listeners are told that there is no date now, but chosen_ keeps the last accepted one.
        // commitTyped() relies on that difference to see that the text was left unfinished.
        Q_EMIT dateChanged(std::nullopt);
        return;
    }
    const QDateTime parsed = QDateTime::fromString(text, format_);
    if (!parsed.isValid()) {
        Log::e(QStringLiteral("date select error"), LogError(QStringLiteral("\"%1\" does not match %2").arg(text, format_)));
        Q_EMIT dateChanged(std::nullopt);
        return;
    }
    // A day outside the span is no choice; the word comes as the keys leave the field, not for
    // each day the digits pass through on their way.
    if (!allowedDay(text)) {
        Q_EMIT dateChanged(std::nullopt);
        return;
    }
    // The time comes from the parsed text too, so it is midnight where the format has no time
    // part.
    chosen_ = parsed;
    refusal_->hide();
    field_->setHasError(false);
    calendar_->setPickedDate(parsed.date());
    // The month and the ring follow the text after the pick is set, so the page shown is the one
    // the field names.
    showFieldsMonth();
    Q_EMIT dateChanged(parsed);
}

// isHidden() asks whether the label itself was hidden, so a refusal still counts while the window
// around it is not on screen.
bool DateSelectOverlay::isRefused() const { return !refusal_->isHidden(); }

bool DateSelectOverlay::commitTyped() {
    if (options_.mode == DateSelectMode::range || !options_.editable) return true;
    const QString text = field_->input()->text();
    if (text.isEmpty() && !chosen_) return true;
    if (allowedDay(text) && chosen_ && formatDate(chosen_, format_) == text) {
        refusal_->hide();
        field_->setHasError(false);
        return true;
    }
    refuse();
    return false;
}

// Explains the refusal and marks the field but leaves the typed text in place to be corrected. The
// message goes away when a date is accepted, picked or newly set.
void DateSelectOverlay::refuse() {
    const QString pattern = QStringLiteral("dd.MM.yyyy");
    const QString text = field_->input()->text();
    const QDate from = options_.minDate.value_or(ShopClock::today().addDays(-1000));
    const QDate to = options_.maxDate.value_or(ShopClock::today());
    const std::optional<QDate> kept = options_.date && options_.date->isValid() ? std::optional<QDate>(options_.date->date()) : std::nullopt;
    QString key;
    // Only a text of full length can be a day that does not exist, such as 31.02.2024; a shorter
    // one is answered with the open span.
    if (text.size() == format_.size() && !QDateTime::fromString(text, format_).isValid()) {
        // A whole date the calendar has no day for: the span would not say what is wrong.
        key = QStringLiteral("DATE_SELECT_NO_SUCH_DAY");
    } else if (kept && (*kept < from || *kept > to)) {
        // The date the field was given stays allowed outside the span: the words say so too.
        key = options_.refusalKeptKey.isEmpty() ? QStringLiteral("DATE_SELECT_OUT_OF_SPAN_OR_KEPT") : options_.refusalKeptKey;
    } else {
        key = options_.refusalKey.isEmpty() ? QStringLiteral("DATE_SELECT_OUT_OF_SPAN") : options_.refusalKey;
    }
    refusal_->setText(Translator::instance().tr(key, {},
                                                {{QStringLiteral("from"), from.toString(pattern)},
                                                 {QStringLiteral("to"), to.toString(pattern)},
                                                 {QStringLiteral("kept"), kept ? kept->toString(pattern) : QString()},
                                                 {QStringLiteral("date"), text}}));
    refusal_->show();
    field_->setHasError(true);
}

void DateSelectOverlay::picked(QDate day) {
    overlay_->close();
    // The calendar gives only a day, so the time of the date before is carried over: 5 March 14:30
    // becomes 7 March 14:30. Without one it is midnight.
    const QTime time = chosen_ ? chosen_->time() : QTime(0, 0);
    chosen_ = QDateTime(day, time);
    field_->input()->setText(formatDate(chosen_, format_));
    refusal_->hide();
    field_->setHasError(false);
    Q_EMIT dateChanged(chosen_);
}

void DateSelectOverlay::rangePicked(std::optional<QDate> start, std::optional<QDate> end) {
    // After the first of two picks the end is still empty; the calendar stays open and the field
    // keeps its text.
    if (!start || !end) return;
    overlay_->close();
    start_ = QDateTime(*start, QTime(0, 0));
    // The end is the start of its day, so a listener that wants the whole last day has to extend
    // it.
    end_ = QDateTime(*end, QTime(0, 0));
    field_->input()->setText(formatRange(start_, end_, format_));
    Q_EMIT rangeSelected(*start_, *end_);
}

void DateSelectOverlay::setDate(std::optional<QDateTime> date) {
    // Compared with the date last given, not with chosen_, so handing in the same value again does
    // not undo what was picked meanwhile. With 5 March given and 7 March picked, another 5 March
    // changes nothing. A new value also becomes the day that stays allowed outside the span, and
    // no dateChanged is sent for it.
    if (date == options_.date) return;
    options_.date = date;
    chosen_ = date;
    field_->input()->setText(formatDate(chosen_, format_));
    refusal_->hide();
    field_->setHasError(false);
    calendar_->setPickedDate(date ? std::optional(date->date()) : std::nullopt);
    calendar_->setShownMonth(date ? std::optional(date->date()) : std::nullopt);
}

void DateSelectOverlay::setRange(std::optional<QDateTime> start, std::optional<QDateTime> end) {
    // As with a single date, the comparison is with the range last given, so repeating it leaves a
    // range picked since then alone. A new one is written to field and calendar without
    // rangeSelected.
    if (start == options_.start && end == options_.end) return;
    options_.start = start;
    options_.end = end;
    start_ = start;
    end_ = end;
    field_->input()->setText(formatRange(start_, end_, format_));
    calendar_->setPickedRange(start ? std::optional(start->date()) : std::nullopt,
                              end ? std::optional(end->date()) : std::nullopt);
}

}  // namespace tovix
