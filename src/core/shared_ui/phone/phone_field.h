#pragma once

// The phone input: the flag and dial code of a country on the left (a click opens the region
// chooser), the country's mask shaping what is typed, and, after every edit, the complete
// international number or an empty text reported through `changed`.

#include "core/shared_ui/phone/mask_input_formatter.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace tovix {

// All countries with Uzbekistan, Kazakhstan, Kyrgyzstan and Tajikistan on top; a click on a
// row reports its code.
class ChooseRegionScreen : public QListWidget {
    Q_OBJECT
public:
    explicit ChooseRegionScreen(const QString& selectedCountry, QWidget* parent = nullptr);
    // The row's code of a list row.
    static QString codeOf(const QListWidgetItem* item);
    // "Display name (dial code)".
    static QString rowTitle(const QString& code);

Q_SIGNALS:
    void chosen(const QString& code);
};

// The chooser on the sheet the field opens from the bottom edge; a row closes the sheet with its
// code.
class ChooseRegionSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 500;
    explicit ChooseRegionSheet(const QString& selectedCountry, QWidget* parent = nullptr);
    ChooseRegionScreen* screen() const { return screen_; }

private:
    ChooseRegionScreen* screen_ = nullptr;
};

class CustomMultiPhoneField : public QWidget {
    Q_OBJECT
public:
    // A country without a mask takes digits up to this many.
    static constexpr int kMaxMasklessDigits = 15;

    // `initialCountry` is the stored "country" setting (UZ when unset), read once.
    explicit CustomMultiPhoneField(const QString& initialCountry, QWidget* parent = nullptr);

    QString country() const { return country_; }
    void setCountry(const QString& code);
    void setHasError(bool hasError);
    QLineEdit* input() const { return input_; }
    QToolButton* countryButton() const { return countryButton_; }
    QPointer<ChooseRegionSheet> openSheet() const { return sheet_; }

    // Dial code followed by the text without spaces and brackets.
    static QString phoneNumberFormatter(const QString& text, const QString& code);

Q_SIGNALS:
    void changed(const QString& number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshCountry();
    void onEdited(const QString& text);
    QCoro::Task<void> openRegionSheet();
    void restyle();

    QString country_;
    std::shared_ptr<MaskTextInputFormatter> formatter_;
    QToolButton* countryButton_ = nullptr;
    QLineEdit* input_ = nullptr;
    QWidget* box_ = nullptr;
    TextEditingValue last_;
    bool hasError_ = false;
    QPointer<ChooseRegionSheet> sheet_;
};

}  // namespace tovix
