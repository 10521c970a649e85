#pragma once

// Asks for a gift card code (shown inside the payment page's gift-card dialog). The code is
// handed on as typed, but only when it holds more than blanks.

#include <QWidget>

namespace tovix {

class CustomButton;
class CustomTextField;

class AddGiftCard : public QWidget {
    Q_OBJECT
public:
    explicit AddGiftCard(bool loading = false, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    QString text() const { return text_; }
    CustomButton* addButton() const { return add_; }
    CustomTextField* field() const { return field_; }

Q_SIGNALS:
    void added(const QString& code);
    // The back button: the hosting dialog closes without a value.
    void backRequested();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void submit();
    void refresh();
    bool loading_ = false;
    QString text_;
    CustomButton* add_ = nullptr;
    CustomTextField* field_ = nullptr;
};

}  // namespace tovix
