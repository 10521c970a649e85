/*
 * Runs a chain of text formatters inside a QLineEdit by acting as its validator, which Qt consults
 * when the text changes. The validator remembers the last accepted text and gets the caret from
 * before the edit through a callback, so formatters can compare old and new. FormattedLineEdit
 * installs such a validator on itself, and SuffixedLineEdit paints a unit behind the number
 * without making it part of the text.
 */
#include "core/utils/input_formatter/formatted_line_edit.h"

#include "core/utils/scanner/scanner_layout_formatter.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace tovix {

FormatterValidator::FormatterValidator(FormatterList formatters, QObject* parent)
    : QValidator(parent), formatters_(std::move(formatters)) {}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
    const TextEditingValue oldValue = TextEditingValue::withCaret(last_, caretBefore_ ? caretBefore_() : int(last_.size()));
    TextEditingValue value = TextEditingValue::withCaret(input, pos);
    // Each formatter gets the same old value but the previous one's result, so the order of the
    // list matters.
    for (const auto& formatter : formatters_) value = formatter->formatEditUpdate(oldValue, value);
    if (value.text == last_ && input != last_) return Invalid;  // the edit was rejected
    if (value.text != input) {
        input = value.text;
        pos = value.caret();
    }
    // Reached only for an accepted edit; a rejected one leaves the old text as the base for the
    // next comparison.
    last_ = input;
    return Acceptable;
}

FormatterValidator* installFormatters(QLineEdit* edit, FormatterList formatters) {
    // A second call swaps the formatters and keeps the remembered text and the caret connection.
    // Without a validator, or with one of another kind, the cast gives null and a new one is
    // installed.
    if (auto* installed = dynamic_cast<FormatterValidator*>(const_cast<QValidator*>(edit->validator()))) {
        installed->setFormatters(std::move(formatters));
        return installed;
    }
    auto* validator = new FormatterValidator(std::move(formatters), edit);
    // Without this, the first edit of a prefilled field would be compared with an empty text.
    validator->setLastText(edit->text());
    // The caret is reported moved only after an edit has been validated: until then this is
    // where it stood before the edit.
    auto caret = std::make_shared<int>(edit->cursorPosition());
    // The validator is the context object, so the connection ends with it; the two lambdas share
    // ownership of the caret value.
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, validator, [caret](int, int now) { *caret = now; });
    validator->setCaretBefore([caret] { return *caret; });
    edit->setValidator(validator);
    return validator;
}

FormattedLineEdit::FormattedLineEdit(FormatterList formatters, QWidget* parent) : QLineEdit(parent) {
    validator_ = installFormatters(this, std::move(formatters));
}

void FormattedLineEdit::setFormatters(FormatterList formatters) {
    validator_->setFormatters(std::move(formatters));
}

FormattedLineEdit* FormattedLineEdit::sumField(bool allowNegative, std::optional<double> maximum, QWidget* parent) {
    return new FormattedLineEdit({std::make_shared<SumTextInputFormatter>(allowNegative, maximum)}, parent);
}

FormattedLineEdit* FormattedLineEdit::positiveIntField(QWidget* parent) {
    return new FormattedLineEdit(
        {std::make_shared<DigitsOnlyTextInputFormatter>(), std::make_shared<PositiveIntTextInputFormatter>()}, parent);
}

FormattedLineEdit* FormattedLineEdit::scannerField(std::optional<QString> expectedPrefix, QWidget* parent) {
    return new FormattedLineEdit({std::make_shared<ScannerLayoutFormatter>(std::move(expectedPrefix))}, parent);
}

namespace {

constexpr int kSuffixGap = 6;
const QColor kSuffixColour{0x9E, 0x9E, 0x9E};

}  // namespace

SuffixedLineEdit::SuffixedLineEdit(FormatterList formatters, QWidget* parent) : FormattedLineEdit(std::move(formatters), parent) {}

void SuffixedLineEdit::setSuffix(const QString& suffix) {
    const QString trimmed = suffix.trimmed();
    if (trimmed == suffix_) return;
    suffix_ = trimmed;
    reserveSuffixRoom();
    update();
}

void SuffixedLineEdit::setNumber(const QString& number) {
    // setText clears the undo history, so an unchanged number only has its caret moved to the end.
    if (text() != number) setText(number);
    setCursorPosition(int(number.size()));
}

// The number never runs under the unit: the text area ends where the unit's room begins.
void SuffixedLineEdit::reserveSuffixRoom() {
    const int room = suffix_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(suffix_) + kSuffixGap;
    QMargins m = textMargins();
    m.setRight(room);
    setTextMargins(m);
}

QRect SuffixedLineEdit::suffixRect() const {
    if (suffix_.isEmpty()) return {};
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The style's rectangle does not subtract the text margins, so it still includes the room
    // reserved for the unit.
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QFontMetrics fm = fontMetrics();
    const int width = fm.horizontalAdvance(suffix_);
    // The end of the number, found from the caret, which knows how far the text has scrolled.
    const int caretX = cursorRect().center().x();
    const QString shown = displayText();
    // Adds the width of the text after the caret: caret at 30, text 50 wide, 20 of it before the
    // caret, gives 60.
    const int end = caretX + fm.horizontalAdvance(shown) - fm.horizontalAdvance(shown.left(cursorPosition()));
    // With a unit 20 wide and a right edge of 100, a number ending at 40 puts the unit at 46; one
    // ending at 90 is held back to 80.
    const int left = std::min(end + kSuffixGap, area.right() - width);
    return QRect(left, area.top(), width, area.height());
}

void SuffixedLineEdit::paintEvent(QPaintEvent* event) {
    // The base class paints first, since its background would otherwise cover the unit.
    FormattedLineEdit::paintEvent(event);
    const QRect r = suffixRect();
    if (r.isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(kSuffixColour);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, suffix_);
}

void SuffixedLineEdit::resizeEvent(QResizeEvent* event) {
    FormattedLineEdit::resizeEvent(event);
    reserveSuffixRoom();
}

}  // namespace tovix
