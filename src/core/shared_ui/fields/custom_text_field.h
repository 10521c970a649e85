#pragma once

// The standard labelled input: an optional title with a red required marker, a filled rounded
// input whose border shows focus (blue) and error (red), and a move of the focus to the next
// field when the input is submitted.

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tovix {

// The width a line edit has for its text (and its hint).
int lineEditTextRoom(const QLineEdit* edit);

class CustomTextField : public QWidget {
    Q_OBJECT
public:
    explicit CustomTextField(QWidget* parent = nullptr);

    QLineEdit* input() const { return input_; }
    void setTitle(const QString& title, bool isRequired = false);
    QLabel* titleLabel() const { return title_; }
    void setHasError(bool hasError);
    bool hasError() const { return hasError_; }
    // A hint wider than the field is drawn smaller (down to 12 pixels) while the field is empty;
    // one that still does not fit is cut with an ellipsis and shown whole on hover.
    void setHint(const QString& hint) {
        input_->setPlaceholderText(hint);
        fitHint();
    }
    void setObscureText(bool obscure) { input_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal); }
    void setReadOnly(bool readOnly) { input_->setReadOnly(readOnly); }
    void setMaxLength(int n) { input_->setMaxLength(n); }
    void setNextFocus(QWidget* next) { next_ = next; }
    void setPadding(int vertical, int horizontal);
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
    int fieldFontSize_ = kFontSize;
    void restyle();
    void fitHint();
    QLabel* title_ = nullptr;
    QWidget* box_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPointer<QWidget> next_;
    bool hasError_ = false;
    int vertical_ = 20;
    int horizontal_ = 16;
};

}  // namespace tovix
