/*
 * Runs a phone input that is reformatted after every user edit and whose country is picked from a
 * modal list. An edit reaches onEdited, which hands the state recorded in last_ and the new text
 * to formatter_, or filters digits itself when the country has no mask, then writes the result
 * back and emits changed once. A click on the country button opens the sheet; the picked code
 * passes from the list through the sheet to openRegionSheet, which calls setCountry.
 * refreshCountry must run before the first edit, because it creates the formatter.
 */
#include "core/shared_ui/phone/phone_field.h"

#include "core/localization/translator.h"
#include "core/shared_ui/phone/international_phone_numbers.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix {

namespace lib = InternationalPhoneNumbersLibrary;

namespace {
// Only membership counts: within the top group the rows keep the order getCountries() gives them.
const QStringList& featured() {
    static const QStringList codes{"UZ", "TJ", "KZ", "KG"};
    return codes;
}
// Empty for a code that is not featured, which sends rowTitle to the catalogue's name.
QString featuredName(const QString& code) {
    if (code == QLatin1String("UZ")) return tr(QStringLiteral("COUNTRY_UZBEKISTAN"));
    if (code == QLatin1String("TJ")) return tr(QStringLiteral("COUNTRY_TAJIKISTAN"));
    if (code == QLatin1String("KZ")) return tr(QStringLiteral("COUNTRY_KAZAKHSTAN"));
    if (code == QLatin1String("KG")) return tr(QStringLiteral("COUNTRY_KYRGYZSTAN"));
    return {};
}
}  // namespace

QString ChooseRegionScreen::rowTitle(const QString& code) {
    QString name = featuredName(code);
    if (name.isEmpty()) {
        for (const auto& row : lib::allCountries()) {
            if (code == QLatin1String(row.code)) name = QString::fromUtf8(row.name);
        }
    }
    return name + QStringLiteral(" (") + lib::getDialCodeOfTheCountry(code) + QStringLiteral(")");
}

// A null item gives an empty code, which openRegionSheet treats as no choice.
QString ChooseRegionScreen::codeOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toString() : QString(); }

ChooseRegionScreen::ChooseRegionScreen(const QString& selectedCountry, QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("chooseRegion"));
    setIconSize(QSize(32, 22));
    setUniformItemSizes(true);
    setStyleSheet(QStringLiteral("QListWidget { border: none; background: white; font-size: 16px; }"
                                 "QListWidget::item { height: 56px; padding-left: 8px; }"
                                 "QListWidget::item:hover { background: #F5F5F5; }"));
    QList<CountryModel> top, rest;
    // Dereferencing code requires every model from getCountries() to have one.
    for (const auto& c : lib::getCountries()) (featured().contains(*c.code) ? top : rest).append(c);
    const QPixmap check = AppIcons::checkMark().pixmap(QSizeF(20, 20), devicePixelRatioF());
    for (const auto* group : {&top, &rest}) {
        for (const auto& c : *group) {
            // Passing the list as parent also appends the item, so the rows follow the order of
            // the two loops.
            auto* item = new QListWidgetItem(QIcon(lib::countryFlagPixmap(*c.code, QSize(32, 22), devicePixelRatioF())),
                                             rowTitle(*c.code), this);
            item->setData(Qt::UserRole, *c.code);
            item->setSizeHint(QSize(0, 56));
            if (*c.code == selectedCountry) {
                // The second role marks the current country's row for code; the tick and the
                // colour show it to the user.
                item->setData(Qt::UserRole + 1, true);
                item->setText(item->text() + QStringLiteral("  ✓"));
                item->setForeground(QColor(0x1F, 0x78, 0xFF));
            }
        }
    }
    (void)check;
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Q_EMIT chosen(codeOf(item)); });
}

ChooseRegionSheet::ChooseRegionSheet(const QString& selectedCountry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chooseRegionSheet"));
    resize(kSide, kSide);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    screen_ = new ChooseRegionScreen(selectedCountry, this);
    column->addWidget(screen_);
    // The code is passed as a QString, the result type openRegionSheet awaits.
    connect(screen_, &ChooseRegionScreen::chosen, this, [this](const QString& code) { closeModal(this, code); });
}

CustomMultiPhoneField::CustomMultiPhoneField(const QString& initialCountry, QWidget* parent)
    : QWidget(parent), country_(initialCountry.isEmpty() ? QStringLiteral("UZ") : initialCountry) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("phoneBox"));
    box_->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(13, 17, 13, 17);
    row->setSpacing(8);
    countryButton_ = new QToolButton(box_);
    countryButton_->setObjectName(QStringLiteral("phoneCountry"));
    countryButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    countryButton_->setIconSize(QSize(28, 20));
    countryButton_->setAutoRaise(true);
    countryButton_->setFocusPolicy(Qt::NoFocus);
    countryButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 16px; font-weight: 600; color: #333333; }"));
    row->addWidget(countryButton_);
    auto* divider = new QFrame(box_);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #CFCFCF;"));
    row->addWidget(divider);
    input_ = new QLineEdit(box_);
    input_->setObjectName(QStringLiteral("phoneInput"));
    input_->setFrame(false);
    input_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    input_->installEventFilter(this);
    row->addWidget(input_, 1);
    // textEdited is emitted for user edits only, so the setText in onEdited does not call it
    // again.
    connect(input_, &QLineEdit::textEdited, this, &CustomMultiPhoneField::onEdited);
    // What the formatter compares an edit against: the text and selection before it.
    auto remember = [this] {
        const int caret = input_->cursorPosition();
        if (input_->hasSelectedText()) {
            const int start = input_->selectionStart();
            last_ = TextEditingValue{input_->text(), start, start + int(input_->selectedText().size())};
        } else {
            last_ = TextEditingValue{input_->text(), caret, caret};
        }
    };
    connect(input_, &QLineEdit::cursorPositionChanged, this, remember);
    connect(input_, &QLineEdit::selectionChanged, this, remember);
    // A QCoro task starts at once and runs on after its returned object is dropped, so the click
    // need not wait for it.
    connect(countryButton_, &QToolButton::clicked, this, [this] { openRegionSheet(); });
    // Needs the button and the input to exist already, as restyle needs the box.
    refreshCountry();
    restyle();
}

// For "(90) 123 45 67" the result is the country's dial code followed by 901234567.
QString CustomMultiPhoneField::phoneNumberFormatter(const QString& text, const QString& code) {
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QLatin1Char(')')).remove(QLatin1Char('('));
    return lib::getDialCodeOfTheCountry(code) + t;
}

void CustomMultiPhoneField::setCountry(const QString& code) {
    country_ = code;
    refreshCountry();
}

void CustomMultiPhoneField::refreshCountry() {
    countryButton_->setIcon(QIcon(lib::countryFlagPixmap(country_, QSize(28, 20), devicePixelRatioF())));
    countryButton_->setText(lib::getDialCodeOfTheCountry(country_));
    input_->setPlaceholderText(lib::getHintStyleOfMask(country_));
    // The new formatter starts empty; the shown text stays until the next edit.
    formatter_ = lib::inputFormatter(country_);
}

void CustomMultiPhoneField::onEdited(const QString& text) {
    const QString mask = lib::getMask(country_);
    TextEditingValue next{text, input_->cursorPosition(), input_->cursorPosition()};
    TextEditingValue shown;
    if (mask.isEmpty()) {
        // Without a mask only digits are taken, as many as an international number has.
        QString digits;
        int caret = 0;
        // The caret moves by the digits kept before it: "12a34" with the caret at 4 becomes "1234"
        // with the caret at 3. Once the limit is reached, later digits are dropped, so one
        // inserted into a full number pushes out the last.
        for (int i = 0; i < text.size(); ++i) {
            if (!text.at(i).isDigit() || digits.size() >= kMaxMasklessDigits) continue;
            digits += text.at(i);
            if (i < next.caret()) ++caret;
        }
        shown = TextEditingValue::withCaret(digits, caret);
    } else {
        shown = formatter_->formatEditUpdate(last_, next);
    }
    {
        // Blocking keeps remember from recording the half-finished state between setText, which
        // moves the caret to the end, and setCursorPosition.
        const QSignalBlocker block(input_);
        input_->setText(shown.text);
        input_->setCursorPosition(shown.caret());
    }
    // Set by hand because the blocked signals did not reach remember; the next edit is compared
    // against this.
    last_ = TextEditingValue{shown.text, shown.caret(), shown.caret()};
    const QString t = shown.text;
    if (t.trimmed().isEmpty()) {
        // An empty input is no number, not the bare dial code.
        Q_EMIT changed(QString());
    } else if (mask.isEmpty() || lib::checkIfPhoneNumberValid(mask, t)) {
        Q_EMIT changed(phoneNumberFormatter(t, country_));
    } else {
        Q_EMIT changed(QString());
    }
}

QCoro::Task<void> CustomMultiPhoneField::openRegionSheet() {
    // sheet_ is a QPointer that clears itself when the sheet is destroyed, so a second click does
    // nothing while one exists and works again afterwards.
    if (sheet_) co_return;
    // The field may be destroyed while the sheet is open, so after the wait it is reached only
    // through self.
    QPointer<CustomMultiPhoneField> self(this);
    SheetOptions options;
    options.side = Side::bottom;
    options.width = ChooseRegionSheet::kSide;
    options.height = ChooseRegionSheet::kSide;
    options.radius = 24;
    // Copied so that the factory below needs no access to the field for it.
    const QString current = country_;
    auto choosing = showModalSheet<QString>(
        topLayerOver(this),
        [self, current] {
            auto* sheet = new ChooseRegionSheet(current);
            if (self) self->sheet_ = sheet;
            return sheet;
        },
        options);
    const std::optional<QString> code = co_await std::move(choosing);
    // Dismissed, the field keeps its country.
    if (self && code && !code->isEmpty()) self->setCountry(*code);
}

void CustomMultiPhoneField::setHasError(bool hasError) {
    hasError_ = hasError;
    restyle();
}

bool CustomMultiPhoneField::eventFilter(QObject* watched, QEvent* event) {
    // Qt moves the focus before sending these events, so hasFocus() in restyle already gives the
    // new state. The event is only observed and still reaches the input.
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) restyle();
    return QWidget::eventFilter(watched, event);
}

void CustomMultiPhoneField::restyle() {
    // An error outranks focus. The idle border is transparent rather than absent, so its 3 pixels
    // stay reserved and the content does not shift when a colour appears.
    const QString border = hasError_ ? QStringLiteral("#EB5757") : (input_->hasFocus() ? QStringLiteral("#1F78FF") : QStringLiteral("transparent"));
    // The selectors match the object names set in the constructor; renaming either side alone
    // loses the styling.
    box_->setStyleSheet(QStringLiteral("#phoneBox { background: #F5F5F5; border-radius: 16px; border: 3px solid %1; }"
                                       "#phoneInput { background: transparent; font-size: 16px; font-weight: 600; color: #333333; }")
                            .arg(border));
}

}  // namespace tovix
