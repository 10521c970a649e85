#pragma once

// The keys of the sale screen, documented: the strip along the bottom of the cart (cart
// navigation and quantity keys, and a button that opens the full list) and the sheet with every
// key of the screen in four sections.

#include <QCoroTask>
#include <QFrame>
#include <QLabel>

class QPushButton;

namespace tovix {
class CircularButton;
}  // namespace tovix

namespace tovix::new_sale {

// A small bordered square with a key's letter or arrow.
class KeyCap : public QLabel {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
};

class HotkeyHeaderWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    explicit HotkeyHeaderWidget(QWidget* parent = nullptr);
    QPushButton* openButton() const { return open_; }
    QList<QLabel*> texts() const { return texts_; }
    // Opens the sheet over the window, right of the side menu.
    void openSheet();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitTexts();
    QPushButton* open_ = nullptr;
    QList<QLabel*> texts_;
};

// The card with every key of the sale screen, rising from the bottom edge over the cart.
class HotkeySheetWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 672;
    static constexpr int kRightInset = 416;

    explicit HotkeySheetWidget(QWidget* parent = nullptr);
    // `menuInset`: the side menu's width left of the card (288 expanded, 128 collapsed).
    static QCoro::Task<void> open(QWidget* context, int menuInset);
    CircularButton* closeButton() const { return close_; }
    // Every label text of the sheet, in order, with the caps of its row ("label: cap cap").
    QStringList rows() const { return rows_; }

private:
    CircularButton* close_ = nullptr;
    QStringList rows_;
};

}  // namespace tovix::new_sale
