#pragma once

// The parts both goods-receipt filter panels (the document list's and a draft's supply prices)
// are built from: the outlined box, a titled field, the supply-sum range and the reset and apply
// buttons.

#include <QFrame>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tovix {
class CustomButton;
}

namespace tovix::product_import {

// Its parts one under another, each as wide as the box.
class ProductImportFilterBox : public QFrame {
    Q_OBJECT
public:
    explicit ProductImportFilterBox(QWidget* parent = nullptr);
    void addPart(QWidget* part);

private:
    QVBoxLayout* parts_ = nullptr;
};

// The title, then the part it names below it.
class ProductImportFilterField : public QWidget {
    Q_OBJECT
public:
    ProductImportFilterField(const QString& titleKey, QWidget* child, QWidget* parent = nullptr);
};

// "From" and "to", grouped by three while typed, no minus sign; every edit reports both bounds
// (none for a blank or a text that is no number).
class ProductImportSumRangeField : public QWidget {
    Q_OBJECT
public:
    explicit ProductImportSumRangeField(QWidget* parent = nullptr);

    std::function<void(std::optional<double>, std::optional<double>)> onChanged;
    // Enter in either field.
    std::function<void()> onSubmit;
    // A bound's text follows it where it differs from what its field reads: a reset or a change
    // from outside shows, typing is left alone.
    void setBounds(std::optional<double> from, std::optional<double> to);
    QLineEdit* fromField() const { return from_; }
    QLineEdit* toField() const { return to_; }

private:
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
};

// "Reset all" and "Apply" side by side, equal in width; a disabled one does nothing.
class ProductImportFilterActions : public QWidget {
    Q_OBJECT
public:
    explicit ProductImportFilterActions(QWidget* parent = nullptr);

    std::function<void()> onReset;
    std::function<void()> onApply;
    void setEnabledActions(bool canReset, bool canApply);
    bool canApply() const;
    CustomButton* resetButton() const { return reset_; }
    CustomButton* applyButton() const { return apply_; }

private:
    CustomButton* reset_ = nullptr;
    CustomButton* apply_ = nullptr;
};

// A bound as the range field reads it.
std::optional<double> filterBoundOf(const QString& text);

}  // namespace tovix::product_import
