#pragma once

// The search-style input of the quick sale (product and customer search, the sale note, the
// cheque discount): a rounded box, 56 high, whose outline turns blue while its input has the
// keys. One line unless more lines are asked for (the note); then Enter breaks the line unless
// the keyboard action says otherwise.

#include <QColor>
#include <QMargins>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tovix {

class AppIcon;

class GrocerySearchField : public QWidget {
    Q_OBJECT
public:
    enum class TextInputAction { search,
                                 done,
                                 newline };
    enum class KeyboardType { text,
                              decimal };

    explicit GrocerySearchField(QWidget* parent = nullptr, int maxLines = 1);

    // The one-line input, or the several-line one; the other is null.
    QLineEdit* input() const { return line_; }
    QPlainTextEdit* textInput() const { return lines_; }
    // The input that takes the keys, whichever it is.
    QWidget* editor() const;
    int maxLines() const { return maxLines_; }

    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    QString hint() const;
    void setTextInputAction(TextInputAction action) { action_ = action; }
    TextInputAction textInputAction() const { return action_; }
    void setKeyboardType(KeyboardType type);
    // Takes the keys the first time it is shown.
    void setAutofocus(bool autofocus) { autofocus_ = autofocus; }

    void setBorderRadius(int radius);
    // The outline while the input does not have the keys; none (transparent) by default.
    void setBorderColor(QColor color);
    void setFocusedBorderColor(QColor color);
    void setBorderWidth(int width);
    void setFillColor(QColor color);
    void setHeight(int height);
    void setContentPadding(QMargins padding);
    // Shown before the text, 16 apart from it.
    void setPrefixIcon(const AppIcon& icon);
    // Shown after the text; the field takes it over.
    void setSuffixWidget(QWidget* suffix);

    bool isFocused() const { return focused_; }
    // The outline's colour for the current focus.
    QColor borderColor() const { return focused_ ? focusedBorder_ : border_; }

Q_SIGNALS:
    // After every edit, with the whole text.
    void changed(const QString& text);
    // Enter (the keyboard's action key), with the text.
    void submitted(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    // A click on the box's padding puts the caret in the input too.
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    // A hint wider than the input is drawn in the plain weight, then smaller while it is empty.
    void fitHint();
    void onFocusChange(bool focused);

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QLabel* prefix_ = nullptr;
    int maxLines_ = 1;
    TextInputAction action_ = TextInputAction::search;
    bool autofocus_ = false;
    bool shownOnce_ = false;
    bool focused_ = false;
    int radius_ = 0;
    int borderWidth_ = 3;
    QColor border_ = Qt::transparent;
    QColor focusedBorder_{0x1F, 0x78, 0xFF};
    QColor fill_ = Qt::transparent;
    QMargins padding_{16, 0, 16, 0};
};

}  // namespace tovix
