#pragma once

// The choice for a scanned code no product carries (create or link), with what the classifier
// knows about it; and the name asked for a new custom field.

#include "features/create_product/presentation/blocs/unknown_barcode/unknown_barcode_bloc.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tovix {
class CircularButton;
class CustomButton;
}  // namespace tovix

namespace tovix::create_product {

class UnknownBarcodeDialog : public QWidget {
    Q_OBJECT
public:
    UnknownBarcodeDialog(QString barcode, bool mayCreate, bool mayLink, UnknownBarcodeBloc* bloc, QWidget* parent = nullptr);

    // Resumes with the choice; none when closed otherwise.
    static QCoro::Task<std::optional<UnknownBarcodeResult>> open(QWidget* context, QString barcode, bool mayCreate, bool mayLink,
                                                                 UnknownBarcodeBloc* bloc);

    CustomButton* createButton() const { return create_; }
    CustomButton* linkButton() const { return link_; }
    CircularButton* closeButton() const { return close_; }
    QLabel* nameValue() const { return name_; }
    // Shown in the name's place while the classifier is asked.
    QWidget* nameSpinner() const { return nameSpinner_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render(const UnknownBarcodeState& s);
    void choose(UnknownBarcodeAction action);

    QPointer<UnknownBarcodeBloc> bloc_;
    Subscription subscription_;
    CustomButton* create_ = nullptr;
    CustomButton* link_ = nullptr;
    CircularButton* close_ = nullptr;
    QLabel* name_ = nullptr;
    QWidget* nameSpinner_ = nullptr;
};

class AddCustomFieldDialog : public QWidget {
    Q_OBJECT
public:
    explicit AddCustomFieldDialog(QWidget* parent = nullptr);
    // The trimmed name; none when cancelled or blank.
    static QCoro::Task<std::optional<QString>> open(QWidget* context);
    QLineEdit* nameInput() const { return name_; }
    CustomButton* addButton() const { return add_; }
    CircularButton* closeButton() const { return close_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void submit();
    QLineEdit* name_ = nullptr;
    CustomButton* add_ = nullptr;
    CircularButton* close_ = nullptr;
};

}  // namespace tovix::create_product
