/*
 * Builds the sheet on which a sale is postponed until a chosen moment, with a note and a print
 * choice, and a small notice dialog that can only be closed. Calendar picks and presets both end
 * in selected_, and refresh() then copies selected_ and print_ to the widgets, so the members hold
 * the truth and the widgets follow. Confirming fills answer_ before the dialog is accepted, and
 * the static open() coroutine hands that answer to its caller, or nothing when the sheet was
 * closed.
 */
#include "features/new_sale/presentation/widgets/parking_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/new_sale/presentation/widgets/sale_dialog_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::new_sale {

namespace {
// Presets are spans in seconds added to the current moment: 3 * 86400 = 259200 and 7 * 86400 =
// 604800.
constexpr qint64 kDay = 86400;
constexpr qint64 kThreeDays = 259200;
constexpr qint64 kWeek = 604800;
constexpr int kCalendarDays = 1000;
}  // namespace

// Time is read only through now_, so the calendar limits, the date checks and the presets share
// one clock. All widgets that refresh() touches must exist before its first call at the end.
CreatePostponeSheet::CreatePostponeSheet(PrintDefault printDefault, QWidget* parent, std::function<QDateTime()> now, QString note)
    : QDialog(parent), now_(std::move(now)) {
    setObjectName(QStringLiteral("postponeSheet"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    CircularButton* close = nullptr;
    column->addLayout(parts::header(tovix::tr(QStringLiteral("NEW_SALE_POSTPONE")), this, &close));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);

    DateSelectOverlay::Options dateOptions;
    dateOptions.hint = tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_HINT"));
    dateOptions.label = tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_LABEL"));
    dateOptions.mode = DateSelectMode::single;
    const QDate today = now_().date();
    dateOptions.minDate = today;
    dateOptions.maxDate = today.addDays(kCalendarDays);
    date_ = new DateSelectOverlay(dateOptions, this);
    date_->setObjectName(QStringLiteral("postponeDate"));
    column->addWidget(date_);
    connect(date_, &DateSelectOverlay::dateChanged, this, [this](std::optional<QDateTime> d) { onSelectedDate(std::move(d)); });

    auto* presets = new QHBoxLayout;
    presets->setSpacing(12);
    const std::pair<const char*, qint64> presetList[] = {{"NEW_SALE_POSTPONE_UNTIL_TOMORROW", kDay},
                                                         {"NEW_SALE_POSTPONE_FOR_3_DAYS", kThreeDays},
                                                         {"NEW_SALE_POSTPONE_FOR_WEEK", kWeek}};
    for (const auto& [key, seconds] : presetList) {
        auto* b = parts::button(tovix::tr(QString::fromLatin1(key)), parts::kLightGrey, parts::kAccent, 0, this);
        b->setObjectName(QStringLiteral("postponePreset"));
        // Three side by side in the narrow sheet.
        b->setFontSize(14);
        // A plain copy for the lambda: C++17 does not let a structured binding be captured, and a
        // reference would dangle once the loop ends.
        const qint64 s = seconds;
        connect(b, &QAbstractButton::clicked, this, [this, s] { selectPreset(s); });
        presets->addWidget(b, 1);
        presets_.append(b);
    }
    column->addLayout(presets);

    auto* noteBox = new CustomTextField(this);
    noteBox->setObjectName(QStringLiteral("postponeNote"));
    noteBox->setTitle(tovix::tr(QStringLiteral("NEW_SALE_NOTE")));
    // Enter starts a new line; Tab goes on to the print box, as in every other field of the sheet.
    noteBox->setMaxLines(3);
    noteBox->setHint(tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_NOTE_HINT")));
    note_ = noteBox->textArea();
    column->addWidget(noteBox);
    // Connected before the initial text is set, so a change signalled by setText already reaches
    // comment_.
    connect(noteBox, &CustomTextField::changed, this, [this](const QString& text) { comment_ = text; });
    noteBox->setText(note);

    printBox_ = new QCheckBox(tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_PRINT_RECEIPT")), this);
    printBox_->setObjectName(QStringLiteral("postponePrint"));
    column->addWidget(printBox_);
    // Uses clicked, which setChecked does not emit: only the cashier's own click sets
    // printTouched_, not the update made by refresh().
    connect(printBox_, &QCheckBox::clicked, this, [this] {
        printTouched_ = true;
        print_ = !print_;
        refresh();
    });

    // Room the calendar may need beyond the fields below the date goes above the button.
    column->addStretch(1);
    apply_ = parts::button(tovix::tr(QStringLiteral("APPLY")), parts::kAccent, Qt::white, 0, this);
    apply_->setObjectName(QStringLiteral("postponeApply"));
    column->addWidget(apply_);
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        // Without a date there is nothing to confirm, and the next line dereferences selected_.
        // The check does not rely on how the button looks.
        if (!selected_) return;
        answer_ = PostponeAnswer{comment_, selected_->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), print_};
        accept();
    });
    refresh();
    keepRoomForTheCalendar();
    // Comes last because the coroutine runs at once up to its first wait and may even finish
    // there, calling refresh() on the finished widgets.
    if (printDefault) readPrintDefault(std::move(printDefault));
}

void CreatePostponeSheet::keepRoomForTheCalendar() {
    // The calendar drops below the date field: the sheet is tall enough to hold it whole, so it
    // never hangs past the sheet's lower edge.
    if (!isVisible()) {
        ensurePolished();
        adjustSize();
    }
    // Applies any pending layout now, since the field's position is read on the next line.
    layout()->activate();
    const int fieldBottom = date_->mapTo(this, QPoint(0, date_->height())).y();
    // The larger need wins: with the field ending at 200, a calendar room of 320 and a layout hint
    // of 480, the minimum height is 520.
    setMinimumHeight(std::max(layout()->sizeHint().height(), fieldBottom + date_->calendarRoom()));
}

void CreatePostponeSheet::showEvent(QShowEvent* event) {
    // Shown, the fields have their final places: the room is measured again from there.
    QDialog::showEvent(event);
    keepRoomForTheCalendar();
}

QCoro::Task<void> CreatePostponeSheet::readPrintDefault(PrintDefault printDefault) {
    // The sheet may be closed and deleted during the wait, so it is checked through this pointer
    // before any member is used.
    QPointer<CreatePostponeSheet> self(this);
    bool value = false;
    // Covers a throw from the call itself as well as one from the awaited task; either way the box
    // falls back to unchecked.
    try {
        auto reading = printDefault();
        value = co_await std::move(reading);
    } catch (...) {
        value = false;
    }
    // A click made while the default was being read wins over that default.
    if (!self || printTouched_) co_return;
    print_ = value;
    refresh();
}

void CreatePostponeSheet::onSelectedDate(std::optional<QDateTime> date) {
    if (!date) {
        selected_.reset();
        refresh();
        return;
    }
    const QDateTime now = now_();
    const QDateTime today(now.date(), QTime(0, 0));
    // Compared with midnight, so any time today passes and yesterday 23:59 is refused. A refused
    // date also clears the earlier choice.
    if (*date < today) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_IN_PAST")), FlashBarType::error);
        // The last accepted day is 31 December of next year: in 2025 a date in 2026 passes and one
        // in 2027 is refused, though the calendar's 1000 days reach beyond that.
        selected_.reset();
    } else if (date->date().year() > now.date().year() + 1) {
        AppFlashBar::show(this, tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_DATE_TOO_FAR")), FlashBarType::error);
        selected_.reset();
    } else if (date->date() == today.date()) {
        // Today means until the end of the day; midnight, the day's start, would already be over.
        selected_ = QDateTime(today.date(), QTime(23, 59, 59));
    } else {
        selected_ = *date;
    }
    refresh();
}

void CreatePostponeSheet::selectPreset(qint64 seconds) {
    // Keeps the time of day rather than going to midnight: at 14:30 the one-day preset gives
    // tomorrow 14:30. It skips the checks in onSelectedDate(), as a week at most cannot break
    // them.
    selected_ = now_().addSecs(seconds);
    refresh();
}

void CreatePostponeSheet::refresh() {
    // Blocked so that setting the date here does not come back through onSelectedDate(), which
    // calls refresh() again.
    const QSignalBlocker blockDate(date_);
    date_->setDate(selected_);
    const QSignalBlocker blockPrint(printBox_);
    printBox_->setChecked(print_);
    apply_->setDisabledLook(!selected_.has_value());
}

namespace {
std::optional<PostponeAnswer> readAnswer(CreatePostponeSheet* d, int code) {
    // A sheet that is gone, or closed by any way other than confirming, gives no answer.
    if (!d || code != QDialog::Accepted) return std::nullopt;
    return d->answer();
}
// The notice has no result, but awaitAnswer takes a reader, so a constant stands in for one.
int ignoreAnswer(EditDisabledPostponeDialog*, int) { return 0; }
}  // namespace

QCoro::Task<std::optional<PostponeAnswer>> CreatePostponeSheet::open(QWidget* parent, PrintDefault printDefault, QString note) {
    auto* sheet = new CreatePostponeSheet(
        std::move(printDefault), nullptr, [] { return ShopClock::now(); }, std::move(note));
    SheetOptions fromTheRight;
    fromTheRight.width = kWidth;
    auto waiting = parts::awaitAnswer<CreatePostponeSheet, std::optional<PostponeAnswer>>(parent, sheet, &readAnswer, fromTheRight);
    auto out = co_await std::move(waiting);
    co_return out;
}

EditDisabledPostponeDialog::EditDisabledPostponeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("editDisabledPostpone"));
    setFixedWidth(768);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(24);
    column->addWidget(parts::icon(AppIcons::warningTriangular({}, 48), 48, this));
    column->addWidget(parts::text(tovix::tr(QStringLiteral("NEW_SALE_POSTPONE_EDIT_DISABLED")), 18, false, parts::kDark, this));
    close_ = parts::button(tovix::tr(QStringLiteral("PRODUCT_CONFLICT_CLOSE")), QColor(0xF9, 0xF9, 0xF9), parts::kAccent, 240, this);
    close_->setObjectName(QStringLiteral("editDisabledClose"));
    column->addWidget(close_, 0, Qt::AlignHCenter);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
}

QCoro::Task<void> EditDisabledPostponeDialog::open(QWidget* parent) {
    // Its one button rejects, so the wait ends on closing and the caller learns nothing more than
    // that.
    auto* dialog = new EditDisabledPostponeDialog;
    auto waiting = parts::awaitAnswer<EditDisabledPostponeDialog, int>(parent, dialog, &ignoreAnswer);
    co_await std::move(waiting);
}

}  // namespace tovix::new_sale
