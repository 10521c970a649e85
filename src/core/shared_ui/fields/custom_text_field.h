#pragma once

// The standard labelled input: an optional title with a red required marker, a filled rounded
// input of one or more lines whose border shows focus (blue) and error (red), and a move of the
// focus to the next field when the input is submitted.

#include "core/utils/input_formatter/formatted_line_edit.h"

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tovix {

// The width a line edit has for its text (and its hint).
int lineEditTextRoom(const QLineEdit* edit);
// `font` made smaller, a pixel at a time down to `smallest`, until `text` fits in `room` pixels.
void shrinkToFit(QFont& font, const QString& text, int room, int smallest = 12);

class CustomTextField : public QWidget {
    Q_OBJECT
public:
    explicit CustomTextField(QWidget* parent = nullptr);
    // The field around a line edit of the caller's own kind (one that draws a unit after its
    // number, say); the field takes it over as its input.
    CustomTextField(QLineEdit* input, QWidget* parent);

    // The one-line input; null while the field has several lines.
    QLineEdit* input() const { return input_; }
    // The input of several lines; null while it has one.
    QPlainTextEdit* textArea() const { return area_; }
    // Whichever of the two the field shows.
    QWidget* editor() const;
    QString text() const;
    // The program's text, shown as given: the formatters shape only what is typed (a text set on
    // input() runs through them).
    void setText(const QString& text);
    void setTitle(const QString& title, bool isRequired = false);
    QLabel* titleLabel() const { return title_; }
    void setHasError(bool hasError);
    bool hasError() const { return hasError_; }
    // A hint wider than the field is drawn smaller (down to 12 pixels) while the field is empty;
    // one that still does not fit is cut with an ellipsis and shown whole on hover.
    void setHint(const QString& hint);
    // One line only: hidden text, the longest text and the formatters.
    void setObscureText(bool obscure) {
        if (input_) input_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    }
    void setReadOnly(bool readOnly);
    void setMaxLength(int n) {
        if (input_) input_->setMaxLength(n);
    }
    // Every edit (typing, paste, delete, undo) runs through these before the field shows it.
    void setInputFormatters(FormatterList formatters) {
        if (input_) installFormatters(input_, std::move(formatters));
    }
    // Above one, the input wraps its text and grows with it up to that many lines, then scrolls;
    // Enter starts a new line there and Tab moves on. The text, hint and read-only flag stay; a
    // field of several lines keeps its text area from then on.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // A muted text at the right end of the input, such as a currency.
    void setSuffixText(const QString& text);
    QLabel* suffixLabel() const { return suffix_; }
    void setNextFocus(QWidget* next) { next_ = next; }
    void setPadding(int vertical, int horizontal);
    // The corners of the box, clockwise from the top left; 16 each at first.
    void setBorderRadius(int topLeft, int topRight, int bottomRight, int bottomLeft);
    // The border while the input has no focus and no error; none (transparent) at first.
    void setEnabledBorderColor(const QColor& color);
    // The size of the text in pixels; 16 at first.
    void setFontSize(int px);
    void setSuffixWidget(QWidget* suffix);
    void setPrefixWidget(QWidget* prefix);

Q_SIGNALS:
    void changed(const QString& text);
    void submitted(const QString& text);
    void unfocused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kFontSize = 16;
    int fontSize_ = kFontSize;
    int fieldFontSize_ = kFontSize;
    QColor enabledBorder_;
    void restyle();
    void fitHint();
    void fitLines();
    void watchEditor(QWidget* editor);
    QLabel* title_ = nullptr;
    QWidget* box_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    QLabel* suffix_ = nullptr;
    int maxLines_ = 1;
    QPointer<QWidget> next_;
    bool hasError_ = false;
    int vertical_ = 20;
    int horizontal_ = 16;
    int radii_[4] = {16, 16, 16, 16};
};

// A title over a group of the kit's parts, drawn as a field's title (with its red marker when
// required).
QLabel* fieldTitle(const QString& text, QWidget* parent = nullptr, bool isRequired = false);

// A range of two fields as one control: the lower bound, a thin divider and the upper bound, the
// pair under one title (none when empty).
QWidget* rangeFields(const QString& title, CustomTextField* from, CustomTextField* to, QWidget* parent = nullptr);

}  // namespace tovix
