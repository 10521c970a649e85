#pragma once

// The equipment settings: the receipt printer, its paper width and when a receipt is printed,
// the demo receipt's preview and test print, the price-tag printer, and reading weights from
// the checkout scale. Also the receipt print mode card of the grocery mode's menu.
//
// Keys: F5 reloads the printers, Ctrl+P prints the demo receipt; every field takes the focus
// with Tab and opens its list with the arrow keys.

#include "features/printer_settings/printer_settings_cubit.h"

#include <QPointer>
#include <QFrame>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tovix {
class CustomButton;
class SearchOption;
class SettingToggleCard;
}  // namespace tovix
namespace tovix::app_settings {
class AppSettingsCubit;
}

namespace tovix::printing {

// A printer field: the printers by name, keyed by URL; a grey notice when there are none.
class PrinterSelect : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSelect(QWidget* parent = nullptr);
    void setPrinters(const QList<PrinterDeviceEntity>& printers, const std::optional<QString>& selectedUrl, bool enabled);
    SearchOption* field() const { return field_; }
    QLabel* notice() const { return notice_; }
    bool showsNotice() const;

Q_SIGNALS:
    void chosen(const QString& url);

private:
    QStackedWidget* stack_ = nullptr;
    SearchOption* field_ = nullptr;
    QLabel* notice_ = nullptr;
    QList<PrinterDeviceEntity> shown_;
    std::optional<QString> shownUrl_;
};

class PaperSizeSelect : public QWidget {
    Q_OBJECT
public:
    explicit PaperSizeSelect(QWidget* parent = nullptr);
    void setWidths(const QList<int>& widths, int selected, bool enabled);
    SearchOption* field() const { return field_; }

Q_SIGNALS:
    void chosen(int widthMm);

private:
    SearchOption* field_ = nullptr;
    QList<int> shown_;
    int shownWidth_ = -1;
};

// The demo receipt's pages, or the loading indicator, or the failure text.
class DemoReceiptPreview : public QWidget {
    Q_OBJECT
public:
    explicit DemoReceiptPreview(QWidget* parent = nullptr);
    void setPreview(const std::optional<QByteArray>& bytes, bool failed);
    QLabel* page() const { return page_; }
    QLabel* failureText() const { return failure_; }
    bool showsLoading() const;
    int renders() const { return renders_; }

private:
    QStackedWidget* stack_ = nullptr;
    QLabel* page_ = nullptr;
    QLabel* failure_ = nullptr;
    std::optional<QByteArray> shown_;
    int renders_ = 0;
};

// The receipt print mode: a drop-down over its own controller, and a retry after a failed load.
class ReceiptPrintModePreferences : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptPrintModePreferences(std::shared_ptr<PrinterSettingsStore> store, QWidget* parent = nullptr);
    ~ReceiptPrintModePreferences() override;
    ReceiptPrintModeCubit* cubit() const { return cubit_.get(); }
    QComboBox* dropdown() const { return dropdown_; }
    QPushButton* retryButton() const { return retry_; }
    const QStringList& shownErrors() const { return shownErrors_; }

private:
    void render(const ReceiptPrintModeState& s);

    std::unique_ptr<ReceiptPrintModeCubit> cubit_;
    Subscription listening_;
    QComboBox* dropdown_ = nullptr;
    QPushButton* retry_ = nullptr;
    QString lastFailure_;
    QStringList shownErrors_;
};

// The print mode as a grey settings card, for pages outside the equipment settings (the grocery
// action menu): the same preferences over the same store.
class ReceiptPrintModeSetting : public QFrame {
    Q_OBJECT
public:
    explicit ReceiptPrintModeSetting(std::shared_ptr<PrinterSettingsStore> store, QWidget* parent = nullptr);
    ReceiptPrintModePreferences* preferences() const { return preferences_; }

private:
    ReceiptPrintModePreferences* preferences_ = nullptr;
};

class EquipmentSettingsPage : public QWidget {
    Q_OBJECT
public:
    EquipmentSettingsPage(std::shared_ptr<PrinterSettingsStore> store, app_settings::AppSettingsCubit* appSettings,
                          PrinterSettingsClock clock = PrinterSettingsClock::system(), QWidget* parent = nullptr);
    ~EquipmentSettingsPage() override;

    PrinterSettingsCubit* cubit() const { return cubit_.get(); }
    CustomButton* refreshButton() const { return refresh_; }
    PrinterSelect* receiptPrinter() const { return receiptPrinter_; }
    PaperSizeSelect* paperSize() const { return paperSize_; }
    DemoReceiptPreview* preview() const { return preview_; }
    CustomButton* testButton() const { return test_; }
    PrinterSelect* priceTagPrinter() const { return priceTagPrinter_; }
    ReceiptPrintModePreferences* printMode() const { return printMode_; }
    SettingToggleCard* scaleCard() const { return scale_; }
    const QStringList& shownErrors() const { return shownErrors_; }

protected:
    // The page's keys also where its shortcuts are not reached (the page drawn in a scaled view).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const PrinterSettingsState& s);
    // F5 and the refresh button: the list read again, and a word once it is.
    void reloadPrinters();
    // Ctrl+P and the test button.
    void printTest();

    std::unique_ptr<PrinterSettingsCubit> cubit_;
    QPointer<app_settings::AppSettingsCubit> appSettings_;
    Subscription listening_;
    Subscription settingsListening_;
    CustomButton* refresh_ = nullptr;
    PrinterSelect* receiptPrinter_ = nullptr;
    PaperSizeSelect* paperSize_ = nullptr;
    DemoReceiptPreview* preview_ = nullptr;
    CustomButton* test_ = nullptr;
    PrinterSelect* priceTagPrinter_ = nullptr;
    ReceiptPrintModePreferences* printMode_ = nullptr;
    SettingToggleCard* scale_ = nullptr;
    QStringList shownErrors_;
    bool reloadAsked_ = false;
    bool reloadFailed_ = false;
};

}  // namespace tovix::printing
